#include "shell/Localization_functions.h"

#include "platform/vcl/IniFile.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/SmallGroups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>

#include <algorithm>
#include <memory>

namespace {

const QString LineBreakMarker = QStringLiteral("#n#r");

std::unique_ptr<LanguageStrings> g_languageFile;

struct LanguageClient
{
    LanguageSlot slot;
    QPointer<QObject> window;
    std::function<void()> apply;
};
QList<LanguageClient> g_clients;

// The text fits the encoding its byte-order mark names; without a mark it is
// ANSI text, which holds no NUL (a UTF-16 file without its mark, or binary data).
bool textFitsEncoding(const QByteArray &bytes)
{
    auto decodes = [](QStringConverter::Encoding encoding, QByteArrayView text) {
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
        const QString decoded = decoder(text);
        return !decoder.hasError() && !decoded.contains(QChar(0));
    };
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decodes(QStringConverter::Utf8, QByteArrayView(bytes).sliced(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return bytes.size() % 2 == 0
            && decodes(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                       QByteArrayView(bytes).sliced(2));
    return !bytes.contains('\0');
}

// The text of the file as its byte-order mark says (Windows-1252 without
// one, whose control characters are those of ASCII).
QString decodedText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringDecoder(QStringConverter::Utf8)(QByteArrayView(bytes).sliced(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE)(QByteArrayView(bytes).sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE)(QByteArrayView(bytes).sliced(2));
    return QString::fromLatin1(bytes);
}

// A language file is lines of text: no control character but the blanks
// and line ends, and no line longer than the limit.
bool isLanguageText(const QString &text)
{
    qsizetype lineLength = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\r' || u == u'\n') {
            lineLength = 0;
            continue;
        }
        if (u < 0x20 && u != u'\t' && u != u'\f' && u != u'\v' && u != 0x1A)
            return false;
        if (++lineLength > LanguageStrings::MaxLineChars)
            return false;
    }
    return true;
}

} // namespace

LanguageStrings LanguageStrings::read(const QString &path)
{
    LanguageStrings strings;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return strings;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || QFileInfo(path).isDir()) {
        strings.m_status = Status::Unreadable;
        return strings;
    }
    if (file.size() > MaxFileBytes) {
        strings.m_status = Status::Malformed;
        return strings;
    }
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        strings.m_status = Status::Unreadable;
        return strings;
    }
    if (bytes.size() > MaxFileBytes || !textFitsEncoding(bytes) || !isLanguageText(decodedText(bytes))) {
        strings.m_status = Status::Malformed;
        return strings;
    }
    const vcl::IniFile ini(path, vcl::IniFile::Mode::ReadOnly);
    const QStringList sections = ini.readSections();
    for (const QString &section : sections) {
        QHash<QString, QString> &values = strings.m_sections[section.toCaseFolded()];
        const auto entries = ini.readSectionValues(section);
        for (const auto &[key, value] : entries)
            values.insert(key.toCaseFolded(), value.size() > MaxValueChars ? value.left(MaxValueChars) : value);
    }
    strings.m_status = Status::Loaded;
    return strings;
}

bool LanguageStrings::contains(const QString &section, const QString &key) const
{
    const auto s = m_sections.constFind(section.toCaseFolded());
    return s != m_sections.constEnd() && s->contains(key.toCaseFolded());
}

QString LanguageStrings::value(const QString &section, const QString &key, const QString &defaultText) const
{
    const auto s = m_sections.constFind(section.toCaseFolded());
    if (s == m_sections.constEnd())
        return defaultText;
    return s->value(key.toCaseFolded(), defaultText);
}

const LanguageStrings *LanguageFile()
{
    return g_languageFile.get();
}

void ReleaseLanguageFile()
{
    g_languageFile.reset();
}

QString LanguageName()
{
    return settings::CurrentLanguageName();
}

void SetLanguageName(const QString &name)
{
    settings::CurrentLanguageName() = name;
}

QString GetLanguageString(const QString &section, const QString &key, const QString &defaultText)
{
    if (!g_languageFile)
        return defaultText;
    const QString text = g_languageFile->value(section, key, defaultText);
    return text.contains(LineBreakMarker) ? ExpandLineBreaks(text) : text;
}

QString GetMessageString(const QString &key, const QString &defaultText)
{
    return GetLanguageString(QStringLiteral("Messages"), key, defaultText);
}

