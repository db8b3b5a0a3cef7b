/*
 * Builds the controls common to the cloud dialogs and fills them each time the dialog is shown.
 * The constructor makes the widgets but no layout: a derived dialog creates its own name control,
 * hands it to BuildLayout and connects OK itself. Texts, folder and picture follow CloudService at
 * the moment of showing, so the service has to be set before that. Changes of the folder box,
 * typed or browsed, reach the derived dialog through FolderChanged, and CheckFolder judges the
 * box's text when OK is pressed.
 */
#include "exchange/CloudDialog.h"

#include "database/Databases.h"
#include "exchange/CloudCopy.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "shell/Localization_functions.h"

#include <QAction>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

std::function<QString(QWidget *parent, const QString &start)> TCloudDialog::BrowseForFolder
    = [](QWidget *parent, const QString &start) {
          // A cancelled browser returns an empty string, which the click handler takes as "no
          // choice"; a replacement function has to keep to that.
          return QFileDialog::getExistingDirectory(parent, QStringLiteral("Browse for Folder"), start,
                                                   QFileDialog::ShowDirsOnly);
      };

namespace {

// A label made with visible false is never meant to be seen: it only keeps a pixmap that showEvent
// copies into the shown label.
QLabel *picture(QWidget *parent, const char *name, QStyle::StandardPixmap icon, bool visible)
{
    auto *label = Named(new QLabel(parent), name);
    label->setPixmap(parent->style()->standardIcon(icon).pixmap(48, 48));
    label->setVisible(visible);
    return label;
}

} // namespace

