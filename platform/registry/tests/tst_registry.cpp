/*
 * Drives the registry store through its public interface and then checks the file on disk, since
 * the in-process model would answer correctly even if nothing had been written. Each test starts
 * in a fresh profile folder, writes through one or more Registry objects, flushes or closes them,
 * and often moves to a second folder so that the values are parsed again from the file. Other
 * processes are imitated by replacing the file directly, or are real: the same executable is
 * started again with a flag that main recognises before it hands over to QtTest. Those children
 * write to the same store and report back through their exit status and the values they leave.
 */
#include "platform/registry/Registry.h"
#include "platform/vcl/DamagedFiles.h"
#include "tests/support/FileReplacements.h"
#include "tests/support/TestProfile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>

using reg::Registry;
using reg::RegistryError;
using reg::ValueKind;

class TestRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this before each test function and before each data row, so rows do not see one
    // another's store or damage reports.
    void init();

    void valueKindsRoundTrip();
    void wrongKindThrows_data();
    void wrongKindThrows();
    void orderKept();
    void namesAreCaseInsensitive();
    void deleteKeyIsRecursive();
    void storeFileIsPrivate();
    void changesOfOtherProcessesSeen();
    void rewriteIsAtomic();
    void twoProcessesLoseNoWrite();
    void damagedFileKept_data();
    void damagedFileKept();
    void oneWritePerClose();
    void killedWriterLeavesTheFileWhole();
    void relativeAndAbsolutePaths();

private:
    // Makes a new profile current; the store path follows it.
    void useFreshDir();
    // Copies only what is in the file, so changes must be flushed, or their Registry destroyed,
    // before the call.
    void reloadFromDisk();
    // Gives an empty array when the file cannot be opened; a later JSON check then fails instead
    // of this helper.
    static QByteArray readStore();
    static void replaceStore(const QByteArray &bytes);

    // The last entry is the current profile. Earlier ones stay until the next init, because
    // reloadFromDisk still reads from the previous folder after a new one has been added.
    std::vector<std::unique_ptr<TestProfile>> m_dirs;
};

void TestRegistry::init()
{
    m_dirs.clear();
    useFreshDir();
    (void)vcl::TakeDamagedFileReports();
}

void TestRegistry::useFreshDir()
{
    m_dirs.push_back(std::make_unique<TestProfile>());
    // A failed QVERIFY in a helper records the failure but returns only from the helper; the
    // calling test goes on.
    QVERIFY(m_dirs.back()->isValid());
}

// The in-process model is kept per store path, so moving the file to a new
// folder makes the next use read it from disk.
void TestRegistry::reloadFromDisk()
{
    // The path has to be taken before the switch, as storeFilePath answers for the new profile
    // afterwards.
    const QString old = Registry::storeFilePath();
    useFreshDir();
    // QFile::copy creates no folders and refuses an existing target, so the folder is made first
    // and the store file must not be there yet.
    QVERIFY(QDir().mkpath(QFileInfo(Registry::storeFilePath()).absolutePath()));
    QVERIFY(QFile::copy(old, Registry::storeFilePath()));
}

