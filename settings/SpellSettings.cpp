/*
 * Moves spell-checking state between a SpellChecker and its storage: the switches and the
 * dictionary list go through SettingsGroup, the three autocorrect lists through XML files in the
 * Dictionaries folder. Loading the dictionaries empties the checker first, then adds the stored
 * entries, the English fallback, the user dictionary and a requested Russian one, and reads the
 * lists last. If that added a dictionary the store did not know, the whole state is saved again at
 * the end. Saving rewrites the dictionary group and all three files, so it must run on a checker
 * that has been loaded.
 */
#include "settings/SpellSettings.h"

#include "platform/spell/SpellChecker.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/SettingsGroup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using settings::SettingsGroup;

namespace {

// These names carry their prefix as plain text. The reader compares them with qualified names
// while namespace processing is off, and the writer puts out the same strings, so both sides must
// keep the same prefix.
const QString Root = QStringLiteral("block-list:block-list");
const QString Block = QStringLiteral("block-list:block");
const QString Abbreviated = QStringLiteral("block-list:abbreviated-name");
const QString Replacement = QStringLiteral("block-list:name");

SettingsGroup spellOptions(bool UseRegistry)
{
    return SettingsGroup(UseRegistry, QStringLiteral("SpellCheck"), QString::fromLatin1(settings::SpellCheckIniFile),
                         QStringLiteral("Options"));
}

// Kept apart from the group of the switches because SaveDictionaries clears this one as a whole.
SettingsGroup dictionaryList(bool UseRegistry)
{
    return SettingsGroup(UseRegistry, QStringLiteral("SpellCheck\\Dictionaries"),
                         QString::fromLatin1(settings::SpellCheckIniFile), QStringLiteral("Dictionaries"));
}

// The flags after AutomaticSpellChecking, in the order of reading and writing.
// nonNumber: what a present value that is no number reads as.
struct Flag
{
    const char *name;
    // Returns a reference into the checker, so one table entry serves both reading into the option
    // and writing from it.
    bool &(*option)(spell::SpellChecker &);
    bool nonNumber;
};
// The lambdas capture nothing and so convert to plain function pointers. Only DisableCapsLock and
// IgnoreRepeatedWords read as false when their stored value is no number.
const Flag Flags[] = {
    {"AutoCorrectionActive", [](spell::SpellChecker &c) -> bool & { return c.AutoCorrect.Active; }, true},
    {"AutomaticallyUseSuggestions",
     [](spell::SpellChecker &c) -> bool & { return c.AutoCorrect.AutomaticallyUseSuggestions; }, true},
    {"CorrectCapsLock", [](spell::SpellChecker &c) -> bool & { return c.AutoCorrect.CorrectCapsLock; }, true},
    {"CorrectInitialCaps", [](spell::SpellChecker &c) -> bool & { return c.AutoCorrect.CorrectInitialCaps; }, true},
    {"CorrectSentenceCaps", [](spell::SpellChecker &c) -> bool & { return c.AutoCorrect.CorrectSentenceCaps; }, true},
    {"DisableCapsLock", [](spell::SpellChecker &c) -> bool & { return c.AutoCorrect.DisableCapsLock; }, false},
    {"ReplaceTextAsYouType", [](spell::SpellChecker &c) -> bool & { return c.AutoCorrect.ReplaceTextAsYouType; }, true},
    {"IgnoreEmails", [](spell::SpellChecker &c) -> bool & { return c.Options.IgnoreEmails; }, true},
    {"IgnoreMixedCaseWords", [](spell::SpellChecker &c) -> bool & { return c.Options.IgnoreMixedCaseWords; }, true},
    {"IgnoreRepeatedWords", [](spell::SpellChecker &c) -> bool & { return c.Options.IgnoreRepeatedWords; }, false},
    {"IgnoreUpperCaseWords", [](spell::SpellChecker &c) -> bool & { return c.Options.IgnoreUpperCaseWords; }, true},
    {"IgnoreUrls", [](spell::SpellChecker &c) -> bool & { return c.Options.IgnoreUrls; }, true},
    {"IgnoreWordsWithNumbers", [](spell::SpellChecker &c) -> bool & { return c.Options.IgnoreWordsWithNumbers; }, true},
};

// Builds the value name of one property of one entry: index 0 with "_Path" gives
// "Dictionary_0_Path".
QString entryName(int index, const char *suffix)
{
    return QStringLiteral("Dictionary_") + QString::number(index) + QLatin1String(suffix);
}

QString dictionaryFile(const QString &name)
{
    return settings::DictionariesFolder() + QLatin1Char('/') + name;
}

bool bothExist(const QString &grammarFile, const QString &dictionaryFile)
{
    return QFileInfo(grammarFile).isFile() && QFileInfo(dictionaryFile).isFile();
}

void addAndLoad(spell::SpellChecker &checker, const QString &grammarFile, const QString &dictionaryFile, int language)
{
    // A dictionary that fails to load stays in the list and is saved again.
    (void)checker.loadDictionary(checker.addHunspellDictionary(grammarFile, dictionaryFile, language, true));
}

QStringList firstOfPairs(const QList<QPair<QString, QString>> &pairs)
{
    QStringList words;
    for (const auto &pair : pairs)
        words.append(pair.first);
    return words;
}

// The second half of each pair stays empty and is not written, because the callers pass these
// pairs on with withReplacements false.
QList<QPair<QString, QString>> asPairs(const QStringList &words)
{
    QList<QPair<QString, QString>> pairs;
    for (const QString &word : words)
        pairs.append({word, QString()});
    return pairs;
}

} // namespace

