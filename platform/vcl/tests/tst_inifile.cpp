/*
 * Checks vcl::IniFile against real files in a temporary folder: how it reads given bytes, which
 * bytes it writes, and what it does with files that are missing, damaged or written by someone
 * else at the same time. Tests put bytes on disk with writeIni(), open them through an IniFile and
 * compare values; those that write mostly look again through a second object or the raw bytes, so
 * that the disk is checked and not just the first object's state. init() gives each test an empty
 * folder. The program has a second role: started with --write-ini it is the writer child that
 * twoProcessesLoseNoWrite() runs twice.
 */
#include "platform/vcl/IniFile.h"

#include "platform/vcl/DamagedFiles.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using vcl::IniEncoding;
using vcl::IniFile;

class TestIniFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void encodings_data();
    void encodings();
    void lineEnds_data();
    void lineEnds();
    void namesAreCaseInsensitiveFirstWins();
    void valuesKeptAsWritten();
    void integers_data();
    void integers();
    void floats_data();
    void floats();
    void writeFloat_data();
    void writeFloat();
    void writesKeepOrderAndLayout();
    void deleteKeyAndEraseSection();
    void readOnlyWriteThrows();
    void failedSaveThrowsAndKeepsState();
    void missingFileNotCreated();
    void twoObjectsOnOneFileKeepEachOthersWrites();
    void twoProcessesLoseNoWrite();
    void damagedFileKept_data();
    void damagedFileKept();
    void writtenFileIsPrivate();

private:
    QString iniPath() const { return m_dir->filePath(QStringLiteral("test.ini")); }
    QString writeIni(const QByteArray &bytes) const;
    QByteArray readIni() const;

    // Held by pointer so that init() can replace it; the old folder is deleted with its contents
    // at that moment.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs before each test function and each data row. Damage reports are kept outside the IniFile
// objects until taken, so leftovers of an earlier row are fetched and dropped here;
// damagedFileKept() counts on starting with none.
void TestIniFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    (void)vcl::TakeDamagedFileReports();
}

// floats() and writeFloat() change the default locale of the whole process, which would change the
// decimal separator for the tests after them.
void TestIniFile::cleanup()
{
    QLocale::setDefault(QLocale::c());
}

// Replaces the whole file and returns its path, so the call can stand inside an IniFile
// constructor. A failure ends the program through qFatal, since the QVERIFY macros do not work in
// a function that returns a value.
QString TestIniFile::writeIni(const QByteArray &bytes) const
{
    QFile file(iniPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test file");
    return iniPath();
}

// A missing or unreadable file gives an empty array, the same as an empty file.
QByteArray TestIniFile::readIni() const
{
    QFile file(iniPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the byte order mark and then two bytes for each UTF-16 code unit. A character beyond
// U+FFFF passes as its two surrogates: U+1F600 is D83D DE00, in little endian the bytes 3D D8 00
// DE.
static QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1} : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return bytes;
}

void TestIniFile::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<IniEncoding>("encoding");
    QTest::addColumn<QString>("value");

    // Mixes characters of two, three and four UTF-8 bytes; the last one also needs a surrogate
    // pair in UTF-16.
    const QString text = QStringLiteral("Grüße € \U0001F600");
    const QString file = QStringLiteral("[S]\r\nk=") + text + QStringLiteral("\r\n");
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF" + file.toUtf8()) << IniEncoding::Utf8Bom << text;
    QTest::newRow("utf-16le") << utf16(file, false) << IniEncoding::Utf16LE << text;
    QTest::newRow("utf-16be") << utf16(file, true) << IniEncoding::Utf16BE << text;
    // 80, E4 and 9F are €, ä and Ÿ in Windows-1252. The five bytes that code page leaves undefined
    // must come through as the control characters of the same number, so that no byte is lost.
    QTest::newRow("ansi") << QByteArray("[S]\r\nk=\x80 \xE4 \x9F \x81\x8D\x8F\x90\x9D \xFF") << IniEncoding::Ansi
                          << QStringLiteral("€ ä Ÿ \u0081\u008D\u008F\u0090\u009D ÿ");
    // Only the byte order mark makes a file UTF-8. Without it C3 A4 is not ä but two characters,
    // one for each byte.
    QTest::newRow("utf-8 without bom is ansi")
        << QByteArray("[S]\r\nk=\xC3\xA4") << IniEncoding::Ansi << QStringLiteral("Ã¤");
}

