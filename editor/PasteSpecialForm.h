#pragma once

#include "platform/richtext/RichEditor.h"
#include "shell/DialogForms.h"

#include <QPointer>

class QLabel;
class QListWidget;
class QPushButton;
class TRichTextActionsDM;

// "Paste Special": the formats the clipboard holds out of the seven an editor
// pastes, always in the same order; OK pastes the chosen one into the editor
// the command ran on.
class TPasteSpecialFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TPasteSpecialFrm(QWidget *parent = nullptr);
    ~TPasteSpecialFrm() override;

    void ApplyLanguage();
    // Fills the list from the clipboard of this moment, the first item chosen.
    void ListClipboardFormats();
    // Pastes the chosen format into the target editor as one undo step;
    // nothing with an empty list. The module's picture import serves RTF and
    // HTML for the time of the paste, and the editor's own is back afterwards,
    // also when the clipboard cannot be read.
    void PasteChosenFormat();

    QPointer<richtext::RichEditor> TargetEditor;

    QLabel *pasteAsLabel;
    QListWidget *formatList;
    QPushButton *okButton;
    QPushButton *cancelButton;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void AddClipboardFormatItem(const QList<richtext::PasteFormat> &available, richtext::PasteFormat format,
                                const char *text);
};

// The open dialog, null while there is none.
extern TPasteSpecialFrm *PasteSpecialFrm;

// Paste Special of every bound editor opens the dialog.
void InstallPasteSpecialDialog(TRichTextActionsDM &module);
