/*
 * Lets the user choose a folder and a file name for a new copy of the open diary, then starts the
 * copying. A change of folder proposes a fresh name. The OK button checks folder, name, target and
 * diary in turn, and the first failure ends the attempt with the dialog still open. Only then does
 * ReconnectAroundCloudCopy run, which closes this dialog through the global pointer.
 */
#include "exchange/CloudCopyForm.h"

#include "database/Databases.h"
#include "exchange/CloudCopy.h"
#include "shell/Localization_functions.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

// Null while no such dialog exists. The constructor sets it and the destructor clears it.
TDropboxCopyFrm *DropboxCopyFrm = nullptr;

TDropboxCopyFrm::TDropboxCopyFrm(QWidget *parent)
    : TCloudDialog(parent)
    , fileNameEdit(Named(new QLineEdit(this), "cxTextEdit1"))
{
    DropboxCopyFrm = this;
    setObjectName(QStringLiteral("DropboxCopyFrm"));
    BuildLayout(fileNameEdit);
    connect(okButton, &QPushButton::clicked, this, &TDropboxCopyFrm::cxButton1Click);
    ApplyLanguage();
}

TDropboxCopyFrm::~TDropboxCopyFrm()
{
    // Another dialog may have taken the pointer over since; it is cleared only while it still
    // means this one.
    if (DropboxCopyFrm == this)
        DropboxCopyFrm = nullptr;
}

void TDropboxCopyFrm::ApplyLanguage()
{
    ApplyCommonTexts(QStringLiteral("Save to Dropbox"), QStringLiteral("Dropbox text1"),
                     QStringLiteral("Using this dialog box you can create a copy of your current database in the "
                                    "Dropbox folder."),
                     QStringLiteral("File name in Dropbox folder"));
}

QString TDropboxCopyFrm::ProposeCloudFileName() const
{
    // The leading "::" is needed because the method of the same name hides the free function.
    return ::ProposeCloudFileName(folderButtonEdit->text(), CloudService,
                                  DatabasesDM ? DatabasesDM->CurrentDatabasePath : QString());
}

void TDropboxCopyFrm::FolderChanged()
{
    // Replaces a name the user has typed too, since a free name in one folder may be taken in the
    // next.
    fileNameEdit->setText(ProposeCloudFileName());
}

void TDropboxCopyFrm::cxButton1Click()
{
    const QString folder = folderButtonEdit->text();
    if (folder.isEmpty()) {
        cxButtonEdit1PropertiesButtonClick();
        return;
    }
    if (!CheckFolder())
        return;
    QString name = fileNameEdit->text().trimmed();
    // A slash would lead the copy into a different folder from the one just checked.
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) {
        Warn(Text(QStringLiteral("Messages"), QStringLiteral("Dropbox message3"),
                  QStringLiteral("Please enter the File name in Dropbox folder.")),
             fileNameEdit);
        return;
    }
    // The extension is settled before the test for an existing file, so "diary" is tested as
    // "diary.qlrn", the name really written.
    name = WithDiaryExtension(name);
    fileNameEdit->setText(name);
    const QString target = CloudTargetPath(folder, name, CloudService);
    if (QFileInfo::exists(target)) {
        Warn(GetMessageString(QStringLiteral("Dropbox message4"),
                              QStringLiteral("The file with this name already exists.")),
             fileNameEdit);
        return;
    }
    const QString diary = DatabasesDM ? DatabasesDM->CurrentDatabasePath : QString();
    if (!QFileInfo(diary).isFile()) {
        Warn(GetMessageString(QStringLiteral("Database message1"), QStringLiteral("Database not found.")));
        return;
    }
    // Only Dropbox copies go into a subfolder that may not exist yet; mkpath also succeeds when it
    // is already there.
    if (CloudService == Dropbox && !QDir().mkpath(CloudCopyFolder(folder, CloudService))) {
        Warn(GetMessageString(QStringLiteral("Dropbox message7"), QStringLiteral("Error. Cannot copy file.")));
        return;
    }
    const TCloudService service = CloudService;
    // This is the form RememberedCloudCopy expects: it joins a Dropbox name to the folder again,
    // but takes the other services' path as it is.
    const QString remembered = service == Dropbox ? name : target;
    if (ReconnectAroundCloudCopy(diary, target, true, service))
        RememberCloudCopy(service, folder, remembered);
}
