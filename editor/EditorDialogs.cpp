/*
 * Gives the colour boxes of a dialog popup menus in place of their own lists. AttachBox registers
 * a box; from then on the event filter turns an opening click or key into PopupFor, which
 * remembers the box in ActiveColorBox and pops up the menu. As the menu is about to show,
 * menuPopup borrows the shared colour panel and binds its grids to this object. A grid click, a
 * fixed command or the colour dialog then ends in PickColor, which sets the box's colour and emits
 * colorChosen.
 */
#include "editor/EditorDialogs.h"

#include "platform/vcl/Application.h"
#include "platform/widgets/ColorComboBox.h"
#include "platform/widgets/ControlContainerItem.h"
#include "platform/widgets/DrawGrid.h"
#include "settings/ColorDialog.h"
#include "shell/Localization_functions.h"
#include "shell/PopupMenuControlsForm.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>

// The button is looked up by its object name. A missing application, window or button all count as
// classic, the same as a button that is down.
bool MainWindowClassicStyle()
{
    QWidget *main = vcl::Application() ? vcl::Application()->mainWindow() : nullptr;
    const QAction *standard = main ? main->findChild<QAction *>(QStringLiteral("dxBarButtonStandard")) : nullptr;
    return !standard || standard->isChecked();
}

TDialogColorMenus::TDialogColorMenus(QWidget *dialog)
    : QObject(dialog)
    , dxBarControlContainerColorsPanel(new widgets::ControlContainerItem(this))
    , dxBarButtonColorAutomatic(new QAction(QStringLiteral("Automatic"), this))
    , dxBarButtonColorNone(new QAction(QStringLiteral("None"), this))
    , dxBarButtonFontMoreColors(new QAction(QStringLiteral("More Colors..."), this))
    , m_dialog(dialog)
{
    setObjectName(QStringLiteral("dxBarManagerRTF"));
    dxBarControlContainerColorsPanel->setObjectName(QStringLiteral("dxBarControlContainerColorsPanel"));
    dxBarButtonColorAutomatic->setObjectName(QStringLiteral("dxBarButtonColorAutomatic"));
    dxBarButtonColorAutomatic->setCheckable(true);
    dxBarButtonColorNone->setObjectName(QStringLiteral("dxBarButtonColorNone"));
    dxBarButtonColorNone->setCheckable(true);
    dxBarButtonFontMoreColors->setObjectName(QStringLiteral("dxBarButtonFontMoreColors"));
    // The four menus share the actions and the panel item made above, so these must exist first,
    // and a caption or tick set once shows in both the bar and the ribbon variant.
    dxBarPopupMenuFontColor = buildMenu("dxBarPopupMenuFontColor", FontColorMenu);
    dxRibbonPopupMenuFontColor = buildMenu("dxRibbonPopupMenuFontColor", FontColorMenu);
    dxBarPopupMenuHighlightColor = buildMenu("dxBarPopupMenuHighlightColor", HighlightColorMenu);
    dxRibbonPopupMenuHighlightColor = buildMenu("dxRibbonPopupMenuHighlightColor", HighlightColorMenu);
    connect(dxBarButtonColorAutomatic, &QAction::triggered, this, [this] { PickColor(vcl::clWindowText); });
    connect(dxBarButtonColorNone, &QAction::triggered, this, [this] { PickColor(vcl::clNone); });
    connect(dxBarButtonFontMoreColors, &QAction::triggered, this, &TDialogColorMenus::dxBarButtonFontMoreColorsClick);
}

// The menu belongs to the dialog, and its kind travels in the aboutToShow connection, which is how
// menuPopup knows which ticks apply.
QMenu *TDialogColorMenus::buildMenu(const char *name, Kind kind)
{
    auto *menu = new QMenu(m_dialog);
    menu->setObjectName(QLatin1String(name));
    menu->addAction(dxBarControlContainerColorsPanel);
    menu->addAction(kind == FontColorMenu ? dxBarButtonColorAutomatic : dxBarButtonColorNone);
    menu->addSeparator();
    menu->addAction(dxBarButtonFontMoreColors);
    connect(menu, &QMenu::aboutToShow, this, [this, menu, kind] { menuPopup(menu, kind); });
    connect(menu, &QMenu::aboutToHide, this, [this] { dxBarControlContainerColorsPanel->setControl(nullptr); });
    return menu;
}

void TDialogColorMenus::AttachBox(widgets::ColorComboBox *box, Kind kind)
{
    // Attaching a box a second time replaces its kind; Qt does not run the same filter object
    // twice for one box.
    m_boxes.insert(box, kind);
    box->installEventFilter(this);
}

