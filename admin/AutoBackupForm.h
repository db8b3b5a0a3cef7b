#pragma once

#include <QDateTime>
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

// The moments the automatic backup may run at, as the option
// `AutoBackupMode` numbers them.
enum class AutoBackupMoment { Start = 0, Exit = 1, TimeOfDay = 2 };
// Runs the due check when the option is on, the moment is the one chosen
// and a local diary is open.
void RunAutoBackupAt(AutoBackupMoment moment);
// The next moment of the scheduled backup after one at the time of day:
// today plus the interval, at the time the options give.
[[nodiscard]] QDateTime NextScheduledBackup();
