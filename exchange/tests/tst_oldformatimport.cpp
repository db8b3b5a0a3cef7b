/*
 * Runs the old-format copy against fixture files and checks what lands in a newly created diary.
 * The init slot builds an empty diary for each run, a test opens a fixture, probes it and copies
 * it, and readRows then loads the resulting DIARY rows into m_rows by title. The checks compare
 * those rows, and direct selects on categories, attachments and favorites, with values known from
 * the fixtures. New IDs are not known beforehand, so parents and links are checked through the ID
 * that a title received. Everything hangs on m_env, which has to exist before any helper touches
 * the connection.
 */
#include "../../database/tests/DiaryTestEnv.h"

#include "database/Databases.h"
#include "exchange/OldFormatImport.h"
#include "platform/fb/Fb.h"
#include "platform/jet/OldFormatSource.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/RichDocument.h"
#include "platform/vcl/Application.h"
#include "records/MarkerList.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>

namespace {

// OLD_FIXTURES_DIR has to be a string literal from the build, because it is joined to "/" at
// compile time.
QString fixture(const QString &name)
{
    return QStringLiteral(OLD_FIXTURES_DIR "/") + name;
}

// Gives an empty array when the file cannot be opened. A real SHA-256 result has 32 bytes even for
// an empty file, so callers can tell the two apart with isEmpty.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// One record of the new diary, found by its title.
struct Row
{
    // readRows fills this struct by position, so the order of the fields here must match the order
    // of the values there.
    int id = 0;
    int ownerId = 0;
    int sortNo = 0;
    int type = 0;
    bool hasAttachment = false;
    bool hasMultimedia = false;
    QString category;
    QDateTime created;
    QDateTime modified;
    // Kept as a variant so that a null column stays distinct from a real date; the tests ask for
    // isNull on it, as they do on image.
    QVariant deleted;
    QByteArray data;
    QString text;
    QVariant image;
    QVariant imageIndex;
};

// Where a record is expected: its parent's title ("" the root, "~" Deleted
// Items) and its sort number.
struct Place
{
    // Titles are UTF-8 literals and are decoded with fromUtf8 before any lookup, since some hold
    // characters outside ASCII.
    const char *title;
    const char *parent;
    int sortNo;
};

} // namespace