QString settings::DictionariesFolder()
{
    return vcl::ProgramPath(QStringLiteral("Dictionaries"));
}

// Collects into a local list and assigns it only at the end, so each failing return leaves the
// caller's list alone.
bool settings::ReadBlockList(const QString &path, QList<QPair<QString, QString>> &entries)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    // The prefix is part of the names; the namespace declaration is not checked.
    xml.setNamespaceProcessing(false);
    QList<QPair<QString, QString>> read;
    bool inRoot = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (!inRoot) {
            // Another root ends the loop without a parser error, so the result is success with an
            // empty list.
            if (xml.qualifiedName() != Root)
                break;
            inRoot = true;
            continue;
        }
        if (xml.qualifiedName() == Block) {
            const QXmlStreamAttributes attributes = xml.attributes();
            read.append({attributes.value(Abbreviated).toString(), attributes.value(Replacement).toString()});
        }
        // Goes on to the end of this element, so elements nested in a block are not taken for
        // blocks of the list.
        xml.skipCurrentElement();
    }
    // A damaged file keeps the list as it was, so the next save does not lose it.
    const bool empty = xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !inRoot;
    // A file that ends before any root element counts as an empty list. One cut off after the root
    // was opened is an error.
    if (xml.hasError() && !empty)
        return false;
    entries = read;
    return true;
}

// QSaveFile writes to a temporary file and replaces the target on commit, so a failure on the way
// leaves the previous list in place.
void settings::WriteBlockList(const QString &path, const QList<QPair<QString, QString>> &entries, bool withReplacements)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw vcl::Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(Root);
    // The namespace is declared as an ordinary attribute because the element names already contain
    // the prefix as text.
    xml.writeAttribute(QStringLiteral("xmlns:block-list"), QStringLiteral("urn:quillora:block-list"));
    for (const auto &[typed, replacement] : entries) {
        xml.writeEmptyElement(Block);
        xml.writeAttribute(Abbreviated, typed);
        if (withReplacements)
            xml.writeAttribute(Replacement, replacement);
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // A writer error skips the commit, and the QSaveFile then discards what was written when it
    // goes out of scope.
    if (xml.hasError() || !file.commit())
        throw vcl::Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
}

void LoadAutoSpellCheck(bool UseRegistry, spell::SpellChecker &checker)
{
    checker.CheckAsYouType = spellOptions(UseRegistry).readBool(QStringLiteral("AutomaticSpellChecking"), true);
}

void SaveAutoSpellCheck(bool UseRegistry, bool RefreshEditors, spell::SpellChecker &checker)
{
    if (RefreshEditors)
        checker.refreshEditors();
    spellOptions(UseRegistry).writeBool(QStringLiteral("AutomaticSpellChecking"), checker.CheckAsYouType);
}

