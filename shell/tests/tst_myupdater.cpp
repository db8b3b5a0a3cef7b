/*
 * Tests the update check twice over: the XML parser is called directly with prepared documents,
 * and whole checks run against a local HTTP server. For a whole check, check() fills an updater,
 * hands it to a download thread and keeps the main event loop turning until the callback has
 * copied the outcome into a Delivery. The server is started before each test function and data row
 * and closed after it. The request limits are shared by the whole process, so they are put back to
 * their defaults at the same point.
 */
#include "platform/net/tests/HttpTestServer.h"
#include "shell/MyUpdater.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

// Puts the children inside one root element after an XML declaration. Only the tests about the
// root's name pass a second argument.
QByteArray document(const QByteArray &children, const QByteArray &root = "VersionInfo")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">" + children + "</" + root + ">";
}

// The two texts a valid document needs besides its number, which each row adds itself. Their
// lengths, 8 and 4 characters, come back as expected sizes in longAnswersAreBounded_data().
const QByteArray Head = "<Title>Quillora</Title><VersionText>v8.1</VersionText>";

// What the worker handed to the main thread.
struct Delivery
{
    // Stays false when the callback never came, which tells a check that timed out here from one
    // that ended with a failure.
    bool delivered = false;
    bool onMainThread = false;
    bool failed = false;
    bool available = false;
    QString error;
    int version = 0;
    QString title;
    QString versionText;
    // Value of the first Download item, or empty when the document lists none.
    QString downloadValue;
};

} // namespace

