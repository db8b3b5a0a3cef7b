#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QTimer;

// The progress window of an old-format diary's conversion into the diary
// open on the main connection, and, shown again with EncryptionMode set, of
// the engine's encryption of the new diary. The work starts from a timer
// once the window is painted; the window ends with OK when it is complete
// and with Cancel, after showing why, when it failed.
class TConvertDatabaseFrm final : public QDialog
{
    Q_OBJECT

public:
    explicit TConvertDatabaseFrm(QWidget *parent = nullptr);
    ~TConvertDatabaseFrm() override;

    bool EncryptionMode = false;

    QLabel *captionLabel;
    QLabel *pleaseWaitLabel;
    QProgressBar *progressBar;
    QTimer *startTimer;
    QTimer *cryptTimer;

    void ApplyLanguage();
    void Timer1Timer();
    void Timer2Timer();
    // Copies the old diary open in the data module; throws on failure.
    void RunConversion();

    // The text shown while the entry links are rewritten.
    [[nodiscard]] static QString LinksCaption();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fail(const QString &message);
};

extern TConvertDatabaseFrm *ConvertDatabaseFrm;

// Shows the window modally in the given mode; true when it ended with OK.
bool RunConvertDatabase(bool encryptionMode);
