/*
 * Runs the program's update check against a local web server, and calls its separate steps
 * directly: the choice of outcome, the proxy settings, the document parser and the update window.
 * In the full runs versionDocument() builds the answer, m_server serves it, and the main window's
 * command or timer starts a check that lives in ActiveUpdater until it ends in a window, a message
 * box or nothing. The tests wait for that end with the QTRY macros, which keep the event loop
 * running. Options, environment, request limits and the desktop opener are shared by the whole
 * process, so init() and cleanup() set them up and put them back around every test.
 */
#include "mainwindow/MainForm.h"
#include "mainwindow/UpdateCheck.h"
#include "mainwindow/UpdateCheckerForm.h"
#include "mainwindow/WindowLife.h"
#include "platform/net/tests/HttpTestServer.h"
#include "platform/richtext/DocumentViewer.h"
#include "platform/shell/ShellOpen.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "settings/ProgramOptions.h"
#include "settings/Registry_functions.h"
#include "shell/MyUpdater.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The variable parts of a version document. An empty link or note leaves its element out of the
// document altogether, while ShowNote is always written.
struct Links
{
    QByteArray download;
    QByteArray changes;
    QByteArray note;
    QByteArray noteUrl;
    QByteArray showNote = "0";
};

// Lets a test name only the leading parts it needs; {} skips one, as in links({}, {}, "Read the
// news.", noteUrl, "true").
Links links(const QByteArray &download = {}, const QByteArray &changes = {}, const QByteArray &note = {},
            const QByteArray &noteUrl = {}, const QByteArray &showNote = "0")
{
    Links made;
    made.download = download;
    made.changes = changes;
    made.note = note;
    made.noteUrl = noteUrl;
    made.showNote = showNote;
    return made;
}

// Builds the XML the server answers with. The values go in unescaped, so a caller must pass text
// without XML special characters such as & or a double quote, or the document becomes malformed.
QByteArray versionDocument(int version, const QByteArray &versionText = "v8.1", const Links &links = {})
{
    auto list = [](const char *name, const QByteArray &value) -> QByteArray {
        // No element at all, so that the parser meets a document in which the link is absent.
        if (value.isEmpty())
            return {};
        // The German item comes first, so code that takes the first item and not the English one
        // ends up with the example.org address and fails the test.
        return QByteArray("<") + name + "><item language=\"German\" value=\"https://example.org/de\"/>"
            + "<item language=\"English\" value=\"" + value + "\"/></" + name + ">";
    };
    return "<?xml version=\"1.0\"?><VersionInfo><Title>Quillora</Title><VersionNumber>" + QByteArray::number(version)
        + "</VersionNumber><VersionText>" + versionText + "</VersionText><ShowNote>" + links.showNote + "</ShowNote>"
        + list("Download", links.download) + list("Changes", links.changes) + list("Note", links.note)
        + list("NoteURL", links.noteUrl) + "</VersionInfo>";
}

QString viewerText(const TUpdateCheckerFrm *window)
{
    return window->messageRichView->toPlainText();
}

// The link items of the message: text and target.
QList<QPair<QString, QString>> viewerLinks(const TUpdateCheckerFrm *window)
{
    QList<QPair<QString, QString>> links;
    window->messageRichView->richDocument().visitItems([&links](const richtext::Item &item) {
        // Plain text carries no tag; an item with one is a link, and the tag is its target.
        if (!item.tag.isEmpty())
            links.append({item.text, item.tag});
    });
    return links;
}

} // namespace

