/*
 * Exercises the CAB reader end to end: archives are packed with gcab, sometimes damaged in place,
 * then listed or extracted, and the results are compared with what went in. A fresh profile and
 * archive path are set up before every test or data row and dropped after it, so nothing carries
 * over. The refusal tests share one table-driven body, where a row names the members, the edit and
 * the expected failure. An empty TmpFiles folder is the common proof that a refusal or a finished
 * extraction leaves nothing behind.
 */
#include "platform/cab/CabArchive.h"
#include "platform/cab/tests/GcabArchive.h"
#include "tests/support/TestProfile.h"

#include "platform/vcl/ProgramDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>

using gcabtest::Member;

// Needed before the enum can be a test data column; the macro has to stand at global scope,
// outside any namespace.
Q_DECLARE_METATYPE(cab::Failure)

namespace {

// Bytes that do not compress and span several data blocks of an archive.
QByteArray noise(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed gives the same bytes in each run, so a cut or a changed byte hits the same
    // content every time.
    QRandomGenerator generator(25);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

// Gives the permission bits of a path. A failed stat yields 0xffff, which is larger than the
// highest possible mode 07777, so it can never equal an expected mode.
unsigned modeOf(const QString &path)
{
    struct stat info
    {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? unsigned(info.st_mode & 07777) : 0xffffu;
}

// What happens to the archive before extraction. Garbage stands apart: it writes noise in place of
// an archive, so gcab is not run for it.
enum class Edit { None, Rename, Oversize, Truncate, FlipData, Garbage };

} // namespace

Q_DECLARE_METATYPE(Edit)

class TestCabArchive : public QObject
{
    Q_OBJECT

private:
    QString tmpFiles() const { return vcl::ProgramPath(QStringLiteral("TmpFiles")); }

    // Nothing at all below TmpFiles: no folder made, no file written.
    void verifyNothingWritten()
    {
        const QDir dir(tmpFiles());
        // A missing folder passes too; if it exists, hidden and system entries count as leftovers.
        // QCOMPARE returns only from this helper, but the failure is still recorded for the
        // running test.
        if (dir.exists())
            QCOMPARE(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                     QStringList());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips all tests of the class, so a machine without gcab reports a
        // skip and not a row of failures.
        if (gcabtest::GcabProgram().isEmpty())
            QSKIP("gcab is not installed (Debian package gcab); the archives of these tests are made with it");
    }

    void init()
    {
        // Qt Test calls init before each test function and each data row, so every row starts with
        // a new profile. Only the archive's path is set here; the tests make the file.
        profile = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        QVERIFY(profile->isValid());
        archive = profile->filePath(QStringLiteral("Family.cab"));
    }

    // Runs after failed tests as well, so the profile is released whichever way a test ends.
    void cleanup() { profile.reset(); }

    void extractsTheOneDiaryIntoAPrivateFolder()
    {
        // A CAB data block holds at most 32768 unpacked bytes, so 100000 bytes need four blocks,
        // and the comparison below also covers joining them.
        const QByteArray content = noise(100000);
        QString error;
        QVERIFY2(gcabtest::MakeArchive(archive, {Member(QStringLiteral("Family.qlrv"), content)}, &error),
                 qPrintable(error));

        const QList<cab::Item> items = cab::ListItems(archive);
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].name, QStringLiteral("Family.qlrv"));
        QCOMPARE(items[0].size, quint64(content.size()));

        // Declared outside the inner block because it is checked after the extraction object,
        // which owns the folder, has been destroyed.
        QString folder;
        {
            const cab::Extraction extraction = cab::ExtractOldDiary(archive);
            folder = extraction.folder();
            QCOMPARE(QFileInfo(folder).absolutePath(), QDir(tmpFiles()).absolutePath());
            QCOMPARE(modeOf(folder), 0700u);
            QCOMPARE(extraction.file(), folder + QStringLiteral("/Family.qlrv"));
            QFile extracted(extraction.file());
            QVERIFY(extracted.open(QIODevice::ReadOnly));
            QCOMPARE(extracted.readAll(), content);
            QCOMPARE(modeOf(extraction.file()), 0600u);

            // A second extraction gets a folder of its own.
            const cab::Extraction second = cab::ExtractOldDiary(archive);
            QVERIFY(second.folder() != folder);
        }
        QVERIFY(!QFileInfo::exists(folder));
        // Covers the second extraction's folder too, as both objects ended with the block.
        verifyNothingWritten();
    }