void TestIniFile::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(IniEncoding, encoding);
    QFETCH(QString, value);

    const IniFile ini(writeIni(bytes), IniFile::Mode::ReadOnly);
    QCOMPARE(ini.encoding(), encoding);
    QCOMPARE(ini.readSections(), QStringList{QStringLiteral("S")});
    QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("k")), value);
}

void TestIniFile::lineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("crlf") << QByteArray("[A]\r\na=1\r\nb=2\r\n[B]\r\nc=3\r\n");
    QTest::newRow("lf") << QByteArray("[A]\na=1\nb=2\n[B]\nc=3\n");
    QTest::newRow("cr") << QByteArray("[A]\ra=1\rb=2\r[B]\rc=3\r");
    // CR, LF and CRLF may alternate within one file. The LF followed by CRLF makes an empty line,
    // which is skipped, and the last line counts although nothing ends it.
    QTest::newRow("mixed, no final line end") << QByteArray("[A]\r\na=1\rb=2\n\r\n[B]\nc=3");
}

void TestIniFile::lineEnds()
{
    QFETCH(QByteArray, bytes);

    const IniFile ini(writeIni(bytes), IniFile::Mode::ReadOnly);
    QCOMPARE(ini.readSections(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    const QList<QPair<QString, QString>> expected{{QStringLiteral("a"), QStringLiteral("1")},
                                                  {QStringLiteral("b"), QStringLiteral("2")}};
    QCOMPARE(ini.readSectionValues(QStringLiteral("A")), expected);
    QCOMPARE(ini.readString(QStringLiteral("B"), QStringLiteral("c")), QStringLiteral("3"));
}

// The first match wins for keys and for sections: Width is 1, not 2 or 3. The second [MAIN] is not
// merged into the first, so its key Other cannot be seen at all.
void TestIniFile::namesAreCaseInsensitiveFirstWins()
{
    const IniFile ini(writeIni("[Main]\r\nWidth=1\r\nwidth=2\r\n[MAIN]\r\nWidth=3\r\nOther=4\r\n"),
                      IniFile::Mode::ReadOnly);
    QVERIFY(ini.sectionExists(QStringLiteral("main")));
    QCOMPARE(ini.readInteger(QStringLiteral("mAIN"), QStringLiteral("WIDTH"), 0), 1);
    QCOMPARE(ini.readSections(), QStringList{QStringLiteral("Main")});
    QCOMPARE(ini.readSection(QStringLiteral("main")), QStringList{QStringLiteral("Width")});
    QVERIFY(!ini.valueExists(QStringLiteral("Main"), QStringLiteral("Other")));
}

// A line is split at its first equals sign and the blanks around both halves go, so "  spaced key
// \t=  a = b  " gives "spaced key" and "a = b". Quotes, percent signs and backslashes stay as they
// are. Comments, indented ones too, and lines without an equals sign yield no key.
void TestIniFile::valuesKeptAsWritten()
{
    const IniFile ini(writeIni("; comment=1\r\n[S]\r\n;key=commented\r\n  ;x=y\r\nno equals sign\r\n"
                               "  spaced key \t=  a = b  \r\n"
                               "path=C:\\dir\\%USERPROFILE%\\\"quoted\" 'single'\r\n"
                               "empty=\r\n"),
                      IniFile::Mode::ReadOnly);
    const QList<QPair<QString, QString>> expected{
        {QStringLiteral("spaced key"), QStringLiteral("a = b")},
        {QStringLiteral("path"), QStringLiteral("C:\\dir\\%USERPROFILE%\\\"quoted\" 'single'")},
        {QStringLiteral("empty"), QString()}};
    QCOMPARE(ini.readSectionValues(QStringLiteral("S")), expected);
    // A key with nothing after the equals sign exists, so its empty value is returned and not the
    // default.
    QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("empty"), QStringLiteral("default")), QString());
    QVERIFY(!ini.valueExists(QStringLiteral("S"), QStringLiteral(";key")));
}

