/*
 * Drives the password prompt, the server login and the connection form without a user: the tests
 * fill in the fields, call the OK or Cancel handler directly and compare the dialog result, the
 * data module and the stored settings. The login dialogs reach the data module without being given
 * it, so init() creates the environment before any dialog exists. Messages get a preset answer,
 * and their text and number tell why an input was refused. Server addresses are mere input here;
 * no test sets up a server for them.
 */
#include "DiaryTestEnv.h"

#include "database/DatabaseList.h"
#include "database/Databases.h"
#include "database/ui/DatabaseConnectionForm.h"
#include "database/ui/LoginDialogs.h"
#include "platform/vcl/MessageBox.h"
#include "settings/SettingsGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestLoginDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<DiaryTestEnv>();
        // The preset answer lives outside the environment, so one left unused by an earlier test
        // would otherwise answer a box of this one.
        vcl::MessageBox::clearNextAnswer();
    }
    void cleanup() { m_env.reset(); }

    void addRecentLogin_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("changed");

        // "Alice" matches "alice" at index 2 regardless of case. The new spelling takes index 0
        // and "bob" moves to index 2, while "carol" stays at 1, so the list is not strictly in
        // order of last use.
        QTest::newRow("found later: swapped with the first")
            << QStringList{"bob", "carol", "alice"} << "Alice" << QStringList{"Alice", "carol", "bob"} << true;
        // A match already in front counts as no change, and the stored spelling "bob" is kept.
        QTest::newRow("first in another case: unchanged")
            << QStringList{"bob", "carol"} << "BOB" << QStringList{"bob", "carol"} << false;
        QTest::newRow("new goes to the front") << QStringList{"bob"} << "dan" << QStringList{"dan", "bob"} << true;
        // The list holds ten names: u0 to u9 fill it, and adding "new" in front leaves u0 to u8
        // behind it and drops u9.
        QStringList ten;
        for (int i = 0; i < 10; ++i)
            ten << QStringLiteral("u%1").arg(i);
        QStringList eleventh = QStringList{"new"} + ten.mid(0, 9);
        QTest::newRow("eleventh pushes the oldest out") << ten << "new" << eleventh << true;
    }

    void addRecentLogin()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, login);
        QFETCH(QStringList, after);
        QFETCH(bool, changed);
        m_env->dm->RecentLogins = before;
        QCOMPARE(m_env->dm->AddRecentLogin(login), changed);
        QCOMPARE(m_env->dm->RecentLogins, after);
    }

    // The Databases group cannot hold a "*" in a value: where such a value is
    // entered it is refused with a message and nothing is added or stored.
    void starInAValueRefused_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("refused");
        QTest::newRow("connection form: path") << "path"
                                               << "/home/a/my*diary.qlrn" << true;
        QTest::newRow("connection form: server") << "server"
                                                 << "diary*host/3050" << true;
        QTest::newRow("connection form: path without star") << "path"
                                                            << "/home/a/my diary.qlrn" << false;
        QTest::newRow("login prompt: user name") << "login"
                                                 << "an*na" << true;
        QTest::newRow("login prompt: user name without star") << "login"
                                                              << "anna" << false;
        QTest::newRow("opened by path") << "file"
                                        << "my*diary.qlrn" << true;
    }
    void starInAValueRefused()
    {
        QFETCH(QString, where);
        QFETCH(QString, value);
        QFETCH(bool, refused);
        const QString message = QStringLiteral("A diary path, server or user name cannot contain the character \"*\".");
        // The counter keeps running from test to test, so only the difference from this value
        // means anything.
        const int shown = vcl::MessageBox::shownCount();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        if (where == QLatin1String("path") || where == QLatin1String("server")) {
            TDatabaseConnectionFrm form;
            // Index 1 is the server connection, 0 the local one. The field not under test gets a
            // harmless value, so that only the value under test can cause a refusal.
            form.connectionTypeComboBox->setCurrentIndex(where == QLatin1String("server") ? 1 : 0);
            form.databasePathButtonEdit->setText(where == QLatin1String("path") ? value
                                                                                : QStringLiteral("/srv/a.qlrn"));
            form.serverButtonEdit->setText(where == QLatin1String("server") ? value : QStringLiteral("host"));
            form.cxButton1Click();
            // A QDialog starts with result 0, which is Rejected, so this value also fits a form
            // that refused the input and never closed.
            QCOMPARE(form.result(), refused ? int(QDialog::Rejected) : int(QDialog::Accepted));
        } else if (where == QLatin1String("login")) {
            TDatabaseObject db;
            // A name unlike the typed one, to show that a refused login leaves the object as it
            // was.
            db.User_Name = QStringLiteral("bob");
            TConnectToServerFrm dialog;
            dialog.DatabaseObject = &db;
            dialog.show();
            dialog.loginComboBox->setEditText(value);
            // Filled in because an empty password is refused too, with another message.
            dialog.passwordTextEdit->setText(QStringLiteral("s3cret"));
            dialog.acceptLogin();
            QCOMPARE(dialog.result(), refused ? int(QDialog::Rejected) : int(QDialog::Accepted));
            QCOMPARE(db.User_Name, refused ? QStringLiteral("bob") : value);
            QCOMPARE(m_env->dm->RecentLogins.contains(value), !refused);
        } else {
            const QTemporaryDir dir;
            QFile file(dir.filePath(value));
            // The file really exists, so the refusal cannot come from a missing file.
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            const qsizetype known = m_env->dm->DatabaseList.size();
            m_env->dm->OpenDatabaseFile(file.fileName());
            // Compared without looking at refused, since the only row that comes here is a refused
            // one.
            QCOMPARE(m_env->dm->DatabaseList.size(), known);
        }
        if (refused) {
            QCOMPARE(vcl::MessageBox::shownCount(), shown + 1);
            QCOMPARE(vcl::MessageBox::lastText(), message);
        } else {
            QCOMPARE(vcl::MessageBox::shownCount(), shown);
        }
        // Rows without a star show no box and so leave the preset answer unused.
        vcl::MessageBox::clearNextAnswer();
    }

    void passwordPromptOkRules()
    {
        TPasswordFrm dialog;
        dialog.show();
        QCOMPARE(dialog.passwordTextEdit->maxLength(), 20);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        // The box is still empty: OK shows the message and keeps the prompt open, so the same
        // dialog can be accepted below once it has text.
        dialog.acceptPassword();
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Password box cannot be empty."));
        QVERIFY(dialog.isVisible());
        dialog.passwordTextEdit->setText(QStringLiteral("pw"));
        dialog.acceptPassword();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // Cancelling a prompt asks for the database manager exactly when the prompt offers the manager
    // button. Both dialogs follow this rule.
    void cancelRequestsTheManagerOnlyWithItsButton_data()
    {
        QTest::addColumn<bool>("buttonShown");
        QTest::newRow("hidden") << false;
        QTest::newRow("shown") << true;
    }

    void cancelRequestsTheManagerOnlyWithItsButton()
    {
        QFETCH(bool, buttonShown);
        m_env->dm->ShowDatabaseManagerRequested = false;
        TPasswordFrm password;
        password.setManagerButtonVisible(buttonShown);
        password.show();
        password.cancelPrompt();
        QCOMPARE(m_env->dm->ShowDatabaseManagerRequested, buttonShown);

        // With the button shown, the password prompt has just set this to true; unless it is
        // cleared, the check below would pass even if the login dialog did nothing.
        m_env->dm->ShowDatabaseManagerRequested = false;
        TConnectToServerFrm login;
        login.setManagerButtonVisible(buttonShown);
        login.show();
        login.cancelPrompt();
        QCOMPARE(m_env->dm->ShowDatabaseManagerRequested, buttonShown);
    }

    void serverLoginOkRules()
    {
        // Declared before the dialog, which keeps a pointer to it and writes the accepted login
        // into it, so the object is destroyed after the dialog.
        TDatabaseObject db;
        db.Server = QStringLiteral("127.0.0.1/3050");
        db.Database = QStringLiteral("/srv/diaries/notes.qlrn");
        db.User_Name = QStringLiteral("anna");
        db.Password = QStringLiteral("kept");
        db.RememberPassword = false;
        // "anna" is deliberately second, so that accepting her login has to reorder the list.
        m_env->dm->RecentLogins = {QStringLiteral("bob"), QStringLiteral("anna")};
        TConnectToServerFrm dialog;
        dialog.DatabaseObject = &db;
        // The object is assigned after construction, so its values can reach the fields no earlier
        // than show(). The tests type their input after this call for that reason.
        dialog.show();
        // A password that is not remembered is not shown.
        QVERIFY(dialog.passwordTextEdit->text().isEmpty());
        // "bob" leads the recent logins, so this text comes from the object and not from the first
        // list item.
        QCOMPARE(dialog.loginComboBox->currentText(), QStringLiteral("anna"));

        dialog.loginComboBox->setEditText(QString());
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        // Login and password are both empty here; the message about the login shows that it is
        // checked first.
        dialog.acceptLogin();
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Login cannot be empty."));
        dialog.loginComboBox->setEditText(QStringLiteral("anna"));
        // Each refusal shows a box of its own, so the answer is set again before the next one.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        dialog.acceptLogin();
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Password box cannot be empty."));
        QVERIFY(dialog.isVisible());

        dialog.passwordTextEdit->setText(QStringLiteral("s3cret"));
        dialog.rememberPasswordCheckBox->setChecked(true);
        dialog.acceptLogin();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(db.Password, QStringLiteral("s3cret"));
        QVERIFY(db.RememberPassword);
        // "anna" was found at index 1 and changed places with "bob".
        QCOMPARE(m_env->dm->RecentLogins, (QStringList{QStringLiteral("anna"), QStringLiteral("bob")}));
        // Accepting the dialog stores the list at once, under keys numbered in list order, without
        // waiting for the program to end.
        const settings::SettingsGroup users(true, QStringLiteral("Users"));
        QCOMPARE(users.readString(QStringLiteral("User0")), QStringLiteral("anna"));
        QCOMPARE(users.readString(QStringLiteral("User1")), QStringLiteral("bob"));
    }

    // A login no server account can have is refused with its reason before
    // any connection is tried; the dialog stays with the input.
    void unusableLoginRefused_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("shown");
        const QString tooLong = QStringLiteral("A login can have at most 31 characters");
        QTest::newRow("32 characters") << QString(32, QLatin1Char('a')) << tooLong;
        // The limit counts encoded bytes, although the message speaks of characters: 16 letters of
        // two bytes each make 32, one more than the 31 allowed. The last row, 31 one-byte letters,
        // just fits.
        QTest::newRow("16 two-byte letters") << QString(16, QChar(0xE9)) << tooLong;
        // In UTF-8 this is only 4 + 4 = 8 bytes, so the length cannot be what refuses it.
        QTest::newRow("emoji") << QStringLiteral("anna\U0001F600")
                               << QStringLiteral("A login cannot contain emoji or other characters the server "
                                                 "cannot store.");
        // An empty expected message marks a login that has to be accepted.
        QTest::newRow("31 characters") << QString(31, QLatin1Char('a')) << QString();
    }
    void unusableLoginRefused()
    {
        QFETCH(QString, login);
        QFETCH(QString, shown);
        TDatabaseObject db;
        db.Server = QStringLiteral("127.0.0.1/3050");
        db.Database = QStringLiteral("/srv/diaries/notes.qlrn");
        TConnectToServerFrm dialog;
        dialog.DatabaseObject = &db;
        dialog.show();
        dialog.loginComboBox->setEditText(login);
        dialog.passwordTextEdit->setText(QStringLiteral("pw"));
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        dialog.acceptLogin();
        if (shown.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            return;
        }
        // Only the start is compared, as the data rows need not hold the whole message.
        QVERIFY2(vcl::MessageBox::lastText().startsWith(shown), qPrintable(vcl::MessageBox::lastText()));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.loginComboBox->currentText(), login);
        // The list was empty in the fresh environment, so a refused login has not been remembered
        // either.
        QVERIFY(m_env->dm->RecentLogins.isEmpty());
    }

    // The logins typed in one run are offered in the next, and a login of
    // the new run joins them instead of replacing them.
    void recentLoginsSurviveARestart()
    {
        QVERIFY(logIn(QStringLiteral("bob")));
        QVERIFY(logIn(QStringLiteral("anna")));
        // Nothing in memory survives this, so the names below must come from the stored settings.
        restartDataModule();
        QCOMPARE(m_env->dm->RecentLogins, (QStringList{QStringLiteral("anna"), QStringLiteral("bob")}));
        {
            // Neither given an object nor shown: the constructor alone fills the list from the
            // recent logins. The enclosing block destroys the dialog before the data module is
            // replaced again.
            TConnectToServerFrm dialog;
            QCOMPARE(dialog.loginComboBox->count(), 2);
            QCOMPARE(dialog.loginComboBox->itemText(0), QStringLiteral("anna"));
            QCOMPARE(dialog.loginComboBox->itemText(1), QStringLiteral("bob"));
        }
        QVERIFY(logIn(QStringLiteral("carol")));
        restartDataModule();
        QCOMPARE(m_env->dm->RecentLogins,
                 (QStringList{QStringLiteral("carol"), QStringLiteral("anna"), QStringLiteral("bob")}));
    }

