#pragma once

// The folder editor/: the editing actions and what every rich-text window
// shares: the ruler (Ruler), the ribbon group (RibbonGroup), the commands'
// pictures and their icon theme, Breeze or under a dark skin Breeze Dark
// (CommandPictures), the routing of an editor's keys to the word-end
// handling (EditorKeys), and the editor dialogs (one unit each,
// ParagraphForm ... BackgroundForm), each registered as its action's opener
// by an InstallXxxDialog(module) in the module's constructor and run by
// RunEditorDialog, their colour boxes sharing TDialogColorMenus
// (EditorDialogs).

#include "platform/richtext/Picture.h"
#include "platform/richtext/Styles.h"
#include "platform/vcl/Color.h"
#include "platform/vcl/Font.h"

#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QAbstractButton;
class QComboBox;
class QDialog;
class QWidget;

namespace richtext {
class RichDocument;
class RichEditor;
} // namespace richtext
namespace settings {
struct PrintSettings;
struct SearchSettings;
} // namespace settings
namespace spell {
class SpellChecker;
}

// What a rich-text window lends the editing actions for one of its editors:
// its font name and size boxes and the colours of its colour buttons.
struct TEditorWindowControls
{
    QComboBox *FontNameBox = nullptr;
    QComboBox *FontSizeBox = nullptr;
    std::function<vcl::TColor()> TextColor;
    std::function<vcl::TColor()> HighlightColor;
    // The ruler tab the ruler's tab menu was opened on; -1 without a ruler.
    std::function<int()> RulerTab;
    // True while the window sets its boxes from the caret; their change
    // handlers apply nothing then.
    bool *FontControlsUpdating = nullptr;
    // Live spelling runs only while the editor has the focus (the window
    // starts and clears it itself); otherwise whenever checking is on.
    bool SpellOnFocusOnly = false;
};

class TRichTextActionsDM;

// One row of the action list.
struct TEditingActionInfo
{
    // What a click does to the target editor; an action without one only
    // makes the actions follow the editor again.
    using Run = std::function<void(TRichTextActionsDM &module, richtext::RichEditor *editor, QAction *action)>;

    const char *name;
    const char *category;
    const char *caption;
    const char *shortcut;
    bool hasHint;
    Run run = {};
    // Runs on a read-only editor too (commands that change no text).
    bool whileReadOnly = false;
};

// The editing actions shared by every rich-text window: one action list the
// windows' bars and menus bind to by name, acting on the focused bound
// editor, and the state that outlives one window.
class TRichTextActionsDM final : public QObject
{
    Q_OBJECT

public:
    // Codes of the editor's style conversion.
    enum StyleConversionCode {
        ConvertFontName = 1,
        ConvertFontSize = 2,
        ConvertTextColor = 3,
        ConvertHighlightColor = 4,
        ConvertEditorDefaults = 5,
    };

    explicit TRichTextActionsDM(QObject *parent = nullptr);
    ~TRichTextActionsDM() override;

    [[nodiscard]] static const QList<TEditingActionInfo> &ActionTable();
    // The action of that name, or null.
    [[nodiscard]] QAction *Action(const QString &name) const;
    QList<QAction *> RVEActionList;

    // The spell checker every editor follows; loaded at creation.
    spell::SpellChecker *SpellChecker = nullptr;
    void DataModuleCreate(spell::SpellChecker *checker);

    // Binds an editor of a window; the editor's events go to the module.
    void BindEditor(richtext::RichEditor *editor, const TEditorWindowControls &controls);
    void UnbindEditor(richtext::RichEditor *editor);
    // The editor the actions act on: the bound editor that had the focus
    // last in the active window (or last anywhere).
    [[nodiscard]] richtext::RichEditor *TargetEditor() const;
    void SetTargetEditor(richtext::RichEditor *editor);
    // The captions and hints of the actions from the loaded language file;
    // with none loaded the built-in English texts stay.
    void ApplyLanguage();
    // Follows the target editor's state (enabled, checked).
    void UpdateActions();
    // A click on a check box of the document: the entry counts as changed.
    void CheckBoxControlClick(richtext::RichEditor *editor);

