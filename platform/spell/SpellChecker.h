#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

namespace spell {

// The languages a dictionary can be given: the Windows language identifier
// that the dictionary list stores, the locale name of its Hunspell
// dictionaries and the language's full name, in the order of the names.
inline constexpr int LanguageEnglishUS = 1033;
inline constexpr int LanguageRussian = 1049;
struct LanguageName
{
    int lcid;
    const char *locale;
    const char *name;
};
inline constexpr LanguageName LanguageNames[] = {
    {1078, "af_ZA", "Afrikaans (South Africa)"},
    {1052, "sq_AL", "Albanian (Albania)"},
    {1025, "ar_SA", "Arabic (Saudi Arabia)"},
    {1067, "hy_AM", "Armenian (Armenia)"},
    {1069, "eu_ES", "Basque (Spain)"},
    {1059, "be_BY", "Belarusian (Belarus)"},
    {1026, "bg_BG", "Bulgarian (Bulgaria)"},
    {1027, "ca_ES", "Catalan (Spain)"},
    {1050, "hr_HR", "Croatian (Croatia)"},
    {1029, "cs_CZ", "Czech (Czech Republic)"},
    {1030, "da_DK", "Danish (Denmark)"},
    {2067, "nl_BE", "Dutch (Belgium)"},
    {1043, "nl_NL", "Dutch (Netherlands)"},
    {3081, "en_AU", "English (Australia)"},
    {4105, "en_CA", "English (Canada)"},
    {5129, "en_NZ", "English (New Zealand)"},
    {7177, "en_ZA", "English (South Africa)"},
    {2057, "en_GB", "English (United Kingdom)"},
    {LanguageEnglishUS, "en_US", "English (United States)"},
    {1061, "et_EE", "Estonian (Estonia)"},
    {1035, "fi_FI", "Finnish (Finland)"},
    {2060, "fr_BE", "French (Belgium)"},
    {3084, "fr_CA", "French (Canada)"},
    {1036, "fr_FR", "French (France)"},
    {4108, "fr_CH", "French (Switzerland)"},
    {1110, "gl_ES", "Galician (Spain)"},
    {1079, "ka_GE", "Georgian (Georgia)"},
    {3079, "de_AT", "German (Austria)"},
    {1031, "de_DE", "German (Germany)"},
    {2055, "de_CH", "German (Switzerland)"},
    {1032, "el_GR", "Greek (Greece)"},
    {1037, "he_IL", "Hebrew (Israel)"},
    {1081, "hi_IN", "Hindi (India)"},
    {1038, "hu_HU", "Hungarian (Hungary)"},
    {1039, "is_IS", "Icelandic (Iceland)"},
    {1057, "id_ID", "Indonesian (Indonesia)"},
    {2108, "ga_IE", "Irish (Ireland)"},
    {1040, "it_IT", "Italian (Italy)"},
    {1087, "kk_KZ", "Kazakh (Kazakhstan)"},
    {1042, "ko_KR", "Korean (Korea)"},
    {1062, "lv_LV", "Latvian (Latvia)"},
    {1063, "lt_LT", "Lithuanian (Lithuania)"},
    {1071, "mk_MK", "Macedonian (North Macedonia)"},
    {1044, "nb_NO", "Norwegian, Bokm\u00e5l (Norway)"},
    {2068, "nn_NO", "Norwegian, Nynorsk (Norway)"},
    {1065, "fa_IR", "Persian (Iran)"},
    {1045, "pl_PL", "Polish (Poland)"},
    {1046, "pt_BR", "Portuguese (Brazil)"},
    {2070, "pt_PT", "Portuguese (Portugal)"},
    {1048, "ro_RO", "Romanian (Romania)"},
    {LanguageRussian, "ru_RU", "Russian (Russia)"},
    {10266, "sr_RS", "Serbian (Cyrillic, Serbia)"},
    {1051, "sk_SK", "Slovak (Slovakia)"},
    {1060, "sl_SI", "Slovenian (Slovenia)"},
    {2058, "es_MX", "Spanish (Mexico)"},
    {3082, "es_ES", "Spanish (Spain)"},
    {2077, "sv_FI", "Swedish (Finland)"},
    {1053, "sv_SE", "Swedish (Sweden)"},
    {1054, "th_TH", "Thai (Thailand)"},
    {1055, "tr_TR", "Turkish (Turkey)"},
    {1058, "uk_UA", "Ukrainian (Ukraine)"},
    {1066, "vi_VN", "Vietnamese (Vietnam)"},
    {1106, "cy_GB", "Welsh (United Kingdom)"},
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
    // Loads the files of an item; false when they cannot be read or the
    // dictionary file gives no word count on its first line (the engine
    // refuses such a file), and the item then stays in the list unloaded.
    // error, when given, takes the reason.
    bool loadDictionary(int index, QString *error = nullptr);
    void removeDictionary(int index);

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

    // Changes whenever the word lists change (dictionaries added, removed or
    // loaded, words added or ignored): marks found before stay valid while
    // it and the options are the same.
    [[nodiscard]] quint64 revision() const { return m_revision; }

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
    quint64 m_revision = 1;
};

} // namespace spell