// ApplyLanguage and FolderChanged are pure virtual here and must not be called while this
// constructor runs, so texts and folder are left to the derived constructor and to showEvent.
TCloudDialog::TCloudDialog(QWidget *parent)
    : TDialogForm(parent, 32, true)
    , pictureImage(picture(this, "Image7", QStyle::SP_DriveNetIcon, true))
    , googleDriveImage(picture(this, "Image1", QStyle::SP_DriveHDIcon, false))
    , oneDriveImage(picture(this, "Image2", QStyle::SP_ComputerIcon, false))
    , descriptionLabel(Named(new QLabel(this), "Label1"))
    , folderLabel(Named(new QLabel(QStringLiteral("Dropbox folder path:"), this), "Label8"))
    , folderButtonEdit(Named(new QLineEdit(this), "cxButtonEdit1"))
    , nameLabel(Named(new QLabel(this), "Label2"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2"))
{
    // showEvent overwrites the pixmap of this label for the other services, so the first one is
    // kept for a later return to Dropbox.
    m_dropboxPicture = pictureImage->pixmap();
    descriptionLabel->setWordWrap(true);
    okButton->setDefault(true);
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);
    QAction *browse
        = folderButtonEdit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    browse->setObjectName(QStringLiteral("cxButtonEdit1Button"));
    connect(browse, &QAction::triggered, this, &TCloudDialog::cxButtonEdit1PropertiesButtonClick);
    connect(folderButtonEdit, &QLineEdit::textChanged, this, &TCloudDialog::cxButtonEdit1PropertiesChange);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    ApplyFormColor();
}

// Installs the layout on the dialog itself. A widget takes one layout only, so a derived
// constructor calls this once, after it has created nameControl.
void TCloudDialog::BuildLayout(QWidget *nameControl)
{
    auto *top = new QHBoxLayout;
    top->addWidget(pictureImage, 0, Qt::AlignTop);
    top->addWidget(descriptionLabel, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(folderLabel);
    layout->addWidget(folderButtonEdit);
    layout->addWidget(nameLabel);
    layout->addWidget(nameControl);
    layout->addLayout(DialogButtonRow({okButton, cancelButton}));
    // The two store labels are hidden, and a hidden widget takes no room in a layout.
    layout->addWidget(googleDriveImage);
    layout->addWidget(oneDriveImage);
    resize(460, 240);
}

int TCloudDialog::HelpTopic() const
{
    // Without a default branch a compiler can warn when a service is added and has no topic here.
    switch (CloudService) {
    case GoogleDrive:
        return 39;
    case OneDrive:
        return 40;
    case Dropbox:
        break;
    }
    return 32;
}

// The work is done here and not in the constructor because CloudService is a public field that is
// set after construction, and the same dialog may be shown again for another service.
void TCloudDialog::showEvent(QShowEvent *event)
{
    vcl::MessageShowing = true;
    ApplyLanguage();
    if (DatabasesDM)
        folderButtonEdit->setText(DataModuleCloudFolder(*DatabasesDM, CloudService));
    // Null stands for Dropbox, whose picture comes from m_dropboxPicture and not from a label.
    const QLabel *shown = CloudService == GoogleDrive ? googleDriveImage
        : CloudService == OneDrive                    ? oneDriveImage
                                                      : nullptr;
    // The pixmap is set before the base class handles the event, so the dialog appears with the
    // right picture.
    pictureImage->setPixmap(shown ? shown->pixmap() : m_dropboxPicture);
    TDialogForm::showEvent(event);
}

// The service is put in after the lookup, so the keys and the English texts remain the Dropbox
// ones for all three services.
QString TCloudDialog::Text(const QString &section, const QString &key, const QString &english) const
{
    return SubstituteCloudName(GetLanguageString(section, key, english), CloudService);
}

// captionKey and nameKey serve twice, as the key and as the English text used when no translation
// is found; only the description has a separate key.
void TCloudDialog::ApplyCommonTexts(const QString &captionKey, const QString &descriptionKey,
                                    const QString &description, const QString &nameKey)
{
    const QString dropbox = QStringLiteral("Dropbox");
    setWindowTitle(Text(QStringLiteral("Toolbars"), captionKey, captionKey));
    descriptionLabel->setText(
        Text(dropbox, descriptionKey, description) + QLatin1Char('\n')
        + Text(dropbox, QStringLiteral("Dropbox text2"),
               QStringLiteral("You should have the Dropbox client application installed on your computer.")));
    folderLabel->setText(
        AddColon(Text(dropbox, QStringLiteral("Dropbox folder path"), QStringLiteral("Dropbox folder path"))));
    nameLabel->setText(AddColon(Text(dropbox, nameKey, nameKey)));
    // The button texts name no service and therefore bypass Text.
    okButton->setText(GetLanguageString(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
    cancelButton->setText(
        GetLanguageString(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")));
}

void TCloudDialog::cxButtonEdit1PropertiesButtonClick()
{
    // An empty BrowseForFolder counts as a cancelled choice; calling it would throw.
    const QString folder = BrowseForFolder ? BrowseForFolder(this, folderButtonEdit->text()) : QString();
    if (folder.isEmpty())
        return;
    // Sends textChanged, and with it FolderChanged, only when the text differs from the old one.
    folderButtonEdit->setText(folder);
    folderButtonEdit->setFocus();
    folderButtonEdit->setCursorPosition(int(folderButtonEdit->text().size()));
    // Covers the folder being chosen again: with "/a" in the box and "/a" chosen, setText sends no
    // signal and this is the only call. With "/b" chosen FolderChanged runs twice, so an override
    // must bear being repeated.
    FolderChanged();
}

void TCloudDialog::cxButtonEdit1PropertiesChange(const QString &text)
{
    // A cleared box is not reported, so whatever the derived dialog derived from the last folder
    // stays as it was.
    if (!text.isEmpty())
        FolderChanged();
}

bool TCloudDialog::CheckFolder()
{
    // An empty refusal means that the folder is accepted; otherwise it is the text to show.
    const QString refusal = CloudFolderRefusal(folderButtonEdit->text(), CloudService);
    if (refusal.isEmpty())
        return true;
    Warn(refusal, folderButtonEdit);
    return false;
}

// With a null focus the warning is shown and the focus is not moved.
void TCloudDialog::Warn(const QString &text, QWidget *focus) const
{
    vcl::MessageBox::show(text, vcl::MsgIcon::Warning);
    if (focus)
        focus->setFocus();
}