    // The form an action runs on: the window of the control that fired it,
    // else the target editor's window.
    [[nodiscard]] QWidget *GetActionForm(QAction *action) const;

    // Opens an editor dialog for the target: centred over the action's form,
    // its TargetEditor property set, shown modally with MessageShowing up.
    // Returns the dialog's result.
    int ShowEditorDialog(QDialog *dialog, QAction *action);
    // A dialog action is enabled once a dialog is registered for it.
    void SetDialogOpener(const QString &actionName,
                         std::function<void(richtext::RichEditor *target, QAction *action)> opener);

    // Character formatting.
    int ApplyFontStyleConversion(richtext::RichEditor *editor, int StyleNo, int code, const QString &fontName, int size,
                                 vcl::TColor color, vcl::TColor backColor);
    void ApplyFontName(richtext::RichEditor *editor);
    void ApplyFontSize(richtext::RichEditor *editor);
    void ApplyTextColor(richtext::RichEditor *editor, vcl::TColor color, QAction *button = nullptr);
    void ApplyHighlightColor(richtext::RichEditor *editor, vcl::TColor color, QAction *button = nullptr);
    void ApplyCellColor(richtext::RichEditor *editor, vcl::TColor color, QAction *button = nullptr);
    void SetSelectedCellsColor(richtext::RichEditor *editor, vcl::TColor color);
    // The colour strip across the bottom four pixel rows of the button's icon.
    static void PaintColorSwatch(QAction *button, vcl::TColor color);
    void UpdateFontControls(richtext::RichEditor *editor, QComboBox *fontNameBox, QComboBox *sizeBox);
    // The size box's text as points: 10 when it is not a whole number.
    [[nodiscard]] static int SizeFromText(const QString &text);

    // When the Qt key ends a word: the replacement list, the checker's own
    // corrections, and a typed web or e-mail address becoming a link.
    void HandleEditorKey(richtext::RichEditor *editor, int key);
    // The word as the checker's own corrections leave it: the caps-lock,
    // initial-capitals and sentence-start corrections, or the checker's
    // suggestion for a misspelt word when it has only one, each as its option
    // says; before is the paragraph's text in front of the word.
    [[nodiscard]] static QString AutoCorrectedWord(const spell::SpellChecker &checker, const QString &word,
                                                   const QString &before);
    [[nodiscard]] static QString WebAddressTarget(const QString &word);

    // Live spelling of one editor, and of all when the switch changes.
    void StartLiveSpelling(richtext::RichEditor *editor);
    // Misspelled for live checking: unknown, and not skipped by the options
    // (web and mail addresses, words with digits, words in capitals, words
    // of mixed case).
    [[nodiscard]] static bool IsMisspelled(const spell::SpellChecker &checker, const QString &word);
    void ClearLiveSpelling(richtext::RichEditor *editor);

    // Follows an entry link ("ZedovAR-" and a record ID) in the program.
    std::function<void(const QString &recordId)> OpenEntryLink;
    static constexpr const char *EntryLinkPrefix = "ZedovAR-";

    // The picture under the mouse at the last right click in a viewer.
    richtext::Picture ViewerPicture;

    // The format painter: armed while it holds a copied style.
    std::optional<richtext::TextStyle> FormatPainterStyle;
    // Gives the selection the copied style and disarms the painter.
    void ApplyFormatPainter(richtext::RichEditor *editor);
    QString FormatPainterTemplate;

    vcl::TColor FontColor = vcl::clWindowText;
    vcl::TColor HighlightColor = 0xFF6633;
    vcl::TColor CellColor = 0xFF6633;

    // The search request of the whole program.
    QStringList SearchHistory;
    QStringList ReplaceHistory;
    QString FindText;
    QString ReplaceText;
    bool CaseSensitive = false;
    bool WholeWords = false;
    bool AllFolders = false;
    bool RegularExpressions = false;

    qint32 DefaultTableType = 0;

