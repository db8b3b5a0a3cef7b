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
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QToolBar>

namespace {

const char *const DesignedItemsProperty = "quilloraDesignedItems";
const char *const RowCountProperty = "quilloraRowCount";

QWidget *mainWindow()
{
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
    });
}

void AdjustDateNavigator(bool fit)
{
    QWidget *main = mainWindow();
    if (!main || !OptionsFrm)
        return;
    if (auto *calendar = main->findChild<QCalendarWidget *>(QStringLiteral("cxDateNavigator1"))) {
        calendar->setFont(OptionsFrm->CalendarFont.toQFont());
        const int h = calendar->height();
        const QSize month = calendar->sizeHint();
        if (fit && calendar->width() < month.width()) {
            if (auto *dock = main->findChild<QWidget *>(QStringLiteral("dxDockPanel2")))
                dock->resize(dock->width() + month.width() - calendar->width(), dock->height());
        }
        const int rows = month.height() > 0 ? qMax(1, h / month.height()) : 1;
        const int current = qMax(1, calendar->property(RowCountProperty).toInt());
        // Equal row counts: a one-row calendar of the wrong height is refitted.
        const bool refit = rows != current || (rows == 1 && h != month.height());
        if (fit && refit) {
            const int layoutHeight = rows * month.height();
            auto *panel = main->findChild<QWidget *>(QStringLiteral("MyDrawPanel1"));
            if (calendar->isVisible() && panel) {
                const int bottomMargin = panel->layout() ? panel->layout()->contentsMargins().bottom() : 0;
                panel->setFixedHeight(calendar->y() + layoutHeight + bottomMargin);
            } else {
                calendar->resize(calendar->width(), layoutHeight);
            }
            calendar->setProperty(RowCountProperty, rows);
        }
    }
    if (auto *tree = main->findChild<QWidget *>(QStringLiteral("dxTreeDiary")))
        tree->setFont(OptionsFrm->DocumentsTreeFont.toQFont());
}

void SetDesignedBarItems(QToolBar *bar, const QList<QAction *> &actions)
{
    QVariantList items;
    for (QAction *action : actions)
        items.append(QVariant::fromValue<QObject *>(action));
    bar->setProperty(DesignedItemsProperty, items);
}

bool RepairRibbonBars(QTabWidget *ribbon, const RibbonRepairHooks &hooks)
{
    if (!ribbon)
        return false;
    bool needed = ribbon->count() == 0;
    for (int i = 0; i < ribbon->count() && !needed; ++i) {
        const QList<QToolBar *> groups = ribbon->widget(i)->findChildren<QToolBar *>();
        if (groups.isEmpty())
            needed = true;
        for (QToolBar *bar : groups)
            if (bar->actions().isEmpty() || bar->isHidden())
                needed = true;
    }
    if (!needed)
        return false;

    std::function<void(QToolBar *)> afterReset;
    if (hooks.afterReset)
        std::swap(afterReset, *hooks.afterReset);
    bool stillEmpty = false;
    for (QToolBar *bar : ribbon->window()->findChildren<QToolBar *>()) {
        bar->setVisible(true);
        bar->clear();
        for (const QVariant &item : bar->property(DesignedItemsProperty).toList())
            if (auto *action = qobject_cast<QAction *>(item.value<QObject *>()))
                bar->addAction(action);
        if (bar->actions().isEmpty())
            stillEmpty = true;
    }
    const QString layout = vcl::ProgramPath(QStringLiteral("interface.dat"));
    if (stillEmpty && QFileInfo::exists(layout) && hooks.loadLayout)
        hooks.loadLayout(layout);
    if (hooks.afterReset)
        std::swap(afterReset, *hooks.afterReset);
    if (ribbon->objectName() == QLatin1String("dxRibbon1") && hooks.fillLanguageMenu)
        hooks.fillLanguageMenu();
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
        tray->showMessage(title, text, QSystemTrayIcon::Information, 3000);
    }
    if (OptionsFrm) {
        ++OptionsFrm->ProgramTrayNotifications;
        SaveTrayNotificationCount(SettingsInRegistry());
    }
}
