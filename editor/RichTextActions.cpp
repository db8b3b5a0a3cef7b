/*
 * Keeps one set of editing commands for all bound editors and runs them on the current target
 * editor. A static table describes the commands; the constructor makes one action per row, and a
 * triggered action goes through execute to a dialog opener or to the row's run function.
 * BindEditor hooks an editor up, focus changes choose the target, and UpdateActions works out what
 * is enabled and ticked. Text and paragraph formatting travels as an integer code: the editor
 * hands its conversion handler a style number with the code and gets back the number of the
 * changed style. Search and print settings and correction while typing are handled here too.
 */
#include "editor/RichTextActions.h"

#include "editor/ActionTranslation.h"
#include "editor/AddDictionaryForm.h"
#include "editor/BackgroundForm.h"
#include "editor/FindReplace.h"
#include "editor/HorizontalLineForm.h"
#include "editor/HyperlinkForm.h"
#include "editor/Hyperlinks.h"
#include "editor/ParagraphForm.h"
#include "editor/InsertTableForm.h"
#include "editor/PasteAndPictures.h"
#include "editor/PasteSpecialForm.h"
#include "editor/SymbolForm.h"
#include "editor/TableCommands.h"
#include "editor/TablePropertiesForm.h"
#include "editor/TextWrappingForm.h"
#include "editor/ViewerCommands.h"

#include "platform/richtext/Item.h"
#include "platform/richtext/RichEditor.h"
#include "platform/richtext/Rtf.h"
#include "platform/spell/SpellChecker.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "settings/DialogSettings.h"
#include "settings/OptionsForm.h"
#include "settings/PrintSettings.h"
#include "settings/Registry_functions.h"
#include "settings/SpellSettings.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QImageReader>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>

using richtext::RichEditor;

// Set by the constructor and cleared by the destructor of the same object, so it is null before
// and after the module's life; callers elsewhere have to expect that.
TRichTextActionsDM *RichTextActionsDM = nullptr;

namespace {

// Conversion codes of the module's own commands, past the window's five.
enum PackCode {
    // The start at 100 is what BindEditor's handler splits by: codes from PackBold up go to
    // packConversion, lower ones to ApplyFontStyleConversion.
    PackBold = 100,
    PackItalic,
    PackUnderline,
    PackStrikeOut,
    PackSubscript,
    PackSuperscript,
    PackGrow,
    PackShrink,
    // The next value, 109, is taken as well: chooseFont sends PackFormatPainter + 1 for a font
    // picked in the dialog. A new code must avoid it and stay below 150, where the "on" codes
    // begin.
    PackFormatPainter,
    // A flag command applies "on" with this added, "off" without.
    PackOn = 50,
};

// These codes go to paraConversion and are separate from the text codes, so equal numbers in the
// two sets do not clash.
enum ParaCode {
    ParaAlignLeft = 1,
    ParaAlignCenter,
    ParaAlignRight,
    ParaAlignJustify,
    ParaIndentInc = 10,
    ParaIndentDec,
    ParaSpacing100 = 20,
    ParaSpacing150,
    ParaSpacing200,
    // The ruler tab takes the alignment (code - ParaRulerTab), or is deleted.
    ParaRulerTab = 30,
    // Has to stay above ParaRulerTab plus the largest TabAlign value, or deleting a tab would be
    // taken for an alignment.
    ParaRulerDelete = 40,
};

constexpr int IndentStep = 24;
constexpr int IndentLimit = 200;

// Check actions: the editor's state decides their tick.
const QStringList checkActions = {
    QStringLiteral("rvActionFontBold1"),
    QStringLiteral("rvActionFontItalic1"),
    QStringLiteral("rvActionFontUnderline1"),
    QStringLiteral("rvActionFontStrikeout1"),
    QStringLiteral("rvActionSubscript1"),
    QStringLiteral("rvActionSuperscript1"),
    QStringLiteral("rvActionAlignLeft1"),
    QStringLiteral("rvActionAlignRight1"),
    QStringLiteral("rvActionAlignCenter1"),
    QStringLiteral("rvActionAlignJustify1"),
    QStringLiteral("rvActionParaBullets1"),
    QStringLiteral("rvActionParaNumbering1"),
    QStringLiteral("rvActionLineSpacing100Main"),
    QStringLiteral("rvActionLineSpacing100"),
    QStringLiteral("rvActionLineSpacing150"),
    QStringLiteral("rvActionLineSpacing200"),
    QStringLiteral("rvActionTableGrid1"),
    QStringLiteral("rvActionShowSpecialCharacters1"),
    QStringLiteral("rvActionFormatPainter1"),
    QStringLiteral("rvActionTableCellLeftBorder1"),
    QStringLiteral("rvActionTableCellTopBorder1"),
    QStringLiteral("rvActionTableCellRightBorder1"),
    QStringLiteral("rvActionTableCellBottomBorder1"),
};

// Actions whose handler is a dialog of its own; without one they stay off.
const QStringList dialogActions = {
    QStringLiteral("rvActionInsertHyperlink1"),  QStringLiteral("rvActionHorizontalLine1"),
    QStringLiteral("rvActionParagraph1"),        QStringLiteral("rvActionInsertTable1"),
    QStringLiteral("rvActionTableProperties1"),  QStringLiteral("rvActionSymbol1"),
    QStringLiteral("rvActionBackground1"),       QStringLiteral("rvActionPasteSpecial1"),
    QStringLiteral("rvActionVAlign1"),           QStringLiteral("rvActionFind1"),
    QStringLiteral("rvActionReplace1"),          QStringLiteral("rvActionFindNext1"),
    QStringLiteral("rvActionSpellChecking1"),    QStringLiteral("rvActionInsertHyperlink2"),
    QStringLiteral("rvActionPrintDescription1"), QStringLiteral("rvActionPPSave1"),
    QStringLiteral("rvActionPPSaveAs1"),         QStringLiteral("ActionPageSetup1"),
    QStringLiteral("ActionPrintPreview1"),       QStringLiteral("rvActionPrint1"),
    QStringLiteral("rvActionAddDictionary1"),
};

// Takes off one trailing "..." and one leading blank; the table's " Align &Top" has such a blank,
// which would otherwise show in the hint.
QString withoutEllipsis(QString hint)
{
    if (hint.endsWith(QLatin1String("...")))
        hint.chop(3);
    if (hint.startsWith(QLatin1Char(' ')))
        hint.remove(0, 1);
    return hint;
}

// The hint shown for a command: its caption as it reads ("&&" is one "&").
QString statusHintOf(const QString &caption)
{
    return withoutEllipsis(PlainCaption(caption));
}

// The caption and hint the action is defined with; a tool tip without a
// hint shows the caption.
void showDefinitionTexts(QAction *action, const TEditingActionInfo &info)
{
    // The text is set first because the hint is derived from it. With an empty tool tip Qt falls
    // back to the action's text.
    action->setText(QString::fromUtf8(info.caption));
    action->setStatusTip(info.hasHint ? statusHintOf(action->text()) : QString());
    action->setToolTip(action->statusTip());
}

// The two system values become an invalid QColor, that is, no colour set, rather than being fixed
// to what the system shows at the moment.
QColor textColor(vcl::TColor color)
{
    return color == vcl::clWindowText || color == vcl::clDefault ? QColor() : vcl::ToQColor(color);
}

// Used for highlighting and for table cells: "none" and "default" both become an invalid colour,
// so choosing them sets no fill.
QColor backColor(vcl::TColor color)
{
    return color == vcl::clNone || color == vcl::clDefault ? QColor() : vcl::ToQColor(color);
}

// Vertical bits are masked out first. Whatever is neither centred, justified nor right counts as
// left, which also covers a paragraph without an alignment.
richtext::Alignment alignmentOf(const QTextBlockFormat &format)
{
    const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignHCenter)
        return richtext::Alignment::Center;
    if (align & Qt::AlignJustify)
        return richtext::Alignment::Justify;
    if (align & (Qt::AlignRight))
        return richtext::Alignment::Right;
    return richtext::Alignment::Left;
}

} // namespace

// The editor is held as a QObject: once its own destructors have run it is no
// RichEditor any more, and editor() gives null then.
struct TRichTextActionsDM::Binding
{
    // Compared as a plain QObject pointer in binding() and unbind(), which works even while the
    // editor is being destroyed.
    QPointer<QObject> object;
    [[nodiscard]] RichEditor *editor() const { return qobject_cast<RichEditor *>(object.data()); }
    TEditorWindowControls controls;
    // Kept so that unbind and the destructor can cut them: some of the connected lambdas hold a
    // raw pointer to this Binding and must not run once it is gone.
    QList<QMetaObject::Connection> connections;
};

// The order matters. SetDialogOpener runs UpdateActions, which looks actions up by name and uses
// the result without a test, so all actions must exist before the dialogs are installed. The final
// UpdateActions gives the state without an editor.
TRichTextActionsDM::TRichTextActionsDM(QObject *parent)
    : QObject(parent)
{
    RichTextActionsDM = this;
    setObjectName(QStringLiteral("RichTextActionsDM"));
    createActions();
    connectActions();
    InstallFindCommands(*this);
    InstallPasteSpecialDialog(*this);
    InstallAddDictionaryDialog(*this);
    InstallParagraphDialog(*this);
    InstallSymbolDialog(*this);
    InstallHorizontalLineDialog(*this);
    InstallHyperlinkDialog(*this);
    InstallBackgroundDialog(*this);
    InstallInsertTableDialog(*this);
    InstallTablePropertiesDialog(*this);
    InstallTextWrappingDialog(*this);
    RegisterLanguageClient(LanguageSlot::RichTextActionsDM, this, [this] { ApplyLanguage(); });
    ApplyLanguage();
    // The saver captures this module, so the destructor takes it away again. It writes both groups
    // whether or not they changed, but only once LoadSettingsGroups has run.
    settings::SetEditingGroupsSaver([this](bool UseRegistry) {
        SaveSearchSettings(UseRegistry);
        SavePrintSettings(UseRegistry);
    });
    // With a plain QCoreApplication there is no focus, clipboard or font to follow, and the block
    // is skipped. The application's font family becomes the first value of the header and footer
    // fonts.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        connect(app, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusChanged(now); });
        connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &TRichTextActionsDM::UpdateActions);
        HeaderFont.name = QApplication::font().family();
        FooterFont = HeaderFont;
    }
    UpdateActions();
}

TRichTextActionsDM::~TRichTextActionsDM()
{
    // Only the module the global pointer names saves on the way out and removes the saver; another
    // instance must not disturb the current one.
    if (RichTextActionsDM == this) {
        settings::SetEditingGroupsSaver({});
        SaveChangedSettingsGroups(SettingsInRegistry());
    }
    // The editors may outlive the module, so their connections are cut while the bindings the
    // lambdas point to still exist.
    for (const auto &binding : std::as_const(m_bindings))
        for (const auto &connection : std::as_const(binding->connections))
            disconnect(connection);
    if (RichTextActionsDM == this)
        RichTextActionsDM = nullptr;
}

