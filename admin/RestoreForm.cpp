/*
 * Replaces the open diary with the contents of a backup file picked or typed in the window. The
 * ending of the file name selects one of two routes, and both finish in RestoreDatabaseCopy: a
 * current copy goes there directly, while a legacy archive is first listed, checked, extracted and
 * converted. The legacy route closes the diary for the conversion and connects it again before the
 * replacement, so RestoreDatabaseCopy is reached only with the old diary reopened. The work runs
 * inside the OK handler, and the window closes itself only after success; a failed attempt leaves
 * it open for another file.
 */
#include "admin/RestoreForm.h"

#include "admin/BackupForm.h"

#include "database/Databases.h"
#include "platform/cab/CabArchive.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/Application.h"
#include "settings/ProgramOptions.h"
#include "settings/Registry_functions.h"
#include "settings/SmallGroups.h"
#include "shell/ColorScheme.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

// Set by the constructor and reset by the destructor, so it is null whenever no form exists;
// RunRestore and the colour callbacks rely on that.
TRestoreFrm *RestoreFrm = nullptr;

namespace {

constexpr int RestoreHelpTopic = 12;

// The key doubles as the English fallback, so it has to be readable text: text("Buttons", "OK")
// yields "OK" when the lookup finds nothing.
QString text(const char *section, const char *key)
{
    return GetLanguageString(QLatin1String(section), QLatin1String(key), QLatin1String(key));
}

void warn(const char *key, const char *english)
{
    vcl::MessageBox::show(GetMessageString(QLatin1String(key), QLatin1String(english)), vcl::MsgIcon::Warning);
}

QString notBackupText()
{
    return GetMessageString(QStringLiteral("Backup message3"),
                            QStringLiteral("Selected file is not a Quillora Backup file."));
}

// Returns the first entry that IsActiveDatabase accepts, or null when none matches; the caller
// must test for null. The entry still belongs to the list.
TDatabaseObject *openDiaryEntry(const TDatabasesDM &dm)
{
    for (TDatabaseObject *db : dm.DatabaseList)
        if (dm.IsActiveDatabase(db))
            return db;
    return nullptr;
}

} // namespace

// Tests the endings in order, so the last extension decides: "a.qlrn.backup.cab" is a
// LegacyArchive, and "a.CAB" is NotBackup because endsWith compares case-sensitively by default.
// The endings must stay in step with the name filter of openDialog.
BackupKind BackupKindOf(const QString &path)
{
    if (path.endsWith(QLatin1String(".cab")) || path.endsWith(QLatin1String(".qlrv.copy")))
        return BackupKind::LegacyArchive;
    if (path.endsWith(QLatin1String(".qlrn.backup")))
        return BackupKind::CurrentCopy;
    return BackupKind::NotBackup;
}

// The child widgets are created in the order the header declares them, which in Qt is also their
// default tab order.
TRestoreFrm::TRestoreFrm(QWidget *parent)
    : TDialogForm(parent, RestoreHelpTopic, true)
    , explanationLabel(Named(new QLabel(this), "Label1"))
    , backupFileLabel(Named(new QLabel(this), "Label2"))
    , backupFileButtonEdit(Named(new QLineEdit(this), "cxButtonEdit1"))
    , backupFileButton(Named(new QToolButton(this), "cxButtonEdit1Button"))
    , openDialog(Named(new QFileDialog(this), "OpenDialog1"))
    , progressLabel(Named(new QLabel(this), "Label3"))
    , progressBar(Named(new QProgressBar(this), "cxProgressBar1"))
    , okButton(Named(new QPushButton(this), "cxButton1"))
    , cancelButton(Named(new QPushButton(this), "cxButton2"))
{
    RestoreFrm = this;
    setObjectName(QStringLiteral("RestoreFrm"));
    explanationLabel->setWordWrap(true);
    backupFileButton->setText(QStringLiteral("..."));
    openDialog->setFileMode(QFileDialog::ExistingFile);
    openDialog->setNameFilter(QStringLiteral("Quillora backup (*.cab *.qlrv.copy *.qlrn.backup)"));
    openDialog->setOption(QFileDialog::DontUseNativeDialog);
    progressBar->setTextVisible(false);
    // A range of 0 to 1 shows an idle, empty bar; 0 to 0 would show Qt's busy animation, which
    // setWorking uses on purpose.
    progressBar->setRange(0, 1);
    okButton->setDefault(true);
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(explanationLabel);
    layout->addWidget(backupFileLabel);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(backupFileButtonEdit, 1);
    fileRow->addWidget(backupFileButton);
    layout->addLayout(fileRow);
    layout->addWidget(progressLabel);
    layout->addWidget(progressBar);
    layout->addLayout(DialogButtonRow({okButton, cancelButton}));
    resize(440, sizeHint().height());

    connect(backupFileButton, &QToolButton::clicked, this, &TRestoreFrm::chooseBackupFile);
    connect(okButton, &QPushButton::clicked, this, &TRestoreFrm::restoreBackup);
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // The callbacks read the global when they are called instead of capturing this, so they follow
    // whichever form is current.
    RegisterFormColor(
        QStringLiteral("TRestoreFrm"), [] { return static_cast<QWidget *>(RestoreFrm); },
        [] { RestoreFrm->ApplyFormColor(); });
    ApplyFormColor();
    ApplyLanguage();
}

