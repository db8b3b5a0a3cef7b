/*
 * Tests the old-format reader against three measures: the tables the fixtures were written from,
 * two independent readers (mdb-tools and mdb-reader), and files that are damaged, absent or
 * already open. Comparisons with the outside readers turn each cell into a common text first, and
 * they are skipped where the tools cannot be had. Expected values are built in memory while most
 * input is read from the committed files, so committedFixturesAreCurrent ties the two together.
 * The damage tests patch pages at fixed places and so depend on the writer's page layout and on
 * [Diary] coming first in the first fixture.
 */
#include "OldFixtures.h"
#include "platform/jet/OldFormatSource.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using jet::OldColumnKind;
using jet::OldFormatError;
using jet::OldValue;
using jettest::JetType;
using jettest::JetValue;

namespace {

// The macro must be a string literal, since it is joined to the slash at compile time. It must
// also be an absolute path, because failuresNameTheFile takes a relative name for a file in its
// temporary folder.
QString fixturePath(const QString &name)
{
    return QStringLiteral(OLD_FIXTURES_DIR "/") + name;
}

// The reader's kinds are coarser than the stored types: both integer widths become one kind, and
// so do Text and Memo. The return after the switch covers values outside the enumeration.
OldColumnKind kindOf(JetType type)
{
    switch (type) {
    case JetType::Integer:
    case JetType::Long:
        return OldColumnKind::Integer;
    case JetType::DateTime:
        return OldColumnKind::DateTime;
    case JetType::Text:
    case JetType::Memo:
        return OldColumnKind::Text;
    case JetType::Ole:
        return OldColumnKind::Binary;
    }
    return OldColumnKind::Other;
}

// What the reader must give for a value the fixture wrote. The file keeps no
// difference between a null and an empty text.
OldValue expected(const JetValue &value, JetType type)
{
    // A null in the memo [Link] is therefore expected as an empty text, but a null in [D_Date] as
    // a null value.
    if (std::holds_alternative<std::monostate>(value))
        return kindOf(type) == OldColumnKind::Text ? OldValue(QString()) : OldValue();
    if (const auto *text = std::get_if<QString>(&value))
        return OldValue(*text);
    // Widened to 64 bits, the form in which the expected integers are compared with the reader's.
    if (const auto *number = std::get_if<qint32>(&value))
        return OldValue(qint64(*number));
    if (const auto *moment = std::get_if<QDateTime>(&value))
        return OldValue(*moment);
    return OldValue(std::get<QByteArray>(value));
}

// Long texts are cut to 60 characters to keep the failure message readable; the byte count still
// shows a difference in length beyond the cut.
QString describe(const OldValue &value)
{
    if (value.isNull())
        return QStringLiteral("null");
    const QString text = value.toText();
    return QStringLiteral("%1 (%2 bytes as UTF-8)").arg(text.left(60)).arg(value.toBytes().size());
}

// One cell in the form both outside readers can give: null, a text, or hex.
QString common(const OldValue &value, OldColumnKind kind)
{
    // A null binary and an empty one stay apart, as "<null>" and an empty text. For text columns
    // both become empty, since the file does not tell them apart.
    if (kind == OldColumnKind::Binary)
        return value.isNull() ? QStringLiteral("<null>") : QString::fromLatin1(value.toBytes().toHex());
    if (value.isNull())
        return kind == OldColumnKind::Text ? QString() : QStringLiteral("<null>");
    return value.toText();
}

// Reads one record from *position and moves *position past its line feed. A cell is stored on
// reaching its comma or line feed, so the record has to end in a line feed.
QStringList csvLine(int *position, const QString &text)
{
    QStringList cells;
    QString cell;
    bool quoted = false;
    // Remembers that the cell had quotes, which tells the bare word NULL from a text that reads
    // "NULL". The record "a""b",NULL,"NULL" gives a"b, <null> and NULL.
    bool wasQuoted = false;
    int i = *position;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // A doubled quote inside quotes stands for one quote character, so this check must
            // come before the one for the closing quote.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                cell.append(c);
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell.append(c);
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            wasQuoted = true;
        } else if (c == QLatin1Char(',') || c == QLatin1Char('\n')) {
            cells.append(!wasQuoted && cell == QLatin1String("NULL") ? QStringLiteral("<null>") : cell);
            cell.clear();
            wasQuoted = false;
            // Inside quotes a line feed never gets here, so this one ends the record. The break
            // skips the loop's own step, hence the increment.
            if (c == QLatin1Char('\n')) {
                ++i;
                break;
            }
        } else {
            cell.append(c);
        }
    }
    *position = i;
    return cells;
}

