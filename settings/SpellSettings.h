#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace spell {
class SpellChecker;
}

// The spell-checking groups: in the registry under "SpellCheck", in portable
// mode in "SpellCheck.ini"; the autocorrect lists always in the folder
// "Dictionaries" beside the executable.

void LoadAutoSpellCheck(bool UseRegistry, spell::SpellChecker &checker);
// With RefreshEditors the editors first follow the switch (and clear their
// marks when it is off).
void SaveAutoSpellCheck(bool UseRegistry, bool RefreshEditors, spell::SpellChecker &checker);

// Rebuilds the checker's list from the stored one; with no usable stored
// dictionary the English one of the folder "Dictionaries" is added and the
// list saved. Then the user dictionary, the requested Russian dictionary and
// the autocorrect lists.
void LoadDictionaries(bool UseRegistry, spell::SpellChecker &checker);
void SaveDictionaries(bool UseRegistry, const spell::SpellChecker &checker);

// The thirteen autocorrect and spelling flags; an absent value leaves the
// option as it is.
void LoadAutoCorrectOptions(bool UseRegistry, spell::SpellChecker &checker);
void SaveAutoCorrectOptions(bool UseRegistry, spell::SpellChecker &checker);

namespace settings {

[[nodiscard]] QString DictionariesFolder();

// The XML autocorrect lists: pairs of typed text and replacement ("User.lst"),
// or single words ("User.la", "User.lc"; the second of each pair is empty).
// False, with entries untouched, when the file is missing or is no XML; a
// file without the list's root element gives an empty list.
bool ReadBlockList(const QString &path, QList<QPair<QString, QString>> &entries);
// Throws vcl::Exception when the file cannot be written.
void WriteBlockList(const QString &path, const QList<QPair<QString, QString>> &entries, bool withReplacements);

} // namespace settings