void TestIniFile::integers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    // No row has 4242 as its real value, so this result can only come from the default. integers()
    // repeats the number.
    constexpr int fallback = 4242;
    QTest::newRow("letters") << "abc" << fallback;
    QTest::newRow("trailing junk") << "12x" << fallback;
    QTest::newRow("empty") << "" << fallback;
    QTest::newRow("blanks around") << " 7 " << 7;
    QTest::newRow("dollar hex") << "$1F" << 31;
    QTest::newRow("0x hex") << "0x10" << 16;
    QTest::newRow("0X hex") << "0XfF" << 255;
    QTest::newRow("too big") << "99999999999" << fallback;
    QTest::newRow("negative") << "-5" << -5;
    QTest::newRow("plus sign") << "+5" << 5;
    QTest::newRow("int max") << "2147483647" << 2147483647;
    QTest::newRow("int max + 1") << "2147483648" << fallback;
    // Written as a subtraction because 2147483648 does not fit an int, and the minus sign is
    // applied only after the literal is read.
    QTest::newRow("int min") << "-2147483648" << int(-2147483647 - 1);
    // Hex digits are taken as a 32-bit pattern, so $FFFFFFFF is -1, while decimal 2147483648 is
    // out of range. A ninth significant hex digit is refused.
    QTest::newRow("hex wraps") << "$FFFFFFFF" << -1;
    QTest::newRow("hex over 32 bits") << "$100000000" << fallback;
    QTest::newRow("prefix only") << "0x" << fallback;
    QTest::newRow("sign only") << "-" << fallback;
    QTest::newRow("inner blank") << "1 2" << fallback;
    QTest::newRow("hex letter in decimal") << "1F" << fallback;
    QTest::newRow("non-latin digit") << QStringLiteral("\u0663") << fallback;
}

void TestIniFile::integers()
{
    QFETCH(QString, text);
    QFETCH(int, expected);

    // The direct call is needed for the Arabic digit: the file has no byte order mark, so there
    // its UTF-8 bytes D9 A3 read back as two other characters.
    QCOMPARE(IniFile::parseInteger(text).value_or(4242), expected);
    const IniFile ini(writeIni("[S]\r\nk=" + text.toUtf8() + "\r\n"), IniFile::Mode::ReadOnly);
    QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("k"), 4242), expected);
}

// Only the decimal separator of the default locale is accepted, and group separators are refused.
// Under de_DE "0,25" is 0.25, but "0.25" and "1.234,5" both give the default instead of a wrongly
// scaled number.
void TestIniFile::floats_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    constexpr double fallback = -1.5;
    QTest::newRow("c: point") << "C"
                              << "0.25" << 0.25;
    QTest::newRow("c: exponent") << "C"
                                 << "1e3" << 1000.0;
    QTest::newRow("c: comma is no separator") << "C"
                                              << "0,333" << fallback;
    QTest::newRow("c: letters") << "C"
                                << "abc" << fallback;
    QTest::newRow("c: empty") << "C"
                              << "" << fallback;
    QTest::newRow("de: comma") << "de_DE"
                               << "0,25" << 0.25;
    QTest::newRow("de: point is no separator") << "de_DE"
                                               << "0.25" << fallback;
    QTest::newRow("de: group separator") << "de_DE"
                                         << "1.234,5" << fallback;
}

void TestIniFile::floats()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(double, expected);

    // Must come before readFloat(), which follows the default locale.
    QLocale::setDefault(QLocale(locale));
    const IniFile ini(writeIni("[S]\r\nk=" + text.toUtf8() + "\r\n"), IniFile::Mode::ReadOnly);
    QCOMPARE(ini.readFloat(QStringLiteral("S"), QStringLiteral("k"), -1.5), expected);
}

void TestIniFile::writeFloat_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    // Values are written with 15 significant digits, here fifteen threes.
    QTest::newRow("c: 15 digits") << "C" << 1.0 / 3 << "0.333333333333333";
    QTest::newRow("c: whole") << "C" << 1234567.0 << "1234567";
    // No group separator may be written, because readFloat() would refuse "1.234,5".
    QTest::newRow("de: no group separator") << "de_DE" << 1234.5 << "1234,5";
}

void TestIniFile::writeFloat()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, text);

    QLocale::setDefault(QLocale(locale));
    IniFile ini(iniPath());
    ini.writeFloat(QStringLiteral("S"), QStringLiteral("k"), value);
    QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("k")), text);
    const IniFile reread(iniPath());
    // QCOMPARE compares doubles with a small tolerance, which 1/3 needs: cut to 15 digits it does
    // not read back as exactly the same number.
    QCOMPARE(reread.readFloat(QStringLiteral("S"), QStringLiteral("k"), 0), value);
}