// The rows of a CSV export; texts may hold line breaks inside quotes.
std::vector<QStringList> parseCsv(const QString &text)
{
    std::vector<QStringList> rows;
    int position = 0;
    // Each call consumes at least one character, so the loop ends.
    while (position < text.size())
        rows.push_back(csvLine(&position, text));
    return rows;
}

// Gives the standard output, or an empty array after a failed start, a timeout, a crash or a
// non-zero exit code, with the details in a warning. Callers notice the failure because the empty
// output does not match what they compare it with.
QByteArray run(const QString &program, const QStringList &arguments, int timeoutMs = 60000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' '))
                             << "failed:" << process.readAllStandardError();
        return {};
    }
    return process.readAllStandardOutput();
}

// Our reader's rows of one table in the common form, header first.
std::vector<QStringList> ourRows(jet::OldFormatSource &source, const QString &name)
{
    const jet::OldTable &table = source.table(name);
    std::vector<QStringList> rows;
    QStringList header;
    for (const jet::OldColumn &column : table.columns)
        header << column.name;
    // The header takes index 0, so table row r is found at r + 1 in the result.
    rows.push_back(header);
    for (const jet::OldRow &row : table.rows) {
        QStringList cells;
        // The column at the same position decides how a cell is written, as a null or a byte array
        // looks different for each kind.
        for (std::size_t i = 0; i < row.size(); ++i)
            cells << common(row[i], table.columns[i].kind);
        rows.push_back(cells);
    }
    return rows;
}

// Brings a value from the dump into the form that common() gives. Binary cells arrive as an object
// with their bytes under "hex"; a null text becomes empty, as on our side.
QString jsonCell(const QJsonValue &value, OldColumnKind kind)
{
    if (value.isNull())
        return kind == OldColumnKind::Text ? QString() : QStringLiteral("<null>");
    if (value.isObject())
        return value.toObject().value(QStringLiteral("hex")).toString();
    // Integers are converted without going through a rounded text. Other numbers are cut to 15
    // significant digits, which hides the noise in the last places of a double.
    if (value.isDouble()) {
        return kind == OldColumnKind::Integer ? QString::number(value.toInteger())
                                              : QString::number(value.toDouble(), 'g', 15);
    }
    return value.toString();
}

// Our kind of a column that mdb-reader gives as this type.
OldColumnKind kindOfReaderType(const QString &type)
{
    // Type names that are not listed, such as a currency, come out as Other; booleans and bytes
    // count as integers.
    static const QMap<QString, OldColumnKind> kinds{
        {QStringLiteral("text"), OldColumnKind::Text},         {QStringLiteral("memo"), OldColumnKind::Text},
        {QStringLiteral("boolean"), OldColumnKind::Integer},   {QStringLiteral("byte"), OldColumnKind::Integer},
        {QStringLiteral("integer"), OldColumnKind::Integer},   {QStringLiteral("long"), OldColumnKind::Integer},
        {QStringLiteral("datetime"), OldColumnKind::DateTime}, {QStringLiteral("ole"), OldColumnKind::Binary},
        {QStringLiteral("binary"), OldColumnKind::Binary},
    };
    return kinds.value(type, OldColumnKind::Other);
}

// Installs an npm package into a folder of the build tree once, unless the
// file `installed` (relative to the folder) is already there; false when that
// cannot be done here (no node, no npm, no registry), with the reason in *why.
bool installNpmPackage(const QString &folder, const QString &package, const QString &installed, QString *why)
{
    // Both programs are looked up before the folder is, so a package that is already installed
    // still counts as unavailable without them.
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString npm = QStandardPaths::findExecutable(QStringLiteral("npm"));
    if (node.isEmpty() || npm.isEmpty()) {
        *why = QStringLiteral("node or npm is not installed");
        return false;
    }
    if (QFile::exists(folder + QLatin1Char('/') + installed))
        return true;
    // A failed install is not tried again for every row of the same run.
    static QMap<QString, QString> failed;
    if (const auto known = failed.constFind(package); known != failed.cend()) {
        *why = *known;
        return false;
    }
    QDir().mkpath(folder);
    QProcess npmInstall;
    // Install scripts of the package are not run, a single retry keeps a machine without network
    // from waiting long, and the prefix puts node_modules below the given folder.
    npmInstall.start(npm,
                     {QStringLiteral("install"), QStringLiteral("--no-audit"), QStringLiteral("--no-fund"),
                      QStringLiteral("--ignore-scripts"), QStringLiteral("--fetch-retries=1"),
                      QStringLiteral("--prefix"), folder, package});
    // The wait is limited to three minutes. A clean exit is not enough: the expected file must
    // also be there, since the callers use it directly.
    if (!npmInstall.waitForFinished(180000) || npmInstall.exitCode() != 0) {
        *why = QStringLiteral("npm could not install %1: ").arg(package)
            + QString::fromLocal8Bit(npmInstall.readAllStandardError()).trimmed();
    } else if (!QFile::exists(folder + QLatin1Char('/') + installed)) {
        *why = QStringLiteral("%1 holds no %2").arg(package, installed);
    } else {
        return true;
    }
    // Both failing branches come here, and the stored reason is what later rows of the same run
    // report.
    failed.insert(package, *why);
    return false;
}

