// The SMTP sender against a local aiosmtpd server: what arrives, how each
// kind of failure is told apart, and the header and address rules.

#include "platform/net/Smtp.h"
#include "platform/net/tests/SmtpTestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using net::SmtpResult;
using net::SmtpStage;

// outcomes_data() carries both types as table columns and QFETCH reads them back by type, which
// works through their metatypes.
Q_DECLARE_METATYPE(net::SmtpResult)
Q_DECLARE_METATYPE(QList<net::SmtpStage>)

namespace {

const QString Login = QStringLiteral("diarist");
const QString Password = QStringLiteral("s3cret pass");

// Returns the full path to put in a message's attachment list. The QFile closes when the function
// ends, so its buffered bytes are on disk before SendMail() reads them. An open error is not
// reported here; the caller still gets the path and SendMail() meets the missing file.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// Collects what SendMail() reports while it runs. Nothing resets the lists, so a Recorded passed
// to two sends holds the events of both.
struct Recorded
{
    QList<SmtpStage> stages;
    QStringList replies;
    // The handlers keep a pointer to this object, so it has to stay where it is and outlive the
    // SendMail() call that gets them.
    net::SmtpEvents events()
    {
        net::SmtpEvents e;
        e.stage = [this](SmtpStage stage) { stages.append(stage); };
        e.reply = [this](const QString &line) { replies.append(line); };
        return e;
    }
};

// A complete message with one recipient and no attachment. Tests start from it and change just the
// fields they are about, so a failure points at the changed field.
net::MailMessage simpleMessage()
{
    net::MailMessage message;
    message.fromAddress = QStringLiteral("me@example.org");
    message.fromName = QStringLiteral("Me");
    message.recipients = {QStringLiteral("you@example.org")};
    message.subject = QStringLiteral("Quillora");
    message.body = QStringLiteral("Quillora (See Attachment)");
    message.date = QDateTime::currentDateTime();
    return message;
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first to fill the rows
// for the slot of the same name. The helpers above the slots section are not slots, so they are
// not run as tests.
class TestSmtp : public QObject
{
    Q_OBJECT

private:
    // Holds the certificate and key files for as long as the test object lives; the folder is
    // deleted with it.
    QTemporaryDir m_certs;
    QString m_cert;
    QString m_key;
    QString m_otherNameCert;
    QString m_otherNameKey;

    // recipientSplit(), addresses() and badMessageNeverConnects() start no SmtpTestServer and so
    // do without this check.
    void requireServer()
    {
        if (SmtpTestServer::python().isEmpty())
            QSKIP(NoSmtpServerMessage);
    }

    // The settings shared by the tests: no STARTTLS, CA file or login is set here, so each test
    // adds what it needs. The host is given as a number, which is why the matching certificate
    // carries an IP entry and not just a DNS name.
    net::SmtpServer client(int port) const
    {
        net::SmtpServer server;
        server.host = QStringLiteral("127.0.0.1");
        server.port = port;
        server.connectTimeoutMs = 10000;
        server.totalTimeoutMs = 30000;
        return server;
    }

private Q_SLOTS:
    // Qt Test runs this once before the other slots, and a failed check here keeps them from
    // running. The certificate paths are therefore filled in before a test uses them.
    void initTestCase()
    {
        QVERIFY(m_certs.isValid());
        QVERIFY(SmtpTestServer::makeCertificate(m_certs.path(), QStringLiteral("IP:127.0.0.1,DNS:localhost"), &m_cert,
                                                &m_key));
        // A folder of its own keeps the files of the second pair apart from those of the first.
        const QString other = m_certs.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(other));
        QVERIFY(SmtpTestServer::makeCertificate(other, QStringLiteral("DNS:mail.example.org"), &m_otherNameCert,
                                                &m_otherNameKey));
    }

    // Over STARTTLS with a login: envelope, headers, body and both
    // attachments in list order arrive as sent, and the stages come in order.
    void messageArrivesWithAttachments()
    {
        requireServer();
        SmtpTestServer server;
        QVERIFY2(server.start({m_cert, m_key, Login, Password}), qPrintable(server.errorString()));
        QTemporaryDir files;
        const QByteArray first = "{\\rtf1\\ansi second of May\\par}";
        // The length is given because the text holds a zero byte: without it the array would end
        // after "binary". 6 letters, the bytes 00, FF and 01, and 13 characters of " first of May"
        // make 22.
        const QByteArray second("binary\0\xff\x01 first of May", 22);
        net::MailMessage message = simpleMessage();
        message.fromName = QStringLiteral("Anna Diarist");
        message.recipients = {QStringLiteral("one@example.org"), QStringLiteral("two@example.org")};
        message.attachments = {writeFile(files, QStringLiteral("2020-05-02.rtf"), first),
                               writeFile(files, QStringLiteral("2020-05-01.rtf"), second)};
        net::SmtpServer connection = client(server.port());
        connection.requireStartTls = true;
        // The server's own certificate doubles as the CA file, which is enough for the client to
        // trust it. The row "certificate not trusted" in outcomes_data() leaves this out.
        connection.caFile = m_cert;
        connection.login = true;
        connection.userName = Login;
        connection.password = Password;
        Recorded recorded;

        const net::SmtpOutcome outcome = net::SendMail(connection, message, recorded.events());

        QCOMPARE(outcome.result, SmtpResult::Sent);
        QVERIFY2(outcome.detail.isEmpty(), qPrintable(outcome.detail));
        // Comparing the whole list checks the order too, and that no stage is reported twice.
        QCOMPARE(recorded.stages,
                 (QList<SmtpStage>{SmtpStage::Connected, SmtpStage::Authenticated, SmtpStage::Sending}));
        // 220 is the SMTP greeting, so the first recorded line must come from the start of the
        // session. value(0) gives an empty string when nothing was recorded, so the check fails
        // instead of reading past the end.
        QVERIFY(recorded.replies.value(0).startsWith(QLatin1String("220")));
        // The reply lines may end up in front of a user, so the password must not turn up in them
        // as plain text.
        QVERIFY(!recorded.replies.join(QLatin1Char('\n')).contains(Password));
        const QList<QJsonObject> received = server.messages();
        QCOMPARE(received.size(), 1);
        const QJsonObject mail = received.first();
        QVERIFY(mail.value(QLatin1String("tls")).toBool());
        QCOMPARE(mail.value(QLatin1String("mail_from")).toString(), QStringLiteral("me@example.org"));
        // These are the envelope recipients from the RCPT TO commands, which SMTP keeps apart from
        // the To header.
        QCOMPARE(mail.value(QLatin1String("rcpt_tos")).toArray(),
                 QJsonArray({QStringLiteral("one@example.org"), QStringLiteral("two@example.org")}));
        QCOMPARE(mail.value(QLatin1String("subject")).toString(), QStringLiteral("Quillora"));
        QCOMPARE(mail.value(QLatin1String("from_name")).toString(), QStringLiteral("Anna Diarist"));
        QCOMPARE(mail.value(QLatin1String("from_address")).toString(), QStringLiteral("me@example.org"));
        // trimmed() leaves line ends around the body out of the comparison.
        QCOMPARE(mail.value(QLatin1String("body")).toString().trimmed(), QStringLiteral("Quillora (See Attachment)"));
        const QJsonArray attachments = mail.value(QLatin1String("attachments")).toArray();
        QCOMPARE(attachments.size(), 2);
        QCOMPARE(attachments.at(0)[QLatin1String("filename")].toString(), QStringLiteral("2020-05-02.rtf"));
        QCOMPARE(attachments.at(1)[QLatin1String("filename")].toString(), QStringLiteral("2020-05-01.rtf"));
        // The server hands the bytes over as base64 because JSON text cannot hold arbitrary bytes.
        // Decoding them first makes the comparison exact, including the 00 and FF in the second
        // file.
        QCOMPARE(QByteArray::fromBase64(attachments.at(0)[QLatin1String("data")].toString().toLatin1()), first);
        QCOMPARE(QByteArray::fromBase64(attachments.at(1)[QLatin1String("data")].toString().toLatin1()), second);
    }

    // What each server and client set-up ends in, and that nothing arrives
    // unless it ends in Sent.
    void outcomes_data()
    {
        QTest::addColumn<bool>("serverTls");
        QTest::addColumn<bool>("serverLogin");
        QTest::addColumn<bool>("clientTls");
        // Holds a marker, not a path: empty means no CA file, "other name" means the certificate
        // for mail.example.org, and any other text means m_cert. outcomes() turns it into the
        // path.
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<bool>("clientLogin");
        QTest::addColumn<QString>("password");
        QTest::addColumn<SmtpResult>("result");
        QTest::addColumn<QList<SmtpStage>>("stages");
        const QList<SmtpStage> none;
        // The session stood, but the login failed. Connected is expected only once STARTTLS has
        // succeeded where it is asked for, so the rows that fail at TLS expect no stage at all.
        const QList<SmtpStage> connected{SmtpStage::Connected};
        // Without a login there is no Authenticated stage between the two.
        const QList<SmtpStage> sent{SmtpStage::Connected, SmtpStage::Sending};
        // The certificate files are known once the test case has started.
        const QString trusted = QStringLiteral("trusted");
        QTest::newRow("plain, no login") << false << false << false << QString() << false << QString()
                                         << SmtpResult::Sent << sent;
        QTest::newRow("plain login accepted")
            << false << true << false << QString() << true << Password << SmtpResult::Sent
            << QList<SmtpStage>{SmtpStage::Connected, SmtpStage::Authenticated, SmtpStage::Sending};
        // The password is the one thing wrong here: TLS and the certificate are in order, so the
        // failure must be told apart from a failed connection.
        QTest::newRow("login refused") << true << true << true << trusted << true << QStringLiteral("wrong")
                                       << SmtpResult::AuthenticationFailed << connected;
        // The message must not go out without the login that was asked for, even though this
        // server would take it.
        QTest::newRow("login asked, server offers none") << false << false << false << QString() << true << Password
                                                         << SmtpResult::AuthenticationFailed << connected;
        // requireStartTls must not fall back to an unencrypted session when the server does not
        // offer the upgrade.
        QTest::newRow("STARTTLS required, not offered")
            << false << false << true << trusted << false << QString() << SmtpResult::ConnectionFailed << none;
        // The certificate fits the address, but without a CA file nothing vouches for it.
        QTest::newRow("certificate not trusted")
            << true << false << true << QString() << false << QString() << SmtpResult::ConnectionFailed << none;
        // outcomes() gives the client this same certificate as its CA file, so trust is not the
        // problem and the name alone causes the failure.
        QTest::newRow("certificate for another name") << true << false << true << QStringLiteral("other name") << false
                                                      << QString() << SmtpResult::ConnectionFailed << none;
    }
    void outcomes()
    {
        requireServer();
        QFETCH(bool, serverTls);
        QFETCH(bool, serverLogin);
        QFETCH(bool, clientTls);
        QFETCH(QString, caFile);
        QFETCH(bool, clientLogin);
        QFETCH(QString, password);
        QFETCH(SmtpResult, result);
        QFETCH(QList<SmtpStage>, stages);
        // Picks the certificate for both ends, so server and client agree on it and differ just in
        // the name.
        const bool otherName = caFile == QLatin1String("other name");
        SmtpTestServer server;
        SmtpTestServer::Setup setup;
        if (serverTls) {
            setup.certFile = otherName ? m_otherNameCert : m_cert;
            setup.keyFile = otherName ? m_otherNameKey : m_key;
        }
        // A Setup with no login filled in gives a server that offers none, which the row "login
        // asked, server offers none" relies on.
        if (serverLogin) {
            setup.login = Login;
            setup.password = Password;
        }
        QVERIFY2(server.start(setup), qPrintable(server.errorString()));
        net::SmtpServer connection = client(server.port());
        connection.requireStartTls = clientTls;
        // With an empty marker caFile keeps its default, which is the case "certificate not
        // trusted" tests.
        if (!caFile.isEmpty())
            connection.caFile = otherName ? m_otherNameCert : m_cert;
        // The user name is set in every row, but whether a login takes place depends on this flag.
        connection.login = clientLogin;
        connection.userName = Login;
        connection.password = password;
        Recorded recorded;

        const net::SmtpOutcome outcome = net::SendMail(connection, simpleMessage(), recorded.events());

        // QVERIFY2 rather than QCOMPARE, so that a failing row shows the error detail and the
        // server's replies.
        QVERIFY2(outcome.result == result,
                 qPrintable(outcome.detail + QLatin1Char('\n') + recorded.replies.join('\n')));
        QCOMPARE(recorded.stages, stages);
        // The flag and the stages must tell the same story: connected is true exactly when at
        // least one stage was reported.
        QCOMPARE(outcome.connected, !stages.isEmpty());
        QCOMPARE(outcome.detail.isEmpty(), result == SmtpResult::Sent);
        // Asks the server itself, so a message that arrives although the sender reported a failure
        // is caught as well.
        QCOMPARE(server.messages().size(), result == SmtpResult::Sent ? 1 : 0);
    }

    // A server that went away, and one that accepts but never greets: both
    // end as failed connections with libcurl's reason, the silent one within
    // the total timeout.
    void unreachableServers()
    {
        // Starting and stopping a server yields a port number that was just in use and has no
        // listener any more, so the connection is refused.
        requireServer();
        SmtpTestServer gone;
        QVERIFY2(gone.start(), qPrintable(gone.errorString()));
        const int port = gone.port();
        gone.stop();
        net::SmtpOutcome outcome = net::SendMail(client(port), simpleMessage());
        QCOMPARE(outcome.result, SmtpResult::ConnectionFailed);
        QVERIFY2(outcome.detail.contains(QLatin1String("connect"), Qt::CaseInsensitive), qPrintable(outcome.detail));

        // The system completes the TCP handshake for a listening socket by itself. No code here
        // accepts the connection or sends a 220 line, so the client connects and then waits.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        net::SmtpServer connection = client(silent.serverPort());
        // Well below the 10000 ms connect timeout set in client(), so this is the limit that has
        // to end the wait.
        connection.totalTimeoutMs = 1500;
        QElapsedTimer clock;
        clock.start();
        outcome = net::SendMail(connection, simpleMessage());
        QCOMPARE(outcome.result, SmtpResult::ConnectionFailed);
        QVERIFY2(outcome.detail.contains(QLatin1String("timeout"), Qt::CaseInsensitive), qPrintable(outcome.detail));
        // Leaves slack above 1500 ms for a slow machine, yet ending by the 10000 ms connect
        // timeout or the usual 30000 ms total would still fail the check.
        QVERIFY(clock.elapsed() < 10000);
    }

    // CR and LF in the subject or the sender's name add no header and no
    // recipient; a name outside ASCII arrives intact.
    void headerInjection_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("arrivedSubject");
        QTest::addColumn<QString>("arrivedName");
        // CR and LF together turn into one blank, so the Bcc text stays part of the subject line.
        QTest::newRow("Bcc in the subject")
            << QStringLiteral("Quillora\r\nBcc: thief@example.net") << QStringLiteral("Anna")
            << QStringLiteral("Quillora Bcc: thief@example.net") << QStringLiteral("Anna");
        // A whole run of line breaks becomes a single blank: the four characters before "body"
        // leave one. An empty line let through would have ended the headers.
        QTest::newRow("header in the name")
            << QStringLiteral("Quillora") << QStringLiteral("Anna\nX-Injected: yes\r\n\r\nbody")
            << QStringLiteral("Quillora") << QStringLiteral("Anna X-Injected: yes body");
        QTest::newRow("name outside ASCII")
            << QStringLiteral("Tagebuch für Jürgen") << QStringLiteral("Jürgen Größ, Köln")
            << QStringLiteral("Tagebuch für Jürgen") << QStringLiteral("Jürgen Größ, Köln");
        // In an address header a bare comma separates addresses, and quotes and backslashes have a
        // meaning of their own, so the name must be quoted and escaped to arrive unchanged.
        QTest::newRow("quotes and comma") << QStringLiteral("Quillora") << QStringLiteral("Smith, \"Anna\" \\ A.")
                                          << QStringLiteral("Quillora") << QStringLiteral("Smith, \"Anna\" \\ A.");
    }
    void headerInjection()
    {
        requireServer();
        QFETCH(QString, subject);
        QFETCH(QString, name);
        QFETCH(QString, arrivedSubject);
        QFETCH(QString, arrivedName);
        SmtpTestServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        net::MailMessage message = simpleMessage();
        message.subject = subject;
        message.fromName = name;

        QCOMPARE(net::SendMail(client(server.port()), message).result, SmtpResult::Sent);

        const QList<QJsonObject> received = server.messages();
        QCOMPARE(received.size(), 1);
        const QJsonObject mail = received.first();
        // The complete list is compared, so an added header fails the test whatever its name, and
        // so does a repeated one. Lower case and sorting make spelling and order irrelevant.
        QStringList names;
        for (const QJsonValue &header : mail.value(QLatin1String("header_names")).toArray())
            names.append(header.toString().toLower());
        names.sort();
        QCOMPARE(names,
                 (QStringList{QStringLiteral("content-type"), QStringLiteral("date"), QStringLiteral("from"),
                              QStringLiteral("message-id"), QStringLiteral("mime-version"), QStringLiteral("subject"),
                              QStringLiteral("to")}));
        // An injected Bcc could also show up as a further envelope recipient, so that list is
        // checked too.
        QCOMPARE(mail.value(QLatin1String("rcpt_tos")).toArray(), QJsonArray({QStringLiteral("you@example.org")}));
        QCOMPARE(mail.value(QLatin1String("subject")).toString(), arrivedSubject);
        QCOMPARE(mail.value(QLatin1String("from_name")).toString(), arrivedName);
        QCOMPARE(mail.value(QLatin1String("from_address")).toString(), QStringLiteral("me@example.org"));
    }