    QString UntitledText = QStringLiteral("Untitled");
    QString ReadyStatusText = QStringLiteral("Ready");
    QString ModifiedStatusText = QStringLiteral("Modified");
    QString PrintPreviewText = QStringLiteral("Print Preview");
    QString LinkHintText = QStringLiteral("CTRL + Click to follow link");

    vcl::TFont HeaderFont;
    vcl::TFont FooterFont;
    QString HeaderAlignment = QStringLiteral("Center");
    QString FooterAlignment = QStringLiteral("Right");
    QString HeaderText = QStringLiteral("- &p -");
    QString FooterText = QStringLiteral("&d");
    bool HeaderOnFirstPage = true;
    bool FooterOnFirstPage = true;
    // The page margins of printing, in millimetres.
    struct Margins
    {
        int Top = 20;
        int Bottom = 20;
        int Left = 20;
        int Right = 20;
    };
    Margins PageMargins;

    // The page setup as the print settings group holds it, and back.
    [[nodiscard]] settings::PrintSettings PrintSettings() const;
    void ApplyPrintSettings(const settings::PrintSettings &print);
    // The search request as the search group holds it (the current texts
    // are not stored).
    [[nodiscard]] settings::SearchSettings SearchSettings() const;
    // Store the search request and the page setup; nothing before they
    // were loaded, so the defaults never overwrite what the store holds.
    void SaveSearchSettings(bool UseRegistry);
    void SavePrintSettings(bool UseRegistry);
    // Stores each of the two that changed since it was loaded or stored.
    void SaveChangedSettingsGroups(bool UseRegistry);

    // Inserts a table of the size; its width follows DefaultTableType.
    void InsertDefaultTable(richtext::RichEditor *editor, int columns, int rows, int tableType, int width);
    // Joins the table at item n of a report into the table at item n - 1 when
    // their first rows have as many cells and every column starts with a cell
    // of the same best width: the rows are appended and item n goes; cells
    // without a colour of their own keep the look their table gave them.
    // Otherwise, and false, both stay as they are. On the report's editor, or
    // on the document the report builder fills.
    bool MergeWithPreviousTable(richtext::RichEditor *reportEditor, int n);
    static bool MergeWithPreviousTable(richtext::RichDocument &report, int n);

Q_SIGNALS:
    void targetEditorChanged(richtext::RichEditor *editor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Binding;
    struct Runs;
    static const QList<TEditingActionInfo> m_actionTable;
    void createActions();
    void connectActions();
    // The search request, the page setup and the table type of the last run.
    void LoadSettingsGroups();
    void execute(const QString &name, QAction *action);
    void chooseFont(richtext::RichEditor *editor);
    void showSpecialCharacters(richtext::RichEditor *editor, bool show);
    void toggleFormatPainter(richtext::RichEditor *editor);
    int packConversion(richtext::RichEditor *editor, int styleNo, int code);
    int paraConversion(richtext::RichEditor *editor, int paraNo, int code);
    void applyTextFlag(richtext::RichEditor *editor, int code);
    void focusChanged(QWidget *now);
    void insertPicture(richtext::RichEditor *editor);
    void insertTextFile(richtext::RichEditor *editor);
    void toggleList(richtext::RichEditor *editor, bool numbered);
    void changeCharCase(richtext::RichEditor *editor);
    void correctWordCase(richtext::RichEditor *editor);
    void spellingSwitched(bool on);
    [[nodiscard]] Binding *binding(richtext::RichEditor *editor) const;
    void unbind(QObject *editor);
    [[nodiscard]] richtext::RichEditor *target() const;

    QHash<QString, QAction *> m_actions;
    QHash<QString, std::function<void(richtext::RichEditor *, QAction *)>> m_openers;
    QList<std::shared_ptr<Binding>> m_bindings;
    // Held as a QObject: an editor being destroyed is no RichEditor any more
    // (its own destructors have run), and target() gives null then.
    QPointer<QObject> m_target;
    bool m_updating = false;
    // What the store holds of the search request and the page setup.
    std::unique_ptr<settings::SearchSettings> m_storedSearch;
    std::unique_ptr<settings::PrintSettings> m_storedPrint;
};

extern TRichTextActionsDM *RichTextActionsDM;
