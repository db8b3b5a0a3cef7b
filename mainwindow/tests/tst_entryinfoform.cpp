/*
 * Checks what the record information window shows for a folder, for a deleted entry without a
 * title and for names holding direction controls, and that ids without a record open no window.
 * The tests hand an id to showInfo, which opens the window, copies its contents from a queued
 * callback and returns the copy for comparison. Before each test init builds a new environment
 * with user 2 and records 10 and 11, and a test may add rows of its own.
 */
#include "../../records/tests/RecordsTestEnv.h"

#include "mainwindow/EntryInfoForm.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "records/TreeLoading.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

struct Shown
{
    bool showing = false;
    QString type, title, createdBy, modifiedBy, deletedBy;
    bool deletedRows = false;
    QStringList users;
    int height = 0;
};

// Shows the information of a record and notes what the window held.
Shown showInfo(const QString &id)
{
    Shown shown;
    // Queued before ShowEntryInfo is called, so it runs once that call is processing events. It
    // has to read the window while it is up and then close it, or the call would not return.
    QTimer::singleShot(0, qApp, [&shown] {
        TEntryInfoFrm *d = EntryInfoFrm;
        // Without a window the copy keeps its defaults, so the caller's comparisons fail instead
        // of this reading through a null pointer.
        if (!d)
            return;
        shown.showing = vcl::MessageShowing;
        shown.type = d->typeLabel->text();
        shown.title = d->titleLabel->text();
        shown.createdBy = d->createdByLabel->text();
        shown.modifiedBy = d->modifiedByLabel->text();
        shown.deletedBy = d->deletedByLabel->text();
        // isVisible is also false for a child of a hidden window, so this has to be read before
        // the OK click. One hidden label is enough to make it false.
        shown.deletedRows = d->deletedCaptionLabel->isVisible() && d->deletedByCaptionLabel->isVisible()
            && d->deletedLabel->isVisible() && d->deletedByLabel->isVisible();
        for (int row = 0; row < d->usersListView->count(); ++row)
            shown.users.append(d->usersListView->item(row)->text());
        shown.height = d->height();
        // Comes last, because the labels and the list must be copied before the window closes.
        d->okButton->click();
    });
    ShowEntryInfo(id);
    return shown;
}

} // namespace

class TestEntryInfoForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        vcl::MessageBox::clearNextAnswer();
        m = std::make_unique<RecordsTestEnv>();
        // User 2 is the only one added here. Id 99, used below, has no user row and stands for a
        // deleted user.
        m->addUser(2, QStringLiteral("anna"));
        m->add({10, 0, 0, QStringLiteral("Trips")});
        m->exec(QStringLiteral("update DIARY set CREATED_BY = 2, MODIFIED_BY = 2 where ID = 10"));
        // Record 11 lies under -1, the recycle bin, and has no title. Its access list names users
        // 2 and 99, so one list covers both a known and a missing user.
        m->add({11,
                -1,
                1,
                QString(),
                QStringLiteral("u2;\r\nu99;\r\n"),
                true,
                {},
                {},
                QDateTime(QDate(2026, 3, 5), QTime())});
        // NULL and 99 are different cases: no creator at all is shown as empty text, while an id
        // without a user row is shown as "User deleted".
        m->exec(QStringLiteral("update DIARY set CREATED_BY = NULL, MODIFIED_BY = 99, DELETED_BY = 2 where ID = 11"));
    }
    void cleanup() { m.reset(); }

    void folderOutsideTheBin()
    {
        const Shown shown = showInfo(QStringLiteral("10"));
        QVERIFY(shown.showing);
        QVERIFY(!vcl::MessageShowing);
        // The window goes away through a deferred delete, which is delivered by hand here because
        // the test itself is not running an event loop at this point.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!EntryInfoFrm);
        QCOMPARE(shown.type, QStringLiteral("Folder"));
        QCOMPARE(shown.title, QStringLiteral("Trips"));
        QCOMPARE(shown.createdBy, QStringLiteral("anna"));
        QVERIFY(!shown.deletedRows);
        // Record 10 was added without an access list, and that reads as open to everybody.
        QCOMPARE(shown.users, QStringList{"All users"});
        // The window closes up over the two hidden rows.
        QVERIFY(shown.height < showInfo(QStringLiteral("11")).height);
    }

    void untitledEntryInTheBin()
    {
        const Shown shown = showInfo(QStringLiteral("11"));
        QCOMPARE(shown.type, QStringLiteral("Diary entry"));
        // An entry without a title is shown under the caption made from its date.
        QCOMPARE(shown.title, EntryDateCaption(QDateTime(QDate(2026, 3, 5), QTime())));
        QCOMPARE(shown.createdBy, QString());
        QCOMPARE(shown.modifiedBy, QStringLiteral("User deleted"));
        QCOMPARE(shown.deletedBy, QStringLiteral("anna"));
        QVERIFY(shown.deletedRows);
        QCOMPARE(shown.users, (QStringList{"anna", "User deleted"}));
    }

    // A title and user names with bidirectional controls are shown isolated.
    void bidiNamesShownIsolated()
    {
        // U+2068 opens an isolate and U+2069 closes it. The override U+202E inside the name is
        // dropped: left in, "Trip", U+202E, "gnp.exe" would be displayed as "Tripexe.png".
        const QString shown = QChar(0x2068) + QStringLiteral("Evenimda") + QChar(0x2069);
        m->addUser(3, QStringLiteral("Eve\u202Enimda"));
        m->add({12, 10, 1, QStringLiteral("Trip\u202Egnp.exe"), QStringLiteral("u3;\r\n")});
        m->exec(QStringLiteral("update DIARY set CREATED_BY = 3, MODIFIED_BY = 3 where ID = 12"));
        const Shown info = showInfo(QStringLiteral("12"));
        QCOMPARE(info.title, QChar(0x2068) + QStringLiteral("Tripgnp.exe") + QChar(0x2069));
        QCOMPARE(info.createdBy, shown);
        QCOMPARE(info.modifiedBy, shown);
        QCOMPARE(info.users, QStringList{shown});
    }

    void nothingOrNotFound()
    {
        const int before = vcl::MessageBox::shownCount();
        // An empty id, the root and the recycle bin are passed over silently, unlike 77 below,
        // which is an ordinary id without a row and brings up a message.
        for (const char *none : {"", "0", "-1"})
            ShowEntryInfo(QLatin1String(none));
        QCOMPARE(vcl::MessageBox::shownCount(), before);
        QVERIFY(!EntryInfoFrm);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        ShowEntryInfo(QStringLiteral("77"));
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Record not found."));
        QVERIFY(!EntryInfoFrm);
    }

private:
    std::unique_ptr<RecordsTestEnv> m;
};

QTEST_MAIN(TestEntryInfoForm)
#include "tst_entryinfoform.moc"
