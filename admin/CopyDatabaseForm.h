#pragma once

#include "shell/DialogForms.h"

#include <QString>

#include <atomic>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TFileCopyThread;

// The cloud-synchronisation services whose local folders take diary copies.
// The enumerator names are those of the settings subkeys.
enum TCloudService { Dropbox = 0, GoogleDrive = 1, OneDrive = 2 };

// The small modal window that copies one diary file to another path on the
// file-copy thread, showing the percentage, with Cancel. It closes itself
// when the copy has ended; a failed copy says so first.
class TCopyDatabaseFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TCopyDatabaseFrm(QWidget *parent = nullptr);
    ~TCopyDatabaseFrm() override;

    void ApplyLanguage();
    // The picture for the service and the direction of the copy.
    void ShowPicture(TCloudService service, bool toCloud);

    TCloudService CloudService = Dropbox;
    QString SourcePath;
    QString TargetPath;
    // Set while the copy runs; the thread clears it when the copy has ended.
    std::atomic<TFileCopyThread *> CopyThread{nullptr};
    bool CopySucceeded = false;
    bool CopyCancelled = false;

    // The first tick starts the copy.
    void Timer1Timer();
    // On the main thread when the copy has ended: a failure is reported,
    // then the window closes.
    void CopyFinished();
    // Cancel: asks a running copy to stop; the window stays until it has.
    void cancelCopy();

    QLabel *pictureImage;
    QLabel *dropboxFromCloudImage;
    QLabel *googleDriveToCloudImage;
    QLabel *oneDriveToCloudImage;
    QLabel *googleDriveFromCloudImage;
    QLabel *oneDriveFromCloudImage;
    QLabel *pleaseWaitLabel;
    QProgressBar *progressBar;
    QPushButton *cancelButton;
    QTimer *startTimer;

protected:
    [[nodiscard]] int HelpTopic() const override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    QPixmap m_toDropboxPicture;
};

extern TCopyDatabaseFrm *CopyDatabaseFrm;

enum class CopyOutcome { Succeeded, Failed, Cancelled };

// Creates the window centred over `over` (the main window when null), copies
// source to target in it and releases it; how the copy ended.
CopyOutcome RunCopyDatabase(TCloudService service, bool toCloud, const QString &source, const QString &target,
                            QWidget *over = nullptr);