// Installs mdb-reader into the build tree once; empty when that cannot be
// done here, with the reason in *why.
QString mdbReaderFolder(QString *why)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        *why = QStringLiteral("node or npm is not installed");
        return {};
    }
    // mdb-reader 3 is an ES module for node 18 and later.
    const QByteArray version = run(node, {QStringLiteral("--version")}).trimmed();
    // For "v18.19.1" the first point is at 3, so two characters from 1 are taken and give 18. If
    // the version call failed, the text is empty, converts to 0 and is refused as well.
    if (version.mid(1, version.indexOf('.') - 1).toInt() < 18) {
        *why = QStringLiteral("node %1 is older than 18").arg(QString::fromLatin1(version));
        return {};
    }
    const QString folder = QStringLiteral(MDB_READER_PREFIX);
    if (!installNpmPackage(folder, QStringLiteral("mdb-reader@3"),
                           QStringLiteral("node_modules/mdb-reader/package.json"), why))
        return {};
    // Node resolves a package name from the folder of the importing script, so the script has to
    // lie beside node_modules. QFile::copy does not overwrite, so the old copy is removed first;
    // this also picks up changes to the script.
    const QString script = folder + QStringLiteral("/dump_old_tables.mjs");
    QFile::remove(script);
    if (!QFile::copy(QStringLiteral(DUMP_SCRIPT), script)) {
        *why = QStringLiteral("cannot copy the dump script");
        return {};
    }
    return folder;
}

// A database file that Access wrote, not our fixture writer: the sample of
// the npm package mdb 0.1.0, fetched into the build tree once. Empty when it
// cannot be had here, with the reason in *why.
QString accessSampleFile(QString *why)
{
    // The relative name serves twice: as the proof that the install worked and as the path to
    // open.
    const QString folder = QStringLiteral(MDB_SAMPLE_PREFIX);
    const QString file = QStringLiteral("node_modules/mdb/test/fruit.mdb");
    if (!installNpmPackage(folder, QStringLiteral("mdb@0.1.0"), file, why))
        return {};
    return folder + QLatin1Char('/') + file;
}

// A cell of a kind without a fixed text form (currency, floating point,
// decimal) as the user reads it, whichever reader formatted it: a number
// loses trailing zeros and a trailing point.
QString shownNumber(const QString &cell, OldColumnKind kind)
{
    // Integers are left alone because a double could round large ones. For the rest, "12.5000" and
    // "12.5" both become "12.5", while a cell that is no number, such as "<null>", passes
    // unchanged.
    if (kind != OldColumnKind::Other)
        return cell;
    bool ok = false;
    const double number = cell.toDouble(&ok);
    return ok ? QString::number(number, 'g', 15) : cell;
}

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name with
// _data. The two shared data functions are ordinary static members, so they are not run as tests
// themselves; the _data slots forward to them.
class TestOldFormat : public QObject
{
    Q_OBJECT

    static void fixtures_data();
    static void outsideFiles_data();

private Q_SLOTS:
    void readsEveryTableAndValue();
    void readsEveryTableAndValue_data() { fixtures_data(); }
    void committedFixturesAreCurrent();
    void committedFixturesAreCurrent_data();
    void mdbToolsReadTheSameRows();
    void mdbToolsReadTheSameRows_data() { outsideFiles_data(); }
    void mdbReaderReadsTheSameRows();
    void mdbReaderReadsTheSameRows_data() { outsideFiles_data(); }
    void filtersSortsAndCounts();
    void secondOpenIsRefusedWhileHeld();
    void failuresNameTheFile_data();
    void failuresNameTheFile();
    void damagedPagesGiveErrorsNotCrashes();
};