// Makers of the table's runs for the commands that differ by one value.
struct TRichTextActionsDM::Runs
{
    using Run = TEditingActionInfo::Run;

    // Turns an editor method without arguments into a run function for the table; the member
    // pointer is called on whichever editor is the target at that time.
    static Run command(void (RichEditor::*member)())
    {
        return [member](TRichTextActionsDM &, RichEditor *editor, QAction *) { (editor->*member)(); };
    }
    // On/off attributes go through applyTextFlag, which looks at the caret's style to choose
    // between the "on" and the "off" code. styleConversion below sends its code unchanged.
    static Run textFlag(int code)
    {
        return [code](TRichTextActionsDM &dm, RichEditor *editor, QAction *) { dm.applyTextFlag(editor, code); };
    }
    static Run styleConversion(int code)
    {
        return [code](TRichTextActionsDM &, RichEditor *editor, QAction *) { editor->applyStyleConversion(code); };
    }
    static Run paraCode(int code)
    {
        return [code](TRichTextActionsDM &, RichEditor *editor, QAction *) { editor->applyParaStyleConversion(code); };
    }
    // The alignment's number is added to ParaRulerTab here and subtracted again in paraConversion.
    static Run rulerTab(richtext::TabAlign align) { return paraCode(ParaRulerTab + int(align)); }
    static Run list(bool numbered)
    {
        return [numbered](TRichTextActionsDM &dm, RichEditor *editor, QAction *) { dm.toggleList(editor, numbered); };
    }
    // Takes a function and not a text, so that the date or time is read when the command runs and
    // not when the table is built.
    static Run insertText(QString (*text)())
    {
        return [text](TRichTextActionsDM &, RichEditor *editor, QAction *) { editor->insertText(text()); };
    }
    static Run cellVAlign(richtext::CellVAlign vAlign)
    {
        return
            [vAlign](TRichTextActionsDM &, RichEditor *editor, QAction *) { editor->setSelectedCellsVAlign(vAlign); };
    }
    // The action is passed on as well, because toggling a border needs more than the side:
    // ToggleCellBorder gets the button that was pressed.
    static Run cellBorder(Qt::Edge side)
    {
        return [side](TRichTextActionsDM &, RichEditor *editor, QAction *action) {
            ToggleCellBorder(editor, side, action);
        };
    }
    static Run allCellBorders(bool visible)
    {
        return [visible](TRichTextActionsDM &, RichEditor *editor, QAction *) { SetAllCellBorders(editor, visible); };
    }
};

namespace {
// Last column of the table, read as whileReadOnly by execute; a row without it does nothing in a
// read-only editor.
constexpr bool ReadOnlyToo = true;
}

// Each row holds name, category, caption, shortcut, whether there is a hint, the run function and
// the read-only flag. The category is more than a label: UpdateActions enables whole categories by
// it. A row without a run function depends on a dialog opener or on other code connected to the
// action. Names are looked up as literals all over this file, so renaming a row means changing
// those places too.
const QList<TEditingActionInfo> TRichTextActionsDM::m_actionTable = {
    {"rvActionCut1", "RVE Edit", "Cu&t", "Ctrl+X", true, Runs::command(&RichEditor::cut)},
    {"rvActionCopy1", "RVE Edit", "&Copy", "Ctrl+C", true, Runs::command(&RichEditor::copy), ReadOnlyToo},
    {"rvActionPaste1", "RVE Edit", "&Paste", "Ctrl+V", true, Runs::command(&RichEditor::paste)},
    {"rvActionSelectAll1", "RVE Edit", "Select &All", "Ctrl+A", true, Runs::command(&RichEditor::selectAll),
     ReadOnlyToo},
    {"rvActionUndo1", "RVE Edit", "&Undo", "Ctrl+Z", true, Runs::command(&RichEditor::undo)},
    {"rvActionRedo1", "RVE Edit", "&Redo", "Ctrl+Y", true, Runs::command(&RichEditor::redo)},
    {"rvActionFontBold1", "RVE Text", "&Bold", "Ctrl+B", true, Runs::textFlag(PackBold)},
    {"rvActionFontItalic1", "RVE Text", "&Italic", "Ctrl+I", true, Runs::textFlag(PackItalic)},
    {"rvActionFontUnderline1", "RVE Text", "&Underline", "Ctrl+U", true, Runs::textFlag(PackUnderline)},
    {"rvActionFontStrikeout1", "RVE Text", "&Strike out", "", true, Runs::textFlag(PackStrikeOut)},
    {"rvActionSubscript1", "RVE Text", "Subscript", "Ctrl+Shift+=", true, Runs::textFlag(PackSubscript)},
    {"rvActionSuperscript1", "RVE Text", "S&uperscript", "Ctrl+=", true, Runs::textFlag(PackSuperscript)},
    {"rvActionAlignLeft1", "RVE Paragraph", "Align &Left", "Ctrl+L", true, Runs::paraCode(ParaAlignLeft)},
    {"rvActionAlignRight1", "RVE Paragraph", "Align &Right", "Ctrl+R", true, Runs::paraCode(ParaAlignRight)},
    {"rvActionAlignCenter1", "RVE Paragraph", "Align &Center", "Ctrl+N", true, Runs::paraCode(ParaAlignCenter)},
    {"rvActionAlignJustify1", "RVE Paragraph", "&Justify", "Ctrl+J", true, Runs::paraCode(ParaAlignJustify)},
    {"rvActionIndentInc1", "RVE Paragraph", "&Increase Indent", "Ctrl+Alt+I", true, Runs::paraCode(ParaIndentInc)},
    {"rvActionIndentDec1", "RVE Paragraph", "&Decrease Indent", "Ctrl+Alt+C", true, Runs::paraCode(ParaIndentDec)},
    {"rvActionParaBullets1", "RVE List", "&Bullets", "Ctrl+Shift+B", true, Runs::list(false)},
    {"rvActionParaNumbering1", "RVE List", "&Numbering", "Ctrl+Shift+N", true, Runs::list(true)},
    {"rvActionInsertDateTime1", "RVE Insert", "&Date and Time", "Ctrl+Shift+D", true, Runs::insertText([]() -> QString {
         // One reading of the clock serves both parts; two readings could straddle midnight and
         // join the old date with the new time.
         const QDateTime now = QDateTime::currentDateTime();
         return QLocale().toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
             + QLocale().toString(now.time(), QLocale::ShortFormat);
     })},
    {"rvActionInsertDate1", "RVE Insert", "D&ate", "Ctrl+D", true,
     Runs::insertText([] { return QLocale().toString(QDate::currentDate(), QLocale::ShortFormat); })},
    {"rvActionInsertTime1", "RVE Insert", "&Time", "Ctrl+T", true,
     Runs::insertText([] { return QLocale().toString(QTime::currentTime(), QLocale::ShortFormat); })},
    {"rvActionInsertHyperlink1", "RVE Custom", "&Hyperlink...", "Ctrl+Shift+H", true},
    {"rvActionInsertPicture1", "RVE Insert", "&Picture...", "Ctrl+Shift+I", true,
     [](TRichTextActionsDM &dm, RichEditor *editor, QAction *) { dm.insertPicture(editor); }},
    {"rvActionHorizontalLine1", "RVE Custom", "Horizontal &Line...", "Ctrl+Shift+L", true},
    {"rvActionFonts1", "RVE Text", "&Font...", "Ctrl+Alt+T", true,
     [](TRichTextActionsDM &dm, RichEditor *editor, QAction *) { dm.chooseFont(editor); }},
    {"rvActionParagraph1", "RVE Custom", "&Paragraph...", "", true},
    {"rvActionInsertTable1", "RVE Custom", "Insert &Table...", "Ctrl+Shift+T", true},
    {"rvActionTableProperties1", "RVE Custom", "Table &Properties...", "", true},
    {"rvActionTableInsertRowsBelow1", "RVE Table", "Insert &Row", "", true,
     [](TRichTextActionsDM &, RichEditor *editor, QAction *) { editor->insertRowsBelow(1); }},
    {"rvActionTableInsertColRight1", "RVE Table", "Insert &Column", "", true,
     [](TRichTextActionsDM &, RichEditor *editor, QAction *) { editor->insertColumnsRight(1); }},
    {"rvActionTableDeleteRows1", "RVE Table", "Delete R&ows", "", true, Runs::command(&RichEditor::deleteSelectedRows)},
    {"rvActionTableDeleteCols1", "RVE Table", "Delete &Columns", "", true,
     Runs::command(&RichEditor::deleteSelectedColumns)},
    {"rvActionTableMergeCells1", "RVE Table", "&Merge Cells", "", true, Runs::command(&RichEditor::mergeSelectedCells)},
    {"rvActionSplitVertically1", "RVE Custom", "Split &Vertically", "", true,
     [](TRichTextActionsDM &, RichEditor *editor, QAction *) { editor->splitSelectedCells(Qt::Vertical); }},
    {"rvActionSplitHorizontally1", "RVE Custom", "Split &Horizontally", "", true,
     [](TRichTextActionsDM &, RichEditor *editor, QAction *) { editor->splitSelectedCells(Qt::Horizontal); }},
    {"rvActionTableCellVAlignTop1", "RVE Table", " Align &Top", "", true, Runs::cellVAlign(richtext::CellVAlign::Top)},
    {"rvActionTableCellVAlignMiddle1", "RVE Table", "Align &Middle", "", true,
     Runs::cellVAlign(richtext::CellVAlign::Middle)},
    {"rvActionTableCellVAlignBottom1", "RVE Table", "Align &Bottom", "", true,
     Runs::cellVAlign(richtext::CellVAlign::Bottom)},
    {"rvActionTableCellLeftBorder1", "RVE Table", "&Left Border", "", true, Runs::cellBorder(Qt::LeftEdge)},
    {"rvActionTableCellTopBorder1", "RVE Table", "&Top Border", "", true, Runs::cellBorder(Qt::TopEdge)},
    {"rvActionTableCellRightBorder1", "RVE Table", "&Right Border", "", true, Runs::cellBorder(Qt::RightEdge)},
    {"rvActionTableCellBottomBorder1", "RVE Table", "&Bottom Border", "", true, Runs::cellBorder(Qt::BottomEdge)},
    {"rvActionTableCellAllBorders1", "RVE Table", "&All Borders", "", true, Runs::allCellBorders(true)},
    {"rvActionTableCellNoBorders1", "RVE Table", "&No Borders", "", true, Runs::allCellBorders(false)},
    {"rvActionSymbol1", "RVE Custom", "S&ymbol...", "", true},
    {"rvActionLineSpacing100Main", "RVE Paragraph", "Line &Spacing", "", true, Runs::paraCode(ParaSpacing100)},
    {"rvActionLineSpacing100", "RVE Paragraph", "1.0", "", true, Runs::paraCode(ParaSpacing100)},
    {"rvActionLineSpacing150", "RVE Paragraph", "1.5", "", true, Runs::paraCode(ParaSpacing150)},
    {"rvActionLineSpacing200", "RVE Paragraph", "2.0", "", true, Runs::paraCode(ParaSpacing200)},
    {"rvActionFontGrowOnePoint1", "RVE Text", "G&row Font", "", true, Runs::styleConversion(PackGrow)},
    {"rvActionFontShrinkOnePoint1", "RVE Text", "Shri&nk Font", "", true, Runs::styleConversion(PackShrink)},
    {"rvActionInsertFile1", "RVE Insert", "Text from &File...", "Ctrl+Shift+F", true,
     [](TRichTextActionsDM &dm, RichEditor *editor, QAction *) { dm.insertTextFile(editor); }},
    {"rvActionCharCase1", "RVE Edit", "C&haracter Case", "Shift+F3", true,
     [](TRichTextActionsDM &dm, RichEditor *editor, QAction *) { dm.changeCharCase(editor); }},
    {"rvActionTableGrid1", "RVE Table", "Show &Grid Lines", "", true, {}, ReadOnlyToo},
    {"rvActionInsertPageBreak1", "RVE Miscellaneous", "&Insert Page Break", "Ctrl+Return", true,
     Runs::command(&RichEditor::insertPageBreak)},
    {"rvActionRemovePageBreak1", "RVE Miscellaneous", "&Remove Page Break", "", true,
     Runs::command(&RichEditor::removePageBreak)},
    {"rvActionShowSpecialCharacters1", "RVE Miscellaneous", "&Non-printing Characters", "", true,
     [](TRichTextActionsDM &dm, RichEditor *editor, QAction *action) {
         // Qt toggles a checkable action before it emits triggered, so the tick already shows the
         // state wanted.
         dm.showSpecialCharacters(editor, action && action->isChecked());
     },
     ReadOnlyToo},
    {"rvActionBackground1", "RVE Custom", "Back&ground...", "", true},
    {"rvActionFind1", "RVE Custom", "&Find...", "Ctrl+F", true},
    {"rvActionReplace1", "RVE Custom", "&Replace...", "Ctrl+H", true},
    {"rvActionFindNext1", "RVE Custom", "Find &Next", "F3", true},
    {"rvActionPasteSpecial1", "RVE Custom", "Paste &Special...", "Ctrl+Alt+V", true},
    {"rvActionSpellChecking1", "RVE Custom", "&Spell Checking...", "F7", true},
    {"ActionRulerLeft1", "", "Left align", "", false, Runs::rulerTab(richtext::TabAlign::Left)},
    {"ActionRulerCenter1", "", "Center align", "", false, Runs::rulerTab(richtext::TabAlign::Center)},
    {"ActionRulerRight1", "", "Right align", "", false, Runs::rulerTab(richtext::TabAlign::Right)},
    {"ActionRulerDecimal1", "", "Decimal align", "", false, Runs::rulerTab(richtext::TabAlign::Decimal)},
    {"ActionRulerWordBar1", "", "Word Bar align", "", false, Runs::rulerTab(richtext::TabAlign::Bar)},
    {"ActionRulerDelete1", "", "Delete", "", false, Runs::paraCode(ParaRulerDelete)},
    {"rvActionInsertHyperlink2", "RVE Insert", "Hypertext &Link...", "", false},
    {"rvActionPrintDescription1", "RVE Custom", "&Print Description...", "", true},
    {"rvActionFontColor1", "RVE Custom", "Font Color", "", true, Runs::styleConversion(ConvertTextColor)},
    {"rvActionHighlight1", "RVE Custom", "Highlight", "", true, Runs::styleConversion(ConvertHighlightColor)},
    {"rvActionCellColor1", "RVE Custom", "&Cell Color", "", true,
     [](TRichTextActionsDM &dm, RichEditor *editor, QAction *action) {
         // A "Tag" property on the action carries a colour for that action alone; without it the
         // module's CellColor is used.
         const QVariant tag = action ? action->property("Tag") : QVariant();
         dm.SetSelectedCellsColor(editor, tag.isValid() ? vcl::TColor(tag.toUInt()) : dm.CellColor);
     }},
    {"rvActionPPSave1", "RVE Custom", "&Save", "Ctrl+S", true},
    {"rvActionPPSaveAs1", "RVE Custom", "Save &As...", "", true},
    {"ActionPageSetup1", "", "Pa&ge Setup...", "", true},
    {"ActionPrintPreview1", "", "Print Pre&view...", "", true},
    {"rvActionPrint1", "RVE File", "&Print...", "Ctrl+P", false},
    {"rvActionVAlign1", "RVE Miscellaneous", "Text Wrapping...", "", true},
    {"rvActionEventToGetRVE1", "RVE Custom", "rvActionEventToGetRVE1", "", false},
    {"rvActionAddDictionary1", "RVE Custom", "Add Dictionary...", "", true},
    {"rvActionCheckBox1", "RVE Custom", "CheckBox", "", false,
     [](TRichTextActionsDM &, RichEditor *editor, QAction *) { editor->insertCheckBox(false); }},
    {"rvActionFormatPainter1", "RVE Custom", "Format Painter", "Ctrl+Shift+C", true,
     [](TRichTextActionsDM &dm, RichEditor *editor, QAction *) { dm.toggleFormatPainter(editor); }},
    {"rvActionClearTextFormat1", "RVE Styles", "Clear Format", "Ctrl+Space", true,
     Runs::styleConversion(ConvertEditorDefaults)},
};

