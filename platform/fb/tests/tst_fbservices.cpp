/*
 * Runs the backup, restore and validation services on real database files and judges them by their
 * report lines and results. fill() supplies a DIARY table with known rows. The round trip backs it
 * up, restores it with another page size and reads a row back. The validation test runs once on a
 * sound file and once on a file whose data page it has overwritten on disk.
 */
#include "platform/fb/Fb.h"
#include "platform/fb/tests/FbTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <ibase.h>

#include <memory>

using namespace fb;

namespace {

// Page numbers are multiplied by this to get file offsets, so it must equal the page size of the
// databases that create() makes here.
constexpr int pageSize = 16384;

// The script commits after CREATE TABLE because Firebird needs the new table committed before the
// INSERT can be prepared against it. One prepared statement then serves all rows, with IDs running
// from 1 to rows.
void fill(Connection &connection, int rows)
{
    Transaction write(connection, TransactionKind::Snapshot);
    RunScript(write,
              {QStringLiteral("CREATE TABLE DIARY (ID INTEGER NOT NULL PRIMARY KEY, TITLE VARCHAR(100),"
                              " BODY BLOB SUB_TYPE TEXT)"),
               QStringLiteral("COMMIT")});
    Statement insert(write, QStringLiteral("INSERT INTO DIARY VALUES (:ID, :TITLE, :BODY)"));
    for (int id = 1; id <= rows; ++id) {
        insert.setParam(QStringLiteral("ID"), id);
        insert.setParam(QStringLiteral("TITLE"), QStringLiteral("Entry %1 with some text to fill the pages").arg(id));
        insert.setParam(QStringLiteral("BODY"), QStringLiteral("Body of entry %1 😀").arg(id));
        insert.execute();
    }
    write.commit();
}

// The answer holds the item code, a two-byte length and then the value, low byte first, from byte
// 3. For 8192 the value bytes are 0x00 and 0x20, giving 0 | 32 << 8. An answer that is too short
// or for another item yields -1.
qint64 pageSizeOf(Connection &connection)
{
    const QByteArray answer = connection.info(QByteArray(1, char(isc_info_page_size)));
    if (answer.size() < 5 || answer[0] != char(isc_info_page_size))
        return -1;
    return quint8(answer[3]) | quint8(answer[4]) << 8;
}

// The pattern may match anywhere in a line, and literal parentheses in it need escaping.
bool anyLineMatches(const QStringList &lines, const QString &pattern)
{
    const QRegularExpression re(pattern);
    for (const QString &line : lines) {
        if (re.match(line).hasMatch())
            return true;
    }
    return false;
}

} // namespace

class TestFbServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void backupRestoreRoundTrip();
    void validate_data();
    void validate();
};

void TestFbServices::initTestCase()
{
    FBTEST_REQUIRE_ENGINE();
}

void TestFbServices::backupRestoreRoundTrip()
{
    fbtest::TempDatabase db;
    {
        // The inner scope closes this connection before the backup starts.
        Connection connection;
        connection.create(db.params());
        fill(connection, 50);
    }
    Services services(ServiceParams{});
    const QString backupFile = db.filePath(QStringLiteral("backup.fbk"));
    QStringList backupLines;
    services.backup(db.path(), backupFile, [&](const QString &line) { backupLines.append(line); });
    QVERIFY(QFileInfo(backupFile).size() > 0);
    QVERIFY(anyLineMatches(backupLines, QStringLiteral("DIARY")));

    // A page size other than the original's shows that the restore used it.
    const QString restored = db.filePath(QStringLiteral("restored.qlrn"));
    QStringList restoreLines;
    services.restore(backupFile, restored, false, 8192, [&](const QString &line) { restoreLines.append(line); });
    QVERIFY(!restoreLines.isEmpty());
    // The target exists by now, so a restore without permission to replace must throw; the next
    // call repeats it with replacement allowed.
    QVERIFY_THROWS_EXCEPTION(Error, services.restore(backupFile, restored, false, pageSize));
    services.restore(backupFile, restored, true, 8192);

    Connection connection;
    ConnectionParams params = db.params();
    params.database = restored;
    connection.open(params);
    QCOMPARE(pageSizeOf(connection), 8192);
    Transaction read(connection, TransactionKind::ReadCommittedReadOnly);
    // An aggregate without GROUP BY returns one row even when nothing matches, so the count of 1
    // is what proves that entry 50 survived. The emoji checks that text outside the basic plane
    // comes through intact.
    Statement select(read, QStringLiteral("SELECT COUNT(*), MAX(BODY) FROM DIARY WHERE ID = 50"));
    select.execute();
    QCOMPARE(select.value(0).toInt(), 1);
    QCOMPARE(select.value(1), QVariant(QStringLiteral("Body of entry 50 😀")));
}

