#pragma once

#include "shell/DialogForms.h"

class QComboBox;
class QLabel;
class QPushButton;
namespace richtext {
class RichEditor;
}

// Save As Template: stores the whole document of the entry editor under a
// name as an entry template. It stays open, saying why, until the template
// is written or the user cancels.
class TSaveTemplateFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TSaveTemplateFrm(QWidget *parent = nullptr);
    ~TSaveTemplateFrm() override;

    void ApplyLanguage();
    // The name box's list filled again from the templates folder, its text set.
    void FillTemplateNameList(const QString &text);
    // OK: checks the name, asks before overwriting, writes; closes only when
    // the template was written.
    void saveTemplate();

    // The editor whose document is stored.
    richtext::RichEditor *TargetEditor = nullptr;

    QLabel *templateNameLabel;
    QComboBox *templateNameComboBox;
    QPushButton *okButton;
    QPushButton *cancelButton;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
};

extern TSaveTemplateFrm *SaveTemplateFrm;

// Shows the dialog for the editor, centred over the main window.
void ShowSaveTemplateDialog(richtext::RichEditor *editor, QWidget *over);