const QList<TEditingActionInfo> &TRichTextActionsDM::ActionTable()
{
    return m_actionTable;
}

// All texts go back to the built-in ones before translating, so whatever the new language leaves
// out shows the built-in text and not that of the language before.
void TRichTextActionsDM::ApplyLanguage()
{
    ResetKeptTexts(*this);
    for (const TEditingActionInfo &info : m_actionTable)
        showDefinitionTexts(Action(QLatin1String(info.name)), info);
    // English without a file of its own keeps the built-in texts.
    const LanguageStrings *file = LanguageFile();
    if (!file || file->status() == LanguageStrings::Status::Missing)
        return;
    TranslateEditingActions(*this, *file);
}

// Null for a name that is not in the table. The callers in this file use the result untested, so
// the literals they pass must match table rows.
QAction *TRichTextActionsDM::Action(const QString &name) const
{
    return m_actions.value(name);
}

// RVEActionList gets the actions in table order, and m_actions finds the same objects by name. The
// module is their parent and deletes them.
void TRichTextActionsDM::createActions()
{
    for (const TEditingActionInfo &info : m_actionTable) {
        auto *action = new QAction(this);
        const QString name = QLatin1String(info.name);
        action->setObjectName(name);
        action->setProperty("Category", QString::fromUtf8(info.category));
        showDefinitionTexts(action, info);
        QList<QKeySequence> keys;
        if (*info.shortcut)
            keys.append(QKeySequence(QString::fromLatin1(info.shortcut)));
        // The painter gets a second key beside Ctrl+Shift+C. Both trigger the same action, so
        // either one arms it or, when it is armed, applies it.
        if (name == QLatin1String("rvActionFormatPainter1"))
            keys.append(QKeySequence(QStringLiteral("Shift+Ctrl+V")));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        // Must be set before the loop below ticks actions, since setChecked has no effect on an
        // action that is not checkable.
        action->setCheckable(checkActions.contains(name));
        m_actions.insert(name, action);
        RVEActionList.append(action);
    }
    // State shown until there is a target editor. The grid lines' tick starts here too, and
    // UpdateActions does not change it.
    for (const char *name :
         {"rvActionAlignLeft1", "rvActionLineSpacing100Main", "rvActionLineSpacing100", "rvActionTableGrid1"})
        Action(QLatin1String(name))->setChecked(true);
}

// Works through the finished list, so createActions has to run first. The name is captured because
// execute finds openers and table rows by it.
void TRichTextActionsDM::connectActions()
{
    for (QAction *action : std::as_const(RVEActionList)) {
        const QString name = action->objectName();
        connect(action, &QAction::triggered, this, [this, name, action] { execute(name, action); });
    }
}

// Second stage of the start, once the spell checker exists. With a null checker no opener is set,
// so the Spell Checking action stays disabled, but the search and print settings are still loaded.
void TRichTextActionsDM::DataModuleCreate(spell::SpellChecker *checker)
{
    SpellChecker = checker;
    if (SpellChecker) {
        const bool registry = SettingsInRegistry();
        // The options are read before the signal is connected, so loading them does not reach
        // spellingSwitched.
        LoadAutoSpellCheck(registry, *SpellChecker);
        LoadDictionaries(registry, *SpellChecker);
        LoadAutoCorrectOptions(registry, *SpellChecker);
        connect(SpellChecker, &spell::SpellChecker::editorsRefreshRequested, this,
                &TRichTextActionsDM::spellingSwitched);
        SetDialogOpener(QStringLiteral("rvActionSpellChecking1"),
                        [this](RichEditor *target, QAction *) { CheckSpellingFromCaret(SpellChecker, target); });
    }
    LoadSettingsGroups();
}

// Before this has run the two snapshots are null and the save methods do nothing, so values that
// were never loaded cannot overwrite stored ones.
void TRichTextActionsDM::LoadSettingsGroups()
{
    const bool registry = SettingsInRegistry();
    const settings::SearchSettings search = LoadSearchSettings(registry);
    SearchHistory = search.SearchHistory;
    ReplaceHistory = search.ReplaceHistory;
    // The texts last searched for are not part of the settings, only their histories are; a reload
    // therefore empties them.
    FindText.clear();
    ReplaceText.clear();
    CaseSensitive = search.CaseSensitive;
    WholeWords = search.WholeWords;
    RegularExpressions = search.RegularExpressions;
    AllFolders = search.AllFolders;
    ApplyPrintSettings(LoadPrintSettings(registry, PrintSettings()));
    DefaultTableType = LoadDefaultTableType(registry);
    // The snapshots are taken from the members after everything is applied.
    // SaveChangedSettingsGroups compares with the same conversion, so a session without changes
    // writes nothing.
    m_storedSearch = std::make_unique<settings::SearchSettings>(SearchSettings());
    m_storedPrint = std::make_unique<settings::PrintSettings>(PrintSettings());
}

