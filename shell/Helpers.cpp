/*
 * Collects the services the windows share: help and warning messages, prompts before links are
 * opened, fitting of the date navigator, clean-up of titles and captions, and repair of the
 * toolbars. The bar functions work together through a dynamic property: SetDesignedBarItems stores
 * a bar's designed actions there, ResetBarItems rebuilds the bar from it, and RepairRibbonBars
 * does so for all bars once a ribbon page turns out empty or hidden. Widgets are looked up by
 * object name, so renaming one in a window disconnects it from the code here.
 */
#include "shell/Helpers.h"

#include "platform/shell/ShellOpen.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/OptionsForm.h"
#include "settings/Registry_functions.h"
#include "shell/Localization_functions.h"

#include <QCalendarWidget>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

// Holds a list of object pointers in which a null entry is a separator. Having the property at
// all, even with an empty list, marks a widget as a bar that knows its items.
const char *const DesignedItemsProperty = "quilloraDesignedItems";
const char *const RowCountProperty = "quilloraRowCount";

QWidget *mainWindow()
{
    // The application's own main window comes first; the search by name covers the case where none
    // is set.
    if (auto *app = vcl::Application(); app && app->mainWindow())
        return app->mainWindow();
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("MainFrm"))
            return top;
    return nullptr;
}

QString productText(const QString &text)
{
    QString result = text;
    // Replaces the first %s only; a text without one comes back unchanged.
    const qsizetype at = result.indexOf(QLatin1String("%s"));
    if (at >= 0)
        result.replace(at, 2, QStringLiteral("Quillora"));
    return result;
}

} // namespace

void ShowHelp(int topic)
{
    if (shell::OpenHelpFile(vcl::ProgramPath(QStringLiteral("Help.chm")), topic))
        return;
    vcl::MessageBox::show(
        GetMessageString(QStringLiteral("Application message11"), QStringLiteral("Cannot open Help file.")),
        vcl::MsgIcon::Warning);
}

bool ShowDateRangeError(const QDateTime &from, const QDateTime &to)
{
    if (from <= to)
        return true;
    // Lives until the return, so it covers the whole time the warning is open.
    const vcl::GuardedMessageShowing showing;
    vcl::MessageBox::show(GetMessageString(QStringLiteral("Controls message2"),
                                           QStringLiteral("The end date you entered occurs before the start date.")),
                          vcl::MsgIcon::Warning);
    return false;
}

void OpenWithShell(const QString &file, const QString &parameters)
{
    (void)shell::ShellOpen(file, parameters);
}

void InstallOpenPrompts()
{
    // Three callbacks in a fixed order: the ordinary question before opening, the notice that a
    // target was not opened, and the question for a target that may run as a program.
    shell::SetOpenPrompts({
        [](const QString &target) {
            const vcl::GuardedMessageShowing showing;
            QString text
                = GetMessageString(QStringLiteral("Links message1"), QStringLiteral("Do you want to open \"%s\"?"));
            text.replace(QStringLiteral("%s"), target);
            return vcl::MessageBox::show(text, vcl::MsgIcon::Question, vcl::MsgButtons::YesNo) == vcl::MsgResult::Yes;
        },
        [](const QString &target, const QString &reason) {
            const vcl::GuardedMessageShowing showing;
            QString text
                = GetMessageString(QStringLiteral("Links message2"), QStringLiteral("\"%s\" is not opened: %r."));
            text.replace(QStringLiteral("%s"), target).replace(QStringLiteral("%r"), reason);
            vcl::MessageBox::show(text, vcl::MsgIcon::Warning);
        },
        // No is the default: Enter alone never starts a program.
        [](const QString &target, const QString &risk) {
            const vcl::GuardedMessageShowing showing;
            QString text = GetMessageString(
                QStringLiteral("Links message3"),
                QStringLiteral("\"%s\" may run as a program: %r. A program started from a link can change or "
                               "delete your files and read your data. Open it only if you trust where it came "
                               "from.\n\nDo you want to open it?"));
            // The risk first: a target may hold "%r" itself.
            text.replace(QStringLiteral("%r"), risk).replace(QStringLiteral("%s"), target);
            return vcl::MessageBox::showWithDefault(text, vcl::MsgIcon::Warning, vcl::MsgButtons::YesNo,
                                                    vcl::MsgResult::No)
                == vcl::MsgResult::Yes;
        },
    });
}

