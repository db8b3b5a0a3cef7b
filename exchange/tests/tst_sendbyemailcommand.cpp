// The main window's Send by Email command: the dialog it opens over an open
// entry, and the entry that arrives at a local SMTP server from there.

#include "ExportTestData.h"

#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "editor/RichTextActions.h"
#include "exchange/SendByEmailForm.h"
#include "mainwindow/MainForm.h"
#include "platform/net/tests/SmtpTestServer.h"
#include "records/TreeLoading.h"
#include "settings/OptionsForm.h"
#include "shell/ColorScheme.h"
#include "tests/support/RecordRows.h"

#include <QAction>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

class TestSendByEmailCommand : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DiaryTestEnv> env;
    std::unique_ptr<TRichTextActionsDM> actions;
    std::unique_ptr<TMainFrm> window;

    // Triggers the command; `whileOpen` runs inside the modal dialog.
    bool runCommand(const std::function<void(TSendByEmailFrm *)> &whileOpen)
    {
        bool opened = false;
        QTimer::singleShot(0, this, [&] {
            if (!SendByEmailFrm)
                return;
            opened = SendByEmailFrm->isVisible() && SendByEmailFrm->isModal();
            whileOpen(SendByEmailFrm);
            if (SendByEmailFrm && SendByEmailFrm->isVisible())
                SendByEmailFrm->closeButton->click();
        });
        window->Command(QStringLiteral("dxBarButtonSendEmail"))->trigger();
        QCoreApplication::processEvents();
        return opened;
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<DiaryTestEnv>();
        actions = std::make_unique<TRichTextActionsDM>();
        window = std::make_unique<TMainFrm>();
        env->openNewDiary(QStringLiteral("mail.qlrn"), window.get());
        fb::Connection &db = env->dm->connection.diary;
        InsertRecord(db, {10, 0, 0, QStringLiteral("Notes")});
        InsertRecord(db, {11, 10, 1, QStringLiteral("walk"), {}, false, {}, {}, QDateTime(QDate(2021, 3, 4), QTime())});
        richtext::RichDocument document;
        document.addText(QStringLiteral("A walk by the river"));
        StoreDocument(db, 11, document, QStringLiteral("A walk by the river"));
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("11"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->CurrentEntryID, QStringLiteral("11"));
    }
    void cleanup()
    {
        delete SendByEmailFrm;
        env->dm->Host = nullptr;
        window.reset();
        actions.reset();
        env.reset();
    }

    // The command sits in the Records menu, is enabled over a stored entry,
    // opens the dialog modally with the settings of the run, repainted with
    // the colour scheme while it is open, and leaves nothing behind when it
    // closes; without a stored entry it does nothing.
    void commandOpensTheDialog()
    {
        QAction *command = window->Command(QStringLiteral("dxBarButtonSendEmail"));
        QVERIFY(command->isEnabled());
        bool inRecordsMenu = false;
        for (QAction *menu : window->menuBar()->actions())
            if (menu->menu() && menu->text() == QLatin1String("&Records"))
                inRecordsMenu = menu->menu()->actions().contains(command);
        QVERIFY(inRecordsMenu);
        OptionsFrm->Email.Host = QStringLiteral("smtp.example.org");
        QString shownHost;
        QStringList repainted;
        QVERIFY(runCommand([&](TSendByEmailFrm *dialog) {
            shownHost = dialog->serverTextEdit->text();
            repainted = ApplyColorSchemeToForms();
        }));
        QCOMPARE(shownHost, QStringLiteral("smtp.example.org"));
        QVERIFY(repainted.contains(QStringLiteral("TSendByEmailFrm")));
        QTRY_COMPARE(SendByEmailFrm, nullptr);

        window->CurrentEntryID.clear();
        QVERIFY(!runCommand([](TSendByEmailFrm *) {}));
        QCOMPARE(SendByEmailFrm, nullptr);
    }

    // From the command to the server: the open entry arrives as its RTF
    // file and the dialog closes by itself.
    void openEntryArrives()
    {
        if (SmtpTestServer::python().isEmpty())
            QSKIP(NoSmtpServerMessage);
        SmtpTestServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        settings::EmailSettings &email = OptionsFrm->Email;
        email.Host = QStringLiteral("127.0.0.1");
        email.Port = server.port();
        email.UserID = QStringLiteral("anna");
        email.UserPassword = QStringLiteral("secret");
        email.RememberPassword = true;
        email.FromAddress = QStringLiteral("anna@example.org");
        email.ToAddress = QStringLiteral("friend@example.org");
        QString log;
        bool closed = false;
        QVERIFY(runCommand([&](TSendByEmailFrm *dialog) {
            dialog->sendButton->click();
            log = dialog->logMemo->toPlainText();
            closed = !dialog->isVisible();
        }));
        QVERIFY2(closed, qPrintable(log));
        const QList<QJsonObject> received = server.messages();
        QCOMPARE(received.size(), 1);
        const QJsonArray attachments = received.first().value(QLatin1String("attachments")).toArray();
        QCOMPARE(attachments.size(), 1);
        QCOMPARE(attachments.first()[QLatin1String("filename")].toString(), QStringLiteral("2021-03-04.rtf"));
        QVERIFY(QByteArray::fromBase64(attachments.first()[QLatin1String("data")].toString().toLatin1())
                    .contains("A walk by the river"));
    }
};

QTEST_MAIN(TestSendByEmailCommand)
#include "tst_sendbyemailcommand.moc"