// Rows carry an index, not the fixture, and the test builds the list again. This needs
// OldFixtures() to return the same order on each call.
void TestOldFormat::fixtures_data()
{
    QTest::addColumn<int>("index");
    const std::vector<jettest::OldFixture> fixtures = jettest::OldFixtures();
    for (std::size_t i = 0; i < fixtures.size(); ++i)
        QTest::newRow(qPrintable(fixtures[i].fileName)) << static_cast<int>(i);
}

// The files that outside readers read too: our fixtures and a file that
// Access wrote (an empty path), which the test fetches.
void TestOldFormat::outsideFiles_data()
{
    // The test itself fetches the sample, so a machine without it reports one skipped row with the
    // reason and still runs the others.
    QTest::addColumn<QString>("file");
    for (const jettest::OldFixture &fixture : jettest::OldFixtures())
        QTest::newRow(qPrintable(fixture.fileName)) << fixturePath(fixture.fileName);
    QTest::newRow("fruit.mdb, written by Access") << QString();
}

// Text, integers, moments and binary values, memo and OLE values on chains of
// pages included, come back exactly as they were written.
void TestOldFormat::readsEveryTableAndValue()
{
    QFETCH(int, index);
    const jettest::OldFixture fixture = jettest::OldFixtures().at(static_cast<std::size_t>(index));
    auto source = jet::OpenOldFormatFile(fixturePath(fixture.fileName));
    QStringList names;
    for (const jettest::JetTable &table : fixture.tables)
        names << table.name;
    // Compares the order of the tables as well as their names.
    QCOMPARE(source->tableNames(), names);
    for (const jettest::JetTable &written : fixture.tables) {
        // Asking in upper case checks that the lookup ignores case, while the next line checks
        // that the stored spelling comes back.
        const jet::OldTable &read = source->table(written.name.toUpper());
        QCOMPARE(read.name, written.name);
        QCOMPARE(read.columns.size(), written.columns.size());
        for (std::size_t c = 0; c < written.columns.size(); ++c) {
            QCOMPARE(read.columns[c].name, written.columns[c].name);
            QCOMPARE(read.columns[c].kind, kindOf(written.columns[c].type));
        }
        // QCOMPARE leaves the test when it fails, so the loops below can index both sides without
        // running past the shorter one.
        QCOMPARE(read.rows.size(), written.rows.size());
        for (std::size_t r = 0; r < written.rows.size(); ++r) {
            for (std::size_t c = 0; c < written.columns.size(); ++c) {
                const OldValue want = expected(written.rows[r][c], written.columns[c].type);
                // The message is built for a mismatch alone, as there are thousands of cells. Its
                // last three texts go in with one arg() call, so a percent sign in a cell is not
                // taken for a placeholder.
                if (!(read.rows[r][c] == want)) {
                    QFAIL(qPrintable(QStringLiteral("[%1] row %2 [%3]: got %4, want %5")
                                         .arg(written.name)
                                         .arg(r)
                                         .arg(written.columns[c].name, describe(read.rows[r][c]), describe(want))));
                }
            }
        }
    }
}

// The committed files are what the writer makes now; when this fails, run
// the target old_fixtures and commit platform/jet/tests/data.
void TestOldFormat::committedFixturesAreCurrent_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    for (const jettest::OldFixture &fixture : jettest::OldFixtures())
        QTest::newRow(qPrintable(fixture.fileName)) << fixture.fileName << fixture.bytes();
    for (const jettest::DamagedFixture &fixture : jettest::DamagedFixtures())
        QTest::newRow(qPrintable(fixture.fileName)) << fixture.fileName << fixture.bytes;
}

void TestOldFormat::committedFixturesAreCurrent()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFile committed(fixturePath(file));
    QVERIFY2(committed.open(QIODevice::ReadOnly), qPrintable(committed.fileName()));
    // A plain comparison with a message tells the maintainer what to run, where QCOMPARE would
    // print bytes.
    QVERIFY2(committed.readAll() == bytes, "stale fixture: rebuild the target old_fixtures");
}

