/*
 * Exercises the template store on real files in a temporary folder, one fresh templates file for
 * each test. The executable has two roles: run normally it hands the tests to QtTest, and run with
 * the try-open argument it makes one attempt to open a file and reports through its exit code and
 * output. The locking test starts the second role as a child process, because a lock between
 * programs can only be shown by two of them. Tests that compact the file reopen it afterwards,
 * since compaction leaves the store closed.
 */
#include "platform/jet/TemplateStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>

using jet::TemplateRow;
using jet::TemplateStore;

namespace {

// The child mode of this executable: tries to open the file and says how it went.
const char *const TryOpenArgument = "--try-open";

// The result becomes the exit code of the child process: 0 when the file opened, 1 when it was
// refused. The error text goes to standard output, where the parent test searches it.
int tryOpen(const char *path)
{
    TemplateStore store;
    try {
        store.open(QString::fromLocal8Bit(path));
    } catch (const jet::StoreError &error) {
        std::fputs(error.what(), stdout);
        return 1;
    }
    return 0;
}

TemplateRow sampleRow(const QString &name)
{
    // The length is given because the text holds a zero byte: 6 for "header", 1 for the zero and 5
    // for "bytes" make 12. Without it the array would end after "header" and no test would notice
    // binary data being cut.
    return {0, 0, name, QByteArray("header\0bytes", 12), QByteArray("details"), QByteArray()};
}

} // namespace

class TestTemplateStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each test function and each data row. The folder is shared by all
    // of them, so both names are cleared here. QFile::remove takes away files, not folders, so a
    // test that makes a folder under the tmp name has to remove it itself.
    void init()
    {
        QVERIFY(dir.isValid());
        file = dir.filePath(QStringLiteral("PrintTemplates.prt"));
        tmp = dir.filePath(QStringLiteral("PrintTemplates.tmp"));
        // Must come before create, which throws when the file exists.
        QFile::remove(file);
        QFile::remove(tmp);
        TemplateStore::create(file);
    }

    void insertThenUpdateKeepsOneRow()
    {
        TemplateStore store;
        store.open(file);
        TemplateRow row = sampleRow(QStringLiteral("Plain"));
        row.ID = store.insert(row);
        QVERIFY(row.ID > 0);
        row.TemplateName = QStringLiteral("Renamed");
        row.Footer = QByteArray("footer");
        QVERIFY(store.update(row));
        // Comparing the whole list shows that the update changed the row in place and added no
        // second one.
        QCOMPARE(store.list(0), QList<jet::TemplateListEntry>({{row.ID, QStringLiteral("Renamed")}}));
        QCOMPARE(store.find(row.ID), std::optional<TemplateRow>(row));
        // A row that is gone is not updated, and nothing else changes.
        store.remove(row.ID);
        QVERIFY(!store.update(row));
        QVERIFY(store.list(0).isEmpty());
    }

    void listKeepsSameNamesAndFiltersTheOwner()
    {
        TemplateStore store;
        store.open(file);
        const qint64 a = store.insert(sampleRow(QStringLiteral("Same")));
        const qint64 b = store.insert(sampleRow(QStringLiteral("Same")));
        TemplateRow other = sampleRow(QStringLiteral("Other report"));
        other.OwnerID = 3;
        store.insert(other);
        QCOMPARE(store.list(0),
                 QList<jet::TemplateListEntry>({{a, QStringLiteral("Same")}, {b, QStringLiteral("Same")}}));
        // An ID far past those just handed out: if b is 2, this looks for 102 and must get an
        // empty result, not an exception.
        QVERIFY(!store.find(b + 100));
    }

    void openRefusesWhatIsNoTemplatesFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("not a database") << QByteArray("just some text, long enough to be a header of sorts") << true;
        // Has the same empty content as the "missing" row; only the exists flag separates a file
        // of zero bytes from no file.
        QTest::newRow("empty file without the table") << QByteArray() << true;
    }
    void openRefusesWhatIsNoTemplatesFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        const QString other = dir.filePath(QStringLiteral("other.prt"));
        QFile::remove(other);
        if (exists) {
            // The inner scope closes the file, so its content is on disk before the store tries
            // it.
            QFile f(other);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        TemplateStore store;
        QVERIFY_THROWS_EXCEPTION(jet::StoreError, store.open(other));
        QVERIFY(!store.isOpen());
        // Opening never creates the file.
        QCOMPARE(QFile::exists(other), exists);
    }

    void secondOpenFailsWhileOneCopyHoldsTheFile()
    {
        TemplateStore store;
        store.open(file);
        QProcess child;
        // Starts this same executable with two arguments. With the program name that makes argc 3,
        // which main needs to choose the child mode.
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(TryOpenArgument), file});
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitCode(), 1);
        QVERIFY2(child.readAllStandardOutput().contains("locked"), "the failure names the lock");
        // Inside this program too, a second connection is refused.
        TemplateStore second;
        QVERIFY_THROWS_EXCEPTION(jet::StoreError, second.open(file));

        store.close();
        // The same call now succeeds, so the earlier refusal came from the open store and not from
        // the path or the child. It also shows that the failed second store kept no hold on the
        // file.
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(TryOpenArgument), file});
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitCode(), 0);
    }

    void compactionKeepsTheContentAndRemovesALeftover()
    {
        TemplateStore store;
        store.open(file);
        QList<TemplateRow> rows;
        for (int i = 0; i < 40; ++i) {
            TemplateRow row = sampleRow(QStringLiteral("T%1").arg(i));
            // Forty rows of 4000 bytes give about 160,000 bytes, enough for the file size to show
            // the difference. Neighbouring rows get different letters, so a mixed-up row would be
            // noticed.
            row.Details = QByteArray(4000, char('a' + i % 26));
            row.ID = store.insert(row);
            rows.append(row);
        }
        // Removes every other row, which leaves the gaps between kept rows: 20 go and the 20 with
        // odd i stay.
        for (int i = 0; i < 40; i += 2)
            store.remove(rows.at(i).ID);
        {
            QFile leftover(tmp);
            QVERIFY(leftover.open(QIODevice::WriteOnly));
            leftover.write("half a copy from an earlier run");
        }
        const qint64 before = QFileInfo(file).size();
        QVERIFY(jet::CompactAndClose(store, tmp));
        QVERIFY(!store.isOpen());
        QVERIFY(!QFile::exists(tmp));
        QVERIFY(QFileInfo(file).size() < before);

        store.open(file);
        for (int i = 1; i < 40; i += 2)
            QCOMPARE(store.find(rows.at(i).ID), std::optional<TemplateRow>(rows.at(i)));
        QCOMPARE(store.list(0).size(), 20);
    }

    void failedCompactionLeavesTheOriginalWhole()
    {
        TemplateStore store;
        store.open(file);
        const TemplateRow row = [&] {
            TemplateRow r = sampleRow(QStringLiteral("Kept"));
            r.ID = store.insert(r);
            return r;
        }();
        // A folder where the copy should go: it cannot be removed or written.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("PrintTemplates.tmp/inside")));
        // Failure is reported by the return value, and the store is closed in this case too, so it
        // has to be opened again to read the row.
        QVERIFY(!jet::CompactAndClose(store, tmp));
        QVERIFY(!store.isOpen());
        store.open(file);
        QCOMPARE(store.find(row.ID), std::optional<TemplateRow>(row));
        store.close();
        QVERIFY(QDir(tmp).removeRecursively());
    }

    void compactingAClosedStoreDoesNothing()
    {
        TemplateStore store;
        QVERIFY(!jet::CompactAndClose(store, tmp));
        QVERIFY(!QFile::exists(tmp));
        QVERIFY(QFile::exists(file));
    }

    void createRefusesAnExistingFile() { QVERIFY_THROWS_EXCEPTION(jet::StoreError, TemplateStore::create(file)); }

private:
    QTemporaryDir dir;
    QString file;
    QString tmp;
};

// The child mode is checked before QtTest sees the arguments, as QtTest would try to read them as
// its own options.
int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], TryOpenArgument) == 0)
        return tryOpen(argv[2]);
    QCoreApplication app(argc, argv);
    TestTemplateStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_templatestore.moc"
