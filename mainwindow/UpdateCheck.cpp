// Check for updates: the command, the daily timer's tick, the proxy of a
// check and the handling of its result.

#include "mainwindow/UpdateCheck.h"

#include "mainwindow/MainForm.h"
#include "mainwindow/UpdateCheckerForm.h"
#include "mainwindow/WindowLife.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "settings/ProgramOptions.h"
#include "settings/Registry_functions.h"
#include "shell/Localization_functions.h"
#include "shell/MyUpdater.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

void SplitProxyServer(const QString &value, QString &address, int &port)
{
    QString s = value.trimmed();
    port = 0;
    if (const qsizetype scheme = s.indexOf(QLatin1String("://")); scheme >= 0)
        s = s.mid(scheme + 3);
    // The end slashes go before the colon is looked for; with "host:3128/" the text after the
    // colon would not parse as a number.
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    if (const qsizetype colon = s.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        bool ok = false;
        const int number = s.mid(colon + 1).toInt(&ok);
        if (ok && number > 0) {
            port = number;
            s = s.left(colon);
        }
    }
    address = s;
}

// Returns the first complete source and never mixes the two: an option proxy without an address or
// with port 0 is passed over as a whole.
UpdateProxy ChooseUpdateProxy(const settings::ProgramOptions &options, const QString &url)
{
    UpdateProxy proxy;
    const QString address = options.proxyAddress.trimmed();
    if (options.useProxy && !address.isEmpty() && options.proxyPort != 0) {
        proxy.use = true;
        proxy.address = address;
        proxy.port = options.proxyPort;
        // A blank user name turns authentication off, so the password is handed on only together
        // with a name.
        if (options.useProxyAuthentication && !options.proxyUserName.trimmed().isEmpty()) {
            proxy.authenticate = true;
            proxy.userName = options.proxyUserName.trimmed();
            // Typed blanks may belong to the password.
            proxy.password = options.proxyPassword;
        }
        return proxy;
    }
    // The scheme picks the pair of variables; an address without a scheme is looked up as http.
    const bool https = QUrl(url).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const char *const names[] = {https ? "https_proxy" : "http_proxy", https ? "HTTPS_PROXY" : "HTTP_PROXY"};
    QString value;
    // The small-letter name wins. A variable that is set but blank counts as unset, and the search
    // goes on to the capitals.
    for (const char *name : names) {
        value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty())
            break;
    }
    if (value.isEmpty())
        return proxy;
    SplitProxyServer(value, proxy.address, proxy.port);
    proxy.use = !proxy.address.isEmpty();
    return proxy;
}

// Skipping is by equality, not by order: with 120 as the version to skip, an automatic check that
// finds 120 shows nothing, while 121 opens the window. A manual check ignores notRemindVersion.
UpdateOutcome DecideUpdateOutcome(bool automatic, bool failed, bool updateAvailable, int versionNumber,
                                  int notRemindVersion)
{
    if (automatic) {
        if (failed || !updateAvailable || notRemindVersion == versionNumber)
            return UpdateOutcome::Nothing;
        return UpdateOutcome::NewVersion;
    }
    if (failed)
        return UpdateOutcome::Warning;
    return updateAvailable ? UpdateOutcome::NewVersion : UpdateOutcome::UpToDate;
}

void TMainFrm::CreateUpdateCheckCommand()
{
    dxBarButtonCheckUpdates = new QAction(QStringLiteral("Check for updates..."), this);
    dxBarButtonCheckUpdates->setObjectName(QStringLiteral("dxBarButtonCheckUpdates"));
    dxBarButtonCheckUpdates->setToolTip(QStringLiteral("Check for updates"));
    dxBarButtonCheckUpdates->setStatusTip(QStringLiteral("Check for updates"));
    // The command passes no sender, which is what marks the check as a manual one.
    connect(dxBarButtonCheckUpdates, &QAction::triggered, this, [this] { dxBarButtonCheckUpdatesClick(); });
    dxBarSubItemHelp->addAction(dxBarButtonCheckUpdates);
    addAction(dxBarButtonCheckUpdates);
}