class TestMyUpdater : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A proxy named in the environment could otherwise come between the updater and the local
        // server.
        qunsetenv("http_proxy");
        qunsetenv("HTTP_PROXY");
        QVERIFY(m_server.start());
        // silentServerFailsWithinTheLimit() lowers a limit. Without this reset the lower value
        // would carry over into the tests after it.
        UpdateRequestLimits() = {};
    }

    void cleanup() { m_server.close(); }

    // The number and the flag are expected values for invalid documents too, because the parser
    // leaves in the structure what it had read before it failed. The row without a title is
    // refused, for example, yet 8002 is still there.
    void parseTable_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("versionNumber");
        QTest::addColumn<bool>("showNote");

        const QByteArray v8002 = "<VersionNumber>8002</VersionNumber>";
        QTest::newRow("newer") << document(Head + v8002) << true << 8002 << false;
        // A negative number is accepted; among whole numbers that fit, the table refuses just 0.
        QTest::newRow("signed") << document(Head + "<VersionNumber>-7</VersionNumber>") << true << -7 << false;
        QTest::newRow("blanks around the number")
            << document(Head + "<VersionNumber> 8001 </VersionNumber>") << true << 8001 << false;
        // The good number comes first, so the row shows that an unreadable later one fails the
        // document without wiping the 8002.
        QTest::newRow("decimal number") << document(v8002 + Head + "<VersionNumber>8.1</VersionNumber>") << false
                                        << 8002 << false;
        QTest::newRow("empty number") << document(Head + "<VersionNumber></VersionNumber>") << false << 0 << false;
        // 4294967296 is 2 to the power of 32, one more than 32 bits can hold. It has to be refused
        // as out of range, not cut down to its low bits.
        QTest::newRow("number too large")
            << document(Head + "<VersionNumber>4294967296</VersionNumber>") << false << 0 << false;
        QTest::newRow("no number") << document(Head) << false << 0 << false;
        // A written 0 counts the same as a missing number.
        QTest::newRow("number 0") << document(Head + "<VersionNumber>0</VersionNumber>") << false << 0 << false;
        QTest::newRow("no title") << document("<VersionText>v8.1</VersionText>" + v8002) << false << 8002 << false;
        QTest::newRow("no version text") << document("<Title>Quillora</Title>" + v8002) << false << 8002 << false;
        QTest::newRow("root in other case") << document(Head + v8002, "versioninfo") << false << 0 << false;
        QTest::newRow("other root") << document(Head + v8002, "Versions") << false << 0 << false;
        QTest::newRow("element names keep their case")
            << document("<title>Quillora</title><VersionText>v8.1</VersionText>" + v8002) << false << 8002 << false;
        // The flag takes the word true in upper, lower or mixed case, with blanks around it, or a
        // number other than 0, even a negative one.
        for (const char *text : {"TRUE", "true", "1", "-5", " True "})
            QTest::addRow("ShowNote %s", text)
                << document(Head + v8002 + "<ShowNote>" + text + "</ShowNote>") << true << 8002 << true;
        // The leading 1 turns the flag on first. Otherwise the expected false could simply be the
        // default, and the row would prove nothing.
        for (const char *text : {"0", "False", "false"})
            QTest::addRow("ShowNote %s", text)
                << document(Head + v8002 + "<ShowNote>1</ShowNote><ShowNote>" + text + "</ShowNote>") << true << 8002
                << false;
        // A word that is neither a truth value nor a number fails the whole document rather than
        // counting as false.
        QTest::newRow("ShowNote yes") << document(Head + v8002 + "<ShowNote>yes</ShowNote>") << false << 8002 << false;
        // Neither an unknown element with children of its own nor an XML comment makes the
        // document invalid.
        QTest::newRow("unknown elements skipped")
            << document("<Extra a=\"1\"><VersionNumber>1</VersionNumber></Extra><!-- note -->" + Head + v8002
                        + "<Mirror>x</Mirror>")
            << true << 8002 << false;
        QTest::newRow("repeated scalar overwrites")
            << document(Head + "<VersionNumber>8005</VersionNumber>" + v8002) << true << 8002 << false;
        QTest::newRow("malformed") << QByteArray("<VersionInfo><Title>Quillora</Title>") << false << 0 << false;
        // The plus binds tighter than the stream operator, so the stray tag becomes part of the
        // document. All values are read by then, but the result is still false.
        QTest::newRow("garbage after the root") << document(Head + v8002) + "<x>" << false << 8002 << false;
        QTest::newRow("empty") << QByteArray() << false << 0 << false;
        QTest::newRow("not xml") << QByteArray("{\"VersionNumber\": 8002}") << false << 0 << false;
    }

    void parseTable()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, valid);
        QFETCH(int, versionNumber);
        QFETCH(bool, showNote);
        TMyVersionInfo info;
        QCOMPARE(ParseVersionInfoDocument(info, xml), valid);
        QCOMPARE(info.VersionNumber, versionNumber);
        QCOMPARE(info.ShowNote, showNote);
    }

    void listsKeepOrderAndRepeatedListsAppend()
    {
        // The item names a, b, c, d and i differ on purpose: items are told by their place in a
        // list, not by name. The two Download lists hold 3 and 1 items, which makes 4 in one list,
        // in document order.
        const QByteArray xml = document(Head + "<VersionNumber>8002</VersionNumber>"
                                        + "<Download><a language=\"German\" value=\"https://x/de\"/>"
                                          "<b language=\"English\" value=\"https://x/en\"/><c/></Download>"
                                          "<Changes><i language=\"English\" value=\"https://x/h\"/></Changes>"
                                          "<Download><d language=\"English\" value=\"https://x/en2\"/></Download>");
        TMyVersionInfo info;
        QVERIFY(ParseVersionInfoDocument(info, xml));
        QCOMPARE(info.Download.Count(), 4);
        QCOMPARE(info.Download.Items(0).Language, QStringLiteral("German"));
        QCOMPARE(info.Download.Items(1).Value, QStringLiteral("https://x/en"));
        // An item without attributes is kept with empty texts, so the indexes of the items after
        // it do not shift.
        QCOMPARE(info.Download.Items(2).Language, QString());
        QCOMPARE(info.Download.Items(2).Value, QString());
        QCOMPARE(info.Download.Items(3).Value, QStringLiteral("https://x/en2"));
        QCOMPARE(info.Changes.Count(), 1);
        QCOMPARE(info.Note.Count(), 0);
        info.ClearState();
        QCOMPARE(info.Download.Count(), 0);
        QCOMPARE(info.VersionNumber, 0);
    }

    void comparesWithTheProgramsVersion_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("available");
        // The numbers are fixed, while check() compares with ProgramVersionNumber. They fit as
        // long as that constant is 8001; at 8002 the first row would no longer be an update.
        QTest::newRow("above") << 8002 << true;
        QTest::newRow("equal") << 8001 << false;
        QTest::newRow("below") << 7000 << false;
    }

    void comparesWithTheProgramsVersion()
    {
        QFETCH(int, version);
        QFETCH(bool, available);
        m_server.answer(200, document(Head + "<VersionNumber>" + QByteArray::number(version) + "</VersionNumber>"));
        const Delivery result = check(m_server.url());
        QVERIFY(result.delivered);
        QVERIFY(result.onMainThread);
        QVERIFY(!result.failed);
        QCOMPARE(result.available, available);
        QCOMPARE(result.version, version);
        QVERIFY(result.error.isEmpty());
        // The leading line break ties the match to the start of a header line, so the text cannot
        // match inside another header.
        QVERIFY(m_server.requests().first().contains("\r\nContent-Type: application/atom+xml"));
    }

    void failedDownloadsAndDocuments_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The error text tells the two kinds of failure apart: a failed transfer fills it, a
        // document that cannot be used leaves it empty.
        QTest::addColumn<bool>("hasError");
        QTest::newRow("empty body") << 200 << QByteArray() << false;
        // The body is a valid, newer document, so this row shows that the status alone decides.
        QTest::newRow("not found") << 404 << document(Head + "<VersionNumber>8002</VersionNumber>") << true;
        QTest::newRow("malformed") << 200 << QByteArray("<VersionInfo><Title>Quillora</Title><Vers") << false;
        QTest::newRow("no new version text") << 200 << document("<VersionNumber>8002</VersionNumber>") << false;
    }

    void failedDownloadsAndDocuments()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, hasError);
        m_server.answer(status, body);
        const Delivery result = check(m_server.url());
        QVERIFY(result.delivered);
        QVERIFY(result.failed);
        QVERIFY(!result.available);
        QCOMPARE(!result.error.isEmpty(), hasError);
    }

    // A version document is small: a longer answer fails the check without
    // being kept, and every text of a document within the limit comes out
    // bounded, whatever length the server gave it.
    void longAnswersAreBounded_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("titleChars");
        QTest::addColumn<int>("versionChars");
        QTest::addColumn<int>("valueChars");
        const QByteArray v8002 = "<VersionNumber>8002</VersionNumber>";
        // 900 x 1024 is 921600 bytes. With the tags around it the document stays below 1 MB
        // (1048576 bytes), so it is read and its texts are cut.
        const QByteArray longText(900 * 1024, 'T');
        QTest::newRow("2 MB title") << document("<Title>" + QByteArray(2 * 1024 * 1024, 'T') + "</Title>" + v8002
                                                + "<VersionText>v8.1</VersionText>")
                                    << true << 0 << 0 << 0;
        // The title and version text come before the padding and are valid, yet their expected
        // lengths are 0: an answer that is too long leaves none of its values behind.
        QTest::newRow("document padded beyond 1 MB")
            << document(Head + v8002 + "<Pad>" + QByteArray(1024 * 1024, ' ') + "</Pad>") << true << 0 << 0 << 0;
        QTest::newRow("900 KB title") << document("<Title>" + longText + "</Title>" + v8002
                                                  + "<VersionText>v8.1</VersionText>")
                                      << false << int(MaxVersionTitleChars) << 4 << 0;
        // The version text is cut at the same length as the title.
        QTest::newRow("900 KB version text")
            << document("<Title>Quillora</Title>" + v8002 + "<VersionText>" + longText + "</VersionText>") << false << 8
            << int(MaxVersionTitleChars) << 0;
        QTest::newRow("900 KB address") << document(Head + v8002 + "<Download><item language=\"English\" value=\""
                                                    + longText + "\"/></Download>")
                                        << false << 8 << 4 << int(MaxLanguageValueChars);
    }

    void longAnswersAreBounded()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, failed);
        QFETCH(int, titleChars);
        QFETCH(int, versionChars);
        QFETCH(int, valueChars);
        m_server.answer(200, body);
        const Delivery result = check(m_server.url());
        QVERIFY(result.delivered);
        QCOMPARE(result.failed, failed);
        // Unlike a malformed document, an answer over the limit does report an error text.
        QCOMPARE(!result.error.isEmpty(), failed);
        QCOMPARE(result.title.size(), titleChars);
        QCOMPARE(result.versionText.size(), versionChars);
        QCOMPARE(result.downloadValue.size(), valueChars);
    }

    void closedPortAndNoAddressFail()
    {
        Delivery result
            = check(QStringLiteral("http://127.0.0.1:%1/versions/quillora.xml").arg(HttpTestServer::closedPort()));
        QVERIFY(result.delivered);
        QVERIFY(result.failed);
        QVERIFY(!result.error.isEmpty());
        // Without an address the check still delivers a failure, but with no error text, unlike
        // the refused connection above.
        result = check(QString());
        QVERIFY(result.delivered);
        QVERIFY(result.failed);
        QVERIFY(result.error.isEmpty());
    }

    // A server that takes the request and never answers: the check fails
    // within the limit, the window's loop runs meanwhile, and the next check
    // is answered.
    void silentServerFailsWithinTheLimit()
    {
        UpdateRequestLimits().totalMs = 800;
        m_server.setMode(HttpTestServer::Mode::Silent);
        // At 50 ms a tick, the 800 ms limit leaves room for about 16. Asking for 5 allows for a
        // slow machine and still fails if the main thread was blocked.
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(50);
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start();
        QElapsedTimer clock;
        clock.start();
        Delivery result = check(m_server.url());
        QVERIFY(result.delivered);
        QVERIFY(result.failed);
        QVERIFY(!result.error.isEmpty());
        // Far above the 800 ms limit, but below the 30 seconds check() waits, so a limit that is
        // not applied shows up here.
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));

        m_server.answer(200, document(Head + "<VersionNumber>8002</VersionNumber>"));
        result = check(m_server.url());
        QVERIFY(!result.failed);
        QVERIFY(result.available);
        // One request for the silent check and one for the answered check, so neither was
        // repeated.
        QCOMPARE(m_server.requests().size(), 2);
    }

    // The proxy rules: address and port only with a proxy named, a login
    // only with a user name.
    void proxyRules_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("authenticate");
        QTest::addColumn<bool>("loginSent");
        QTest::newRow("login") << QStringLiteral("walker") << true << true;
        QTest::newRow("no user") << QString() << true << false;
        QTest::newRow("authentication off") << QStringLiteral("walker") << false << false;
    }

    void proxyRules()
    {
        QFETCH(QString, user);
        QFETCH(bool, authenticate);
        QFETCH(bool, loginSent);
        m_server.answer(200, document(Head + "<VersionNumber>8002</VersionNumber>"));
        // Names under .invalid never resolve, so the check can succeed only if the request goes to
        // the test server as its proxy.
        const Delivery result
            = check(QStringLiteral("http://updates.invalid/versions/quillora.xml"), [&](TMyUpdater &u) {
                  u.UseProxy = true;
                  u.ProxyAddress = QStringLiteral("127.0.0.1");
                  u.ProxyPort = m_server.port();
                  u.UseProxyAuthentication = authenticate;
                  u.ProxyUserName = user;
                  u.ProxyPassword = QStringLiteral("secret");
              });
        QVERIFY(!result.failed);
        const QByteArray sent = m_server.requests().first();
        // A proxy gets the full address in the request line; a server asked directly gets just the
        // path, as in proxyWithoutAddressGoesDirect().
        QVERIFY(sent.startsWith("GET http://updates.invalid/versions/quillora.xml"));
        // The very first request is looked at, so the login must go out without waiting for the
        // proxy to ask for it.
        QCOMPARE(sent.contains("Proxy-Authorization: Basic"), loginSent);
    }

    void proxyWithoutAddressGoesDirect()
    {
        m_server.answer(200, document(Head + "<VersionNumber>8002</VersionNumber>"));
        const Delivery result = check(m_server.url(), [](TMyUpdater &u) { u.UseProxy = true; });
        QVERIFY(!result.failed);
        QVERIFY(m_server.requests().first().startsWith("GET /versions/quillora.xml"));
    }

