/*
 * Asks for a name and stores the target editor's document under it as a template.
 * ShowSaveTemplateDialog() creates the dialog, sets TargetEditor and only then runs it, because
 * saveTemplate() reads that pointer when OK is pressed. Each refusal or failure in saveTemplate()
 * returns with the dialog still open; only a written template reaches accept(). The global
 * SaveTemplateFrm names the open dialog and is cleared in done(), before the object itself is
 * deleted.
 */
#include "mainwindow/SaveTemplateForm.h"

#include "editor/EntryTemplates.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "shell/ColorScheme.h"
#include "shell/Localization_functions.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TSaveTemplateFrm *SaveTemplateFrm = nullptr;

namespace {
constexpr int SaveTemplateHelpTopic = 27;
}

TSaveTemplateFrm::TSaveTemplateFrm(QWidget *parent)
    : TDialogForm(parent, SaveTemplateHelpTopic, true)
    , templateNameLabel(Named(new QLabel(QStringLiteral("Template Name:"), this), "Label1"))
    , templateNameComboBox(Named(new QComboBox(this), "cxComboBox1"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2"))
{
    SaveTemplateFrm = this;
    setObjectName(QStringLiteral("SaveTemplateFrm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Save as Template"));
    templateNameComboBox->setEditable(true);
    // Typed names must not enter the list by themselves: it shows the stored templates, and
    // pressing Enter would otherwise add the text as an item.
    templateNameComboBox->setInsertPolicy(QComboBox::NoInsert);
    templateNameComboBox->setFixedWidth(265);
    templateNameLabel->setBuddy(templateNameComboBox);
    okButton->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(templateNameLabel);
    layout->addWidget(templateNameComboBox);
    layout->addWidget(DialogBevel(this, "dxBevel1"));
    layout->addLayout(DialogButtonRow({okButton, cancelButton}));

    connect(okButton, &QPushButton::clicked, this, &TSaveTemplateFrm::saveTemplate);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    RegisterFormColor(
        QStringLiteral("TSaveTemplateFrm"), [] { return static_cast<QWidget *>(SaveTemplateFrm); },
        [] { SaveTemplateFrm->ApplyFormColor(); });
    ApplyFormColor();
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);
    ApplyLanguage();
}

TSaveTemplateFrm::~TSaveTemplateFrm()
{
    // done() has normally cleared the global already. The comparison keeps a late destructor from
    // wiping the pointer to a newer dialog.
    if (SaveTemplateFrm == this)
        SaveTemplateFrm = nullptr;
}

void TSaveTemplateFrm::ApplyLanguage()
{
    // Without a language file the English captions given in the constructor stay.
    if (!LanguageFile())
        return;
    setWindowTitle(GetLanguageCaption(QStringLiteral("Templates"), QStringLiteral("Save as Template")));
    okButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("OK")));
    cancelButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
    templateNameLabel->setText(AddColon(GetLanguageCaption(QStringLiteral("Print"), QStringLiteral("Template Name"))));
}

void TSaveTemplateFrm::FillTemplateNameList(const QString &text)
{
    templateNameComboBox->clear();
    templateNameComboBox->addItems(TemplateNames());
    // Adding items to an empty combo box selects the first one and puts its name in the edit
    // field. The selection is dropped first and the text set last, so the field ends up holding
    // exactly the given text.
    templateNameComboBox->setCurrentIndex(-1);
    templateNameComboBox->setEditText(text);
}

void TSaveTemplateFrm::showEvent(QShowEvent *event)
{
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored; the typed name must survive that. Only a show made by the program empties the
    // field and reloads the list.
    if (!event->spontaneous()) {
        vcl::MessageShowing = true;
        FillTemplateNameList(QString());
    }
    TDialogForm::showEvent(event);
}

void TSaveTemplateFrm::saveTemplate()
{
    // Surrounding spaces are dropped for the checks and the file, so "  Trip " is stored as
    // "Trip", while the field keeps what was typed.
    const QString name = templateNameComboBox->currentText().trimmed();
    // The dialog stays with the typed text, the name box taking the focus.
    auto stayOpen = [this](bool refill) {
        if (refill)
            FillTemplateNameList(templateNameComboBox->currentText());
        templateNameComboBox->setFocus();
    };
    if (name.isEmpty()) {
        vcl::MessageBox::show(GetMessageString(QStringLiteral("Print templates message1"),
                                               QStringLiteral("Template Name cannot be empty.")),
                              vcl::MsgIcon::Warning);
        stayOpen(false);
        return;
    }
    if (!IsPlainTemplateName(name)) {
        vcl::MessageBox::show(TemplateNameRefusedText(), vcl::MsgIcon::Warning);
        stayOpen(false);
        return;
    }
    // The question is asked only for a name already in use, and any answer but Yes keeps the
    // dialog open. The list is then filled again and the typed text put back.
    if (TemplateExists(name)
        && vcl::MessageBox::show(
               GetMessageString(QStringLiteral("Contacts message6"),
                                QStringLiteral("A template with this name already exist. Overwrite?")),
               vcl::MsgIcon::Warning, vcl::MsgButtons::YesNo)
            != vcl::MsgResult::Yes) {
        stayOpen(true);
        return;
    }
    QString error;
    // With no editor nothing is written and error stays empty, so the message then has no reason
    // on its second line.
    if (!TargetEditor || !SaveTemplateFile(name, TargetEditor->richDocument(), &error)) {
        // Both values go into one arg() call, so a "%2" inside the template name is not taken for
        // a placeholder.
        vcl::MessageBox::show(QStringLiteral("The template \"%1\" could not be saved.\n%2").arg(name, error),
                              vcl::MsgIcon::Error);
        stayOpen(false);
        return;
    }
    accept();
}

void TSaveTemplateFrm::done(int result)
{
    // Every opening starts with a fresh dialog.
    if (SaveTemplateFrm == this)
        SaveTemplateFrm = nullptr;
    TDialogForm::done(result);
}

void ShowSaveTemplateDialog(richtext::RichEditor *editor, QWidget *over)
{
    if (!SaveTemplateFrm)
        new TSaveTemplateFrm(over);
    // Kept in a local because done() clears the global while exec() is still running.
    TSaveTemplateFrm *dialog = SaveTemplateFrm;
    dialog->TargetEditor = editor;
    PlaceDialog(dialog, over);
    dialog->exec();
}
