#pragma once

#include "editor/RichTextActions.h"
#include "platform/vcl/Color.h"

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QWidget;

namespace richtext {
class RichEditor;
}
namespace widgets {
class ColorComboBox;
class ControlContainerItem;
class DrawGrid;
} // namespace widgets

// The main window's "Standard Style" button is down (true without a main
// window): windows and dialogs use their classic bar menus, not the ribbon's.
[[nodiscard]] bool MainWindowClassicStyle();

// Runs an editor dialog the way every one of them runs: built by make() into
// its global pointer when that is null, given the target editor, shown by the
// module over the action's form, and released when it closes, so every use
// starts from a fresh dialog. Returns the dialog's result.
template<class Form, class Make>
int RunEditorDialog(TRichTextActionsDM &module, Form *&pointer, richtext::RichEditor *target, QAction *action,
                    Make make)
{
    if (!pointer)
        pointer = make();
    pointer->TargetEditor = target;
    const int result = module.ShowEditorDialog(pointer, action);
    delete pointer;
    pointer = nullptr;
    return result;
}

// The colour menus of an editor dialog. A colour box of the dialog never
// opens its own list: its drop-down button pops up one of these menus under
// it, the bar variant under classic bars, the ribbon variant otherwise. A
// text-colour menu holds the shared colour panel, "Automatic" and "More
// Colors..."; a background menu the panel, "None" and "More Colors...". The
// panel is the hidden panels form's, lent for the time a menu is open; its
// grids report their clicks to this dialog until another borrower binds them.
class TDialogColorMenus final : public QObject
{
    Q_OBJECT

public:
    enum Kind { FontColorMenu, HighlightColorMenu };

    explicit TDialogColorMenus(QWidget *dialog);

    // The box's drop-down opens the menu of that kind.
    void AttachBox(widgets::ColorComboBox *box, Kind kind);
    // Pops up the box's menu under the box.
    void PopupFor(widgets::ColorComboBox *box);
    // "Automatic", "None" and "More Colors..." from the loaded language file.
    void ApplyLanguage();

    // The box whose menu was opened last; the menu commands act on it.
    QPointer<widgets::ColorComboBox> ActiveColorBox;

    widgets::ControlContainerItem *dxBarControlContainerColorsPanel;
    QAction *dxBarButtonColorAutomatic;
    QAction *dxBarButtonColorNone;
    QAction *dxBarButtonFontMoreColors;
    QMenu *dxBarPopupMenuFontColor;
    QMenu *dxRibbonPopupMenuFontColor;
    QMenu *dxBarPopupMenuHighlightColor;
    QMenu *dxRibbonPopupMenuHighlightColor;

    // Picks a colour for the active box as a click on the panel does.
    void PickColor(vcl::TColor color);

Q_SIGNALS:
    // The user chose a colour for the box (also when it is the one it had).
    void colorChosen(widgets::ColorComboBox *box, vcl::TColor color);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] QMenu *buildMenu(const char *name, Kind kind);
    void menuPopup(QMenu *menu, Kind kind);
    void ColorGridCellClick(widgets::DrawGrid *grid, const QPoint &pos);
    void dxBarButtonFontMoreColorsClick();

    QWidget *m_dialog;
    QHash<widgets::ColorComboBox *, Kind> m_boxes;
};