// Gathers the members into the stored form. LoadSettingsGroups does the reverse by hand, so a new
// field has to be added in both places.
settings::SearchSettings TRichTextActionsDM::SearchSettings() const
{
    settings::SearchSettings search;
    search.CaseSensitive = CaseSensitive;
    search.WholeWords = WholeWords;
    search.RegularExpressions = RegularExpressions;
    search.AllFolders = AllFolders;
    search.SearchHistory = SearchHistory;
    search.ReplaceHistory = ReplaceHistory;
    return search;
}

void TRichTextActionsDM::SaveSearchSettings(bool UseRegistry)
{
    // Past this test the snapshot is renewed before writing, so a later SaveChangedSettingsGroups
    // does not write the same values again. The leading :: picks the free function; without it the
    // method would find itself.
    if (!m_storedSearch)
        return;
    *m_storedSearch = SearchSettings();
    ::SaveSearchSettings(UseRegistry, *m_storedSearch);
}

void TRichTextActionsDM::SavePrintSettings(bool UseRegistry)
{
    // The same rule as for the search settings: no snapshot, no writing.
    if (!m_storedPrint)
        return;
    *m_storedPrint = PrintSettings();
    ::SavePrintSettings(UseRegistry, *m_storedPrint);
}

// The two groups are compared separately, so a changed margin does not rewrite the search history.
void TRichTextActionsDM::SaveChangedSettingsGroups(bool UseRegistry)
{
    if (m_storedSearch && *m_storedSearch != SearchSettings())
        SaveSearchSettings(UseRegistry);
    if (m_storedPrint && *m_storedPrint != PrintSettings())
        SavePrintSettings(UseRegistry);
}

// Mirror image of ApplyPrintSettings. A field missing from one of the two would be lost when
// loading or would never count as changed.
settings::PrintSettings TRichTextActionsDM::PrintSettings() const
{
    settings::PrintSettings print;
    print.TopMargin = PageMargins.Top;
    print.BottomMargin = PageMargins.Bottom;
    print.LeftMargin = PageMargins.Left;
    print.RightMargin = PageMargins.Right;
    print.HeaderFont = HeaderFont;
    print.FooterFont = FooterFont;
    print.HeaderAlignment = HeaderAlignment;
    print.HeaderText = HeaderText;
    print.HeaderOnFirstPage = HeaderOnFirstPage;
    print.FooterAlignment = FooterAlignment;
    print.FooterText = FooterText;
    print.FooterOnFirstPage = FooterOnFirstPage;
    return print;
}

void TRichTextActionsDM::ApplyPrintSettings(const settings::PrintSettings &print)
{
    // The braces rely on the margins being declared in the order top, bottom, left, right.
    PageMargins = {print.TopMargin, print.BottomMargin, print.LeftMargin, print.RightMargin};
    HeaderFont = print.HeaderFont;
    FooterFont = print.FooterFont;
    HeaderAlignment = print.HeaderAlignment;
    HeaderText = print.HeaderText;
    HeaderOnFirstPage = print.HeaderOnFirstPage;
    FooterAlignment = print.FooterAlignment;
    FooterText = print.FooterText;
    FooterOnFirstPage = print.FooterOnFirstPage;
}

// A null result means the editor is not bound. The pointer stays good until unbind removes the
// entry, since the list holds shared pointers and moving those does not move the Binding.
TRichTextActionsDM::Binding *TRichTextActionsDM::binding(RichEditor *editor) const
{
    for (const auto &item : m_bindings)
        if (item->object == editor)
            return item.get();
    return nullptr;
}

// Connects an editor with the module; a null or already bound editor is ignored, so signals are
// not connected twice. The first editor bound becomes the target without waiting for the focus.
void TRichTextActionsDM::BindEditor(RichEditor *editor, const TEditorWindowControls &controls)
{
    if (!editor || binding(editor))
        return;
    auto item = std::make_shared<Binding>();
    item->object = editor;
    item->controls = controls;
    m_bindings.append(item);
    // The lambdas take this raw pointer and not the shared one; a shared copy inside a connection
    // that the Binding itself lists would tie its life to its own contents.
    Binding *raw = item.get();

    // The window's boxes and colour callbacks are read at the time of the conversion, so a change
    // made there just before is what the text gets. A window without a size box gives size 10, one
    // without colour callbacks the module's own colours.
    editor->setStyleConversionHandler([this, editor, raw](int style, int code) {
        if (code >= PackBold)
            return packConversion(editor, style, code);
        const TEditorWindowControls &c = raw->controls;
        const QString name = c.FontNameBox ? c.FontNameBox->currentText() : QString();
        const int size = c.FontSizeBox ? SizeFromText(c.FontSizeBox->currentText()) : 10;
        return ApplyFontStyleConversion(editor, style, code, name, size, c.TextColor ? c.TextColor() : FontColor,
                                        c.HighlightColor ? c.HighlightColor() : HighlightColor);
    });
    editor->setParaStyleConversionHandler(
        [this, editor](int para, int code) { return paraConversion(editor, para, code); });
    editor->setItemHintProvider([this, editor](const richtext::ItemPosition &position, const QString &hint) {
        return GetHyperlinkHint(*this, editor, position, hint);
    });
    editor->setLinksNeedControl(true);
    item->connections << InstallPasteAndDropHandlers(*editor);
    BindHyperlinks(editor);
    // Made read-only by the rights code: the commands follow at once.
    editor->installEventFilter(this);

    // Signals of an editor that is not the target are dropped, since the actions describe the
    // target only.
    auto follow = [this, raw] {
        if (raw->object == m_target)
            UpdateActions();
    };
    item->connections << connect(editor, &RichEditor::checkBoxClicked, this,
                                 [this, editor] { CheckBoxControlClick(editor); })
                      << connect(editor, &QTextEdit::cursorPositionChanged, this, follow)
                      << connect(editor, &QTextEdit::selectionChanged, this, follow)
                      << connect(editor, &QTextEdit::undoAvailable, this, follow)
                      << connect(editor, &QTextEdit::redoAvailable, this, follow)
                      << connect(editor, &QTextEdit::currentCharFormatChanged, this,
                                 [editor, follow] {
                                     // Typing at the end of a link does not lengthen it.
                                     HyperlinkAction().TerminateHyperlink(editor);
                                     follow();
                                 })
                      << connect(editor, &RichEditor::currentTextStyleChanged, this,
                                 [this, editor, raw] {
                                     // While the boxes are filled from the caret's style the
                                     // window's flag is up, so the window can tell this from a
                                     // choice of the user. A local flag serves windows that pass
                                     // none.
                                     const TEditorWindowControls &c = raw->controls;
                                     bool local = false;
                                     bool *flag = c.FontControlsUpdating ? c.FontControlsUpdating : &local;
                                     *flag = true;
                                     UpdateFontControls(editor, c.FontNameBox, c.FontSizeBox);
                                     *flag = false;
                                 })
                      << connect(editor, &RichEditor::jumped, this,
                                 [editor](const QString &target, const richtext::ItemPosition &item) {
                                     HandleEditorJump(editor, target, item);
                                 })
                      // What the editor could not do in a handler of its own
                      // (a pasted picture it cannot show) is told as an error.
                      << connect(editor, &RichEditor::errorOccurred, this,
                                 [](const QString &message) {
                                     // The guard covers the time the message is open and ends with
                                     // the lambda; without an application object the error is not
                                     // shown.
                                     const vcl::GuardedMessageShowing showing;
                                     if (auto *app = vcl::Application())
                                         app->showException(message);
                                 })
                      << connect(editor, &QObject::destroyed, this, &TRichTextActionsDM::unbind);
    // Windows that check spelling only with the focus are left out here; spellingSwitched starts
    // them when the editor has the focus.
    if (!controls.SpellOnFocusOnly && SpellChecker && SpellChecker->CheckAsYouType)
        StartLiveSpelling(editor);
    if (!m_target)
        SetTargetEditor(editor);
}

// Only listens: the event is passed on to the base class, and the editor still handles it.
bool TRichTextActionsDM::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ReadOnlyChange && watched == m_target)
        UpdateActions();
    return QObject::eventFilter(watched, event);
}

void TRichTextActionsDM::UnbindEditor(RichEditor *editor)
{
    unbind(editor);
}

// Also called while the editor is destroyed, when it is only compared as a QObject.
void TRichTextActionsDM::unbind(QObject *editor)
{
    // Drops the entry of this editor and also those whose editor is already gone. Qt clears
    // QPointers before it emits destroyed, so an editor announcing its own end is found by its
    // null pointer and not by comparison. The index steps back after each removal, or the next
    // entry would be skipped.
    for (qsizetype i = 0; i < m_bindings.size(); ++i) {
        if (m_bindings.at(i)->object != editor && m_bindings.at(i)->object)
            continue;
        for (const auto &connection : std::as_const(m_bindings.at(i)->connections))
            disconnect(connection);
        // editor() is null for an editor under destruction, so the filter and the paste handler
        // are taken off living ones only.
        if (RichEditor *bound = m_bindings.at(i)->editor()) {
            bound->removeEventFilter(this);
            bound->setPasteHandler({});
        }
        m_bindings.removeAt(i--);
    }
    // The target passes to the editor bound last among those left, or to none. m_target may have
    // cleared itself already, hence the test for null.
    if (m_target == editor || !m_target)
        SetTargetEditor(m_bindings.isEmpty() ? nullptr : m_bindings.constLast()->editor());
}

RichEditor *TRichTextActionsDM::TargetEditor() const
{
    return target();
}

// The cast gives null during the editor's destruction, when m_target may still name an object that
// is no RichEditor any more.
RichEditor *TRichTextActionsDM::target() const
{
    return qobject_cast<RichEditor *>(m_target.data());
}

void TRichTextActionsDM::SetTargetEditor(RichEditor *editor)
{
    // The same editor again only refreshes the actions; targetEditorChanged tells of real changes.
    if (m_target == editor) {
        UpdateActions();
        return;
    }
    m_target = editor;
    // Comes before the signal, so that listeners find the actions already fitting the new target.
    UpdateActions();
    Q_EMIT targetEditorChanged(editor);
}

// Climbs from the focused widget to the first bound editor, as the focus may sit in a child of it.
// If there is none, a null widget or one in the target's own window keeps the target: clicking the
// font box must not take the editor away from the command.
void TRichTextActionsDM::focusChanged(QWidget *now)
{
    for (QWidget *widget = now; widget; widget = widget->parentWidget()) {
        if (auto *editor = qobject_cast<RichEditor *>(widget); editor && binding(editor)) {
            SetTargetEditor(editor);
            return;
        }
    }
    // Focus went to a bar or a box of another window: that window's editor.
    if (RichEditor *current = target(); !now || (current && current->window() == now->window()))
        return;
    // For a window with several bound editors the one bound first is taken. If the window has
    // none, the old target stays.
    for (const auto &item : std::as_const(m_bindings))
        if (RichEditor *editor = item->editor(); editor && editor->window() == now->window()) {
            SetTargetEditor(editor);
            return;
        }
}