QString GetLanguageCaption(const QString &section, const QString &englishText)
{
    return g_languageFile ? g_languageFile->value(section, englishText, englishText) : englishText;
}

QString ExpandLineBreaks(const QString &text)
{
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(LineBreakMarker, from);
        if (at < 0) {
            result += QStringView(text).mid(from);
            return result;
        }
        result += QStringView(text).mid(from, at - from);
        from = at + LineBreakMarker.size();
        if (from < text.size())
            result += QStringLiteral("\r\n");
    }
}

QString AddEllipsis(const QString &text)
{
    return text.endsWith(QStringLiteral("...")) ? text : text + QStringLiteral("...");
}

QString AddColon(const QString &text)
{
    return text.endsWith(QLatin1Char(':')) ? text : text + QLatin1Char(':');
}

QString FormatTwoValues(const QString &translated, const QString &english, const QString &value1, const QString &value2)
{
    const QString marker1 = QStringLiteral("<%v1>");
    const QString marker2 = QStringLiteral("<%v2>");
    QString text = translated.contains(marker1) && translated.contains(marker2) ? translated : english;
    // Both markers are replaced in one pass, so a value that holds a marker stays as it is.
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at1 = text.indexOf(marker1, from);
        const qsizetype at2 = text.indexOf(marker2, from);
        if (at1 < 0 && at2 < 0)
            break;
        const bool first = at2 < 0 || (at1 >= 0 && at1 < at2);
        const qsizetype at = first ? at1 : at2;
        result += QStringView(text).mid(from, at - from);
        result += first ? value1 : value2;
        from = at + marker1.size();
    }
    result += QStringView(text).mid(from);
    return result;
}

QString LanguageFilePath(const QString &name)
{
    const QString folder = vcl::ProgramPath(QStringLiteral("Language"));
    const QString fileName = name + QStringLiteral(".qlrk");
    const QString path = folder + QLatin1Char('/') + fileName;
    if (QFileInfo::exists(path))
        return path;
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &file : files)
        if (file.compare(fileName, Qt::CaseInsensitive) == 0)
            return folder + QLatin1Char('/') + file;
    return path;
}

QStringList ListLanguageNames()
{
    QDir folder(vcl::ProgramPath(QStringLiteral("Language")));
    folder.setNameFilters({QStringLiteral("*.qlrk")});
    folder.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    QStringList names;
    const QFileInfoList files = folder.entryInfoList();
    for (const QFileInfo &file : files)
        names.append(file.completeBaseName());
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

void RegisterLanguageClient(LanguageSlot slot, QObject *window, std::function<void()> applyLanguage)
{
    UnregisterLanguageClient(window);
    g_clients.append({slot, window, std::move(applyLanguage)});
}

void UnregisterLanguageClient(QObject *window)
{
    g_clients.removeIf([window](const LanguageClient &client) { return !client.window || client.window == window; });
}

bool LoadLanguageFile(const QString &path)
{
    auto next = std::make_unique<LanguageStrings>(LanguageStrings::read(path));
    if (next->status() == LanguageStrings::Status::Unreadable || next->status() == LanguageStrings::Status::Malformed)
        return false;
    g_languageFile = std::move(next);
    g_clients.removeIf([](const LanguageClient &client) { return !client.window; });
    // Stable: stickers keep the order in which they registered.
    QList<LanguageClient> ordered = g_clients;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const LanguageClient &a, const LanguageClient &b) { return a.slot < b.slot; });
    for (const LanguageClient &client : ordered)
        if (client.window)
            client.apply();
    return true;
}

void TranslateRulerHints(RulerHints &ruler)
{
    if (!g_languageFile)
        return;
    const QString section = QStringLiteral("Text Editor Ruler");
    RulerHints english;
    auto translate = [&](QString RulerHints::*hint) { ruler.*hint = GetLanguageCaption(section, english.*hint); };
    for (auto hint :
         {&RulerHints::ColumnResize, &RulerHints::FirstIndent, &RulerHints::LeftIndent, &RulerHints::HangingIndent,
          &RulerHints::RightIndent, &RulerHints::LevelDecrease, &RulerHints::LevelIncrease, &RulerHints::LeftMargin,
          &RulerHints::RightMargin, &RulerHints::CenterTab, &RulerHints::DecimalTab, &RulerHints::LeftTab,
          &RulerHints::RightTab, &RulerHints::WordBarTab})
        translate(hint);
}
