/*
 * Moves the main window between classic toolbars and the ribbon, and applies the quick-access
 * position and the skin's colours. ApplyInterfaceSettings() brings in stored choices and
 * FillInterfaceSettings() collects them again, mostly from the checked state of the actions, which
 * therefore has to be kept right. SetWindowStyle() does the actual switch and records in
 * m_hiddenByStyle which toolbars it hid, so that going back shows those and no others. A stored
 * list must be given to SetHiddenByStyle() before ApplyInterfaceSettings() to have its toolbars
 * shown in the classic style.
 */
#include "mainwindow/StyleSwitcher.h"

#include "editor/CommandPictures.h"
#include "mainwindow/EntryEditorPage.h"
#include "mainwindow/RibbonDisplay.h"
#include "mainwindow/WindowStyle.h"
#include "platform/widgets/DrawPanel.h"
#include "platform/widgets/Skins.h"
#include "settings/MainWindowSettings.h"
#include "settings/Registry_functions.h"
#include "shell/ColorScheme.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

StyleSwitcher::StyleSwitcher(TWindowBars *bars, QMainWindow *window, TEntryEditorPage *page)
    : QObject(bars)
    , m_bars(bars)
    , m_window(window)
    , m_page(page)
{}

// The font and size boxes exist once, as the default widgets of their actions, so they are moved
// between toolbar and ribbon and never copied.
void StyleSwitcher::placeFontBoxes(bool ribbon)
{
    QWidgetAction *boxes[] = {m_page->cxBarEditItemFontItem, m_page->dxBarComboSizeItem};
    if (ribbon) {
        for (QWidgetAction *box : boxes) {
            m_bars->m_fontBar->removeAction(box);
            QWidget *control = box->defaultWidget();
            m_bars->m_fontGroupBoxes->layout()->addWidget(control);
            // A toolbar hides the default widget when it gives it up, so it has to be shown again.
            control->show();
        }
    } else {
        // Back in front of the bar's buttons, in their order; a bar that
        // still holds them (a start in the classic style) keeps them.
        QToolBar *bar = m_bars->m_fontBar;
        if (bar->actions().contains(boxes[0]))
            return;
        // Both boxes go in front of the same action, which keeps their order: a bar of [B, I]
        // becomes [font, B, I] and then [font, size, B, I]. On an empty bar first is null and
        // insertAction() appends.
        QAction *first = bar->actions().value(0);
        for (QWidgetAction *box : boxes) {
            // Takes the control out of the ribbon group before the toolbar claims it.
            box->defaultWidget()->setParent(nullptr);
            bar->insertAction(first, box);
        }
    }
}

void StyleSwitcher::placeQuickAccess(bool above)
{
    auto *panel = static_cast<QVBoxLayout *>(m_bars->m_ribbonPanel->layout());
    // A layout can have only one parent, so the row is taken out before it is inserted. The index
    // counts what is left: 0 is the top, 1 comes after the first remaining item.
    panel->removeItem(m_bars->m_quickAccessRow);
    panel->insertLayout(above ? 0 : 1, m_bars->m_quickAccessRow);
}

void StyleSwitcher::ApplyInterfaceSettings(const settings::InterfaceSettings &style)
{
    const bool ribbon = settings::IsRibbonStyle(style.Interface);
    (ribbon ? m_bars->dxBarButtonRibbon : m_bars->dxBarButtonStandard)->setChecked(true);
    SetWindowStyle(ribbon ? m_bars->dxBarButtonRibbon : m_bars->dxBarButtonStandard);
    // A layout stored in the ribbon style holds the toolbars it hid as hidden.
    if (!ribbon) {
        // SetWindowStyle() leaves the toolbars alone when the classic style is set on a window not
        // yet visible, so those on the list are shown here. After a switch on a visible window the
        // list is already empty.
        for (QToolBar *bar : std::as_const(m_hiddenByStyle))
            bar->show();
        m_hiddenByStyle.clear();
    }
    // The stored layout tells the auto-hidden ribbon from the one showing its tabs.
    RibbonDisplay *display = m_bars->Display;
    display->SetMode(!style.MinimizedRibbon        ? RibbonDisplay::Mode::TabsAndCommands
                         : display->AutoHideStored ? RibbonDisplay::Mode::AutoHide
                                                   : RibbonDisplay::Mode::Tabs);
    m_bars->dxBarButtonVisible->setChecked(style.QATVisible);
    // setChecked() does not send triggered(), so the click methods are called directly here and
    // below.
    dxBarButtonVisibleClick();
    if (style.QATAbove)
        dxBarButtonAboveRibbonClick();
    else
        dxBarButtonBelowRibbonClick();
    m_page->dxBarButtonShowRuler->setChecked(style.ShowRuler);
    m_page->dxBarButtonShowRulerClick(m_page->dxBarButtonShowRuler);
}

void StyleSwitcher::FillInterfaceSettings(settings::InterfaceSettings &style) const
{
    style.Interface = m_bars->IsClassic() ? 0 : 1;
    // True for both Tabs and AutoHide; on the way back ApplyInterfaceSettings() tells them apart
    // by AutoHideStored.
    style.MinimizedRibbon = RibbonMinimized();
    style.QATVisible = m_bars->dxBarButtonVisible->isChecked();
    style.QATAbove = m_bars->dxBarButtonAboveRibbon->isChecked();
    style.ShowRuler = m_page->dxBarButtonShowRuler->isChecked();
}

bool StyleSwitcher::RibbonMinimized() const
{
    return m_bars->Display->Current() != RibbonDisplay::Mode::TabsAndCommands;
}

