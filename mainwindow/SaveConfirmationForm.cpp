/*
 * Asks whether a modified record is to be saved and returns the answer as a modal result.
 * AskSaveConfirmation() creates the dialog if needed, and the constructor publishes it in the
 * global SaveConfirmationFrm, which the colour callbacks and the destructor share. The three
 * buttons end in done(), which stores the "don't show again" choice before the modal loop
 * finishes. After exec() the dialog is deleted and the global is null again.
 */
#include "mainwindow/SaveConfirmationForm.h"

#include "platform/vcl/Application.h"
#include "settings/ProgramOptions.h"
#include "settings/Registry_functions.h"
#include "settings/SmallGroups.h"
#include "shell/ColorScheme.h"
#include "shell/DialogForms.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

TSaveConfirmationFrm *SaveConfirmationFrm = nullptr;

TSaveConfirmationFrm::TSaveConfirmationFrm(QWidget *parent)
    : TDialogForm(parent, 2, true)
    , questionImage(Named(new QLabel(this), "Image4"))
    , messageLabel(Named(new QLabel(this), "Label1"))
    , upperBevel(DialogBevel(this, "dxBevel1"))
    , yesButton(Named(new QPushButton(this), "cxButton1"))
    , noButton(Named(new QPushButton(this), "cxButton3"))
    , cancelButton(Named(new QPushButton(this), "cxButton2"))
    , lowerBevel(DialogBevel(this, "dxBevel2"))
    , dontShowAgainCheckBox(Named(new QCheckBox(this), "cxCheckBox1"))
{
    // Set before the colour callbacks are registered and before anything can look the dialog up,
    // since they reach it only through this global.
    SaveConfirmationFrm = this;
    setObjectName(QStringLiteral("SaveConfirmationFrm"));
    // exec() honours this attribute once its loop has ended, so the dialog must live on the heap
    // and must not be touched after exec() returns.
    setAttribute(Qt::WA_DeleteOnClose);
    questionImage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    questionImage->setFixedSize(32, 32);
    messageLabel->setWordWrap(true);
    messageLabel->setMinimumWidth(260);
    yesButton->setDefault(true);
    SetButtonGlyph(yesButton, QStyle::SP_DialogYesButton);
    SetButtonGlyph(noButton, QStyle::SP_DialogNoButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);

    auto *grid = new QGridLayout(this);
    grid->addWidget(questionImage, 0, 0, Qt::AlignTop);
    grid->addWidget(messageLabel, 0, 1);
    grid->addWidget(upperBevel, 1, 0, 1, 2);
    grid->addLayout(DialogButtonRow({yesButton, noButton, cancelButton}), 2, 0, 1, 2);
    grid->addWidget(lowerBevel, 3, 0, 1, 2);
    grid->addWidget(dontShowAgainCheckBox, 4, 0, 1, 2);
    // The dialog always takes the size its layout asks for, so it grows or shrinks with the
    // translated texts and cannot be resized by hand.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(yesButton, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(noButton, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // The callbacks read the global instead of capturing this, so the registration does not cling
    // to a deleted dialog. The second one dereferences it and may run only while the first returns
    // a widget.
    RegisterFormColor(
        QStringLiteral("TSaveConfirmationFrm"), [] { return static_cast<QWidget *>(SaveConfirmationFrm); },
        [] { SaveConfirmationFrm->ApplyFormColor(); });
    ApplyFormColor();
    vcl::MessageShowing = true;
    ApplyLanguage();
}

TSaveConfirmationFrm::~TSaveConfirmationFrm()
{
    if (SaveConfirmationFrm == this)
        SaveConfirmationFrm = nullptr;
}

void TSaveConfirmationFrm::ApplyLanguage()
{
    setWindowTitle(GetLanguageString(QStringLiteral("Miscellaneous"), QStringLiteral("Confirmation"),
                                     QStringLiteral("Confirmation")));
    messageLabel->setText(
        GetMessageString(QStringLiteral("Records message9"), QStringLiteral("The record was modified. Save changes?")));
    yesButton->setText(GetLanguageString(QStringLiteral("Buttons"), QStringLiteral("Yes"), QStringLiteral("Yes")));
    noButton->setText(GetLanguageString(QStringLiteral("Buttons"), QStringLiteral("No"), QStringLiteral("No")));
    cancelButton->setText(
        GetLanguageString(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")));
    dontShowAgainCheckBox->setText(GetLanguageString(QStringLiteral("Backup and Restore"),
                                                     QStringLiteral("Don't show this message again"),
                                                     QStringLiteral("Don't show this message again")));
}

void TSaveConfirmationFrm::done(int result)
{
    // The tick counts whatever button closed the dialog.
    if (dontShowAgainCheckBox->isChecked() && settings::OptionsHeld()) {
        settings::Options().saveConfirmation = false;
        SaveSaveConfirmation(SettingsInRegistry());
    }
    TDialogForm::done(result);
}

// The saveConfirmation option is not looked at here: the question appears on every call, so a
// caller that respects the option has to test it first.
int AskSaveConfirmation()
{
    // The constructor stores the new dialog in the global, which is why the result of new is not
    // kept.
    if (!SaveConfirmationFrm)
        new TSaveConfirmationFrm;
    PlaceDialog(SaveConfirmationFrm);
    return SaveConfirmationFrm->exec();
}