// The update check as the user meets it: the Help menu's command and the
// daily timer against a local web server, the update window and its links.
class TestUpdateCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A proxy set in the surrounding environment would take the requests away from the local
        // server, and would also change what ChooseUpdateProxy() finds.
        for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"})
            qunsetenv(name);
        m_profile = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        settings::Options() = settings::ProgramOptions();
        settings::SetOptionsHeld(true);
        QVERIFY(m_server.start());
        // Set after start(), so that the address is that of the running server.
        qputenv("QUILLORA_UPDATE_URL", m_server.url().toUtf8());
        // silentServerFailsAndTheNextCheckRuns() shortens the time limit, and the limits outlast a
        // test, so each test starts from the defaults.
        UpdateRequestLimits() = {};
        vcl::MessageBox::clearNextAnswer();
        // Created last, when profile, options and server address are in place. It is not shown
        // here.
        m_window = std::make_unique<TMainFrm>();
    }

    void cleanup()
    {
        // No check may outlive the test.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->ActiveUpdater, 30000);
        // The update window can be without a parent, in which case the main window's destruction
        // would not remove it.
        delete UpdateCheckerFrm;
        m_window.reset();
        m_server.close();
        // The openers set by the tests hold references to local lists, so they must not stay
        // installed after the test function has returned.
        shell::SetDesktopOpenerForTesting({});
        settings::SetOptionsHeld(false);
        qunsetenv("QUILLORA_UPDATE_URL");
        m_profile.reset();
    }

    void outcomeTable_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("available");
        QTest::addColumn<int>("notRemind");
        // The outcome travels as an int, which QTest can store and print without further
        // declarations.
        QTest::addColumn<int>("outcome");
        const auto nothing = int(UpdateOutcome::Nothing);
        // The version on offer is 8005 in every row. Here the user has chosen to skip exactly that
        // one, so an automatic check stays silent.
        QTest::newRow("automatic, the one to skip") << true << false << true << 8005 << nothing;
        QTest::newRow("automatic, failed") << true << true << false << 0 << nothing;
        QTest::newRow("automatic, no newer") << true << false << false << 0 << nothing;
        QTest::newRow("automatic, no newer, skip set") << true << false << false << 8005 << nothing;
        // Skipping 8003 does not silence 8005: the numbers must be equal, and an older skipped
        // version has no effect.
        QTest::newRow("automatic, newer") << true << false << true << 8003 << int(UpdateOutcome::NewVersion);
        QTest::newRow("manual, failed") << false << true << false << 0 << int(UpdateOutcome::Warning);
        QTest::newRow("manual, newer") << false << false << true << 0 << int(UpdateOutcome::NewVersion);
        // A check the user asked for ignores the skipped version and shows it all the same.
        QTest::newRow("manual, the one to skip") << false << false << true << 8005 << int(UpdateOutcome::NewVersion);
        QTest::newRow("manual, no newer") << false << false << false << 0 << int(UpdateOutcome::UpToDate);
    }

    void outcomeTable()
    {
        QFETCH(bool, automatic);
        QFETCH(bool, failed);
        QFETCH(bool, available);
        QFETCH(int, notRemind);
        QFETCH(int, outcome);
        QCOMPARE(int(DecideUpdateOutcome(automatic, failed, available, 8005, notRemind)), outcome);
    }

    // The text is split at the colon only when a usable port follows. Otherwise the whole text
    // stays the address and the port is 0, so "host:abc" and "host:0" come back unchanged.
    void proxyStrings_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::newRow("host:8080") << QStringLiteral("host:8080") << QStringLiteral("host") << 8080;
        QTest::newRow("host") << QStringLiteral("host") << QStringLiteral("host") << 0;
        QTest::newRow("host:abc") << QStringLiteral("host:abc") << QStringLiteral("host:abc") << 0;
        QTest::newRow("host:0") << QStringLiteral("host:0") << QStringLiteral("host:0") << 0;
        QTest::newRow("blanks") << QStringLiteral("  host:8080 ") << QStringLiteral("host") << 8080;
        // The form used in environment variables: the scheme and the closing slash are dropped,
        // leaving proxy.lan and 3128.
        QTest::newRow("variable form") << QStringLiteral("http://proxy.lan:3128/") << QStringLiteral("proxy.lan")
                                       << 3128;
    }

    void proxyStrings()
    {
        QFETCH(QString, value);
        QFETCH(QString, address);
        QFETCH(int, port);
        QString gotAddress;
        // Starts at a value no row expects, so a port that was never set cannot pass for the 0 of
        // "no port".
        int gotPort = -1;
        SplitProxyServer(value, gotAddress, gotPort);
        QCOMPARE(gotAddress, address);
        QCOMPARE(gotPort, port);
    }

    // The proxy from the options wins while it is usable; otherwise the environment variable
    // matching the address's scheme is taken, and without one no proxy is used.
    void proxyFromOptionsElseEnvironment()
    {
        settings::ProgramOptions options;
        options.useProxy = true;
        // Blanks around the address and the user name are dropped, but those of the password are
        // kept, since they may belong to it.
        options.proxyAddress = QStringLiteral(" office-proxy ");
        options.proxyPort = 8080;
        options.useProxyAuthentication = true;
        options.proxyUserName = QStringLiteral("  ");
        options.proxyPassword = QStringLiteral(" secret ");
        qputenv("http_proxy", "env-proxy:3128");
        qputenv("https_proxy", "secure-proxy:443");
        UpdateProxy proxy = ChooseUpdateProxy(options, QStringLiteral("http://quillora.org/x"));
        QVERIFY(proxy.use);
        QCOMPARE(proxy.address, QStringLiteral("office-proxy"));
        QCOMPARE(proxy.port, 8080);
        // A user name of blanks sends no credentials.
        QVERIFY(!proxy.authenticate);
        options.proxyUserName = QStringLiteral(" walker ");
        proxy = ChooseUpdateProxy(options, QStringLiteral("http://quillora.org/x"));
        QVERIFY(proxy.authenticate);
        QCOMPARE(proxy.userName, QStringLiteral("walker"));
        QCOMPARE(proxy.password, QStringLiteral(" secret "));

        // Port 0 makes the options unusable: the environment's proxy, without a login.
        options.proxyPort = 0;
        proxy = ChooseUpdateProxy(options, QStringLiteral("http://quillora.org/x"));
        QVERIFY(proxy.use);
        QCOMPARE(proxy.address, QStringLiteral("env-proxy"));
        QCOMPARE(proxy.port, 3128);
        QVERIFY(!proxy.authenticate);
        // The same options with an https address: now https_proxy decides, not http_proxy.
        proxy = ChooseUpdateProxy(options, QStringLiteral("https://quillora.org/x"));
        QCOMPARE(proxy.address, QStringLiteral("secure-proxy"));
        // With both variables gone and the options still unusable, nothing is left to choose from.
        qunsetenv("http_proxy");
        qunsetenv("https_proxy");
        QVERIFY(!ChooseUpdateProxy(options, QStringLiteral("http://quillora.org/x")).use);
    }

    // The Help menu's command, clicked twice quickly, makes one request and
    // shows the new version; while the window is open the command does nothing.
    void doubleClickStartsOneCheckAndShowsTheNewVersion()
    {
        // 8002 stands above the program's own number, so the answer counts as a new version.
        m_server.answer(
            200, versionDocument(8002, "v8.1", links("https://quillora.org/download", "https://quillora.org/history")));
        QVERIFY(m_window->dxBarSubItemHelp->actions().contains(m_window->dxBarButtonCheckUpdates));
        m_window->dxBarButtonCheckUpdates->trigger();
        // No event loop runs between the two calls, so the first check is certainly still under
        // way when the second click arrives.
        m_window->dxBarButtonCheckUpdates->trigger();
        QVERIFY(m_window->ActiveUpdater);
        QTRY_VERIFY_WITH_TIMEOUT(UpdateCheckerFrm, 30000);
        // The check is already over when its window appears, so ActiveUpdater does not block later
        // checks while the window is open.
        QVERIFY(!m_window->ActiveUpdater);
        QCOMPARE(m_server.requests().size(), 1);

        TUpdateCheckerFrm *window = UpdateCheckerFrm;
        QVERIFY(window->isVisible());
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("Label2"))->text(), QStringLiteral("Quillora v8.0"));
        QLabel *latest = window->findChild<QLabel *>(QStringLiteral("Label3"));
        QCOMPARE(latest->text(), QStringLiteral("Quillora v8.1"));
        QVERIFY(latest->font().bold());
        QVERIFY(viewerText(window).startsWith(QStringLiteral("New version is available:\nQuillora v8.1\n"
                                                             "It is recommended that you download")));
        // isHidden() tells whether the button itself was hidden, regardless of the state of its
        // parents.
        QVERIFY(!window->historyButton->isHidden());
        QVERIFY(!window->downloadButton->isHidden());
        QVERIFY(!window->notRemindCheckBox->isHidden());
        QVERIFY(!window->notRemindCheckBox->isChecked());

        QList<QUrl> opened;
        // Collects the addresses in place of opening a browser; true reports that the opening
        // worked.
        shell::SetDesktopOpenerForTesting([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        window->downloadButton->click();
        window->historyButton->click();
        QCOMPARE(opened,
                 (QList<QUrl>{QUrl(QStringLiteral("https://quillora.org/download")),
                              QUrl(QStringLiteral("https://quillora.org/history"))}));

        m_window->dxBarButtonCheckUpdates->trigger();
        QVERIFY(!m_window->ActiveUpdater);
        // Gives a wrongly started request time to reach the server before the count is compared
        // again.
        QTest::qWait(100);
        QCOMPARE(m_server.requests().size(), 1);

        // The check counts for the day, in the store too.
        QCOMPARE(settings::Options().updateChecked, QDate::currentDate());
        // The value in memory is spoiled first, so today's date after LoadOptions() can only have
        // come from the store.
        settings::Options().updateChecked = QDate(2020, 1, 1);
        LoadOptions(SettingsInRegistry());
        QCOMPARE(settings::Options().updateChecked, QDate::currentDate());
    }

    void equalVersionIsUpToDate()
    {
        // A marker value. The check box is hidden in this window, so closing it must not overwrite
        // the version the user skipped earlier.
        settings::Options().notRemindVersion = 7777;
        // Equal numbers are not newer, even though the document offers a download; the button must
        // stay hidden too.
        m_server.answer(200, versionDocument(ProgramVersionNumber, "v8.0", links("https://quillora.org/download")));
        m_window->dxBarButtonCheckUpdates->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(UpdateCheckerFrm, 30000);
        TUpdateCheckerFrm *window = UpdateCheckerFrm;
        QCOMPARE(viewerText(window), QStringLiteral("Your version of Quillora is up to date."));
        QVERIFY(!window->findChild<QLabel *>(QStringLiteral("Label3"))->font().bold());
        QVERIFY(window->historyButton->isHidden());
        QVERIFY(window->downloadButton->isHidden());
        QVERIFY(window->notRemindCheckBox->isHidden());
        // With no buttons below the text the frame takes their room: 147 high, against 113 when
        // one is shown. The viewer is always 2 lower than its frame.
        QCOMPARE(window->messageFrame->height(), 147);
        QCOMPARE(window->messageRichView->height(), 145);
        window->okButton->click();
        QVERIFY(!UpdateCheckerFrm);
        QCOMPARE(settings::Options().notRemindVersion, 7777);
    }

    // A new version whose text is near the document's limit reaches the
    // window's label and message cut short.
    void longVersionTextIsShownBounded()
    {
        // 900 * 1024 is 921600 bytes, which with the rest of the document stays under the limit of
        // 1048576. The answer is therefore accepted and the cutting is left to the window.
        m_server.answer(200,
                        versionDocument(8002, QByteArray(900 * 1024, 'v'), links("https://quillora.org/download")));
        m_window->dxBarButtonCheckUpdates->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(UpdateCheckerFrm, 30000);
        TUpdateCheckerFrm *window = UpdateCheckerFrm;
        const QString latest = window->findChild<QLabel *>(QStringLiteral("Label3"))->text();
        // Room for a title and a version text of MaxVersionTitleChars each, with one blank between
        // them.
        QVERIFY2(latest.size() <= 2 * MaxVersionTitleChars + 1, qPrintable(QString::number(latest.size())));
        QVERIFY(latest.startsWith(QStringLiteral("Quillora vvv")));
        QVERIFY2(viewerText(window).size() < 4000, qPrintable(QString::number(viewerText(window).size())));
        window->okButton->click();
        QVERIFY(!UpdateCheckerFrm);
    }

    void failedManualCheckWarns_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("not found") << 404 << QByteArray("no") << QStringLiteral("HTTP/1.1 404 Not Found");
        QTest::newRow("empty body") << 200 << QByteArray() << QStringLiteral("Cannot load versions information.");
        // The document breaks off inside an element. It must give the same message as an empty
        // body, and no window with half-read values.
        QTest::newRow("malformed") << 200 << QByteArray("<VersionInfo><Title>Quillora")
                                   << QStringLiteral("Cannot load versions information.");
        // 3 * 1024 * 1024 is 3145728 bytes, well beyond the limit, so the answer is refused for
        // its length and not for its content.
        QTest::newRow("beyond the document's limit") << 200 << versionDocument(8002, QByteArray(3 * 1024 * 1024, 'v'))
                                                     << QStringLiteral("The answer is longer than 1048576 bytes.");
    }

    void failedManualCheckWarns()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        m_server.answer(status, body);
        // The counter runs on through all tests, so only its growth by one says anything about
        // this check.
        const int shown = vcl::MessageBox::shownCount();
        // Must be queued before the check starts, or the warning would wait for a user and stop
        // the test.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        m_window->dxBarButtonCheckUpdates->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(vcl::MessageBox::shownCount(), shown + 1, 30000);
        QCOMPARE(vcl::MessageBox::lastText(), message);
        QVERIFY(!m_window->ActiveUpdater);
        QVERIFY(!UpdateCheckerFrm);
    }

    // A server that never answers: the check fails within the limit while
    // the window's timers keep running, and the next check is made.
    void silentServerFailsAndTheNextCheckRuns()
    {
        // Cuts the time limit for the whole request to 800 ms so that the test need not wait for
        // the normal one.
        UpdateRequestLimits().totalMs = 800;
        m_server.setMode(HttpTestServer::Mode::Silent);
        // Counts timer events during the wait. At 50 ms apart about 16 fit into 800 ms; asking for
        // 5 leaves room for a slow machine and still shows that the check does not block the event
        // loop.
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(50);
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start();
        const int shown = vcl::MessageBox::shownCount();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        m_window->dxBarButtonCheckUpdates->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(vcl::MessageBox::shownCount(), shown + 1, 15000);
        QVERIFY(!m_window->ActiveUpdater);
        QVERIFY2(vcl::MessageBox::lastText().contains(QLatin1String("timed out"), Qt::CaseInsensitive),
                 qPrintable(vcl::MessageBox::lastText()));
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));

        m_server.answer(200, versionDocument(8002));
        m_window->dxBarButtonCheckUpdates->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(UpdateCheckerFrm, 30000);
        // The request that was never answered counts as well, so the second check makes it two.
        QCOMPARE(m_server.requests().size(), 2);
    }

    void closedPortWarns()
    {
        // The address is read when a check starts, so replacing it after init() is enough.
        qputenv("QUILLORA_UPDATE_URL",
                QStringLiteral("http://127.0.0.1:%1/versions/quillora.xml").arg(HttpTestServer::closedPort()).toUtf8());
        const int shown = vcl::MessageBox::shownCount();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        m_window->dxBarButtonCheckUpdates->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(vcl::MessageBox::shownCount(), shown + 1, 30000);
        // The wording comes from the network layer and can differ between systems, so only its
        // presence is checked.
        QVERIFY(!vcl::MessageBox::lastText().isEmpty());
        QVERIFY(!m_window->ActiveUpdater);
    }

    // The daily timer: a tick while a message box is up waits for the next
    // one; an automatic check shows only a newer version not to be skipped.
    void timerWaitsForMessagesAndChecksQuietly()
    {
        // The test calls the timer's handler itself and does not wait for the interval of a
        // minute. The timer's active state then shows whether another tick is to come.
        QTimer *timer = m_window->Timers->CheckUpdateTimer;
        QCOMPARE(timer->interval(), 60000);
        m_server.answer(200, versionDocument(8005));
        settings::Options().notRemindVersion = 8005;
        // A check is due only when the last one was not today, so yesterday's date lets
        // ScheduleUpdateCheck() arm the timer.
        settings::Options().updateChecked = QDate::currentDate().addDays(-1);
        m_window->ScheduleUpdateCheck();
        QVERIFY(timer->isActive());

        // Set by hand to act as an open message box, without one that would block the test.
        vcl::MessageShowing = true;
        m_window->CheckUpdateTimerTimer();
        vcl::MessageShowing = false;
        QVERIFY(timer->isActive());
        QVERIFY(!m_window->ActiveUpdater);

        const int shown = vcl::MessageBox::shownCount();
        m_window->CheckUpdateTimerTimer();
        // Starting the check stops the timer, so the next minute does not bring a second one.
        QVERIFY(!timer->isActive());
        QVERIFY(m_window->ActiveUpdater);
        QVERIFY(m_window->ActiveUpdater->IsAutomatic);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->ActiveUpdater, 30000);
        QCOMPARE(m_server.requests().size(), 1);
        // 8005 is newer but is the version to be skipped, so this check ends without a window. The
        // request count above shows that it was really made.
        QVERIFY(!UpdateCheckerFrm);
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        // Checked today: no second arming.
        m_window->ScheduleUpdateCheck();
        QVERIFY(!timer->isActive());

        // A failed automatic check shows nothing either.
        m_server.answer(404, "no");
        // Started by hand, because ScheduleUpdateCheck() no longer arms the timer once a check has
        // been made today.
        timer->start();
        m_window->CheckUpdateTimerTimer();
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->ActiveUpdater, 30000);
        QCOMPARE(vcl::MessageBox::shownCount(), shown);

        // A newer one than the skipped version opens the window, unticked.
        m_server.answer(200, versionDocument(8006));
        timer->start();
        m_window->CheckUpdateTimerTimer();
        QTRY_VERIFY_WITH_TIMEOUT(UpdateCheckerFrm, 30000);
        // The box is ticked only when the skipped version is the one on offer, and 8005 is not
        // 8006.
        QVERIFY(!UpdateCheckerFrm->notRemindCheckBox->isChecked());
    }

    // With the option off the timer is not armed, and a tick that comes anyway stops it without
    // making a request. The menu command still works.
    void automaticChecksOff()
    {
        settings::Options().autoCheckUpdates = false;
        // Makes a check due by date, so that only the switched-off option can be what holds it
        // back.
        settings::Options().updateChecked = QDate::currentDate().addDays(-1);
        QTimer *timer = m_window->Timers->CheckUpdateTimer;
        m_window->ScheduleUpdateCheck();
        QVERIFY(!timer->isActive());
        timer->start();
        m_window->CheckUpdateTimerTimer();
        QVERIFY(!timer->isActive());
        QVERIFY(!m_window->ActiveUpdater);

        m_server.answer(200, versionDocument(8002));
        m_window->dxBarButtonCheckUpdates->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(UpdateCheckerFrm, 30000);
        // Without automatic checks there is nothing to stop reminding of.
        QVERIFY(UpdateCheckerFrm->notRemindCheckBox->isHidden());
        QCOMPARE(m_server.requests().size(), 1);
    }

    void skippedVersionIsTickedAndUntickingStoresZero()
    {
        settings::Options().notRemindVersion = 8005;
        m_server.answer(200, versionDocument(8005, "v8.5 Beta"));
        m_window->dxBarButtonCheckUpdates->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(UpdateCheckerFrm, 30000);
        TUpdateCheckerFrm *window = UpdateCheckerFrm;
        // The version on offer equals the stored one, so the box shows the earlier choice. The
        // window opens at all because the check was asked for.
        QVERIFY(window->notRemindCheckBox->isChecked());
        // A beta gets no recommendation.
        QVERIFY(!viewerText(window).contains(QLatin1String("recommended")));
        window->notRemindCheckBox->setChecked(false);
        // The state of the box is taken over when the window closes, not when it is clicked.
        window->close();
        QVERIFY(!UpdateCheckerFrm);
        QCOMPARE(settings::Options().notRemindVersion, 0);
        // A different value in memory shows that the 0 read back afterwards was really stored.
        settings::Options().notRemindVersion = 1;
        LoadOptions(SettingsInRegistry());
        QCOMPARE(settings::Options().notRemindVersion, 0);
    }

    // Addresses from the fetched document open only as web addresses (the
    // note also as a mail address); anything else hides its button or link.
    void documentAddresses_data()
    {
        QTest::addColumn<QByteArray>("download");
        QTest::addColumn<QByteArray>("changes");
        QTest::addColumn<bool>("downloadShown");
        QTest::addColumn<bool>("changesShown");
        // The changes button stands at 140 beside the download button, and moves to 273 when it is
        // the only one. With both hidden it keeps 140.
        QTest::addColumn<int>("changesLeft");
        // 113 while at least one button is shown and 147 when none is, the 34 between them being
        // the room the buttons need.
        QTest::addColumn<int>("frameHeight");
        QTest::newRow("both") << QByteArray("https://q.org/d") << QByteArray("http://q.org/c") << true << true << 140
                              << 113;
        QTest::newRow("only changes") << QByteArray() << QByteArray("https://q.org/c") << false << true << 273 << 113;
        QTest::newRow("none in English") << QByteArray() << QByteArray() << false << false << 140 << 147;
        QTest::newRow("script") << QByteArray("javascript:alert(1)") << QByteArray("https://q.org/c") << false << true
                                << 273 << 113;
        // Neither a file address nor a bare path may reach the desktop opener, which could start
        // the program it points to.
        QTest::newRow("local file and program")
            << QByteArray("file:///usr/bin/xterm") << QByteArray("/usr/bin/xterm") << false << false << 140 << 147;
        QTest::newRow("other scheme") << QByteArray("smb://server/setup.exe") << QByteArray("ftp://q.org/c") << false
                                      << false << 140 << 147;
    }

    // Parses the document and opens the window directly, without server or main window command, so
    // each row depends on the addresses alone.
    void documentAddresses()
    {
        QFETCH(QByteArray, download);
        QFETCH(QByteArray, changes);
        QFETCH(bool, downloadShown);
        QFETCH(bool, changesShown);
        QFETCH(int, changesLeft);
        QFETCH(int, frameHeight);
        TMyVersionInfo info;
        QVERIFY(ParseVersionInfoDocument(info, versionDocument(8002, "v8.1", links(download, changes))));
        TUpdateCheckerFrm *window = ShowUpdateCheckerWindow(m_window.get(), info, true, false);
        QCOMPARE(!window->downloadButton->isHidden(), downloadShown);
        QCOMPARE(!window->historyButton->isHidden(), changesShown);
        QCOMPARE(window->historyButton->x(), changesLeft);
        QCOMPARE(window->messageFrame->height(), frameHeight);
        QCOMPARE(window->messageRichView->height(), frameHeight - 2);
        QList<QUrl> opened;
        shell::SetDesktopOpenerForTesting([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        // The handlers are called directly, so a hidden button's address must be refused there as
        // well and not merely be out of reach.
        window->cxButton4Click();
        window->cxButton3Click();
        // One opening for each button shown: the script row hides download and shows changes, so 0
        // + 1 gives 1.
        QCOMPARE(opened.size(), int(downloadShown) + int(changesShown));
    }

    void noteLink_data()
    {
        QTest::addColumn<QByteArray>("noteUrl");
        QTest::addColumn<QString>("target");
        QTest::newRow("web") << QByteArray("https://quillora.org/news") << QStringLiteral("https://quillora.org/news");
        // A plain mail address is recognised without a scheme and gets mailto: put in front for
        // the target.
        QTest::newRow("mail") << QByteArray("news@quillora.org") << QStringLiteral("mailto:news@quillora.org");
        QTest::newRow("script") << QByteArray("javascript:alert(1)") << QString();
        // Starts with "http" but is another scheme, so comparing the first four letters would not
        // be enough.
        QTest::newRow("http-like") << QByteArray("httpx://evil") << QString();
        // A mail address with parameters could preset parts of the message, here an attachment, so
        // it gets no link at all.
        QTest::newRow("mail with parameters") << QByteArray("a@b.org?attach=/etc/passwd") << QString();
    }

    void noteLink()
    {
        QFETCH(QByteArray, noteUrl);
        QFETCH(QString, target);
        TMyVersionInfo info;
        QVERIFY(ParseVersionInfoDocument(
            info, versionDocument(8002, "v8.1", links({}, {}, "Read the news.", noteUrl, "true"))));
        TUpdateCheckerFrm *window = ShowUpdateCheckerWindow(m_window.get(), info, true, false);
        // The note's text is shown after an empty line in every row, also when its address is
        // refused; only the link is left out.
        QVERIFY(viewerText(window).contains(QLatin1String("this update.\n\nRead the news.")));
        const QList<QPair<QString, QString>> links = viewerLinks(window);
        if (target.isEmpty()) {
            QVERIFY(links.isEmpty());
        } else {
            QCOMPARE(links.size(), 1);
            // The link shows the address as the document has it, so for the mail row text and
            // target differ by the mailto: prefix.
            QCOMPARE(links.first().first, QString::fromUtf8(noteUrl));
            QCOMPARE(links.first().second, target);
        }
    }

    // A long note makes the window taller; the controls below the text keep
    // their distance to its bottom edge. Without ShowNote the note stays out.
    void longNoteGrowsTheWindow()
    {
        QByteArray note;
        // Thirty sentences need more lines than the viewer has at the normal height of 260, so the
        // window has to grow.
        for (int i = 0; i < 30; ++i)
            note += "A line of the note about this version. ";
        TMyVersionInfo info;
        QVERIFY(
            ParseVersionInfoDocument(info, versionDocument(8002, "v8.1", links("https://q.org/d", {}, note, {}, "0"))));
        TUpdateCheckerFrm *window = ShowUpdateCheckerWindow(m_window.get(), info, true, false);
        QVERIFY(!viewerText(window).contains(QLatin1String("A line of the note")));
        QCOMPARE(window->height(), 260);
        // The first window is removed before the second is asked for, so that the second one is
        // laid out from the normal height.
        delete window;

        // The same object is filled a second time, so the values of the first document are cleared
        // first.
        info.ClearState();
        QVERIFY(
            ParseVersionInfoDocument(info, versionDocument(8002, "v8.1", links("https://q.org/d", {}, note, {}, "1"))));
        window = ShowUpdateCheckerWindow(m_window.get(), info, true, false);
        QVERIFY(viewerText(window).contains(QLatin1String("A line of the note")));
        QVERIFY2(window->height() > 260, qPrintable(QString::number(window->height())));
        // The numbers are the normal height less the normal top: OK stays 260 - 227 = 33 above the
        // bottom edge and download 260 - 182 = 78, however tall the window has become.
        QCOMPARE(window->height() - window->okButton->y(), 260 - 227);
        QCOMPARE(window->height() - window->downloadButton->y(), 260 - 182);
        QCOMPARE(window->messageFrame->height() - window->messageRichView->height(), 2);
    }

    // With the main window hidden the update window gets no parent and must still be visible by
    // itself.
    void hiddenMainWindowCentresOnTheScreen()
    {
        TMyVersionInfo info;
        QVERIFY(ParseVersionInfoDocument(info, versionDocument(8002)));
        m_window->hide();
        TUpdateCheckerFrm *window = ShowUpdateCheckerWindow(m_window.get(), info, true, false);
        QVERIFY(window->isVisible());
        QVERIFY(!window->parentWidget());
    }

private:
    std::unique_ptr<TestProfile> m_profile;
    // One server object serves the whole run; init() starts it and cleanup() closes it for each
    // test.
    HttpTestServer m_server;
    // Made anew for each test and destroyed before the profile, so that its folders are still
    // there while the window goes.
    std::unique_ptr<TMainFrm> m_window;
};

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