// The copy of the committed old-format diaries into a fresh diary, as the
// conversion and the import run it.
class tst_oldformatimport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each test function and before each data row, so no test sees rows
    // left by another. The file must be created before it can be opened, and opened before a
    // transaction can start on it.
    void init()
    {
        m_env = std::make_unique<DiaryTestEnv>();
        const QString path = m_env->path(QStringLiteral("new.qlrn"));
        QVERIFY(m_env->dm->CreateDatabase(QString(), QString(), path, true));
        connection().diary.open(connection().LocalParams(path));
        // Started once here; readRows, scalar and the other selects use it without starting it
        // themselves.
        connection().readTransaction.start();
        m_env->dm->rights.CurrentUserID = QStringLiteral("1");
        m_env->dm->LoadCategories();
    }

    // Drops the rows along with the diary they came from, so a test that fails before readRows
    // cannot pass on stale rows.
    void cleanup()
    {
        m_rows.clear();
        m_env.reset();
    }

    void convertsEachFixture_data()
    {
        // The column names and types must match the QFETCH calls in convertsEachFixture, which
        // look them up by name at run time.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("copied");
        QTest::addColumn<QList<Place>>("places");
        // With [SortNo] the old numbers stay; without it each kind counts from
        // 0 per folder; the older generation continues after the new parent's.
        QTest::newRow("newer") << QStringLiteral("newer.qlrv") << 11
                               << QList<Place>{{"Travel", "", 2},
                                               {"Work", "", 1},
                                               {"Links", "", 2},
                                               {"Arrival", "Travel", 1},
                                               {"Big day", "Travel", 0},
                                               {"Trips abroad", "Travel", 5},
                                               {"Museum – € café", "Trips abroad", 0},
                                               {"Meeting", "Work", 3},
                                               {"Thrown away", "~", 0},
                                               {"Old stuff", "~", 1},
                                               {"Ānother inside old", "Old stuff", 0}};
        // Travel and Work take 0 and 1 in the root while Links, being of the other kind, starts
        // again at 0. In the same way Thrown away and Old stuff both have 0 in Deleted Items.
        QTest::newRow("newer without SortNo")
            << QStringLiteral("newer-nosortno.qlrv") << 11
            << QList<Place>{{"Travel", "", 0},        {"Work", "", 1},          {"Links", "", 0},
                            {"Arrival", "Travel", 0}, {"Big day", "Travel", 1}, {"Trips abroad", "Travel", 0},
                            {"Meeting", "Work", 0},   {"Thrown away", "~", 0},  {"Old stuff", "~", 0}};
        // Letters and Empty folder take 1 and 2 in the root, and Loose note takes 1 in the
        // separate count for entries.
        QTest::newRow("older") << QStringLiteral("older.qlrv") << 5
                               << QList<Place>{{"Letters", "", 1},
                                               {"Loose note", "", 1},
                                               {"Empty folder", "", 2},
                                               {"First letter", "Letters", 1},
                                               {"Second letter", "Letters", 2}};
        QTest::newRow("older with SortNo") << QStringLiteral("older-sortno.qlrv") << 5
                                           << QList<Place>{{"Letters", "", 2},
                                                           {"Empty folder", "", 1},
                                                           {"Second letter", "Letters", 1},
                                                           {"First letter", "Letters", 2}};
        // Only four places are spot-checked here; the total of 405 covers the remaining records.
        // The sort numbers run against the titles, Day 399 having 1 and Day 0 having 400, so a
        // copy that numbered by title would fail.
        QTest::newRow("many") << QStringLiteral("newer-many.qlrv") << 405
                              << QList<Place>{{"Folder 5", "", 1},
                                              {"Folder 1", "", 5},
                                              {"Day 399", "Folder 5", 1},
                                              {"Day 0", "Folder 1", 400}};
    }

    void convertsEachFixture()
    {
        QFETCH(QString, file);
        QFETCH(int, copied);
        QFETCH(QList<Place>, places);
        const QByteArray before = fileHash(fixture(file));
        // Two failed reads would give equal empty hashes and let the comparison at the end pass,
        // so a missing fixture has to stop the test here.
        QVERIFY(!before.isEmpty());
        int steps = 0;
        bool linksStarted = false;
        {
            // The inner scope destroys the source before the file is hashed again, so the second
            // hash also covers anything done to the file on closing.
            const std::unique_ptr<jet::OldFormatSource> source = jet::OpenOldFormatFile(fixture(file));
            const OldFormatInfo info = ProbeOldDatabase(*source);
            // The tests that copy into an empty diary pass false first, and the one that appends
            // to existing rows passes true. The two callbacks count progress steps and note that
            // the link pass began.
            const OldCopyResult result
                = CopyOldDatabase(*source, info, {false, [&] { ++steps; }, [&] { linksStarted = true; }});
            QVERIFY(result.linkFailures.isEmpty());
            // Favorites longer than the diary's column is named, not lost unseen.
            const QStringList tooLong = file == QLatin1String("newer.qlrv")
                ? QStringList{QStringLiteral("Huge"), QStringLiteral("Mixed – “quoted”")}
                : QStringList();
            QCOMPARE(result.skippedFavorites, tooLong);
        }
        QVERIFY(linksStarted);
        // One step per record written, one per record the link pass reads.
        QCOMPARE(steps, 2 * copied);
        readRows();
        // Rows are keyed by title, so two records with the same title would collapse into one and
        // make this count too low. Fixture titles therefore have to be unique.
        QCOMPARE(int(m_rows.size()), copied);
        for (const Place &place : places) {
            const QString title = QString::fromUtf8(place.title);
            QVERIFY2(m_rows.contains(title), place.title);
            // QHash::value returns a copy, and binding it to a const reference keeps that copy
            // alive to the end of the block. A missing title would give a default Row, hence the
            // contains check before it.
            const Row &row = m_rows.value(title);
            const QString parent = QString::fromUtf8(place.parent);
            // An empty parent maps to 0 and "~" to -1; any other name maps to the new ID of that
            // record, so Arrival is expected to carry the ID that Travel received.
            const int ownerId = parent.isEmpty() ? 0 : parent == QLatin1String("~") ? -1 : m_rows.value(parent).id;
            // A misspelt or uncopied parent yields a default Row with ID 0, which would look like
            // the root. This tells the two apart.
            QVERIFY2(ownerId != 0 || parent.isEmpty(), place.parent);
            QCOMPARE(row.ownerId, ownerId);
            QCOMPARE(row.sortNo, place.sortNo);
        }
        // The copy may only read the old diary, so its bytes must be the same afterwards.
        QCOMPARE(fileHash(fixture(file)), before);
    }

    void newerContent()
    {
        // The window is widened by a second on both sides, so a stored time with coarser precision
        // than the clock still falls inside it.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
        convert(QStringLiteral("newer.qlrv"));
        const QDateTime end = QDateTime::currentDateTime().addSecs(1);

        // Old categories 1 and 5 equal each other: both inserted; "work" is
        // new beside "Work".
        QCOMPARE(categoryNames(m_rows.value(QStringLiteral("Arrival")).category),
                 (QStringList{QStringLiteral("Personal"), QStringLiteral("Holiday")}));
        // The unknown 99 is dropped.
        QCOMPARE(categoryNames(m_rows.value(QStringLiteral("Big day")).category), QStringList{QStringLiteral("Work")});
        QVERIFY(m_rows.value(QStringLiteral("Meeting")).category.isEmpty());
        // Besides checking that "work" was added once, this relies on a case-sensitive comparison:
        // if case were ignored, "Work" would be counted too and give 2.
        QCOMPARE(scalar("select count(*) from CATEGORIES where NAME = 'work'").toInt(), 1);

        // Folders keep their pictures and icons; [Type] "2" is an entry.
        QVERIFY(!m_rows.value(QStringLiteral("Travel")).image.toByteArray().isEmpty());
        QCOMPARE(m_rows.value(QStringLiteral("Travel")).imageIndex.toInt(), 3);
        // Entries have type 1 in the new diary and folders type 0.
        QCOMPARE(m_rows.value(QStringLiteral("Big day")).type, 1);

        // Dates: [Modified] for both, the copy moment when it is empty.
        const Row &arrival = m_rows.value(QStringLiteral("Arrival"));
        QCOMPARE(arrival.created, QDateTime(QDate(2004, 5, 2), QTime(10, 0)));
        QCOMPARE(arrival.modified, arrival.created);
        const Row &bigDay = m_rows.value(QStringLiteral("Big day"));
        QVERIFY(bigDay.created >= start && bigDay.created <= end);
        QVERIFY(bigDay.deleted.isNull());
        // The recycle bin: deleted when created.
        const Row &thrown = m_rows.value(QStringLiteral("Thrown away"));
        QCOMPARE(thrown.deleted.toDateTime(), thrown.created);

        // Documents: the stream and its text; none for an empty one.
        QVERIFY(arrival.text.contains(QLatin1String("We arrived late.")));
        QVERIFY(m_rows.value(QStringLiteral("Meeting")).data.isEmpty());
        // The entry link names the new ID of Arrival.
        const richtext::RichDocument links = richtext::NativeStream::load(m_rows.value(QStringLiteral("Links")).data);
        // The link is the last item of the document. If Arrival became record 12, its tag must
        // read ZedovAR-12, whatever number the old file used.
        QCOMPARE(links.items().last().tag, QStringLiteral("ZedovAR-%1").arg(arrival.id));

        // Attachments: flags from the old rows, "x" an attached file.
        QVERIFY(arrival.hasAttachment && arrival.hasMultimedia);
        // The two flags are independent: Big day has only the first, Museum only the second and
        // Arrival both.
        QVERIFY(bigDay.hasAttachment && !bigDay.hasMultimedia);
        QCOMPARE(attachments(bigDay.id), QStringList{QStringLiteral("odd.bin 2 5000")});
        // Each string is name, type and size, sorted by name.
        QCOMPARE(attachments(arrival.id),
                 (QStringList{QStringLiteral("ticket.pdf 2 9000"), QStringLiteral("voice.wav 1 50")}));
        const Row &museum = m_rows.value(QStringLiteral("Museum – € café"));
        QVERIFY(!museum.hasAttachment && museum.hasMultimedia);
        const Row &meeting = m_rows.value(QStringLiteral("Meeting"));
        QCOMPARE(attachments(meeting.id),
                 (QStringList{QStringLiteral("memo.wav 1 3000"), QStringLiteral("memo2.wav 1 70")}));
        const Row &linking = m_rows.value(QStringLiteral("Links"));
        QVERIFY(!linking.hasAttachment && !linking.hasMultimedia);

        // Favorites: entry links remapped, root and recycle bin kept, web
        // links as they were, missing and empty links left out.
        QStringList favorites;
        // The self-join fetches the title of the containing folder, and the left join keeps
        // top-level favorites, whose folder part is then empty, as in "/Places". Title breaks ties
        // in SORT_NO, so Web standing before Bin means that its sort number is lower.
        fb::Statement rows(connection().readTransaction,
                           QStringLiteral("select f.TITLE, f.TYPE, f.LINK, o.TITLE, f.USER_ID from FAVORITES f "
                                          "left join FAVORITES o on o.ID = f.OWNER_ID order by f.SORT_NO, f.TITLE"));
        rows.open();
        // The multi-argument form of arg replaces all markers in one pass, so a percent sign
        // inside a link is not expanded again. The web link has 29 characters and survives the cut
        // at 30. Places has no link text, which leaves two spaces in its line.
        while (rows.next())
            favorites << QStringLiteral("%1/%2 %3 %4 u%5")
                             .arg(rows.value(3).toString(), rows.value(0).toString(), rows.value(1).toString(),
                                  rows.value(2).toString().left(30), rows.value(4).toString());
        QCOMPARE(favorites,
                 (QStringList{
                     QStringLiteral("Places/Arrival 1 ZedovAR-%1 u1").arg(arrival.id),
                     QStringLiteral("/Places 0  u1"),
                     QStringLiteral("/Root 1 ZedovAR-0 u1"),
                     QStringLiteral("Places/Web 1 https://example.org/a?b=c&d=é u1"),
                     QStringLiteral("/Bin 1 ZedovAR--1 u1"),
                 }));
    }

    void olderContent()
    {
        convert(QStringLiteral("older.qlrv"));
        // Icon index 1 and no picture; no categories; the text date read.
        const Row &letters = m_rows.value(QStringLiteral("Letters"));
        QVERIFY(letters.image.isNull());
        QCOMPARE(letters.imageIndex.toInt(), 1);
        const Row &first = m_rows.value(QStringLiteral("First letter"));
        QCOMPARE(first.modified, QDateTime(QDate(1999, 9, 10), QTime(10, 11, 12)));
        QVERIFY(first.category.isEmpty());
        QVERIFY(first.hasAttachment && first.hasMultimedia);
        QCOMPARE(attachments(m_rows.value(QStringLiteral("Second letter")).id),
                 QStringList{QStringLiteral("clip.avi 0 100")});
        // This record is in the old file but not reachable from the root, so it is left out; the
        // five records expected from this fixture do not include it.
        QVERIFY(!m_rows.contains(QStringLiteral("Outside the tree")));
        QCOMPARE(scalar("select count(*) from FAVORITES").toInt(), 0);
    }

    // A category that cannot be written: its entries carry no marker for it.
    void unwritableCategoryLeavesNoMarker()
    {
        // The exception must exist before the trigger that raises it can be created.
        Exec(connection().diary, QStringLiteral("create exception NO_HOLIDAY 'refused'"));
        // Refuses just this one name, so the other categories and all records still go in and the
        // copy has to carry on past a single failed insert.
        Exec(connection().diary,
             QStringLiteral("create trigger REFUSE_HOLIDAY for CATEGORIES before insert as begin "
                            "if (new.NAME = 'Holiday') then exception NO_HOLIDAY; end"));
        convert(QStringLiteral("newer.qlrv"));
        QCOMPARE(categoryNames(m_rows.value(QStringLiteral("Arrival")).category),
                 QStringList{QStringLiteral("Personal")});
        // Checks the raw marker text for ID 0, since the comparison before it sees only what
        // ReadMarkerList returns.
        QVERIFY(!m_rows.value(QStringLiteral("Arrival")).category.contains(QLatin1String("c0;")));
        QCOMPARE(categoryNames(m_rows.value(QStringLiteral("Links")).category),
                 QStringList{QStringLiteral("Personal")});
    }

    // Appending to a diary: numbers after the existing ones, equal
    // categories not duplicated.
    void importAppendsAfterExisting()
    {
        // A folder in the root with sort number 7. The copied folders must follow it, Travel at 8
        // and Work at 9, while Links, an entry, is counted apart and gets 1. ID 900 is the one
        // readRows leaves out.
        Exec(connection().diary,
             QStringLiteral("insert into DIARY (ID, OWNER_ID, TYPE, TITLE, SORT_NO) values (900, 0, 0, 'Mine', 7)"));
        const int personal = m_env->dm->SaveCategory(0, QStringLiteral("Personal"), 0x0000ff);
        QVERIFY(personal > 0);
        // The categories were loaded in init before this one was saved, so they are loaded again
        // ahead of the copy.
        m_env->dm->LoadCategories();
        // Counted after Personal is saved, so the difference checked later consists only of
        // categories added by the copy.
        const int categoriesBefore = scalar("select count(*) from CATEGORIES").toInt();
        {
            const std::unique_ptr<jet::OldFormatSource> source
                = jet::OpenOldFormatFile(fixture(QStringLiteral("newer-nosortno.qlrv")));
            // The callbacks are left empty here, so the copy must also run without anyone
            // listening for progress.
            QVERIFY(CopyOldDatabase(*source, ProbeOldDatabase(*source), {true, {}, {}}).linkFailures.isEmpty());
        }
        readRows();
        QCOMPARE(m_rows.value(QStringLiteral("Travel")).sortNo, 8);
        QCOMPARE(m_rows.value(QStringLiteral("Work")).sortNo, 9);
        QCOMPARE(m_rows.value(QStringLiteral("Links")).sortNo, 1);
        // "Personal" twice in the old file, both equal to the existing one.
        QCOMPARE(scalar("select count(*) from CATEGORIES").toInt(), categoriesBefore + 3);
        // The first marker of Arrival must name the category saved above, not a new one with the
        // same name.
        QCOMPARE(ReadMarkerList(m_rows.value(QStringLiteral("Arrival")).category).first(), QString::number(personal));
        QCOMPARE(scalar("select count(*) from FAVORITES").toInt(), 0);
    }

    // An unreadable table ends the copy with the reader's error; nothing
    // is left open.
    void damagedFileEndsTheCopy()
    {
        // Opening stands outside the try block because the damage must surface while probing or
        // copying; an error thrown here would fail the test.
        const std::unique_ptr<jet::OldFormatSource> source
            = jet::OpenOldFormatFile(fixture(QStringLiteral("damaged-definition.qlrv")));
        try {
            const OldFormatInfo info = ProbeOldDatabase(*source);
            (void)CopyOldDatabase(*source, info, {});
            // QFAIL records the failure and returns from the function, so the check after the
            // catch block is reached only once the expected error has been caught.
            QFAIL("no error");
        } catch (const jet::OldFormatError &error) {
            QCOMPARE(error.kind(), jet::OldFormatError::Kind::Damaged);
            QVERIFY2(error.message().contains(QLatin1String("damaged-definition.qlrv")), qPrintable(error.message()));
        }
        // An active transaction here would mean that the failed copy had neither committed nor
        // rolled back its work.
        QVERIFY(!connection().diaryTransaction.isActive());
    }

