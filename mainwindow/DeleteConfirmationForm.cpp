/*
 * Builds a question with OK, Cancel and an optional check box, and settles its wording as late as
 * possible. The constructor lays out the widgets, stores the dialog in the global
 * DeleteConfirmationFrm and registers it for recolouring. The message depends on flags the opener
 * sets after construction, so showEvent() picks the text and shows or hides the check box. Both
 * buttons end in done(), which stores a ticked check box before the base class finishes the
 * dialog.
 */
#include "mainwindow/DeleteConfirmationForm.h"

#include "platform/vcl/Application.h"
#include "records/DiaryView.h"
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

TDeleteConfirmationFrm *DeleteConfirmationFrm = nullptr;

namespace {

// DiaryView may be null, in which case the English name stands in.
QString deletedItemsCaption()
{
    return DiaryView ? DiaryView->DeletedItemsCaption : QStringLiteral("Deleted Items");
}

} // namespace

TDeleteConfirmationFrm::TDeleteConfirmationFrm(QWidget *parent)
    : TDialogForm(parent, 23, true)
    , warningImage(Named(new QLabel(this), "Image4"))
    , messageLabel(Named(new QLabel(this), "Label1"))
    , upperBevel(DialogBevel(this, "dxBevel1"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2"))
    , lowerBevel(DialogBevel(this, "dxBevel2"))
    , dontShowAgainCheckBox(Named(new QCheckBox(QStringLiteral("Don't show this message again"), this), "cxCheckBox1"))
{
    DeleteConfirmationFrm = this;
    setObjectName(QStringLiteral("DeleteConfirmationFrm"));
    // With this attribute exec() deletes the dialog before it returns, so the opener may use the
    // result but not the pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Confirmation"));
    warningImage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    warningImage->setFixedSize(32, 32);
    messageLabel->setWordWrap(true);
    messageLabel->setMinimumWidth(300);
    okButton->setDefault(true);
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);

    auto *grid = new QGridLayout(this);
    grid->addWidget(warningImage, 0, 0, Qt::AlignTop);
    grid->addWidget(messageLabel, 0, 1);
    grid->addWidget(upperBevel, 1, 0, 1, 2);
    grid->addLayout(DialogButtonRow({okButton, cancelButton}), 2, 0, 1, 2);
    grid->addWidget(lowerBevel, 3, 0, 1, 2);
    grid->addWidget(dontShowAgainCheckBox, 4, 0, 1, 2);
    // Ties the window to its layout's size hint, so it follows the length of the message and the
    // check box row that showEvent() may hide.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(okButton, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Both callbacks capture nothing and go through the global, which the destructor clears; the
    // first one therefore gives null once the dialog is gone.
    RegisterFormColor(
        QStringLiteral("TDeleteConfirmationFrm"), [] { return static_cast<QWidget *>(DeleteConfirmationFrm); },
        [] { DeleteConfirmationFrm->ApplyFormColor(); });
    ApplyFormColor();
    vcl::MessageShowing = true;
}

TDeleteConfirmationFrm::~TDeleteConfirmationFrm()
{
    // A later instance may have taken over the global, so it is cleared only while it still names
    // this one.
    if (DeleteConfirmationFrm == this)
        DeleteConfirmationFrm = nullptr;
}

void TDeleteConfirmationFrm::ApplyLanguage()
{
    setWindowTitle(GetLanguageString(QStringLiteral("Miscellaneous"), QStringLiteral("Confirmation"),
                                     QStringLiteral("Confirmation")));
    okButton->setText(GetLanguageString(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
    cancelButton->setText(
        GetLanguageString(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")));
    dontShowAgainCheckBox->setText(GetLanguageString(QStringLiteral("Backup and Restore"),
                                                     QStringLiteral("Don't show this message again"),
                                                     QStringLiteral("Don't show this message again")));
    QString text;
    // EmptyFolderMode is tested first and wins: the emptying command sets PermanentDelete as well,
    // yet needs the message that names the folder.
    if (EmptyFolderMode)
        text = GetMessageString(QStringLiteral("Records message16"),
                                QStringLiteral("Are you sure you want to delete the contents of the \"%s\" folder? You "
                                               "won't be able to undo this operation."));
    else if (PermanentDelete)
        text
            = GetMessageString(QStringLiteral("Records message12"),
                               QStringLiteral("Are you sure that you want to delete the selected item(s)? You won't be "
                                              "able to undo this operation."));
    else
        text
            = GetMessageString(QStringLiteral("Records message15"),
                               QStringLiteral("Are you sure that you want to move the selected item(s) into the \"%s\" "
                                              "folder?"));
    // Fills the first mark only. A text without one, such as the default for a permanent deletion,
    // gives -1 and stays as it is.
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, deletedItemsCaption());
    messageLabel->setText(text);
}

void TDeleteConfirmationFrm::showEvent(QShowEvent *event)
{
    // The text can't be set in the constructor, because the opener changes the flags after it.
    ApplyLanguage();
    // Without the check box the window ends under the buttons, with the gap
    // the line above them leaves.
    lowerBevel->setVisible(ShowDontAskAgain);
    dontShowAgainCheckBox->setVisible(ShowDontAskAgain);
    QDialog::showEvent(event);
}

int TDeleteConfirmationFrm::HelpTopic() const
{
    // The answer depends on the check box being on screen, so it is meaningful only after
    // showEvent() has run.
    return dontShowAgainCheckBox->isVisible() ? 2 : 23;
}

void TDeleteConfirmationFrm::done(int result)
{
    // Runs before the base class ends the dialog. A hidden check box is ignored, and OptionsHeld()
    // must be asked before Options() is touched.
    if (ShowDontAskAgain && dontShowAgainCheckBox->isChecked() && settings::OptionsHeld()) {
        settings::Options().deleteConfirmation = false;
        SaveDeleteConfirmation(SettingsInRegistry());
    }
    TDialogForm::done(result);
}
