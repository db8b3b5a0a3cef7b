#pragma once

#include "shell/DialogForms.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

// The Backup dialog: packs the open diary and copies it into a folder under a
// dated name, then rotates the older copies. Manual mode (the Backup command)
// hides the check box; confirmation mode (the automatic backup asking first)
// shows it, uses the automatic-backup folder and counts as the automatic
// backup.
class TBackupFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TBackupFrm(QWidget *parent = nullptr);
    ~TBackupFrm() override;

    void ApplyLanguage();
    [[nodiscard]] bool ConfirmationMode() const;

    // The folder button, OK and Cancel.
    void chooseFolder();
    void runBackup();

    QLabel *explanationLabel;
    QLabel *folderLabel;
    QLineEdit *folderButtonEdit;
    QToolButton *folderButton;
    QWidget *upperBevel;
    QLabel *progressLabel;
    QProgressBar *progressBar;
    QPushButton *okButton;
    QPushButton *cancelButton;
    QWidget *checkBoxBevel;
    QCheckBox *dontShowAgainCheckBox;

    QString ManualCaption;
    QString AutoCaption;

protected:
    [[nodiscard]] int HelpTopic() const override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void setWorking(bool working);
};

extern TBackupFrm *BackupFrm;

// Shows the dialog modally: over `over` with the check box hidden (manual),
// or centred on the screen in confirmation mode.
void ShowBackupDialog(QWidget *over, bool confirmation);
