/*
 * Reads and changes INI files held in memory as a preamble and sections of raw lines. Reads first
 * refresh that content: from the process-wide held writes if the path is there, otherwise from
 * disk when the file's stamp has changed. A change takes the lock file, refreshes, edits a copy
 * and passes it to save(), which replaces the file or, during a hold, only stores the content
 * until the last releaseWrites(). A file that cannot be read as text counts as damaged, reads as
 * empty and, in read-write mode, is moved aside.
 */
#include "platform/vcl/IniFile.h"

#include "platform/vcl/DamagedFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>
#include <QStringDecoder>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>

namespace vcl {

namespace {

// A line as read; entry lines also carry their key and value. Unchanged lines
// are written back as they were, so comments and layout survive a write.
struct Line
{
    // This is what serialize() writes, so a changed value has to be put into the text as well.
    QString text;
    QString key;
    QString value;
    bool isEntry = false;
};

struct Section
{
    // The trimmed text between the brackets, used for lookups; the header keeps the line as it was
    // read.
    QString name;
    QString header;
    QList<Line> lines;
};

struct Content
{
    // Lines above the first section header. They are written back but not searched, so an entry
    // there cannot be read.
    QStringList preamble;
    QList<Section> sections;
};

// Windows-1252 at 0x80-0x9F; the five undefined bytes keep their own code point.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Each byte gives one character and nothing is refused: 0x80 becomes U+20AC, 0xE9 stays U+00E9.
QString decodeAnsi(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

// The byte-order mark is already removed. An odd last byte is dropped: five bytes give two
// characters.
QString decodeUtf16(QByteArrayView bytes, bool bigEndian)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        *out++ = bigEndian ? QChar(char16_t(first << 8 | second)) : QChar(char16_t(second << 8 | first));
    }
    return text;
}

// What no settings file of text holds: a control character other than the
// blanks and line ends, or a byte sequence that is not of the file's encoding.
bool holdsNoText(const QString &text)
{
    // U+001A, the old end-of-file mark, is let through. Zero is not, which also refuses UTF-16
    // text of Latin letters without a byte-order mark, since that is decoded byte by byte as ANSI.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r' && u != u'\f' && u != u'\v' && u != 0x1A)
            || u == 0xFFFD;
    });
}

// A file of ours (the byte-order mark we write) always ends with a line end:
// one that does not was cut short.
bool cutShort(const QByteArray &bytes)
{
    // Exactly three bytes is the mark alone, which serialize() writes for empty content, so that
    // is not a cut file.
    return bytes.startsWith("\xEF\xBB\xBF") && bytes.size() > 3 && !bytes.endsWith('\n') && !bytes.endsWith('\r');
}

QString decode(const QByteArray &bytes, IniEncoding &encoding)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        encoding = IniEncoding::Utf8Bom;
        // Stateless, because the bytes are complete: a sequence broken off at the end is an error
        // and is not kept for a next call.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8(QByteArrayView(bytes).sliced(3));
        // A broken sequence decodes as U+FFFD, which holdsNoText refuses.
        return utf8.hasError() ? QString(QChar(0xFFFD)) : text;
    }
    if (bytes.startsWith("\xFF\xFE")) {
        encoding = IniEncoding::Utf16LE;
        return decodeUtf16(QByteArrayView(bytes).sliced(2), false);
    }
    if (bytes.startsWith("\xFE\xFF")) {
        encoding = IniEncoding::Utf16BE;
        return decodeUtf16(QByteArrayView(bytes).sliced(2), true);
    }
    // Without a mark the text is taken as ANSI, even if its bytes would also be valid UTF-8.
    encoding = IniEncoding::Ansi;
    return decodeAnsi(bytes);
}

// Accepts CR LF, LF and a lone CR. A line end at the very end adds no empty line: "a\r\n\r\nb\n"
// gives "a", "" and "b", so writing the lines back does not make the file grow.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