// Starts from a file with LF line ends and no byte order mark; the first write turns it into UTF-8
// with a mark and CRLF throughout. The comment, the order of sections and the blank line between
// them have to survive.
void TestIniFile::writesKeepOrderAndLayout()
{
    writeIni("; about this file\n[B]\nb1 = 1\nb2=2\n\n[A]\na1=x");
    {
        IniFile ini(iniPath());
        // The value holds an equals sign and ends in a backslash; neither is escaped, and the
        // backslash does not join the next line.
        ini.writeString(QStringLiteral("a"), QStringLiteral("A2"), QStringLiteral("y=z\\"));
        ini.writeString(QStringLiteral("b"), QStringLiteral("B1"), QStringLiteral("10"));
        ini.writeString(QStringLiteral("New"), QStringLiteral("n"), QStringLiteral("ä"));
        ini.writeInteger(QStringLiteral("B"), QStringLiteral("b3"), -3);
        ini.writeBool(QStringLiteral("B"), QStringLiteral("flag"), true);
        QCOMPARE(ini.encoding(), IniEncoding::Utf8Bom);
    }
    // B1 was found as b1, so that line keeps its place and spelling and becomes b1=10, without the
    // old blanks. The new keys b3 and flag follow the last key of [B], ahead of the blank line,
    // and true is stored as 1. A new section goes to the end after a blank line.
    QCOMPARE(readIni(),
             QByteArray("\xEF\xBB\xBF; about this file\r\n[B]\r\nb1=10\r\nb2=2\r\nb3=-3\r\nflag=1\r\n\r\n"
                        "[A]\r\na1=x\r\nA2=y=z\\\r\n\r\n[New]\r\nn=\xC3\xA4\r\n"));

    const IniFile reread(iniPath(), IniFile::Mode::ReadOnly);
    QCOMPARE(reread.readSections(), (QStringList{"B", "A", "New"}));
    QCOMPARE(reread.readSection(QStringLiteral("B")), (QStringList{"b1", "b2", "b3", "flag"}));
    QCOMPARE(reread.readString(QStringLiteral("A"), QStringLiteral("a2")), QStringLiteral("y=z\\"));
    QCOMPARE(reread.readInteger(QStringLiteral("B"), QStringLiteral("b3"), 0), -3);
    QCOMPARE(reread.readBool(QStringLiteral("B"), QStringLiteral("flag"), false), true);
}

void TestIniFile::deleteKeyAndEraseSection()
{
    writeIni("[A]\r\nk=1\r\nj=2\r\n[B]\r\nx=1\r\n[a]\r\nk=3\r\n");
    {
        IniFile ini(iniPath());
        ini.deleteKey(QStringLiteral("a"), QStringLiteral("K"));
        QCOMPARE(ini.readSection(QStringLiteral("A")), QStringList{QStringLiteral("j")});
        // Erasing takes every section of that name, unlike reading, which stops at the first. If
        // [a] stayed, it would now come to light with k=3.
        ini.eraseSection(QStringLiteral("A"));
        QVERIFY(!ini.sectionExists(QStringLiteral("a")));
    }
    const IniFile reread(iniPath());
    QCOMPARE(reread.readSections(), QStringList{QStringLiteral("B")});
    QCOMPARE(reread.readString(QStringLiteral("B"), QStringLiteral("x")), QStringLiteral("1"));
}

void TestIniFile::readOnlyWriteThrows()
{
    const QByteArray before("[S]\r\nk=1\r\n");
    IniFile ini(writeIni(before), IniFile::Mode::ReadOnly);
    try {
        ini.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("2"));
        QFAIL("no exception");
    } catch (const vcl::Exception &e) {
        // The message has to name the file, so that the user can tell which one could not be
        // written.
        QVERIFY2(e.message().contains(iniPath()), qPrintable(e.message()));
    }
    QVERIFY_THROWS_EXCEPTION(vcl::Exception, ini.eraseSection(QStringLiteral("S")));
    // The refused calls must leave both the object's values and the bytes on disk as they were.
    QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("1"));
    QCOMPARE(readIni(), before);
}

// The parent folder does not exist and is not created, so saving fails inside writeString()
// itself. The new value must then be gone from the object too, or it would report something that
// was never stored.
void TestIniFile::failedSaveThrowsAndKeepsState()
{
    const QString path = m_dir->filePath(QStringLiteral("missing-folder/test.ini"));
    IniFile ini(path);
    try {
        ini.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
        QFAIL("no exception");
    } catch (const vcl::Exception &e) {
        QVERIFY2(e.message().contains(path), qPrintable(e.message()));
    }
    QVERIFY(!ini.sectionExists(QStringLiteral("S")));
}

