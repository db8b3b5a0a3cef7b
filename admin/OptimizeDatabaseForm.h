#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>

class QLabel;
class QProgressBar;
class QTimer;

// The progress window of a diary's rebuild: encrypts the new, still empty
// file with the original's key when it has one, then copies the content of
// the damaged diary into it, and ends with OK when both are complete. An
// encryption or a copy that fails, cannot start or stops moving ends it with
// Cancel and its message.
class TOptimizeDatabaseFrm final : public QDialog
{
    Q_OBJECT

public:
    explicit TOptimizeDatabaseFrm(QWidget *parent = nullptr);
    ~TOptimizeDatabaseFrm() override;

    QStringList DamagedTables;
    QString EncryptionKey;

    QLabel *captionLabel;
    QLabel *pleaseWaitLabel;
    QProgressBar *progressBar;
    QTimer *progressTimer;  // starts the work once the window is painted
    QTimer *cryptPollTimer; // follows the engine's encryption

    void Timer1Timer();
    void Timer2Timer();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void copyContent();
    void fail(const QString &message);
    qint64 m_lastPage = -1;
    int m_lastState = -1;
    QElapsedTimer m_sinceChange;
};

extern TOptimizeDatabaseFrm *OptimizeDatabaseFrm;

// Shows the window over a rebuild; true when it ended with OK.
bool RunOptimizeDatabase(const QStringList &damagedTables, const QString &key);