QStringList StyleSwitcher::HiddenByStyle() const
{
    QStringList names;
    for (const QToolBar *bar : std::as_const(m_bars->Bars))
        if (m_hiddenByStyle.contains(const_cast<QToolBar *>(bar)))
            names.append(bar->objectName());
    return names;
}

// Adds to the set without clearing it; names that match no toolbar are ignored.
void StyleSwitcher::SetHiddenByStyle(const QStringList &names)
{
    for (QToolBar *bar : std::as_const(m_bars->Bars))
        if (names.contains(bar->objectName()))
            m_hiddenByStyle.insert(bar);
}

void StyleSwitcher::SetWindowStyle(QAction *sender)
{
    // The title is put back in the last line, whatever the steps between do to it.
    const QString caption = m_window->windowTitle();
    // The large buttons only stand in for the two style actions. The matching action is checked
    // before IsClassic() is asked, and any other sender leaves the style as already checked.
    if (sender == m_bars->dxBarLargeButtonStandard)
        m_bars->dxBarButtonStandard->setChecked(true);
    else if (sender == m_bars->dxBarLargeButtonRibbon)
        m_bars->dxBarButtonRibbon->setChecked(true);
    const bool classic = m_bars->IsClassic();
    m_window->setUpdatesEnabled(false);
    m_bars->dxBarLargeButtonStandard->setChecked(classic);
    m_bars->dxBarLargeButtonRibbon->setChecked(!classic);
    m_bars->dxBarLargeButtonMinimizedRibbon->setChecked(RibbonMinimized());
    if (classic)
        m_bars->Display->CloseDropDown();
    if (m_window->isVisible() || !classic) {
        m_window->menuBar()->setVisible(classic);
        for (QToolBar *bar : std::as_const(m_bars->Bars)) {
            // isVisibleTo() tells whether the toolbar would show with its window, so this also
            // works before the window is up. A toolbar the user had hidden is not recorded and
            // stays hidden on return; a second call in the ribbon style finds nothing new and
            // keeps the set.
            if (!classic && bar->isVisibleTo(m_window)) {
                m_hiddenByStyle.insert(bar);
                bar->hide();
            } else if (classic && m_hiddenByStyle.contains(bar)) {
                bar->show();
            }
            // While the ribbon is in use the toolbar menu must not bring classic toolbars back.
            bar->toggleViewAction()->setEnabled(classic);
        }
        if (classic)
            m_hiddenByStyle.clear();
    }
    placeFontBoxes(!classic);
    m_bars->ribbonHostToolBar->setVisible(!classic);
    if (!classic) {
        m_bars->ribbonTabWidget->setCurrentIndex(0);
        m_bars->dxBarLargeButtonMinimizedRibbon->setEnabled(true);
    }
    m_window->setUpdatesEnabled(true);
    ApplyColorSchemeToForms();
    m_page->UpdateDropDownMenus();
    QCoreApplication::processEvents();
    // Applying settings before the window is visible does not write them straight back.
    if (m_window->isVisible())
        SaveMainWindowSettings(SettingsInRegistry());
    m_window->setWindowTitle(caption);
}

void StyleSwitcher::dxBarLargeButtonMinimizedRibbonClick()
{
    // An auto-hidden ribbon counts as minimized: the button brings it all back.
    m_bars->Display->SetMode(RibbonMinimized() ? RibbonDisplay::Mode::TabsAndCommands : RibbonDisplay::Mode::Tabs);
}

// Only the enabled state of the position actions changes; their check marks stay, so the chosen
// position is still saved while the toolbar is hidden.
void StyleSwitcher::dxBarButtonVisibleClick()
{
    const bool visible = m_bars->dxBarButtonVisible->isChecked();
    m_bars->quickAccessToolBar->setVisible(visible);
    m_bars->quickAccessMenuButton->setVisible(visible);
    m_bars->dxBarButtonAboveRibbon->setEnabled(visible);
    m_bars->dxBarButtonBelowRibbon->setEnabled(visible);
}

void StyleSwitcher::dxBarButtonAboveRibbonClick()
{
    // Needed when ApplyInterfaceSettings() calls this without a click, since
    // FillInterfaceSettings() reads the position from this check mark.
    m_bars->dxBarButtonAboveRibbon->setChecked(true);
    placeQuickAccess(true);
}

void StyleSwitcher::dxBarButtonBelowRibbonClick()
{
    m_bars->dxBarButtonBelowRibbon->setChecked(true);
    placeQuickAccess(false);
}

void StyleSwitcher::SetWindowColor(bool save)
{
    const widgets::LookAndFeelController &look = widgets::RootLookAndFeel();
    // The skin's colours are loaded first, as the palette taken next is handed to the window,
    // ruler panel and menus.
    LoadSchemeColors(look.SkinName, look.NativeStyle);
    const QPalette palette = SchemePalette();
    m_window->setPalette(palette);
    m_page->rulerPanel->setPalette(palette);
    // Dark strokes vanish on a dark skin: its pictures come from the dark
    // theme, and the menus, windows of their own, take the skin's colours too.
    for (QMenu *menu : m_window->findChildren<QMenu *>())
        menu->setPalette(palette);
    if (pictures::UseIconThemeFor(palette.color(QPalette::Window)))
        m_bars->ApplyCommandPictures();
    if (m_bars->OnWindowColor)
        m_bars->OnWindowColor();
    ApplyColorSchemeToForms();
    if (save)
        SaveMainWindowSettings(SettingsInRegistry());
}
