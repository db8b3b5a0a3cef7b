/*
 * Asks, in a small modal dialog, whether an entry that another user changed becomes a new record
 * or overwrites the other version. AskNetworkConflict owns the whole round: it obtains the form,
 * runs it, turns the button and the radio choice into a NetworkConflictChoice, and lets the form
 * be destroyed. The constructor builds the form in English and finishes with ApplyLanguage, which
 * swaps in translations when a language file is loaded. Form, colour callbacks and
 * AskNetworkConflict share the global NetworkRecordFrm, which the constructor sets and the
 * destructor clears.
 */
#include "database/ui/NetworkRecordForm.h"

#include "platform/vcl/Application.h"
#include "shell/ColorScheme.h"
#include "shell/DialogForms.h"
#include "shell/Localization_functions.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

// Points to the form built last. A form that is destroyed after a newer one took its place leaves
// the pointer alone.
TNetworkRecordFrm *NetworkRecordFrm = nullptr;

namespace {

// Serves both as the label's first text and as the fallback in ApplyLanguage, so the two English
// wordings cannot drift apart.
const QString MessageText
    = QStringLiteral("This record has been modified by another user. Do you want to create a new record or overwrite?");

} // namespace

TNetworkRecordFrm::TNetworkRecordFrm(QWidget *parent)
    : TDialogForm(parent, 0, true)
    , warningImage(Named(new QLabel(this), "Image4"))
    , messageLabel(Named(new QLabel(MessageText, this), "Label1"))
    , newRecordRadioButton(Named(new QRadioButton(QStringLiteral("Create a new record"), this), "cxRadioButton1"))
    , overwriteRadioButton(Named(new QRadioButton(QStringLiteral("Overwrite existing record"), this), "cxRadioButton2"))
    , separatorBevel(DialogBevel(this, "dxBevel1"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2"))
{
    // Set before RegisterFormColor, because the callbacks given to it capture nothing and read
    // this global whenever they run.
    NetworkRecordFrm = this;
    setObjectName(QStringLiteral("NetworkRecordFrm"));
    setWindowTitle(QStringLiteral("Network"));
    warningImage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 31));
    warningImage->setFixedSize(32, 31);
    warningImage->setAlignment(Qt::AlignCenter);
    messageLabel->setWordWrap(true);
    messageLabel->setFixedWidth(263);
    messageLabel->setMinimumHeight(47);
    // With OK as the default button, pressing Enter straight away gives NewRecord, so overwriting
    // takes a deliberate change of the radio button.
    newRecordRadioButton->setChecked(true);
    okButton->setDefault(true);

    auto *grid = new QGridLayout(this);
    grid->addWidget(warningImage, 0, 0, Qt::AlignTop);
    grid->addWidget(messageLabel, 0, 1);
    grid->addWidget(newRecordRadioButton, 1, 1);
    grid->addWidget(overwriteRadioButton, 2, 1);
    grid->addWidget(separatorBevel, 3, 0, 1, 2);
    grid->addLayout(DialogButtonRow({okButton, cancelButton}), 4, 0, 1, 2);
    // The dialog keeps to the layout's size hint, so it grows or shrinks when ApplyLanguage puts
    // in longer or shorter texts, and the user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // The code given to done() is what exec() returns, and AskNetworkConflict compares it with
    // mrOk.
    connect(okButton, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    RegisterFormColor(
        QStringLiteral("TNetworkRecordFrm"), [] { return static_cast<QWidget *>(NetworkRecordFrm); },
        [] { NetworkRecordFrm->ApplyFormColor(); });
    ApplyFormColor();
    vcl::MessageShowing = true;
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);
    ApplyLanguage();
}

TNetworkRecordFrm::~TNetworkRecordFrm()
{
    if (NetworkRecordFrm == this)
        NetworkRecordFrm = nullptr;
}

void TNetworkRecordFrm::ApplyLanguage()
{
    // Without a language file the English texts from the constructor stay.
    if (!LanguageFile())
        return;
    setWindowTitle(
        StoredLanguageText(QStringLiteral("Miscellaneous"), QStringLiteral("Network"), QStringLiteral("Network")));
    okButton->setText(StoredLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
    cancelButton->setText(
        StoredLanguageText(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")));
    messageLabel->setText(GetMessageString(QStringLiteral("Records message13"), MessageText));
    newRecordRadioButton->setText(StoredLanguageText(
        QStringLiteral("Miscellaneous"), QStringLiteral("Create a new record"), QStringLiteral("Create a new record")));
    overwriteRadioButton->setText(StoredLanguageText(QStringLiteral("Miscellaneous"),
                                                     QStringLiteral("Overwrite existing record"),
                                                     QStringLiteral("Overwrite existing record")));
}

NetworkConflictChoice AskNetworkConflict()
{
    // Takes over a form that already exists or builds one without a parent; either way the form is
    // deleted on return, so no pointer to it may be kept by a caller.
    std::unique_ptr<TNetworkRecordFrm> dialog(NetworkRecordFrm ? NetworkRecordFrm : new TNetworkRecordFrm);
    PlaceDialog(dialog.get());
    if (dialog->exec() != mrOk)
        return NetworkConflictChoice::NotSaved;
    // The radio button is read while the unique_ptr still holds the form; the two buttons exclude
    // each other as siblings, so not NewRecord means Overwrite.
    return dialog->newRecordRadioButton->isChecked() ? NetworkConflictChoice::NewRecord
                                                     : NetworkConflictChoice::Overwrite;
}