// Without fit only the fonts are applied and no sizes change.
void AdjustDateNavigator(bool fit)
{
    QWidget *main = mainWindow();
    if (!main || !OptionsFrm)
        return;
    if (auto *calendar = main->findChild<QCalendarWidget *>(QStringLiteral("cxDateNavigator1"))) {
        calendar->setFont(OptionsFrm->CalendarFont.toQFont());
        // Taken before any resizing, as the row count is worked out from it. The size hint that
        // follows already reflects the font just set.
        const int h = calendar->height();
        const QSize month = calendar->sizeHint();
        if (fit && calendar->width() < month.width()) {
            // The dock grows by exactly the missing width: a calendar 180 wide that needs 220
            // turns a dock of 250 into 290.
            if (auto *dock = main->findChild<QWidget *>(QStringLiteral("dxDockPanel2")))
                dock->resize(dock->width() + month.width() - calendar->width(), dock->height());
        }
        // The number of whole months that fit, at least one: a height of 450 with months of 200
        // gives 2. The check for a positive height avoids a division by zero.
        const int rows = month.height() > 0 ? qMax(1, h / month.height()) : 1;
        // An unset property reads as 0 and counts as one row.
        const int current = qMax(1, calendar->property(RowCountProperty).toInt());
        // Equal row counts: a one-row calendar of the wrong height is refitted.
        const bool refit = rows != current || (rows == 1 && h != month.height());
        if (fit && refit) {
            const int layoutHeight = rows * month.height();
            auto *panel = main->findChild<QWidget *>(QStringLiteral("MyDrawPanel1"));
            if (calendar->isVisible() && panel) {
                // In a visible calendar the height is set through its panel, which has to include
                // the space above the calendar and the layout's bottom margin. Otherwise the
                // calendar is resized directly.
                const int bottomMargin = panel->layout() ? panel->layout()->contentsMargins().bottom() : 0;
                panel->setFixedHeight(calendar->y() + layoutHeight + bottomMargin);
            } else {
                calendar->resize(calendar->width(), layoutHeight);
            }
            // Remembered so that the next call finds equal counts and leaves a calendar of several
            // rows alone.
            calendar->setProperty(RowCountProperty, rows);
        }
    }
    if (auto *tree = main->findChild<QWidget *>(QStringLiteral("dxTreeDiary")))
        tree->setFont(OptionsFrm->DocumentsTreeFont.toQFont());
}

namespace {
// The embeddings and overrides (U+202A..U+202E) and the isolates
// (U+2066..U+2069): controls with a scope that reorder what follows.
bool isScopedBidiControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}
// Those and the marks, which only steer the neutral characters beside them.
bool isBidiControl(char16_t c)
{
    return isScopedBidiControl(c) || c == 0x061C || c == 0x200E || c == 0x200F;
}
} // namespace

// Makes a title fit to stand inside other text without changing the order of what surrounds it.
// Titles without direction controls, the usual case, are returned as they are.
QString ShownTitle(const QString &title)
{
    if (std::none_of(title.cbegin(), title.cend(), [](QChar c) { return isBidiControl(c.unicode()); }))
        return title;
    QString shown;
    shown.reserve(title.size() + 2);
    // Opens a first-strong isolate: the title takes its direction from its own first strong
    // letter, and the effect ends at the closing U+2069. Scoped controls inside are dropped, since
    // a stray U+2069 in the title would close the isolate early; the plain marks stay.
    shown += QChar(0x2068);
    for (const QChar c : title) {
        if (!isScopedBidiControl(c.unicode()))
            shown += c;
    }
    shown += QChar(0x2069);
    return shown;
}