    // Under umask 000 the TmpFiles folder the extraction makes is private too.
    void extractionFoldersArePrivateUnderAnyUmask()
    {
        QString error;
        QVERIFY2(gcabtest::MakeArchive(archive, {Member(QStringLiteral("Family.qlrv"), noise(1000))}, &error),
                 qPrintable(error));
        // The folder must be absent first: otherwise the mode checked below would be that of an
        // existing folder and not of the one the extraction makes.
        QDir(tmpFiles()).removeRecursively();
        // With a umask of 0 the system takes no bits away, so a folder made with the usual 0777
        // would show it; 0700 must come from the extraction itself. The umask belongs to the whole
        // process, hence the prompt restore.
        const mode_t saved = ::umask(0);
        QString folder;
        {
            const cab::Extraction extraction = cab::ExtractOldDiary(archive);
            ::umask(saved);
            folder = extraction.folder();
            QCOMPARE(modeOf(tmpFiles()), 0700u);
            QCOMPARE(modeOf(folder), 0700u);
        }
        ::umask(saved);
        QVERIFY(!folder.isEmpty());
    }

    // What an extraction of a killed run left goes at the next start; other
    // folders and files of TmpFiles stay.
    void leftExtractionsGo()
    {
        QVERIFY(QDir().mkpath(tmpFiles() + QStringLiteral("/restore-Ab12Cd")));
        QFile left(tmpFiles() + QStringLiteral("/restore-Ab12Cd/Family.qlrv"));
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.write("old diary");
        left.close();
        // Shares the "restore-" prefix with the leftover, but has five characters after it and not
        // six, so matching on the prefix alone would wrongly remove it.
        QVERIFY(QDir().mkpath(tmpFiles() + QStringLiteral("/restore-notes")));
        QVERIFY(QDir().mkpath(tmpFiles() + QStringLiteral("/pictures")));
        cab::RemoveLeftExtractions();
        QVERIFY(!QFileInfo::exists(tmpFiles() + QStringLiteral("/restore-Ab12Cd")));
        QVERIFY(QFileInfo::exists(tmpFiles() + QStringLiteral("/restore-notes")));
        QVERIFY(QFileInfo::exists(tmpFiles() + QStringLiteral("/pictures")));
    }

    // The values of a row must follow the order of these columns, and the test body fetches them
    // by the same names.
    void refusesBeforeWriting_data()
    {
        QTest::addColumn<QList<Member>>("members");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<cab::Failure>("failure");

        const QByteArray bytes("old diary");
        const QString none;
        QTest::newRow("two diaries") << QList<Member>{{"a.qlrv", bytes}, {"b.qlrv", bytes}} << Edit::None << none
                                     << none << cab::Failure::NotOneDiary;
        QTest::newRow("diary and another file") << QList<Member>{{"a.qlrv", bytes}, {"notes.txt", bytes}} << Edit::None
                                                << none << none << cab::Failure::NotOneDiary;
        QTest::newRow("no diary") << QList<Member>{{"notes.txt", bytes}} << Edit::None << none << none
                                  << cab::Failure::NotOneDiary;
        QTest::newRow("diary suffix inside the name")
            << QList<Member>{{"a.qlrv.txt", bytes}} << Edit::None << none << none << cab::Failure::NotOneDiary;
        // The name edits overwrite bytes in place, so both names must be equally long: "aaax.qlrv"
        // and "../x.qlrv" have nine bytes each.
        QTest::newRow("parent folder") << QList<Member>{{"aaax.qlrv", bytes}} << Edit::Rename << "aaax.qlrv"
                                       << "../x.qlrv" << cab::Failure::UnsafeName;
        QTest::newRow("absolute name") << QList<Member>{{"ax.qlrv", bytes}} << Edit::Rename << "ax.qlrv"
                                       << "/x.qlrv" << cab::Failure::UnsafeName;
        QTest::newRow("folder part") << QList<Member>{{"aax.qlrv", bytes}} << Edit::Rename << "aax.qlrv"
                                     << "a/x.qlrv" << cab::Failure::UnsafeName;
        QTest::newRow("backslash folder part") << QList<Member>{{"aax.qlrv", bytes}} << Edit::Rename << "aax.qlrv"
                                               << "a\\x.qlrv" << cab::Failure::UnsafeName;
        // The bad name is on the item that is not the diary. Two items would otherwise give
        // NotOneDiary, as in the second row, so this row pins that names are checked before the
        // diary is counted.
        QTest::newRow("unsafe name beside the diary")
            << QList<Member>{{"a.qlrv", bytes}, {"aaaaz", bytes}} << Edit::Rename << "aaaaz"
            << "../.z" << cab::Failure::UnsafeName;
        QTest::newRow("oversized item") << QList<Member>{{"big.qlrv", bytes}} << Edit::Oversize << "big.qlrv" << none
                                        << cab::Failure::TooLarge;
        QTest::newRow("no CAB archive") << QList<Member>{} << Edit::Garbage << none << none << cab::Failure::Unreadable;
        // The large noise member makes the item data dominate the file. Cutting it in half leaves
        // the headers readable, so the failure comes while unpacking and not as Unreadable.
        QTest::newRow("truncated") << QList<Member>{{"a.qlrv", noise(200000)}} << Edit::Truncate << none << none
                                   << cab::Failure::Extraction;
        QTest::newRow("damaged data") << QList<Member>{{"a.qlrv", noise(200000)}} << Edit::FlipData << none << none
                                      << cab::Failure::Extraction;
    }

