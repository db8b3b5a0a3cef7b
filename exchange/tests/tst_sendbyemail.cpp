// The Send by Email dialog on an open diary against a local SMTP server:
// what arrives, what the log tells for each kind of failure, the settings it
// refuses, and what it keeps of the password.

#include "../../records/tests/RecordsTestEnv.h"
#include "ExportTestData.h"

#include "exchange/SendByEmailForm.h"
#include "platform/net/tests/SmtpTestServer.h"
#include "platform/richtext/Rtf.h"
#include "platform/vcl/MessageBox.h"
#include "records/DiaryTree.h"
#include "settings/OptionsForm.h"
#include "settings/Registry_functions.h"
#include "settings/SmallGroups.h"
#include "shell/Localization_functions.h"

#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Drives the real dialog through its widgets and checks both ends: the log it shows and the
// messages the local server recorded. One diary with a folder and three entries is built once and
// shared by the tests, while settings, server and dialog are set up anew for each. A test first
// fills the global OptionsFrm->Email, then opens the dialog, then clicks Send or Close; settings
// changed after opening would not reach the boxes. The helpers for filling, opening, sending and
// comparing logs carry these steps.
const QString Login = QStringLiteral("anna");
const QString Password = QStringLiteral("pa55 word");
// Any one line in the log where the sender's reason stands.
const QString Reason = QStringLiteral("<reason>");

// The missing time makes it the start of the day. Only the date matters for the expected file
// names: day(5, 1) leads to 2020-05-01.rtf.
QDateTime day(int month, int d)
{
    return QDateTime(QDate(2020, month, d), QTime());
}

// Reduces an RTF file to its non-blank text runs, trimmed and in document order, so that the
// comparison does not depend on formatting or on spaces around links. Entry 11, for example, gives
// "Hello mail", "see the other entry" and "the web".
QStringList textsOf(const QByteArray &rtf)
{
    QStringList texts;
    richtext::Rtf::read(rtf).visitItems([&](const richtext::Item &item) {
        if (item.kind == richtext::ItemKind::Text && !item.text.trimmed().isEmpty())
            texts.append(item.text.trimmed());
    });
    return texts;
}