// Recomputes the state of the commands from the target editor. Later statements deliberately
// override earlier ones: first whole categories, then single commands, last the dialog actions.
void TRichTextActionsDM::UpdateActions()
{
    // Enabling and ticking actions emits signals that can lead back here; the flag ends such a
    // nested call at once.
    if (m_updating)
        return;
    m_updating = true;
    RichEditor *editor = target();
    const bool has = editor != nullptr;
    const bool writable = has && !editor->isReadOnly();
    const QTextCursor cursor = has ? editor->textCursor() : QTextCursor();
    const bool selection = has && cursor.hasSelection();
    // Also requires a writable editor, so table commands are off in a read-only one even with the
    // caret in a table.
    const bool inTable = writable && editor->isInTable();
    const bool canPaste = writable && editor->canPaste();
    auto set = [this](const char *name, bool enabled) { Action(QLatin1String(name))->setEnabled(enabled); };

    set("rvActionCut1", writable && selection);
    set("rvActionCopy1", selection);
    set("rvActionPaste1", canPaste);
    set("rvActionSelectAll1", has);
    set("rvActionUndo1", writable && editor->document()->isUndoAvailable());
    set("rvActionRedo1", writable && editor->document()->isRedoAvailable());
    // "Show Grid Lines" shows why the order counts: its category switches it by inTable here, and
    // the line after the loop sets it to whether there is an editor at all. Moving the loop down
    // would undo that.
    for (const TEditingActionInfo &info : m_actionTable) {
        const QString name = QLatin1String(info.name);
        const QString category = QString::fromUtf8(info.category);
        if (category == QLatin1String("RVE Text") || category == QLatin1String("RVE Paragraph")
            || category == QLatin1String("RVE List") || category == QLatin1String("RVE Insert")
            || category == QLatin1String("RVE Styles") || name.startsWith(QLatin1String("ActionRuler"))
            || name == QLatin1String("rvActionCharCase1") || name == QLatin1String("rvActionInsertPageBreak1")
            || name == QLatin1String("rvActionFontColor1") || name == QLatin1String("rvActionHighlight1")
            || name == QLatin1String("rvActionCheckBox1") || name == QLatin1String("rvActionFormatPainter1"))
            Action(name)->setEnabled(writable);
        if (category == QLatin1String("RVE Table"))
            Action(name)->setEnabled(inTable);
    }
    set("rvActionTableGrid1", has);
    set("rvActionShowSpecialCharacters1", has);
    set("rvActionCellColor1", inTable);
    set("rvActionSplitVertically1", inTable);
    set("rvActionSplitHorizontally1", inTable);
    // One row of one cell gives 1 and leaves merging off; one row of two cells gives 2 and turns
    // it on. Outside a table the empty range is used.
    const richtext::CellRange cells = inTable ? editor->selectedCells() : richtext::CellRange{};
    set("rvActionTableMergeCells1", inTable && cells.rows * cells.columns > 1);
    UpdateCellBorderButtons(*this, inTable ? editor : nullptr);
    set("rvActionRemovePageBreak1",
        writable && cursor.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    // -1 stands for no tab chosen on the ruler, and is also the value when the window has no
    // ruler. Index 0 is a real tab, so the test below is >= 0.
    int ruler = -1;
    if (Binding *b = binding(editor); b && b->controls.RulerTab)
        ruler = b->controls.RulerTab();
    for (const char *name : {"ActionRulerLeft1", "ActionRulerCenter1", "ActionRulerRight1", "ActionRulerDecimal1",
                             "ActionRulerWordBar1", "ActionRulerDelete1"})
        Action(QLatin1String(name))->setEnabled(writable && ruler >= 0);
    // The dialog actions follow the command they belong with, once a
    // dialog is there to open.
    const QHash<QString, bool> follows = {
        {QStringLiteral("rvActionInsertHyperlink1"), writable}, {QStringLiteral("rvActionHorizontalLine1"), writable},
        {QStringLiteral("rvActionInsertTable1"), writable},     {QStringLiteral("rvActionSymbol1"), writable},
        {QStringLiteral("rvActionTableProperties1"), inTable},  {QStringLiteral("rvActionPasteSpecial1"), canPaste},
        {QStringLiteral("rvActionBackground1"), writable},
    };
    // Needs an opener as well as the right state. Names missing from the table above fall back to
    // has: Find works in a read-only editor, while Insert Table needs a writable one. This also
    // overrides what the category loop decided for the same actions.
    for (const QString &name : dialogActions)
        Action(name)->setEnabled(m_openers.contains(name) && follows.value(name, has));

    // Without an editor the ticks inside this block keep their last state; the actions concerned
    // are disabled then.
    if (has) {
        const auto &styles = editor->styles().textStyles;
        const int style = editor->currentTextStyle();
        if (styles.isValid(style)) {
            const richtext::TextStyle &s = styles.at(style);
            Action(QStringLiteral("rvActionFontBold1"))->setChecked(s.bold);
            Action(QStringLiteral("rvActionFontItalic1"))->setChecked(s.italic);
            Action(QStringLiteral("rvActionFontUnderline1"))->setChecked(s.underline);
            Action(QStringLiteral("rvActionFontStrikeout1"))->setChecked(s.strikeOut);
            Action(QStringLiteral("rvActionSubscript1"))->setChecked(s.script == richtext::ScriptPosition::Subscript);
            Action(QStringLiteral("rvActionSuperscript1"))
                ->setChecked(s.script == richtext::ScriptPosition::Superscript);
        }
        // Read from the caret's paragraph itself, so with a selection over several paragraphs the
        // one at the caret decides the tick.
        const richtext::Alignment align = alignmentOf(cursor.blockFormat());
        Action(QStringLiteral("rvActionAlignLeft1"))->setChecked(align == richtext::Alignment::Left);
        Action(QStringLiteral("rvActionAlignCenter1"))->setChecked(align == richtext::Alignment::Center);
        Action(QStringLiteral("rvActionAlignRight1"))->setChecked(align == richtext::Alignment::Right);
        Action(QStringLiteral("rvActionAlignJustify1"))->setChecked(align == richtext::Alignment::Justify);
        const QTextList *list = cursor.currentList();
        // Qt numbers list styles downwards: disc -1, circle -2, square -3, decimal -4, letters and
        // Roman numerals below. "At most ListDecimal" therefore takes in the numbered kinds and
        // leaves the bullets out.
        const bool numbered = list && list->format().style() <= QTextListFormat::ListDecimal
            && list->format().style() != QTextListFormat::ListDisc
            && list->format().style() != QTextListFormat::ListCircle
            && list->format().style() != QTextListFormat::ListSquare;
        Action(QStringLiteral("rvActionParaBullets1"))->setChecked(list && !numbered);
        Action(QStringLiteral("rvActionParaNumbering1"))->setChecked(numbered);
        const auto &paras = editor->styles().paraStyles;
        const int para = editor->currentParaStyle();
        // 0 matches none of the ticks. It is used for spacing that is not a percentage; a
        // percentage such as 120 leaves all of them off as well.
        const int spacing = paras.isValid(para) && paras.at(para).lineSpacingKind == richtext::LineSpacingKind::Percent
            ? paras.at(para).lineSpacing
            : 0;
        Action(QStringLiteral("rvActionLineSpacing100Main"))->setChecked(spacing == 100);
        Action(QStringLiteral("rvActionLineSpacing100"))->setChecked(spacing == 100);
        Action(QStringLiteral("rvActionLineSpacing150"))->setChecked(spacing == 150);
        Action(QStringLiteral("rvActionLineSpacing200"))->setChecked(spacing == 200);
        Action(QStringLiteral("rvActionShowSpecialCharacters1"))
            ->setChecked(editor->document()->defaultTextOption().flags() & QTextOption::ShowTabsAndSpaces);
    }
    // Stands outside the block because an armed painter belongs to the module and not to one
    // editor: a style picked up in one can be applied in another.
    Action(QStringLiteral("rvActionFormatPainter1"))->setChecked(FormatPainterStyle.has_value());
    m_updating = false;
}

// Finds the window a command was given from: an open menu that holds the action, then the widget
// in its "FiredFrom" property, then the target editor. A visible menu without a parent ends the
// search with null.
QWidget *TRichTextActionsDM::GetActionForm(QAction *action) const
{
    if (action) {
        const QList<QObject *> objects = action->associatedObjects();
        for (QObject *object : objects)
            if (auto *menu = qobject_cast<QMenu *>(object); menu && menu->isVisible())
                return menu->parentWidget() ? menu->parentWidget()->window() : nullptr;
        if (QWidget *fired = action->property("FiredFrom").value<QWidget *>())
            return fired->window();
    }
    RichEditor *editor = target();
    return editor ? editor->window() : nullptr;
}

int TRichTextActionsDM::ShowEditorDialog(QDialog *dialog, QAction *action)
{
    // A null dialog counts as cancelled, so callers need no test of their own.
    if (!dialog)
        return QDialog::Rejected;
    // Centred by the size it will show with, not the one before its layout ran.
    if (!dialog->testAttribute(Qt::WA_Resized))
        dialog->adjustSize();
    // Centres on the calling window: a form at x 100 and 800 wide with a dialog of 300 gives 100 +
    // 250 = 350. Without a form the dialog is not moved.
    if (QWidget *form = GetActionForm(action))
        dialog->move(form->x() + (form->width() - dialog->width()) / 2,
                     form->y() + (form->height() - dialog->height()) / 2);
    // exec() runs an event loop in which the editor may be destroyed, so it is held weakly and
    // looked at again before it gets the focus.
    const QPointer<QObject> editor = m_target.data();
    dialog->setProperty("TargetEditor", QVariant::fromValue<QObject *>(editor.data()));
    int result = QDialog::Rejected;
    {
        const vcl::GuardedMessageShowing showing;
        result = dialog->exec();
    }
    // The keys go on to the editor, also when a bar button opened the dialog.
    if (auto *widget = qobject_cast<QWidget *>(editor.data()); widget && widget->isVisible())
        widget->setFocus();
    return result;
}

void TRichTextActionsDM::SetDialogOpener(const QString &actionName, std::function<void(RichEditor *, QAction *)> opener)
{
    // An empty function removes the opener, and the action falls back to the table's run function
    // if it has one. The update afterwards is needed because the dialog actions are enabled only
    // while they have an opener.
    if (opener)
        m_openers.insert(actionName, std::move(opener));
    else
        m_openers.remove(actionName);
    UpdateActions();
}

void TRichTextActionsDM::execute(const QString &name, QAction *action)
{
    RichEditor *editor = target();
    // An opener takes precedence over the table, and the read-only test below is not made for it:
    // Find has to work in a read-only editor. What an opener may do there is left to the enabled
    // state and to the opener.
    if (const auto opener = m_openers.constFind(name); opener != m_openers.constEnd()) {
        if (editor)
            (*opener)(editor, action);
        return;
    }
    if (!editor)
        return;
    // Built at the first command and kept. The stored pointers stay good because the table is
    // constant and lives as long as the program.
    static const QHash<QString, const TEditingActionInfo *> byName = [] {
        QHash<QString, const TEditingActionInfo *> rows;
        for (const TEditingActionInfo &info : m_actionTable)
            rows.insert(QLatin1String(info.name), &info);
        return rows;
    }();
    const TEditingActionInfo *info = byName.value(name);
    // Shortcuts and direct triggers end up here too, so the right to change the text is tested
    // again and not left to the enabled state alone.
    if (editor->isReadOnly() && !(info && info->whileReadOnly))
        return;
    if (info && info->run)
        info->run(*this, editor, action);
    UpdateActions();
}

void TRichTextActionsDM::chooseFont(RichEditor *editor)
{
    const auto &styles = editor->styles().textStyles;
    // Without a current style the first one of the table supplies the font the dialog starts with.
    const int style = qMax(0, editor->currentTextStyle());
    QFont start;
    if (styles.isValid(style)) {
        start.setFamily(styles.at(style).fontName);
        start.setPointSizeF(styles.at(style).size);
    }
    bool ok = false;
    QFont font;
    {
        const vcl::GuardedMessageShowing showing;
        font = QFontDialog::getFont(&ok, start, editor->window());
    }
    if (ok) {
        // applyStyleConversion carries just a number, so the font travels as a property of the
        // editor. packConversion reads it under this code while the call runs; the property has to
        // be set before and is emptied afterwards.
        editor->setProperty("PendingFont", font);
        editor->applyStyleConversion(PackFormatPainter + 1);
        editor->setProperty("PendingFont", QVariant());
    }
}

void TRichTextActionsDM::showSpecialCharacters(RichEditor *editor, bool show)
{
    constexpr auto marks = QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators;
    QTextOption option = editor->document()->defaultTextOption();
    // Sets or clears the two mark bits and keeps the document's other option flags. UpdateActions
    // reads one of the two for the tick, so they have to change together.
    option.setFlags(show ? option.flags() | marks : option.flags() & ~marks);
    editor->document()->setDefaultTextOption(option);
}

void TRichTextActionsDM::toggleFormatPainter(RichEditor *editor)
{
    // A click arms it with the style at the caret; the next one gives that
    // style to the selection, or to the word at the caret, and disarms it.
    if (FormatPainterStyle) {
        // Where there is no word at the caret the selection stays empty, and ApplyFormatPainter
        // then disarms without changing text.
        if (!editor->textCursor().hasSelection()) {
            QTextCursor word = editor->textCursor();
            word.select(QTextCursor::WordUnderCursor);
            editor->setTextCursor(word);
        }
        ApplyFormatPainter(editor);
        return;
    }
    // Stores a copy of the style and not its number, so it can be used in another editor, whose
    // table numbers its styles differently.
    const auto &styles = editor->styles().textStyles;
    const int style = editor->currentTextStyle();
    if (styles.isValid(style))
        FormatPainterStyle = styles.at(style);
}

void TRichTextActionsDM::applyTextFlag(RichEditor *editor, int code)
{
    // Every selected character takes the state opposite to the caret's.
    const auto &styles = editor->styles().textStyles;
    const int style = editor->currentTextStyle();
    // Stays false for a caret without a valid style, and the "off" code is sent then.
    bool on = false;
    if (styles.isValid(style)) {
        const richtext::TextStyle &s = styles.at(style);
        switch (code) {
        case PackBold:
            on = !s.bold;
            break;
        case PackItalic:
            on = !s.italic;
            break;
        case PackUnderline:
            on = !s.underline;
            break;
        case PackStrikeOut:
            on = !s.strikeOut;
            break;
        case PackSubscript:
            on = s.script != richtext::ScriptPosition::Subscript;
            break;
        case PackSuperscript:
            on = s.script != richtext::ScriptPosition::Superscript;
            break;
        default:
            break;
        }
    }
    // With the caret in plain text Bold sends 100 + 50 = 150, in bold text 100. The code is the
    // same for the whole selection, so mixed text comes out uniform and is not inverted piece by
    // piece.
    editor->applyStyleConversion(on ? code + PackOn : code);
}

// Works once: the painter is disarmed even when nothing could be changed, with no selection or in
// a read-only editor. A null editor leaves it armed.
void TRichTextActionsDM::ApplyFormatPainter(RichEditor *editor)
{
    if (!editor || !FormatPainterStyle)
        return;
    if (editor->textCursor().hasSelection() && !editor->isReadOnly())
        editor->applyStyleConversion(PackFormatPainter);
    FormatPainterStyle.reset();
    UpdateActions();
}

// Answers the editor's question which style replaces styleNo under this code. The entry itself is
// not altered, because other text may use it: a copy is changed, and findOrAppend gives the number
// of an equal style or of a new one. An unknown code or number returns styleNo, which means no
// change.
int TRichTextActionsDM::packConversion(RichEditor *editor, int styleNo, int code)
{
    auto &table = editor->styles().textStyles;
    if (!table.isValid(styleNo))
        return styleNo;
    richtext::TextStyle style = table.at(styleNo);
    // "On" codes run from 150 to 199. 151 is on, and 151 - 50 = 101 leads to PackItalic; 101
    // itself reaches the same case with on false.
    const bool on = code >= PackBold + PackOn && code < PackBold + 2 * PackOn;
    switch (on ? code - PackOn : code) {
    case PackBold:
        style.bold = on;
        break;
    case PackItalic:
        style.italic = on;
        break;
    case PackUnderline:
        style.underline = on;
        break;
    case PackStrikeOut:
        style.strikeOut = on;
        break;
    case PackSubscript:
        // Both positions share one field, so switching on one replaces the other. Switching off
        // gives normal text whichever of them the run had.
        style.script = on ? richtext::ScriptPosition::Subscript : richtext::ScriptPosition::Normal;
        break;
    case PackSuperscript:
        style.script = on ? richtext::ScriptPosition::Superscript : richtext::ScriptPosition::Normal;
        break;
    case PackGrow:
        // Applied to each style by itself: a selection with sizes 10 and 14 becomes 11 and 15. The
        // limits are 1 and 1638 points.
        style.size = qMin(1638.0, style.size + 1);
        break;
    case PackShrink:
        style.size = qMax(1.0, style.size - 1);
        break;
    case PackFormatPainter:
        if (!FormatPainterStyle)
            return styleNo;
        style = *FormatPainterStyle;
        // Being a link belongs to the text and not to its look: painting over a link keeps it a
        // link, and a look taken from a link does not make one.
        style.hyperlink = table.at(styleNo).hyperlink;
        break;
    case PackFormatPainter + 1: {
        const QFont font = editor->property("PendingFont").value<QFont>();
        style.fontName = font.family();
        // A font measured in pixels reports -1 points; the style's own size is kept then.
        style.size = font.pointSizeF() > 0 ? font.pointSizeF() : style.size;
        style.bold = font.bold();
        style.italic = font.italic();
        style.underline = font.underline();
        style.strikeOut = font.strikeOut();
        break;
    }
    default:
        return styleNo;
    }
    return table.findOrAppend(style, styleNo);
}

// Counterpart of packConversion for paragraph styles, working on a copy in the same way. Returning
// paraNo leaves the paragraph as it is.
int TRichTextActionsDM::paraConversion(RichEditor *editor, int paraNo, int code)
{
    auto &table = editor->styles().paraStyles;
    if (!table.isValid(paraNo))
        return paraNo;
    richtext::ParaStyle style = table.at(paraNo);
    switch (code) {
    case ParaAlignLeft:
        style.alignment = richtext::Alignment::Left;
        break;
    case ParaAlignCenter:
        style.alignment = richtext::Alignment::Center;
        break;
    case ParaAlignRight:
        style.alignment = richtext::Alignment::Right;
        break;
    case ParaAlignJustify:
        style.alignment = richtext::Alignment::Justify;
        break;
    case ParaIndentInc:
        // From 192 a step would give 216 and is cut to 200. Going back from there gives 176, so
        // the indents need not be multiples of the step.
        style.leftIndent = qMin(IndentLimit, style.leftIndent + IndentStep);
        break;
    case ParaIndentDec:
        style.leftIndent = qMax(0, style.leftIndent - IndentStep);
        break;
    case ParaSpacing100:
    case ParaSpacing150:
    case ParaSpacing200:
        style.lineSpacingKind = richtext::LineSpacingKind::Percent;
        style.lineSpacing = code == ParaSpacing100 ? 100 : code == ParaSpacing150 ? 150 : 200;
        break;
    // The ruler commands. The tab's index comes from the window's ruler, but each paragraph style
    // is checked against its own list of tabs, so a selected paragraph with fewer tabs stays
    // unchanged.
    default: {
        Binding *b = binding(editor);
        const int tab = b && b->controls.RulerTab ? b->controls.RulerTab() : -1;
        if (tab < 0 || tab >= style.tabs.size())
            return paraNo;
        if (code == ParaRulerDelete)
            style.tabs.removeAt(tab);
        else if (code >= ParaRulerTab && code <= ParaRulerTab + int(richtext::TabAlign::Bar))
            style.tabs[tab].align = richtext::TabAlign(code - ParaRulerTab);
        else
            return paraNo;
    }
    }
    return table.findOrAppend(style, paraNo);
}

// Handles the codes below PackBold. The handler passes all the values each time, and the code
// decides which one is used.
int TRichTextActionsDM::ApplyFontStyleConversion(RichEditor *editor, int StyleNo, int code, const QString &fontName,
                                                 int size, vcl::TColor color, vcl::TColor backgroundColor)
{
    auto &table = editor->styles().textStyles;
    if (!table.isValid(StyleNo))
        return StyleNo;
    richtext::TextStyle style = table.at(StyleNo);
    switch (code) {
    case ConvertFontName:
        style.fontName = fontName;
        break;
    case ConvertFontSize:
        style.size = size;
        break;
    case ConvertTextColor:
        style.color = textColor(color);
        break;
    case ConvertHighlightColor:
        style.backColor = backColor(backgroundColor);
        break;
    case ConvertEditorDefaults: {
        // "Clear Format" takes the font from the options window, or a default TFont while that
        // window does not exist. Highlighting, script position and the link mark are not reset
        // here.
        const vcl::TFont font = OptionsFrm ? OptionsFrm->TextEditorFont : vcl::TFont{};
        style.fontName = font.name;
        style.size = font.size;
        style.bold = font.bold;
        style.italic = font.italic;
        style.underline = font.underline;
        style.strikeOut = font.strikeOut;
        style.color = textColor(vcl::TColor(font.color));
        style.charset = font.charset;
        break;
    }
    default:
        break;
    }
    return table.findOrAppend(style, StyleNo);
}

// " 12 " gives 12; an empty box, "10.5" and anything else that is no whole number give 10.
int TRichTextActionsDM::SizeFromText(const QString &text)
{
    bool ok = false;
    const int size = text.trimmed().toInt(&ok);
    return ok ? size : 10;
}

// The name is not passed in: the conversion handler of the bound editor reads it from the window's
// font box, which must already show the new name.
void TRichTextActionsDM::ApplyFontName(RichEditor *editor)
{
    if (editor)
        editor->applyStyleConversion(ConvertFontName);
}

// Likewise takes the size from the window's size box at the time of the call.
void TRichTextActionsDM::ApplyFontSize(RichEditor *editor)
{
    if (editor)
        editor->applyStyleConversion(ConvertFontSize);
}

// The colour given here only paints the button. The text gets what the window's TextColor callback
// returns, or FontColor without one, so the new colour has to be stored there before this call.
void TRichTextActionsDM::ApplyTextColor(RichEditor *editor, vcl::TColor color, QAction *button)
{
    if (editor)
        editor->applyStyleConversion(ConvertTextColor);
    if (button)
        PaintColorSwatch(button, color);
}

// As with the text colour, the parameter is for the button and the highlight comes from the
// window's callback or from HighlightColor.
void TRichTextActionsDM::ApplyHighlightColor(RichEditor *editor, vcl::TColor color, QAction *button)
{
    if (editor)
        editor->applyStyleConversion(ConvertHighlightColor);
    if (button)
        PaintColorSwatch(button, color);
}

// Unlike the two above, the colour is passed straight to the cells. The button is painted even
// when the caret is in no table.
void TRichTextActionsDM::ApplyCellColor(RichEditor *editor, vcl::TColor color, QAction *button)
{
    SetSelectedCellsColor(editor, color);
    if (button)
        PaintColorSwatch(button, color);
}

// Makes its own test for a writable table, because ApplyCellColor calls it directly and does not
// come through execute.
void TRichTextActionsDM::SetSelectedCellsColor(RichEditor *editor, vcl::TColor color)
{
    if (!editor || editor->isReadOnly() || !editor->isInTable())
        return;
    editor->setSelectedCellsColor(backColor(color));
}

void TRichTextActionsDM::PaintColorSwatch(QAction *button, vcl::TColor color)
{
    if (!button)
        return;
    QPixmap glyph = button->icon().pixmap(16, 16);
    // An action without an icon gets an empty picture of 16 by 16, so the colour bar has something
    // to stand on.
    if (glyph.isNull()) {
        glyph = QPixmap(16, 16);
        glyph.fill(Qt::transparent);
    }
    QPainter painter(&glyph);
    const QColor fill = color == vcl::clNone ? QColor(Qt::transparent) : vcl::ToQColor(color);
    // Source mode replaces pixels together with their transparency. In the usual mode a
    // transparent fill would change nothing, and the bar of the previous colour would stay visible
    // under "none".
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The bar covers the lowest four rows, 12 to 15 in a picture 16 high, and the glyph above is
    // kept.
    painter.fillRect(QRect(0, glyph.height() - 4, glyph.width(), 4), fill);
    painter.end();
    button->setIcon(QIcon(glyph));
}

void TRichTextActionsDM::UpdateFontControls(RichEditor *editor, QComboBox *fontNameBox, QComboBox *sizeBox)
{
    if (!editor)
        return;
    const int style = editor->currentTextStyle();
    const auto &styles = editor->styles().textStyles;
    // With no valid style the boxes keep their contents and are not emptied.
    if (style < 0 || !styles.isValid(style))
        return;
    if (fontNameBox)
        fontNameBox->setCurrentText(styles.at(style).fontName);
    // The box shows whole points, so 10.5 appears as 11; the style itself is not changed by that.
    if (sizeBox)
        sizeBox->setCurrentText(QString::number(qRound(styles.at(style).size)));
}

void TRichTextActionsDM::insertPicture(RichEditor *editor)
{
    QStringList patterns;
    // The filter is built from the formats Qt can read on this machine, so it follows the
    // installed image plugins.
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    QString file;
    {
        const vcl::GuardedMessageShowing showing;
        file = QFileDialog::getOpenFileName(editor->window(), QString(), QString(),
                                            QStringLiteral("Pictures (") + patterns.join(QLatin1Char(' '))
                                                + QStringLiteral(")"));
    }
    if (file.isEmpty())
        return;
    QFile input(file);
    // A file that cannot be opened gives empty data and ends in the same warning as one that holds
    // no picture.
    const QByteArray data = input.open(QIODevice::ReadOnly) ? input.readAll() : QByteArray();
    const richtext::Picture picture = richtext::Picture::fromData(data);
    if (data.isEmpty() || picture.isNull()) {
        vcl::MessageBox::show(QStringLiteral("The file is no picture that can be shown."), vcl::MsgIcon::Warning);
        return;
    }
    // Shown no wider than the editor; the picture itself stays as it is.
    const QSize shown = InsertedPictureSize(*editor, picture.size());
    // Only a picture that had to be reduced is given explicit measures; one that fits goes in with
    // 0 and 0.
    if (shown == picture.size())
        editor->insertPicture(picture, 0, 0, richtext::VAlign::Baseline);
    else
        editor->insertPicture(picture, shown.width(), shown.height(), richtext::VAlign::Baseline);
}

void TRichTextActionsDM::insertTextFile(RichEditor *editor)
{
    QString file;
    {
        const vcl::GuardedMessageShowing showing;
        file = QFileDialog::getOpenFileName(editor->window(), QString(), QString(),
                                            QStringLiteral("RTF Files (*.rtf);;Text Files (*.txt);;All Files (*)"));
    }
    if (file.isEmpty())
        return;
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
        vcl::MessageBox::show(QStringLiteral("The file cannot be read."), vcl::MsgIcon::Warning);
        return;
    }
    const QByteArray bytes = input.readAll();
    try {
        // The contents decide and not the file's extension, so RTF saved as .txt is read as RTF.
        // The file is parsed completely before insertDocument is called, so an error while reading
        // leaves the editor's text untouched. Other files are taken as UTF-8.
        if (richtext::Rtf::looksLikeRtf(bytes))
            editor->insertDocument(richtext::Rtf::read(bytes, editor->rtfReadOptions()));
        else
            editor->insertText(QString::fromUtf8(bytes));
    } catch (const std::exception &) {
        vcl::MessageBox::show(QStringLiteral("The file is damaged and cannot be inserted."), vcl::MsgIcon::Warning);
    }
}

