#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QProgressBar;
class QTimer;

// The progress window of a diary's rebuild: copies the content of the damaged
// diary into the new file, encrypts it with the original's key when it has
// one, and ends with OK when both are complete.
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
    QTimer *progressTimer;

    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;
};

extern TOptimizeDatabaseFrm *OptimizeDatabaseFrm;

// Shows the window over a rebuild; true when it ended with OK.
bool RunOptimizeDatabase(const QStringList &damagedTables, const QString &key);