TRestoreFrm::~TRestoreFrm()
{
    // A newer form may have taken the global over, and its pointer must survive the end of an
    // older one.
    if (RestoreFrm == this)
        RestoreFrm = nullptr;
}

void TRestoreFrm::ApplyLanguage()
{
    const QString caption = text("Toolbars", "Restore");
    setWindowTitle(caption);
    progressLabel->setText(AddColon(caption));
    okButton->setText(text("Buttons", "OK"));
    cancelButton->setText(text("Buttons", "Cancel"));
    explanationLabel->setText(
        GetLanguageString(QStringLiteral("Backup and Restore"), QStringLiteral("Restore text"),
                          QStringLiteral("Using this dialog box you can restore the current database from the "
                                         "backup copy.")));
    backupFileLabel->setText(AddColon(text("Backup and Restore", "Restore from file")));
}

void TRestoreFrm::showEvent(QShowEvent *event)
{
    TDialogForm::showEvent(event);
    vcl::MessageShowing = true;
}

void TRestoreFrm::chooseBackupFile()
{
    // The start folder is chosen by precedence: the folder of the path already in the box, then
    // the saved backup path, then the automatic backup path if options are held. With none of
    // these the dialog keeps its own folder. Cancelling leaves the box as it was.
    const QString current = backupFileButtonEdit->text();
    if (!current.isEmpty()) {
        openDialog->setDirectory(QFileInfo(current).absolutePath());
        openDialog->selectFile(current);
    } else {
        QString folder = LoadBackupPath(SettingsInRegistry());
        if (folder.isEmpty() && settings::OptionsHeld())
            folder = settings::Options().autoBackupPath;
        if (!folder.isEmpty())
            openDialog->setDirectory(folder);
    }
    if (openDialog->exec() == QDialog::Accepted && !openDialog->selectedFiles().isEmpty())
        backupFileButtonEdit->setText(openDialog->selectedFiles().constFirst());
}

void TRestoreFrm::setWorking(bool working)
{
    // The length of the work is unknown, so the bar is switched to Qt's busy display by making
    // both ends of the range 0.
    progressBar->setRange(0, working ? 0 : 1);
    progressBar->setValue(0);
    // The restore blocks the event loop, so pending events are handled here once to let the bar be
    // painted before it starts.
    if (working)
        QCoreApplication::processEvents();
}

void TRestoreFrm::restoreBackup()
{
    // With an empty box OK acts as the browse button and returns, so a second click is needed to
    // start the restore with the chosen file.
    const QString path = backupFileButtonEdit->text();
    if (path.isEmpty()) {
        chooseBackupFile();
        return;
    }
    // isFile is false for a folder as well as for a missing path, so both end here.
    if (!QFileInfo(path).isFile()) {
        warn("Application message2", "File not found.");
        backupFileButtonEdit->setFocus();
        return;
    }
    // The name filter does not bind a path typed into the box, so the ending is checked again
    // before any work starts.
    const BackupKind kind = BackupKindOf(path);
    if (kind == BackupKind::NotBackup) {
        vcl::MessageBox::show(notBackupText(), vcl::MsgIcon::Warning);
        backupFileButtonEdit->setFocus();
        return;
    }
    if (!DatabasesDM)
        return;
    setWorking(true);
    if (kind == BackupKind::CurrentCopy) {
        if (!DatabasesDM->RestoreDatabaseCopy(path)) {
            setWorking(false);
            warn("Database message25", "Cannot restore the database.");
            return;
        }
    } else if (!restoreLegacyArchive(path)) {
        // No message is added here, because restoreLegacyArchive leaves the user informed of the
        // causes it detects itself.
        setWorking(false);
        return;
    }
    setWorking(false);
    vcl::MessageBox::show(
        GetMessageString(QStringLiteral("Application message7"), QStringLiteral("Operation completed successfully.")),
        vcl::MsgIcon::Information);
    ClearTempFiles();
    done(mrOk);
}