// Looks in the current temporary folder, so the result is meaningful only after initTestCase has
// pointed TMPDIR to the folder of this test.
QStringList leftoverMailFolders()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("quillora-mail-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

// The diary environment lives from initTestCase to cleanupTestCase; the server and the dialog last
// for one data row and are removed in cleanup, also when a check has ended the test early.
class TestSendByEmail : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordsTestEnv> m;
    std::unique_ptr<SmtpTestServer> server;
    QTemporaryDir m_ownTemp;
    QTemporaryDir certs;
    QString cert;
    QString key;
    // Turns null by itself when the dialog is destroyed. The tests use this to see that it has
    // closed, and cleanup can delete through it in either case.
    QPointer<TSendByEmailFrm> form;

    void requireServer()
    {
        if (SmtpTestServer::python().isEmpty())
            QSKIP(NoSmtpServerMessage);
    }

    // The stored settings of a working set-up against the test server.
    void useServer(const SmtpTestServer::Setup &setup, bool ssl, bool authentication)
    {
        // The server has to be running before the settings are filled, since they take the port
        // from it.
        server = std::make_unique<SmtpTestServer>();
        QVERIFY2(server->start(setup), qPrintable(server->errorString()));
        fillSettings(server->port(), ssl, authentication);
    }

    // Leaves CAFile alone: init has emptied it, and tests that use TLS set it themselves
    // afterwards. The two recipients share one string, separated by a comma and a blank, so the
    // sender has to split and trim it.
    static void fillSettings(int port, bool ssl, bool authentication)
    {
        settings::EmailSettings &email = OptionsFrm->Email;
        email.Host = QStringLiteral("127.0.0.1");
        email.Port = port;
        email.UserID = Login;
        email.UserPassword = Password;
        email.RememberPassword = true;
        email.FromAddress = QStringLiteral("anna@example.org");
        email.ToAddress = QStringLiteral("one@example.org, two@example.org");
        email.SSLConnection = ssl;
        email.Authentication = authentication;
    }

    // Entries `selected` selected in this order, `open` open in the editor.
    void openDialog(const QList<int> &selected, const QString &open)
    {
        // The tree is reloaded first, as the nodes to select are looked up in it by id.
        m->reload(open);
        TDiaryTree *tree = m->view.dxTreeDiary;
        tree->SetMultiSelect(true);
        // The first node replaces whatever was selected and the others extend it, so the list
        // order becomes the selection order. An empty list leaves the selection as the reload made
        // it.
        for (int i = 0; i < selected.size(); ++i) {
            if (i == 0)
                tree->SelectOnly(TreeNode(selected.at(i)));
            else
                tree->AddToSelection(TreeNode(selected.at(i)));
        }
        // Set after selecting, so that the open entry is the one asked for whatever the selection
        // steps did.
        m->view.CurrentEntryID = open;
        form = new TSendByEmailFrm;
        form->show();
    }

    // Sends and gives the log as it stands when Send returns.
    QStringList send()
    {
        // Sending runs inside the click, so the log is complete when it returns. After a success
        // the dialog is destroyed soon after, hence the log is read at once; if it is already
        // gone, the marker makes the comparison fail instead of a null pointer being used.
        form->sendButton->click();
        return form ? form->logMemo->toPlainText().split(QLatin1Char('\n')) : QStringList{QStringLiteral("<gone>")};
    }

    // A line equal to Reason accepts any non-blank text, because the wording comes from the server
    // or the network layer; the other lines must match exactly. A differing size ends the helper
    // before the loop, which keeps the index within both lists.
    static void compareLog(const QStringList &actual, const QStringList &expected)
    {
        QCOMPARE(actual.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            if (expected.at(i) == Reason)
                QVERIFY2(!actual.at(i).trimmed().isEmpty(), "the reason is missing");
            else
                QCOMPARE(actual.at(i), expected.at(i));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A temporary folder of this test's own: the mail folders it looks
        // for are named alike in every test that sends, and tests run side
        // by side.
        QVERIFY(m_ownTemp.isValid());
        // Must come before any mail is sent: on Unix, QDir::tempPath() follows this variable, so
        // the dialog's mail folders and the search for leftovers meet in the same place.
        qputenv("TMPDIR", QFile::encodeName(m_ownTemp.path()));
        QVERIFY(certs.isValid());
        // The certificate is issued for the address that fillSettings uses as host, so the name
        // check of the TLS client can succeed. The paths of both files are returned in cert and
        // key.
        QVERIFY(SmtpTestServer::makeCertificate(certs.path(), QStringLiteral("IP:127.0.0.1"), &cert, &key));
        m = std::make_unique<RecordsTestEnv>();
        // Entries 11 and 12 share a date on purpose, which forces a numbered file name when both
        // are sent; 13 has the next day.
        m->add({10, 0, 0, QStringLiteral("trip")});
        m->add({11, 10, 1, QStringLiteral("first"), {}, false, {}, {}, day(5, 1)});
        m->add({12, 10, 1, QStringLiteral("second"), {}, false, {}, {}, day(5, 1)});
        m->add({13, 10, 1, QStringLiteral("third"), {}, false, {}, {}, day(5, 2)});
        // Entry 11 holds links besides its text, so its export gives several text runs, where the
        // two entries below give one each.
        StoreDocument(m->dm.connection.diary, 11, LinkedDocument(QStringLiteral("Hello mail"), 12),
                      QStringLiteral("Hello mail"));
        for (const auto &[id, text] : {std::pair{12, "Second entry"}, std::pair{13, "Third entry"}}) {
            richtext::RichDocument document;
            document.addText(QLatin1String(text));
            StoreDocument(m->dm.connection.diary, id, document, QLatin1String(text));
        }
    }
    void cleanupTestCase() { m.reset(); }
    void init()
    {
        // An answer left over from a test that ended early would otherwise be given to the next
        // message box.
        vcl::MessageBox::clearNextAnswer();
        OptionsFrm->Email = {};
    }
    void cleanup()
    {
        // A failed send leaves the dialog open, so it is deleted here; after a success the pointer
        // is null and the delete does nothing. The language file is released here too, in case the
        // translated test stopped before doing so.
        delete form.data();
        server.reset();
        ReleaseLanguageFile();
    }

    // The chosen entries arrive as RTF attachments named by date, in the
    // order of the selection rule, over STARTTLS with the login; the log
    // tells each step, the dialog closes and the temporary files are gone.
    void entriesArrive_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("open");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QStringList>>("texts");
        // Entry 12 was selected last, so it comes first and takes the plain date; 11 has the same
        // date and becomes 2020-05-01(1).rtf.
        QTest::newRow("two entries of one day, last selected first")
            << QList<int>{11, 12} << "11" << QStringList{"2020-05-01.rtf", "2020-05-01(1).rtf"}
            << QList<QStringList>{{"Second entry"}, {"Hello mail", "see the other entry", "the web"}};
        // The selection starts with folder 10, so entry 13 is ignored although it is selected too,
        // and the open entry 12 is sent.
        QTest::newRow("a folder first: the open entry")
            << QList<int>{10, 13} << "12" << QStringList{"2020-05-01.rtf"} << QList<QStringList>{{"Second entry"}};
    }
    void entriesArrive()
    {
        requireServer();
        QFETCH(QList<int>, selected);
        QFETCH(QString, open);
        QFETCH(QStringList, names);
        QFETCH(QList<QStringList>, texts);
        useServer({cert, key, Login, Password}, true, true);
        // The certificate was made for this run and no system store knows it, so the client is
        // given it as its own authority.
        OptionsFrm->Email.CAFile = cert;
        openDialog(selected, open);

        compareLog(send(), {"Connecting...", "Connected", "Authenticated", "Sending Message", "Disconnected"});

        // The dialog is destroyed only once events are processed, so this has to wait rather than
        // check once.
        QTRY_VERIFY(form.isNull());
        QCOMPARE(leftoverMailFolders(), QStringList());
        const QList<QJsonObject> received = server->messages();
        QCOMPARE(received.size(), 1);
        const QJsonObject mail = received.first();
        QVERIFY(mail.value(QLatin1String("tls")).toBool());
        QCOMPARE(mail.value(QLatin1String("subject")).toString(), QStringLiteral("Quillora"));
        QCOMPARE(mail.value(QLatin1String("body")).toString().trimmed(), QStringLiteral("Quillora (See Attachment)"));
        // The display name of the sender is the user name from the settings, not a part of the
        // address.
        QCOMPARE(mail.value(QLatin1String("from_name")).toString(), Login);
        QCOMPARE(mail.value(QLatin1String("from_address")).toString(), QStringLiteral("anna@example.org"));
        QCOMPARE(mail.value(QLatin1String("rcpt_tos")).toArray(),
                 QJsonArray({QStringLiteral("one@example.org"), QStringLiteral("two@example.org")}));
        const QJsonArray attachments = mail.value(QLatin1String("attachments")).toArray();
        QCOMPARE(attachments.size(), names.size());
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QJsonObject part = attachments.at(i).toObject();
            QCOMPARE(part.value(QLatin1String("filename")).toString(), names.at(i));
            // The server hands over attachments as base64 in JSON; they are decoded and parsed
            // again, so the check covers the contents and not just the names.
            QCOMPARE(textsOf(QByteArray::fromBase64(part.value(QLatin1String("data")).toString().toLatin1())),
                     texts.at(i));
        }
    }

    // Each failure leaves the dialog open with its log and nothing sent.
    void failuresInTheLog_data()
    {
        QTest::addColumn<bool>("serverTls");
        QTest::addColumn<bool>("serverLogin");
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<bool>("authentication");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("stopServer");
        QTest::addColumn<QStringList>("log");
        // Connecting and STARTTLS succeed here and only the password is wrong, so the log has both
        // "Connected" and "Disconnected" around the refusal.
        QTest::newRow("login refused") << true << true << true << true << "wrong" << false
                                       << QStringList{"Connecting...", "Connected",    "Authentication failed",
                                                      Reason,          "Disconnected", "Failed"};
        // The client asks for a secure connection from a server without a certificate. It must
        // give up rather than go on in plain text, so neither "Connected" nor "Disconnected"
        // appears.
        QTest::newRow("no STARTTLS offered")
            << false << false << true << false << Password << false
            << QStringList{"Connecting...", "Cannot establish connection", Reason, "Failed"};
        // With authentication switched on, a failed connection is followed by "Authentication
        // failed" as well, but without a second reason.
        QTest::newRow("server gone") << false << false << false << true << Password << true
                                     << QStringList{"Connecting...", "Cannot establish connection", Reason,
                                                    "Authentication failed", "Failed"};
    }
    void failuresInTheLog()
    {
        requireServer();
        QFETCH(bool, serverTls);
        QFETCH(bool, serverLogin);
        QFETCH(bool, ssl);
        QFETCH(bool, authentication);
        QFETCH(QString, password);
        QFETCH(bool, stopServer);
        QFETCH(QStringList, log);
        SmtpTestServer::Setup setup;
        if (serverTls) {
            setup.certFile = cert;
            setup.keyFile = key;
        }
        if (serverLogin) {
            setup.login = Login;
            setup.password = Password;
        }
        useServer(setup, ssl, authentication);
        // Overrides the correct password that useServer has just stored, and has to happen before
        // the dialog reads the settings.
        OptionsFrm->Email.UserPassword = password;
        OptionsFrm->Email.CAFile = cert;
        // Started first and then stopped, so the settings hold a real port on which nothing
        // listens any more.
        if (stopServer)
            server->stop();
        openDialog({11}, "11");

        const QStringList lines = send();

        compareLog(lines, log);
        if (stopServer)
            QVERIFY2(lines.join(QLatin1Char(' ')).contains(QLatin1String("connect"), Qt::CaseInsensitive),
                     qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(form && form->isVisible());
        QCOMPARE(server->messages().size(), 0);
        QCOMPARE(leftoverMailFolders(), QStringList());
    }

    // A second Send after a failed one starts afresh: one message, each
    // recipient and each file once.
    void secondSendAfterFailure()
    {
        requireServer();
        // An empty setup has no certificate, so asking for a secure connection makes the first
        // attempt fail.
        useServer({}, true, false);
        openDialog({11}, "11");
        compareLog(send(), {"Connecting...", "Cannot establish connection", Reason, "Failed"});
        // Changed in the open dialog and not in the stored settings: the second attempt must take
        // its values from the boxes.
        form->secureConnectionCheckBox->setChecked(false);

        compareLog(send(), {"Connecting...", "Connected", "Sending Message", "Disconnected"});

        const QList<QJsonObject> received = server->messages();
        // Recipients or files kept from the failed attempt would show up here as 4 instead of 2
        // and 2 instead of 1.
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().value(QLatin1String("rcpt_tos")).toArray().size(), 2);
        QCOMPARE(received.first().value(QLatin1String("attachments")).toArray().size(), 1);
    }

    // Every setting but the port must be filled, the user name and the
    // password also without authentication; nothing is tried otherwise.
    void emptySettingRefused_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("server") << "cxTextEdit2";
        QTest::newRow("user name, no authentication") << "cxTextEdit3";
        QTest::newRow("password, no authentication") << "cxTextEdit4";
        QTest::newRow("from address") << "cxTextEdit5";
        QTest::newRow("to address, blanks only") << "cxTextEdit6";
    }
    void emptySettingRefused()
    {
        QFETCH(QString, box);
        // No server is needed, since the dialog must refuse before it connects; the port is just a
        // filled value.
        fillSettings(25, false, false);
        openDialog({11}, "11");
        // Only the chosen box is spoiled while the others stay valid, so the refusal can come from
        // that box alone. The blanks show that the recipient field is trimmed before the test for
        // emptiness.
        form->findChild<QLineEdit *>(box)->setText(box == QLatin1String("cxTextEdit6") ? QStringLiteral("   ")
                                                                                       : QString());
        // The count runs on across tests, so only the difference counts. The answer is set before
        // the click so that the message box does not wait for a user.
        const int shown = vcl::MessageBox::shownCount();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);

        form->sendButton->click();

        QCOMPARE(vcl::MessageBox::shownCount(), shown + 1);
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Please fill all Email settings."));
        // "Connecting..." is the first line of any attempt, so an empty log shows that none was
        // made.
        QCOMPARE(form->logMemo->toPlainText(), QString());
        QVERIFY(form->isVisible());
    }

    // The password box shows the stored password only while it is
    // remembered; closing keeps it then, else clears it, and saves the
    // boxes whether or not anything was sent.
    void passwordKeptOnlyWhenRemembered_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::newRow("remembered") << true;
        QTest::newRow("not remembered") << false;
    }
    void passwordKeptOnlyWhenRemembered()
    {
        QFETCH(bool, remember);
        OptionsFrm->Email.UserPassword = Password;
        OptionsFrm->Email.RememberPassword = remember;
        openDialog({11}, "11");
        QCOMPARE(form->passwordTextEdit->text(), remember ? Password : QString());
        QCOMPARE(form->passwordTextEdit->echoMode(), QLineEdit::Password);
        // Typing a new password separates the two outcomes: "typed" is stored when remembered, an
        // empty string when not, and the old password in neither case.
        form->passwordTextEdit->setText(QStringLiteral("typed"));
        form->serverTextEdit->setText(QStringLiteral("smtp.example.org"));

        form->closeButton->click();

        QTRY_VERIFY(form.isNull());
        QCOMPARE(SendByEmailFrm, nullptr);
        // Read back from the stored settings rather than from memory; the last check then makes
        // sure that the options in memory agree with them.
        const settings::EmailSettings stored = LoadEmailSettings(SettingsInRegistry());
        QCOMPARE(stored.Host, QStringLiteral("smtp.example.org"));
        QCOMPARE(stored.UserPassword, remember ? QStringLiteral("typed") : QString());
        QCOMPARE(OptionsFrm->Email.UserPassword, stored.UserPassword);
    }

    // With a language file the captions and the log lines come from it, the
    // English texts standing in for missing keys.
    void translated()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Probe.qlrk"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The keys for "Port" and "Send" are left out to test the English fallback. The colon
        // after "Postausgang" and the dots after "Verbinde" are not in the file but added by the
        // program, and #n#r must come out as a CR LF line break.
        file.write("[Toolbars]\r\nSend by Email=Per E-Mail senden\r\n"
                   "[Options]\r\nSMTP Server=Postausgang\r\n"
                   "[Email Notifications]\r\nSend by Email text=Erste Zeile#n#rZweite Zeile\r\n"
                   "Connecting=Verbinde\r\nCannot establish connection=Keine Verbindung\r\n"
                   "[Import and Export]\r\nFailed=Fehlgeschlagen\r\n");
        file.close();
        // Loaded before the dialog is created, so that its captions are already translated when it
        // is built.
        QVERIFY(LoadLanguageFile(path));
        // Listening briefly makes the system pick a free port; once closed, it refuses
        // connections, which gives a failed send without the test server.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const int port = closed.serverPort();
        closed.close();
        fillSettings(port, false, false);
        openDialog({11}, "11");
        QCOMPARE(form->windowTitle(), QStringLiteral("Per E-Mail senden"));
        QCOMPARE(form->introductionLabel->text(), QStringLiteral("Erste Zeile\r\nZweite Zeile"));
        QCOMPARE(form->serverLabel->text(), QStringLiteral("Postausgang:"));
        QCOMPARE(form->portLabel->text(), QStringLiteral("Port:"));
        QCOMPARE(form->sendButton->text(), QStringLiteral("Send"));

        const QStringList lines = send();
        ReleaseLanguageFile();

        compareLog(lines, {"Verbinde...", "Keine Verbindung", Reason, "Fehlgeschlagen"});
    }

    // An entry that cannot be read gives no file: with nothing to attach
    // the dialog says so and sends nothing.
    void nothingToAttach()
    {
        fillSettings(25, false, false);
        // No entry 999 was added to the diary and nothing is selected on top, so the only
        // candidate for sending cannot be read.
        openDialog({}, "999");
        const int shown = vcl::MessageBox::shownCount();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);

        form->sendButton->click();

        QCOMPARE(vcl::MessageBox::shownCount(), shown + 1);
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Cannot create file."));
        QCOMPARE(form->logMemo->toPlainText(), QString());
        // Also after this early exit no mail folder may stay behind.
        QCOMPARE(leftoverMailFolders(), QStringList());
    }
};

QTEST_MAIN(TestSendByEmail)
#include "tst_sendbyemail.moc"
