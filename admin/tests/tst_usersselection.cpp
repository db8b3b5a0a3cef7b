/*
 * Drives the modal user-selection dialog through RunUsersSelection and checks what its two lists
 * show and which user IDs come back. Each test starts on a fresh DiaryTestEnv whose rights hold
 * four users, ID 5 being the current one. RunUsersSelection does not return until the dialog
 * closes, so a test first queues a zero-delay timer whose lambda runs inside the dialog's event
 * loop, reads the lists, clicks buttons and ends with OK or Cancel. Control then returns to the
 * test, which checks the boolean result and the ID list it passed in, which the call changes in
 * place.
 */
#include "admin/UsersSelectionForm.h"
#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "platform/vcl/Application.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Keeps the row order, so the comparisons below check sorting as well as content.
QStringList names(const QListWidget *list)
{
    QStringList result;
    for (int row = 0; row < list->count(); ++row)
        result.append(list->item(row)->text());
    return result;
}

} // namespace

class TestUsersSelection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<DiaryTestEnv>();
        // The names are out of alphabetical order here, while the tests expect Alice, Bob, Carol:
        // the form has to sort them.
        m_env->dm->rights.UsersList = {{QStringLiteral("Carol"), 3},
                                       {QStringLiteral("Alice"), 1},
                                       {QStringLiteral("Me"), 5},
                                       {QStringLiteral("Bob"), 2}};
        // The current user is held as text, but the list above has numeric IDs; "5" matches Me.
        m_env->dm->rights.CurrentUserID = QStringLiteral("5");
    }
    void cleanup() { m_env.reset(); }

    // The lists a start gives and what OK hands back unchanged.
    void startingLists_data()
    {
        // access and result hold user IDs as text, before and after the dialog; selected and
        // available hold display names in row order.
        QTest::addColumn<QStringList>("access");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("available");
        QTest::addColumn<QStringList>("result");
        // An empty access list means everybody, so all other users start as selected. OK then
        // returns the IDs written out, not an empty list again.
        QTest::newRow("open to everyone") << QStringList() << QStringList{"Alice", "Bob", "Carol"} << QStringList()
                                          << QStringList{"1", "2", "3", "5"};
        QTest::newRow("private") << QStringList{"5"} << QStringList() << QStringList{"Alice", "Bob", "Carol"}
                                 << QStringList{"5"};
        // A removed user and a line that is no number are dropped; the
        // current user is never listed and always comes last.
        QTest::newRow("deleted user and me") << QStringList{"5", "9", "3", "x"} << QStringList{"Carol"}
                                             << QStringList{"Alice", "Bob"} << QStringList{"3", "5"};
    }
    void startingLists()
    {
        QFETCH(QStringList, access);
        QFETCH(QStringList, selected);
        QFETCH(QStringList, available);
        QFETCH(QStringList, result);
        QStringList ids = access;
        // Set only inside the lambda, so the check after the call also proves that the lambda got
        // that far.
        bool showing = false;
        QTimer::singleShot(0, qApp, [&] {
            QVERIFY(UsersSelectionFrm);
            showing = vcl::MessageShowing;
            QCOMPARE(names(UsersSelectionFrm->selectedListBox), selected);
            QCOMPARE(names(UsersSelectionFrm->availableListBox), available);
            UsersSelectionFrm->okButton->click();
        });
        // The captures by reference hold because the lambda runs before this call returns, while
        // the locals are still alive.
        QVERIFY(RunUsersSelection(ids));
        QVERIFY(showing);
        QVERIFY(!vcl::MessageShowing);
        QVERIFY(!UsersSelectionFrm);
        QCOMPARE(ids, result);
    }

    void movesAndCancel()
    {
        // Bob starts selected, which leaves Alice and Carol available, in rows 0 and 1.
        QStringList ids{QStringLiteral("2")};
        QTimer::singleShot(0, qApp, [] {
            TUsersSelectionFrm &d = *UsersSelectionFrm;
            d.availableListBox->clearSelection();
            d.addButton->click(); // nothing selected: nothing moves
            QCOMPARE(names(d.selectedListBox), QStringList{"Bob"});
            d.availableListBox->item(1)->setSelected(true); // Carol
            d.addButton->click();
            QCOMPARE(names(d.selectedListBox), (QStringList{"Bob", "Carol"}));
            QCOMPARE(names(d.availableListBox), QStringList{"Alice"});
            d.removeAllButton->click();
            QCOMPARE(names(d.availableListBox), (QStringList{"Alice", "Bob", "Carol"}));
            QVERIFY(names(d.selectedListBox).isEmpty());
            d.addAllButton->click();
            QCOMPARE(names(d.selectedListBox), (QStringList{"Alice", "Bob", "Carol"}));
            d.cancelButton->click();
        });
        // Cancel gives false and leaves the list at "2", although users were moved in the dialog.
        QVERIFY(!RunUsersSelection(ids));
        QCOMPARE(ids, QStringList{"2"});

        // The second run starts again from Bob. With everybody removed, OK still returns the
        // current user, who was not in the list passed in.
        QTimer::singleShot(0, qApp, [] {
            UsersSelectionFrm->removeAllButton->click();
            UsersSelectionFrm->okButton->click();
        });
        QVERIFY(RunUsersSelection(ids));
        QCOMPARE(ids, QStringList{"5"});
    }

    // Two users with one display name are told apart by their logins; a
    // display name of its own is shown alone, and a move keeps the login.
    void sharedDisplayNameShowsLogins()
    {
        LoginRights &rights = m_env->dm->rights;
        // Differs from "Carol" only in case and still counts as the same display name, so both
        // rows show their login.
        rights.UsersList.append({QStringLiteral("carol"), 7});
        rights.UsersLogins = {{1, QStringLiteral("alice")},
                              {2, QStringLiteral("bob")},
                              {3, QStringLiteral("carol")},
                              {5, QStringLiteral("me")},
                              {7, QStringLiteral("mallory")}};
        QStringList ids{QStringLiteral("3"), QStringLiteral("5")};
        QTimer::singleShot(0, qApp, [] {
            TUsersSelectionFrm &d = *UsersSelectionFrm;
            QCOMPARE(names(d.selectedListBox), QStringList{"Carol (carol)"});
            QCOMPARE(names(d.availableListBox), (QStringList{"Alice", "Bob", "carol (mallory)"}));
            d.addAllButton->click();
            QCOMPARE(names(d.selectedListBox), (QStringList{"Alice", "Bob", "Carol (carol)", "carol (mallory)"}));
            d.okButton->click();
        });
        QVERIFY(RunUsersSelection(ids));
        // The IDs follow the order of the rows, with the current user's 5 moved to the end.
        QCOMPARE(ids, (QStringList{"1", "2", "3", "7", "5"}));
    }

    // A display name with bidirectional controls is shown isolated, alone
    // and beside its login, and a move hands back the same user.
    void bidiDisplayNamesShownIsolated()
    {
        // The Unicode characters First Strong Isolate and Pop Directional Isolate; between them, a
        // direction control in a name cannot reorder the text that follows, such as the login.
        const QChar fsi(0x2068);
        const QChar pdi(0x2069);
        LoginRights &rights = m_env->dm->rights;
        // "x" and "X" names match apart from case and so need logins; Eve's name is unique and is
        // shown without one.
        rights.UsersList = {{QStringLiteral("Eve\u202Enimda"), 3},
                            {QStringLiteral("Me"), 5},
                            {QStringLiteral("x\u202Bab"), 4},
                            {QStringLiteral("X\u202Bab"), 6}};
        rights.UsersLogins = {{3, QStringLiteral("eve")}, {4, QStringLiteral("x4")}, {6, QStringLiteral("x6")}};
        QStringList ids{QStringLiteral("5")};
        // Filled in the lambda but compared after the dialog has closed: a failed QCOMPARE returns
        // from its function at once, which in the lambda would skip the click on OK.
        QStringList available;
        QStringList selected;
        QTimer::singleShot(0, qApp, [&] {
            TUsersSelectionFrm &d = *UsersSelectionFrm;
            available = names(d.availableListBox);
            d.availableListBox->item(0)->setSelected(true);
            d.addButton->click();
            selected = names(d.selectedListBox);
            d.okButton->click();
        });
        QVERIFY(RunUsersSelection(ids));
        QCOMPARE(available,
                 (QStringList{fsi + QStringLiteral("Evenimda") + pdi, QStringLiteral("%1Xab%2 (x6)").arg(fsi, pdi),
                              QStringLiteral("%1xab%2 (x4)").arg(fsi, pdi)}));
        QCOMPARE(selected, QStringList{fsi + QStringLiteral("Evenimda") + pdi});
        QCOMPARE(ids, (QStringList{"3", "5"}));
    }

private:
    std::unique_ptr<DiaryTestEnv> m_env;
};

QTEST_MAIN(TestUsersSelection)
#include "tst_usersselection.moc"