private:
    // Valid only between init and cleanup, because the connection belongs to the environment held
    // by m_env.
    DiaryConnection &connection() { return m_env->dm->connection; }

    QVariant scalar(const char *sql) { return FirstValue(connection().readTransaction, QString::fromUtf8(sql)); }

    // A failed QVERIFY in here returns from this helper only, not from the calling test. The
    // caller then goes on with an empty m_rows, so later failures in the same test may just follow
    // from this one.
    void convert(const QString &file)
    {
        const std::unique_ptr<jet::OldFormatSource> source = jet::OpenOldFormatFile(fixture(file));
        QVERIFY(CopyOldDatabase(*source, ProbeOldDatabase(*source), {false, {}, {}}).linkFailures.isEmpty());
        readRows();
    }

    // The filter drops rows with an ID of 0 or below, which are not copied records, so that the
    // size of m_rows can be compared with the number of records copied.
    void readRows()
    {
        m_rows.clear();
        fb::Statement rows(connection().readTransaction,
                           QStringLiteral("select ID, OWNER_ID, SORT_NO, TYPE, HAS_ATTACHMENT, HAS_MULTIMEDIA, "
                                          "CATEGORY, CREATED, MODIFIED, DELETED, DIARY_DATA, DIARY_TEXT, FIMAGE, "
                                          "FIMAGE_INDEX, TITLE from DIARY where ID > 0 and ID <> 900"));
        rows.open();
        while (rows.next()) {
            // Values 0 to 13 follow both the select list and the fields of Row, and value 14, the
            // title, becomes the key. A new column has to be added in all of these places.
            Row row{rows.value(0).toInt(),
                    rows.value(1).toInt(),
                    rows.value(2).toInt(),
                    rows.value(3).toInt(),
                    rows.value(4).toBool(),
                    rows.value(5).toBool(),
                    rows.value(6).toString(),
                    rows.value(7).toDateTime(),
                    rows.value(8).toDateTime(),
                    rows.value(9),
                    rows.value(10).toByteArray(),
                    rows.value(11).toString(),
                    rows.value(12),
                    rows.value(13)};
            m_rows.insert(rows.value(14).toString(), row);
        }
    }

    // Looks up one name per marker and keeps the marker order, so the expected lists in the tests
    // are order-sensitive.
    QStringList categoryNames(const QString &markers)
    {
        QStringList names;
        for (const QString &id : ReadMarkerList(markers))
            names << FirstValue(connection().readTransaction,
                                QStringLiteral("select NAME from CATEGORIES where ID = ") + SqlId(id))
                         .toString();
        return names;
    }

    // Compares the recorded size with the real byte length of the stored content. On a mismatch it
    // adds an extra item, which makes the list differ from the expected one: odd.bin passes only
    // if 5000 bytes were really stored.
    QStringList attachments(int ownerId)
    {
        QStringList list;
        fb::Statement rows(connection().readTransaction,
                           QStringLiteral("select NAME, TYPE, ATT_SIZE, OCTET_LENGTH(INFO_1) from ATTACHMENTS "
                                          "where OWNER_ID = %1 order by NAME")
                               .arg(ownerId));
        rows.open();
        while (rows.next()) {
            list << QStringLiteral("%1 %2 %3")
                        .arg(rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toString());
            if (rows.value(2).toInt() != rows.value(3).toInt())
                list << QStringLiteral("size differs");
        }
        return list;
    }

    std::unique_ptr<DiaryTestEnv> m_env;
    // Copied records by title, filled by readRows; empty until a test calls it directly or through
    // convert.
    QHash<QString, Row> m_rows;
};

// Written out instead of using a QTest main macro because the application object has to be a
// vcl::TApplication. It is created before the test object and outlives it.
int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    tst_oldformatimport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_oldformatimport.moc"