// The order of the steps matters: each later one depends on what the earlier ones have put into
// the checker.
void LoadDictionaries(bool UseRegistry, spell::SpellChecker &checker)
{
    checker.clearDictionaries();
    bool russianRequested = false;
    bool russianLoaded = false;
    bool listChanged = false;
    {
        // The group lives in this inner block so that it is gone before SaveDictionaries opens the
        // same group at the end.
        SettingsGroup list = dictionaryList(UseRegistry);
        const int count = list.readInteger(QStringLiteral("DictionaryCount"), 0);
        const QString request = QStringLiteral("AddDictionary");
        // The request works once. In the registry its mere presence counts and the value is
        // deleted; in portable mode it must be "Y" and is turned into "N".
        if (UseRegistry) {
            if (list.exists(request)) {
                russianRequested = true;
                list.deleteValue(request);
            }
        } else if (list.readString(request) == QLatin1String("Y")) {
            russianRequested = true;
            list.writeString(request, QStringLiteral("N"));
        }
        for (int i = 0; i < count; ++i) {
            const QString path = list.readString(entryName(i, "_Path"));
            const QString grammarPath = list.readString(entryName(i, "_GrammarPath"));
            const int type = list.readInteger(entryName(i, "_Type"), 0);
            const int language = list.readInteger(entryName(i, "_Language"), 0);
            const bool enabled = list.readBool(entryName(i, "_Enabled"), true);
            // A skipped entry never enters the checker, so it stays in the store only until the
            // next SaveDictionaries rewrites the list.
            if (path.isEmpty() || grammarPath.isEmpty() || type != 0 || !bothExist(grammarPath, path))
                continue;
            // Set for a disabled entry too, so a request does not add a second Russian dictionary
            // beside one that is switched off.
            if (language == spell::LanguageRussian)
                russianLoaded = true;
            (void)checker.loadDictionary(checker.addHunspellDictionary(grammarPath, path, language, enabled));
        }
    }
    const QString english = spell::HunspellLocaleName(spell::LanguageEnglishUS);
    // Tested before the user dictionary is added, since that one would make the list non-empty and
    // suppress the fallback.
    if (checker.dictionaries().isEmpty()
        && bothExist(dictionaryFile(english + QStringLiteral(".aff")),
                     dictionaryFile(english + QStringLiteral(".dic")))) {
        addAndLoad(checker, dictionaryFile(english + QStringLiteral(".aff")),
                   dictionaryFile(english + QStringLiteral(".dic")), spell::LanguageEnglishUS);
        listChanged = true;
    }
    // Added anew on each load and not counted as a change of the list, because SaveDictionaries
    // stores entries of the kind Hunspell only.
    if (QFileInfo(dictionaryFile(QStringLiteral("User.dic"))).isFile())
        (void)checker.loadDictionary(checker.addUserDictionary(dictionaryFile(QStringLiteral("User.dic")), true));
    const QString russian = spell::HunspellLocaleName(spell::LanguageRussian);
    if (russianRequested && !russianLoaded
        && bothExist(dictionaryFile(russian + QStringLiteral(".aff")),
                     dictionaryFile(russian + QStringLiteral(".dic")))) {
        addAndLoad(checker, dictionaryFile(russian + QStringLiteral(".aff")),
                   dictionaryFile(russian + QStringLiteral(".dic")), spell::LanguageRussian);
        listChanged = true;
    }

    spell::AutoCorrectOptions &autoCorrect = checker.AutoCorrect;
    // The result is not needed: on failure the replacements simply stay as they were.
    settings::ReadBlockList(dictionaryFile(QStringLiteral("User.lst")), autoCorrect.Replacements);
    QList<QPair<QString, QString>> words;
    // One scratch list serves both files, since a successful read replaces its content and a
    // failed one leaves it unused.
    if (settings::ReadBlockList(dictionaryFile(QStringLiteral("User.la")), words))
        autoCorrect.FirstLetterExceptions = firstOfPairs(words);
    if (settings::ReadBlockList(dictionaryFile(QStringLiteral("User.lc")), words))
        autoCorrect.InitialCapsExceptions = firstOfPairs(words);

    // Must come after the three lists are read. SaveDictionaries writes them too and would
    // otherwise overwrite the files with what the checker held before.
    if (listChanged)
        SaveDictionaries(UseRegistry, checker);
}

void SaveDictionaries(bool UseRegistry, const spell::SpellChecker &checker)
{
    {
        SettingsGroup list = dictionaryList(UseRegistry);
        // Removes the entries of a longer earlier list, and a pending AddDictionary value with
        // them.
        list.clear();
        // Counts written entries rather than positions in the checker, so skipped dictionaries
        // leave no gap. With Hunspell, user, Hunspell the stored numbers are 0 and 1 and the count
        // is 2.
        int written = 0;
        for (const spell::Dictionary &item : checker.dictionaries()) {
            if (item.Kind != spell::DictionaryKind::Hunspell)
                continue;
            list.writeString(entryName(written, "_Path"), item.DictionaryFile);
            list.writeString(entryName(written, "_GrammarPath"), item.GrammarFile);
            list.writeInteger(entryName(written, "_Type"), 0);
            list.writeInteger(entryName(written, "_Language"), item.Language);
            list.writeBool(entryName(written, "_Enabled"), item.Enabled);
            ++written;
        }
        list.writeInteger(QStringLiteral("DictionaryCount"), written);
    }
    // The folder may not exist yet, and WriteBlockList does not create it.
    QDir().mkpath(settings::DictionariesFolder());
    const spell::AutoCorrectOptions &autoCorrect = checker.AutoCorrect;
    settings::WriteBlockList(dictionaryFile(QStringLiteral("User.lst")), autoCorrect.Replacements, true);
    settings::WriteBlockList(dictionaryFile(QStringLiteral("User.la")), asPairs(autoCorrect.FirstLetterExceptions),
                             false);
    settings::WriteBlockList(dictionaryFile(QStringLiteral("User.lc")), asPairs(autoCorrect.InitialCapsExceptions),
                             false);
}

void LoadAutoCorrectOptions(bool UseRegistry, spell::SpellChecker &checker)
{
    const SettingsGroup group = spellOptions(UseRegistry);
    for (const Flag &flag : Flags) {
        const QString name = QLatin1String(flag.name);
        // The test for existence keeps an absent value from changing the option. The default
        // passed to readBool therefore applies only to a value that is there but is no number.
        if (group.exists(name))
            flag.option(checker) = group.readBool(name, flag.nonNumber);
    }
}

void SaveAutoCorrectOptions(bool UseRegistry, spell::SpellChecker &checker)
{
    SettingsGroup group = spellOptions(UseRegistry);
    for (const Flag &flag : Flags)
        group.writeBool(QLatin1String(flag.name), flag.option(checker));
}
