#pragma once

#include "shell/DialogForms.h"

class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TRichTextActionsDM;

namespace spell {
class SpellChecker;
}

// "Add Dictionary": a Hunspell affix file and dictionary file picked anywhere
// on disk, and the language they are for; OK adds the dictionary to the spell
// checker every editor shares, loads it at once and saves the list.
class TAddDictionaryFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TAddDictionaryFrm(QWidget *parent = nullptr);
    ~TAddDictionaryFrm() override;

    void ApplyLanguage();
    // OK's work: a new item at the end of the checker's list with the two
    // paths and the chosen language, loaded at once; then the list is saved.
    // A dictionary that does not load leaves the list and the settings as
    // they were, and the message says why; false then.
    bool AddDictionary(spell::SpellChecker &checker);
    // The page of free dictionaries, in Russian while the program speaks it.
    [[nodiscard]] static QString DictionariesPageAddress();

    spell::SpellChecker *TargetSpellChecker = nullptr;

    QLabel *dictionaryPicture;
    QLabel *downloadLabel;
    QLabel *dictionariesLink;
    QLabel *affixFileLabel;
    QLineEdit *affixFileEdit;
    QToolButton *affixFileButton;
    QLabel *dictionaryFileLabel;
    QLineEdit *dictionaryFileEdit;
    QToolButton *dictionaryFileButton;
    QLabel *languageLabel;
    QComboBox *languageComboBox;
    QPushButton *okButton;
    QPushButton *cancelButton;
    QFileDialog *openDialog;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillLanguages();
    // OK is enabled exactly while both paths name existing files and a
    // language is chosen.
    void pathsChanged();
    void chooseFile(QLineEdit *box, const QString &filter);
    void addClicked();
};

// The open dialog, null while there is none.
extern TAddDictionaryFrm *AddDictionaryFrm;

// Add Dictionary opens the dialog for the module's spell checker.
void InstallAddDictionaryDialog(TRichTextActionsDM &module);
