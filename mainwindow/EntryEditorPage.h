#pragma once

#include "editor/Ruler.h"
#include "platform/vcl/Color.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QFontComboBox;
class QMenu;
class QSplitter;
class QWidgetAction;
class TMyDrawPanel;

namespace richtext {
class DocumentViewer;
class RichEditor;
} // namespace richtext
namespace spell {
class SpellChecker;
}
namespace widgets {
class ControlContainerItem;
class DrawGrid;
} // namespace widgets

// The General page of the main window: the ruler, the entry editor and the
// emoticon panel, with the bar items, boxes and drop-down menus the window's
// bars and ribbon show.
class TEntryEditorPage final : public QWidget
{
    Q_OBJECT

public:
    explicit TEntryEditorPage(QWidget *parent = nullptr);
    ~TEntryEditorPage() override;

    // Binds the editor and the bar items to the editing actions once those
    // exist; runs again harmlessly.
    void ConnectEditingActions();
    [[nodiscard]] richtext::RichEditor *GetInnerEditor() const { return entryRichEditor; }

    // True while the classic bars are shown (the bar variant of every menu).
    std::function<bool()> ClassicStyle;
    // Gives the five split buttons the menus of the window style.
    void UpdateDropDownMenus();
    // The colour buttons take the colours last chosen in the editing
    // actions, then their menus and swatches follow.
    void TakeModuleColors();

    // The bar item of that name (module-bound items and the page's own).
    [[nodiscard]] QAction *BarItem(const QString &name) const;
    [[nodiscard]] const QHash<QString, QAction *> &BarItems() const { return m_items; }
    // The module action a bound bar item runs.
    [[nodiscard]] static QString ActionNameOf(const QString &barItem);
    [[nodiscard]] static QStringList BoundBarItemNames();

    TMyDrawPanel *rulerPanel;
    TRuler *entryRuler;
    QWidget *editorPanel;
    richtext::RichEditor *entryRichEditor;
    QSplitter *editorSplitter;
    QWidget *emoticonPanel;
    richtext::DocumentViewer *emoticonRichView;
    // Takes the focus while a drop-down panel is open.
    QPointer<QWidget> dropDownFocusWidget;
    spell::SpellChecker *entrySpellChecker;

    QFontComboBox *cxBarEditItemFont;
    QComboBox *dxBarComboSize;
    QWidgetAction *cxBarEditItemFontItem;
    QWidgetAction *dxBarComboSizeItem;
    bool FontControlsUpdating = false;

    QAction *dxBarButtonFontColor;
    QAction *dxBarButtonHighlight;
    QAction *dxBarButtonCellColor;
    QAction *dxBarButtonTable;
    QAction *dxBarButtonLineSpacing;
    QAction *dxBarButtonColorAutomatic;
    QAction *dxBarButtonColorNone;
    QAction *dxBarButtonFontMoreColors;
    QAction *dxBarButtonEmotions;
    QAction *dxBarButtonShowRuler;
    QAction *dxBarLargeButtonShowRuler;
    QAction *dxBarButtonAutomaticSpellChecking;
    QAction *dxBarButtonAutoCorrect;
    QAction *dxBarButtonSpellingOptions;
    QAction *dxBarButtonAutoCorrectOptions;
    QAction *dxBarButtonAddDictionary;
    QAction *dxBarLargeButtonAddDictionary;

    widgets::ControlContainerItem *dxBarControlContainerColorsPanel;
    widgets::ControlContainerItem *dxBarControlContainerTablePanel;

    QMenu *dxBarPopupMenuRVF;
    QMenu *dxRibbonPopupMenuRVF;
    QMenu *dxBarPopupMenuFontColor;
    QMenu *dxRibbonPopupMenuFontColor;
    QMenu *dxBarPopupMenuHighlightColor;
    QMenu *dxRibbonPopupMenuHighlightColor;
    QMenu *dxBarPopupMenuCellColor;
    QMenu *dxRibbonPopupMenuCellColor;
    QMenu *dxBarPopupMenuTable;
    QMenu *dxRibbonPopupMenuTable;
    QMenu *dxBarPopupMenuLineSpacing;
    QMenu *dxRibbonPopupMenuLineSpacing;
    QMenu *dxBarPopupMenuRuler;
    QMenu *dxRibbonPopupMenuRuler;
    // The spelling suggestions shown over a misspelled word.
    QMenu *SpellingMenu;

    // The colour Tag of a colour button.
    [[nodiscard]] static vcl::TColor ColorTag(const QAction *button);
    static void SetColorTag(QAction *button, vcl::TColor color);

    // Handlers.
    void cxBarEditItemFontPropertiesEditValueChanged();
    void dxBarComboSizeChange();
    void cxRichViewEdit1KeyPress(int key);
    void cxRichViewEdit1PropertiesRVMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                              const QPoint &pos);
    void ColorGridCellClick(widgets::DrawGrid *sender, const QPoint &pos);
    void dxBarButtonColorAutomaticClick(QAction *sender);
    void dxBarButtonFontMoreColorsClick();
    void RVRuler1MouseDown(Qt::MouseButton button, const QPoint &pos);
    void dxBarButtonShowRulerClick(QAction *sender);
    void dxBarButtonEmotionsClick();
    // The emoticon panel's height: its present one while it is shown, else
    // the one it comes back with.
    [[nodiscard]] int EmotionsHeight() const;
    void SetEmotionsHeight(int height);
    void dxBarButtonAutomaticSpellCheckingClick();
    void dxBarButtonAutoCorrectClick();
    // Adds the word to the user dictionary (written at once); false when
    // no user dictionary is loaded and the checker's own handling applies.
    bool RvDxSpellChecker1AddWord(const QString &word);
    // The colour dialog of "More Colors..."; tests answer it.
    std::function<std::optional<vcl::TColor>(vcl::TColor start)> PickColor;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void createBarItems();
    void createOwnItems();
    void connectOwnItems();
    void spellingOptionsDialog(bool autocorrect);
    void createMenus();
    void colorMenuPopup(QMenu *menu);
    void tableMenuPopup(QMenu *menu);
    void dropDownClosed();
    void applyOwnerColor();
    void showSpellingMenu(const QString &word, const QPoint &globalPos);
    [[nodiscard]] QMenu *variant(QMenu *bar, QMenu *ribbon) const;
    [[nodiscard]] bool isFontMenu(const QMenu *menu) const;
    [[nodiscard]] bool isHighlightMenu(const QMenu *menu) const;
    [[nodiscard]] bool isCellMenu(const QMenu *menu) const;
    // The colour button whose drop-down the menu is; null for other menus.
    [[nodiscard]] QAction *colorButtonOf(const QMenu *menu) const;

    QHash<QString, QAction *> m_items;
    void placeEmoticonPanel();
    bool m_bound = false;
    int m_emotionsHeight = 80;
    bool m_inEnter = false;
};