void TestFbServices::validate_data()
{
    QTest::addColumn<bool>("damage");
    QTest::newRow("sound file, still attached") << false;
    QTest::newRow("damaged data page") << true;
}

void TestFbServices::validate()
{
    QFETCH(bool, damage);
    fbtest::TempDatabase db;
    auto connection = std::make_unique<Connection>();
    connection->create(db.params());
    fill(*connection, 3000);
    qint64 pointerPage = 0;
    {
        Transaction read(*connection, TransactionKind::ReadCommittedReadOnly);
        Statement pages(read,
                        QStringLiteral("SELECT P.RDB$PAGE_NUMBER FROM RDB$PAGES P JOIN RDB$RELATIONS R"
                                       " ON R.RDB$RELATION_ID = P.RDB$RELATION_ID"
                                       " WHERE R.RDB$RELATION_NAME = 'DIARY' AND P.RDB$PAGE_TYPE = 4"));
        pages.execute();
        pointerPage = pages.value(0).toLongLong();
    }
    QVERIFY(pointerPage > 0);

    if (damage) {
        // The connection must be gone before the file is edited, or the engine could keep using
        // cached pages or write them back over the damage. The sound case stays attached instead.
        connection.reset();
        QFile file(db.path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // ODS 12 pointer page: 16-byte header, sequence, next, count, relation,
        // minimum space, then the data page numbers from byte 32.
        QVERIFY(file.seek(pointerPage * pageSize + 32));
        const QByteArray slot = file.read(4);
        // The page number is stored low byte first. Bytes 2C 01 00 00 give 44 | 1 << 8 = 300, so
        // the write below lands at 300 * 16384 + 24 = 4915224. The quint8 casts prevent sign
        // extension, and the top byte is widened before its shift to avoid overflowing int.
        const qint64 dataPage
            = quint8(slot[0]) | quint8(slot[1]) << 8 | quint8(slot[2]) << 16 | qint64(quint8(slot[3])) << 24;
        // Also rejects an empty slot: a zero would direct the write at page 0, the database
        // header.
        QVERIFY(dataPage > pointerPage);
        // Overwrites the line index that follows the data page header.
        QVERIFY(file.seek(dataPage * pageSize + 24));
        // The file closes at the end of this block, which flushes the bytes before validation
        // reads them.
        file.write(QByteArray(64, '\xff'));
    }

    const QStringList lines = Services(ServiceParams{}).validate(db.path());
    // Matches for example "Relation 128 (DIARY)"; the number is left open because the engine
    // assigns it.
    const QString diary = QStringLiteral("Relation \\d+ \\(DIARY\\)");
    QVERIFY2(anyLineMatches(lines, QStringLiteral("Validation finished")), qPrintable(lines.join(u'\n')));
    // The expectations flip with damage: a sound table must be reported ok without errors, a
    // damaged one the reverse. Validation must finish in both cases.
    QCOMPARE(anyLineMatches(lines, diary + QStringLiteral(" is ok")), !damage);
    QCOMPARE(anyLineMatches(lines, diary + QStringLiteral(" : \\d+ ERRORS found")), damage);
    QCOMPARE(anyLineMatches(lines, QStringLiteral("Error: ")), damage);
}

QTEST_GUILESS_MAIN(TestFbServices)
#include "tst_fbservices.moc"
