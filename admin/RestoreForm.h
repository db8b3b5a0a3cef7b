#pragma once

#include "shell/DialogForms.h"

#include <QStringList>

class QFileDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

// What a file is by the exact end of its name (letter case counts).
enum class BackupKind { NotBackup, LegacyArchive, CurrentCopy };
[[nodiscard]] BackupKind BackupKindOf(const QString &path);

// Replaces the open diary by a backup: a byte copy of the current format
// (".qlrn.backup"), or a legacy CAB archive (".cab", ".qlrv.copy") holding one
// old-format diary, which is extracted into a private folder, converted and
// then put in the diary's place the way a copy is.
class TRestoreFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TRestoreFrm(QWidget *parent = nullptr);
    ~TRestoreFrm() override;

    void ApplyLanguage();
    // The ellipsis button of the file box: chooses the backup file.
    void chooseBackupFile();
    // OK: restores from the file of the file box.
    void restoreBackup();

    QLabel *explanationLabel;
    QLabel *backupFileLabel;
    QLineEdit *backupFileButtonEdit;
    QToolButton *backupFileButton;
    QFileDialog *openDialog;
    QLabel *progressLabel;
    QProgressBar *progressBar;
    QPushButton *okButton;
    QPushButton *cancelButton;
    // The names of the items of the last legacy archive read.
    QStringList ItemNames;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setWorking(bool working);
    [[nodiscard]] bool restoreLegacyArchive(const QString &path);
};

extern TRestoreFrm *RestoreFrm;

// The main window's Restore command once its checks have passed (a server
// diary's warning, nobody else attached): shows the window modally over
// mainWindow.
void RunRestore(QWidget *mainWindow);