// The caret's list decides: if it is of the wanted kind, all selected paragraphs leave their
// lists. Otherwise the selection becomes one list of that kind, which also turns bullets into
// numbers.
void TRichTextActionsDM::toggleList(RichEditor *editor, bool numbered)
{
    QTextCursor cursor = editor->textCursor();
    const QTextListFormat::Style wanted = numbered ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc;
    // Everything up to endEditBlock is one undo step, however many paragraphs are involved.
    cursor.beginEditBlock();
    if (QTextList *list = cursor.currentList(); list && list->format().style() == wanted) {
        // Without a selection both ends are the caret, and just its paragraph is treated. The walk
        // stops at the last block or at the end of the document.
        const QTextBlock first = editor->document()->findBlock(cursor.selectionStart());
        const QTextBlock last = editor->document()->findBlock(cursor.selectionEnd());
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            if (QTextList *in = block.textList())
                in->remove(block);
            QTextCursor plain(block);
            QTextBlockFormat format = plain.blockFormat();
            // QTextList::remove hands the list's indent over to the paragraph; setting it to 0
            // brings the text back to the margin.
            format.setIndent(0);
            plain.setBlockFormat(format);
            if (block == last)
                break;
        }
    } else {
        QTextListFormat format;
        format.setStyle(wanted);
        cursor.createList(format);
    }
    cursor.endEditBlock();
}