private:
    // True only if the dialog was accepted and also wrote the login into the object; a refusal
    // with a message gives false. The password is a filler that gets past the check for an empty
    // one.
    bool logIn(const QString &login)
    {
        TDatabaseObject db;
        db.Protocol = QStringLiteral("TCPIP");
        db.Server = QStringLiteral("127.0.0.1");
        db.Database = QStringLiteral("/srv/diaries/notes.qlrn");
        TConnectToServerFrm dialog;
        dialog.DatabaseObject = &db;
        dialog.show();
        dialog.loginComboBox->setEditText(login);
        dialog.passwordTextEdit->setText(QStringLiteral("pw"));
        dialog.acceptLogin();
        return dialog.result() == QDialog::Accepted && db.User_Name == login;
    }

    // What a new start of the program does: a data module made afresh.
    void restartDataModule()
    {
        // The old module is gone before the new one is made, so the two never exist side by side.
        // m_env itself stays, and with it the settings the new module reads. The new pointer goes
        // back into m_env->dm so that later checks do not use the deleted module.
        delete m_env->dm;
        m_env->dm = new TDatabasesDM;
        // Called explicitly after construction, as the recent logins are expected to be loaded
        // once this has run.
        m_env->dm->DataModuleCreate();
    }

    std::unique_ptr<DiaryTestEnv> m_env;
};

QTEST_MAIN(TestLoginDialogs)
#include "tst_logindialogs.moc"
