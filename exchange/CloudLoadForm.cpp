/*
 * Offers the diary files of the service's folder and, on OK, replaces the open diary by the chosen
 * one. Each reported folder change rebuilds the list, which also preselects the file named like
 * the open diary. OK goes through a row of checks, each of which warns and returns with nothing
 * changed; only after the last one does ReconnectAroundCloudCopy run, and only its success is
 * remembered.
 */
#include "exchange/CloudLoadForm.h"

#include "database/Databases.h"
#include "exchange/CloudCopy.h"
#include "shell/Localization_functions.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

TDropboxLoadFrm *DropboxLoadFrm = nullptr;

// The combo box must exist before BuildLayout places it. ApplyLanguage can be called here because
// the base part is complete and the call reaches this class's override.
TDropboxLoadFrm::TDropboxLoadFrm(QWidget *parent)
    : TCloudDialog(parent)
    , databasesComboBox(Named(new QComboBox(this), "cxComboBox1"))
{
    DropboxLoadFrm = this;
    setObjectName(QStringLiteral("DropboxLoadFrm"));
    databasesComboBox->setEditable(false);
    BuildLayout(databasesComboBox);
    connect(okButton, &QPushButton::clicked, this, &TDropboxLoadFrm::cxButton1Click);
    ApplyLanguage();
}

TDropboxLoadFrm::~TDropboxLoadFrm()
{
    // A dialog created later may have taken over the global pointer; it must not be cleared then.
    if (DropboxLoadFrm == this)
        DropboxLoadFrm = nullptr;
}

void TDropboxLoadFrm::ApplyLanguage()
{
    ApplyCommonTexts(QStringLiteral("Load from Dropbox"), QStringLiteral("Dropbox text3"),
                     QStringLiteral("Using this dialog box you can replace your current database with the previously "
                                    "created copy in Dropbox folder."),
                     QStringLiteral("Available databases in Dropbox folder"));
}

void TDropboxLoadFrm::FolderChanged()
{
    ListCloudDatabases();
}

void TDropboxLoadFrm::ListCloudDatabases()
{
    // Clearing first leaves the index at -1 when the folder has no diaries, which is what the OK
    // handler tests.
    databasesComboBox->clear();
    const QDir folder(CloudCopyFolder(folderButtonEdit->text(), CloudService));
    // Qt matches name filters without regard to letter case here, so "Home.QLRN" is listed too.
    // Hidden and system files are included.
    const QStringList names
        = folder.entryList({QStringLiteral("*.qlrn")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    databasesComboBox->addItems(names);
    if (names.isEmpty())
        return;
    const QString diaryName = DatabasesDM ? QFileInfo(DatabasesDM->CurrentDatabasePath).fileName() : QString();
    // The first file is the fallback. With "Away.qlrn" and "Home.qlrn" listed and "home.qlrn"
    // open, the loop below chooses 1.
    int chosen = 0;
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(diaryName, Qt::CaseInsensitive) == 0) {
            chosen = i;
            break;
        }
    databasesComboBox->setCurrentIndex(chosen);
}

void TDropboxLoadFrm::cxButton1Click()
{
    const QString folder = folderButtonEdit->text();
    // An empty box opens the folder browser in place of a warning; the user then presses OK again
    // with the list filled.
    if (folder.isEmpty()) {
        cxButtonEdit1PropertiesButtonClick();
        return;
    }
    if (!CheckFolder())
        return;
    if (databasesComboBox->currentIndex() < 0) {
        Warn(GetMessageString(QStringLiteral("Dropbox message5"),
                              QStringLiteral("Please select a database file to load.")),
             databasesComboBox);
        return;
    }
    const QString name = databasesComboBox->currentText();
    const QString source = CloudTargetPath(folder, name, CloudService);
    // The list may be older than the folder's contents, so the file is looked for again just
    // before use.
    if (!QFileInfo(source).isFile()) {
        Warn(GetMessageString(QStringLiteral("Application message2"), QStringLiteral("File not found.")),
             databasesComboBox);
        return;
    }
    const QString diary = DatabasesDM ? DatabasesDM->CurrentDatabasePath : QString();
    // By file identity: another spelling or a link of the diary is the diary.
    if (SameFile(source, diary)) {
        Warn(GetMessageString(QStringLiteral("Dropbox message6"), QStringLiteral("Cannot copy file to itself.")),
             databasesComboBox);
        return;
    }
    // Also ends the case without DatabasesDM: the path is empty then, and an empty path is no
    // file.
    if (!QFileInfo(diary).isFile()) {
        Warn(GetMessageString(QStringLiteral("Database message1"), QStringLiteral("Database not found.")));
        return;
    }
    // One local copy serves both calls below, so the copy and what is remembered belong to the
    // same service.
    const TCloudService service = CloudService;
    // For Dropbox the bare file name is remembered, for the other services the full path of the
    // source.
    const QString remembered = service == Dropbox ? name : source;
    if (ReconnectAroundCloudCopy(source, diary, false, service))
        RememberCloudCopy(service, folder, remembered);
}