// Works on the selection or, without one, on the word at the caret. The text as it stands
// determines the next step, so nothing has to be remembered between two calls.
void TRichTextActionsDM::changeCharCase(RichEditor *editor)
{
    QTextCursor cursor = editor->textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    const QString text = cursor.selectedText();
    if (text.isEmpty())
        return;
    // lower → UPPER → Title → lower
    QString changed;
    // "red fox" becomes "RED FOX", then "Red Fox"; that is neither all small nor all capital, so
    // the next step makes it small again.
    if (text == text.toLower()) {
        changed = text.toUpper();
    } else if (text == text.toUpper()) {
        changed = text.toLower();
        // A letter is raised at the start and after anything that is neither letter nor digit.
        // "2ND FLOOR" becomes "2nd Floor": the digit ends the start of the word, the blank begins
        // a new one.
        bool start = true;
        for (QChar &c : changed) {
            if (start && c.isLetter())
                c = c.toUpper();
            start = !c.isLetterOrNumber();
        }
        // A single "A" is all capital and its title form is "A" again; without this test the
        // command would stay stuck there.
        if (changed == text)
            changed = text.toLower();
    } else {
        changed = text.toLower();
    }
    const int from = cursor.selectionStart();
    editor->beginUndoGroup();
    // Character by character, so that every character keeps its format.
    for (int i = 0; i < changed.size(); ++i) {
        // Characters without a change, paragraph breaks among them, are not replaced, so the
        // structure of the text is left alone.
        if (changed.at(i) == text.at(i))
            continue;
        QTextCursor one(editor->document());
        one.setPosition(from + i);
        one.setPosition(from + i + 1, QTextCursor::KeepAnchor);
        // Read with the character selected, so it is that character's own format and not its
        // neighbour's.
        const QTextCharFormat format = one.charFormat();
        one.insertText(QString(changed.at(i)), format);
    }
    editor->endUndoGroup();
    // The text is selected again, also where only a word at the caret was meant, so repeating the
    // command goes on with the same text.
    QTextCursor selection(editor->document());
    selection.setPosition(from);
    selection.setPosition(from + int(changed.size()), QTextCursor::KeepAnchor);
    editor->setTextCursor(selection);
}