Content parse(const QString &text)
{
    Content content;
    for (const QString &raw : splitLines(text)) {
        const QString trimmed = raw.trimmed();
        if (trimmed.startsWith(u'[')) {
            // A header without a closing bracket takes the rest of the line as its name, and text
            // after the bracket is ignored: "[ Main ] x" is section "Main".
            const qsizetype close = trimmed.indexOf(u']');
            const QString name = (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
            content.sections.append(Section{name, raw, {}});
            continue;
        }
        if (content.sections.isEmpty()) {
            content.preamble.append(raw);
            continue;
        }
        Line line{raw, {}, {}, false};
        const qsizetype eq = trimmed.indexOf(u'=');
        // The first equals sign separates, so "a = b=c" is key "a" with value "b=c". A line
        // starting with a semicolon or an equals sign stays plain text and is never found as an
        // entry.
        if (!trimmed.startsWith(u';') && eq > 0) {
            line.key = trimmed.left(eq).trimmed();
            line.value = trimmed.mid(eq + 1).trimmed();
            line.isEntry = !line.key.isEmpty();
        }
        content.sections.last().lines.append(line);
    }
    return content;
}

// Each line ends with CR LF, which cutShort() relies on. A file read as ANSI or UTF-16 becomes
// UTF-8 with a mark at its first write.
QByteArray serialize(const Content &content)
{
    QString text;
    const auto add = [&text](const QString &line) { text += line + QStringLiteral("\r\n"); };
    for (const QString &line : content.preamble)
        add(line);
    for (const Section &section : content.sections) {
        add(section.header);
        for (const Line &line : section.lines)
            add(line.text);
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Works on const and changeable lists alike and returns the first match, so a later section of the
// same name is not seen. The pointer leads into the list and is void once the list grows.
template<typename Sections> auto findSection(Sections &sections, const QString &name) -> decltype(&sections.first())
{
    for (auto &section : sections) {
        if (sameName(section.name, name))
            return &section;
    }
    return nullptr;
}

template<typename Lines> auto findEntry(Lines &lines, const QString &key) -> decltype(&lines.first())
{
    for (auto &line : lines) {
        if (line.isEntry && sameName(line.key, key))
            return &line;
    }
    return nullptr;
}

// Completely empty content counts as ending with a blank line, so the first section of a new file
// starts at the top. A last section with nothing but its header does not.
bool endsWithBlankLine(const Content &content)
{
    if (content.sections.isEmpty())
        return content.preamble.isEmpty() || content.preamble.last().trimmed().isEmpty();
    const QList<Line> &lines = content.sections.last().lines;
    return !lines.isEmpty() && lines.last().text.trimmed().isEmpty();
}

int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (base == 16 && u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (base == 16 && u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Reading and writing share the default locale's decimal sign: under a German one 1.5 is written
// as "1,5". Thousands separators are neither written nor accepted.
QLocale numberLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

} // namespace

// What identifies one written state of the file: each save renames a new file into place.
struct FileStamp
{
    quint64 inode = 0;
    // No real file has size -1, so a missing file differs from an empty one and equals itself on
    // the next look.
    qint64 size = -1;
    qint64 mtimeNs = 0;
    bool operator==(const FileStamp &) const = default;
};

FileStamp stampOf(const QString &path)
{
    struct stat info
    {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {quint64(info.st_ino), qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// The lock file of a write; while it is held the object knows, so that keeping
// a damaged file found on the way does not wait for its own lock.
class WriteLock
{
public:
    WriteLock(const QString &name, bool &held)
        : m_lock(name)
        , m_held(held)
    {}
    // The flag is cleared before m_lock, destroyed after this body, gives up the lock file. The
    // flag belongs to the IniFile's data, which must outlive this object.
    ~WriteLock() { m_held = false; }
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;

    bool tryLock()
    {
        // Waits up to ten seconds for another holder.
        m_held = m_lock.tryLock(10000);
        return m_held;
    }

private:
    QLockFile m_lock;
    bool &m_held;
};

// The files whose writes are held (IniFile::holdWrites): their content as
// the process has changed it, written once when the last hold ends.
struct HeldWrites
{
    // Guards the depth and the map, which threads of the process share.
    QMutex mutex;
    // Number of holds not yet released; they may be nested.
    int depth = 0;
    // The key is the path as it was given to IniFile, so objects must spell it alike to see each
    // other's held changes.
    std::map<QString, Content> files;
};

HeldWrites &heldWrites()
{
    static HeldWrites held;
    return held;
}

// Returns a copy, so the caller uses it after the mutex is released.
std::optional<Content> heldContent(const QString &path)
{
    HeldWrites &held = heldWrites();
    const QMutexLocker lock(&held.mutex);
    const auto found = held.files.find(path);
    return found == held.files.end() ? std::nullopt : std::optional<Content>(found->second);
}

// Keeps the content instead of writing it; false when no hold is on.
bool holdContent(const QString &path, const Content &content)
{
    // The depth is tested under the same lock as the store is made: otherwise the last release
    // could come in between and the content would stay behind unwritten.
    HeldWrites &held = heldWrites();
    const QMutexLocker lock(&held.mutex);
    if (held.depth == 0)
        return false;
    held.files[path] = content;
    return true;
}

struct IniFile::Data
{
    QString path;
    Mode mode;
    IniEncoding encoding = IniEncoding::Ansi;
    Content content;
    // The state of the disk file that the content was read from or saved as; refresh() compares it
    // with the current one.
    FileStamp stamp;
    // This object holds the lock file beside the file.
    bool locked = false;
    // The file on disk is damaged and could not be moved aside.
    bool damaged = false;

    void load()
    {
        // A held change is newer than the file, so the disk is not read. The encoding is the one
        // it will be written in.
        if (std::optional<Content> held = heldContent(path)) {
            stamp = stampOf(path);
            content = std::move(*held);
            encoding = IniEncoding::Utf8Bom;
            damaged = false;
            return;
        }
        // Taken before reading: if the file is replaced meanwhile, the older stamp no longer
        // matches and the next refresh() reads again.
        stamp = stampOf(path);
        content = {};
        encoding = IniEncoding::Ansi;
        damaged = false;
        QFile file(path);
        if (!file.exists())
            return;
        const bool readable = file.open(QIODevice::ReadOnly);
        const QByteArray bytes = readable ? file.readAll() : QByteArray();
        QString text;
        if (readable && file.error() == QFileDevice::NoError && !cutShort(bytes)) {
            text = decode(bytes, encoding);
            if (!holdsNoText(text)) {
                content = parse(text);
                return;
            }
        }
        // decode() may have set another encoding before the text was refused. The content is still
        // the empty one from above.
        encoding = IniEncoding::Ansi;
        damaged = true;
        if (mode == Mode::ReadWrite)
            keepDamaged();
    }

    // A settings file that cannot be read as one is kept under a name of its
    // own; the settings it held read as missing and the next write starts a
    // new file. A file opened only for reading is left where it is.
    void keepDamaged()
    {
        // Declared outside the branch so that the lock lasts over the check and the rename below.
        std::unique_ptr<QLockFile> lock;
        if (!locked) {
            lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
            if (!lock->tryLock(10000))
                return;
        }
        // While this waited for the lock, another process may have moved the file aside or written
        // a good one. Only the very file that was found damaged is moved.
        if (!(stampOf(path) == stamp))
            return;
        if (!KeepDamagedFile(path).keptAs.isEmpty()) {
            // The path is now normally free; with its new stamp stored, the next refresh() does
            // not load again.
            stamp = stampOf(path);
            damaged = false;
        }
    }

    // Another IniFile on the same path may have written since: read what is on disk,
    // as every profile call does.
    void refresh()
    {
        // Held content has to be fetched on each call, since another object's held change leaves
        // the file and its stamp as they are.
        if (std::optional<Content> held = heldContent(path))
            content = std::move(*held);
        else if (!(stampOf(path) == stamp))
            load();
    }

    // Returns null for a missing section or key. The pointer leads into the content, which the
    // next refresh() may replace, so callers use it at once.
    const Line *entry(const QString &section, const QString &key)
    {
        refresh();
        const Section *s = findSection(content.sections, section);
        return s ? findEntry(s->lines, key) : nullptr;
    }

    // Another process may write the file at the same time (a second start of a
    // portable copy, a tool): a change holds the lock file beside it from
    // reading the file again to renaming the new one into place.
    [[nodiscard]] std::unique_ptr<WriteLock> lockForWrite()
    {
        if (mode == Mode::ReadOnly)
            throw Exception(
                QStringLiteral("Cannot change the settings file \"%1\": it was opened read-only.").arg(path));
        auto lock = std::make_unique<WriteLock>(path + QStringLiteral(".lock"), locked);
        // In a missing folder no lock file can be made; the lock is skipped and it is left to
        // save() to report that the file cannot be opened.
        if (QFileInfo(QFileInfo(path).absolutePath()).isDir() && !lock->tryLock())
            throw Exception(
                QStringLiteral("Cannot write the settings file \"%1\": another process keeps it locked.").arg(path));
        // Read again under the lock, so that the change is made to the latest content and does not
        // undo what another process wrote while this one waited.
        refresh();
        return lock;
    }

    // The object takes over the new content only once it is held or written; after an exception it
    // still has the old one.
    void save(Content next)
    {
        // Writing now would replace a file whose settings were never read. If it has disappeared
        // since, nothing is lost and the write goes on.
        if (damaged && QFileInfo::exists(path))
            throw Exception(
                QStringLiteral("Cannot write the settings file \"%1\": the damaged file cannot be moved aside.")
                    .arg(path));
        if (holdContent(path, next)) {
            content = std::move(next);
            encoding = IniEncoding::Utf8Bom;
            return;
        }
        // The text goes to a temporary file that commit() renames into place, so readers find the
        // old file or the new one, not half of one. The permissions are narrowed to the owner
        // before any text is written.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
            || file.write(serialize(next)) < 0 || !file.commit())
            throw Exception(QStringLiteral("Cannot write the settings file \"%1\": %2").arg(path, file.errorString()));
        content = std::move(next);
        encoding = IniEncoding::Utf8Bom;
        // The object's own write must not look like a foreign one to the next refresh().
        stamp = stampOf(path);
    }
};

IniFile::IniFile(QString path, Mode mode)
    : d(new Data{std::move(path), mode, IniEncoding::Ansi, {}, {}, false, false})
{
    d->load();
}

IniFile::~IniFile()
{
    delete d;
}

QString IniFile::fileName() const
{
    return d->path;
}

IniEncoding IniFile::encoding() const
{
    return d->encoding;
}

bool IniFile::sectionExists(const QString &section) const
{
    d->refresh();
    return findSection(d->content.sections, section) != nullptr;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return d->entry(section, key) != nullptr;
}

QStringList IniFile::readSections() const
{
    QStringList names;
    d->refresh();
    for (const Section &section : d->content.sections) {
        // Sections repeated in the file, also in other letter case, are listed once in their first
        // spelling.
        if (!names.contains(section.name, Qt::CaseInsensitive))
            names.append(section.name);
    }
    return names;
}

QStringList IniFile::readSection(const QString &section) const
{
    QStringList keys;
    for (const auto &[key, value] : readSectionValues(section))
        keys.append(key);
    return keys;
}

QList<QPair<QString, QString>> IniFile::readSectionValues(const QString &section) const
{
    QList<QPair<QString, QString>> values;
    d->refresh();
    const Section *s = findSection(d->content.sections, section);
    if (!s)
        return values;
    // The first of several equal keys counts, as in entry(), so the list agrees with what single
    // reads return.
    QStringList seen;
    for (const Line &line : s->lines) {
        if (line.isEntry && !seen.contains(line.key, Qt::CaseInsensitive)) {
            seen.append(line.key);
            values.append({line.key, line.value});
        }
    }
    return values;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Line *line = d->entry(section, key);
    return line ? line->value : defaultValue;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const Line *line = d->entry(section, key);
    // An entry that is not a whole number, such as "12 kg" or an empty value, gives the default
    // just as a missing one does.
    return line ? parseInteger(line->value).value_or(defaultValue) : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Numbers only: "2" and "-1" are true, while the word "true" is no integer and gives the
    // default.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double IniFile::readFloat(const QString &section, const QString &key, double defaultValue) const
{
    const Line *line = d->entry(section, key);
    if (!line)
        return defaultValue;
    bool ok = false;
    const double value = numberLocale().toDouble(line->value, &ok);
    return ok ? value : defaultValue;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const auto lock = d->lockForWrite();
    // A copy is edited, so a failed save leaves the object's content as it was.
    Content next = d->content;
    Section *s = findSection(next.sections, section);
    if (!s) {
        // A blank line sets the new section apart. It is added to the end of whatever comes last,
        // the preamble or the last section.
        if (!endsWithBlankLine(next)) {
            if (next.sections.isEmpty())
                next.preamble.append(QString());
            else
                next.sections.last().lines.append(Line{});
        }
        next.sections.append(Section{section, u'[' + section + u']', {}});
        s = &next.sections.last();
    }
    if (Line *line = findEntry(s->lines, key)) {
        // The value it has already: the file stays as it is.
        if (line->value == value)
            return;
        line->value = value;
        // The key keeps the file's spelling, but blanks around the equals sign go: setting "Name =
        // a" to b gives "Name=b".
        line->text = line->key + u'=' + value;
    } else {
        // The new entry goes above the section's trailing blank lines, so the gap before the next
        // section stays. With the lines "a=1" and "", it is inserted at index 1.
        qsizetype at = s->lines.size();
        while (at > 0 && s->lines.at(at - 1).text.trimmed().isEmpty())
            --at;
        s->lines.insert(at, Line{key + u'=' + value, key, value, true});
    }
    d->save(std::move(next));
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString &section, const QString &key, double value)
{
    // Fifteen significant digits keep 0.1 as "0.1"; seventeen would show its binary rounding.
    writeString(section, key, numberLocale().toString(value, 'g', 15));
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    const auto lock = d->lockForWrite();
    Content next = d->content;
    Section *s = findSection(next.sections, section);
    if (!s)
        return;
    for (qsizetype i = 0; i < s->lines.size(); ++i) {
        const Line &line = s->lines.at(i);
        if (line.isEntry && sameName(line.key, key)) {
            s->lines.removeAt(i);
            // The copy is moved away here, so the loop must not go on. Without a match nothing is
            // saved.
            d->save(std::move(next));
            return;
        }
    }
}

void IniFile::eraseSection(const QString &section)
{
    const auto lock = d->lockForWrite();
    Content next = d->content;
    // Takes out all sections of this name, while lookups and writes use only the first.
    const auto removed = next.sections.removeIf([&](const Section &s) { return sameName(s.name, section); });
    if (removed > 0)
        d->save(std::move(next));
}

// Accepts a sign, then "$" or "0x" for hexadecimal: "-$10" is -16 and "0x1F" is 31. Any other
// character after that makes the whole text invalid.
std::optional<int> IniFile::parseInteger(const QString &text)
{
    const QString s = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-')) {
        negative = s.at(i) == u'-';
        ++i;
    }
    int base = 10;
    if (i < s.size() && s.at(i) == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s.at(i) == u'0' && (s.at(i + 1) == u'x' || s.at(i + 1) == u'X')) {
        base = 16;
        i += 2;
    }
    // An empty text, a lone sign or a prefix without digits is no number.
    if (i == s.size())
        return std::nullopt;

    // Decimal input must fit an int: 2147483647 passes, 2147483648 only with a minus sign.
    // Hexadecimal input may use all 32 bits.
    const std::uint64_t limit
        = base == 16 ? 0xFFFFFFFFu : std::uint64_t(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    std::uint64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        const int digit = digitValue(s.at(i), base);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * base + std::uint64_t(digit);
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
        if (magnitude > limit)
            return std::nullopt;
    }
    // Hexadecimal values wrap into the 32 bits, so $FFFFFFFF is -1.
    const auto bits = static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude);
    // For "-5" the bits are 0xFFFFFFFB, which read as signed give -5 again.
    return static_cast<int>(static_cast<std::int32_t>(bits));
}

// Each call needs its own releaseWrites(); until the last one, save() in this process stores
// content in memory and the files stay unchanged.
void IniFile::holdWrites()
{
    HeldWrites &held = heldWrites();
    const QMutexLocker lock(&held.mutex);
    ++held.depth;
}

void IniFile::releaseWrites()
{
    std::map<QString, Content> files;
    {
        HeldWrites &held = heldWrites();
        const QMutexLocker lock(&held.mutex);
        // A release without a hold does nothing, and an inner one only lowers the depth: from 2 to
        // 1 nothing is written yet.
        if (held.depth == 0 || --held.depth > 0)
            return;
        // Emptied under the lock and written after it: the IniFile calls below lock the same
        // mutex, and with the entries still in the map they would see the held content instead of
        // the file.
        files.swap(held.files);
    }
    // One file that cannot be written does not stop the others; the messages are gathered and
    // thrown together at the end.
    QStringList failed;
    for (auto &[path, content] : files) {
        // Loads the state on disk for the comparison. The encoding counts too: an ANSI file with
        // the same lines is still rewritten as UTF-8.
        IniFile file(path);
        // Nothing changed after all: the file is not written.
        if (serialize(file.d->content) == serialize(content) && file.d->encoding == IniEncoding::Utf8Bom)
            continue;
        try {
            const auto lock = file.d->lockForWrite();
            file.d->save(std::move(content));
        } catch (const Exception &error) {
            failed << error.message();
        }
    }
    if (!failed.isEmpty())
        throw Exception(failed.join(u'\n'));
}

} // namespace vcl
