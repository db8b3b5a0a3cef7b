#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

namespace spell {

// The Windows language identifiers that the dictionary list stores, and the
// locale names of their Hunspell dictionaries.
inline constexpr int LanguageEnglishUS = 1033;
inline constexpr int LanguageRussian = 1049;
struct LanguageName
{
    int lcid;
    const char *locale;
};
inline constexpr LanguageName LanguageNames[] = {
    {LanguageEnglishUS, "en_US"},
    {LanguageRussian, "ru_RU"},
};
// Empty for an identifier not in the table.
[[nodiscard]] QString HunspellLocaleName(int lcid);
// 0 for a locale not in the table.
[[nodiscard]] int LanguageIdFromLocale(const QString &locale);

enum class DictionaryKind { Hunspell, User };

struct Dictionary
{
    DictionaryKind Kind = DictionaryKind::Hunspell;
    QString DictionaryFile; // ".dic", or the user's word list
    QString GrammarFile;    // ".aff"; empty for a user dictionary
    int Language = 0;
    bool Enabled = true;
    bool Loaded = false;
};

struct AutoCorrectOptions
{
    bool Active = false;
    bool AutomaticallyUseSuggestions = true;
    bool CorrectCapsLock = true;
    bool CorrectInitialCaps = true;
    bool CorrectSentenceCaps = true;
    bool DisableCapsLock = false;
    bool ReplaceTextAsYouType = true;
    // Typed text and its replacement.
    QList<QPair<QString, QString>> Replacements;
    // Abbreviations after which no capital follows.
    QStringList FirstLetterExceptions;
    // Words that keep two initial capitals.
    QStringList InitialCapsExceptions;
};

struct SpellingOptions
{
    bool IgnoreEmails = true;
    bool IgnoreMixedCaseWords = true;
    bool IgnoreRepeatedWords = false;
    bool IgnoreUpperCaseWords = true;
    bool IgnoreUrls = true;
    bool IgnoreWordsWithNumbers = true;
};

// The program's one spell checker: an ordered list of Hunspell dictionaries
// and user word lists, the autocorrect and spelling options, and the
// check-as-you-type switch that every rich-text editor follows.
class SpellChecker final : public QObject
{
    Q_OBJECT

public:
    explicit SpellChecker(QObject *parent = nullptr);
    ~SpellChecker() override;

    bool CheckAsYouType = true;
    AutoCorrectOptions AutoCorrect;
    SpellingOptions Options;

    [[nodiscard]] const QList<Dictionary> &dictionaries() const { return m_dictionaries; }
    void clearDictionaries();
    // Appends an item and returns its index; it is not loaded yet.
    int addHunspellDictionary(const QString &grammarFile, const QString &dictionaryFile, int language, bool enabled);
    int addUserDictionary(const QString &wordList, bool enabled);
    // Loads the files of an item; false when they cannot be read, and the item
    // then stays in the list unloaded.
    bool loadDictionary(int index);

    // True when an enabled, loaded dictionary knows the word.
    [[nodiscard]] bool isCorrect(const QString &word) const;
    // Corrections the Hunspell dictionaries offer, best first, at most max.
    [[nodiscard]] QStringList suggestions(const QString &word, int max = 8) const;
    // Adds the word to the first loaded user dictionary and writes its file
    // at once; false (nothing written) when no user dictionary is loaded or
    // its file cannot be written.
    bool addToUserDictionary(const QString &word);
    // Words taken for correct for the rest of the run.
    void ignoreWord(const QString &word);

    // Asks the editors to follow the check-as-you-type switch (an editor
    // clears its marks when the switch is off).
    void refreshEditors();

Q_SIGNALS:
    void editorsRefreshRequested(bool checkAsYouType);

private:
    struct Engines;
    QList<Dictionary> m_dictionaries;
    std::unique_ptr<Engines> m_engines;
    QStringList m_ignored;
};

} // namespace spell
