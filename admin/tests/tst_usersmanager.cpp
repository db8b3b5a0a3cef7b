// The Users Manager of a diary on the test server, logged in as SYSDBA: the
// accounts it writes on the server and in USERS, the client programs it
// lists and disconnects, the account dialog's checks, and the users selection
// across a change of the users table.

#include "admin/UserForm.h"
#include "admin/UsersManagementForm.h"
#include "admin/UsersSelectionForm.h"
#include "database/Databases.h"
#include "database/UserAccounts.h"
#include "database/tests/DiaryTestEnv.h"
#include "mainwindow/MainForm.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "tests/support/ServerFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QSet>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using Params = QList<std::pair<QString, QVariant>>;

// The accounts the tests make; the prefix keeps them apart from other tests'.
const QString Prefix = QStringLiteral("qum_");

// The expected texts are the English ones, so comparisons with them hold only while the program
// shows its messages in English.
QString message(const char *english)
{
    return QString::fromLatin1(english);
}

// Keeps the order of the rows, so comparing the result with an expected list checks the order as
// well as the names.
QStringList listNames(const QListWidget *list)
{
    QStringList names;
    for (int row = 0; row < list->count(); ++row)
        names.append(list->item(row)->text());
    return names;
}

} // namespace

// Qt Test runs init before and cleanup after each test function and each of its data rows, so a
// test starts with a new diary and no manager window. Message boxes are met in two ways. A box the
// test expects gets its answer beforehand through vcl::MessageBox::setNextAnswer and is counted by
// shownCount; a QMessageBox that really opens is closed by m_boxCloser, and its text lands in
// m_strayBoxes.
class TestUsersManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        const auto server = ServerFixture::load();
        // QFAIL returns from init, and Qt Test then leaves out the test function, so no test runs
        // without m_server.
        if (!server)
            QFAIL("no test server: run the test through ctest (fixture fbserver)");
        m_server = *server;
        m_env = std::make_unique<DiaryTestEnv>();
        TDatabasesDM &dm = *m_env->dm;
        dm.connection.administratorPassword = m_server.password;
        m_path = m_env->path(QStringLiteral("accounts.qlrn"));
        vcl::MessageBox::clearNextAnswer();
        QVERIFY(dm.CreateDatabase(QStringLiteral("TCPIP"),
                                  QStringLiteral("%1/%2").arg(m_server.host).arg(m_server.port), m_path, false));
        m_window = std::make_unique<TMainFrm>();
        m_window->FormCreate(m_path);
        // entry() reads m_server and m_path, so both have to be set by now. The pointer is kept
        // besides the list because foldedLoginRow logs in as somebody else and switches back
        // through it.
        m_admin = new TDatabaseObject(entry(QStringLiteral("SYSDBA"), m_server.password));
        dm.DatabaseList.append(m_admin);
        dm.OpenDatabase(m_admin, true, false, false);
        QVERIFY(dm.connection.diary.isConnected());
        // The tests write accounts through this login, so they cannot start without administrator
        // rights.
        QVERIFY(dm.rights.IsAdministrator);
        m_strayBoxes.clear();
        // A message box nobody expected is closed and kept, not waited for.
        connect(&m_boxCloser, &QTimer::timeout, this, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                m_strayBoxes.append(box->text());
                box->accept();
            }
        });
        // The timer runs in the nested event loops of modal boxes too, which is why a box that
        // blocks the test's own code still gets closed.
        m_boxCloser.start(20);
    }

    // Takes things down in the reverse order of their use: first the timer that touches message
    // boxes, then the windows, then the server accounts, and the environment last, because the
    // windows and the administrator's connections depend on its data module.
    void cleanup()
    {
        m_boxCloser.stop();
        // The timer is a member and outlives the single test, while init connects it anew each
        // time. Without the disconnect one timeout would run the handler once for every test run
        // so far.
        m_boxCloser.disconnect();
        vcl::MessageShowing = false;
        // A test that failed midway may have left the account dialog behind; with a null pointer
        // delete does nothing.
        delete UserFrm;
        m_manager.reset();
        m_window.reset();
        // Accounts belong to the server and not to the diary, so they would outlive it and meet
        // the next test. The list can also hold logins that were refused and never became
        // accounts; dropping those fails, and the error is swallowed so that the remaining ones
        // are still dropped.
        for (const QString &login : std::as_const(m_made)) {
            try {
                asAdministrator(accounts::DropUser(login).sql);
            } catch (const fb::Error &) {
                // Deleted by the test itself.
            }
        }
        m_made.clear();
        // asAdministrator takes its connection parameters from m_env, so the environment may go
        // only after the loop.
        m_env.reset();
    }

    // Every login either becomes exactly one server account under its name
    // in capitals, reached by the login as typed with its password, or is
    // refused with a message; SYSDBA stays as it was.
    void hostileLogins_data()
    {
        // In each row just one of account and refusal is filled. A filled account is the name
        // expected on the server; a filled refusal is the start of the expected message, and
        // hostileLogins chooses its branch by it.
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("refusal");
        const QString tooLong = message("A login can have at most 31 characters");
        QTest::newRow("double quote") << "qum_say \"hi\""
                                      << "pw\"1"
                                      << "QUM_SAY \"HI\""
                                      << "";
        QTest::newRow("single quote") << "qum_o'hara"
                                      << "it's"
                                      << "QUM_O'HARA"
                                      << "";
        QTest::newRow("blanks") << "qum mary ann"
                                << "pw"
                                << "QUM MARY ANN"
                                << "";
        QTest::newRow("mixed case") << "Qum_MiXed"
                                    << "pw"
                                    << "QUM_MIXED"
                                    << "";
        // The whole text has to arrive as one name. Its inner double quote must not end the quoted
        // identifier, and the quote at the start of the password must not end the string, or the
        // rest would be read as SQL.
        QTest::newRow("statement in the login") << "qum_x\"; DROP USER SYSDBA; --"
                                                << "'; DROP USER SYSDBA; --"
                                                << "QUM_X\"; DROP USER SYSDBA; --"
                                                << "";
        // Without the C++ escapes the password is a\b\\c'd"e. The test logs in with it afterwards,
        // so a backslash doubled or lost on the way to the server would show.
        QTest::newRow("quotes and backslash in the password") << "qum_backslash"
                                                              << "a\\b\\\\c'd\"e"
                                                              << "QUM_BACKSLASH"
                                                              << "";
        // The 4 characters of the prefix and 27 more make 31, the longest login that is accepted.
        QTest::newRow("31 characters") << "qum_" + QString(27, QLatin1Char('x')) << "pw"
                                       << "QUM_" + QString(27, QLatin1Char('X')) << "";
        // One more than the row above: 4 + 28 = 32 characters.
        QTest::newRow("32 characters") << "qum_" + QString(28, QLatin1Char('x')) << "pw"
                                       << "" << tooLong;
        // Here the bytes count. The 4 ASCII characters and 14 letters é are 18 characters, but é
        // takes two bytes in UTF-8, which makes 4 + 28 = 32 bytes, and the login is refused with
        // the same message as 32 plain characters.
        QTest::newRow("31 characters of two bytes") << "qum_" + QString(14, QChar(0xE9)) << "pw"
                                                    << "" << tooLong;
        // The emoji lies outside the Basic Multilingual Plane, so a QString holds it as two code
        // units. In UTF-8 the login has 9 + 4 = 13 bytes, so its length cannot be the ground for
        // the refusal.
        QTest::newRow("emoji") << QStringLiteral("qum_smile\U0001F600") << "pw"
                               << ""
                               << message("A login cannot contain emoji or other characters the server cannot store.");
        QTest::newRow("line break") << "qum_line\nbreak"
                                    << "pw"
                                    << ""
                                    << message("A login cannot contain line breaks, tabs or other control characters.");
        QTest::newRow("blank at the end") << "qum_trail "
                                          << "pw"
                                          << "" << message("A login cannot end with a blank.");
        QTest::newRow("empty") << ""
                               << "pw"
                               << "" << message("Login cannot be empty.");
    }

    // Saves the login, catches the refusal if there is one, and then compares the server and the
    // diary with the state before. After a refusal neither may have changed; after a success there
    // is one new account, one new row and a working login.
    void hostileLogins()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, account);
        QFETCH(QString, refusal);
        TDatabasesDM &dm = *m_env->dm;
        // Taken before the save, because the refused rows are checked by comparing both states: a
        // login refused halfway would show as an extra account or an extra row.
        const QSet<QString> accountsBefore = ourAccounts();
        const qint64 rowsBefore = usersRows();
        accounts::Account input;
        input.login = login;
        input.password = password;
        // The full name carries both kinds of quotes, so it is tried in each row together with the
        // login and the password.
        input.fullName = QStringLiteral("Test 'n' \"quotes\"");
        QString shown;
        try {
            // Noted before the save, so that cleanup drops the account even if the save fails
            // after the server has made it.
            m_made.append(login);
            accounts::SaveAccount(dm.connection, input, QDateTime::currentDateTime());
        } catch (const vcl::Exception &e) {
            shown = e.message();
        }
        // Checked ahead of the branch, so that it holds for refused logins as well as for accepted
        // ones.
        QVERIFY(administratorLogsIn());
        if (!refusal.isEmpty()) {
            // Compares just the start, so a message may go on after the expected text.
            QVERIFY2(shown.startsWith(refusal), qPrintable(shown));
            QCOMPARE(ourAccounts(), accountsBefore);
            QCOMPARE(usersRows(), rowsBefore);
            return;
        }
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
        // The name is passed as a parameter and compared as it is, so quotes in it need no
        // escaping and a difference in letter case would give 0.
        QCOMPARE(scalar(QStringLiteral("select count(*) from SEC$USERS where SEC$USER_NAME = :Name"),
                        {{QStringLiteral("Name"), account}})
                     .toLongLong(),
                 qint64(1));
        // No other account came of it; other tests make theirs meanwhile.
        QCOMPARE(ourAccounts() - accountsBefore - QSet<QString>{account}, QSet<QString>());
        // The row keeps the login as typed.
        QCOMPARE(
            scalar(QStringLiteral("select count(*) from USERS where NAME = :Name"), {{QStringLiteral("Name"), login}})
                .toLongLong(),
            qint64(1));
        // Logs in with the login as typed, and the server answers with the name it stores:
        // Qum_MiXed comes back as QUM_MIXED.
        fb::Connection user;
        user.open(dm.connection.ParamsFor(entry(login, password)));
        QCOMPARE(firstValue(user, QStringLiteral("select CURRENT_USER from RDB$DATABASE")).toString().trimmed(),
                 account);
    }

    // A user made in the window logs in with its password and gets its
    // rights; a wrong password and a blocked account are refused, and the
    // user, no administrator, cannot open the window.
    void newUserLogsInWithItsRights()
    {
        // Takes one account through its whole life in the window: made, refused with a wrong
        // password, blocked, made active again, and at last used by the program itself. The steps
        // build on each other, since the window keeps the row focused between the edits.
        TDatabasesDM &dm = *m_env->dm;
        const QString login = Prefix + QStringLiteral("anna");
        showManager();
        m_made.append(login);
        whenUserDialogShows([login](TUserFrm &dialog) {
            dialog.loginEdit->setText(login);
            dialog.passwordEdit->setText(QStringLiteral("anna's pw"));
            dialog.confirmEdit->setText(QStringLiteral("anna's pw"));
            dialog.nameEdit->setText(QStringLiteral("Anna A."));
            // The later checks rest on this choice: with this level the login can see all users'
            // data but is no administrator.
            dialog.levelComboBox->setCurrentIndex(1);
            dialog.readOnlyCheckBox->setChecked(false);
            dialog.changeCategoriesCheckBox->setChecked(false);
            dialog.okButton->click();
        });
        // The click returns after the modal dialog has closed, so the filler had to be set up
        // before it. By then the dialog pointer is null again and the new row is the focused one.
        m_manager->addButton->click();
        QVERIFY(!UserFrm);
        QCOMPARE(m_manager->focusedUsersCell(TUsersManagementFrm::UserColumn), login);
        QCOMPARE(m_manager->focusedUsersCell(TUsersManagementFrm::NameColumn), QStringLiteral("Anna A."));
        QCOMPARE(m_manager->focusedUsersCell(TUsersManagementFrm::StateColumn), QStringLiteral("Active"));
        QVERIFY(m_strayBoxes.isEmpty());
        // The data module's list has the user at once.
        QVERIFY(std::any_of(dm.rights.UsersList.cbegin(), dm.rights.UsersList.cend(),
                            [](const auto &user) { return user.first == QLatin1String("Anna A."); }));
        // Her rights are her own: she reads the diary, and nobody else
        // gets anything through PUBLIC.
        QVERIFY(diaryRights(login) > 0);
        QCOMPARE(diaryRights(QStringLiteral("PUBLIC")), qint64(0));
        {
            fb::Connection own;
            own.open(dm.connection.ParamsFor(entry(login, QStringLiteral("anna's pw"))));
            QCOMPARE(firstValue(own, QStringLiteral("select count(*) from Diary"), {}).toLongLong(), qint64(0));
        }

        // A wrong password is refused by the server.
        fb::Connection attempt;
        try {
            attempt.open(dm.connection.ParamsFor(entry(login, QStringLiteral("wrong"))));
            QFAIL("a wrong password was taken");
        } catch (const fb::Error &e) {
            // The code tells a refused login from any other failure, such as a server that cannot
            // be reached, which must not pass for a refusal.
            QVERIFY(e.hasCode(fb::gds::login));
        }

        // Blocked through the window: the server account is inactive.
        QVERIFY(focusUser(login));
        whenUserDialogShows([](TUserFrm &dialog) {
            QCOMPARE(dialog.stateComboBox->currentIndex(), 0);
            QVERIFY(dialog.passwordEdit->text().isEmpty());
            // Index 0 stands for an active account and 1 for a blocked one, as the State column
            // shows after the save. The password boxes open empty and the dialog takes no empty
            // password, so each edit types it again.
            dialog.stateComboBox->setCurrentIndex(1);
            dialog.passwordEdit->setText(QStringLiteral("anna's pw"));
            dialog.confirmEdit->setText(QStringLiteral("anna's pw"));
            dialog.okButton->click();
        });
        m_manager->editButton->click();
        QCOMPARE(m_manager->focusedUsersCell(TUsersManagementFrm::StateColumn), QStringLiteral("Blocked"));
        try {
            attempt.open(dm.connection.ParamsFor(entry(login, QStringLiteral("anna's pw"))));
            QFAIL("a blocked account logged in");
        } catch (const fb::Error &e) {
            QVERIFY(e.hasCode(fb::gds::login));
        }

        // Active again, and the program opens the diary with the rights of the row.
        whenUserDialogShows([](TUserFrm &dialog) {
            dialog.stateComboBox->setCurrentIndex(0);
            dialog.readOnlyCheckBox->setChecked(true);
            // setChecked emits no clicked signal, so the click handler is called by hand to apply
            // what belongs to ticking the box.
            dialog.cxCheckBox1Click();
            dialog.passwordEdit->setText(QStringLiteral("anna's pw"));
            dialog.confirmEdit->setText(QStringLiteral("anna's pw"));
            dialog.okButton->click();
        });
        m_manager->editButton->click();
        // The window was opened by the administrator, so it goes before the data module logs in as
        // another user. A new one is tried under her login further down.
        m_manager.reset();
        auto *anna = new TDatabaseObject(entry(login, QStringLiteral("anna's pw")));
        dm.DatabaseList.append(anna);
        dm.OpenDatabase(anna, true, false, false);
        QVERIFY(dm.IsActiveDatabase(anna));
        // These values come from the row as last saved: the level chosen at the start, and the
        // read-only tick of the last edit, which takes away changing both the data and the
        // categories.
        QCOMPARE(dm.rights.CurrentUserName, login);
        QVERIFY(dm.rights.CanSeeAllUsersData);
        QVERIFY(!dm.rights.IsAdministrator);
        QVERIFY(!dm.rights.CanChangeData);
        QVERIFY(!dm.rights.CanChangeCategories);

        // Not for her: neither the command nor the window itself opens.
        QVERIFY(!MayManageUsers());
        // Two answers are queued because the window is tried twice, once with exec and once with
        // show, and each try is refused with a box of its own. Hence the count has to grow by
        // exactly 2.
        const int boxes = vcl::MessageBox::shownCount();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        TUsersManagementFrm window;
        QCOMPARE(window.exec(), mrCancel);
        window.show();
        QVERIFY(!window.isVisible());
        QCOMPARE(vcl::MessageBox::shownCount(), boxes + 2);
        QCOMPARE(vcl::MessageBox::lastText(), message("Only the administrator of the diary can manage its users."));
        // The refusal comes before anything is loaded, so no login can be read from the model of
        // the window that stayed closed.
        QCOMPARE(window.usersModel->rowCount(), 0);
        vcl::MessageBox::clearNextAnswer();
    }

    // A refused save keeps the dialog with what was typed; the next OK saves it.
    void refusedSaveKeepsTheInput()
    {
        // The first OK hands over a name that is refused, and the second a corrected one. No
        // answer is queued for the message in between, so it opens as a real box, is closed by
        // m_boxCloser, and can be compared through m_strayBoxes.
        const QString login = Prefix + QStringLiteral("kept");
        showManager();
        m_made.append(login);
        // NUL cannot be typed, but a pasted one reaches the box: the server
        // is never asked.
        QString seenLogin;
        whenUserDialogShows([this, login, &seenLogin](TUserFrm &dialog) {
            dialog.loginEdit->setText(login);
            dialog.passwordEdit->setText(QStringLiteral("pw"));
            dialog.confirmEdit->setText(QStringLiteral("pw"));
            dialog.nameEdit->setText(QStringLiteral("Kept") + QChar(0) + QStringLiteral("Name"));
            dialog.okButton->click();
            // The second filler is set up after the first OK and waits until the dialog is the
            // active modal widget again. While the message box is open that is not so, and the
            // filler keeps waiting until m_boxCloser has closed it.
            whenUserDialogShows([&seenLogin](TUserFrm &again) {
                seenLogin = again.loginEdit->text();
                QCOMPARE(again.passwordEdit->text(), QStringLiteral("pw"));
                again.nameEdit->setText(QStringLiteral("Kept Name"));
                again.okButton->click();
            });
        });
        m_manager->addButton->click();
        // Compared out here because seenLogin is filled by the second filler alone: an empty value
        // would mean that the dialog never came back.
        QCOMPARE(seenLogin, login);
        QCOMPARE(m_strayBoxes, QStringList{message("The password and the name cannot contain the character NUL.")});
        // Read through a separate attachment, so the name is found only if the second save was
        // committed.
        QCOMPARE(
            scalar(QStringLiteral("select FULL_NAME from USERS where NAME = :Name"), {{QStringLiteral("Name"), login}})
                .toString(),
            QStringLiteral("Kept Name"));
    }

    // The server account went away behind the program's back: the row is
    // blocked, as is a row made inactive in the diary only.
    void droppedServerAccountShowsBlocked()
    {
        TDatabasesDM &dm = *m_env->dm;
        const QString dropped = Prefix + QStringLiteral("dropped");
        const QString fine = Prefix + QStringLiteral("fine");
        // Both accounts are made alike and differ only in the drop that follows, so fine shows
        // that the state is found for each row and is not the same for all.
        for (const QString &login : {dropped, fine}) {
            accounts::Account account;
            account.login = login;
            account.password = QStringLiteral("pw");
            m_made.append(login);
            accounts::SaveAccount(dm.connection, account, QDateTime::currentDateTime());
        }
        // Drops just the server account and leaves the row in USERS. This has to come before the
        // window opens, so that the first load already meets a row without an account.
        asAdministrator(QStringLiteral("DROP USER %1").arg(fb::DelimitedLogin(dropped)));
        showManager();
        QVERIFY(focusUser(dropped));
        QCOMPARE(m_manager->focusedUsersCell(TUsersManagementFrm::StateColumn), QStringLiteral("Blocked"));
        QVERIFY(focusUser(fine));
        QCOMPARE(m_manager->focusedUsersCell(TUsersManagementFrm::StateColumn), QStringLiteral("Active"));
        QVERIFY(focusUser(QStringLiteral("SYSDBA")));
        QCOMPARE(m_manager->focusedUsersCell(TUsersManagementFrm::StateColumn), QStringLiteral("Active"));
        // The own row cannot be deleted.
        QVERIFY(!m_manager->deleteButton->isEnabled());
    }

    // The server keeps "qum_straße" as QUM_STRASSE, which its LOWER does not
    // match with the login as typed: the row is still active, the stored
    // name opens the diary with the row's rights, and is taken. The row
    // keeps the server's name for the diary's guards, a rename by letter
    // case included.
    void foldedLoginRow()
    {
        TDatabasesDM &dm = *m_env->dm;
        // In capitals ß becomes SS, so qum_straße is stored as QUM_STRASSE. Lowered again, that
        // gives qum_strasse, which is not what was typed, so a comparison by letter case alone
        // misses the row.
        const QString login = Prefix + QStringLiteral("stra\u00DFe");
        const QString stored = QStringLiteral("QUM_STRASSE");
        accounts::Account account;
        account.login = login;
        account.password = QStringLiteral("pw");
        account.fullName = QStringLiteral("Folded");
        m_made.append(login);
        accounts::SaveAccount(dm.connection, account, QDateTime::currentDateTime());
        QCOMPARE(serverAccount(stored), qint64(1));
        // Asked with the stored name, though USERS holds the typed one: a second login that folds
        // to the same account must count as taken.
        QVERIFY(accounts::LoginTaken(dm.connection.readTransaction, stored));
        const auto serverLogin = [this](const QString &name) {
            return scalar(QStringLiteral("select SERVER_LOGIN from USERS where NAME = :Name"),
                          {{QStringLiteral("Name"), name}})
                .toString();
        };
        QCOMPARE(serverLogin(login), stored);

        showManager();
        QVERIFY(focusUser(login));
        QCOMPARE(m_manager->focusedUsersCell(TUsersManagementFrm::StateColumn), QStringLiteral("Active"));
        m_manager.reset();
        // Logs in with the stored name. CurrentUserName is then expected to be the typed login,
        // which shows that the row was found although the two names differ in more than letter
        // case.
        auto *folded = new TDatabaseObject(entry(stored, QStringLiteral("pw")));
        dm.DatabaseList.append(folded);
        dm.OpenDatabase(folded, true, false, false);
        QVERIFY(dm.IsActiveDatabase(folded));
        QCOMPARE(dm.rights.CurrentUserName, login);
        QVERIFY(!dm.rights.IsAdministrator);
        // Back to the administrator, because the save below changes an account and the user just
        // logged in has no right to.
        dm.OpenDatabase(m_admin, true, false, false);
        QVERIFY(dm.IsActiveDatabase(m_admin));
        // With the id of the row set, the same call changes that row instead of adding another
        // one.
        account.id
            = scalar(QStringLiteral("select ID from USERS where NAME = :Name"), {{QStringLiteral("Name"), login}})
                  .toLongLong();
        // Differs from the first login in one capital. Both fold to QUM_STRASSE, so the server
        // account stays the same while NAME changes, and SERVER_LOGIN has to come through
        // unchanged.
        account.login = Prefix + QStringLiteral("Stra\u00DFe");
        accounts::SaveAccount(dm.connection, account, QDateTime::currentDateTime());
        QCOMPARE(serverLogin(account.login), stored);
    }

    // One row per client program, whatever number of attachments it has;
    // the program's own row stays through Disconnect All, and the change
    // events keep arriving afterwards.
    void connectedClients()
    {
        TDatabasesDM &dm = *m_env->dm;
        const QString other = Prefix + QStringLiteral("other");
        accounts::Account account;
        account.login = other;
        account.password = QStringLiteral("pw");
        m_made.append(other);
        accounts::SaveAccount(dm.connection, account, QDateTime::currentDateTime());
        // A second attachment of this process as SYSDBA and one of another user.
        fb::Connection second;
        // Same process and same login as the program's own attachment, so the grid has to fold
        // both into one row. The other login below comes from this process as well but is a client
        // of its own, since the login is part of what tells clients apart.
        second.open(dm.connection.diaryParams);
        fb::Connection stranger;
        stranger.open(dm.connection.ParamsFor(entry(other, QStringLiteral("pw"))));

        showManager();
        m_manager->pageControl->setCurrentWidget(m_manager->connectedPage);
        // The trailing number is the cell of CurrentColumn: 1 for the program's own row and 0 for
        // the other. The names are in capitals because the server reports its account names.
        QCOMPARE(connectedRows(), (QStringList{QStringLiteral("QUM_OTHER 0"), QStringLiteral("SYSDBA 1")}));
        QVERIFY(m_manager->disconnectAllButton->isEnabled());
        QVERIFY(focusConnected(QStringLiteral("SYSDBA")));
        QCOMPARE(m_manager->focusedConnectedCell(TUsersManagementFrm::ComputerColumn), QStringLiteral("127.0.0.1"));
        // The own row offers no Disconnect, although Disconnect All is enabled as long as somebody
        // else is connected.
        QVERIFY(!m_manager->disconnectButton->isEnabled());

        // Answers the question that Disconnect All asks. The check for stray boxes then shows that
        // nothing else came up.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        m_manager->cxButton5Click();
        QVERIFY(m_strayBoxes.isEmpty());
        QCOMPARE(connectedRows(), QStringList{QStringLiteral("SYSDBA 1")});
        QVERIFY(!m_manager->disconnectAllButton->isEnabled());
        // The client objects do not learn by themselves that the server has ended them; the next
        // statement fails and shows it. The second attachment is ended too, although it shares its
        // row with the program, whose own attachment must survive.
        QVERIFY_THROWS_EXCEPTION(fb::Error, firstValue(stranger, QStringLiteral("select 1 from RDB$DATABASE")));
        QVERIFY_THROWS_EXCEPTION(fb::Error, firstValue(second, QStringLiteral("select 1 from RDB$DATABASE")));
        QVERIFY(dm.connection.diary.isConnected());
        // Runs on the program's own read transaction, so it shows that this one still works. The 2
        // rows are SYSDBA and the other login.
        QCOMPARE(FirstValue(dm.connection.readTransaction, QStringLiteral("select count(*) from USERS")).toLongLong(),
                 qint64(2));
        QVERIFY(eventsArrive(QStringLiteral("After Disconnect All")));
    }

    // Disconnect ends the attachments of one client, found by its login,
    // process and computer compared as they are.
    void disconnectOneClient_data()
    {
        QTest::addColumn<QString>("computer");
        QTest::addColumn<int>("ended");
        QTest::newRow("its computer") << "127.0.0.1" << 1;
        // In a LIKE pattern the underscore stands for any one character, so this text would match
        // the real address. Compared as it is, it matches nothing, and no attachment ends.
        QTest::newRow("a wildcard for one character") << "127.0.0._" << 0;
        // The full address begins with this text, so a comparison of beginnings would end the
        // client.
        QTest::newRow("the start of the address") << "127.0.0" << 0;
        // A percent sign in a LIKE pattern matches any rest, here whatever might follow the slash.
        // As plain text it is no computer's name.
        QTest::newRow("the address with its port") << "127.0.0.1/%" << 0;
    }

    void disconnectOneClient()
    {
        QFETCH(QString, computer);
        QFETCH(int, ended);
        TDatabasesDM &dm = *m_env->dm;
        const QString other = Prefix + QStringLiteral("other");
        accounts::Account account;
        account.login = other;
        account.password = QStringLiteral("pw");
        m_made.append(other);
        accounts::SaveAccount(dm.connection, account, QDateTime::currentDateTime());
        fb::Connection stranger;
        stranger.open(dm.connection.ParamsFor(entry(other, QStringLiteral("pw"))));
        // The stranger is opened by this very process, so the server knows it under the process
        // number of the test.
        const QString process = QString::number(QCoreApplication::applicationPid());
        // The login is given in capitals, as the server stores it, while the row in USERS keeps it
        // as typed. The result is the number of attachments ended.
        QCOMPARE(accounts::DisconnectClient(dm.connection, {other.toUpper(), computer, process, false}), ended);
        bool alive = true;
        try {
            static_cast<void>(firstValue(stranger, QStringLiteral("select 1 from RDB$DATABASE")));
        } catch (const fb::Error &) {
            alive = false;
        }
        // The returned number is not taken on trust: a statement on the attachment itself shows
        // whether it lives, which has to be so exactly when 0 were ended.
        QCOMPARE(alive, ended == 0);

        // Just the first data row gets here. Its attachment is gone, so the same object is opened
        // again to give the window something to disconnect.
        if (ended) {
            // Through the window: the row goes, the program's own cannot.
            stranger.open(dm.connection.ParamsFor(entry(other, QStringLiteral("pw"))));
            showManager();
            m_manager->pageControl->setCurrentWidget(m_manager->connectedPage);
            QVERIFY(focusConnected(other.toUpper()));
            QVERIFY(m_manager->disconnectButton->isEnabled());
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
            m_manager->disconnectButton->click();
            QCOMPARE(connectedRows(), QStringList{QStringLiteral("SYSDBA 1")});
            QVERIFY(dm.connection.diary.isConnected());
        }
    }

    // The mouse does what the keyboard does: a click on a row enables Edit,
    // Delete and Disconnect by that row, a double click edits it.
    void buttonsFollowTheMouse()
    {
        TDatabasesDM &dm = *m_env->dm;
        const QString other = Prefix + QStringLiteral("mouse");
        accounts::Account account;
        account.login = other;
        account.password = QStringLiteral("pw");
        account.fullName = QStringLiteral("Mouse");
        m_made.append(other);
        accounts::SaveAccount(dm.connection, account, QDateTime::currentDateTime());
        fb::Connection stranger;
        stranger.open(dm.connection.ParamsFor(entry(other, QStringLiteral("pw"))));
        showManager();
        QTableView *users = m_manager->tvUsers;
        // Looks up the first row with this text in the given column and clicks the middle of its
        // cell. The press goes to the viewport, because visualRect gives coordinates of the
        // viewport and not of the whole view. False means that no such row exists.
        const auto click = [](QTableView *view, int column, const QString &value) {
            const QAbstractItemModel *model = view->model();
            for (int row = 0; row < model->rowCount(); ++row) {
                const QModelIndex index = model->index(row, column);
                if (index.data().toString() != value)
                    continue;
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
                return true;
            }
            return false;
        };
        const auto rowOf = [](QTableView *view, int column, const QString &value) {
            const QAbstractItemModel *model = view->model();
            for (int row = 0; row < model->rowCount(); ++row)
                if (model->index(row, column).data().toString() == value)
                    return row;
            return -1;
        };
        const int otherRow = rowOf(users, TUsersManagementFrm::UserColumn, other);
        const int ownRow = rowOf(users, TUsersManagementFrm::UserColumn, QStringLiteral("SYSDBA"));
        // Both rows must exist before they are compared with the current index, since an index
        // that is not valid has row -1 too, just what rowOf returns for a missing row.
        QVERIFY(otherRow >= 0 && ownRow >= 0);
        // Start from the own row: Delete is off there.
        QVERIFY(click(users, TUsersManagementFrm::UserColumn, QStringLiteral("SYSDBA")));
        QCOMPARE(users->currentIndex().row(), ownRow);
        QVERIFY(m_manager->editButton->isEnabled());
        QVERIFY(!m_manager->deleteButton->isEnabled());
        // Clearing drops the current row as well, so Edit goes off. That way the next click has to
        // turn it on and cannot pass on what was left over.
        users->selectionModel()->clear();
        QVERIFY(!m_manager->editButton->isEnabled());
        // Clicks the name and not the login, because the whole row counts, whichever cell is hit.
        QVERIFY(click(users, TUsersManagementFrm::NameColumn, QStringLiteral("Mouse")));
        QCOMPARE(users->currentIndex().row(), otherRow);
        QVERIFY(m_manager->editButton->isEnabled());
        QVERIFY(m_manager->deleteButton->isEnabled());
        QVERIFY(click(users, TUsersManagementFrm::UserColumn, QStringLiteral("SYSDBA")));
        QVERIFY(!m_manager->deleteButton->isEnabled());

        QString edited;
        // Notes the login and cancels, so that nothing is saved. The note shows both that the
        // dialog came up and that it was opened for the clicked row.
        whenUserDialogShows([&edited](TUserFrm &dialog) {
            edited = dialog.loginEdit->text();
            dialog.cancelButton->click();
        });
        users->selectionModel()->clear();
        // The offscreen platform makes no double click of synthetic presses:
        // the first click selects, the view then reports the double click.
        QVERIFY(click(users, TUsersManagementFrm::UserColumn, other));
        QVERIFY(m_manager->editButton->isEnabled());
        Q_EMIT users->doubleClicked(users->currentIndex());
        // The dialog need not open within the signal itself, so the login is awaited with the
        // event loop running.
        QTRY_COMPARE_WITH_TIMEOUT(edited, other, 10000);
        QVERIFY(!UserFrm);

        m_manager->pageControl->setCurrentWidget(m_manager->connectedPage);
        QTableView *connected = m_manager->tvConnectedUsers;
        connected->selectionModel()->clear();
        QVERIFY(!m_manager->disconnectButton->isEnabled());
        // The server's list has the login in capitals, unlike the users grid above.
        QVERIFY(click(connected, TUsersManagementFrm::ConnectedUserColumn, other.toUpper()));
        QVERIFY(m_manager->disconnectButton->isEnabled());
        QVERIFY(click(connected, TUsersManagementFrm::ConnectedUserColumn, QStringLiteral("SYSDBA")));
        QVERIFY(!m_manager->disconnectButton->isEnabled());
        QVERIFY(m_strayBoxes.isEmpty());
    }

    // Editing the administrator's own row ends the other sessions of that
    // login and keeps this program connected.
    void editingTheOwnRowKeepsTheProgram()
    {
        TDatabasesDM &dm = *m_env->dm;
        fb::Connection otherCopy;
        // A second session with the program's own login. The save has to end this one and spare
        // the program's.
        otherCopy.open(dm.connection.diaryParams);
        showManager();
        QVERIFY(focusUser(QStringLiteral("SYSDBA")));
        // Collected inside the dialog and checked after it has closed: a check that fails within
        // the filler returns from the filler only.
        bool locked = false;
        whenUserDialogShows([this, &locked](TUserFrm &dialog) {
            // The login, the state and the rights of this row are fixed, since changing them could
            // leave the diary without an administrator. The password and the name remain open for
            // editing.
            locked = !dialog.loginEdit->isEnabled() && !dialog.stateComboBox->isEnabled()
                && !dialog.levelComboBox->isEnabled() && !dialog.readOnlyCheckBox->isEnabled()
                && !dialog.changeCategoriesCheckBox->isEnabled();
            // The same password: the test server's other tests log in with it.
            dialog.passwordEdit->setText(m_server.password);
            dialog.confirmEdit->setText(m_server.password);
            dialog.nameEdit->setText(QStringLiteral("The Administrator"));
            dialog.okButton->click();
        });
        m_manager->editButton->click();
        QVERIFY(locked);
        QVERIFY(m_strayBoxes.isEmpty());
        QVERIFY(dm.connection.diary.isConnected());
        // The save writes the row although its level box was disabled, so the level is checked: it
        // has to be 2 still.
        QCOMPARE(FirstValue(dm.connection.readTransaction,
                            QStringLiteral("select Access_Level from USERS where NAME = 'SYSDBA'"))
                     .toLongLong(),
                 qint64(2));
        // The other session of the same login was ended by the save, and its next statement shows
        // it.
        QVERIFY_THROWS_EXCEPTION(fb::Error, firstValue(otherCopy, QStringLiteral("select 1 from RDB$DATABASE")));
        QCOMPARE(m_manager->focusedUsersCell(TUsersManagementFrm::NameColumn), QStringLiteral("The Administrator"));
        QVERIFY(administratorLogsIn());
    }

    // Delete takes the user's rows of the diary in one step and then the
    // server account; a step that fails leaves the account whole.
    void deleteInOneStep()
    {
        TDatabasesDM &dm = *m_env->dm;
        const QString login = Prefix + QStringLiteral("gone");
        accounts::Account account;
        account.login = login;
        account.password = QStringLiteral("pw");
        m_made.append(login);
        const qint64 id = accounts::SaveAccount(dm.connection, account, QDateTime::currentDateTime());
        QVERIFY(diaryRights(login) > 0);
        // The four statements below and the count name their parameter ID alike, so one list
        // serves them all.
        const Params user{{QStringLiteral("ID"), id}};
        modify(QStringLiteral("insert into FAVORITES (ID, OWNER_ID, SORT_NO, \"TYPE\", TITLE, LINK, USER_ID) values "
                              "(NEXT VALUE FOR G_FAVORITES_ID, 0, 1, 1, 'Mine', 'diary:1', :ID)"),
               user);
        modify(QStringLiteral("insert into SELECTED_ITEMS (ID, USER_ID, DATA_ID, NODE_ID) values "
                              "(NEXT VALUE FOR G_SELECTED_ITEMS_ID, :ID, 1, 0)"),
               user);
        modify(QStringLiteral("insert into STICKERS (ID, USER_ID, RECORD_ID, S_VISIBLE) values "
                              "(NEXT VALUE FOR G_STICKERS_ID, :ID, 1, TRUE)"),
               user);
        // Adds up the user's rows in four tables, one in each at the start, which makes 4. A
        // delete that stopped halfway would leave 1 to 3, so 4 after the failed try and 0 after
        // the good one show that it is all or nothing.
        const auto rowsOfUser = [this, &user] {
            return scalar(QStringLiteral("select (select count(*) from FAVORITES where USER_ID = :ID) + "
                                         "(select count(*) from SELECTED_ITEMS where USER_ID = :ID) + "
                                         "(select count(*) from STICKERS where USER_ID = :ID) + "
                                         "(select count(*) from USERS where ID = :ID) from RDB$DATABASE"),
                          user)
                .toLongLong();
        };
        QCOMPARE(rowsOfUser(), qint64(4));
        showManager();

        // Another client holds the user's sticker: nothing at all is deleted.
        {
            fb::Connection other;
            other.open(dm.connection.diaryParams);
            // The update stays uncommitted, which keeps the sticker row locked by this
            // transaction. The program's delete of that row runs into the lock and fails, and has
            // to undo what it deleted before.
            fb::Transaction holding(other, fb::TransactionKind::Snapshot);
            holding.start();
            fb::Statement hold(holding, QStringLiteral("update STICKERS set S_VISIBLE = FALSE where USER_ID = :ID"));
            hold.setParam(QStringLiteral("ID"), id);
            hold.execute();
            QVERIFY(focusUser(login));
            // Two answers for two boxes: the question before the delete and the message about its
            // failure.
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
            const int boxes = vcl::MessageBox::shownCount();
            m_manager->deleteButton->click();
            QCOMPARE(vcl::MessageBox::shownCount(), boxes + 2);
            QCOMPARE(rowsOfUser(), qint64(4));
            // The account on the server is to be dropped after the diary's rows, so it must still
            // be there when those could not be deleted.
            QCOMPARE(serverAccount(login), qint64(1));
            QVERIFY(focusUser(login));
            // Gives the lock back, without which the second delete would fail like the first.
            holding.rollback();
        }

        // The user is logged in while being deleted, and this session has to end together with the
        // account.
        fb::Connection session;
        session.open(dm.connection.ParamsFor(entry(login, QStringLiteral("pw"))));
        QVERIFY(focusUser(login));
        // One answer this time: the question alone. A failure message would open as a real box and
        // show up in m_strayBoxes.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        m_manager->deleteButton->click();
        QVERIFY(m_strayBoxes.isEmpty());
        QCOMPARE(rowsOfUser(), qint64(0));
        QCOMPARE(serverAccount(login), qint64(0));
        // A server account of that name made later gets nothing of the diary.
        QCOMPARE(diaryRights(login), qint64(0));
        // Here a false result is the wanted one: the row has gone from the grid.
        QVERIFY(!focusUser(login));
        QVERIFY_THROWS_EXCEPTION(fb::Error, firstValue(session, QStringLiteral("select 1 from RDB$DATABASE")));
    }

    // A server that refuses to drop the account is reported; the diary's
    // rows are gone all the same.
    void refusedDropIsReported()
    {
        TDatabasesDM &dm = *m_env->dm;
        const QString login = Prefix + QStringLiteral("halfgone");
        accounts::Account account;
        account.login = login;
        account.password = QStringLiteral("pw");
        m_made.append(login);
        const qint64 id = accounts::SaveAccount(dm.connection, account, QDateTime::currentDateTime());
        // Dropping the account beforehand makes the program's own drop fail, while the row in
        // USERS is still there to be deleted.
        asAdministrator(QStringLiteral("DROP USER %1").arg(fb::DelimitedLogin(login)));
        showManager();
        QVERIFY(focusUser(login));
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        // The first answer is for the question and this one for the report of the failed drop,
        // hence the count grows by 2.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        const int boxes = vcl::MessageBox::shownCount();
        m_manager->deleteButton->click();
        QCOMPARE(vcl::MessageBox::shownCount(), boxes + 2);
        QVERIFY2(!vcl::MessageBox::lastText().isEmpty(), "the refusal is shown");
        // Looked up by id, as returned by the save, and through another attachment, so the delete
        // must have been committed in spite of the failed drop.
        QCOMPARE(scalar(QStringLiteral("select count(*) from USERS where ID = :ID"), {{QStringLiteral("ID"), id}})
                     .toLongLong(),
                 qint64(0));
        QVERIFY(!focusUser(login));
    }

    // The account dialog's checks in their order: each failing one warns,
    // focuses its box and keeps the dialog open.
    void accountDialogChecks_data()
    {
        // Several rows break two rules at once, and the expected warning tells which check comes
        // first: the empty login, then differing passwords, then the empty password, and the taken
        // login after those. Rows without a warning have to be accepted.
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("focus");
        const QString empty = message("Login cannot be empty.");
        const QString differ
            = message("The passwords you typed do not match. Please retype the new password in both boxes.");
        const QString noPassword = message("Password box cannot be empty.");
        const QString taken = message("A user with this login already exists.");
        QTest::newRow("empty login before the passwords") << ""
                                                          << ""
                                                          << "a"
                                                          << "b" << empty << "cxTextEdit1";
        // The login is taken and the passwords differ, a against b. The warning about the
        // passwords has to win.
        QTest::newRow("different passwords before the taken login") << ""
                                                                    << "sysdba"
                                                                    << "a"
                                                                    << "b" << differ << "cxTextEdit2";
        // Only one box is empty, so the two differ, and that is the warning given, not the one
        // about an empty password.
        QTest::newRow("one password empty: they differ") << ""
                                                         << "qum_new"
                                                         << ""
                                                         << "b" << differ << "cxTextEdit2";
        // Two empty passwords are equal and pass the comparison, so the check for an empty one has
        // to catch them, still ahead of the taken login.
        QTest::newRow("both passwords empty before the taken login") << ""
                                                                     << "sysdba"
                                                                     << ""
                                                                     << "" << noPassword << "cxTextEdit2";
        QTest::newRow("a login taken in another letter case") << ""
                                                              << "SysDba"
                                                              << "a"
                                                              << "a" << taken << "cxTextEdit1";
        // Kept apart from the row below by letter case alone. The new login is compared exactly
        // with the previous one, so it counts as changed, and the search for a taken login ignores
        // case and finds qum_case.
        QTest::newRow("a rename in letter case only") << "qum_case"
                                                      << "QUM_Case"
                                                      << "a"
                                                      << "a" << taken << "cxTextEdit1";
        QTest::newRow("blank at the end of the login")
            << ""
            << "qum_new "
            << "a"
            << "a" << message("A login cannot end with a blank.") << "cxTextEdit1";
        QTest::newRow("the login kept") << "qum_case"
                                        << "qum_case"
                                        << "a"
                                        << "a"
                                        << ""
                                        << "";
        QTest::newRow("a free login") << ""
                                      << "qum_new"
                                      << "a"
                                      << "a"
                                      << ""
                                      << "";
    }

    void accountDialogChecks()
    {
        QFETCH(QString, previous);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, warning);
        QFETCH(QString, focus);
        // Gives the taken-login check a row to find. No server account belongs to it, so the row
        // in USERS is enough to make a login taken. Each data row has a diary of its own, so the
        // insert does not pile up.
        modify(QStringLiteral("insert into USERS (ID, NAME, ACCESS_LEVEL, CHANGE_DATA, CHANGE_CATEGORIES, "
                              "\"ACTIVE\") values (NEXT VALUE FOR G_USERS_ID, 'qum_case', 0, TRUE, TRUE, TRUE)"),
               {});
        TUserFrm dialog;
        // An empty previous login stands for a new account, a filled one for an edit that may keep
        // its login.
        dialog.PreviousLogin = previous;
        dialog.show();
        dialog.loginEdit->setText(login);
        dialog.passwordEdit->setText(password);
        dialog.confirmEdit->setText(confirmation);
        const int boxes = vcl::MessageBox::shownCount();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        dialog.okButton->click();
        if (warning.isEmpty()) {
            // The answer was queued for all rows alike. An accepted row shows no box, so the
            // answer is taken back before it can reach some later box.
            vcl::MessageBox::clearNextAnswer();
            QCOMPARE(vcl::MessageBox::shownCount(), boxes);
            QCOMPARE(dialog.result(), mrOk);
            QVERIFY(!dialog.isVisible());
            return;
        }
        QCOMPARE(vcl::MessageBox::shownCount(), boxes + 1);
        QCOMPARE(vcl::MessageBox::lastText(), warning);
        QVERIFY(dialog.isVisible());
        // Checked first, because the next line follows the pointer.
        QVERIFY(dialog.focusWidget());
        QCOMPARE(dialog.focusWidget()->objectName(), focus);
    }

    // "Read-Only" clears and disables "Can change Categories"; unticking
    // enables it again, unticked. The administrator's row keeps it disabled.
    void readOnlyRule()
    {
        TUserFrm dialog;
        dialog.show();
        QVERIFY(dialog.changeCategoriesCheckBox->isChecked());
        // Uses click and not setChecked, because the rule hangs on the user's click, which
        // setChecked does not report.
        dialog.readOnlyCheckBox->click();
        QVERIFY(dialog.readOnlyCheckBox->isChecked());
        QVERIFY(!dialog.changeCategoriesCheckBox->isChecked());
        QVERIFY(!dialog.changeCategoriesCheckBox->isEnabled());
        dialog.readOnlyCheckBox->click();
        QVERIFY(dialog.changeCategoriesCheckBox->isEnabled());
        QVERIFY(!dialog.changeCategoriesCheckBox->isChecked());
        QCOMPARE(dialog.passwordEdit->maxLength(), 20);
        QCOMPARE(dialog.confirmEdit->maxLength(), 20);
        QCOMPARE(dialog.passwordEdit->echoMode(), QLineEdit::Password);
        // The box stops at the same 31 characters that the check of hostileLogins allows.
        QCOMPARE(dialog.loginEdit->maxLength(), 31);

        TUserFrm administrator;
        // Disabled before the dialog is shown, as for the administrator's row. Read-Only is not
        // ticked here, so showing the dialog could enable the second box by the rule above, and it
        // must not.
        administrator.readOnlyCheckBox->setEnabled(false);
        administrator.changeCategoriesCheckBox->setEnabled(false);
        administrator.show();
        QVERIFY(!administrator.changeCategoriesCheckBox->isEnabled());
    }

    // A change of the users table while the selection is open keeps the
    // moves made so far: a user deleted meanwhile drops out, a new one is
    // available.
    void usersSelectionKeepsMoves()
    {
        TDatabasesDM &dm = *m_env->dm;
        QHash<QString, qint64> ids;
        for (const char *name : {"Alice", "Bob", "Carol"}) {
            modify(QStringLiteral("insert into USERS (ID, NAME, ACCESS_LEVEL, CHANGE_DATA, CHANGE_CATEGORIES, "
                                  "\"ACTIVE\", FULL_NAME) values (NEXT VALUE FOR G_USERS_ID, :Login, 0, TRUE, TRUE, "
                                  "TRUE, :Name)"),
                   {{QStringLiteral("Login"), QString(Prefix + QLatin1String(name))},
                    {QStringLiteral("Name"), QString::fromLatin1(name)}});
            ids.insert(QLatin1String(name),
                       scalar(QStringLiteral("select ID from USERS where FULL_NAME = :Name"),
                              {{QStringLiteral("Name"), QString::fromLatin1(name)}})
                           .toLongLong());
        }
        // The rows were written by other attachments, so the list follows through the change event
        // and has to be awaited. The 4 are SYSDBA and the three made here; without the wait the
        // selection could open with users missing.
        QTRY_VERIFY_WITH_TIMEOUT(dm.rights.UsersList.size() == 4, 10000);
        // Goes in as the users chosen so far and comes back changed. The current user is in it
        // both times but is not shown in the selected list, where just Alice is expected at the
        // start.
        QStringList access{QString::number(ids.value(QStringLiteral("Alice"))), dm.rights.CurrentUserID};
        bool refreshed = false;
        QStringList startSelected;
        QStringList movedSelected;
        QStringList selectedAfter;
        QStringList availableAfter;
        // Runs in the event loop of the modal selection, which RunUsersSelection starts below; by
        // then the dialog exists. The lists are noted in here and compared after the call.
        QTimer::singleShot(0, this, [&] {
            TUsersSelectionFrm &dialog = *UsersSelectionFrm;
            // Clears the selection first, so that the button moves the named user alone.
            const auto pick = [](QListWidget *list, const QString &name) {
                list->clearSelection();
                for (QListWidgetItem *item : list->findItems(name, Qt::MatchExactly))
                    item->setSelected(true);
            };
            startSelected = listNames(dialog.selectedListBox);
            pick(dialog.availableListBox, QStringLiteral("Bob"));
            dialog.addButton->click();
            pick(dialog.selectedListBox, QStringLiteral("Alice"));
            dialog.removeButton->click();
            movedSelected = listNames(dialog.selectedListBox);
            // An error must not leave through the event loop, and OK has to be pressed in any
            // case, or the selection would never return. A failed statement leaves refreshed
            // false, which is reported afterwards.
            try {
                modify(QStringLiteral("delete from USERS where ID = :ID"),
                       {{QStringLiteral("ID"), ids.value(QStringLiteral("Carol"))}});
                modify(QStringLiteral("insert into USERS (ID, NAME, ACCESS_LEVEL, CHANGE_DATA, CHANGE_CATEGORIES, "
                                      "\"ACTIVE\", FULL_NAME) values (NEXT VALUE FOR G_USERS_ID, 'qum_dave', 0, TRUE, "
                                      "TRUE, TRUE, 'Dave')"),
                       {});
                // Dave is the sign that the lists were refreshed. He is added after Carol's row
                // was deleted and committed, so a refresh that shows him has to be without her.
                refreshed = QTest::qWaitFor(
                    [&] {
                        return !dialog.availableListBox->findItems(QStringLiteral("Dave"), Qt::MatchExactly).isEmpty();
                    },
                    10000);
            } catch (const fb::Error &) {}
            selectedAfter = listNames(dialog.selectedListBox);
            availableAfter = listNames(dialog.availableListBox);
            dialog.okButton->click();
        });
        QVERIFY(RunUsersSelection(access));
        QCOMPARE(startSelected, QStringList{QStringLiteral("Alice")});
        QCOMPARE(movedSelected, QStringList{QStringLiteral("Bob")});
        QVERIFY(refreshed);
        // Both moves survive the refresh: Bob stays selected and Alice stays available. Carol has
        // dropped out and Dave has come in.
        QCOMPARE(selectedAfter, QStringList{QStringLiteral("Bob")});
        QCOMPARE(availableAfter, (QStringList{QStringLiteral("Alice"), QStringLiteral("Dave")}));
        // The result has Bob in Alice's place, followed by the current user, whom the dialog keeps
        // although nobody picked him there.
        QCOMPARE(access, (QStringList{QString::number(ids.value(QStringLiteral("Bob"))), dm.rights.CurrentUserID}));
    }

    // The Users Manager follows a change made by another administrator.
    void managerFollowsTheUsersTable()
    {
        showManager();
        // Counted after the window has loaded, so the one more row can only have come while it was
        // open.
        const int before = m_manager->usersModel->rowCount();
        modify(QStringLiteral("insert into USERS (ID, NAME, ACCESS_LEVEL, CHANGE_DATA, CHANGE_CATEGORIES, \"ACTIVE\") "
                              "values (NEXT VALUE FOR G_USERS_ID, 'qum_elsewhere', 0, TRUE, TRUE, TRUE)"),
               {});
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->usersModel->rowCount(), before + 1, 10000);
        QVERIFY(focusUser(QStringLiteral("qum_elsewhere")));
        // No server account of that name: the row is blocked.
        QCOMPARE(m_manager->focusedUsersCell(TUsersManagementFrm::StateColumn), QStringLiteral("Blocked"));
    }