    void recipientSplit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("recipients");
        const QString a = QStringLiteral("a@example.org");
        const QString b = QStringLiteral("b@example.org");
        QTest::newRow("one") << a << QStringList{a};
        QTest::newRow("comma and blank") << QStringLiteral("a@example.org, b@example.org") << QStringList{a, b};
        QTest::newRow("semicolons, blanks around")
            << QStringLiteral("  a@example.org ;b@example.org  ") << QStringList{a, b};
        // Once there is a comma, semicolons no longer split. The first piece therefore stays
        // whole, and CheckedAddress() refuses such a piece, as the row "still a list" in
        // addresses_data() shows.
        QTest::newRow("both: commas win") << QStringLiteral("a@example.org;x@example.org, b@example.org")
                                          << QStringList{QStringLiteral("a@example.org;x@example.org"), b};
        QTest::newRow("trailing separator") << QStringLiteral("a@example.org;") << QStringList{a};
        // Splitting at the four commas gives five pieces, of which one is left after trimming and
        // dropping the empty ones.
        QTest::newRow("empty pieces") << QStringLiteral(", a@example.org,, ,") << QStringList{a};
        QTest::newRow("blank") << QStringLiteral("   ") << QStringList{};
    }
    void recipientSplit()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, recipients);
        QCOMPARE(net::SplitRecipients(text), recipients);
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        // An empty string means that the address is refused.
        QTest::addColumn<QString>("checked");
        QTest::newRow("plain") << QStringLiteral("anna@example.org") << QStringLiteral("anna@example.org");
        QTest::newRow("trimmed") << QStringLiteral("\t anna@example.org ") << QStringLiteral("anna@example.org");
        // The domain needs no dot.
        QTest::newRow("local host") << QStringLiteral("root@localhost") << QStringLiteral("root@localhost");
        QTest::newRow("no at") << QStringLiteral("anna.example.org") << QString();
        QTest::newRow("no domain") << QStringLiteral("anna@") << QString();
        QTest::newRow("no local part") << QStringLiteral("@example.org") << QString();
        QTest::newRow("inner blank") << QStringLiteral("an na@example.org") << QString();
        // Put into a RCPT TO command as it stands, the text after the line break would be read as
        // a second command.
        QTest::newRow("line break") << QStringLiteral("anna@example.org\r\nRCPT TO:<x@y>") << QString();
        QTest::newRow("angle brackets") << QStringLiteral("<anna@example.org>") << QString();
        QTest::newRow("still a list") << QStringLiteral("a@example.org;b@example.org") << QString();
    }
    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, checked);
        // value_or() turns a refusal into an empty string, so one column serves both cases. No row
        // expects an empty address to be accepted.
        QCOMPARE(net::CheckedAddress(address).value_or(QString()), checked);
    }

    // A message that cannot be sent as it stands fails before any connection.
    void badMessageNeverConnects()
    {
        // Listening is enough to notice an attempt: a connection would wait in the queue until
        // waitForNewConnection() looks.
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        net::MailMessage message = simpleMessage();
        // Two addresses in one entry, as if the text had not gone through SplitRecipients().
        message.recipients = {QStringLiteral("a@example.org;b@example.org")};
        Recorded recorded;
        net::SmtpOutcome outcome = net::SendMail(client(listener.serverPort()), message, recorded.events());
        QCOMPARE(outcome.result, SmtpResult::Failed);
        // The detail has to name the offending entry, so that the user can find it.
        QVERIFY(outcome.detail.contains(QLatin1String("a@example.org;b@example.org")));
        message = simpleMessage();
        message.attachments = {QStringLiteral("/nonexistent/2020-01-01.rtf")};
        outcome = net::SendMail(client(listener.serverPort()), message, recorded.events());
        QCOMPARE(outcome.result, SmtpResult::Failed);
        QVERIFY(outcome.detail.contains(QLatin1String("2020-01-01.rtf")));
        // The same Recorded went through both sends, so this covers the bad address and the
        // missing file.
        QVERIFY(recorded.replies.isEmpty());
        // Waits up to 200 ms for a connection from either send; false means that none came.
        QVERIFY(!listener.waitForNewConnection(200));
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc file has to be included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSmtp)
#include "tst_smtp.moc"