QByteArray TestRegistry::readStore()
{
    QFile file(Registry::storeFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestRegistry::replaceStore(const QByteArray &bytes)
{
    // The damage tests call this before any Registry has written, when the folder may not exist.
    QDir().mkpath(QFileInfo(Registry::storeFilePath()).absolutePath());
    // QSaveFile writes to a temporary file and renames it over the target on commit, so a reader
    // sees a new file rather than the old one changed in place. The commit is reached only after a
    // complete write.
    QSaveFile file(Registry::storeFilePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        qFatal("cannot write the store file");
}

void TestRegistry::valueKindsRoundTrip()
{
    // The length is explicit because the data begins with a zero byte; without it the constructor
    // would stop there and give an empty array.
    const QByteArray binary("\x00\xFF\x10", 3);
    {
        // The inner scope matters: the destructor puts the five values into the file before
        // reloadFromDisk copies it.
        Registry registry;
        QVERIFY(registry.openKey(QStringLiteral("\\Software\\Tamberlit\\Quillora"), true));
        registry.writeInteger(QStringLiteral("int"), -7);
        registry.writeBool(QStringLiteral("bool"), true);
        registry.writeString(QStringLiteral("text"), QStringLiteral("Grüße \\ \"x\""));
        registry.writeBinaryData(QStringLiteral("bin"), binary);
        registry.writeFloat(QStringLiteral("float"), 0.1);
    }
    reloadFromDisk();

    Registry registry;
    QVERIFY(registry.openKey(QStringLiteral("\\Software\\Tamberlit\\Quillora"), false));
    // Bool and float have no kinds of their own: a bool is stored as a Dword and a float as
    // Binary, so the kind alone does not tell which write made the value.
    QCOMPARE(registry.valueKind(QStringLiteral("int")), ValueKind::Dword);
    QCOMPARE(registry.valueKind(QStringLiteral("bool")), ValueKind::Dword);
    QCOMPARE(registry.valueKind(QStringLiteral("text")), ValueKind::String);
    QCOMPARE(registry.valueKind(QStringLiteral("bin")), ValueKind::Binary);
    QCOMPARE(registry.valueKind(QStringLiteral("float")), ValueKind::Binary);
    QCOMPARE(registry.valueKind(QStringLiteral("missing")), ValueKind::None);
    QCOMPARE(registry.readInteger(QStringLiteral("int")), -7);
    QCOMPARE(registry.readBool(QStringLiteral("bool")), true);
    QCOMPARE(registry.readString(QStringLiteral("text")), QStringLiteral("Grüße \\ \"x\""));
    QCOMPARE(registry.readBinaryData(QStringLiteral("bin")), binary);
    QCOMPARE(registry.readFloat(QStringLiteral("float")), 0.1);
    // Pins the byte order: 0.1 is the double 0x3FB999999999999A, stored with the lowest byte
    // first, hence 9a at the front and 3f at the end.
    QCOMPARE(registry.readBinaryData(QStringLiteral("float")), QByteArray::fromHex("9a9999999999b93f"));

    const QJsonObject root = QJsonDocument::fromJson(readStore()).object();
    QCOMPARE(root.value(QStringLiteral("format")).toInt(), 1);
    const QJsonObject software = root.value(QStringLiteral("keys")).toArray().at(0).toObject();
    QCOMPARE(software.value(QStringLiteral("name")).toString(), QStringLiteral("Software"));
    // Goes down one level per name: Software, then Tamberlit, then Quillora, then its values. A
    // missing level yields empty JSON values, not a crash, so a wrong layout shows up in the
    // comparisons below.
    const QJsonArray values = software.value(QStringLiteral("keys"))
                                  .toArray()
                                  .at(0)
                                  .toObject()
                                  .value(QStringLiteral("keys"))
                                  .toArray()
                                  .at(0)
                                  .toObject()
                                  .value(QStringLiteral("values"))
                                  .toArray();
    // Whole objects are compared, so an extra or missing member fails too. Index 0 is the first
    // value written.
    QCOMPARE(values.at(0).toObject(), (QJsonObject{{"name", "int"}, {"kind", "dword"}, {"data", -7}}));
    // Index 3 is the fourth value written. Binary data is kept as Base64: the bytes 00 FF 10
    // become AP8Q.
    QCOMPARE(values.at(3).toObject(), (QJsonObject{{"name", "bin"}, {"kind", "binary"}, {"data", "AP8Q"}}));
}

void TestRegistry::wrongKindThrows_data()
{
    // "stored" selects which write is made beforehand and "read" which reader is tried; "throws"
    // is the expected outcome.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("read");
    QTest::addColumn<bool>("throws");

    QTest::newRow("integer of missing") << "none"
                                        << "integer" << true;
    QTest::newRow("integer of string") << "sz"
                                       << "integer" << true;
    QTest::newRow("integer of binary") << "binary"
                                       << "integer" << true;
    QTest::newRow("bool of string") << "sz"
                                    << "bool" << true;
    // The one row that must not throw: a missing string reads as empty text.
    QTest::newRow("string of missing") << "none"
                                       << "string" << false;
    QTest::newRow("string of dword") << "dword"
                                     << "string" << true;
    QTest::newRow("binary of missing") << "none"
                                       << "binary" << true;
    QTest::newRow("binary of string") << "sz"
                                      << "binary" << true;
    QTest::newRow("float of dword") << "dword"
                                    << "float" << true;
    // The kind is right here and the size is wrong: the stored value has four bytes where a double
    // needs eight.
    QTest::newRow("float of 4 bytes") << "binary"
                                      << "float" << true;
}

void TestRegistry::wrongKindThrows()
{
    QFETCH(QString, stored);
    QFETCH(QString, read);
    QFETCH(bool, throws);

    Registry registry;
    QVERIFY(registry.openKey(QStringLiteral("Test"), true));
    const QString name = QStringLiteral("v");
    // "none" matches no branch, so the value stays missing for those rows.
    if (stored == u"dword")
        registry.writeInteger(name, 1);
    else if (stored == u"sz")
        registry.writeString(name, QStringLiteral("1"));
    else if (stored == u"binary")
        registry.writeBinaryData(name, QByteArray(4, '\1'));

    try {
        if (read == u"integer")
            (void)registry.readInteger(name);
        else if (read == u"bool")
            (void)registry.readBool(name);
        else if (read == u"string")
            QCOMPARE(registry.readString(name), QString());
        else if (read == u"binary")
            (void)registry.readBinaryData(name);
        else
            (void)registry.readFloat(name);
        // Reached only when the read did not throw, so a row that expects an exception fails here.
        QVERIFY(!throws);
    } catch (const RegistryError &e) {
        QVERIFY(throws);
        // A missing value, a wrong kind and a wrong size share this message, which quotes the name
        // that was asked for.
        QCOMPARE(e.message(), QStringLiteral("Invalid data type for 'v'"));
    }
}

void TestRegistry::orderKept()
{
    Registry registry;
    QVERIFY(registry.openKey(QStringLiteral("\\Order"), true));
    // Neither alphabetical nor reversed, so an implementation that sorts names cannot pass by
    // chance.
    for (const char *name : {"c", "a", "b"})
        registry.writeInteger(QString::fromLatin1(name), 1);
    // "A" finds the existing "a": the value changes from Dword to String but keeps its second
    // place and its lower-case name.
    registry.writeString(QStringLiteral("A"), QStringLiteral("now text"));
    for (const char *name : {"Z", "M", "B"})
        QVERIFY(registry.openKey(QStringLiteral("\\Order\\") + QString::fromLatin1(name), true));
    registry.flush();
    reloadFromDisk();

    QVERIFY(registry.openKey(QStringLiteral("\\Order"), false));
    QCOMPARE(registry.getValueNames(), (QStringList{"c", "a", "b"}));
    QCOMPARE(registry.readString(QStringLiteral("a")), QStringLiteral("now text"));
    QCOMPARE(registry.getKeyNames(), (QStringList{"Z", "M", "B"}));
}

void TestRegistry::namesAreCaseInsensitive()
{
    Registry registry;
    QVERIFY(registry.openKey(QStringLiteral("\\Software\\Tamberlit"), true));
    registry.writeString(QStringLiteral("UserName"), QStringLiteral("x"));

    // Creation is not allowed here, so a case-sensitive lookup would fail instead of quietly
    // making a second key.
    QVERIFY(registry.openKey(QStringLiteral("\\SOFTWARE\\tamberlit"), false));
    QVERIFY(registry.valueExists(QStringLiteral("username")));
    registry.writeString(QStringLiteral("USERNAME"), QStringLiteral("y"));
    QCOMPARE(registry.readString(QStringLiteral("userName")), QStringLiteral("y"));
    // One entry in the first spelling shows that the write to USERNAME replaced the value rather
    // than adding another.
    QCOMPARE(registry.getValueNames(), QStringList{QStringLiteral("UserName")});

    QVERIFY(registry.openKey(QStringLiteral("\\"), false));
    QCOMPARE(registry.getKeyNames(), QStringList{QStringLiteral("Software")});
}

void TestRegistry::deleteKeyIsRecursive()
{
    Registry registry;
    QVERIFY(registry.openKey(QStringLiteral("\\A\\B\\C"), true));
    registry.writeInteger(QStringLiteral("deep"), 1);
    // Moves the open key to a sibling, so the branch deleted next does not contain it, and leaves
    // a key that must survive.
    QVERIFY(registry.openKey(QStringLiteral("\\A\\D"), true));

    QVERIFY(registry.deleteKey(QStringLiteral("\\a\\b")));
    // Deleting a key that is already gone gives false, and so does deleting the root on the next
    // line; neither throws.
    QVERIFY(!registry.deleteKey(QStringLiteral("\\A\\B")));
    QVERIFY(!registry.deleteKey(QStringLiteral("\\")));
    registry.flush();
    reloadFromDisk();

    QVERIFY(!registry.keyExists(QStringLiteral("\\A\\B")));
    QVERIFY(registry.keyExists(QStringLiteral("\\A\\D")));
    // Creating the same path again must give an empty key; if the old value "deep" came back, the
    // deletion would have removed only the upper key.
    QVERIFY(registry.openKey(QStringLiteral("\\A\\B\\C"), true));
    QVERIFY(registry.getValueNames().isEmpty());
}

void TestRegistry::storeFileIsPrivate()
{
    const QString folder = m_dirs.back()->filePath(QStringLiteral("Quillora"));
    QCOMPARE(Registry::storeFilePath(), folder + QStringLiteral("/registry.json"));

    // With the mask cleared, the modes found below come from the store's own code. A usual mask
    // such as 077 would turn even a file created with 0666 into 0600 and hide a missing
    // restriction.
    const mode_t oldMask = ::umask(0);
    Registry registry;
    QVERIFY(registry.openKey(QStringLiteral("Key"), true));
    registry.writeInteger(QStringLiteral("v"), 1);
    registry.flush();
    ::umask(oldMask);

    struct stat st
    {};
    QCOMPARE(::stat(QFile::encodeName(Registry::storeFilePath()).constData(), &st), 0);
    // st_mode also carries the file type, so only the permission bits are compared. The folder
    // needs the owner's execute bit to be entered, hence 0700 below.
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
}

void TestRegistry::changesOfOtherProcessesSeen()
{
    Registry first;
    Registry second;
    QVERIFY(first.openKey(QStringLiteral("\\K"), true));
    QVERIFY(second.openKey(QStringLiteral("\\K"), false));
    first.writeInteger(QStringLiteral("v"), 1);
    // The second object sees the value before the flush, through the shared model; from the flush
    // on, the test is about changes made to the file behind it.
    QCOMPARE(second.readInteger(QStringLiteral("v")), 1);
    first.flush();

    // Same size and, as on a coarse clock, the same time: the new file still counts.
    const QByteArray path = QFile::encodeName(Registry::storeFilePath());
    struct stat before
    {};
    QCOMPARE(::stat(path.constData(), &before), 0);
    const QByteArray store = readStore();
    // Guards the replacement below, which would silently change nothing if the writer's spacing
    // were different.
    QVERIFY(store.contains("\"data\": 1"));
    replaceStore(QByteArray(store).replace("\"data\": 1", "\"data\": 2"));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    // Puts the old times back on the new file. Swapping the digit 1 for 2 keeps the size as well,
    // so a check of size and modification time alone would miss the change and still return 1.
    QCOMPARE(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    QCOMPARE(second.readInteger(QStringLiteral("v")), 2);

    // The key is now spelled "k" and holds only "w". Both objects keep their open path K, which
    // must find the new key without being opened again.
    replaceStore(R"({"format":1,"keys":[{"name":"k","values":[{"name":"w","kind":"sz","data":"new"}]}]})");
    QCOMPARE(first.getValueNames(), QStringList{QStringLiteral("w")});
    // The write lands on the reloaded contents, so "w" stays first and "x" follows; laid over the
    // old model, it would bring "v" back.
    first.writeInteger(QStringLiteral("x"), 3);
    QCOMPARE(second.getValueNames(), (QStringList{"w", "x"}));
}

void TestRegistry::rewriteIsAtomic()
{
    Registry registry;
    QVERIFY(registry.openKey(QStringLiteral("\\Atomic"), true));
    std::atomic<bool> stop = false;
    std::atomic<int> badReads = 0;
    const QString path = Registry::storeFilePath();
    std::thread reader([&] {
        while (!stop) {
            QFile file(path);
            // A failed open is not counted, since the file may not exist before the first flush.
            // What counts is a file that opens but does not parse, as one caught half written
            // would.
            if (file.open(QIODevice::ReadOnly) && !QJsonDocument::fromJson(file.readAll()).isObject())
                ++badReads;
        }
    });
    for (int i = 0; i < 200; ++i) {
        // Twenty names are written ten times each with text growing from 0 to 1990 characters, so
        // the file keeps changing size and a partial rewrite would leave broken JSON.
        registry.writeString(QStringLiteral("v%1").arg(i % 20), QString(i * 10, u'x'));
        registry.flush();
    }
    stop = true;
    // The reader uses the locals by reference, so it has to end before they are checked or go out
    // of scope.
    reader.join();

    QCOMPARE(badReads.load(), 0);
    // The store is the only file left that is not hidden, so 200 rewrites have not piled up
    // temporary files beside it.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{QStringLiteral("registry.json")});
}

// Two copies of the program writing their settings at once: every value of
// both is in the store and the file parses.
void TestRegistry::twoProcessesLoseNoWrite()
{
    constexpr int count = 150;
    QList<QProcess *> writers;
    // Both writers are started before either is waited for; waiting inside this loop would run
    // them one after the other and there would be no race.
    for (const char *prefix : {"a", "b"}) {
        auto *writer = new QProcess(this);
        writer->start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--write-values"), QLatin1String(prefix), QString::number(count)});
        writers.append(writer);
    }
    for (QProcess *writer : writers) {
        QVERIFY(writer->waitForFinished(60000));
        // Checked before the exit code, which means something only after a normal exit.
        QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer->exitCode(), 0);
        delete writer;
    }
    QJsonParseError error{};
    QVERIFY(QJsonDocument::fromJson(readStore(), &error).isObject());
    QCOMPARE(error.error, QJsonParseError::NoError);
    reloadFromDisk();
    Registry registry;
    QVERIFY(registry.openKey(QStringLiteral("\\Race"), false));
    // The prefixes keep the names apart, so 2 * 150 = 300 values are expected. A process that
    // wrote back a stale copy of the file would drop some of the other's.
    QCOMPARE(registry.getValueNames().size(), 2 * count);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(registry.readInteger(QStringLiteral("a%1").arg(i)), i);
        QCOMPARE(registry.readInteger(QStringLiteral("b%1").arg(i)), i);
    }
}

void TestRegistry::damagedFileKept_data()
{
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<bool>("folder");

    QTest::newRow("truncated") << QByteArray("{\"format\":1,\"keys\":[{\"name\":\"Software\",\"values\":[{\"na")
                               << false;
    // The literal is split because a hex escape takes in every hex digit after it, and E is one.
    // The length of 11 keeps the zero bytes inside the data.
    QTest::newRow("garbage") << QByteArray("\x7F"
                                           "ELF\x02\x01\x00\x00\xFF\xFE\x13",
                                           11)
                             << false;
    QTest::newRow("empty") << QByteArray() << false;
    // This row and the next two are well-formed JSON, so they are refused for their content: the
    // format number, a key without a name, and a dword whose data is text.
    QTest::newRow("other format") << QByteArray(R"({"format":2,"keys":[]})") << false;
    QTest::newRow("key without name") << QByteArray(R"({"format":1,"keys":[{"values":[]}]})") << false;
    QTest::newRow("dword as text") << QByteArray(
        R"({"format":1,"keys":[{"name":"k","values":[{"name":"v","kind":"dword","data":"1"}]}]})")
                                   << false;
    // The byte column is not used in this row; "folder" makes the test put a directory where the
    // file belongs.
    QTest::newRow("a folder in its place") << QByteArray() << true;
}

// A store that cannot be read is moved aside under a name of its own at once
// and reported once; a later damage gets another name, so no kept copy is
// ever overwritten, and the store carries on empty.
void TestRegistry::damagedFileKept()
{
    QFETCH(QByteArray, damaged);
    QFETCH(bool, folder);
    const QString path = Registry::storeFilePath();
    const auto damage = [&] {
        // Creating "inside" also creates the store path itself as a folder, and leaves it
        // non-empty so that the move has contents to preserve.
        if (folder)
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        else
            replaceStore(damaged);
    };
    // Gives the kept path only when there is exactly one report, it is for this store and the name
    // has the expected form; anything else gives an empty string, which the callers reject.
    const auto keptAs = [&]() -> QString {
        const QList<vcl::DamagedFile> reports = vcl::TakeDamagedFileReports();
        if (reports.size() != 1 || reports.first().path != path)
            return {};
        const QString name = QFileInfo(reports.first().keptAs).fileName();
        // The name carries a date and a time to the second, with an optional number before the
        // closing bracket. The number leaves room for two damages within the same second.
        if (!QRegularExpression(
                 QStringLiteral(R"(^registry \(damaged \d{4}-\d\d-\d\d \d\d-\d\d-\d\d( \d+)?\)\.json\.bad$)"))
                 .match(name)
                 .hasMatch())
            return {};
        return reports.first().keptAs;
    };
    const auto holdsDamage = [&](const QString &copy) {
        if (folder)
            return QFileInfo(copy + QStringLiteral("/inside")).isDir();
        QFile file(copy);
        return file.open(QIODevice::ReadOnly) && file.readAll() == damaged;
    };

    damage();
    Registry registry;
    // Opening the key is what makes the store read the file; it finds no key, and the move and the
    // report have happened by the time it returns.
    QVERIFY(!registry.openKey(QStringLiteral("\\k"), false));
    const QString first = keptAs();
    QVERIFY2(!first.isEmpty(), "one report naming a copy of its own");
    QVERIFY(holdsDamage(first));
    // The damaged file was moved, not copied, which leaves the path free for the next write.
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(vcl::WasDamagedThisRun(path));
    QVERIFY(registry.getKeyNames().isEmpty());

    // Creating a key after the damage must produce a normal store of format 1, with no second
    // report for the same damage.
    QVERIFY(registry.openKey(QStringLiteral("\\New"), true));
    registry.closeKey();
    QCOMPARE(QJsonDocument::fromJson(readStore()).object().value(QStringLiteral("format")).toInt(), 1);
    QVERIFY(vcl::TakeDamagedFileReports().isEmpty());

    // The healthy file has to go first: in the folder row, a directory cannot be created where a
    // file stands.
    QVERIFY(QFile::remove(path));
    damage();
    QVERIFY(!registry.keyExists(QStringLiteral("\\New")));
    const QString second = keptAs();
    QVERIFY(!second.isEmpty());
    QVERIFY(second != first);
    // The second damage has the same contents as the first, so both copies are checked to show
    // that the older one is still there under its own name.
    QVERIFY(holdsDamage(first));
    QVERIFY(holdsDamage(second));
}

// The values written through one object go to the file in one rewrite, when
// its key is closed, laid over what another process wrote meanwhile.
void TestRegistry::oneWritePerClose()
{
    Registry registry;
    QVERIFY(registry.openKey(QStringLiteral("\\Seed"), true));
    // Puts a store file on disk before the counting starts, with a Seed key whose name can be
    // changed later as if by another process.
    registry.closeKey();
    FileReplacements writes(Registry::storeFilePath());
    QVERIFY(writes.isValid());

    QVERIFY(registry.openKey(QStringLiteral("\\Group\\Sub"), true));
    for (int i = 0; i < 40; ++i)
        registry.writeInteger(QStringLiteral("v%1").arg(i), i);
    registry.writeString(QStringLiteral("text"), QStringLiteral("x"));
    QVERIFY(registry.deleteValue(QStringLiteral("v0")));
    QVERIFY(!registry.deleteValue(QStringLiteral("never written")));
    // Seen at once in the process, not yet in the file.
    Registry other;
    QVERIFY(other.openKey(QStringLiteral("\\Group\\Sub"), false));
    QCOMPARE(other.readInteger(QStringLiteral("v39")), 39);
    // The new keys, 41 writes and a deletion are all still in memory, although the other object
    // already reads them.
    QCOMPARE(writes.count(), 0);

    // Renames Seed in the file while this process has unsaved changes. The replacement itself
    // accounts for the count of 1 checked next.
    replaceStore(readStore().replace(R"("name": "Seed")", R"("name": "FromAnotherProcess")"));
    QCOMPARE(writes.count(), 1);
    registry.closeKey();
    // This 1 is for the close alone. Had each value been written separately, the number would be
    // far higher.
    QCOMPARE(writes.count(), 1);

    reloadFromDisk();
    Registry reread;
    QVERIFY(reread.keyExists(QStringLiteral("\\FromAnotherProcess")));
    QVERIFY(reread.openKey(QStringLiteral("\\Group\\Sub"), false));
    // v0 to v39 and "text" make 41 values, and removing v0 leaves 40. The deletion has to survive
    // the merge with the changed file just as the writes do.
    QCOMPARE(reread.getValueNames().size(), 40);
    QVERIFY(!reread.valueExists(QStringLiteral("v0")));
    QCOMPARE(reread.readInteger(QStringLiteral("v39")), 39);
}

// A copy killed in the middle of its changes leaves the file as its last
// finished write made it.
void TestRegistry::killedWriterLeavesTheFileWhole()
{
    QProcess writer;
    writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-then-die")});
    QVERIFY(writer.waitForFinished(60000));
    // Confirms that the child was really killed: its early returns would show as a normal exit
    // with code 1.
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

    QJsonParseError error{};
    QVERIFY(QJsonDocument::fromJson(readStore(), &error).isObject());
    QCOMPARE(error.error, QJsonParseError::NoError);
    Registry registry;
    QVERIFY(registry.openKey(QStringLiteral("\\Done"), false));
    QCOMPARE(registry.getValueNames().size(), 50);
    // The second group was never closed or flushed, so not even its key may be in the file.
    QVERIFY(!registry.keyExists(QStringLiteral("\\Unfinished")));
}

void TestRegistry::relativeAndAbsolutePaths()
{
    Registry registry;
    QVERIFY(registry.openKey(QStringLiteral("\\Software\\Tamberlit\\Quillora"), true));
    QCOMPARE(registry.currentPath(), QStringLiteral("Software\\Tamberlit\\Quillora"));
    QVERIFY(registry.openKey(QStringLiteral("Settings"), true));
    QCOMPARE(registry.currentPath(), QStringLiteral("Software\\Tamberlit\\Quillora\\Settings"));
    // The name is looked for below Quillora\Settings, the open key, and not at the root, where it
    // does exist.
    QVERIFY(!registry.openKey(QStringLiteral("Software"), false));

    // Doubled and trailing backslashes count for nothing: after C++ unescaping the path still has
    // two separators in a row, yet it opens Software\Tamberlit.
    QVERIFY(registry.openKey(QStringLiteral("\\\\Software\\\\Tamberlit\\"), false));
    QCOMPARE(registry.currentPath(), QStringLiteral("Software\\Tamberlit"));
    QVERIFY(registry.keyExists(QStringLiteral("Quillora\\Settings")));
    QVERIFY(!registry.keyExists(QStringLiteral("\\Quillora")));

    registry.closeKey();
    // A closed key makes writes throw; they do not fall back to the root.
    QVERIFY_THROWS_EXCEPTION(RegistryError, registry.writeInteger(QStringLiteral("v"), 1));
    // With no key open, a relative path starts at the root.
    QVERIFY(registry.openKey(QStringLiteral("Software\\Tamberlit"), false));
    QCOMPARE(registry.currentPath(), QStringLiteral("Software\\Tamberlit"));
}

// The child mode for twoProcessesLoseNoWrite: writes values named prefix0 ..
// prefix<count-1>, each through its own store object as separate saves do.
int writeValuesChild(const QString &prefix, int count)
{
    for (int i = 0; i < count; ++i) {
        // Declared inside the loop so that its destructor writes the file on every pass. One
        // object for the whole loop would give a single rewrite and hardly any overlap with the
        // other process.
        Registry registry;
        if (!registry.openKey(QStringLiteral("\\Race"), true))
            return 1;
        registry.writeInteger(prefix + QString::number(i), i);
    }
    return 0;
}

// The child mode for killedWriterLeavesTheFileWhole: one finished group,
// then one killed before its key is closed.
int writeThenDieChild()
{
    Registry registry;
    if (!registry.openKey(QStringLiteral("\\Done"), true))
        return 1;
    for (int i = 0; i < 50; ++i)
        registry.writeInteger(QStringLiteral("d%1").arg(i), i);
    // Writes the first group; from here on the file must keep these 50 values whatever happens to
    // the process.
    registry.closeKey();
    if (!registry.openKey(QStringLiteral("\\Unfinished"), true))
        return 1;
    // These stay in memory: SIGKILL cannot be caught, so no destructor runs to flush them.
    for (int i = 0; i < 50; ++i)
        registry.writeInteger(QStringLiteral("u%1").arg(i), i);
    ::raise(SIGKILL);
    // Reached only if the signal could not be raised; the parent then sees a normal exit and
    // fails.
    return 1;
}

int main(int argc, char **argv)
{
    // Created before the modes are told apart, because the tests need it for applicationFilePath
    // when they start the children.
    QCoreApplication app(argc, argv);
    // The exact argument counts keep ordinary QtTest options, such as a test name, out of the
    // child modes.
    if (argc == 2 && qstrcmp(argv[1], "--write-then-die") == 0)
        return writeThenDieChild();
    if (argc == 4 && qstrcmp(argv[1], "--write-values") == 0)
        return writeValuesChild(QString::fromLatin1(argv[2]), QByteArray(argv[3]).toInt());
    TestRegistry test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_registry.moc"