// Neither reading nor deleting what is not there may create a file. The inner block ends the
// object's life first, so that a save on destruction would be noticed as well.
void TestIniFile::missingFileNotCreated()
{
    {
        IniFile ini(iniPath());
        QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
        QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("k"), 3), 3);
        QVERIFY(ini.readSections().isEmpty());
        ini.deleteKey(QStringLiteral("S"), QStringLiteral("k"));
        ini.eraseSection(QStringLiteral("S"));
    }
    QVERIFY(!QFile::exists(iniPath()));
}

// Both objects are created before the file exists. A write has to build on what is on disk now: if
// the first object saved only what it knew, its second write would drop the Dropbox section.
// Reading is fresh too, since the second object sees Database1, written after its own last write.
void TestIniFile::twoObjectsOnOneFileKeepEachOthersWrites()
{
    vcl::IniFile first(iniPath());
    vcl::IniFile second(iniPath());
    first.writeString(QStringLiteral("Databases"), QStringLiteral("Database0"), QStringLiteral("a"));
    second.writeString(QStringLiteral("Dropbox"), QStringLiteral("DropboxPath"), QStringLiteral("/cloud"));
    first.writeString(QStringLiteral("Databases"), QStringLiteral("Database1"), QStringLiteral("b"));
    QCOMPARE(second.readSection(QStringLiteral("Databases")),
             (QStringList{QStringLiteral("Database0"), QStringLiteral("Database1")}));
    const vcl::IniFile reader(iniPath(), vcl::IniFile::Mode::ReadOnly);
    QCOMPARE(reader.readString(QStringLiteral("Dropbox"), QStringLiteral("DropboxPath")), QStringLiteral("/cloud"));
    QCOMPARE(reader.readString(QStringLiteral("Databases"), QStringLiteral("Database0")), QStringLiteral("a"));
}

// Two portable copies writing the same INI file at once: every value of both
// is there and the file reads back whole.
void TestIniFile::twoProcessesLoseNoWrite()
{
    constexpr int count = 150;
    QList<QProcess *> writers;
    // Both children are started before either is waited for, so that their writes overlap. As
    // children of the test object they are cleaned up even when a check below returns early.
    for (const char *section : {"First", "Second"}) {
        auto *writer = new QProcess(this);
        writer->start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--write-ini"), iniPath(), QLatin1String(section), QString::number(count)});
        writers.append(writer);
    }
    for (QProcess *writer : writers) {
        QVERIFY(writer->waitForFinished(60000));
        QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer->exitCode(), 0);
        delete writer;
    }
    const vcl::IniFile reader(iniPath(), vcl::IniFile::Mode::ReadOnly);
    QStringList sections = reader.readSections();
    sections.sort(); // whichever process wrote first made its section first
    QCOMPARE(sections, (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
    for (const QString &section : {QStringLiteral("First"), QStringLiteral("Second")}) {
        QCOMPARE(reader.readSection(section).size(), count);
        // The default of -1 equals no expected value, so a lost key shows up as a mismatch.
        for (int i = 0; i < count; ++i)
            QCOMPARE(reader.readInteger(section, QStringLiteral("Key%1").arg(i), -1), i);
    }
    // Saving must leave no other file beside the INI file. Hidden files are not listed here.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("test.ini")});
}

// The child mode for twoProcessesLoseNoWrite: each value through its own
// object, as separate saves of the program do.
static int writeIniChild(const QString &path, const QString &section, int count)
{
    for (int i = 0; i < count; ++i)
        vcl::IniFile(path).writeInteger(section, QStringLiteral("Key%1").arg(i), i);
    return 0;
}

void TestIniFile::damagedFileKept_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("folder");

    // The length is given because the bytes include zeros, at which a plain C string would end.
    // The literal is split after \x7F, since the E that follows would be read as another hex
    // digit.
    QTest::newRow("garbage") << QByteArray("\x7F"
                                           "ELF\x02\x01\x00\x00[S]\x01k=1",
                                           15)
                             << false;
    // C3 announces a two-byte character, but 28 cannot be its second byte.
    QTest::newRow("broken utf-8") << QByteArray("\xEF\xBB\xBF[S]\r\nk=\xC3\x28\r\n") << false;
    // With a byte order mark a missing final line end counts as damage, as the class ends each
    // line it writes. The unmarked file in lineEnds_data() may lack it.
    QTest::newRow("cut short") << QByteArray("\xEF\xBB\xBF[S]\r\nk=1\r\nPath=/home/u") << false;
    QTest::newRow("a folder in its place") << QByteArray() << true;
}