private:
    // Describes the test's diary for any login. It is returned by value, so a caller that puts it
    // into dm.DatabaseList makes a heap object from it. The result depends on m_server and m_path,
    // which init sets before the first call.
    TDatabaseObject entry(const QString &user, const QString &password) const
    {
        TDatabaseObject db;
        db.Protocol = QStringLiteral("TCPIP");
        db.Server = m_server.host;
        db.Port = QString::number(m_server.port);
        db.Database = m_path;
        db.User_Name = user;
        db.Password = password;
        db.RememberPassword = true;
        return db;
    }

    // Replaces a window left from before. A test that changes data behind the program's back calls
    // this afterwards if the first load is to see the change.
    void showManager()
    {
        m_manager = std::make_unique<TUsersManagementFrm>();
        m_manager->show();
        QVERIFY(m_manager->isVisible());
    }

    // Runs `fill` on the account dialog once it is shown modally (again).
    void whenUserDialogShows(std::function<void(TUserFrm &)> fill)
    {
        // A timer for each call, so that a filler can set up the next one while it is still
        // running itself.
        auto *poll = new QTimer(this);
        poll->setInterval(5);
        connect(poll, &QTimer::timeout, this, [poll, fill = std::move(fill)] {
            // All three conditions are needed: the dialog exists, is on the screen and is the
            // topmost modal widget. With a message box over it the filler waits, since its clicks
            // would meet a dialog that is blocked.
            TUserFrm *dialog = UserFrm;
            if (!dialog || !dialog->isVisible() || QApplication::activeModalWidget() != dialog)
                return;
            // Stopped before the filler runs, because OK can start further event loops, in which
            // the timer would fire again and fill the dialog twice. Deleted later and not at once,
            // since this code runs from the timer's own signal.
            poll->stop();
            poll->deleteLater();
            fill(*dialog);
            // A failed check must not leave the modal dialog waiting.
            if (QTest::currentTestFailed() && UserFrm == dialog && dialog->isVisible())
                dialog->cancelButton->click();
        });
        poll->start();
    }

    // Makes the first row with exactly this text the current and selected one, which is what the
    // focused-cell getters and the buttons go by. If there is none it returns false and leaves the
    // selection alone, so the tests also use it to ask whether a row exists.
    bool focusRow(QTableView *view, int column, const QString &value)
    {
        const QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, column).data().toString() == value) {
                view->selectionModel()->setCurrentIndex(
                    model->index(row, column), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                return true;
            }
        return false;
    }

    bool focusUser(const QString &login)
    {
        return focusRow(m_manager->tvUsers, TUsersManagementFrm::UserColumn, login);
    }

    // The names here are those of the server, so the login has to be given in capitals.
    bool focusConnected(const QString &user)
    {
        return focusRow(m_manager->tvConnectedUsers, TUsersManagementFrm::ConnectedUserColumn, user);
    }

    // "user current" per row of the connected grid, in the order shown.
    QStringList connectedRows() const
    {
        QStringList rows;
        const QAbstractItemModel *model = m_manager->tvConnectedUsers->model();
        for (int row = 0; row < model->rowCount(); ++row)
            rows << model->index(row, TUsersManagementFrm::ConnectedUserColumn).data().toString() + QLatin1Char(' ')
                    + model->index(row, TUsersManagementFrm::CurrentColumn).data().toString();
        return rows;
    }

    // Gives the first column of the first row, or an invalid QVariant when there is none, which
    // toLongLong turns into 0. The transaction is its own and ends with the call. An attachment
    // that the server has ended makes it throw fb::Error, and the tests use it as a probe for
    // that.
    QVariant firstValue(fb::Connection &connection, const QString &sql, const Params &params = {})
    {
        fb::Transaction transaction(connection, fb::TransactionKind::ReadCommittedReadOnly);
        transaction.start();
        fb::Statement query(transaction, sql);
        for (const auto &[name, value] : params)
            query.setParam(name, value);
        query.open();
        return query.next() ? query.value(0) : QVariant();
    }

    // SYSDBA's attachment to the diary, whoever the program is logged in as.
    fb::ConnectionParams administratorParams() const
    {
        return m_env->dm->connection.ParamsFor(entry(QStringLiteral("SYSDBA"), m_server.password));
    }

    // Opens an attachment of its own for each call. It therefore sees committed data only, works
    // whoever the program is logged in as, and does not disturb the program's transactions.
    QVariant scalar(const QString &sql, const Params &params)
    {
        fb::Connection connection;
        connection.open(administratorParams());
        return firstValue(connection, sql, params);
    }

    // Changes the diary as another administrator would, from outside the program. An error leaves
    // before the commit, so nothing of a failed statement stays.
    void modify(const QString &sql, const Params &params)
    {
        fb::Connection connection;
        connection.open(administratorParams());
        fb::Transaction transaction(connection, fb::TransactionKind::Snapshot);
        transaction.start();
        fb::Statement statement(transaction, sql);
        for (const auto &[name, value] : params)
            statement.setParam(name, value);
        statement.execute();
        // The server delivers its change events at the commit, so the program hears of the change
        // only from here on.
        transaction.commit();
    }

    // For statements such as DROP USER, where a name cannot be passed as a parameter; the callers
    // put the quoted name into the text.
    void asAdministrator(const QString &sql) { modify(sql, {}); }

    // The server accounts whose names start as those of this test do.
    QSet<QString> ourAccounts()
    {
        fb::Connection connection;
        connection.open(administratorParams());
        fb::Transaction transaction(connection, fb::TransactionKind::ReadCommittedReadOnly);
        transaction.start();
        fb::Statement query(
            transaction,
            QStringLiteral("select SEC$USER_NAME from SEC$USERS where SEC$USER_NAME starting with :Prefix"));
        // Takes three characters of the prefix, QUM, and leaves out the underscore, because the
        // login with blanks, qum mary ann, has none and would be missed otherwise.
        query.setParam(QStringLiteral("Prefix"), Prefix.left(3).toUpper());
        query.open();
        QSet<QString> names;
        while (query.next())
            names.insert(query.value(0).toString());
        return names;
    }
    qint64 usersRows() { return scalar(QStringLiteral("select count(*) from USERS"), {}).toLongLong(); }
    // The grants the login holds on the diary's own tables.
    qint64 diaryRights(const QString &login)
    {
        // Grants are stored under the account name in capitals. There is a row for each privilege
        // on each table, so the tests ask for more than 0 or for 0 and not for a fixed number.
        return scalar(QStringLiteral("select count(*) from RDB$USER_PRIVILEGES where RDB$USER = :Name and "
                                     "RDB$RELATION_NAME in ('ATTACHMENTS', 'CATEGORIES', 'DIARY', 'FAVORITES', "
                                     "'SELECTED_ITEMS', 'STICKERS', 'USERS')"),
                      {{QStringLiteral("Name"), login.toUpper()}})
            .toLongLong();
    }

    qint64 serverAccount(const QString &login)
    {
        // Gives 1 or 0, looked up by the name in capitals as the server stores it.
        return scalar(QStringLiteral("select count(*) from SEC$USERS where SEC$USER_NAME = :Name"),
                      {{QStringLiteral("Name"), login.toUpper()}})
            .toLongLong();
    }

    // SYSDBA still logs in with its password and is the server's administrator.
    bool administratorLogsIn()
    {
        // A refused password comes out of open as an fb::Error and not as false. False means that
        // the account is missing or no longer active.
        fb::Connection connection;
        connection.open(administratorParams());
        return firstValue(connection,
                          QStringLiteral("select count(*) from SEC$USERS where SEC$USER_NAME = 'SYSDBA' "
                                         "and SEC$ACTIVE"))
                   .toLongLong()
            == 1;
    }

    // A user added by another attachment reaches the data module's list
    // through the change event alone.
    bool eventsArrive(const QString &fullName)
    {
        // The insert runs on an attachment of its own, and nothing here asks the data module to
        // reload, so the name can reach its list only by the event.
        modify(QStringLiteral("insert into USERS (ID, NAME, ACCESS_LEVEL, CHANGE_DATA, CHANGE_CATEGORIES, \"ACTIVE\", "
                              "FULL_NAME) values (NEXT VALUE FOR G_USERS_ID, 'qum_event', 0, FALSE, FALSE, TRUE, "
                              ":Name)"),
               {{QStringLiteral("Name"), fullName}});
        const TDatabasesDM &dm = *m_env->dm;
        // Keeps the event loop going while it waits, since the event is handled there, and returns
        // false after 10 seconds.
        return QTest::qWaitFor(
            [&] {
                return std::any_of(dm.rights.UsersList.cbegin(), dm.rights.UsersList.cend(),
                                   [&](const auto &user) { return user.first == fullName; });
            },
            10000);
    }

    ServerFixture m_server;
    // Declared before the windows, so that they are destroyed first even where cleanup has not
    // reset them.
    std::unique_ptr<DiaryTestEnv> m_env;
    std::unique_ptr<TMainFrm> m_window;
    std::unique_ptr<TUsersManagementFrm> m_manager;
    // Points at the entry that init put into dm.DatabaseList, so it is of use only as long as the
    // environment of the current test lives.
    TDatabaseObject *m_admin = nullptr;
    QString m_path;
    // The logins as typed, for cleanup to drop.
    QStringList m_made;
    // Texts of the real message boxes closed by m_boxCloser. Tests that expect none check that it
    // is empty.
    QStringList m_strayBoxes;
    QTimer m_boxCloser;
};

QTEST_MAIN(TestUsersManager)
#include "tst_usersmanager.moc"