void TMainFrm::dxBarButtonCheckUpdatesClick(QObject *sender)
{
    // One check at a time, and none while its window is open. This return comes before the timer
    // is touched, so a refused command leaves the timer as it was.
    if (ActiveUpdater || UpdateCheckerFrm)
        return;
    QTimer *timer = Timers->CheckUpdateTimer;
    if (timer->isActive())
        timer->stop();
    // Only the timer passes itself as sender. The flag travels with the updater and later decides
    // how much of the result is shown.
    const bool automatic = sender == timer;
    settings::ProgramOptions &options = settings::Options();
    if (automatic && !(settings::OptionsHeld() && options.autoCheckUpdates))
        return;

    auto *updater = new TMyUpdater;
    updater->FetchVersionInfo = true;
    updater->CurrentVersion = ProgramVersionNumber;
    updater->InfoUrl = VersionsUrl();
    updater->IsAutomatic = automatic;
    // The handler owns the updater; after the window is gone nobody waits for it.
    updater->OnVersionInfoReceived = [window = QPointer<TMainFrm>(this)](TMyUpdater *result) {
        if (window)
            window->VersionInfoReceived(result);
        else
            delete result;
    };
    if (settings::OptionsHeld()) {
        const UpdateProxy proxy = ChooseUpdateProxy(options, updater->InfoUrl);
        updater->UseProxy = proxy.use;
        updater->ProxyAddress = proxy.address;
        updater->ProxyPort = proxy.port;
        updater->UseProxyAuthentication = proxy.authenticate;
        updater->ProxyUserName = proxy.userName;
        updater->ProxyPassword = proxy.password;
    }
    // Set before the thread starts, so that the result finds the pointer it has to clear.
    ActiveUpdater = updater;

    auto *thread = new TInfoDownloadThread;
    thread->Updater = updater;
    thread->start(QThread::NormalPriority);

    // The day counts as done once a check starts, whatever its outcome.
    options.updateChecked = QDate::currentDate();
    if (settings::OptionsHeld())
        SaveUpdateCheckedDate(SettingsInRegistry());
}

void TMainFrm::CheckUpdateTimerTimer()
{
    // The timer keeps running: the check is tried again a minute later.
    if (vcl::MessageShowing)
        return;
    Timers->CheckUpdateTimer->stop();
    // Passing the timer as sender makes this an automatic check.
    dxBarButtonCheckUpdatesClick(Timers->CheckUpdateTimer);
}

void TMainFrm::VersionInfoReceived(TMyUpdater *updater)
{
    // Takes ownership at once, so the updater is freed on every way out, yet lives until the
    // window has been filled from its ParsedInfo.
    const std::unique_ptr<TMyUpdater> result(updater);
    // Cleared before anything is shown; otherwise a new check would be refused while the warning
    // is open.
    if (ActiveUpdater == updater)
        ActiveUpdater = nullptr;
    if (!result)
        return;
    const int notRemind = settings::OptionsHeld() ? settings::Options().notRemindVersion : 0;
    switch (DecideUpdateOutcome(result->IsAutomatic, result->CheckFailed, result->UpdateAvailable,
                                result->ParsedInfo.VersionNumber, notRemind)) {
    case UpdateOutcome::Nothing:
        break;
    case UpdateOutcome::Warning: {
        const QString text = !result->ErrorText.isEmpty()
            ? result->ErrorText
            : GetLanguageString(QStringLiteral("Update Checker"), QStringLiteral("Update Checker text4"),
                                QStringLiteral("Cannot load versions information."));
        const vcl::GuardedMessageShowing showing;
        vcl::MessageBox::show(text, vcl::MsgIcon::Warning);
        break;
    }
    case UpdateOutcome::NewVersion:
        ShowUpdateCheckerWindow(this, result->ParsedInfo, true, result->IsAutomatic);
        break;
    case UpdateOutcome::UpToDate:
        // Only a manual check ends here, hence the fixed false for automatic.
        ShowUpdateCheckerWindow(this, result->ParsedInfo, false, false);
        break;
    }
}