// A settings file that is no text, cannot be read or was cut short reads as
// empty. Opened for writing it is moved aside under a name of its own, once
// for each damage, and a new file starts; opened for reading it stays.
void TestIniFile::damagedFileKept()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, folder);
    // Creates the damage of this row, and is called again after each round. The entry inside the
    // folder lets holdsDamage() recognise it after it has been moved.
    const auto damage = [&] {
        if (folder)
            QVERIFY(QDir().mkpath(iniPath() + QStringLiteral("/inside")));
        else
            writeIni(bytes);
    };
    const auto holdsDamage = [&](const QString &copy) {
        if (folder)
            return QFileInfo(copy + QStringLiteral("/inside")).isDir();
        QFile file(copy);
        return file.open(QIODevice::ReadOnly) && file.readAll() == bytes;
    };
    const QRegularExpression keptName(QStringLiteral(R"(^test \(damaged [-\d ]+\)\.ini\.bad$)"));

    damage();
    {
        // Opening for reading shows no sections, but it neither moves the file nor reports
        // anything.
        const IniFile reader(iniPath(), IniFile::Mode::ReadOnly);
        QVERIFY(reader.readSections().isEmpty());
    }
    QVERIFY(holdsDamage(iniPath()));
    QVERIFY(vcl::TakeDamagedFileReports().isEmpty());

    QStringList kept;
    // The second round meets the same damage at the same path. It must get a new name even when
    // both rounds fall within the same second, or the first copy would be overwritten.
    for (int round = 0; round < 2; ++round) {
        IniFile ini(iniPath());
        QVERIFY(ini.readSections().isEmpty());
        const QList<vcl::DamagedFile> reports = vcl::TakeDamagedFileReports();
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first().path, iniPath());
        QVERIFY2(keptName.match(QFileInfo(reports.first().keptAs).fileName()).hasMatch(),
                 qPrintable(reports.first().keptAs));
        QVERIFY(holdsDamage(reports.first().keptAs));
        QVERIFY(!kept.contains(reports.first().keptAs));
        kept.append(reports.first().keptAs);

        ini.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("new"));
        QCOMPARE(IniFile(iniPath()).readString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("new"));
        // The fresh file has to go first, since a folder could not be made under its name.
        QVERIFY(QFile::remove(iniPath()));
        damage();
    }
    for (const QString &copy : std::as_const(kept))
        QVERIFY(holdsDamage(copy));
    // Still true after the reports have been taken: this record is separate from the list of
    // reports.
    QVERIFY(vcl::WasDamagedThisRun(iniPath()));
}

// The settings files hold paths and names: only their owner reads them,
// whatever the umask, and a file of an earlier version becomes private too.
void TestIniFile::writtenFileIsPrivate()
{
    // Gives the nine permission bits, or 0 when the file is not there, which matches neither
    // expected mode.
    const auto mode = [this] {
        struct stat st
        {};
        return ::stat(QFile::encodeName(iniPath()).constData(), &st) == 0 ? st.st_mode & 0777 : mode_t(0);
    };
    // With a zero umask nothing is masked out, so 0600 can only come from the class. Under a umask
    // of 077 an ordinary file would get 0600 as well. The old mask is restored at once because it
    // applies to the whole process.
    const mode_t oldMask = ::umask(0);
    IniFile(iniPath()).writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    ::umask(oldMask);
    QCOMPARE(mode(), mode_t(0600));

    // Opens the existing file to group and others, 0644. The next write has to bring it back to
    // 0600, not carry the old mode over.
    QVERIFY(
        QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    QCOMPARE(mode(), mode_t(0644));
    IniFile(iniPath()).writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("w"));
    QCOMPARE(mode(), mode_t(0600));
}

// The five arguments of the child mode are the program, --write-ini, the path, the section and the
// count. They are handled before qExec(), which would reject them as unknown test options.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--write-ini") == 0)
        return writeIniChild(QString::fromLocal8Bit(argv[2]), QString::fromLatin1(argv[3]),
                             QByteArray(argv[4]).toInt());
    TestIniFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_inifile.moc"
