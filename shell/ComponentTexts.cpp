/*
 * Keeps the replaced wording of component texts in one hash, keyed by the full built-in name with
 * any note after a "|" included. ComponentText answers from that hash first, then from the static
 * rows, and at last gives back the name it was asked for, cut at the "|". Each Translate function
 * fills or clears one group of rows, so it has to run again when the language changes; until then
 * the stored strings stay in force. Message rows make the path circular: translating one first
 * asks ComponentText for the wording shown at that moment.
 */
#include "shell/ComponentTexts.h"

#include "shell/Localization_functions.h"

#include <QHash>

#include <span>

namespace {

// How a looked-up text is finished before it is stored. The language entry holds only the bare
// words, so several rows can share it: "&Reset..." and "&Reset" both read Reset in Buttons and
// differ only in this value.
enum class Change {
    // The text is stored just as it was looked up. The "&" of the built-in name is not carried
    // over: "&Large icons" is looked up with the default "Large icons".
    None,
    Colon,
    Ellipsis,
    // "(" + translation + ")".
    Parentheses,
    // A message read through GetLanguageString, its default the current wording.
    Message,
};

// The built-in name does double duty as the hash key and, for ordinary rows, as the wording shown
// without a translation. Rewording it in a table means rewording it wherever ComponentText is
// asked for it, or the old name matches no row and is merely handed back.
struct Row
{
    // The built-in wording; a "|" starts a note that tells two equal wordings apart.
    const char *builtIn;
    const char *section;
    // Where no English text is given, this has to read as finished wording, because it is also
    // passed as the default. Rows whose key is only an identifier, such as "Edit dictionary text",
    // therefore carry their English separately.
    const char *key;
    // Null: the key is the English default.
    const char *english = nullptr;
    Change change = Change::None;
};

// The bar customization, its messages and the ribbon's menus.
const Row BarRows[] = {
    {"More Buttons", "Toolbars Customization", "More Buttons"},
    {"Personalized Menus and Toolbars", "Toolbars Customization", "Personalized Menus and Toolbars"},
    {"Menus show recent&ly used commands first", "Toolbars Customization", "Menus show recently used commands first"},
    {"Show f&ull menus after a short delay", "Toolbars Customization", "Show full menus after a short delay"},
    {"&Large icons", "Toolbars Customization", "Large icons"},
    {"Show Tool&Tips on toolbars", "Toolbars Customization", "Show ToolTips on toolbars"},
    {"Show s&hortcut keys in ToolTips", "Toolbars Customization", "Show shortcut keys in ToolTips"},
    {"&Menu animations:", "Toolbars Customization", "Menu animations", nullptr, Change::Colon},
    {"Random", "Toolbars Customization", "Random"},
    {"Unfold", "Toolbars Customization", "Unfold"},
    {"Slide", "Toolbars Customization", "Slide"},
    {"Fade", "Toolbars Customization", "Fade"},
    {" Toolbars ", "Toolbars Customization", "Toolbars"},
    {"Toolb&ars:", "Toolbars Customization", "Toolbars", nullptr, Change::Colon},
    {"Default st&yle", "Toolbars Customization", "Default style"},
    {"&Text Only (Always)", "Toolbars Customization", "Text Only (Always)"},
    {"Text &Only (in Menus)", "Toolbars Customization", "Text Only (in Menus)"},
    {"Image &and Text", "Toolbars Customization", "Image and Text"},
    {"Begin a &Group", "Toolbars Customization", "Begin a Group"},
    {"Toolbar &name:", "Toolbars Customization", "Toolbar name", nullptr, Change::Colon},
    {"Add Toolbar", "Toolbars Customization", "Toolbars"},
    {"Rename Toolbar", "Toolbars Customization", "Toolbars"},
    {"Customize", "Buttons", "Customize"},
    {"&Customize...", "Buttons", "Customize", nullptr, Change::Ellipsis},
    {"Close", "Buttons", "Close"},
    {"&Reset...", "Buttons", "Reset", nullptr, Change::Ellipsis},
    {"&Reset", "Buttons", "Reset"},
    {"&Reset my usage data", "Buttons", "Reset"},
    {"(None)", "Buttons", "None"},
    {"OK", "Buttons", "OK"},
    {"Cancel", "Buttons", "Cancel"},
    {" Commands ", "Common", "Commands"},
    {"Comman&ds:", "Common", "Commands", nullptr, Change::Colon},
    {"Cate&gories:", "Common", "Categories", nullptr, Change::Colon},
    {"Description", "Common", "Description"},
    {"Other", "Common", "Other"},
    {"&Name:", "Common", "Name"},
    {" Options ", "Toolbars", "Options"},
    {"&New...", "Toolbars", "New", nullptr, Change::Ellipsis},
    {"R&ename...", "Toolbars", "Rename", nullptr, Change::Ellipsis},
    {"&Delete", "Toolbars", "Delete"},
    {"&Delete|toolbars page", "Toolbars", "Delete", nullptr, Change::Ellipsis},
    {"Toolbar message1", "Messages", "Toolbar message1", "Are you sure you want to delete the '%s' toolbar?",
     Change::Message},
    {"Toolbar message2", "Messages", "Toolbar message2",
     "Are you sure you want to reset the changes made to the '%s' toolbar?", Change::Message},
    {"Toolbar message3", "Messages", "Toolbar message3",
     "This will delete the record of the commands you've used in this application and restore the default set of "
     "visible commands to the menus and toolbars. It will not undo any explicit customizations.   Are you sure you "
     "want to proceed?",
     Change::Message},
    {"Toolbar message4", "Messages", "Toolbar message4", "A command name cannot be blank. Please enter a name.",
     Change::Message},
    {"Toolbar message5", "Messages", "Toolbar message5", "A toolbar named '%s' already exists. Type another name.",
     Change::Message},
    {"Ribbon Display Options", "Toolbars", "Ribbon Display Options"},
    {"Customize Quick Access Toolbar", "Toolbars Customization", "Customize Quick Access Toolbar"},
    {"&Show Quick Access Toolbar Below the Ribbon", "Toolbars", "Show Quick Access Toolbar Below the Ribbon"},
    {"&Show Quick Access Toolbar Above the Ribbon", "Toolbars", "Show Quick Access Toolbar Above the Ribbon"},
    {"Mi&nimize the Ribbon", "Toolbars", "Minimized Ribbon"},
    {"Collapse the Ribbon", "Toolbars", "Minimized Ribbon"},
    {"Help", "Toolbars", "Help"},
    {"&Add to Quick Access Toolbar", "Toolbars", "Add to Quick Access Toolbar"},
    {"&Remove from Quick Access Toolbar", "Toolbars", "Remove from Quick Access Toolbar"},
    {"Auto-hide Ribbon", "Toolbars", "Auto-hide Ribbon"},
    {"Hide the Ribbon. Click at the top of the application to show it.", "Toolbars", "Auto-hide Ribbon Description",
     "Hide the Ribbon. Click at the top of the application to show it."},
    {"Show Tabs", "Toolbars", "Show Tabs"},
    {"Show Ribbon tabs only. Click a tab to show the commands.", "Toolbars", "Show Tabs Description",
     "Show Ribbon tabs only. Click a tab to show the commands."},
    {"Show Tabs and Commands", "Toolbars", "Show Tabs and Commands"},
    {"Show Ribbon tabs and commands all the time.", "Toolbars", "Show Tabs and Commands Description",
     "Show Ribbon tabs and commands all the time."},
};

// A group of its own, so that these two texts can be replaced or cleared without touching those of
// the bars or the spell checker.
const Row CalendarRows[] = {
    {"Today", "Toolbars", "Today"},
    {"Invalid Date", "Messages", "Controls message1", "Invalid Date", Change::Message},
};

// The spell-check dialog, its options, the autocorrect options, the custom
// dictionary and the checker's messages.
const Row SpellingRows[] = {
    {"Spelling", "Spelling", "Spelling"},
    {"Not in Dictionary:", "Spelling", "Not in Dictionary", nullptr, Change::Colon},
    {"Change &to:", "Spelling", "Change to", nullptr, Change::Colon},
    {"Suggestions:", "Spelling", "Suggestions", nullptr, Change::Colon},
    {"&Ignore", "Spelling", "Ignore"},
    {"I&gnore All", "Text Editor Toolbars", "Ignore All"},
    {"&Change", "Spelling", "Change"},
    {"Change A&ll", "Spelling", "Change All"},
    {"&Add", "Buttons", "Add"},
    {"&Options...", "Toolbars", "Options", nullptr, Change::Ellipsis},
    {"Cancel|spelling", "Buttons", "Cancel"},
    {"(No suggestions)", "Spelling", "No Suggestions", "No suggestions", Change::Parentheses},
    {"Spelling Options", "Spelling", "Spelling Options"},
    {"General options", "Toolbars", "General"},
    {"Ignore words in UPPERCASE", "Spelling", "Ignore words in uppercase", "Ignore words in UPPERCASE"},
    {"Ignore words in MiXeDcASe", "Spelling", "Ignore words in mixedcase", "Ignore words in MiXeDcASe"},
    {"Ignore words with numbers", "Spelling", "Ignore words with numbers"},
    {"Ignore repeated words", "Spelling", "Ignore repeated words"},
    {"Ignore e-mails", "Spelling", "Ignore emails"},
    {"Ignore web sites", "Spelling", "Ignore web sites"},
    {"Edit custom dictionary", "Spelling", "Edit custom dictionary"},
    {"Add, change or remove words from your custom dictionary.", "Spelling", "Edit dictionary text",
     "Add, change or remove words from your custom dictionary."},
    {"International dictionaries", "Spelling", "International dictionaries"},
    {"Choose which dictionaries to use when checking your spelling.", "Spelling", "International dictionaries text",
     "Choose which dictionaries to use when checking your spelling."},
    {"&Language:", "Toolbars", "Language", nullptr, Change::Colon},
    {"&Apply", "Buttons", "Apply"},
    {"OK|spelling", "Buttons", "OK"},
    {"Edit...", "Toolbars", "Edit"},
    {"Custom Dictionary", "Spelling", "Custom Dictionary"},
    {"AutoCorrect", "Spelling", "AutoCorrect", "Autocorrection"},
    {"AutoCorrect Options", "Spelling", "AutoCorrect Options", "Autocorrection Options"},
    {"Capitalize", "Spelling", "Capitalize"},
    {"Correct TWo INitial CApitals", "Spelling", "Correct two initial capitals", "Correct TWo INitial CApitals"},
    {"Capitalize first letter of sentences", "Spelling", "Capitalize first letter of sentences"},
    {"Correct accidental usage of cAPS LOCK key", "Spelling", "Correct accidental usage of Caps Lock key",
     "Correct accidental usage of cAPS LOCK key"},
    {"Disable Caps Lock", "Spelling", "Disable Caps Lock"},
    {"&Exceptions...", "Spelling", "Exceptions"},
    {"Replace text as you type", "Spelling", "Replace text as you type"},
    {"Active", "Databases", "Active"},
    {"&Replace:", "Text Editor Toolbars", "Replace", nullptr, Change::Colon},
    {"&With:", "Spelling", "With", nullptr, Change::Colon},
    {"Repl&ace", "Text Editor Toolbars", "Replace"},
    {"&Delete|autocorrect", "Toolbars", "Delete"},
    {"Automatically use suggestions from the spelling checker", "Spelling", "Automatically use suggestions",
     "Automatically use suggestions from the spelling checker"},
    {"Exceptions", "Spelling", "Exceptions"},
    {"Abbreviations (no subsequent capital)", "Spelling", "Abbreviations", "Abbreviations (no subsequent capital)"},
    {"Words with TWo INitial CApitals", "Spelling", "Words with two initial capitals",
     "Words with TWo INitial CApitals"},
    {"AutoInclude", "Spelling", "AutoInclude"},
    {"Close|autocorrect", "Buttons", "Close"},
    {"Delete All", "Spelling", "Delete All"},
    {"Suggest", "Spelling", "Suggest"},
    {"&Undo", "Text Editor Toolbars", "Undo"},
    {"Undo Edit", "Spelling", "Undo Edit"},
    {"Undo Last", "Spelling", "Undo Last"},
    {"Repeated Word:", "Spelling", "Repeated Word", nullptr, Change::Colon},
    {"Spelling message1", "Spelling", "Spelling message1", "The spelling check is complete."},
    {"Spelling message2", "Spelling", "Spelling message2", "Dictionaries are not available."},
    {"Spelling message3", "Spelling", "Spelling message3",
     "Change All option is not available because you modified text other than the actual spelling error. Choose "
     "Change to modify only this sentence, or Undo Edit to restore original sentence."},
    {"Spelling message4", "Spelling", "Spelling message4",
     "You have chosen a word that is not found in the main or custom dictionaries. Do you want to use this word and "
     "continue checking?"},
    {"Spelling message5", "Spelling", "Spelling message5",
     "Selection check is finished. Do you want to continue checking the remainder of the document?"},
    {"Spelling message6", "Spelling", "Spelling message6",
     "An AutoCorrect entry for %s already exists. Do you want to redefine it?"},
};

// Gives the one hash that translate() writes and ComponentText reads. It holds entries only for
// groups translated while a language file was present; a name missing here is normal and means
// that the built-in wording applies.
QHash<QString, QString> &texts()
{
    // Built on the first call, so it is ready even if a text is asked for while other static
    // objects are still being set up.
    static QHash<QString, QString> current;
    return current;
}

// The wording shown while nothing replaced it: the built-in text, or for a
// message its English wording.
QString builtInWording(const Row &row)
{
    // The spelling messages are plain rows, not Change::Message, yet their names are identifiers
    // too, so they are picked out by prefix: "Spelling message1" gives "The spelling check is
    // complete." A row that takes this branch must have its English text, since a null one would
    // give an empty string.
    if (row.change == Change::Message || QLatin1String(row.builtIn).startsWith(QLatin1String("Spelling message")))
        return QString::fromUtf8(row.english);
    QString wording = QString::fromUtf8(row.builtIn);
    // "&Delete|toolbars page" has its bar at index 7 and gives "&Delete". Without a bar indexOf
    // returns -1, and left() with a negative length returns the whole string.
    return wording.left(wording.indexOf(QLatin1Char('|')));
}

// Finds the row by its exact name, case, "&" and note included, or gives null. The rows are
// static, so the pointer stays valid. The first match wins, which is why equal wordings in
// different groups, such as "Close" and "Close|autocorrect", need a note to be told apart.
const Row *findRow(const QString &builtIn)
{
    // A new table has to be added to this list as well as being translated; otherwise its message
    // names would be shown in place of their English text while no translation is stored. Names
    // are compared as Latin-1 here but stored from UTF-8, so they must stay plain ASCII to match
    // in both places.
    for (const auto &rows :
         {std::span<const Row>(BarRows), std::span<const Row>(CalendarRows), std::span<const Row>(SpellingRows)})
        for (const Row &row : rows)
            if (builtIn == QLatin1String(row.builtIn))
                return &row;
    return nullptr;
}

// Replaces the stored text of each given row, leaving the other groups alone. The language file is
// fetched once and used for the whole group.
void translate(std::span<const Row> rows)
{
    const LanguageStrings *file = LanguageFile();
    if (!file) {
        // No language: the built-in wording, whatever the last one gave.
        for (const Row &row : rows)
            texts().remove(QString::fromUtf8(row.builtIn));
        // With the entries gone, ComponentText falls through to findRow and builds the wording
        // from the row again.
        return;
    }
    for (const Row &row : rows) {
        const QString key = QString::fromUtf8(row.key);
        // This is the default handed to the lookup. "Ignore e-mails" has no English of its own, so
        // its key "Ignore emails" is used; "AutoCorrect" gives "Autocorrection" instead.
        const QString english = row.english ? QString::fromUtf8(row.english) : key;
        const QString section = QString::fromUtf8(row.section);
        QString text;
        switch (row.change) {
        case Change::Message:
            // The default is read before the insert below overwrites it. On the first run it is
            // the row's English text, "Are you sure you want to delete the '%s' toolbar?" for
            // "Toolbar message1"; on later runs it is whatever the previous translation stored.
            text = GetLanguageString(section, key, ComponentText(QString::fromUtf8(row.builtIn)));
            break;
        case Change::Colon:
            // The entry is stored without its colon: "&Menu animations:" looks up "Menu
            // animations", and AddColon finishes the result.
            text = AddColon(file->value(section, key, english));
            break;
        case Change::Ellipsis:
            text = AddEllipsis(file->value(section, key, english));
            break;
        case Change::Parentheses:
            // The brackets are not part of the entry: the default "No suggestions" becomes "(No
            // suggestions)", the same as the built-in wording.
            text = QLatin1Char('(') + file->value(section, key, english) + QLatin1Char(')');
            break;
        case Change::None:
            text = file->value(section, key, english);
            break;
        }
        // Stored under the full name, note included, because ComponentText looks it up that way.
        // An existing entry is overwritten, so repeated translations do not pile up.
        texts().insert(QString::fromUtf8(row.builtIn), text);
    }
}

} // namespace

// Returns a copy, so a string already handed out does not change with the next translation; a
// window has to ask again to show the new wording.
QString ComponentText(const QString &builtIn)
{
    const auto found = texts().constFind(builtIn);
    if (found != texts().constEnd())
        return *found;
    if (const Row *row = findRow(builtIn))
        return builtInWording(*row);
    // An unknown name is not an error. It comes back as its own text, without the note if it has
    // one.
    return builtIn.left(builtIn.indexOf(QLatin1Char('|')));
}

void TranslateBarTexts()
{
    translate(BarRows);
}

void TranslateCalendarTexts()
{
    translate(CalendarRows);
}

// Independent of the bar group even where both show the same word: "OK|spelling" and "OK" read the
// same language entry but are stored apart.
void TranslateSpellingTexts()
{
    translate(SpellingRows);
}