QString TRichTextActionsDM::WebAddressTarget(const QString &word)
{
    static const QRegularExpression scheme(QStringLiteral("^(https?|ftp|file)://\\S+$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression www(QStringLiteral("^www\\.[^.\\s]+\\.\\S+$"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression mail(QStringLiteral("^(mailto:)?[^@\\s:/]+@[^@\\s.]+\\.[^@\\s]+$"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (scheme.match(word).hasMatch())
        return word;
    if (www.match(word).hasMatch())
        return QStringLiteral("http://") + word;
    if (mail.match(word).hasMatch())
        return word.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive) ? word : QStringLiteral("mailto:") + word;
    return {};
}

void TRichTextActionsDM::CheckBoxControlClick(RichEditor *editor)
{
    if (!editor)
        return;
    // The click is recorded as a change of the document here, and the actions are refreshed to
    // match.
    editor->document()->setModified(true);
    UpdateActions();
}

// Runs the corrections when a key ends a word; other keys, a read-only editor and a null one are
// ignored.
void TRichTextActionsDM::HandleEditorKey(RichEditor *editor, int key)
{
    if (!editor || editor->isReadOnly() || !IsWordEndKey(EditorKeyCode(key)))
        return;
    // A word the replacement list has replaced gets no other correction.
    if (SpellChecker && SpellChecker->AutoCorrect.Active
        && !(SpellChecker->AutoCorrect.ReplaceTextAsYouType && AutoCorrectLastWord(editor, SpellChecker)))
        correctWordCase(editor);
    // Link detection comes after the corrections, so that it sees the final wording. The link is
    // then closed, which keeps the text typed next out of it.
    SetHyperlinkColors();
    HyperlinkAction().DetectURL(editor);
    HyperlinkAction().TerminateHyperlink(editor);
}

// Corrects the word before the caret in place. SpellChecker must not be null, which
// HandleEditorKey has tested.
void TRichTextActionsDM::correctWordCase(RichEditor *editor)
{
    QTextCursor cursor = editor->textCursor();
    if (cursor.hasSelection())
        return;
    // The word that ends at the caret (up to the previous blank).
    const QTextBlock block = cursor.block();
    const QString text = block.text();
    // Position within the paragraph, as the text below is the paragraph's. In "see tHIS." with the
    // caret at the end, end is 9, start becomes 4, and the word without its full stop has 4
    // characters.
    const int end = cursor.position() - block.position();
    int start = end;
    while (start > 0 && !text.at(start - 1).isSpace())
        --start;
    QString word = text.mid(start, end - start);
    // Closing punctuation does not belong to the word.
    int trimmed = int(word.size());
    while (trimmed > 0 && QStringLiteral(".,;:!?)]}\"'").contains(word.at(trimmed - 1)))
        --trimmed;
    word.truncate(trimmed);
    if (word.isEmpty())
        return;
    QTextCursor range(editor->document());
    range.setPosition(block.position() + start);
    range.setPosition(block.position() + start + trimmed, QTextCursor::KeepAnchor);
    // Taken before the replacement, so the corrected word keeps the look of the typed one.
    const QTextCharFormat format = range.charFormat();
    const auto &styles = editor->styles().textStyles;
    const int styleNo = editor->textDocument()->resolveTextStyle(format);
    // The text of links and characters in the symbol character set are left as typed, since
    // changing a letter there would change an address or the sign shown.
    if (styles.isValid(styleNo)
        && (styles.at(styleNo).hyperlink || styles.at(styleNo).charset == richtext::SymbolCharset))
        return;
    const QString corrected = AutoCorrectedWord(*SpellChecker, word, text.left(start));
    if (corrected == word)
        return;
    // The caret stays behind what ended the word (a full stop, say).
    const int caret = cursor.position() + int(corrected.size()) - trimmed;
    // The new caret position above is worked out before this point because cursor moves along with
    // edits of the document. A correction one character longer shifts the caret by one, a mere
    // change of case by none. The group makes it a single undo step.
    editor->beginUndoGroup();
    range.insertText(corrected, format);
    QTextCursor back(editor->document());
    back.setPosition(caret);
    editor->setTextCursor(back);
    editor->endUndoGroup();
}

namespace {

// True if at least one character passes the test, so an empty text gives false; the two functions
// below depend on that for short words.
bool hasLetter(const QString &text, bool (QChar::*test)() const)
{
    return std::any_of(text.begin(), text.end(), [test](QChar c) { return (c.*test)(); });
}

// "tHIS": typed with the caps lock on.
bool typedWithCapsLock(const QString &word)
{
    // "pH" fits the rule as well, since only what follows the first letter is looked at; "tHiS"
    // does not, because of its small "i".
    return word.size() >= 2 && word.at(0).isLower() && hasLetter(word.mid(1), &QChar::isUpper)
        && !hasLetter(word.mid(1), &QChar::isLower);
}

// "THis": two capitals, then small letters only.
bool twoInitialCapitals(const QString &word)
{
    // Needs three characters: "ID" is left alone, while "IDs" fits and would become "Ids" unless
    // it is in the list of exceptions.
    return word.size() >= 3 && word.at(0).isUpper() && word.at(1).isUpper() && hasLetter(word.mid(2), &QChar::isLower)
        && !hasLetter(word.mid(2), &QChar::isUpper);
}

// The word after this text starts a sentence: the paragraph starts there, or
// the text ends with . ! or ? after a word that is no listed abbreviation.
bool startsSentence(const QString &before, const QStringList &abbreviations)
{
    // Blanks between the sentences do not count. Text that is empty after trimming means the word
    // opens the paragraph.
    const QString text = before.trimmed();
    if (text.isEmpty())
        return true;
    if (!QStringLiteral(".!?").contains(text.back()))
        return false;
    // The word carrying the final mark; if there is no blank, lastIndexOf gives -1 and the whole
    // text is taken. For "see e.g." it is "e.g.", and bare is "e.g", so an abbreviation may be
    // listed with or without its stop and in any case.
    const QString last = text.mid(text.lastIndexOf(QRegularExpression(QStringLiteral("\\s"))) + 1);
    QString bare = last;
    bare.chop(1);
    return !std::any_of(abbreviations.begin(), abbreviations.end(), [&](const QString &abbreviation) {
        return abbreviation.compare(last, Qt::CaseInsensitive) == 0
            || abbreviation.compare(bare, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

// Returns the word as it should read, or the same word when no rule applies; correctWordCase takes
// equality as "nothing to do". before is the paragraph's text ahead of the word.
QString TRichTextActionsDM::AutoCorrectedWord(const spell::SpellChecker &checker, const QString &word,
                                              const QString &before)
{
    const spell::AutoCorrectOptions &options = checker.AutoCorrect;
    // Addresses are left alone, as a changed letter could make them point elsewhere.
    if (word.isEmpty() || !WebAddressTarget(word).isEmpty())
        return word;
    // The first two rules exclude each other, and the sentence rule then works on their result:
    // "tHIS" is "This" by then and needs no further capital.
    QString corrected = word;
    if (options.CorrectCapsLock && typedWithCapsLock(corrected))
        corrected = corrected.at(0).toUpper() + corrected.mid(1).toLower();
    else if (options.CorrectInitialCaps && twoInitialCapitals(corrected)
             && !options.InitialCapsExceptions.contains(corrected))
        corrected[1] = corrected.at(1).toLower();
    if (options.CorrectSentenceCaps && corrected.at(0).isLower()
        && startsSentence(before, options.FirstLetterExceptions))
        corrected[0] = corrected.at(0).toUpper();
    // Only a suggestion the checker is sure of: the one it has.
    if (corrected == word && options.AutomaticallyUseSuggestions && IsMisspelled(checker, word)) {
        // Two suggestions are asked for because that is enough to tell a single one from several.
        // This step is reached only when the case rules changed nothing.
        const QStringList suggestions = checker.suggestions(word, 2);
        if (suggestions.size() == 1)
            return suggestions.first();
    }
    return corrected;
}

// Shared by automatic correction and the marks drawn while typing. The ignore options are applied
// before the dictionary is asked, and any one of them is enough to accept a word.
bool TRichTextActionsDM::IsMisspelled(const spell::SpellChecker &checker, const QString &word)
{
    const spell::SpellingOptions &options = checker.Options;
    const QString target = WebAddressTarget(word);
    // An address whose option is off is not accepted outright but goes through the remaining tests
    // like any other word.
    if (!target.isEmpty() && (target.startsWith(QLatin1String("mailto:")) ? options.IgnoreEmails : options.IgnoreUrls))
        return false;
    if (options.IgnoreWordsWithNumbers && std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); }))
        return false;
    // The last comparison leaves out words without letters: "123" equals both its forms. A single
    // capital is still looked up.
    if (options.IgnoreUpperCaseWords && word.size() > 1 && word == word.toUpper() && word != word.toLower())
        return false;
    // A capital at the front is ordinary, so the search for capitals starts at the second
    // character: "eMail" is passed over, "Mail" is checked.
    if (options.IgnoreMixedCaseWords && hasLetter(word.mid(1), &QChar::isUpper) && hasLetter(word, &QChar::isLower))
        return false;
    return !checker.isCorrect(word);
}

void TRichTextActionsDM::StartLiveSpelling(RichEditor *editor)
{
    if (!editor || !SpellChecker)
        return;
    // The editor keeps the two callbacks below and may outlive the checker. The weak pointer then
    // reads null, and both answer false.
    QPointer<spell::SpellChecker> checker = SpellChecker;
    // The marks stay valid while the word lists and the options that decide
    // them are the same: getting the focus back checks nothing anew.
    const spell::SpellingOptions &o = SpellChecker->Options;
    // The revision is shifted left by one bit for each of the six options, so any change of either
    // gives another key. Revision 3 with only IgnoreUrls on gives 3 * 64 + 2 = 194.
    quint64 key = SpellChecker->revision();
    for (const bool option : {o.IgnoreEmails, o.IgnoreMixedCaseWords, o.IgnoreRepeatedWords, o.IgnoreUpperCaseWords,
                              o.IgnoreUrls, o.IgnoreWordsWithNumbers})
        key = key << 1 | quint64(option);
    // The callbacks read the checker's options when they are called, while the key is fixed here;
    // after a change of options this has to be called again to hand over a new key.
    editor->setLiveSpellCheck(
        RichEditor::SpellingCheck{[checker](const QString &word) { return checker && IsMisspelled(*checker, word); },
                                  [checker] { return checker && !checker->Options.IgnoreRepeatedWords; }, key});
}

void TRichTextActionsDM::ClearLiveSpelling(RichEditor *editor)
{
    if (editor)
        editor->clearLiveSpelling();
}

void TRichTextActionsDM::spellingSwitched(bool on)
{
    // Switching off clears all bound editors, also those with checking limited to the focus.
    // Switching on starts such an editor only if it has the focus now.
    for (const auto &item : std::as_const(m_bindings)) {
        RichEditor *editor = item->editor();
        if (!editor)
            continue;
        if (!on)
            ClearLiveSpelling(editor);
        else if (!item->controls.SpellOnFocusOnly || editor->hasFocus())
            StartLiveSpelling(editor);
    }
}