private:
    // Runs one complete check and returns what arrived. If nothing arrives in time the test is
    // marked as failed and delivered stays false, so callers verify that field first.
    Delivery check(const QString &url, const std::function<void(TMyUpdater &)> &prepare = {})
    {
        Delivery result;
        auto *updater = new TMyUpdater;
        updater->FetchVersionInfo = true;
        updater->CurrentVersion = ProgramVersionNumber;
        updater->InfoUrl = url;
        // Runs after the defaults and before the thread starts, so a test can override any field
        // while no other thread uses the updater.
        if (prepare)
            prepare(*updater);
        // The callback takes over the updater and deletes it on return, so whatever a test needs
        // is copied out here.
        updater->OnVersionInfoReceived = [&result](TMyUpdater *u) {
            const std::unique_ptr<TMyUpdater> owned(u);
            result.delivered = true;
            result.onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            result.failed = u->CheckFailed;
            result.available = u->UpdateAvailable;
            result.error = u->ErrorText;
            result.version = u->ParsedInfo.VersionNumber;
            result.title = u->ParsedInfo.Title;
            result.versionText = u->ParsedInfo.VersionText;
            if (u->ParsedInfo.Download.Count() > 0)
                result.downloadValue = u->ParsedInfo.Download.Items(0).Value;
        };
        auto *thread = new TInfoDownloadThread;
        thread->Updater = updater;
        thread->start();
        // On failure the macro executes a plain return, which does not compile in a function that
        // returns a Delivery. The lambda takes that return, and the macro goes on processing
        // events while it waits.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result.delivered, 30000); }();
        return result;
    }

    HttpTestServer m_server;
};

// No test needs a window, so a core application is enough and no display is required.
QTEST_GUILESS_MAIN(TestMyUpdater)
#include "tst_myupdater.moc"
