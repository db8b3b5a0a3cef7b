/*
 * Checks net::HttpGet against a server in the same process: answers, the time limit, refused
 * addresses, the proxy and certificate checks. init() restarts the shared server before each data
 * row and cleanup() closes it, so requests() holds only what that row sent. A test sets up the
 * server, fills in a request and calls getWhileServing(), which keeps the server's event loop
 * turning while a second thread waits in HttpGet.
 */
#include "platform/net/Http.h"
#include "platform/net/tests/HttpTestServer.h"
#include "platform/net/tests/SmtpTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

// The request runs on a thread of its own while this one serves it.
net::HttpResponse getWhileServing(const net::HttpRequest &request)
{
    net::HttpResponse response;
    // Set after the response is stored, so the loop below ends only when the result is complete.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        response = net::HttpGet(request);
        done = true;
    });
    // Simply joining here would leave the server's sockets unserved, and the request could end
    // only by its timeout.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    return response;
}

} // namespace

class TestHttp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The environment names a proxy port nobody listens on, so a request that followed it would
    // fail instead of passing unnoticed.
    void init()
    {
        // The proxy of a request is what it names, never the environment's.
        qputenv("http_proxy", "127.0.0.1:" + QByteArray::number(HttpTestServer::closedPort()));
        QVERIFY(m_server.start());
    }

    void cleanup()
    {
        // listen() fails on a server that is still listening, so the next init() depends on this.
        m_server.close();
        qunsetenv("http_proxy");
    }

    void answersGiveStatusBodyAndError_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("document") << 200 << QByteArray("<VersionInfo/>") << QString();
        QTest::newRow("empty body") << 200 << QByteArray() << QString();
        // An error status still delivers its body; the error text is the status line as serve()
        // builds it.
        QTest::newRow("not found") << 404 << QByteArray("gone") << QStringLiteral("HTTP/1.1 404 Not Found");
    }

    void answersGiveStatusBodyAndError()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        m_server.answer(status, body);
        net::HttpRequest request;
        request.url = m_server.url();
        request.contentType = "application/atom+xml";
        const net::HttpResponse response = getWhileServing(request);
        QCOMPARE(response.status, status);
        QCOMPARE(response.body, body);
        QCOMPARE(response.error, error);
        QVERIFY(!response.timedOut);
        // One entry shows that the request was not repeated, also after a 404.
        QCOMPARE(m_server.requests().size(), 1);
        const QByteArray sent = m_server.requests().first();
        QVERIFY(sent.startsWith("GET /versions/quillora.xml HTTP/1.1"));
        QVERIFY(sent.contains("\r\nContent-Type: application/atom+xml"));
    }

    void silentServerEndsWithinTheLimit()
    {
        m_server.setMode(HttpTestServer::Mode::Silent);
        net::HttpRequest request;
        request.url = m_server.url();
        // Far below the 10 seconds allowed further down, which leave room for a slow machine and
        // still show that the call ended by its limit.
        request.totalTimeoutMs = 700;
        QElapsedTimer clock;
        clock.start();
        const net::HttpResponse response = getWhileServing(request);
        QVERIFY(response.timedOut);
        QCOMPARE(response.status, 0);
        QVERIFY(!response.error.isEmpty());
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        // The request did reach the server, so the time ran out while waiting for the answer and
        // not while connecting.
        QCOMPARE(m_server.requests().size(), 1);
    }

    void closedPortFails()
    {
        net::HttpRequest request;
        request.url = QStringLiteral("http://127.0.0.1:%1/versions/quillora.xml").arg(HttpTestServer::closedPort());
        const net::HttpResponse response = getWhileServing(request);
        QCOMPARE(response.status, 0);
        // A refused connection must be told apart from a timeout, though both give status 0.
        QVERIFY(!response.timedOut);
        QVERIFY(!response.error.isEmpty());
    }

    void otherSchemesAreNoRequest_data()
    {
        QTest::addColumn<QString>("url");
        // This file can be read on a Unix system. Fetching it would also leave the status at 0, so
        // the check for an error text is what shows the scheme was refused.
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd");
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/x");
        QTest::newRow("no host") << QStringLiteral("http:///x");
        QTest::newRow("empty") << QString();
    }

    void otherSchemesAreNoRequest()
    {
        QFETCH(QString, url);
        net::HttpRequest request;
        request.url = url;
        // Called on this thread, since no row sends anything to m_server.
        const net::HttpResponse response = net::HttpGet(request);
        QCOMPARE(response.status, 0);
        QVERIFY(!response.error.isEmpty());
    }

    // The proxy is asked for the whole address, and a proxy login goes with
    // the first request.
    void proxyGetsTheAddressAndTheLogin()
    {
        m_server.answer(200, "<VersionInfo/>");
        net::HttpRequest request;
        // Names under .invalid never resolve, so a 200 can only have come through the proxy.
        request.url = QStringLiteral("http://updates.invalid/versions/quillora.xml");
        request.proxy.host = QStringLiteral("127.0.0.1");
        // The test server can stand in for a proxy because serve() answers whatever address the
        // request line names.
        request.proxy.port = m_server.port();
        request.proxy.userName = QStringLiteral("walker");
        // The leading and the inner blank must both survive into the encoded login.
        request.proxy.password = QStringLiteral(" pass word");
        const net::HttpResponse response = getWhileServing(request);
        QCOMPARE(response.status, 200);
        QCOMPARE(m_server.requests().size(), 1);
        const QByteArray sent = m_server.requests().first();
        QVERIFY(sent.startsWith("GET http://updates.invalid/versions/quillora.xml HTTP/1.1"));
        const QByteArray login = "\r\nProxy-Authorization: Basic " + QByteArray("walker: pass word").toBase64();
        QVERIFY(sent.contains(login));
    }

    void proxyWithoutUserSendsNoLogin()
    {
        m_server.answer(200, "<VersionInfo/>");
        net::HttpRequest request;
        request.url = QStringLiteral("http://updates.invalid/versions/quillora.xml");
        request.proxy.host = QStringLiteral("127.0.0.1");
        request.proxy.port = m_server.port();
        // A password alone, with userName left unset, must not produce a login header.
        request.proxy.password = QStringLiteral("secret");
        QCOMPARE(getWhileServing(request).status, 200);
        QVERIFY(!m_server.requests().first().contains("Proxy-Authorization"));
    }

    // An https server is trusted only with a root the client knows and the
    // name it was asked by.
    void httpsVerifiesTheCertificate_data()
    {
        QTest::addColumn<QString>("altNames");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<int>("status");
        QTest::newRow("trusted, its name") << QStringLiteral("IP:127.0.0.1") << true << 200;
        QTest::newRow("unknown root") << QStringLiteral("IP:127.0.0.1") << false << 0;
        QTest::newRow("another name") << QStringLiteral("DNS:updates.invalid") << true << 0;
    }

    void httpsVerifiesTheCertificate()
    {
        QFETCH(QString, altNames);
        QFETCH(bool, trusted);
        QFETCH(int, status);
        // Must outlive the request, because the client is given caFile as a path into this folder.
        QTemporaryDir folder;
        QString certFile;
        QString keyFile;
        QVERIFY(SmtpTestServer::makeCertificate(folder.path(), altNames, &certFile, &keyFile));
        // Comes after init(), whose start() clears any certificate. It also fails when Qt has no
        // TLS support.
        QVERIFY(m_server.useTls(certFile, keyFile));
        m_server.answer(200, "<VersionInfo/>");
        net::HttpRequest request;
        request.url = QStringLiteral("https://127.0.0.1:%1/versions/quillora.xml").arg(m_server.port());
        // A self-signed certificate is its own root, so the server's file serves as the client's
        // list of roots.
        if (trusted)
            request.caFile = certFile;
        const net::HttpResponse response = getWhileServing(request);
        QCOMPARE(response.status, status);
        QCOMPARE(response.error.isEmpty(), status == 200);
        // A failed handshake must hand over nothing of the page the server had ready.
        QCOMPARE(response.body.isEmpty(), status != 200);
    }

private:
    HttpTestServer m_server;
};

// Supplies the QCoreApplication that the sockets and processEvents() need, without a display.
QTEST_GUILESS_MAIN(TestHttp)
#include "tst_http.moc"