void TDialogColorMenus::PopupFor(widgets::ColorComboBox *box)
{
    const auto kind = m_boxes.constFind(box);
    if (kind == m_boxes.constEnd())
        return;
    // This must be set before popup(), which emits aboutToShow while it runs: menuPopup reads the
    // active box there.
    ActiveColorBox = box;
    const bool classic = MainWindowClassicStyle();
    QMenu *menu = *kind == FontColorMenu ? (classic ? dxBarPopupMenuFontColor : dxRibbonPopupMenuFontColor)
                                         : (classic ? dxBarPopupMenuHighlightColor : dxRibbonPopupMenuHighlightColor);
    menu->popup(box->mapToGlobal(QPoint(0, box->height())));
}

void TDialogColorMenus::menuPopup(QMenu *menu, Kind kind)
{
    widgets::ColorComboBox *box = ActiveColorBox;
    const vcl::TColor current = box ? box->colorValue() : vcl::clNone;
    // Triggering a checkable action toggles it, so both ticks are set anew at each opening. The
    // kind is tested as well as the colour: a highlight box holding clNone ticks "None", while a
    // text box holding clNone ticks nothing.
    dxBarButtonColorAutomatic->setChecked(kind == FontColorMenu && current == vcl::clWindowText);
    dxBarButtonColorNone->setChecked(kind == HighlightColorMenu && current == vcl::clNone);
    TPopupMenuControlsFrm *panels = PopupMenuControlsFrm;
    // Without the panels form the menu still opens, with its commands but no colour grids.
    if (!panels)
        return;
    dxBarControlContainerColorsPanel->setControl(panels->ColorsPopupPanel);
    panels->ArrangePopupPanels(true, false, false, false);
    panels->OwnerMenu = menu;
    panels->CurrentColor = current;
    auto click = [this](widgets::DrawGrid *grid, Qt::MouseButton, const QPoint &pos) { ColorGridCellClick(grid, pos); };
    // Both grids get the same handler at each opening, replacing the one bound before, so clicks
    // go to the dialog whose menu opened last.
    panels->ColorsDrawGrid->OnMouseUp = click;
    panels->StandardColorsDrawGrid->OnMouseUp = click;
    if (box)
        box->setFocus();
}

void TDialogColorMenus::ColorGridCellClick(widgets::DrawGrid *grid, const QPoint &pos)
{
    TPopupMenuControlsFrm *panels = PopupMenuControlsFrm;
    if (!panels)
        return;
    // A release between the cells or beside the grid picks nothing.
    const std::optional<vcl::TColor> color = panels->ColorAt(grid, pos);
    if (!color)
        return;
    // The menu is told to close before the colour is reported, so receivers of colorChosen run
    // after that request.
    panels->CloseOwnerMenu();
    PickColor(*color);
}

void TDialogColorMenus::PickColor(vcl::TColor color)
{
    // ActiveColorBox turns null when its box is destroyed, and a late pick then does nothing. The
    // box gets its colour before the signal, so a receiver that reads the box finds the new value.
    widgets::ColorComboBox *box = ActiveColorBox;
    if (!box)
        return;
    box->setColorValue(color);
    Q_EMIT colorChosen(box, color);
}

void TDialogColorMenus::dxBarButtonFontMoreColorsClick()
{
    widgets::ColorComboBox *box = ActiveColorBox;
    if (!box)
        return;
    // Cancelling gives an invalid colour, which leaves the box as it was and emits nothing.
    // PickColor reads the active box again, so a box destroyed while the dialog was open is not
    // touched.
    const QColor chosen = ChooseColor(widgets::ColorComboBox::toQColor(box->colorValue()), m_dialog);
    if (chosen.isValid())
        PickColor(vcl::FromQColor(chosen));
}

void TDialogColorMenus::ApplyLanguage()
{
    // Without a language file the captions set in the constructor stay.
    if (!LanguageFile())
        return;
    const QString section = QStringLiteral("Text Editor Toolbars");
    dxBarButtonColorAutomatic->setText(GetLanguageCaption(section, QStringLiteral("Automatic")));
    dxBarButtonColorNone->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("None")));
    dxBarButtonFontMoreColors->setText(AddEllipsis(GetLanguageCaption(section, QStringLiteral("More Colors"))));
}

// The box's own list never opens: a click, F4, Space or Alt+Up/Down pops up
// its colour menu instead.
bool TDialogColorMenus::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<widgets::ColorComboBox *>(watched);
    if (!box || !m_boxes.contains(box) || !box->isEnabled())
        return QObject::eventFilter(watched, event);
    // A press of any mouse button opens the menu. Among keys, Alt+Down does too, while Down alone
    // goes on to the box.
    bool opens = event->type() == QEvent::MouseButtonPress;
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        opens = key->key() == Qt::Key_F4 || key->key() == Qt::Key_Space
            || ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && key->modifiers().testFlag(Qt::AltModifier));
    }
    if (!opens)
        return QObject::eventFilter(watched, event);
    PopupFor(box);
    return true;
}