void TestOldFormat::mdbToolsReadTheSameRows()
{
    const QString tables = QStandardPaths::findExecutable(QStringLiteral("mdb-tables"));
    const QString exporter = QStandardPaths::findExecutable(QStringLiteral("mdb-export"));
    if (tables.isEmpty() || exporter.isEmpty())
        QSKIP("mdb-tools (mdb-tables, mdb-export) are not installed");
    QFETCH(QString, file);
    QString why;
    const QString path = file.isEmpty() ? accessSampleFile(&why) : file;
    if (path.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the sample file is not available: ") + why));
    // With -1 mdb-tables prints one name to a line, so names with spaces survive the split.
    QStringList listed
        = QString::fromUtf8(run(tables, {QStringLiteral("-1"), path})).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList ours;
    {
        // The block closes the source before the loop opens the same path again; while it is held,
        // a second open is refused as in use.
        auto source = jet::OpenOldFormatFile(path);
        ours = source->tableNames();
    }
    // Without this, two empty lists would compare equal and the test would pass without reading
    // anything.
    QVERIFY(!ours.isEmpty());
    QCOMPARE(listed, ours);
    for (const QString &name : ours) {
        // The options fix the forms that csvLine and common() expect: NULL for a null, hexadecimal
        // for binary cells, and moments as year-month-day with the time.
        const QString csv = QString::fromUtf8(
            run(exporter,
                {QStringLiteral("-0"), QStringLiteral("NULL"), QStringLiteral("-b"), QStringLiteral("hex"),
                 QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S"), path, name}));
        std::vector<QStringList> theirs = parseCsv(csv);
        auto source = jet::OpenOldFormatFile(path);
        const jet::OldTable &table = source->table(name);
        const std::vector<QStringList> mine = ourRows(*source, name);
        QCOMPARE(theirs.size(), mine.size());
        for (std::size_t r = 0; r < mine.size(); ++r) {
            QStringList cells = theirs[r];
            QStringList ourCells = mine[r];
            // Row 0 is the header and is compared as it is. The limit is the shorter of the two
            // rows, so a difference in length reaches the comparison below and is reported there.
            for (int c = 0; r > 0 && c < cells.size() && c < ourCells.size(); ++c) {
                const OldColumnKind kind = table.columns[static_cast<std::size_t>(c)].kind;
                // Our own side comes from toHex(), which writes lower-case digits.
                if (kind == OldColumnKind::Binary && cells[c] != QLatin1String("<null>"))
                    cells[c] = cells[c].toLower();
                // The exporter can tell a null text from an empty one, but our common form does
                // not, so nulls are folded into empty texts.
                if (kind == OldColumnKind::Text && cells[c] == QLatin1String("<null>"))
                    cells[c].clear();
                cells[c] = shownNumber(cells[c], kind);
                ourCells[c] = shownNumber(ourCells[c], kind);
            }
            QCOMPARE(cells, ourCells);
        }
    }
}

void TestOldFormat::mdbReaderReadsTheSameRows()
{
    QString why;
    const QString folder = mdbReaderFolder(&why);
    if (folder.isEmpty())
        QSKIP(qPrintable(QStringLiteral("mdb-reader is not available: ") + why));
    QFETCH(QString, file);
    const QString path = file.isEmpty() ? accessSampleFile(&why) : file;
    if (path.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the sample file is not available: ") + why));
    // A failed run gives empty output, which is not valid JSON, so the check of the parse error
    // below catches it.
    const QByteArray output = run(QStandardPaths::findExecutable(QStringLiteral("node")),
                                  {folder + QStringLiteral("/dump_old_tables.mjs"), path});
    QJsonParseError error{};
    const QJsonObject dump = QJsonDocument::fromJson(output, &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    auto source = jet::OpenOldFormatFile(path);
    QStringList listed;
    for (const QJsonValue &name : dump.value(QStringLiteral("tables")).toArray())
        listed << name.toString();
    QVERIFY(!listed.isEmpty());
    QCOMPARE(listed, source->tableNames());
    for (const QString &name : listed) {
        const QJsonObject table = dump.value(QStringLiteral("data")).toObject().value(name).toObject();
        const jet::OldTable &ours = source->table(name);
        const std::vector<QStringList> mine = ourRows(*source, name);
        QStringList header;
        for (const QJsonValue &column : table.value(QStringLiteral("columns")).toArray())
            header << column.toString();
        QCOMPARE(header, mine.front());
        const QJsonArray types = table.value(QStringLiteral("types")).toArray();
        QCOMPARE(static_cast<std::size_t>(types.size()), ours.columns.size());
        // Comparing the kinds too catches a column whose type was misread but whose values happen
        // to look the same as text.
        for (qsizetype c = 0; c < types.size(); ++c)
            QCOMPARE(ours.columns[static_cast<std::size_t>(c)].kind, kindOfReaderType(types.at(c).toString()));
        const QJsonArray rows = table.value(QStringLiteral("rows")).toArray();
        // Our rows count the header, those in the dump do not; hence the 1 here and in the index
        // below.
        QCOMPARE(static_cast<std::size_t>(rows.size()) + 1, mine.size());
        for (qsizetype r = 0; r < rows.size(); ++r) {
            QStringList cells;
            const QJsonArray row = rows.at(r).toArray();
            QStringList ourCells = mine[static_cast<std::size_t>(r) + 1];
            for (qsizetype c = 0; c < row.size(); ++c) {
                const OldColumnKind kind = ours.columns[static_cast<std::size_t>(c)].kind;
                cells << shownNumber(jsonCell(row.at(c), kind), kind);
                if (c < ourCells.size())
                    ourCells[c] = shownNumber(ourCells[c], kind);
            }
            QCOMPARE(cells, ourCells);
        }
    }
}

// The queries the old-diary import runs, done on the rows in memory.
void TestOldFormat::filtersSortsAndCounts()
{
    auto source = jet::OpenOldFormatFile(fixturePath(QStringLiteral("newer.qlrv")));
    const jet::OldTable &diary = source->table(QStringLiteral("Diary"));
    // Gives the [ID] texts of the selected rows in the order they are returned. An empty orderBy
    // leaves them in stored order.
    auto ids = [&diary](const jet::OldFilter &filter, const QString &orderBy) {
        QStringList result;
        for (const jet::OldRow *row : jet::SelectOldRows(diary, filter, orderBy))
            result << diary.value(*row, QStringLiteral("ID")).toText();
        return result;
    };
    const jet::OldCondition top{QStringLiteral("OwnerID"), {QStringLiteral("0")}};
    QCOMPARE(ids({top}, {}), QStringList({"1", "2", "12"}));
    // Equal sort numbers keep their stored order.
    QCOMPARE(ids({top}, QStringLiteral("SortNo")), QStringList({"2", "1", "12"}));
    // Column names match without regard to case, in the filter and in the sort. Entries 4, 3 and 5
    // have the sort numbers 0, 1 and 5.
    QCOMPARE(ids({{QStringLiteral("ownerid"), {QStringLiteral("1")}}}, QStringLiteral("sortno")),
             QStringList({"4", "3", "5"}));
    QCOMPARE(ids({{QStringLiteral("OwnerID"), {QStringLiteral("-1")}}}, {}), QStringList({"8", "9"}));
    // A text that is no number matches no integer.
    QCOMPARE(ids({{QStringLiteral("OwnerID"), {QStringLiteral("x")}}}, {}), QStringList());
    QCOMPARE(jet::CountOldRows(diary), 11);

    const jet::OldTable &attachments = source->table(QStringLiteral("Attachments"));
    struct Count
    {
        const char *owner;
        QStringList types;
        qint64 count;
    };
    // All conditions of a filter must hold, while a condition holds if one of its values matches.
    // Owner 3 has one row of type "2" and one of type "1", so {"2"} counts 1 and {"0", "1"} also
    // counts 1.
    const Count counts[] = {
        {"3", {"2"}, 1},      {"3", {"0", "1"}, 1}, {"4", {"2"}, 0},
        {"4", {"0", "1"}, 0}, // its only row has the type "x"
        {"7", {"0", "1"}, 2}, {"6", {"0", "1"}, 1}, {"12", {"2"}, 0},
    };
    for (const Count &count : counts) {
        const jet::OldFilter filter{{QStringLiteral("OwnerID"), {QString::fromLatin1(count.owner)}},
                                    {QStringLiteral("Type"), count.types}};
        QVERIFY2(jet::CountOldRows(attachments, filter) == count.count, count.owner);
    }
    // An unknown column must throw, since a count of 0 would make a misspelt name look like a
    // search without matches.
    try {
        (void)jet::CountOldRows(diary, {{QStringLiteral("NoSuchColumn"), {QStringLiteral("1")}}});
        QFAIL("a missing column was taken");
    } catch (const OldFormatError &e) {
        QCOMPARE(e.kind(), OldFormatError::Kind::MissingColumn);
        QVERIFY(e.message().contains(QLatin1String("NoSuchColumn")));
    }
    auto older = jet::OpenOldFormatFile(fixturePath(QStringLiteral("older.qlrv")));
    const jet::OldTable &olderDiary = older->table(QStringLiteral("Diary"));
    // Entry 3 is the one with a readable [Modified]. The column is a text in this generation, so
    // toDateTime() has to parse it here.
    const jet::OldRow *first = jet::SelectOldRows(olderDiary, {{QStringLiteral("ID"), {QStringLiteral("3")}}}).at(0);
    QCOMPARE(olderDiary.value(*first, QStringLiteral("Modified")).toDateTime(),
             QDateTime(QDate(1999, 9, 10), QTime(10, 11, 12)));
    QVERIFY(!older->hasTable(QStringLiteral("Categories")));
}

void TestOldFormat::secondOpenIsRefusedWhileHeld()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Works on a copy, so locking does not touch the committed fixture.
    const QString path = dir.filePath(QStringLiteral("Family.qlrv"));
    QVERIFY(QFile::copy(fixturePath(QStringLiteral("newer.qlrv")), path));
    const QString lockTool = QStandardPaths::findExecutable(QStringLiteral("flock"));
    // Asks from another process, because a lock may not show within the one that holds it. With -n
    // flock gives up at once instead of waiting, so exit code 0 means that the exclusive lock was
    // free. Without the tool these checks are left out.
    auto othersMayLock = [&]() {
        return QProcess::execute(lockTool, {QStringLiteral("-n"), QStringLiteral("-x"), path, QStringLiteral("true")})
            == 0;
    };
    {
        // The hold lasts as long as this object; the checks after the block need it to be gone.
        auto held = jet::OpenOldFormatFile(path);
        try {
            auto second = jet::OpenOldFormatFile(path);
            QFAIL("a second open was allowed");
        } catch (const OldFormatError &e) {
            QCOMPARE(e.kind(), OldFormatError::Kind::InUse);
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        }
        if (!lockTool.isEmpty())
            QVERIFY2(!othersMayLock(), "another process could lock the file that is held");
        // The refused second open must not disturb the first: its tables can still be read.
        QCOMPARE(held->table(QStringLiteral("Diary")).rows.size(), std::size_t(11));
    }
    if (!lockTool.isEmpty())
        QVERIFY(othersMayLock());
    auto again = jet::OpenOldFormatFile(path);
    QVERIFY(again->hasTable(QStringLiteral("Diary")));
}

void TestOldFormat::failuresNameTheFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content"); // written to a temporary file when not empty, "/" a folder
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("atOpen"); // else on reading [Diary]
    const int notFound = int(OldFormatError::Kind::NotFound);
    const int damaged = int(OldFormatError::Kind::Damaged);
    QTest::newRow("missing") << QStringLiteral("Nowhere.qlrv") << QByteArray() << notFound << true;
    QTest::newRow("a folder") << QStringLiteral("Folder.qlrv") << QByteArray("/")
                              << int(OldFormatError::Kind::Unreadable) << true;
    QTest::newRow("cut short") << fixturePath(QStringLiteral("damaged-cut.qlrv")) << QByteArray() << damaged << true;
    // Here the open has to succeed: the header and the catalog are whole, and the damage is met
    // when [Diary] is read.
    QTest::newRow("definition overwritten")
        << fixturePath(QStringLiteral("damaged-definition.qlrv")) << QByteArray() << damaged << false;
    QTest::newRow("text file") << QStringLiteral("Notes.qlrv") << QByteArray(9000, 'a') << damaged << true;
    QByteArray noCatalog = jettest::OldFixtures().front().bytes();
    // Page 2 holds the definition of the catalog table, after the header page and the page of
    // maps. Its first byte gives the page type, and 1 marks it as a data page instead.
    noCatalog[2 * jettest::JetWriter::PageSize] = '\x01';
    QTest::newRow("no catalog") << QStringLiteral("NoCatalog.qlrv") << noCatalog << damaged << true;
    // The first data page of [Diary] (its definition is page 3) and the first
    // long-value page.
    const QByteArray whole = jettest::OldFixtures().front().bytes();
    constexpr int PageSize = jettest::JetWriter::PageSize;
    // Finds the first data page of an owner by its type byte and the four bytes at offset 4. These
    // hold the number of the table's definition page, or the letters LVAL on a long-value page.
    // The search skips the header page and gives -1 when nothing matches.
    auto firstPage = [&whole](const QByteArray &owner) {
        for (int page = 1; page < whole.size() / PageSize; ++page) {
            if (whole[page * PageSize] == '\x01' && whole.mid(page * PageSize + 4, 4) == owner)
                return page;
        }
        return -1;
    };
    // The length is given because the literal contains zero bytes, at which the constructor would
    // otherwise stop.
    const int diaryPage = firstPage(QByteArray("\x03\0\0\0", 4));
    const int lvalPage = firstPage(QByteArrayLiteral("LVAL"));
    QVERIFY(diaryPage > 0 && lvalPage > 0);
    QByteArray rowOutside = whole;
    // The two bytes form the little-endian offset 8, which lies before the row offsets themselves
    // at 14.
    rowOutside[diaryPage * PageSize + 14] = '\x08'; // the first row starts inside the page header
    rowOutside[diaryPage * PageSize + 15] = '\0';
    QTest::newRow("row outside its page") << QStringLiteral("Row.qlrv") << rowOutside << damaged << false;
    QByteArray wiped = whole;
    // The test reads [Diary] alone, so this case needs the first long-value page to hold one of
    // its values.
    wiped.replace(lvalPage * PageSize, PageSize, QByteArray(PageSize, '\0'));
    QTest::newRow("long values wiped") << QStringLiteral("Wiped.qlrv") << wiped << damaged << false;
}

void TestOldFormat::failuresNameTheFile()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(int, kind);
    QFETCH(bool, atOpen);
    QTemporaryDir dir;
    QString path = file;
    // Relative names are made in the temporary folder from the content column; absolute ones are
    // committed files and are opened in place. A relative name with empty content creates nothing,
    // which is the missing file.
    if (QFileInfo(file).isRelative()) {
        path = dir.filePath(file);
        if (content == "/") {
            QVERIFY(QDir().mkpath(path));
        } else if (!content.isEmpty()) {
            // The file is closed, and so flushed, at the end of this block, before the reader
            // opens it.
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
    }
    try {
        auto source = jet::OpenOldFormatFile(path);
        // Getting here means that the open succeeded, which is wrong for the rows that must fail
        // at once. The others have to throw in the next call.
        QVERIFY2(!atOpen, "the open succeeded");
        (void)source->table(QStringLiteral("Diary"));
        QFAIL("the table was read");
    } catch (const OldFormatError &e) {
        QCOMPARE(int(e.kind()), kind);
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
    }
}

// Bytes overwritten anywhere after the header: every table is read or the
// read ends with the reader's own error, never with a crash or a hang.
void TestOldFormat::damagedPagesGiveErrorsNotCrashes()
{
    QTemporaryDir dir;
    const QByteArray whole = jettest::OldFixtures().front().bytes();
    const int pages = int(whole.size() / jettest::JetWriter::PageSize);
    quint32 seed = 20240611;
    // A small generator with a fixed seed, so each run makes the same 400 files and a failing
    // round can be repeated. The unsigned overflow is intended; the shift drops the low bits,
    // which vary least in such a generator.
    auto next = [&seed](quint32 bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    int failures = 0;
    for (int round = 0; round < 400; ++round) {
        QByteArray damaged = whole;
        // Gives a page from 1 to pages - 1, so the header page stays whole.
        const int page = 1 + int(next(quint32(pages - 1)));
        const int count = 1 + int(next(8));
        // The right side of an assignment is evaluated first since C++17, so the value is drawn
        // before the position. Splitting or swapping the two calls would change all later files.
        for (int k = 0; k < count; ++k)
            damaged[page * jettest::JetWriter::PageSize + int(next(jettest::JetWriter::PageSize))] = char(next(256));
        const QString path = dir.filePath(QStringLiteral("round%1.qlrv").arg(round));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(damaged);
        // The object lives until the end of the round, so it must be closed by hand for the reader
        // to see all bytes.
        out.close();
        // Values are not compared, since a byte changed inside a text still reads well. Another
        // kind of exception is not caught here and fails the test.
        try {
            auto source = jet::OpenOldFormatFile(path);
            for (const QString &name : source->tableNames())
                (void)source->table(name);
        } catch (const OldFormatError &e) {
            ++failures;
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        }
    }
    // The count is for information and is not checked, as many changes hit unused space or plain
    // values.
    qInfo() << failures << "of 400 damaged files were refused";
}

// Runs with a QCoreApplication, so no display is needed. The include after it is required because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestOldFormat)
#include "tst_oldformat.moc"
