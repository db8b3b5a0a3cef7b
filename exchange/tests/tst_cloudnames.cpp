/*
 * Checks the path and name rules behind the cloud copies without a diary or a dialog: which
 * folders are accepted, which free name is proposed, how extensions, service names and target
 * paths are formed, and when two paths mean one file. init() lays out a small folder tree in a
 * temporary directory, and the rows add empty files to it as they need them. Existence and
 * spelling are what count here, so no file has content.
 */
#include "exchange/CloudCopy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One text covers every Dropbox refusal, whether the folder is absent, is a file or lies inside
// the Dropbox folder. It is compared in full, line break included.
const QString InvalidDropbox
    = QStringLiteral("Invalid path to Dropbox folder. You should have Dropbox client application installed on your "
                     "computer.\nPlease do not select any folders inside Dropbox folder.");

// Opening for writing creates the file or empties an existing one. The parent folder must exist
// already, since QFile does not create it.
void Touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

// Which folders take cloud copies and what the copies are called.
class tst_cloudnames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Assigning a new directory deletes the one of the previous row with all its files, so
        // names taken there are free again.
        m_dir = std::make_unique<QTemporaryDir>();
        for (const char *folder : {"Dropbox", "MyDROPBOX", "Dropbox/Work", "Drive", "Drive/Quillora databases"})
            QVERIFY(QDir(m_dir->path()).mkpath(QLatin1String(folder)));
        // A file with a fitting name ending, to show that the name alone is not enough.
        Touch(m_dir->filePath(QStringLiteral("notadropbox")));
    }

    void folderAcceptance_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("service");
        QTest::addColumn<QString>("refusal");
        const QString googleRefusal = QStringLiteral(
            "Invalid path to Google Drive folder. You should have Google Drive client application installed on your "
            "computer.");
        const QString oneDriveRefusal = QStringLiteral(
            "Invalid path to OneDrive folder. You should have OneDrive client application installed on your "
            "computer.");
        QTest::newRow("Dropbox folder") << "Dropbox" << int(Dropbox) << QString();
        QTest::newRow("name ending in any case") << "MyDROPBOX" << int(Dropbox) << QString();
        // Taken literally, the last part of this path is empty, so the separator must be dropped
        // before the name is checked.
        QTest::newRow("trailing separator") << "Dropbox/" << int(Dropbox) << QString();
        QTest::newRow("folder inside Dropbox") << "Dropbox/Work" << int(Dropbox) << InvalidDropbox;
        // The name fits but the folder does not exist, which is refused as well.
        QTest::newRow("missing Dropbox") << "Other/Dropbox" << int(Dropbox) << InvalidDropbox;
        QTest::newRow("a file named like one") << "notadropbox" << int(Dropbox) << InvalidDropbox;
        QTest::newRow("empty") << "" << int(Dropbox) << InvalidDropbox;
        // The same folder that Dropbox refuses above: the other services ask only for an existing
        // folder, whatever its name.
        QTest::newRow("any folder for Google Drive") << "Dropbox/Work" << int(GoogleDrive) << QString();
        QTest::newRow("missing for Google Drive") << "Gone" << int(GoogleDrive) << googleRefusal;
        QTest::newRow("any folder for OneDrive") << "Drive" << int(OneDrive) << QString();
        QTest::newRow("a file for OneDrive") << "notadropbox" << int(OneDrive) << oneDriveRefusal;
    }
    void folderAcceptance()
    {
        QFETCH(QString, folder);
        QFETCH(int, service);
        QFETCH(QString, refusal);
        // An empty folder is passed on as it is. filePath() would turn it into the path of the
        // temporary directory, and the row would no longer test empty input.
        const QString path = folder.isEmpty() ? folder : m_dir->filePath(folder);
        // An empty result means that the folder is accepted; otherwise the result is the text to
        // show.
        QCOMPARE(CloudFolderRefusal(path, TCloudService(service)), refusal);
    }

    void proposedName_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<int>("service");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("free") << QStringList{} << int(GoogleDrive) << "Drive"
                              << "diary.qlrn";
        // The plain name and (1) are occupied, so counting goes on to (2).
        QTest::newRow("two taken") << QStringList{"Drive/diary.qlrn", "Drive/diary(1).qlrn"} << int(OneDrive) << "Drive"
                                   << "diary(2).qlrn";
        // Numbers are tried from 1 upwards and the first free one wins, even though (2) is taken
        // already.
        QTest::newRow("gap is used") << QStringList{"Drive/diary.qlrn", "Drive/diary(2).qlrn"} << int(OneDrive)
                                     << "Drive"
                                     << "diary(1).qlrn";
        // The name is taken in Drive itself, but a Dropbox copy goes to "Drive/Quillora
        // databases", where it is still free.
        QTest::newRow("Dropbox looks in its subfolder") << QStringList{"Drive/diary.qlrn"} << int(Dropbox) << "Drive"
                                                        << "diary.qlrn";
        QTest::newRow("Dropbox subfolder taken")
            << QStringList{"Drive/Quillora databases/diary.qlrn"} << int(Dropbox) << "Drive"
            << "diary(1).qlrn";
    }
    void proposedName()
    {
        QFETCH(QStringList, existing);
        QFETCH(int, service);
        QFETCH(QString, folder);
        QFETCH(QString, proposed);
        for (const QString &file : existing)
            Touch(m_dir->filePath(file));
        // Only the file name of the diary's path shows up in the proposals; its folder plays no
        // part.
        QCOMPARE(ProposeCloudFileName(m_dir->filePath(folder), TCloudService(service),
                                      QStringLiteral("/home/someone/diaries/diary.qlrn")),
                 proposed);
    }

    void typedNameGetsTheDiaryExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("none") << "backup"
                              << "backup.qlrn";
        // A foreign extension is replaced, not followed by a second one: backup.txt does not
        // become backup.txt.qlrn.
        QTest::newRow("another") << "backup.txt"
                                 << "backup.qlrn";
        QTest::newRow("already") << "backup.qlrn"
                                 << "backup.qlrn";
        // An extension that differs only in case is brought to lower case, so the stored name has
        // one spelling.
        QTest::newRow("other case") << "backup.QLRN"
                                    << "backup.qlrn";
        // Only the part after the last dot counts as the extension.
        QTest::newRow("dots inside") << "my.backup.txt"
                                     << "my.backup.qlrn";
    }
    void typedNameGetsTheDiaryExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QCOMPARE(WithDiaryExtension(typed), name);
    }

    void sameFileUnderAnotherSpelling()
    {
        const QString diary = m_dir->filePath(QStringLiteral("Drive/diary.qlrn"));
        Touch(diary);
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("Drive")), m_dir->filePath(QStringLiteral("Linked"))));
        // A link to the file itself, beside the link to its folder above, so both kinds of link
        // are covered.
        QVERIFY(QFile::link(diary, m_dir->filePath(QStringLiteral("alias.qlrn"))));
        // In turn: through the linked folder, through "..", with a doubled separator and ".", and
        // through the linked file. Comparing the path strings would miss all four.
        const QString spellings[] = {
            m_dir->filePath(QStringLiteral("Linked/diary.qlrn")),
            m_dir->filePath(QStringLiteral("Dropbox/../Drive/diary.qlrn")),
            m_dir->filePath(QStringLiteral("Drive//./diary.qlrn")),
            m_dir->filePath(QStringLiteral("alias.qlrn")),
        };
        for (const QString &spelling : spellings)
            QVERIFY2(SameFile(spelling, diary), qPrintable(spelling));
        Touch(m_dir->filePath(QStringLiteral("Dropbox/diary.qlrn")));
        // Both files are named diary.qlrn and both are empty, so neither equal names nor equal
        // content may count as the same file.
        QVERIFY(!SameFile(m_dir->filePath(QStringLiteral("Dropbox/diary.qlrn")), diary));
        // A path without a file behind it is the same as nothing and must give false, not an
        // error.
        QVERIFY(!SameFile(m_dir->filePath(QStringLiteral("missing.qlrn")), diary));
    }

    void serviceNameInTexts()
    {
        // The name occurs twice to show that only the first occurrence is replaced. For Dropbox
        // itself the text comes back unchanged.
        const QString text = QStringLiteral("Save to Dropbox (Dropbox)");
        QCOMPARE(SubstituteCloudName(text, Dropbox), text);
        QCOMPARE(SubstituteCloudName(text, GoogleDrive), QStringLiteral("Save to Google Drive (Dropbox)"));
        QCOMPARE(SubstituteCloudName(text, OneDrive), QStringLiteral("Save to OneDrive (Dropbox)"));
        // The closing separator must not be doubled, and Dropbox alone gets the subfolder put in
        // between.
        QCOMPARE(CloudTargetPath(QStringLiteral("/c/Dropbox/"), QStringLiteral("d.qlrn"), Dropbox),
                 QStringLiteral("/c/Dropbox/Quillora databases/d.qlrn"));
        QCOMPARE(CloudTargetPath(QStringLiteral("/c/Drive"), QStringLiteral("d.qlrn"), OneDrive),
                 QStringLiteral("/c/Drive/d.qlrn"));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Nothing here opens a window, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(tst_cloudnames)
#include "tst_cloudnames.moc"
