/*
 * Drives a real main window through its classic and ribbon styles, and checks what the menus,
 * toolbars, ribbon and navigation panel show and what of their layout is kept. A fresh editing
 * environment and window are built before a test function or data row runs and are torn down after
 * it, window first. The tests trigger the window's own actions or send mouse clicks, then read
 * back widget state, waiting with QTRY where layout or deletion comes later. Where a dialog or
 * popup blocks the caller, a timer armed beforehand answers it from inside the nested event loop.
 * The tests of stored layouts save the state, replace the window within the same environment and
 * load into the new one, so widget pointers must be fetched again after the replacement.
 */
#include "EditorTestEnv.h"
#include "editor/RichTextActions.h"
#include "editor/CommandPictures.h"
#include "mainwindow/EntryEditorPage.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/NavigationPanel.h"
#include "mainwindow/RibbonDisplay.h"
#include "editor/RibbonGroup.h"
#include "mainwindow/WindowStyle.h"
#include "records/ProgramForm.h"
#include "platform/richtext/Picture.h"
#include "platform/richtext/RichEditor.h"
#include "platform/spell/SpellChecker.h"
#include "platform/registry/Registry.h"
#include "platform/vcl/ProgramDir.h"
#include "platform/widgets/Skins.h"
#include "settings/MainWindowSettings.h"
#include "settings/OptionsForm.h"
#include "settings/Registry_functions.h"
#include "settings/SettingsGroup.h"
#include "settings/SmallGroups.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "shell/BarCustomizeForm.h"
#include "shell/PopupMenuControlsForm.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QFontComboBox>
#include <QLabel>
#include <QListWidget>
#include <QLinearGradient>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QCheckBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The names of a container's items, separators left out; a submenu goes by
// its action's name, else by its menu's.
QStringList itemNames(const QList<QAction *> &actions)
{
    // Gives the names in container order, so a comparison with an expected list also catches an
    // item that is missing, added or moved. An item with neither a name nor a menu comes out as an
    // empty string instead of being dropped, which makes the comparison fail visibly.
    QStringList names;
    for (const QAction *action : actions) {
        if (action->isSeparator())
            continue;
        // An action made by adding a QMenu has no name of its own, so the menu's name stands in
        // for it. The Synchronization submenu on a toolbar, for example, is listed as
        // dxBarSubItemSynchronization.
        names << (action->objectName().isEmpty() && action->menu() ? action->menu()->objectName()
                                                                   : action->objectName());
    }
    return names;
}

} // namespace

