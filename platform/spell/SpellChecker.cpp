/*
 * Answers whether a word is spelled correctly by asking an ordered list of dictionaries, each
 * either a Hunspell engine or a plain set of words read from a user's list. An item is first
 * added, which only records its file names, and then loaded; until loading succeeds, lookups pass
 * over it. The descriptions in m_dictionaries and the engines in m_engines->items are parallel
 * lists, so every change to one must be made at the same index in the other. Operations that can
 * affect a verdict raise m_revision, by which callers can tell that earlier results are out of
 * date.
 */
#include "platform/spell/SpellChecker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <hunspell.hxx>

#include <vector>

namespace spell {

// Scans the table from the front: 1033 gives "en_US", and an unknown number gives a null string.
QString HunspellLocaleName(int lcid)
{
    for (const LanguageName &entry : LanguageNames)
        if (entry.lcid == lcid)
            return QString::fromLatin1(entry.locale);
    return {};
}

// Upper and lower case are equal but the separator is not: "EN_us" gives 1033, "en-US" gives 0.
int LanguageIdFromLocale(const QString &locale)
{
    for (const LanguageName &entry : LanguageNames)
        if (locale.compare(QLatin1String(entry.locale), Qt::CaseInsensitive) == 0)
            return entry.lcid;
    return 0;
}

namespace {

// A folder may be readable too, so the check for a regular file is needed as well.
bool readable(const QString &path)
{
    const QFileInfo file(path);
    return file.isFile() && file.isReadable();
}

QString cannotRead(const QString &path)
{
    return QStringLiteral("The file \"%1\" cannot be read.").arg(QDir::toNativeSeparators(path));
}

// A Hunspell dictionary file begins with the number of its words (after a
// byte order mark, if any); the engine takes nothing from a file without it.
bool hasWordCount(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The count stands at the start, so a short read is enough and a huge file without line breaks
    // is not pulled into memory.
    QByteArray line = file.readLine(64);
    // The three bytes of a UTF-8 mark would otherwise stand before the first digit and make the
    // count look missing.
    if (line.startsWith("\xEF\xBB\xBF"))
        line.remove(0, 3);
    line = line.trimmed();
    qsizetype digits = 0;
    while (digits < line.size() && line.at(digits) >= '0' && line.at(digits) <= '9')
        ++digits;
    // Only the leading digits count: "62118 words" gives 62118 and passes. A line starting with a
    // letter leaves an empty text, which converts to 0 and fails, as does a count of 0 or one too
    // large for 64 bits.
    return line.left(digits).toLongLong() > 0;
}

} // namespace

// One engine per list item: a Hunspell object, or the words of a user list.
struct SpellChecker::Engines
{
    // A null hunspell marks a user list, or an item not loaded yet; words is filled for user lists
    // only.
    struct Engine
    {
        std::unique_ptr<Hunspell> hunspell;
        bool utf8 = true;
        QSet<QString> words;
    };
    std::vector<Engine> items;
};

SpellChecker::SpellChecker(QObject *parent)
    : QObject(parent)
    , m_engines(std::make_unique<Engines>())
{}

// Defined here because Engines is complete only in this file, and unique_ptr needs the complete
// type to delete it.
SpellChecker::~SpellChecker() = default;

// Ignored words are kept, so they still count as correct after the list is rebuilt.
void SpellChecker::clearDictionaries()
{
    ++m_revision;
    m_dictionaries.clear();
    m_engines->items.clear();
}

int SpellChecker::addHunspellDictionary(const QString &grammarFile, const QString &dictionaryFile, int language,
                                        bool enabled)
{
    ++m_revision;
    m_dictionaries.append({DictionaryKind::Hunspell, dictionaryFile, grammarFile, language, enabled, false});
    // An empty engine keeps the two lists the same length until loadDictionary fills it.
    m_engines->items.emplace_back();
    return int(m_dictionaries.size() - 1);
}

int SpellChecker::addUserDictionary(const QString &wordList, bool enabled)
{
    ++m_revision;
    m_dictionaries.append({DictionaryKind::User, wordList, QString(), 0, enabled, false});
    m_engines->items.emplace_back();
    return int(m_dictionaries.size() - 1);
}

// Later items move down by one, so indexes handed out earlier for them no longer fit.
void SpellChecker::removeDictionary(int index)
{
    ++m_revision;
    if (index < 0 || index >= m_dictionaries.size())
        return;
    m_dictionaries.removeAt(index);
    m_engines->items.erase(m_engines->items.begin() + index);
}

// Also serves to reload an item. The old engine is dropped first, so after a failed reload the
// item knows no words rather than outdated ones.
bool SpellChecker::loadDictionary(int index, QString *error)
{
    ++m_revision;
    if (index < 0 || index >= m_dictionaries.size())
        return false;
    Dictionary &item = m_dictionaries[index];
    Engines::Engine &engine = m_engines->items[size_t(index)];
    item.Loaded = false;
    engine = {};
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (item.Kind == DictionaryKind::User) {
        QFile file(item.DictionaryFile);
        if (!file.open(QIODevice::ReadOnly))
            return fail(cannotRead(item.DictionaryFile));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // Trimming also removes the carriage return of Windows line ends, which would otherwise
        // become part of each word.
        for (const QString &line : lines)
            if (const QString word = line.trimmed(); !word.isEmpty())
                engine.words.insert(word);
    } else {
        // The engine reports unreadable files and a missing word count only
        // on its error output.
        for (const QString &path : {item.GrammarFile, item.DictionaryFile})
            if (!readable(path))
                return fail(cannotRead(path));
        if (!hasWordCount(item.DictionaryFile))
            return fail(QStringLiteral("The file \"%1\" is no Hunspell dictionary: its first line does not give "
                                       "the number of its words.")
                            .arg(QDir::toNativeSeparators(item.DictionaryFile)));
        // The encoded names are temporaries that live to the end of the statement, long enough for
        // the constructor to read both files.
        engine.hunspell = std::make_unique<Hunspell>(QFile::encodeName(item.GrammarFile).constData(),
                                                     QFile::encodeName(item.DictionaryFile).constData());
        // Decides whether isCorrect and suggestions exchange UTF-8 or Latin-1 bytes with this
        // engine.
        engine.utf8 = QString::fromStdString(engine.hunspell->get_dict_encoding())
                          .compare(QLatin1String("UTF-8"), Qt::CaseInsensitive)
            == 0;
    }
    item.Loaded = true;
    return true;
}

// Ignored words are looked up first, then the dictionaries in list order until one accepts the
// word. User lists compare exactly, including case.
bool SpellChecker::isCorrect(const QString &word) const
{
    if (m_ignored.contains(word))
        return true;
    for (qsizetype i = 0; i < m_dictionaries.size(); ++i) {
        const Dictionary &item = m_dictionaries.at(i);
        if (!item.Enabled || !item.Loaded)
            continue;
        const Engines::Engine &engine = m_engines->items[size_t(i)];
        if (engine.hunspell) {
            const QByteArray bytes = engine.utf8 ? word.toUtf8() : word.toLatin1();
            if (engine.hunspell->spell(bytes.toStdString()))
                return true;
        } else if (engine.words.contains(word)) {
            return true;
        }
    }
    return false;
}

// Earlier dictionaries fill the result first, and a later one only tops it up to max. If the first
// gives 5 new words and max is 8, the next can add 3. User lists have no engine and offer nothing.
QStringList SpellChecker::suggestions(const QString &word, int max) const
{
    QStringList result;
    for (qsizetype i = 0; i < m_dictionaries.size() && result.size() < max; ++i) {
        const Dictionary &item = m_dictionaries.at(i);
        const Engines::Engine &engine = m_engines->items[size_t(i)];
        if (!item.Enabled || !item.Loaded || !engine.hunspell)
            continue;
        const QByteArray bytes = engine.utf8 ? word.toUtf8() : word.toLatin1();
        for (const std::string &found : engine.hunspell->suggest(bytes.toStdString())) {
            const QString text = engine.utf8 ? QString::fromStdString(found) : QString::fromLatin1(found.c_str());
            // Two dictionaries of related languages may offer the same word; it is listed once and
            // takes one place.
            if (!result.contains(text))
                result.append(text);
            if (result.size() >= max)
                break;
        }
    }
    return result;
}

bool SpellChecker::addToUserDictionary(const QString &word)
{
    ++m_revision;
    const QString clean = word.trimmed();
    if (clean.isEmpty())
        return false;
    for (qsizetype i = 0; i < m_dictionaries.size(); ++i) {
        const Dictionary &item = m_dictionaries.at(i);
        if (item.Kind != DictionaryKind::User || !item.Loaded)
            continue;
        Engines::Engine &engine = m_engines->items[size_t(i)];
        // A word already known is a success without touching the file, so it does not gather
        // duplicates.
        if (engine.words.contains(clean))
            return true;
        QFile file(item.DictionaryFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        if (file.size() > 0) {
            // The last line may lack its line break.
            QFile reader(item.DictionaryFile);
            // Without this break, adding "dog" after a final "cat" would give the single word
            // "catdog". A second handle is used because the first is open for writing only.
            if (reader.open(QIODevice::ReadOnly) && reader.seek(reader.size() - 1) && reader.read(1) != "\n")
                file.write("\n");
        }
        const QByteArray line = clean.toUtf8() + '\n';
        if (file.write(line) != line.size() || !file.flush())
            return false;
        // Comes after the write, so a word that could not be saved is not accepted from memory
        // either.
        engine.words.insert(clean);
        return true;
    }
    return false;
}

void SpellChecker::ignoreWord(const QString &word)
{
    ++m_revision;
    if (!word.isEmpty() && !m_ignored.contains(word))
        m_ignored.append(word);
}

void SpellChecker::refreshEditors()
{
    Q_EMIT editorsRefreshRequested(CheckAsYouType);
}

} // namespace spell