    void refusesBeforeWriting()
    {
        QFETCH(QList<Member>, members);
        QFETCH(Edit, edit);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(cab::Failure, failure);

        QString error;
        if (edit == Edit::Garbage) {
            QFile file(archive);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(noise(4096));
        } else {
            QVERIFY2(gcabtest::MakeArchive(archive, members, &error), qPrintable(error));
        }
        if (edit == Edit::Rename)
            QVERIFY(gcabtest::RenameItem(archive, from, to));
        // MaxItemBytes + 1 is 2147483649, one byte over the limit, and still fits the 32-bit
        // length field. The real data stays a few bytes long, so only the declared size can cause
        // the refusal.
        if (edit == Edit::Oversize)
            QVERIFY(gcabtest::SetItemSize(archive, from, quint32(cab::MaxItemBytes + 1)));
        if (edit == Edit::Truncate || edit == Edit::FlipData) {
            QFile file(archive);
            QVERIFY(file.open(QIODevice::ReadWrite));
            const qint64 size = file.size();
            if (edit == Edit::Truncate) {
                QVERIFY(file.resize(size / 2));
            } else {
                // Changes one byte 1000 bytes before the end, inside the item's last data block.
                // Reading moves the position on, so a second seek is needed before writing; XOR
                // with a nonzero value always gives a different byte.
                char c = 0;
                QVERIFY(file.seek(size - 1000) && file.getChar(&c));
                QVERIFY(file.seek(size - 1000) && file.putChar(char(c ^ 0x5a)));
            }
        }

        // Only cab::Error is caught, so an exception of another type fails the test. The message
        // must name the archive, so that the user can tell which file was refused.
        try {
            (void)cab::ExtractOldDiary(archive);
            QFAIL("the archive was accepted");
        } catch (const cab::Error &refusal) {
            QCOMPARE(refusal.failure(), failure);
            QVERIFY2(refusal.message().contains(archive), qPrintable(refusal.message()));
        }
        // Holds for the Extraction rows as well: whatever was made before unpacking failed has to
        // be gone again.
        verifyNothingWritten();
    }

    void missingArchiveIsUnreadable()
    {
        QVERIFY_THROWS_EXCEPTION(cab::Error, (void)cab::ListItems(profile->filePath(QStringLiteral("none.cab"))));
        // Passes a folder where an archive file is expected. Both checks look at the exception
        // type only, not at its Failure value.
        QVERIFY_THROWS_EXCEPTION(cab::Error, (void)cab::ExtractOldDiary(profile->path()));
        verifyNothingWritten();
    }

    void unsafeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "Family.qlrv" << true;
        QTest::newRow("spaces and dots") << "My diary v1.2.qlrv" << true;
        QTest::newRow("non-ASCII") << QStringLiteral("Tagebuch für Jürgen.qlrv") << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("drive") << "C:x.qlrv" << false;
        QTest::newRow("control character") << "x\x01.qlrv" << false;
        // The byte 0xff is never valid UTF-8, so fromUtf8 puts the replacement character U+FFFD in
        // its place; that is what the name check gets to see.
        QTest::newRow("unreadable bytes") << QString::fromUtf8("x\xff.qlrv") << false;
    }

    void unsafeNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(cab::UnsafeNameReason(name).isEmpty(), safe);
    }

private:
    std::unique_ptr<TestProfile> profile;
    QString archive;
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCabArchive)
#include "tst_cabarchive.moc"
