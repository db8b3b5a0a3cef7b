/*
 * Checks how backup copies are named, dated, ordered and deleted, using tiny files in temporary
 * folders and no diary at all. The date in the name comes first in the order, and the file's time
 * stamp only settles a tie. That is why the files get their stamps by hand: the tables can then
 * set stamp and name against each other.
 */
#include "admin/BackupFiles.h"
#include "settings/ProgramOptions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes the file and gives it a last-write time `minutes` after a fixed moment.
void makeFile(const QString &path, int minutes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("copy");
    // Written out first, so that closing the file does not stamp it again.
    QVERIFY(file.flush());
    // A larger number is a later stamp: 50 gives 12:50 on the fixed day. The time is set through
    // the file while it is still open.
    const QDateTime stamp = QDateTime(QDate(2024, 1, 1), QTime(12, 0)).addSecs(60 * minutes);
    QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
}

// Sorted by character, so the expected lists must follow the same order: "(1)" comes before
// ".qlrn", and "d2" before "dx".
QStringList sortedFiles(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files);
    names.sort();
    return names;
}

} // namespace

class TestBackupRotation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { settings::SetOptionsHeld(true); }

    // Each name is turned into a file before the next one is asked for, because a name counts as
    // taken only when the folder holds it.
    void namesCountUpWhileTaken()
    {
        QTemporaryDir folder;
        const QDate day(2024, 3, 5);
        QStringList made;
        for (int i = 0; i < 4; ++i) {
            const QString name = BackupFileName(folder.path(), QStringLiteral("diary"), day);
            made.append(QFileInfo(name).fileName());
            makeFile(name, i);
        }
        QCOMPARE(made,
                 (QStringList{QStringLiteral("diary2024-03-05.qlrn.backup"),
                              QStringLiteral("diary2024-03-05(1).qlrn.backup"),
                              QStringLiteral("diary2024-03-05(2).qlrn.backup"),
                              QStringLiteral("diary2024-03-05(3).qlrn.backup")}));
        // The folder and the ending are dropped, and a space in the name stays.
        QCOMPARE(BackupBaseName(QStringLiteral("/home/u/My diary.qlrn")), QStringLiteral("My diary"));
    }

    // Rows with QDate() expect an invalid date: the name has the right shape, but what stands in
    // the date's place is no day of the calendar.
    void datesInNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("date");
        QTest::newRow("plain") << "diary2024-03-05.qlrn.backup" << QDate(2024, 3, 5);
        QTest::newRow("numbered") << "diary2024-03-05(12).qlrn.backup" << QDate(2024, 3, 5);
        // The first bracket belongs to the base name; only the one after the date is a number.
        QTest::newRow("base ending in a bracket") << "a(b)2024-12-31(1).qlrn.backup" << QDate(2024, 12, 31);
        QTest::newRow("month 13") << "diary2024-13-05.qlrn.backup" << QDate();
        QTest::newRow("letters") << "diaryabcd-ef-gh.qlrn.backup" << QDate();
        // 2024 is a leap year, but its February still ends on the 29th.
        QTest::newRow("30 February") << "diary2024-02-30.qlrn.backup" << QDate();
    }

    void datesInNames()
    {
        QFETCH(QString, name);
        QFETCH(QDate, date);
        QCOMPARE(BackupFileDate(name), date);
    }

    // The function compares two positions in the list, and a negative result puts the first of
    // them earlier. The checks together give the order 1, 2, 0, 3: newest first, invalid date
    // last.
    void orderOfCopies()
    {
        const QList<BackupFileItem> list{
            {QStringLiteral("d2024-03-05.qlrn.backup"), 10},
            {QStringLiteral("d2024-03-06.qlrn.backup"), 5},
            {QStringLiteral("d2024-03-05(1).qlrn.backup"), 20},
            {QStringLiteral("d2024-99-05.qlrn.backup"), 99},
        };
        QVERIFY(CompareBackupFiles(list, 1, 0) < 0); // the later date first
        QVERIFY(CompareBackupFiles(list, 0, 1) > 0);
        QVERIFY(CompareBackupFiles(list, 2, 0) < 0); // the same date: the later stamp first
        QVERIFY(CompareBackupFiles(list, 3, 0) > 0); // an invalid date last, whatever its stamp
        QCOMPARE(CompareBackupFiles(list, 0, 0), 0);
    }

    void rotation_data()
    {
        QTest::addColumn<bool>("limit");
        QTest::addColumn<int>("keep");
        // name:minutes of its time stamp; the last one is the new backup.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("left");

        // The stamps run against the dates: the copy of 1 March has the latest one. A rotation
        // that went by stamps would keep it and fail the first row.
        const QStringList five{"d2024-03-01.qlrn.backup:50", "d2024-03-02.qlrn.backup:40", "d2024-03-03.qlrn.backup:30",
                               "d2024-03-04.qlrn.backup:20", "d2024-03-05.qlrn.backup:10"};
        QTest::newRow("keep 3 of 5 by the dates in the names, whatever the stamps")
            << true << 3 << five
            << QStringList{"d2024-03-03.qlrn.backup", "d2024-03-04.qlrn.backup", "d2024-03-05.qlrn.backup"};
        QTest::newRow("option off deletes nothing")
            << false << 1 << five
            << QStringList{"d2024-03-01.qlrn.backup", "d2024-03-02.qlrn.backup", "d2024-03-03.qlrn.backup",
                           "d2024-03-04.qlrn.backup", "d2024-03-05.qlrn.backup"};
        // The name with 31 February has the latest stamp of the three, yet it is the one deleted.
        QTest::newRow("an invalid date goes first")
            << true << 2
            << QStringList{"d2024-02-31.qlrn.backup:99", "d2024-03-01.qlrn.backup:1", "d2024-03-02.qlrn.backup:2"}
            << QStringList{"d2024-03-01.qlrn.backup", "d2024-03-02.qlrn.backup"};
        // The number in brackets does not make a copy newer: "(1)" has stamp 1 against 5, so it
        // goes.
        QTest::newRow("the same date: the older stamp goes")
            << true << 2
            << QStringList{"d2024-03-01(1).qlrn.backup:1", "d2024-03-01.qlrn.backup:5", "d2024-03-02.qlrn.backup:9"}
            << QStringList{"d2024-03-01.qlrn.backup", "d2024-03-02.qlrn.backup"};
        // The copy of 9 March is deleted although its date is later, because the one of 1 March is
        // the backup just made.
        QTest::newRow("the new copy stays even when it sorts last")
            << true << 1 << QStringList{"d2024-03-09.qlrn.backup:9", "d2024-03-01.qlrn.backup:1"}
            << QStringList{"d2024-03-01.qlrn.backup"};
        // A limit of 0 acts like 1, so the new copy is left.
        QTest::newRow("one always stays")
            << true << 0 << QStringList{"d2024-03-01.qlrn.backup:1", "d2024-03-02.qlrn.backup:2"}
            << QStringList{"d2024-03-02.qlrn.backup"};
        // "dx" is another diary although it starts with "d", and the two files with other endings
        // are no finished copies. That leaves one copy of "d", which is within the limit.
        QTest::newRow("other diaries and other files are not touched")
            << true << 1
            << QStringList{"dx2024-03-01.qlrn.backup:1", "d2024-03-01.qlrn:1", "d2024-03-01.qlrn.backup.part:1",
                           "d2024-03-02.qlrn.backup:2"}
            << QStringList{"d2024-03-01.qlrn", "d2024-03-01.qlrn.backup.part", "d2024-03-02.qlrn.backup",
                           "dx2024-03-01.qlrn.backup"};
    }

    // Builds the folder a row describes, prunes it once and compares what is left by name.
    void rotation()
    {
        QFETCH(bool, limit);
        QFETCH(int, keep);
        QFETCH(QStringList, files);
        QFETCH(QStringList, left);
        QTemporaryDir folder;
        QString newest;
        for (const QString &file : std::as_const(files)) {
            // "d2024-03-01.qlrn.backup:50" splits into the name and 50.
            const QStringList parts = file.split(QLatin1Char(':'));
            // Overwritten on each pass, so after the loop it holds the last file of the row, the
            // one that counts as the new backup.
            newest = folder.filePath(parts.at(0));
            makeFile(newest, parts.at(1).toInt());
        }
        settings::Options().limitBackupCopies = limit;
        settings::Options().backupCopiesCount = keep;
        // Only the base name and the new copy's full path are passed, so the folder to prune
        // follows from that path.
        PruneOldBackups(QStringLiteral("d"), newest);
        QCOMPARE(sortedFiles(folder.path()), left);
    }
};

// No window is opened here, so the tests do without a GUI application.
QTEST_GUILESS_MAIN(TestBackupRotation)
#include "tst_backuprotation.moc"