// Strips the keyboard mnemonics: "&File" becomes "File", and "Save && Close" becomes "Save &
// Close". A single ampersand at the end is dropped as well.
QString PlainCaption(const QString &mnemonicText)
{
    QString plain;
    plain.reserve(mnemonicText.size());
    for (qsizetype i = 0; i < mnemonicText.size(); ++i) {
        const QChar c = mnemonicText.at(i);
        if (c != QLatin1Char('&')) {
            plain.append(c);
        } else if (i + 1 < mnemonicText.size() && mnemonicText.at(i + 1) == QLatin1Char('&')) {
            plain.append(c);
            // Steps over the second ampersand of a pair, which would otherwise be read as the
            // start of a new mnemonic.
            ++i;
        }
    }
    return plain;
}

void SetDesignedBarItems(QWidget *bar, const QList<QAction *> &actions)
{
    QVariantList items;
    // The property keeps plain pointers and no ownership, so the actions have to live as long as
    // the bar may be reset.
    for (QAction *action : actions)
        items.append(QVariant::fromValue<QObject *>(action));
    bar->setProperty(DesignedItemsProperty, items);
}

namespace {

bool hasDesignedItems(const QWidget *widget)
{
    return widget->property(DesignedItemsProperty).isValid();
}

// The groups of a ribbon page: its toolbars and the widgets that know their
// designed items.
QList<QWidget *> ribbonGroups(QWidget *page)
{
    QList<QWidget *> groups;
    // The search goes through all levels below the page, not just its direct children.
    for (QWidget *child : page->findChildren<QWidget *>())
        if (qobject_cast<QToolBar *>(child) || hasDesignedItems(child))
            groups.append(child);
    return groups;
}

// The items a bar shows: a toolbar's actions that are not separators, or the
// buttons of a group that are not hidden.
int itemCount(const QWidget *bar)
{
    int count = 0;
    if (const auto *toolbar = qobject_cast<const QToolBar *>(bar)) {
        for (const QAction *action : toolbar->actions())
            count += action->isSeparator() ? 0 : 1;
        return count;
    }
    // isHidden looks at the button's own setting, so buttons on a ribbon page that is not in front
    // still count. A button without a default action does not.
    for (const QToolButton *button : bar->findChildren<QToolButton *>())
        count += button->defaultAction() && !button->isHidden() ? 1 : 0;
    return count;
}

// A single hidden or empty group, a page without groups or a ribbon without pages is enough.
bool needsRepair(QTabWidget *ribbon)
{
    if (ribbon->count() == 0)
        return true;
    for (int i = 0; i < ribbon->count(); ++i) {
        const QList<QWidget *> groups = ribbonGroups(ribbon->widget(i));
        if (groups.isEmpty())
            return true;
        for (const QWidget *group : groups)
            if (group->isHidden() || itemCount(group) == 0)
                return true;
    }
    return false;
}

} // namespace

QString BarItemName(const QAction *action)
{
    // The action of a menu often has no name of its own, so the menu's name stands in. FindBarItem
    // goes the opposite way and returns the menu's action for such a name.
    if (!action->objectName().isEmpty() || !action->menu())
        return action->objectName();
    return action->menu()->objectName();
}

QAction *FindBarItem(const QWidget *window, const QString &name)
{
    // BarItemName can return an empty name, and findChild without a name would match an arbitrary
    // action.
    if (name.isEmpty())
        return nullptr;
    if (auto *action = window->findChild<QAction *>(name))
        return action;
    if (auto *menu = window->findChild<QMenu *>(name))
        return menu->menuAction();
    return nullptr;
}

QList<QAction *> DesignedBarItems(const QWidget *bar)
{
    QList<QAction *> actions;
    // A null entry stays null through the cast, so separators keep their places in the list.
    for (const QVariant &item : bar->property(DesignedItemsProperty).toList())
        actions.append(qobject_cast<QAction *>(item.value<QObject *>()));
    return actions;
}