// The switch between the classic bars and the ribbon.
class TestWindowStyle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before a test function, and again for each row of its data, so no row
    // sees the style, docking or toolbar changes another row made to its window. If the exposure
    // check fails here, the test function itself is not run.
    void init()
    {
        m_env = std::make_unique<EditorTestEnv>();
        // Both pointers are borrowed from the environment, which keeps ownership. They are valid
        // until cleanup() resets it, so nothing here may delete them.
        m_dm = m_env->dm.get();
        m_panels = m_env->panels.get();
        m_window = std::make_unique<TMainFrm>();
        m_window->resize(1100, 720);
        // Most checks ask isVisible(), which is true for a child widget just when its ancestors
        // are shown too. The window must therefore really be on the screen before a test starts.
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Tears down in the opposite order to init(): the window goes while the editing module it was
    // working with still exists, and the environment goes last.
    void cleanup()
    {
        m_window.reset();
        // picturesFollowNoButtonGlyphs creates the options form with new and leaves it to be freed
        // here. For tests without that form the pointer has to be null, for which delete does
        // nothing.
        delete OptionsFrm;
        m_env.reset();
    }

    // The ribbon hides the menu and every toolbar; back in the classic style
    // the toolbars the user had hidden stay hidden; the caption never changes.
    void switchKeepsCaptionAndBarVisibility()
    {
        // The switch is made in both directions, once through the classic style's action and once
        // through the ribbon's own. After each one the partner action of the other style is read,
        // so the two sets of buttons are shown to agree about the style in force.
        TWindowBars *bars = m_window->WindowBars;
        m_window->setWindowTitle(QStringLiteral("My diary - Quillora"));
        // Bars holds Standard, Format and Records in that order, so index 2 is the Records bar,
        // which sits in the navigation panel and not in the window's toolbar area. Hiding it shows
        // that the switch treats that bar like the two others.
        QToolBar *hidden = bars->Bars.at(2);
        hidden->hide();

        bars->dxBarButtonRibbon->trigger();
        QVERIFY(!bars->IsClassic());
        QVERIFY(bars->dxBarLargeButtonRibbon->isChecked());
        QVERIFY(!m_window->menuBar()->isVisible());
        for (QToolBar *bar : std::as_const(bars->Bars))
            QVERIFY2(!bar->isVisible(), qPrintable(bar->objectName()));
        QVERIFY(bars->ribbonHostToolBar->isVisible());
        QCOMPARE(bars->ribbonTabWidget->currentIndex(), 0);
        QVERIFY(m_window->EntryEditorPage->cxBarEditItemFont->isVisible());
        // One font colour action serves both styles but carries a different drop-down in each: the
        // ribbon's popup here, the classic popup after the way back. A switch that forgot to
        // exchange the menus would fail one of the two comparisons.
        QCOMPARE(m_window->EntryEditorPage->dxBarButtonFontColor->menu(),
                 m_window->EntryEditorPage->dxRibbonPopupMenuFontColor);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("My diary - Quillora"));
        grab(QStringLiteral("ribbon.png"));

        bars->dxBarLargeButtonStandard->trigger();
        QVERIFY(bars->IsClassic());
        QVERIFY(bars->dxBarButtonStandard->isChecked());
        QVERIFY(m_window->menuBar()->isVisible());
        QVERIFY(!bars->ribbonHostToolBar->isVisible());
        // A switch back that simply showed the whole list would fail for the one bar hidden
        // beforehand. The visibility from before the ribbon has to be remembered per bar, since in
        // the ribbon style every bar reads as not visible.
        for (QToolBar *bar : std::as_const(bars->Bars))
            QCOMPARE(bar->isVisible(), bar != hidden);
        QVERIFY(m_window->EntryEditorPage->cxBarEditItemFont->isVisible());
        QCOMPARE(m_window->EntryEditorPage->dxBarButtonFontColor->menu(),
                 m_window->EntryEditorPage->dxBarPopupMenuFontColor);
        QCOMPARE(m_window->EntryEditorPage->dxBarButtonLineSpacing->menu(),
                 m_window->EntryEditorPage->dxBarPopupMenuLineSpacing);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("My diary - Quillora"));
        // The hidden bar is shown again after the checks, so that the picture of the classic style
        // has the three toolbars.
        hidden->show();
        grab(QStringLiteral("classic.png"));
    }

    // The font name and size boxes lead the Format bar, whether the classic
    // style is the stored one at start or comes back from the ribbon.
    void fontBoxesLeadTheFontBar()
    {
        // The font box is the same widget in both styles, so it has to move between the Format bar
        // and the ribbon. The risk covered here is that it comes back at the end of the bar
        // instead of at its front.
        TWindowBars *bars = m_window->WindowBars;
        TEntryEditorPage *page = m_window->EntryEditorPage;
        auto *fontBar = m_window->findChild<QToolBar *>(QStringLiteral("dxBarManagerMainBarFormat"));
        QVERIFY(fontBar);
        settings::InterfaceSettings classic;
        // Interface 0 stands for the classic style: applying it leads to the Format bar being
        // filled and the font box being visible there.
        classic.Interface = 0;
        // The first round applies the classic settings to the window as it was created. That round
        // ends in the ribbon, so the second round applies the same settings to bars whose font
        // boxes have been taken away.
        for (int round = 0; round < 2; ++round) {
            bars->ApplyInterfaceSettings(classic);
            // value() yields a null pointer when the bar has too few items, so an empty bar fails
            // the comparison instead of running off the list. The cast gives both sides of
            // QCOMPARE the same type, which the macro requires.
            QCOMPARE(fontBar->actions().value(0), static_cast<QAction *>(page->cxBarEditItemFontItem));
            QCOMPARE(fontBar->actions().value(1), static_cast<QAction *>(page->dxBarComboSizeItem));
            QVERIFY(page->cxBarEditItemFont->isVisible());
            bars->dxBarButtonRibbon->trigger();
            QVERIFY(!fontBar->actions().contains(static_cast<QAction *>(page->cxBarEditItemFontItem)));
        }
    }

    // Minimising hides the tab groups; the quick-access bar moves below.
    void ribbonMinimisesAndMovesTheQuickAccessBar()
    {
        // Three settings are changed one after another on the same ribbon: minimised, quick-access
        // bar below, quick-access bar hidden. The later steps thus run with the ribbon already
        // minimised.
        TWindowBars *bars = m_window->WindowBars;
        bars->dxBarButtonRibbon->trigger();
        // The height is taken before minimising, as the shrinking can be judged only against the
        // full ribbon. The new height arrives with a later layout pass, hence the waiting form of
        // the check below.
        const int full = bars->ribbonTabWidget->height();
        bars->dxBarLargeButtonMinimizedRibbon->trigger();
        QVERIFY(bars->RibbonMinimized());
        QVERIFY(bars->dxBarLargeButtonMinimizedRibbon->isChecked());
        QTRY_VERIFY(bars->ribbonTabWidget->height() < full);
        bars->dxBarButtonBelowRibbon->trigger();
        QTRY_VERIFY(bars->quickAccessToolBar->y() > bars->ribbonTabWidget->y());
        bars->dxBarButtonVisible->trigger();
        QVERIFY(!bars->quickAccessToolBar->isVisible());
        // With the quick-access bar hidden there is nothing to place, so the command that would
        // move it above the ribbon must be disabled.
        QVERIFY(!bars->dxBarButtonAboveRibbon->isEnabled());
    }

    // The rights code reaches the editor by name and makes it read-only;
    // the editing commands follow.
    void editorIsReachedByNameForRights()
    {
        // The lookup goes by the string cxRichViewEdit1, not by the member entryEditor. The
        // comparison proves that this name leads to the very same object, so renaming the editor
        // widget would break callers that use the string.
        QObject *control = m_window->FindControl(QStringLiteral("cxRichViewEdit1"));
        QCOMPARE(control, static_cast<QObject *>(m_window->entryEditor));
        // The commands take their enabled state from the target editor, so it is set first. Bold
        // is then checked as enabled, which shows that its being disabled later comes from the
        // read-only property.
        m_dm->SetTargetEditor(m_window->entryEditor);
        QVERIFY(m_window->EntryEditorPage->BarItem(QStringLiteral("dxBarButtonBold"))->isEnabled());
        // setProperty() returns true just for a property the class declares. For an undeclared
        // name Qt would store a dynamic property and return false, so this check also proves that
        // readOnly is a real property whose setter runs.
        QVERIFY(control->setProperty("readOnly", true));
        QVERIFY(!m_window->EntryEditorPage->BarItem(QStringLiteral("dxBarButtonBold"))->isEnabled());
    }

    // The date text selects today; the rest of the box folds the calendar.
    void todayBoxSelectsTodayOrFoldsTheCalendar()
    {
        // The box has two click zones, told apart by TodayTextRect(): a point within the text
        // selects today, a point beside it folds or unfolds the calendar.
        TNavigationPanel *nav = m_window->NavigationPanel;
        QWidget *box = nav->todayPaintBox;
        const QRect text = nav->TodayTextRect();
        QVERIFY(text.width() > 0);
        // A selection 40 days back makes the later click on the text observable. With today
        // already selected, the final comparisons would hold even if the click did nothing.
        m_window->navigatorCalendar->setSelectedDate(QDate::currentDate().addDays(-40));
        // Three pixels from the right edge at half height lies in the part beside the text. The
        // same point is clicked twice, first to fold the calendar and then to unfold it.
        nav->PaintBox2Click(QPoint(box->width() - 3, box->height() / 2));
        QVERIFY(!m_window->navigatorCalendar->isVisible());
        nav->PaintBox2Click(QPoint(box->width() - 3, box->height() / 2));
        QVERIFY(m_window->navigatorCalendar->isVisible());
        nav->PaintBox2Click(text.center());
        QCOMPARE(nav->TodayTag, 1);
        // The calendar's selection and the window's own SelectedDate are compared separately,
        // since a click that moved the calendar but left the window's date behind would show one
        // day and work with another.
        QCOMPARE(m_window->navigatorCalendar->selectedDate(), QDate::currentDate());
        QCOMPARE(m_window->SelectedDate, QDate::currentDate());
    }

    // Docking at the right and back keeps the panel's width; the pin hides it.
    void panelDocksLeftOrRightAndHides()
    {
        // The panel is found as the parent of the tree, and the splitter as the central widget.
        // Docking is therefore checked as the panel's place among the splitter's children and not
        // just through the flag of DockedLeft().
        TNavigationPanel *nav = m_window->NavigationPanel;
        auto *site = qobject_cast<QSplitter *>(m_window->centralWidget());
        QVERIFY(site);
        QWidget *panel = m_window->dxTreeDiary->parentWidget();
        // The width is remembered before the first move. Reordering a splitter's children can
        // redistribute their sizes, so the same number is asked for after docking right and again
        // after docking left.
        const int width = panel->width();
        nav->dxBarButtonRightAlign->trigger();
        QVERIFY(!nav->DockedLeft());
        QCOMPARE(site->widget(site->count() - 1), panel);
        QTRY_COMPARE(panel->width(), width);
        nav->dxBarButtonLeftAlign->trigger();
        QVERIFY(nav->DockedLeft());
        QTRY_COMPARE(panel->width(), width);

        // The pin and the menu command are two ways to one state. The pin switches auto-hide on
        // and must check the menu command, and the menu command then switches it off and must
        // bring the panel back.
        nav->MyDrawPanelButton->click();
        QVERIFY(nav->AutoHides());
        QVERIFY(nav->dxBarButtonFloatingPanel->isChecked());
        QVERIFY(!panel->isVisible());
        nav->dxBarButtonFloatingPanel->trigger();
        QVERIFY(panel->isVisible());

        // The main area never gets narrower than 300 pixels.
        site->setSizes({site->width() - 50, 50});
        // The panel is docked left again, so it is the splitter's first child and the call above
        // asks for 50 pixels of main area. With a minimum of 300 the page must still end up with
        // at least 300 - 20 = 280; the 20 pixels are an allowance for the page being measured in
        // place of the whole area.
        QTRY_VERIFY(m_window->EntryEditorPage->width() >= TNavigationPanel::MainAreaMinimum - 20);
        // The opposite bound: holding the main area open must not squeeze the panel below the
        // width its calendar needs.
        QVERIFY(panel->width() >= m_window->navigatorCalendar->minimumSizeHint().width());
    }

    // At the narrowest window and at a wide one, no button of the General and
    // Table tabs leaves its group, covers another or is cut below its size.
    void ribbonButtonsKeepTheirRoom_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("800") << 800;
        QTest::newRow("1280") << 1280;
    }
    // Measures real geometry after layout in place of trusting the size hints alone. A group that
    // is too narrow, a button that sticks out of its group and two buttons that overlap are
    // reported with the group's name and the button's caption.
    void ribbonButtonsKeepTheirRoom()
    {
        QFETCH(int, windowWidth);
        TWindowBars *bars = m_window->WindowBars;
        bars->dxBarButtonRibbon->trigger();
        m_window->resize(windowWidth, 720);
        // This wait also proves that the window accepts the width. If its minimum were above 800,
        // the first row would stop here and not measure a wider ribbon by mistake.
        QTRY_COMPARE(m_window->width(), windowWidth);
        for (const QString &tab : {QStringLiteral("dxRibbon1Tab1"), QStringLiteral("dxRibbon1Tab4")}) {
            auto *page = bars->ribbonTabWidget->findChild<QWidget *>(tab);
            QVERIFY(page);
            // A page that is not current may hold old geometry or none, so the tab is brought to
            // the front and the event loop runs for a moment before anything is measured.
            bars->ribbonTabWidget->setCurrentWidget(page);
            QTest::qWait(20);
            QList<QPair<QRect, QString>> placed;
            for (RibbonGroup *group : bars->RibbonGroups()) {
                // RibbonGroups() covers the groups of the whole ribbon, so those belonging to
                // other tabs are passed over; their buttons are not laid out for this page.
                if (!page->isAncestorOf(group))
                    continue;
                QVERIFY2(group->width() >= group->minimumSizeHint().width(), qPrintable(group->objectName()));
                for (QToolButton *button : group->Buttons()) {
                    if (!button->isVisible())
                        continue;
                    const QString what = group->objectName() + QLatin1Char('/') + button->text();
                    // A button's own position is relative to its direct parent, which need not be
                    // the group. Mapping its corner gives a rectangle that can be compared with
                    // the group's.
                    const QRect rect(button->mapTo(group, QPoint(0, 0)), button->size());
                    QVERIFY2(group->rect().contains(rect), qPrintable(what));
                    QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(what));
                    // Overlaps are looked for across groups as well, so here the rectangle is in
                    // the page's coordinates, which the buttons of different groups have in
                    // common.
                    const QRect onPage(button->mapTo(page, QPoint(0, 0)), button->size());
                    // A button is tested against those placed before it, so each pair on the tab
                    // is compared once. Buttons that merely touch pass: one at x = 0 with width 10
                    // covers 0 to 9 and does not intersect a neighbour starting at 10.
                    for (const auto &[other, name] : std::as_const(placed))
                        QVERIFY2(!onPage.intersects(other), qPrintable(what + QStringLiteral(" over ") + name));
                    placed.append({onPage, what});
                }
            }
            // Guards against an empty success. If the groups or their buttons were not found or
            // not visible, the checks inside the loops would not run and the test would pass
            // without having measured anything.
            QVERIFY(placed.size() > 10);
        }
        auto *records = m_window->findChild<RibbonGroup *>(QStringLiteral("dxBarManagerMainBarEntries"));
        QVERIFY(records);
        QCOMPARE(records->titleLabel()->text(), QStringLiteral("Records "));
    }

    // Commands with a picture show it, 32 pixels on large ribbon buttons and
    // 16 on small ones; one without shows its caption only. With the
    // options' NoButtonGlyphs confirmed every button shows its caption only,
    // and the pictures come back when it is cleared.
    void picturesFollowNoButtonGlyphs()
    {
        // The first half checks the designed pictures, the second confirms the options dialog
        // twice, with the pictures switched off and then on again, and checks the ribbon, the
        // classic bars and the actions after each confirmation.
        TWindowBars *bars = m_window->WindowBars;
        TEntryEditorPage *page = m_window->EntryEditorPage;
        bars->dxBarButtonRibbon->trigger();
        // Finds the first ribbon button whose default action has the given name, or null when no
        // group holds it. It relies on each ribbon button having a default action, as the other
        // ribbon lookups here do.
        auto buttonOf = [bars](const QString &command) -> QToolButton * {
            for (RibbonGroup *group : bars->RibbonGroups())
                for (QToolButton *button : group->Buttons())
                    if (button->defaultAction()->objectName() == command)
                        return button;
            return nullptr;
        };
        const QList<QPair<QString, int>> shown
            = {{QStringLiteral("dxBarButtonPaste"), 32},          {QStringLiteral("dxBarButtonCut"), 16},
               {QStringLiteral("dxBarButtonBold"), 16},           {QStringLiteral("dxBarButtonIncreaseIndent"), 16},
               {QStringLiteral("dxBarLargeButtonTable"), 32},     {QStringLiteral("dxBarButtonGridLines"), 16},
               {QStringLiteral("dxBarLargeButtonMergeCells"), 32}};
        for (const auto &[command, size] : shown) {
            QToolButton *button = buttonOf(command);
            QVERIFY2(button, qPrintable(command));
            QVERIFY2(!button->defaultAction()->icon().isNull(), qPrintable(command));
            QCOMPARE(button->iconSize(), QSize(size, size));
            QVERIFY2(button->toolButtonStyle() != Qt::ToolButtonTextOnly, qPrintable(command));
        }
        // The quick-access and minimising commands have pictures too.
        for (const char *command : {"dxBarButtonVisible", "dxBarButtonAboveRibbon", "dxBarButtonBelowRibbon",
                                    "dxBarLargeButtonMinimizedRibbon"}) {
            QToolButton *button = buttonOf(QLatin1String(command));
            QVERIFY2(button && !button->defaultAction()->icon().isNull(), command);
            QVERIFY2(button->toolButtonStyle() != Qt::ToolButtonTextOnly, command);
        }
        QVERIFY(!m_window->dxBarButtonSave->icon().isNull());
        // Print shows its picture in File and on the quick-access toolbar.
        QVERIFY(m_window->dxBarSubItemFile->actions().contains(m_window->dxBarButtonPrint));
        QVERIFY(!m_window->dxBarButtonPrint->icon().isNull());
        // widgetForAction() gives the button the toolbar made for this action, and null if the
        // action is not on the bar. Its picture is checked apart from the action's, since a widget
        // may show something else than its action holds.
        auto *quickPrint
            = qobject_cast<QToolButton *>(bars->quickAccessToolBar->widgetForAction(m_window->dxBarButtonPrint));
        QVERIFY(quickPrint);
        QVERIFY(!quickPrint->icon().isNull());

        (new TOptionsFrm)->FormCreate();
        // The order matters: the pictures are first taken away and then brought back, so the
        // second pass shows that nothing was lost for good in the first.
        for (const bool off : {true, false}) {
            // The options command runs a dialog and does not return until it is closed, so the
            // change and the click on its confirming button are queued beforehand and run within
            // the dialog's event loop. Naming the form as context drops the call if the form is
            // gone.
            QTimer::singleShot(0, OptionsFrm, [off] {
                OptionsFrm->NoButtonGlyphs = off;
                OptionsFrm->findChild<QPushButton *>(QStringLiteral("cxButton1"))->click();
            });
            m_window->dxBarButtonOptionsClick();
            // With the pictures on, a button may be caption-only just where its action has no
            // icon. With them off the right side is true for whatever button is tested, so each
            // has to be caption-only.
            for (RibbonGroup *group : bars->RibbonGroups())
                for (QToolButton *button : group->Buttons())
                    QCOMPARE(button->toolButtonStyle() == Qt::ToolButtonTextOnly,
                             off || button->defaultAction()->icon().isNull());
            // The classic bars are hidden by the ribbon at this point but must follow the option
            // all the same, or they would come back with the old look at the next switch.
            for (QToolBar *bar : std::as_const(bars->Bars))
                QCOMPARE(bar->toolButtonStyle(), off ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
            QAction *bold = page->BarItem(QStringLiteral("dxBarButtonBold"));
            QCOMPARE(bold->icon().isNull(), off);
            QCOMPARE(bold->isIconVisibleInMenu(), !off);
            // The large button keeps its 32 pixel icon size even while it shows a caption only, so
            // the returning picture has the right size without the button being set up again.
            QCOMPARE(buttonOf(QStringLiteral("dxBarButtonPaste"))->iconSize(), QSize(32, 32));
        }
    }

    // The Background command is on the Format menu of the classic bars and
    // in the ribbon's Paragraph group.
    void backgroundCommandOnTheMenuAndTheRibbon()
    {
        // The command is looked up once and then searched for by pointer in both places, so a
        // second action with the same caption would not satisfy the test.
        TWindowBars *bars = m_window->WindowBars;
        QAction *background = m_window->EntryEditorPage->BarItem(QStringLiteral("dxBarButtonBackground"));
        QVERIFY(background);
        QVERIFY(bars->dxBarSubItemFormat->actions().contains(background));
        // Stays empty when no group holds the command, which then fails the comparison and shows
        // the empty name in the message.
        QString holder;
        for (RibbonGroup *group : bars->RibbonGroups())
            for (QToolButton *button : group->Buttons())
                if (button->defaultAction() == background)
                    holder = group->objectName();
        QCOMPARE(holder, QStringLiteral("dxBarManagerMainBarParagraph"));
    }

    // The Font and Paragraph groups' caption buttons run the Font and the
    // Paragraph command, and are enabled as those commands are.
    void fontAndParagraphGroupsHaveLaunchers()
    {
        // A launcher is checked against its command for the enabled state and the tooltip, and is
        // then clicked to prove that it triggers that command exactly once.
        TWindowBars *bars = m_window->WindowBars;
        TEntryEditorPage *page = m_window->EntryEditorPage;
        bars->dxBarButtonRibbon->trigger();
        for (const auto &[groupName, command] : {std::pair{"dxBarManagerMainBarFont", "dxBarButtonFont"},
                                                 std::pair{"dxBarManagerMainBarParagraph", "dxBarButtonParagraph"}}) {
            // The launcher's object name is the group's name with CaptionButton appended, for
            // example dxBarManagerMainBarFontCaptionButton. Renaming a group therefore renames its
            // launcher too.
            auto *launcher = bars->ribbonTabWidget->findChild<QToolButton *>(QLatin1String(groupName)
                                                                             + QStringLiteral("CaptionButton"));
            QVERIFY2(launcher, groupName);
            QAction *action = page->BarItem(QLatin1String(command));
            QCOMPARE(launcher->isEnabled(), action->isEnabled());
            QCOMPARE(launcher->toolTip(), action->toolTip());
            QVERIFY2(!launcher->toolTip().isEmpty(), groupName);
            // A disabled button ignores click(), so the count below would stay at 0. For a
            // disabled command the agreement checked above is the whole test.
            if (!action->isEnabled())
                continue;
            QSignalSpy runs(action, &QAction::triggered);
            // The command's dialog is closed as soon as it shows.
            QTimer closer;
            connect(&closer, &QTimer::timeout, [] {
                if (QWidget *dialog = QApplication::activeModalWidget())
                    dialog->close();
            });
            // click() returns only after the dialog has closed, so the closing has to come from a
            // timer. It repeats every 20 ms because the dialog may not be up at the first tick,
            // and it dies with this round of the loop.
            closer.start(20);
            launcher->click();
            QCOMPARE(runs.count(), 1);
        }
    }

    // The ribbon's Paragraph group offers Text Wrapping, as the classic
    // Format menu does.
    void paragraphGroupOffersTextWrapping()
    {
        TWindowBars *bars = m_window->WindowBars;
        // The search starts at the ribbon's tab widget and asks for a RibbonGroup, so a classic
        // bar or menu cannot be found in its place.
        auto *paragraph
            = bars->ribbonTabWidget->findChild<RibbonGroup *>(QStringLiteral("dxBarManagerMainBarParagraph"));
        QVERIFY(paragraph);
        QAction *wrapping = m_window->EntryEditorPage->BarItem(QStringLiteral("dxBarButtonTextWrapping"));
        QVERIFY(wrapping);
        const QList<QToolButton *> buttons = paragraph->Buttons();
        QVERIFY(std::any_of(buttons.begin(), buttons.end(),
                            [wrapping](QToolButton *button) { return button->defaultAction() == wrapping; }));
    }

    // The companion program's command starts an installed edition; without
    // one (or with its recorded file gone) it shows the notice naming the
    // program and its download page, which OK closes.
    void plennicCommandStartsOrTellsWhereToGetIt()
    {
        // Three situations are played in order: no edition recorded, an edition recorded and
        // present, and an edition recorded whose file has been deleted. The first and last must
        // show the notice, the middle one must start the script silently.
        TWindowBars *bars = m_window->WindowBars;
        QAction *viewItem = m_window->findChild<QAction *>(QStringLiteral("dxBarButtonPlennic"));
        QAction *ribbonItem = m_window->findChild<QAction *>(QStringLiteral("dxBarLargeButtonPlennic"));
        QVERIFY(viewItem && ribbonItem);
        QVERIFY(bars->dxBarSubItemView->actions().contains(viewItem));
        QVERIFY(viewItem->isEnabled() && ribbonItem->isEnabled());

        // Runs a command and returns what the notice showed: its title, its link text and its
        // download address. An empty list means that no notice was open when the check ran.
        const auto noticeOf = [](QAction *command) {
            // The check runs inside the notice's own loop, or later for nothing.
            auto seen = std::make_shared<QStringList>();
            // Without a notice the trigger returns at once and this call stays pending until a
            // later event loop, after noticeOf has returned. The list is therefore held by a
            // shared pointer: captured by reference, it would be gone by then.
            QTimer::singleShot(0, [seen] {
                if (!ProgramFrm)
                    return;
                *seen = {ProgramFrm->windowTitle(), ProgramFrm->linkLabel->text(), ProgramFrm->DownloadAddress};
                // The click ends the notice's loop and lets trigger() below return. Without it the
                // test would hang in the notice.
                ProgramFrm->okButton->click();
            });
            command->trigger();
            return *seen;
        };
        const QStringList notice = noticeOf(viewItem);
        QCOMPARE(notice.value(0), QStringLiteral("Plennic"));
        QCOMPARE(notice.value(1), QStringLiteral("Click here to download Plennic"));
        QVERIFY(notice.value(2).startsWith(QStringLiteral("https://")));
        // The form pointer must be null again after closing, because noticeOf takes a non-null
        // pointer as the sign of an open notice.
        QVERIFY(!ProgramFrm);

        QTemporaryDir dir;
        const QString marker = dir.filePath(QStringLiteral("started"));
        // A small shell script plays the installed program. Creating the marker file is its whole
        // effect, so the marker's existence proves that it was run.
        const QString script = dir.filePath(QStringLiteral("plennic.sh"));
        {
            // The inner block closes the file before the script is started. Until then the text
            // might still be in the buffer, and a file open for writing cannot be executed on
            // Linux.
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
        }
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        reg::Registry registry;
        QVERIFY(registry.openKey(QString::fromLatin1(PlennicLiteKey), true));
        registry.writeString(QStringLiteral("File"), script);
        registry.closeKey();
        // The ribbon's command is used here while the first notice came from the View menu's, so
        // both actions are shown to reach the same code.
        QVERIFY(noticeOf(ribbonItem).isEmpty());
        // The started process runs on its own, so the marker may appear some time after the
        // command has returned.
        QTRY_VERIFY(QFile::exists(marker));

        // The registry entry stays and just the file goes, so the command has to check that the
        // file exists and not merely that a path is recorded.
        QFile::remove(script);
        QCOMPARE(noticeOf(ribbonItem).value(0), QStringLiteral("Plennic"));
    }

    // Under a dark skin the pictures come from the dark icon theme, whose
    // light strokes stay visible on the dark ribbon; a light skin takes Breeze back.
    void darkSkinTakesTheDarkIconTheme()
    {
        // The theme is chosen from the background colour. The lightness of 5C5E60 is (96 + 92) / 2
        // = 94, still dark, while F0F0F0 gives 240, so the border between the themes lies
        // somewhere between these values.
        QCOMPARE(pictures::IconThemeFor(QColor(0x26, 0x26, 0x26)), QStringLiteral("breeze-dark"));
        QCOMPARE(pictures::IconThemeFor(QColor(0x5C, 0x5E, 0x60)), QStringLiteral("breeze-dark"));
        QCOMPARE(pictures::IconThemeFor(QColor(0xF0, 0xF0, 0xF0)), QStringLiteral("breeze"));
        TWindowBars *bars = m_window->WindowBars;
        bars->dxBarButtonRibbon->trigger();
        QAction *bold = m_window->EntryEditorPage->BarItem(QStringLiteral("dxBarButtonBold"));
        // The mean lightness of the picture's drawn pixels.
        auto strokeLightness = [bold] {
            // The picture is converted to a format with an alpha channel so that its empty
            // background can be told from its strokes. Pixels with an alpha of 128 or less are
            // left out, as pale edge pixels would blur the mean.
            const QImage image = bold->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
            qint64 sum = 0, count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (const QColor c = image.pixelColor(x, y); c.alpha() > 128) {
                        sum += c.lightness();
                        ++count;
                    }
            // A picture with no drawn pixel gives -1, which fails both branches of the check
            // further down: it is neither above 128 nor at least 0. An empty icon thus cannot pass
            // as a dark one.
            return count ? int(sum / count) : -1;
        };
        // The skins are applied one after another to the same window, two blacks or greys first
        // and a blue one last. The last step has to bring the light theme back after the dark one
        // was in use.
        for (const char *skin : {"Office2019Black", "Office2019DarkGray", "Office2007Blue"}) {
            widgets::RootLookAndFeel() = {QLatin1String(skin), false};
            // Setting the look alone changes just the shared record; this call makes the window
            // take its colours from it, and the palette and icon theme are read afterwards.
            bars->SetWindowColor(false);
            // Dark or light is taken from the palette the window really has, not from the skin's
            // name, so the theme is compared with what the user sees behind the pictures.
            const bool dark = m_window->palette().color(QPalette::Window).lightness() < 128;
            QCOMPARE(QIcon::themeName(), dark ? QStringLiteral("breeze-dark") : QStringLiteral("breeze"));
            // The menus, where the same pictures show, have the skin's colours too.
            QCOMPARE(bars->dxBarSubItemView->palette().color(QPalette::Window),
                     m_window->palette().color(QPalette::Window));
            QVERIFY2(!bold->icon().isNull(), skin);
            const int lightness = strokeLightness();
            QVERIFY2(dark ? lightness > 128 : lightness >= 0 && lightness < 128, skin);
        }
        // The look is held for the whole process and outlives this window, so the native style is
        // set before the test ends and later windows do not start with the last skin.
        widgets::RootLookAndFeel().NativeStyle = true;
    }

    // The layout saved in the ribbon style brings back, in the next window,
    // the toolbars that the ribbon hid; a damaged stored layout leaves the
    // designed bars, and a toolbar the user hid is no reason for a repair.
    void barLayoutRoundTripAndDamage()
    {
        // The flag says which store the profile uses. The saving and loading calls must get the
        // same value, or the layout would be written to one place and looked for in the other.
        const bool registry = SettingsInRegistry();
        TWindowBars *bars = m_window->WindowBars;
        // The Format bar is hidden as a user would do it, and the ribbon then hides the others. On
        // saving, these two reasons for being hidden must be kept apart.
        bars->Bars.at(1)->hide();
        bars->dxBarButtonRibbon->trigger();
        SaveToolbarsVersion(registry);
        SaveToolbarsLayout(m_window.get(), registry);
        // The old window is destroyed, so the pointer to its bars is fetched again from the new
        // one. What the new window knows of the layout can have come from the store alone.
        newWindow();
        bars = m_window->WindowBars;
        QVERIFY(LoadToolbarsLayout(m_window.get(), registry));
        // The trip through the ribbon makes the classic bars appear by way of the loaded state.
        // Afterwards just the bar the user had hidden may be missing.
        bars->dxBarButtonRibbon->trigger();
        bars->dxBarButtonStandard->trigger();
        for (QToolBar *bar : std::as_const(bars->Bars))
            QCOMPARE(bar->isVisible(), bar != bars->Bars.at(1));
        for (QToolBar *bar : std::as_const(bars->Bars))
            QVERIFY2(!bar->actions().isEmpty(), qPrintable(bar->objectName()));

        // The good layout is read back as text, to be cut in half as one of the damaged samples
        // below.
        const QString stored = settings::SettingsGroup(registry, QStringLiteral("MainForm\\Toolbars"),
                                                       QString::fromLatin1(settings::ToolbarsIniFile),
                                                       settings::MainWindowBars.iniSection)
                                   .readString(QStringLiteral("Layout"));
        // The three samples fail at different depths: text that is not valid Base64, valid Base64
        // with meaningless bytes, and a real layout that breaks off halfway.
        for (const QString &damaged :
             {QStringLiteral("not a layout!"), QString::fromLatin1(QByteArray(64, '\x7f').toBase64()),
              stored.left(stored.size() / 2)}) {
            settings::SettingsGroup(registry, QStringLiteral("MainForm\\Toolbars"),
                                    QString::fromLatin1(settings::ToolbarsIniFile), settings::MainWindowBars.iniSection)
                .writeString(QStringLiteral("Layout"), damaged);
            // A new window for each sample means that the load starts from designed bars, so what
            // the check finds was not left over from the sample before.
            newWindow();
            // The load reports the damage with false. The Format bar, hidden in the good layout,
            // is visible here, since nothing of the damaged text may be applied in part.
            QVERIFY(!LoadToolbarsLayout(m_window.get(), registry));
            for (QToolBar *bar : std::as_const(m_window->WindowBars->Bars)) {
                QVERIFY(bar->isVisible());
                QVERIFY(!bar->actions().isEmpty());
            }
        }
    }

    // The toolbars' own menu offers "Customize..." in the classic style; the
    // window lists the bars and the commands of "File" to "Help", and holds
    // MessageShowing while it shows.
    void customizeOpensFromTheToolbarMenu()
    {
        // createPopupMenu() hands a new menu to its caller, so the test owns it. The same action
        // object dxBarButtonCustomize has to be in it, not a copy.
        std::unique_ptr<QMenu> menu(m_window->createPopupMenu());
        QVERIFY(menu && menu->actions().contains(m_window->dxBarButtonCustomize));
        for (QToolBar *bar : std::as_const(m_window->WindowBars->Bars))
            QVERIFY2(menu->actions().contains(bar->toggleViewAction()), qPrintable(bar->objectName()));
        QCOMPARE(m_window->dxBarButtonCustomize->text(), QStringLiteral("&Customize..."));
        QStringList categories, fileCommands, bars;
        m_window->dxBarButtonCustomize->trigger();
        // The command is triggered a second time while the form is open. It must bring up the
        // existing form again, so the count of forms stays at one.
        m_window->dxBarButtonCustomize->trigger();
        QCOMPARE(m_window->findChildren<TBarCustomizeFrm *>().size(), 1);
        // The guarded pointer turns null by itself when the form is destroyed, which is how the
        // closing is recognised below. A plain pointer would dangle.
        QPointer<TBarCustomizeFrm> form = m_window->findChild<TBarCustomizeFrm *>();
        QVERIFY(form->isVisible() && !form->isModal());
        QVERIFY(vcl::MessageShowing);
        for (int i = 0; i < form->categoriesList->count(); ++i)
            categories << form->categoriesList->item(i)->text();
        // The list of commands follows the chosen category, so row 0, File, is selected before the
        // commands are read.
        form->categoriesList->setCurrentRow(0);
        for (int i = 0; i < form->commandsList->count(); ++i)
            fileCommands << form->commandsList->item(i)->data(Qt::UserRole).toString();
        for (int i = 0; i < form->toolbarsList->count(); ++i)
            bars << form->toolbarsList->item(i)->text();
        // While it shows, a toolbar button is moved, not pressed.
        QSignalSpy saved(m_window->dxBarButtonSave, &QAction::triggered);
        // The command is enabled by hand, so that the missing trigger below can be put down to the
        // open form and not to a disabled button.
        m_window->dxBarButtonSave->setEnabled(true);
        QWidget *saveButton = m_window->WindowBars->Bars.at(0)->widgetForAction(m_window->dxBarButtonSave);
        QTest::mouseClick(saveButton, Qt::LeftButton);
        // A real mouse click is used here because trigger() would bypass the interception. The
        // same click after closing must count 1, which shows that the form gave the toolbar back.
        QCOMPARE(saved.count(), 0);
        form->closeButton->click();
        // The form is deleted in a later event, so its end is waited for. The release of
        // MessageShowing is checked only after that.
        QTRY_VERIFY(!form);
        QVERIFY(!vcl::MessageShowing);
        QTest::mouseClick(saveButton, Qt::LeftButton);
        QCOMPARE(saved.count(), 1);
        // The lists were copied into strings while the form was open, so they can still be
        // compared now that it is gone.
        QCOMPARE(categories,
                 (QStringList{u"File"_qs, u"View"_qs, u"Records"_qs, u"Favorites"_qs, u"Edit"_qs, u"Insert"_qs,
                              u"Format"_qs, u"Table"_qs, u"Tools"_qs, u"Help"_qs}));
        QCOMPARE(fileCommands.value(0), u"dxBarButtonSave"_qs);
        QVERIFY(fileCommands.contains(u"dxBarSubItemSynchronization"_qs));
        QCOMPARE(bars, (QStringList{u"Standard"_qs, u"Format"_qs, u"Records"_qs}));

        // In the ribbon style the window may return no menu at all, which is accepted as well as a
        // menu without the command.
        m_window->WindowBars->dxBarButtonRibbon->trigger();
        menu.reset(m_window->createPopupMenu());
        QVERIFY(!menu || !menu->actions().contains(m_window->dxBarButtonCustomize));
    }

    // What the customization changes outlives the window: a bar of the
    // user's own with a dropped command, a designed bar with one more, a
    // hidden bar, large icons. A name already taken or blank is refused
    // with its message; a reset and a delete ask first.
    void customizationIsKeptWithTheLayout()
    {
        // The first form makes the changes and is gone before the layout is saved. A new window
        // then loads it, and a second form on that window undoes part of it through reset and
        // delete.
        const bool registry = SettingsInRegistry();
        TWindowBars *bars = m_window->WindowBars;
        // The answers are given in this order: a name differing from the Standard bar's in case
        // alone, a blank one, and one that is accepted. The first two show that names are compared
        // without regard to case and that spaces do not make a name.
        QStringList names{u"standard"_qs, u"  "_qs, u"My bar"_qs};
        QTimer answer;
        // AddToolbar() asks for the name in a modal dialog and asks again after a refusal, so the
        // timer keeps running and hands over the next name each time. Other modal windows, and
        // ticks after the last name, are ignored.
        connect(&answer, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            if (!dialog || names.isEmpty())
                return;
            QCOMPARE(dialog->windowTitle(), u"Add Toolbar"_qs);
            dialog->setTextValue(names.takeFirst());
            dialog->accept();
        });
        answer.start(10);
        {
            TBarCustomizeFrm form(m_window.get(), bars->Bars, {});
            // The form creates the bar but leaves it to this callback to enter it in the window's
            // list. The later check that Bars contains the new bar depends on it.
            form.OnBarAdded = [this](QToolBar *bar) { m_window->dxBarManagerMainBarAdd(bar); };
            // One answer is prepared for each of the two refusals expected from the names above.
            // They must be there before AddToolbar() is called, as the messages come up inside it.
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
            const int shown = vcl::MessageBox::shownCount();
            QToolBar *own = form.AddToolbar();
            QVERIFY(own);
            QCOMPARE(vcl::MessageBox::shownCount(), shown + 2);
            // The blank name is refused second, so its message is the last one. The total of two
            // shows that the taken name was refused with a message as well.
            QCOMPARE(vcl::MessageBox::lastText(), u"A command name cannot be blank. Please enter a name."_qs);
            QCOMPARE(own->windowTitle(), u"My bar"_qs);
            QVERIFY(!own->isFloatable());
            QVERIFY(bars->Bars.contains(own));
            // The point lies outside the bar and thus on none of its items, and the command goes
            // to the end. That is why Save comes before Synchronization in the list read after the
            // reload.
            form.DropCommand(own, m_window->dxBarButtonSave, QPoint(-1, -1));
            form.DropCommand(own, m_window->BarItem(u"dxBarSubItemSynchronization"_qs), QPoint(-1, -1));
            QToolBar *standard = bars->Bars.at(0);
            form.DropCommand(standard, m_window->BarItem(u"dxBarButtonAbout"_qs), QPoint(-1, -1));
            // The rows of this list follow the order of Bars: row 2 is the Records bar, and the
            // new bar is row 3. Unchecking a row must hide its bar at once.
            form.toolbarsList->item(2)->setCheckState(Qt::Unchecked);
            QVERIFY(!bars->Bars.at(2)->isVisible());
            form.largeIconsCheck->setChecked(true);
            QCOMPARE(standard->iconSize(), QSize(32, 32));
            // A delete answered Cancel keeps the bar.
            form.toolbarsList->setCurrentRow(3);
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Cancel);
            form.DeleteToolbar();
            QCOMPARE(vcl::MessageBox::lastText(), u"Are you sure you want to delete the 'My bar' toolbar?"_qs);
            QVERIFY(bars->Bars.contains(own));
        }
        // The form has been destroyed with the block above, so the saved state is that of the bars
        // alone, without a customization in progress.
        SaveToolbarsVersion(registry);
        SaveToolbarsLayout(m_window.get(), registry);
        newWindow();
        bars = m_window->WindowBars;
        QVERIFY(LoadToolbarsLayout(m_window.get(), registry));
        // Three designed bars and one of the user's own. The loading has to create the fourth
        // itself, because a new window starts without it.
        QCOMPARE(bars->Bars.size(), 4);
        QToolBar *own = bars->Bars.at(3);
        QCOMPARE(own->windowTitle(), u"My bar"_qs);
        // The mark of a user's bar has to survive too, since the form must be able to tell which
        // bars may be deleted and which can be reset to a design.
        QVERIFY(TBarCustomizeFrm::IsUserBar(own));
        QCOMPARE(itemNames(own->actions()), (QStringList{u"dxBarButtonSave"_qs, u"dxBarSubItemSynchronization"_qs}));
        QToolBar *standard = bars->Bars.at(0);
        QCOMPARE(itemNames(standard->actions()).constLast(), u"dxBarButtonAbout"_qs);
        QVERIFY(!bars->Bars.at(2)->isVisible());
        QCOMPARE(standard->iconSize(), QSize(32, 32));

        // Reset brings the designed items back; a confirmed delete removes the bar.
        TBarCustomizeFrm form(m_window.get(), bars->Bars, {});
        form.toolbarsList->setCurrentRow(0);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        form.ResetToolbar();
        QCOMPARE(vcl::MessageBox::lastText(),
                 u"Are you sure you want to reset the changes made to the 'Standard' toolbar?"_qs);
        // About, the command dropped on this bar, is no longer at its end; the designed last item
        // is. The pointer taken before the reset is still used, so the bar is refilled in place
        // and not replaced.
        QCOMPARE(itemNames(standard->actions()).constLast(), u"dxBarButtonShowRuler"_qs);
        form.toolbarsList->setCurrentRow(3);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        // With the answer Ok the bar leaves the window's list and the count falls from 4 to 3. In
        // the first form the same call was answered Cancel and the bar stayed.
        form.DeleteToolbar();
        QCOMPARE(bars->Bars.size(), 3);
        form.largeIconsCheck->setChecked(false);
    }

    // After a layout load a hidden ribbon group comes back with its buttons.
    void layoutLoadRepairsTheRibbon()
    {
        // The group and its first button are hidden separately, so a repair that showed the group
        // alone would leave a hole in it and fail.
        TWindowBars *bars = m_window->WindowBars;
        RibbonGroup *rows = m_window->findChild<RibbonGroup *>(QStringLiteral("dxBarManagerCellsBar"));
        QVERIFY(rows);
        rows->hide();
        rows->Buttons().constFirst()->hide();
        // No layout has been saved in this profile, so the load returns false. The repair of the
        // ribbon has to happen even then.
        QVERIFY(!LoadToolbarsLayout(m_window.get(), SettingsInRegistry()));
        // isHidden() is asked because the window is in the classic style: the ribbon's parents are
        // not shown, so isVisible() would be false in either case. isHidden() looks just at the
        // widget's own state.
        QVERIFY(!rows->isHidden());
        for (QToolButton *button : rows->Buttons())
            QVERIFY(!button->isHidden());
        for (QToolBar *bar : std::as_const(bars->Bars))
            QVERIFY(!bar->actions().isEmpty());
    }

    // The classic main menu: its submenus in order, each with its items in
    // order (separators left out), the Database button last.
    void mainMenuFollowsTheLayout_data()
    {
        // An empty menu name stands for the menu bar itself; other rows give the object name of a
        // menu to look up. The lists are compared in full, so a menu that gains a command needs
        // its row changed too.
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("items");
        // Ten submenus and the Database button. The submenus go by their menus' names, which
        // itemNames() takes when their actions have none.
        QTest::newRow("bar") << QString()
                             << QStringList{"dxBarSubItemFile",      "dxBarSubItemView",   "dxBarSubItemRecords",
                                            "dxBarSubItemFavorites", "dxBarSubItemEdit",   "dxBarSubItemInsert",
                                            "dxBarSubItemFormat",    "dxBarSubItemTable",  "dxBarSubItemTools",
                                            "dxBarSubItemHelp",      "dxBarButtonDatabase"};
        QTest::newRow("File") << "dxBarSubItemFile"
                              << QStringList{"dxBarButtonSave",
                                             "dxBarSubItemTemplates",
                                             "dxBarButtonFindRecord",
                                             "dxBarButtonAttachmentsManager",
                                             "dxBarButtonDatabaseManager",
                                             "dxBarButtonUsersManagement",
                                             "dxBarButtonBackup",
                                             "dxBarButtonRestore",
                                             "dxBarButtonImport",
                                             "dxBarButtonExport",
                                             "dxBarSubItemSynchronization",
                                             "dxBarButtonPrint",
                                             "dxBarButtonHide",
                                             "dxBarButtonClose"};
        QTest::newRow("View") << "dxBarSubItemView"
                              << QStringList{
                                     "dxBarButtonStandard",         "dxBarButtonRibbon",    "dxBarButtonColorScheme",
                                     "dxBarSubItemNavigationPanel", "dxBarSubItemLanguage", "dxBarButtonGoToToday",
                                     "dxBarButtonGoToDate",         "dxBarButtonNextYear",  "dxBarButtonPreviousYear",
                                     "dxBarButtonEmotions",         "dxBarButtonPlennic"};
        QTest::newRow("Navigation Panel")
            << "dxBarSubItemNavigationPanel"
            << QStringList{"dxBarButtonLeftAlign", "dxBarButtonRightAlign", "dxBarButtonFloatingPanel"};
        QTest::newRow("Records")
            << "dxBarSubItemRecords"
            << QStringList{"dxBarButtonNewFolder",     "dxBarButtonRenameFolder", "dxBarButtonDeleteFolder",
                           "dxBarButtonEmptyDeleted",  "dxBarSubItemChangeIcon",  "dxBarButtonNew",
                           "dxBarButtonRename",        "dxBarButtonDelete",       "dxBarButtonCutRecord",
                           "dxBarButtonCopyRecord",    "dxBarButtonPasteRecord",  "dxBarSubItemAccess",
                           "dxBarButtonInfo",          "dxBarButtonAsSticker",    "dxBarButtonHideShowStickers",
                           "dxBarButtonCloseStickers", "dxBarButtonCategories",   "dxBarButtonFilterByCategory",
                           "dxBarButtonSendEmail",     "dxBarSubItemSort",        "dxBarButtonFMoveUp",
                           "dxBarButtonFMoveDown"};
        QTest::newRow("Sort By") << "dxBarSubItemSort"
                                 << QStringList{"dxBarButtonFTitle", "dxBarButtonFDate", "dxBarButtonFManual",
                                                "dxBarButtonFAscending", "dxBarButtonFDescending"};
        QTest::newRow("Edit") << "dxBarSubItemEdit" << QStringList{"dxBarButtonUndo",      "dxBarButtonRedo",
                                                                   "dxBarButtonCut",       "dxBarButtonCopy",
                                                                   "dxBarButtonPaste",     "dxBarButtonPasteSpecial",
                                                                   "dxBarButtonSelectAll", "dxBarButtonFormatPainter"};
        QTest::newRow("Table") << "dxBarSubItemTable"
                               << QStringList{"dxBarButtonTable",        "dxBarSubItemInsertRC",
                                              "dxBarSubItemDeleteRC",    "dxBarButtonMergeCells",
                                              "dxBarSubItemSplit",       "dxBarSubItemVerticalAligment",
                                              "dxBarSubItemCellBorders", "dxBarButtonCellColor",
                                              "dxBarButtonGridLines",    "dxBarButtonTableProperties"};
        QTest::newRow("Tools") << "dxBarSubItemTools"
                               << QStringList{"dxBarButtonOptions",
                                              "dxBarButtonShortcuts",
                                              "dxBarButtonPasswordProtection",
                                              "dxBarButtonSpellChecking",
                                              "dxBarButtonAutomaticSpellChecking",
                                              "dxBarButtonAutoCorrect",
                                              "dxBarButtonSpellingOptions",
                                              "dxBarButtonAutoCorrectOptions",
                                              "dxBarButtonAddDictionary",
                                              "dxBarButtonFind",
                                              "dxBarButtonFindNext",
                                              "dxBarButtonReplace",
                                              "dxBarButtonShowRuler"};
        QTest::newRow("Help") << "dxBarSubItemHelp"
                              << QStringList{"dxBarButtonContents", "dxBarButtonTipOfTheDay", "dxBarButtonCheckUpdates",
                                             "dxBarButtonUpdates",  "dxBarButtonHomepage",    "dxBarButtonAbout"};
        // The same commands as the File menu in the same order, less its two submenus, Templates
        // and Synchronization: 12 items against 14.
        QTest::newRow("application menu") << "dxBarApplicationMenuMain"
                                          << QStringList{"dxBarButtonSave",
                                                         "dxBarButtonFindRecord",
                                                         "dxBarButtonAttachmentsManager",
                                                         "dxBarButtonDatabaseManager",
                                                         "dxBarButtonUsersManagement",
                                                         "dxBarButtonBackup",
                                                         "dxBarButtonRestore",
                                                         "dxBarButtonImport",
                                                         "dxBarButtonExport",
                                                         "dxBarButtonPrint",
                                                         "dxBarButtonHide",
                                                         "dxBarButtonClose"};
        // The Records menu less the six commands between Info and Sort By that deal with stickers,
        // categories and e-mail: 16 items against 22.
        QTest::newRow("tree") << "dxBarPopupMenuFolders"
                              << QStringList{
                                     "dxBarButtonNewFolder",    "dxBarButtonRenameFolder", "dxBarButtonDeleteFolder",
                                     "dxBarButtonEmptyDeleted", "dxBarSubItemChangeIcon",  "dxBarButtonNew",
                                     "dxBarButtonRename",       "dxBarButtonDelete",       "dxBarButtonCutRecord",
                                     "dxBarButtonCopyRecord",   "dxBarButtonPasteRecord",  "dxBarSubItemAccess",
                                     "dxBarButtonInfo",         "dxBarSubItemSort",        "dxBarButtonFMoveUp",
                                     "dxBarButtonFMoveDown"};
        // The four date commands that also stand next to one another in the View menu.
        QTest::newRow("calendar") << "dxRibbonPopupMenuDateNavigator"
                                  << QStringList{"dxBarButtonGoToToday", "dxBarButtonGoToDate", "dxBarButtonNextYear",
                                                 "dxBarButtonPreviousYear"};
    }
    void mainMenuFollowsTheLayout()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, items);
        // The menu bar and a menu have just QWidget in common here, so the first branch is cast to
        // it. A menu name that is not found gives null and stops at the next check.
        QWidget *container
            = menu.isEmpty() ? static_cast<QWidget *>(m_window->menuBar()) : m_window->findChild<QMenu *>(menu);
        QVERIFY(container);
        QCOMPARE(itemNames(container->actions()), items);
    }

    // The classic toolbars: Standard and Format in two rows above the entry,
    // Records in the navigation panel above the tree.
    void classicToolbarsFollowTheLayout_data()
    {
        // The rows name a bar and its items in order. The places of the bars differ, so the test
        // below branches on the name after the common checks.
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("Standard") << "dxBarManagerMainBarStandard" << QStringList{"dxBarButtonSave",
                                                                                  "dxBarButtonEmotions",
                                                                                  "dxBarButtonCut",
                                                                                  "dxBarButtonCopy",
                                                                                  "dxBarButtonPaste",
                                                                                  "dxBarButtonSelectAll",
                                                                                  "dxBarButtonFormatPainter",
                                                                                  "dxBarButtonClearTextFormat",
                                                                                  "dxBarButtonUndo",
                                                                                  "dxBarButtonRedo",
                                                                                  "dxBarButtonSpellChecking",
                                                                                  "dxBarButtonSpellingOptions",
                                                                                  "dxBarButtonFromFile",
                                                                                  "dxBarButtonHyperlink",
                                                                                  "dxBarButtonPicture",
                                                                                  "dxBarButtonSymbol",
                                                                                  "dxBarButtonHorizontalLine",
                                                                                  "dxBarButtonCheckBox",
                                                                                  "dxBarButtonTable",
                                                                                  "dxBarButtonDateandTime",
                                                                                  "dxBarButtonDate",
                                                                                  "dxBarButtonTime",
                                                                                  "dxBarButtonFind",
                                                                                  "dxBarButtonFindNext",
                                                                                  "dxBarButtonReplace",
                                                                                  "dxBarButtonBackground",
                                                                                  "dxBarButtonCharacrers",
                                                                                  "dxBarButtonShowRuler"};
        // The two boxes lead the bar. They are listed under the names of their toolbar items,
        // which end in Item, and not under the names of the boxes themselves.
        QTest::newRow("Format") << "dxBarManagerMainBarFormat"
                                << QStringList{
                                       "cxBarEditItemFontItem",    "dxBarComboSizeItem",   "dxBarButtonBold",
                                       "dxBarButtonItalic",        "dxBarButtonUnderline", "dxBarButtonStrikeout",
                                       "dxBarButtonSuperscript",   "dxBarButtonSubscript", "dxBarButtonFontColor",
                                       "dxBarButtonHighlight",     "dxBarButtonLeft",      "dxBarButtonCenter",
                                       "dxBarButtonRight",         "dxBarButtonJustify",   "dxBarButtonLineSpacing",
                                       "dxBarButtonBullets",       "dxBarButtonNumbering", "dxBarButtonDecreaseIndent",
                                       "dxBarButtonIncreaseIndent"};
        QTest::newRow("Records") << "dxBarManagerMainBarRecords"
                                 << QStringList{"dxBarButtonNewFolder",       "dxBarButtonRenameFolder",
                                                "dxBarButtonDeleteFolder",    "dxBarButtonNew",
                                                "dxBarButtonRename",          "dxBarButtonDelete",
                                                "dxBarButtonFindRecord",      "dxBarButtonPrint",
                                                "dxBarButtonDatabaseManager", "dxBarButtonSendEmail",
                                                "dxBarButtonAsSticker",       "dxBarButtonFilterByCategory"};
    }
    // The common part proves that the bar is filled, visible and known to the window's list; the
    // rest depends on whether it lies in the navigation panel or in the top toolbar area.
    void classicToolbarsFollowTheLayout()
    {
        QFETCH(QString, bar);
        QFETCH(QStringList, items);
        auto *toolbar = m_window->findChild<QToolBar *>(bar);
        QVERIFY(toolbar);
        QCOMPARE(itemNames(toolbar->actions()), items);
        QVERIFY(toolbar->isVisible());
        QVERIFY(m_window->WindowBars->Bars.contains(toolbar));
        if (bar == QLatin1String("dxBarManagerMainBarRecords")) {
            // Above the tree, and hidden with the other bars by the ribbon.
            QVERIFY(toolbar->geometry().bottom() <= m_window->dxTreeDiary->geometry().top());
            // Geometry is relative to the parent, so the comparison with the tree above has a
            // meaning just because both have the same one.
            QCOMPARE(toolbar->parentWidget(), m_window->dxTreeDiary->parentWidget());
            m_window->WindowBars->dxBarButtonRibbon->trigger();
            QVERIFY(!toolbar->isVisible());
        } else {
            // Not asked of the Records bar: it is a child of the navigation panel and not docked
            // in one of the main window's toolbar areas.
            QCOMPARE(m_window->toolBarArea(toolbar), Qt::TopToolBarArea);
        }
        if (bar == QLatin1String("dxBarManagerMainBarFormat")) {
            auto *standard = m_window->findChild<QToolBar *>(QStringLiteral("dxBarManagerMainBarStandard"));
            QVERIFY(m_window->toolBarBreak(toolbar));
            // bottom() is the last row inside a rectangle, so bars that touch pass: with Standard
            // covering 0 to 29, Format may begin at 30. The break checked above is what puts
            // Format into a second row.
            QVERIFY(toolbar->geometry().top() >= standard->geometry().bottom());
        }
    }

    // The status bar's Database button shows in both styles with the open
    // diary's name; its arrow holds the known diaries.
    void statusBarHoldsTheDatabaseButton()
    {
        // The button is checked with a made-up name and path, so no diary has to be opened. The
        // name becomes its caption and the path its tooltip.
        QToolButton *button = m_window->DatabaseStatusButton;
        QVERIFY(button);
        QCOMPARE(button->objectName(), QStringLiteral("dxBarButtonDatabaseStatus"));
        QVERIFY(button->isVisible());
        QCOMPARE(button->menu(), m_window->dxBarPopupMenuDatabase);
        // In this mode the arrow is a part of its own: it opens the menu, while a click on the
        // rest of the button is an ordinary click.
        QCOMPARE(button->popupMode(), QToolButton::MenuButtonPopup);
        m_window->SetDatabaseButton(QStringLiteral("Travel notes"), QStringLiteral("/home/me/travel.qlrn"), 0);
        QCOMPARE(button->text(), QStringLiteral("Travel notes"));
        QCOMPARE(button->toolTip(), QStringLiteral("/home/me/travel.qlrn"));
        // The ribbon hides the menu bar, where the classic style has another Database button. The
        // one in the status bar has to stay reachable.
        m_window->WindowBars->dxBarButtonRibbon->trigger();
        QVERIFY(button->isVisible());
        QVERIFY(m_window->statusBar()->isAncestorOf(button));
    }

    // The ribbon: its tabs in order, each with its groups; the commands of a
    // few groups in order; the quick-access toolbar's commands.
    void ribbonHoldsItsTabsAndGroups()
    {
        // The structure is compared first and the contents of chosen groups after it, using the
        // map of groups collected on the way.
        QTabWidget *tabs = m_window->WindowBars->ribbonTabWidget;
        const QList<std::pair<QString, QStringList>> expected{
            {u"dxRibbon1Tab1"_qs,
             {u"dxBarManagerMainBarEntries"_qs, u"dxBarManagerMainBarEdit"_qs, u"dxBarManagerMainBarFont"_qs,
              u"dxBarManagerMainBarParagraph"_qs}},
            {u"dxRibbon1Tab2"_qs,
             {u"dxBarManagerMainBarStyle"_qs, u"dxBarManagerMainBarQuickAccess"_qs, u"dxBarManagerMainBarNavigation"_qs,
              u"dxBarManagerMainBarLanguage"_qs, u"dxBarManagerMainBarAdditional"_qs}},
            {u"dxRibbon1Tab3"_qs, {u"dxBarManagerInsertBar"_qs, u"dxBarManagerPageBreakBar"_qs}},
            {u"dxRibbon1Tab4"_qs, {u"dxBarManagerTableBar"_qs, u"dxBarManagerCellsBar"_qs}},
            {u"dxRibbon1Tab5"_qs,
             {u"dxBarManagerMainBarSettings"_qs, u"dxBarManagerMainBarSynchronization"_qs,
              u"dxBarManagerSpellingBar"_qs, u"dxBarManagerFindBar"_qs, u"dxBarManagerMainBarRuler"_qs}},
            {u"dxRibbon1Tab6"_qs, {u"dxBarManagerMainBarHelp"_qs, u"dxBarManagerMainBarInformation"_qs}},
        };
        // The counts are compared before the loop, because expected.at(i) would be out of range if
        // the ribbon had more tabs than the list.
        QCOMPARE(tabs->count(), int(expected.size()));
        QMap<QString, RibbonGroup *> groups;
        for (int i = 0; i < tabs->count(); ++i) {
            QCOMPARE(tabs->widget(i)->objectName(), expected.at(i).first);
            QStringList names;
            // RibbonGroups() is one list for the whole ribbon, so a group is assigned to a tab by
            // asking whether that page contains it. The order within the tab is the order of that
            // list.
            for (RibbonGroup *group : m_window->WindowBars->RibbonGroups())
                if (tabs->widget(i)->isAncestorOf(group)) {
                    names << group->objectName();
                    groups.insert(group->objectName(), group);
                }
            QCOMPARE(names, expected.at(i).second);
        }
        // Works for names the loop above has found. For another name value() would give a null
        // group, and its buttons would be asked for all the same.
        const auto commands = [&groups](const QString &group) {
            QList<QAction *> actions;
            for (QToolButton *button : groups.value(group)->Buttons())
                actions << button->defaultAction();
            return itemNames(actions);
        };
        QCOMPARE(commands(u"dxBarManagerMainBarInformation"_qs),
                 (QStringList{u"dxBarButtonCheckUpdates"_qs, u"dxBarButtonUpdates"_qs, u"dxBarButtonHomepage"_qs,
                              u"dxBarButtonAbout"_qs}));
        QCOMPARE(commands(u"dxBarManagerMainBarHelp"_qs),
                 (QStringList{u"dxBarButtonContents"_qs, u"dxBarButtonTipOfTheDay"_qs}));
        QCOMPARE(
            commands(u"dxBarManagerMainBarSettings"_qs),
            (QStringList{u"dxBarButtonOptions"_qs, u"dxBarButtonShortcuts"_qs, u"dxBarButtonPasswordProtection"_qs}));
        // The three synchronization services are submenus, so the names compared here may come
        // from their menus.
        QCOMPARE(commands(u"dxBarManagerMainBarSynchronization"_qs),
                 (QStringList{u"dxBarSubItemDropbox"_qs, u"dxBarSubItemGoogleDrive"_qs, u"dxBarSubItemOneDrive"_qs}));
        // Just the first seven commands are pinned here, and more may follow them in the group
        // without failing this check.
        QCOMPARE(commands(u"dxBarManagerMainBarEntries"_qs).mid(0, 7),
                 (QStringList{u"dxBarButtonSave"_qs, u"dxBarButtonNewFolder"_qs, u"dxBarButtonRenameFolder"_qs,
                              u"dxBarButtonDeleteFolder"_qs, u"dxBarButtonNew"_qs, u"dxBarButtonRename"_qs,
                              u"dxBarButtonDelete"_qs}));
        QCOMPARE(itemNames(m_window->WindowBars->quickAccessToolBar->actions()),
                 (QStringList{u"dxBarButtonFindRecord"_qs, u"dxBarButtonDatabaseManager"_qs, u"dxBarButtonPrint"_qs,
                              u"dxBarButtonHide"_qs}));
    }

    // One command is one action wherever it shows: the menu item, the ribbon
    // button, the application menu's and the quick-access toolbar's item
    // run the same handler and show the same caption.
    void oneCommandIsOneActionEverywhere()
    {
        // Collects the sightings of an action name over the menus, the ribbon and the quick-access
        // bar. One name may have many entries, but they must be the same pointer.
        QHash<QString, QList<QAction *>> seen;
        // Separators and unnamed items are left out, since unrelated items would otherwise be
        // gathered under the same empty name.
        const auto note = [&seen](QAction *action) {
            if (!action->isSeparator() && !action->objectName().isEmpty())
                seen[action->objectName()].append(action);
        };
        // findChildren() searches at every depth, so submenus and popup menus owned further down
        // in the window are covered as well.
        for (QMenu *menu : m_window->findChildren<QMenu *>())
            for (QAction *action : menu->actions())
                note(action);
        for (RibbonGroup *group : m_window->WindowBars->RibbonGroups())
            for (QToolButton *button : group->Buttons())
                note(button->defaultAction());
        for (QAction *action : m_window->WindowBars->quickAccessToolBar->actions())
            note(action);
        for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
            const QList<QAction *> &actions = it.value();
            // Two separate actions with one name would fail here even if they had the same
            // caption, for their enabled and checked states could drift apart.
            QVERIFY2(std::all_of(actions.cbegin(), actions.cend(),
                                 [&actions](QAction *action) { return action == actions.constFirst(); }),
                     qPrintable(it.key()));
        }
        // A command seen once agrees with itself trivially. These commands are therefore required
        // in at least two places: Save, for example, is in the File menu, the application menu and
        // the ribbon's first group.
        for (const char *command : {"dxBarButtonSave", "dxBarButtonFindRecord", "dxBarButtonDatabaseManager",
                                    "dxBarButtonPrint", "dxBarButtonHide", "dxBarButtonOptions",
                                    "dxBarButtonCheckUpdates", "dxBarButtonAbout", "dxBarButtonNewFolder"})
            QVERIFY2(seen.value(QLatin1String(command)).size() >= 2, command);
    }

    // The ribbon's own menu offers to add a command to the quick-access
    // toolbar or take it off, to move that toolbar, and to minimize the ribbon.
    void ribbonMenuAddsAndRemovesQuickAccessItems()
    {
        // The menu is built for the command under the mouse, and its contents are settled when it
        // is made. That is why a new one is asked for after each change, and the old one, owned by
        // the test, is freed by the reset.
        TWindowBars *bars = m_window->WindowBars;
        QAction *save = m_window->dxBarButtonSave;
        std::unique_ptr<QMenu> menu(bars->RibbonContextMenu(save));
        QAction *add = menu->findChild<QAction *>(QStringLiteral("AddToQuickAccess"));
        QVERIFY(add);
        QCOMPARE(add->text(), QStringLiteral("&Add to Quick Access Toolbar"));
        add->trigger();
        QVERIFY(bars->quickAccessToolBar->actions().contains(save));
        // The same command now gets the item for removal. Save is a good subject because it is not
        // among the quick-access bar's designed commands.
        menu.reset(bars->RibbonContextMenu(save));
        QAction *remove = menu->findChild<QAction *>(QStringLiteral("RemoveFromQuickAccess"));
        QVERIFY(remove);
        remove->trigger();
        QVERIFY(!bars->quickAccessToolBar->actions().contains(save));
        // Null stands for a click beside a command: there is nothing to add, but the items for
        // placing the bar and minimising the ribbon are still offered.
        menu.reset(bars->RibbonContextMenu(nullptr));
        QVERIFY(!menu->findChild<QAction *>(QStringLiteral("AddToQuickAccess")));
        // The quick-access bar starts above the ribbon, so this one item, which toggles its place,
        // sends it below.
        menu->findChild<QAction *>(QStringLiteral("QuickAccessPosition"))->trigger();
        QVERIFY(bars->dxBarButtonBelowRibbon->isChecked());
        menu->findChild<QAction *>(QStringLiteral("MinimizeRibbon"))->trigger();
        QVERIFY(bars->RibbonMinimized());
    }

    // Each display option sets the ribbon and the "Minimized Ribbon" button
    // alike, the menu marks the option in force, and the button leaves
    // either minimized option for tabs and commands.
    void ribbonDisplayOptionsAgreeWithMinimizing_data()
    {
        using Mode = RibbonDisplay::Mode;
        // The columns are the option's object name, the mode it must lead to, and the mode after
        // one further press of the minimise button.
        QTest::addColumn<QString>("option");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<Mode>("afterMinimizeButton");
        // The minimise button knows two states while there are three modes. From auto-hide or tabs
        // it leads to tabs and commands, and from there to tabs, so it does not lead to auto-hide.
        QTest::newRow("auto-hide") << u"RibbonAutoHide"_qs << Mode::AutoHide << Mode::TabsAndCommands;
        QTest::newRow("tabs") << u"RibbonShowTabs"_qs << Mode::Tabs << Mode::TabsAndCommands;
        QTest::newRow("tabs and commands") << u"RibbonShowTabsAndCommands"_qs << Mode::TabsAndCommands << Mode::Tabs;
    }
    void ribbonDisplayOptionsAgreeWithMinimizing()
    {
        using Mode = RibbonDisplay::Mode;
        QFETCH(QString, option);
        QFETCH(Mode, mode);
        QFETCH(Mode, afterMinimizeButton);
        TWindowBars *bars = m_window->WindowBars;
        RibbonDisplay *display = bars->Display;
        bars->dxBarButtonRibbon->trigger();
        // Start from the other state of the button.
        if (mode == Mode::TabsAndCommands)
            bars->dxBarLargeButtonMinimizedRibbon->trigger();
        QTabWidget *tabs = bars->ribbonTabWidget;
        QVERIFY(display->OptionsButton->isVisible());
        QCOMPARE(display->OptionsButton->toolTip(), u"Ribbon Display Options"_qs);
        // The position is measured in the tab widget: the right edge must lie within about 8
        // pixels of the widget's, and the top within the height of the tab row, so the button sits
        // at the end of that row.
        const QRect button(display->OptionsButton->mapTo(tabs, QPoint(0, 0)), display->OptionsButton->size());
        QVERIFY(button.right() >= tabs->width() - 8);
        QVERIFY(button.top() < tabs->tabBar()->height());

        displayOption(option)->trigger();
        // Auto-hide and tabs both count as minimised for the older two-state button, and the
        // checks below compare its state and the menus with this one value.
        const bool minimized = mode != Mode::TabsAndCommands;
        QCOMPARE(display->Current(), mode);
        QCOMPARE(bars->RibbonMinimized(), minimized);
        QCOMPARE(bars->dxBarLargeButtonMinimizedRibbon->isChecked(), minimized);
        QTRY_COMPARE(display->Strip->isVisible(), mode == Mode::AutoHide);
        // In auto-hide the tabs and the quick-access bar disappear as well as the commands, while
        // the tabs mode hides the commands alone. The strip is the counterpart, visible in
        // auto-hide and in neither of the other modes.
        QCOMPARE(tabs->tabBar()->isVisible(), mode != Mode::AutoHide);
        QCOMPARE(bars->quickAccessToolBar->isVisible(), mode != Mode::AutoHide);
        QCOMPARE(tabs->currentWidget()->isVisible(), mode == Mode::TabsAndCommands);
        // Going through the three options shows that the marks exclude one another: the chosen one
        // is checked and the two others are not.
        for (const QString &name : {u"RibbonAutoHide"_qs, u"RibbonShowTabs"_qs, u"RibbonShowTabsAndCommands"_qs})
            QCOMPARE(displayOption(name)->isChecked(), name == option);
        std::unique_ptr<QMenu> menu(bars->RibbonContextMenu(nullptr));
        QCOMPARE(menu->findChild<QAction *>(u"MinimizeRibbon"_qs)->isChecked(), minimized);

        bars->dxBarLargeButtonMinimizedRibbon->trigger();
        QCOMPARE(display->Current(), afterMinimizeButton);
        QCOMPARE(bars->dxBarLargeButtonMinimizedRibbon->isChecked(), afterMinimizeButton != Mode::TabsAndCommands);
        // Whichever mode the press leads to, the tabs are back and the strip is gone, as the
        // button does not lead into auto-hide.
        QVERIFY(!display->Strip->isVisible());
        QVERIFY(tabs->tabBar()->isVisible());
    }

    // Auto-hide, chosen in the menu, leaves a thin strip in the ribbon's
    // place; a click there drops the ribbon over the content, which stays
    // where it is, until a command of the ribbon has run or a click lands
    // outside. With the tabs only, a tab click drops the commands down.
    void hiddenRibbonDropsDownUntilACommandOrAClickOutside()
    {
        // The test goes through the states in one long run, because what matters is that the
        // drop-down returns the ribbon to its place each time and can be opened again.
        TWindowBars *bars = m_window->WindowBars;
        RibbonDisplay *display = bars->Display;
        bars->dxBarButtonRibbon->trigger();
        QTabWidget *tabs = bars->ribbonTabWidget;
        // The height of the full ribbon is the measure for both later checks: the hidden bar must
        // be below a third of it and the drop-down above half of it.
        const int fullHeight = bars->ribbonHostToolBar->height();
        QTimer chooser;
        // The click on the options button does not return while its menu is open, so the choice is
        // made from this timer. It stops itself as soon as it has found the menu, or it would fire
        // again during the click.
        connect(&chooser, &QTimer::timeout, this, [&chooser] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            chooser.stop();
            // The display options are widget actions, so the click has to go to the item's widget
            // and not to a rectangle of the menu.
            auto *item = menu->findChild<QWidgetAction *>(u"RibbonAutoHide"_qs);
            QVERIFY(item && item->defaultWidget()->isVisible());
            QTest::mouseClick(item->defaultWidget(), Qt::LeftButton);
        });
        chooser.start(10);
        QTest::mouseClick(display->OptionsButton, Qt::LeftButton);
        QCOMPARE(display->Current(), RibbonDisplay::Mode::AutoHide);
        QTRY_VERIFY(bars->ribbonHostToolBar->height() < fullHeight / 3);
        QVERIFY(display->Strip->isVisible());
        QVERIFY(!tabs->isVisible());

        // The bar's height in the hidden state is kept, to prove after the drop that the bar has
        // not grown and so has not pushed the content down.
        const int hiddenHeight = bars->ribbonHostToolBar->height();
        const QPoint stripTop = display->Strip->mapToGlobal(QPoint(0, 0));
        QTest::mouseClick(display->Strip, Qt::LeftButton);
        QTRY_VERIFY(display->DroppedDown());
        // While dropped down, the tab widget belongs to another top-level window, so its window()
        // tells where the ribbon is at the moment. After closing it must be the main window again.
        QWidget *dropDown = tabs->window();
        QVERIFY(dropDown != m_window.get());
        QCOMPARE(dropDown->x(), stripTop.x());
        // The drop-down has to cover the spot where the strip was clicked and start at the strip's
        // left edge, so the ribbon appears where it would stand if it were shown.
        QVERIFY(dropDown->geometry().contains(stripTop));
        QVERIFY(dropDown->height() > fullHeight / 2);
        QVERIFY(tabs->currentWidget()->isVisible());
        QCOMPARE(bars->ribbonHostToolBar->height(), hiddenHeight);

        // Another tab is brought up inside the drop-down, since the button wanted next lies on it.
        // Changing tabs is not a command, so the ribbon must still be open for the click that
        // follows.
        tabs->setCurrentWidget(tabs->findChild<QWidget *>(u"dxRibbon1Tab2"_qs));
        QToolButton *below = ribbonButton(u"dxBarButtonBelowRibbon"_qs);
        QVERIFY(below && below->isVisible());
        QTest::mouseClick(below, Qt::LeftButton);
        // The command must have taken effect and not just have closed the ribbon, so its result is
        // checked before the wait for the closing.
        QVERIFY(bars->dxBarButtonBelowRibbon->isChecked());
        QTRY_VERIFY(!display->DroppedDown());
        QCOMPARE(tabs->window(), m_window.get());
        QVERIFY(!tabs->isVisible());
        QVERIFY(display->Strip->isVisible());

        QTest::mouseClick(display->Strip, Qt::LeftButton);
        QTRY_VERIFY(display->DroppedDown());
        // The second way out: a click on the content, with no command run, closes the drop-down
        // and leaves auto-hide in force.
        clickOnTheEditor();
        QTRY_VERIFY(!display->DroppedDown());
        QVERIFY(display->Strip->isVisible());

        // The window's very top row, in the bar's margin above the strip.
        QTest::mouseClick(bars->ribbonHostToolBar, Qt::LeftButton, {}, QPoint(display->Strip->width() / 2, 0));
        QTRY_VERIFY(display->DroppedDown());
        clickOnTheEditor();
        QTRY_VERIFY(!display->DroppedDown());

        // In the tabs mode the row of tabs stays in the window and the commands alone drop down,
        // so from here on the tabs are the trigger and the strip is not.
        displayOption(u"RibbonShowTabs"_qs)->trigger();
        QTRY_VERIFY(tabs->tabBar()->isVisible());
        QVERIFY(!tabs->currentWidget()->isVisible());
        // The click goes to the tab bar at the centre of the third tab's rectangle, as the tabs
        // are not widgets of their own. The same click has to choose the tab and open the
        // commands.
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(2).center());
        QTRY_VERIFY(display->DroppedDown());
        QCOMPARE(tabs->currentIndex(), 2);
        QVERIFY(tabs->currentWidget()->isVisible());
        clickOnTheEditor();
        QTRY_VERIFY(!display->DroppedDown());
        QVERIFY(tabs->tabBar()->isVisible());
        QVERIFY(!tabs->currentWidget()->isVisible());
        // After closing, the tab widget's height is limited to its tab row again. A limit left
        // over from the drop-down would let an empty page area take room in the window.
        QCOMPARE(tabs->maximumHeight(), tabs->tabBar()->sizeHint().height());
        // Back in the classic style nothing of the ribbon is left.
        bars->dxBarButtonStandard->trigger();
        QVERIFY(!display->Strip->isVisible());
        QVERIFY(!bars->ribbonHostToolBar->isVisible());
    }

    // The quick-access toolbar's arrow lists its commands: unchecking one
    // hides it, and it keeps its place for when it is shown again; the menu
    // also moves the toolbar and minimizes the ribbon.
    void quickAccessMenuHidesCommandsAndPlacesTheBar()
    {
        // The bar's visible commands and its full list are two things here: unchecking takes a
        // command off the bar, while QuickAccessCommands() still has it at its old position.
        TWindowBars *bars = m_window->WindowBars;
        bars->dxBarButtonRibbon->trigger();
        QToolButton *arrow = bars->quickAccessMenuButton;
        QVERIFY(arrow->isVisible());
        QCOMPARE(arrow->toolTip(), u"Customize Quick Access Toolbar"_qs);
        // Both positions are mapped to the window, as the arrow and the toolbar may have different
        // parents. The arrow must start at or after the toolbar's right end.
        QVERIFY(arrow->mapTo(m_window.get(), QPoint(0, 0)).x()
                >= bars->quickAccessToolBar->mapTo(m_window.get(), QPoint(0, 0)).x()
                    + bars->quickAccessToolBar->width());
        const QStringList designed{u"dxBarButtonFindRecord"_qs, u"dxBarButtonDatabaseManager"_qs,
                                   u"dxBarButtonPrint"_qs, u"dxBarButtonHide"_qs};
        QMenu *menu = arrow->menu();
        // The helper makes the menu refresh itself before reading it, so items are looked up after
        // this call and not kept from before it.
        QCOMPARE(shownInQuickAccessMenu(), designed);
        QCOMPARE(menu->title(), u"Customize Quick Access Toolbar"_qs);
        QCOMPARE(menu->actions().constFirst()->text(), u"Customize Quick Access Toolbar"_qs);
        // The item's name is the command's with a fixed prefix. It is an action of the menu's own,
        // whose check mark means shown, and triggering it does not print.
        QAction *printItem = menu->findChild<QAction *>(u"QuickAccessShow_dxBarButtonPrint"_qs);
        QCOMPARE(printItem->text(), m_window->dxBarButtonPrint->text());

        // Unchecked with a click in the menu, as the user does it.
        QTimer unchecker;
        // Opening the menu blocks the click on the arrow, so the item is clicked from a timer, at
        // the centre of the rectangle the menu gives for it. Stopping the timer first prevents a
        // second click, which would check the item again.
        connect(&unchecker, &QTimer::timeout, this, [&unchecker] {
            auto *open = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!open)
                return;
            unchecker.stop();
            QAction *item = open->findChild<QAction *>(u"QuickAccessShow_dxBarButtonPrint"_qs);
            QVERIFY(item);
            QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(item).center());
        });
        unchecker.start(10);
        QTest::mouseClick(arrow, Qt::LeftButton);
        QTRY_COMPARE(
            itemNames(bars->quickAccessToolBar->actions()),
            (QStringList{u"dxBarButtonFindRecord"_qs, u"dxBarButtonDatabaseManager"_qs, u"dxBarButtonHide"_qs}));
        QCOMPARE(shownInQuickAccessMenu(),
                 (QStringList{u"dxBarButtonFindRecord"_qs, u"dxBarButtonDatabaseManager"_qs, u"dxBarButtonHide"_qs}));
        // The full list still has Print in third place. Without this memory, the command added
        // again below would land at the end of the bar.
        QCOMPARE(itemNames(bars->QuickAccessCommands()), designed);
        // Added again from the ribbon's own menu, it comes back in its place.
        std::unique_ptr<QMenu> ribbonMenu(bars->RibbonContextMenu(m_window->dxBarButtonPrint));
        ribbonMenu->findChild<QAction *>(u"AddToQuickAccess"_qs)->trigger();
        QCOMPARE(itemNames(bars->quickAccessToolBar->actions()), designed);

        // Emitting the signal brings the items up to date as opening would, without a popup that
        // someone would have to close.
        Q_EMIT menu->aboutToShow();
        QAction *position = menu->findChild<QAction *>(u"QuickAccessPosition"_qs);
        // The text names the place the bar would move to, not the one it has. It says below while
        // the bar is above, and after the move the same item says above.
        QCOMPARE(position->text(), u"&Show Quick Access Toolbar Below the Ribbon"_qs);
        position->trigger();
        QVERIFY(bars->dxBarButtonBelowRibbon->isChecked());
        QTRY_VERIFY(arrow->y() > bars->ribbonTabWidget->y());
        // The arrow has to follow the bar to its new row. One pixel of difference is allowed,
        // because the centres of an even and an odd height are rounded: heights 24 and 25 from 0
        // give 11 and 12.
        QVERIFY(qAbs(arrow->geometry().center().y() - bars->quickAccessToolBar->geometry().center().y()) <= 1);
        Q_EMIT menu->aboutToShow();
        QCOMPARE(menu->findChild<QAction *>(u"QuickAccessPosition"_qs)->text(),
                 u"&Show Quick Access Toolbar Above the Ribbon"_qs);
        QAction *minimize = menu->findChild<QAction *>(u"MinimizeRibbon"_qs);
        QCOMPARE(minimize->text(), u"Mi&nimize the Ribbon"_qs);
        minimize->trigger();
        QVERIFY(bars->RibbonMinimized());
        QVERIFY(bars->dxBarLargeButtonMinimizedRibbon->isChecked());
        // The arrow is a widget beside the bar and not an item on it, so hiding the bar does not
        // by itself hide the arrow.
        bars->dxBarButtonVisible->trigger();
        QVERIFY(!arrow->isVisible());
    }

    // The display option and the commands unchecked in the quick-access
    // menu outlive the window, with the minimized state in its usual place.
    void ribbonDisplayAndHiddenCommandsAreKeptAcrossRestarts_data()
    {
        using Mode = RibbonDisplay::Mode;
        QTest::addColumn<Mode>("mode");
        QTest::newRow("auto-hide") << Mode::AutoHide;
        QTest::newRow("tabs") << Mode::Tabs;
        QTest::newRow("tabs and commands") << Mode::TabsAndCommands;
    }
    // Three stores of state meet here: the toolbar layout, the window's interface settings, and
    // the live window. The test saves the first two, replaces the window and applies them in the
    // order layout, then settings.
    void ribbonDisplayAndHiddenCommandsAreKeptAcrossRestarts()
    {
        using Mode = RibbonDisplay::Mode;
        QFETCH(Mode, mode);
        const bool registry = SettingsInRegistry();
        TWindowBars *bars = m_window->WindowBars;
        bars->dxBarButtonRibbon->trigger();
        // The mode is turned into the name of its menu item, so the option is set through the
        // menu, as a user would set it.
        const QString option = mode == Mode::AutoHide ? u"RibbonAutoHide"_qs
            : mode == Mode::Tabs                      ? u"RibbonShowTabs"_qs
                                                      : u"RibbonShowTabsAndCommands"_qs;
        displayOption(option)->trigger();
        // The signal has to come before the search, as the menu's items are brought up to date by
        // it. Triggering the item then unchecks the command.
        Q_EMIT bars->quickAccessMenuButton->menu()->aboutToShow();
        bars->quickAccessMenuButton->menu()
            ->findChild<QAction *>(u"QuickAccessShow_dxBarButtonDatabaseManager"_qs)
            ->trigger();
        SaveToolbarsVersion(registry);
        SaveToolbarsLayout(m_window.get(), registry);
        SaveMainWindowSettings(registry);
        // The interface settings hold just yes or no for minimised, and both auto-hide and tabs
        // store yes. Which of the two it was can therefore not come from here; it has to come from
        // the toolbar layout.
        QCOMPARE(LoadInterfaceSettings(registry).MinimizedRibbon, mode != Mode::TabsAndCommands);

        newWindow();
        bars = m_window->WindowBars;
        QVERIFY(LoadToolbarsLayout(m_window.get(), registry));
        // Applied after the layout, the settings say minimised or not, and must leave a mode that
        // agrees with them alone. A stored yes must not turn auto-hide into tabs.
        bars->ApplyInterfaceSettings(LoadInterfaceSettings(registry));
        QCOMPARE(bars->Display->Current(), mode);
        QCOMPARE(bars->dxBarLargeButtonMinimizedRibbon->isChecked(), mode != Mode::TabsAndCommands);
        QTRY_COMPARE(bars->Display->Strip->isVisible(), mode == Mode::AutoHide);
        QCOMPARE(itemNames(bars->quickAccessToolBar->actions()),
                 (QStringList{u"dxBarButtonFindRecord"_qs, u"dxBarButtonPrint"_qs, u"dxBarButtonHide"_qs}));
        QCOMPARE(shownInQuickAccessMenu(),
                 (QStringList{u"dxBarButtonFindRecord"_qs, u"dxBarButtonPrint"_qs, u"dxBarButtonHide"_qs}));
        // The hidden command is missing from the bar but still stands second in the full list, so
        // after a restart too it would come back to its old place.
        QCOMPARE(bars->QuickAccessCommands().value(1), m_window->dxBarButtonDatabaseManager);

        // A registry that says the ribbon is not minimized wins over the layout.
        settings::InterfaceSettings shown = LoadInterfaceSettings(registry);
        // The settings now contradict the layout in the two minimised rows, and the settings must
        // win: whatever the row's mode, tabs and commands is in force afterwards.
        shown.MinimizedRibbon = false;
        bars->ApplyInterfaceSettings(shown);
        QCOMPARE(bars->Display->Current(), Mode::TabsAndCommands);
    }

