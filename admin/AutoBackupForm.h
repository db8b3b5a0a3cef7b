#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QProgressBar;
class QTimer;

// The borderless window of the automatic backup without questions: a
// 500 ms timer started when it is shown runs the backup once into the
// automatic-backup folder, records the day of the backup and closes it.
class TAutoBackupFrm final : public QDialog
{
    Q_OBJECT

public:
    explicit TAutoBackupFrm(QWidget *parent = nullptr);
    ~TAutoBackupFrm() override;

    void ApplyLanguage();
    void ApplyFormColor();
    void Timer1Timer();

    QFrame *outerShape;
    QFrame *innerShape;
    QLabel *pictureLabel;
    QLabel *captionLabel;
    QLabel *pleaseWaitLabel;
    QProgressBar *progressBar;
    QTimer *backupTimer;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
};

extern TAutoBackupFrm *AutoBackupFrm;

// The window of the due check: the Backup dialog in confirmation mode when
// `confirm`, else this one; both modal, centred on the screen.
void ShowAutoBackup(bool confirm);
