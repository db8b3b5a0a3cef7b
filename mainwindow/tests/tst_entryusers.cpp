/*
 * Drives the user selection window through a table of three cases and checks the entry's user
 * list, the access box and the Save command afterwards. EntryUsersButtonClick does not return
 * while the window is open, so the clicks that operate it are queued beforehand. A second pass in
 * the same test cancels the window and expects nothing to change.
 */
#include "admin/UsersSelectionForm.h"
#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "mainwindow/EntryDialogCommands.h"
#include "records/DiaryView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The Users button: the chosen list goes into the open entry and the access
// box shows its kind without asking again.
class TestEntryUsers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void accessKinds_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<QStringList>("users");
        QTest::addColumn<int>("kind");
        // The entry starts with users 1 and 5, and 5 is the current user. Only 5 left gives kind
        // 0, all three users give kind 1, and 1 with 5, which is neither, gives kind 2.
        QTest::newRow("private") << "cxButton6" << QStringList{"5"} << 0;
        QTest::newRow("everyone") << "cxButton5" << QStringList{"1", "2", "5"} << 1;
        QTest::newRow("as it was") << "" << QStringList{"1", "5"} << 2;
    }
    void accessKinds()
    {
        QFETCH(QString, move);
        QFETCH(QStringList, users);
        QFETCH(int, kind);
        DiaryTestEnv env;
        env.dm->rights.UsersList = {{QStringLiteral("Ann"), 1}, {QStringLiteral("Bob"), 2}, {QStringLiteral("Me"), 5}};
        env.dm->rights.CurrentUserID = QStringLiteral("5");
        TDiaryView view;
        view.EntryUsers = {QStringLiteral("1"), QStringLiteral("5")};
        // Starting from no selection makes each of the three kinds a real change of index. The
        // counter is connected afterwards, so this reset is not counted.
        view.accessComboBox->setCurrentIndex(-1);
        int asked = 0;
        QObject::connect(view.accessComboBox, &QComboBox::currentIndexChanged, view.accessComboBox,
                         [&asked] { ++asked; });
        // Switched off by hand, so finding it enabled later shows that OK did it, even in the row
        // where the list stays the same.
        view.Command(QStringLiteral("dxBarButtonSave"))->setEnabled(false);

        QTimer::singleShot(0, qApp, [move] {
            TUsersSelectionFrm &d = *UsersSelectionFrm;
            if (!move.isEmpty())
                d.findChild<QPushButton *>(move)->click();
            d.okButton->click();
        });
        EntryUsersButtonClick();
        QCOMPARE(view.EntryUsers, users);
        QCOMPARE(view.accessComboBox->currentIndex(), kind);
        // The index went from -1 to the expected kind, yet the change signal must not have been
        // seen, since that signal is what would start the question.
        QCOMPARE(asked, 0);
        QVERIFY(view.Command(QStringLiteral("dxBarButtonSave"))->isEnabled());

        QTimer::singleShot(0, qApp, [] { UsersSelectionFrm->cancelButton->click(); });
        // Off again, so that a Cancel that wrongly marked the entry as changed would show.
        view.Command(QStringLiteral("dxBarButtonSave"))->setEnabled(false);
        EntryUsersButtonClick();
        QCOMPARE(view.EntryUsers, users);
        QVERIFY(!view.Command(QStringLiteral("dxBarButtonSave"))->isEnabled());
    }
};

QTEST_MAIN(TestEntryUsers)
#include "tst_entryusers.moc"