private:
    // An item of the ribbon's display options menu, as the menu shows it now.
    QAction *displayOption(const QString &name)
    {
        // The signal makes the menu set its items to the current mode, so isChecked() on the
        // result can be relied on. An unknown name gives null, and the callers use the result
        // without a check.
        QMenu *menu = m_window->WindowBars->Display->OptionsButton->menu();
        Q_EMIT menu->aboutToShow();
        return menu->findChild<QAction *>(name);
    }
    // The commands checked in the quick-access menu, in its order.
    QStringList shownInQuickAccessMenu()
    {
        QMenu *menu = m_window->WindowBars->quickAccessMenuButton->menu();
        Q_EMIT menu->aboutToShow();
        QStringList names;
        // The menu also has a title and items for placing and minimising, which the prefix sorts
        // out. The prefix is 16 characters long, so QuickAccessShow_dxBarButtonPrint gives
        // dxBarButtonPrint.
        for (const QAction *item : menu->actions())
            if (item->objectName().startsWith(u"QuickAccessShow_"_qs) && item->isChecked())
                names << item->objectName().mid(16);
        return names;
    }
    // Through the window system, as a popup sees a click outside it.
    void clickOnTheEditor()
    {
        // The click is sent to the native window at the editor's centre in window coordinates.
        // Sent to the editor widget directly, it would bypass Qt's popup handling, and an open
        // drop-down would not learn of a click outside it.
        QWidget *editor = m_window->entryEditor->viewport();
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {},
                          editor->mapTo(m_window.get(), editor->rect().center()));
    }
    // Searches the groups of all tabs, so the button found may lie on a page that is not current
    // and then cannot be clicked. The caller has to bring its tab to the front first.
    QToolButton *ribbonButton(const QString &command)
    {
        for (RibbonGroup *group : m_window->WindowBars->RibbonGroups())
            for (QToolButton *button : group->Buttons())
                if (button->defaultAction()->objectName() == command)
                    return button;
        return nullptr;
    }
    // Plays a restart: the environment and its stored settings stay while the window is replaced.
    // Pointers to the old window's bars, groups or actions are invalid afterwards.
    void newWindow()
    {
        // The old window goes before the new one is made. With the assignment alone, the new
        // window would be constructed while the old one was still alive, and the old one's
        // destructor would run last.
        m_window.reset();
        m_window = std::make_unique<TMainFrm>();
        m_window->resize(1100, 720);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // With QUILLORA_SCREENSHOTS set, a sample entry is written and the
    // window saved there as a picture.
    void grab(const QString &name)
    {
        // In an ordinary run the variable is not set and the function returns at once, so the
        // sample text and the dictionary are not needed for the tests to pass.
        const QString folder = qEnvironmentVariable("QUILLORA_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        fillSample();
        // Gives the layout, the repainting and the live spelling a moment of the event loop before
        // the picture is taken.
        QTest::qWait(50);
        QDir().mkpath(folder);
        QVERIFY(m_window->grab().save(folder + QLatin1Char('/') + name));
    }

    // Writes the sample as a user would, by switching a format on, typing, and switching it off
    // again. The order of the steps is therefore the order of the text, and a format that is left
    // on would run into what follows.
    void fillSample()
    {
        richtext::RichEditor *editor = m_window->entryEditor;
        TEntryEditorPage *page = m_window->EntryEditorPage;
        // One test takes two pictures with the same window, so the text of the first has to go or
        // the second picture would hold it twice.
        editor->clear();
        editor->setFocus();
        // The actions work on the module's target editor and not on the widget with the focus, so
        // this editor is made the target before the first action is run.
        m_dm->SetTargetEditor(editor);
        auto run = [this](const char *name) { m_dm->Action(QLatin1String(name))->trigger(); };
        // Goes through key events, so the text takes the format set at the cursor and passes
        // through the editor's own key handling, which inserting it directly would avoid.
        auto typed = [editor](const QString &text) { QTest::keyClicks(editor, text); };
        run("rvActionAlignCenter1");
        page->dxBarComboSize->setCurrentText(QStringLiteral("16"));
        // Choosing the text in the box is followed by the call that a user's change would cause,
        // and this call is what applies the size to the editor.
        page->dxBarComboSizeChange();
        run("rvActionFontBold1");
        typed(QStringLiteral("A walk by the river"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The same action as before the heading: a second run switches bold off. Size and
        // alignment are set back next to it, as the new paragraph would carry on with those of the
        // heading.
        run("rvActionFontBold1");
        page->dxBarComboSize->setCurrentText(QStringLiteral("10"));
        page->dxBarComboSizeChange();
        run("rvActionAlignLeft1");
        typed(QStringLiteral("The morning was "));
        run("rvActionFontItalic1");
        typed(QStringLiteral("cold and bright"));
        run("rvActionFontItalic1");
        typed(QStringLiteral(", the water "));
        // The button's remembered colour and the text's colour are set as a pair, here and again
        // on the way back, so the button in the picture agrees with the text at the cursor.
        TEntryEditorPage::SetColorTag(page->dxBarButtonFontColor, 0x2020C0);
        m_dm->ApplyTextColor(editor, 0x2020C0, page->dxBarButtonFontColor);
        typed(QStringLiteral("loud"));
        TEntryEditorPage::SetColorTag(page->dxBarButtonFontColor, vcl::clWindowText);
        m_dm->ApplyTextColor(editor, vcl::clWindowText, page->dxBarButtonFontColor);
        typed(QStringLiteral(" after the rain. Notes at www.example.com"));
        QTest::keyClick(editor, Qt::Key_Return);
        run("rvActionParaBullets1");
        typed(QStringLiteral("herons near the bridge"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Misspelled on purpose, so that the live spelling started at the end has a word to mark
        // in the picture.
        typed(QStringLiteral("a speling mistake"));
        QTest::keyClick(editor, Qt::Key_Return);
        run("rvActionParaBullets1");
        m_dm->InsertDefaultTable(editor, 3, 2, 0, 0);
        typed(QStringLiteral("Time"));
        QImage image(120, 60, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 120, 60);
        gradient.setColorAt(0, QColor(80, 140, 220));
        gradient.setColorAt(1, QColor(250, 220, 120));
        painter.fillRect(image.rect(), gradient);
        // The painter has to let go of the image before it is handed on, since an image should not
        // be copied while it is being painted on.
        painter.end();
        // textCursor() returns a copy, so moving it changes nothing until it is set back. The move
        // to the end takes the cursor out of the table, and the picture goes below it and not into
        // a cell.
        QTextCursor end = editor->textCursor();
        end.movePosition(QTextCursor::End);
        editor->setTextCursor(end);
        editor->insertPicture(richtext::Picture::fromImage(image));
        spell::SpellChecker *checker = page->entrySpellChecker;
        const QString dictionaries = qEnvironmentVariable("QUILLORA_BIN_DIR") + QStringLiteral("/Dictionaries/en_US");
        // The dictionary is registered first and the result is passed on for loading. This comes
        // before the live spelling is started, which otherwise would have nothing to check the
        // words against.
        checker->loadDictionary(checker->addHunspellDictionary(dictionaries + QStringLiteral(".aff"),
                                                               dictionaries + QStringLiteral(".dic"), 1033, true));
        m_dm->StartLiveSpelling(editor);
    }

    // Owns the editing module and the popup panels. It is declared before the window, so that if
    // both were still alive at the end, the window would be destroyed first.
    std::unique_ptr<EditorTestEnv> m_env;
    // Not owned: it points into m_env and is set anew by init(), so it must not be used between
    // cleanup() and the next init().
    TRichTextActionsDM *m_dm = nullptr;
    TPopupMenuControlsFrm *m_panels = nullptr;
    // Owned here and replaced by newWindow(), so a test should reach the window through this
    // member and not keep a pointer to it across that call.
    std::unique_ptr<TMainFrm> m_window;
};

// Supplies main() with a QApplication, which the widgets need, and runs the private slots as
// tests. The include after it brings in the meta-object code for the class declared in this
// source; without it the program would not link.
QTEST_MAIN(TestWindowStyle)
#include "tst_windowstyle.moc"