void ResetBarItems(QWidget *bar)
{
    bar->setVisible(true);
    auto *toolbar = qobject_cast<QToolBar *>(bar);
    if (!toolbar) {
        // A group that is no toolbar rebuilds itself, if its class declares ResetItems() to the
        // meta-object system. Otherwise being made visible is all that happens to it.
        if (bar->metaObject()->indexOfMethod("ResetItems()") >= 0)
            QMetaObject::invokeMethod(bar, "ResetItems");
        return;
    }
    // Cleared even when no items are stored; such a toolbar stays empty, which RepairRibbonBars
    // notices through itemCount.
    toolbar->clear();
    for (const QVariant &item : bar->property(DesignedItemsProperty).toList()) {
        auto *action = qobject_cast<QAction *>(item.value<QObject *>());
        if (!action) {
            // No separator at the front: null, A, null, B becomes A, separator, B.
            if (!toolbar->actions().isEmpty())
                toolbar->addSeparator();
            continue;
        }
        toolbar->addAction(action);
        // The button exists only once the action has been added, so its popup mode is set
        // afterwards.
        if (action->menu() || action->property(SplitButtonProperty).toBool())
            if (auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(action)))
                button->setPopupMode(QToolButton::MenuButtonPopup);
    }
}

bool RepairRibbonBars(QTabWidget *ribbon, const RibbonRepairHooks &hooks)
{
    if (!ribbon || !needsRepair(ribbon))
        return false;

    std::function<void(QToolBar *)> afterReset;
    // Swapped out for an empty function, so the owner's hook is off while bars are reset and the
    // layout is loaded. The second swap puts it back, so no return may be added between the two.
    if (hooks.afterReset)
        std::swap(afterReset, *hooks.afterReset);
    // The window's bars and the ribbon's groups; the toolbars that carry the
    // ribbon itself and its quick-access items are no bars of their own.
    QList<QWidget *> bars;
    for (QWidget *widget : ribbon->window()->findChildren<QWidget *>())
        if (hasDesignedItems(widget))
            bars.append(widget);
    // Adds the groups that have no designed items stored; the check keeps a bar found by both
    // searches from being reset twice.
    for (int i = 0; i < ribbon->count(); ++i)
        for (QWidget *group : ribbonGroups(ribbon->widget(i)))
            if (!bars.contains(group))
                bars.append(group);
    bool stillEmpty = false;
    for (QWidget *bar : std::as_const(bars)) {
        // All bars are reset, including those that were still in order.
        ResetBarItems(bar);
        if (itemCount(bar) == 0)
            stillEmpty = true;
    }
    const QString layout = vcl::ProgramPath(QStringLiteral("interface.dat"));
    // The saved layout is a second resort, loaded only when a bar has no items even after its
    // reset.
    if (stillEmpty && QFileInfo::exists(layout) && hooks.loadLayout)
        hooks.loadLayout(layout);
    if (hooks.afterReset)
        std::swap(afterReset, *hooks.afterReset);
    if (ribbon->objectName() == QLatin1String("dxRibbon1") && hooks.fillLanguageMenu)
        hooks.fillLanguageMenu();
    // True says that a repair was run, not that each bar now has items.
    return true;
}

void ShowTrayBalloon()
{
    QWidget *main = mainWindow();
    auto *tray = main ? main->findChild<QSystemTrayIcon *>(QStringLiteral("TrayIcon1")) : nullptr;
    if (tray) {
        const QString title
            = productText(GetMessageString(QStringLiteral("Tray message1"), QStringLiteral("How to open %s")));
        const QString text = productText(GetMessageString(QStringLiteral("Tray message2"),
                                                          QStringLiteral("%s is minimized to system tray.")))
            + QLatin1Char('\n')
            + productText(GetMessageString(QStringLiteral("Tray message3"),
                                           QStringLiteral("To open %s, click on the program's icon in system tray.")));
        // The last argument is the display time in milliseconds, which the desktop may treat as a
        // hint.
        tray->showMessage(title, text, QSystemTrayIcon::Information, 3000);
    }
    if (OptionsFrm) {
        // Counted and saved whether or not a tray icon was found above.
        ++OptionsFrm->ProgramTrayNotifications;
        SaveTrayNotificationCount(SettingsInRegistry());
    }
}