// The archive is read and checked before anything is written or closed; the
// old diary is extracted into a private folder that goes with this call,
// the converted file (beside it, so in the same folder) included.
bool TRestoreFrm::restoreLegacyArchive(const QString &path)
{
    TDatabasesDM &dm = *DatabasesDM;
    // Cleared first, so an archive that cannot be listed leaves no names from an earlier attempt.
    // If only the content check fails, the names of the rejected archive remain.
    ItemNames.clear();
    try {
        const QList<cab::Item> items = cab::ListItems(path);
        for (const cab::Item &item : items)
            ItemNames << item.name;
        cab::CheckOldDiaryItems(items, path);
    } catch (const cab::Error &e) {
        // Three outcomes are told apart: an unreadable archive shows its own error, one that does
        // not hold exactly one diary gets the general text, and any other failure gets that text
        // followed by the details.
        if (e.failure() == cab::Failure::Unreadable)
            vcl::MessageBox::show(e.message(), vcl::MsgIcon::Error);
        else if (e.failure() == cab::Failure::NotOneDiary)
            vcl::MessageBox::show(notBackupText(), vcl::MsgIcon::Warning);
        else
            vcl::MessageBox::show(notBackupText() + QStringLiteral("\n\n") + e.message(), vcl::MsgIcon::Warning);
        return false;
    }
    if (!dm.ConvertOldDiary) {
        vcl::MessageBox::show(QStringLiteral("Diaries of the old format cannot be converted yet, so this legacy "
                                             "backup cannot be restored. The open diary was not changed."),
                              vcl::MsgIcon::Warning);
        return false;
    }
    if (!dm.connection.diary.isConnected()) {
        warn("Database message25", "Cannot restore the database.");
        return false;
    }
    // Looked up while the diary is still open, because ConnectWithParams needs the entry later;
    // after closeDiary it would be too late to refuse.
    TDatabaseObject *entry = openDiaryEntry(dm);
    if (!entry) {
        vcl::MessageBox::show(QStringLiteral("The open diary %1 has no entry in the list of diaries, so it cannot "
                                             "be replaced. Nothing was restored.")
                                  .arg(dm.connection.diaryParams.database),
                              vcl::MsgIcon::Error);
        return false;
    }
    if (!dm.CheckExclusiveAccess(true, false))
        return false;

    // Declared outside the try block so that the extracted folder lasts until RestoreDatabaseCopy
    // has read the converted file from it.
    cab::Extraction extraction;
    try {
        extraction = cab::ExtractOldDiary(path);
    } catch (const cab::Error &e) {
        vcl::MessageBox::show(e.message(), vcl::MsgIcon::Error);
        return false;
    }

    // Parameters and key are copied before closeDiary, so reconnecting does not depend on what
    // closing leaves in dm.
    const fb::ConnectionParams params = dm.connection.diaryParams;
    const QString key = dm.CryptKey;
    TDatabaseObject converted;
    converted.Database = extraction.file();
    // Stays false if stopping, closing or converting throws. The result is examined only after the
    // reconnection below, so a failed conversion does not skip it.
    bool ok = false;
    try {
        dm.StopServerEvents();
        dm.connection.closeDiary();
        // The password stays: the converted diary is protected with it
        // before it may take the diary's place.
        ok = dm.ConvertOldDiary(converted, key);
    } catch (const vcl::Exception &e) {
        vcl::MessageBox::show(e.message(), vcl::MsgIcon::Error);
    }
    // The diary itself was not touched: it is connected again in every case,
    // and the converted file replaces it the checked way a backup copy does.
    try {
        dm.ConnectWithParams(entry, params, key);
    } catch (const vcl::Exception &e) {
        vcl::MessageBox::show(e.message(), vcl::MsgIcon::Error);
        return false;
    }
    if (!ok)
        return false;
    // The file comes from converted.Database, not extraction.file(), so a path the conversion
    // stores there is the one used; the second argument is the archive the user chose.
    if (!dm.RestoreDatabaseCopy(converted.Database, path)) {
        warn("Database message25", "Cannot restore the database.");
        return false;
    }
    return true;
}

void RunRestore(QWidget *mainWindow)
{
    if (!DatabasesDM || !DatabasesDM->connection.diary.isConnected())
        return;
    // Takes ownership of an existing form or a new one. Either is deleted on return, which also
    // resets RestoreFrm, so no pointer to the form may be kept after this call.
    std::unique_ptr<TRestoreFrm> dialog(RestoreFrm ? RestoreFrm : new TRestoreFrm(mainWindow));
    PlaceDialog(dialog.get(), mainWindow);
    dialog->exec();
}
