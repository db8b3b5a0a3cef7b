#include "admin/OptimizeDatabaseForm.h"

#include "database/DatabaseEncryption.h"
#include "database/Databases.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/MessageBox.h"
#include "shell/DialogForms.h"
#include "shell/Localization_functions.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

TOptimizeDatabaseFrm *OptimizeDatabaseFrm = nullptr;

TOptimizeDatabaseFrm::TOptimizeDatabaseFrm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , captionLabel(Named(new QLabel(this), "Label1"))
    , pleaseWaitLabel(Named(new QLabel(this), "Label2"))
    , progressBar(Named(new QProgressBar(this), "cxProgressBar1"))
    , progressTimer(Named(new QTimer(this), "Timer1"))
{
    OptimizeDatabaseFrm = this;
    setObjectName(QStringLiteral("OptimizeDatabaseFrm"));
    const QString caption
        = GetLanguageString(QStringLiteral("Backup and Restore"), QStringLiteral("Optimizing Database"),
                            QStringLiteral("Optimizing Database"));
    setWindowTitle(caption);
    captionLabel->setText(caption + QStringLiteral("..."));
    pleaseWaitLabel->setText(GetLanguageString(QStringLiteral("Backup and Restore"), QStringLiteral("Please wait"),
                                               QStringLiteral("Please wait"))
                             + QLatin1Char('.'));
    progressBar->setTextVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(captionLabel);
    layout->addWidget(pleaseWaitLabel);
    layout->addWidget(progressBar);
    resize(360, 110);
    progressTimer->setInterval(500);
    connect(progressTimer, &QTimer::timeout, this, &TOptimizeDatabaseFrm::Timer1Timer);
}

TOptimizeDatabaseFrm::~TOptimizeDatabaseFrm()
{
    if (OptimizeDatabaseFrm == this)
        OptimizeDatabaseFrm = nullptr;
}

void TOptimizeDatabaseFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    progressTimer->start();
}

void TOptimizeDatabaseFrm::Timer1Timer()
{
    if (!isVisible())
        return;
    progressTimer->stop();
    QCoreApplication::processEvents();
    DatabasesDM->CopyProgress = [this](int position, int maximum) {
        progressBar->setMaximum(maximum);
        progressBar->setValue(position);
        progressBar->repaint();
    };
    try {
        DatabasesDM->CopyDatabaseContent(DamagedTables);
        DatabasesDM->CopyProgress = nullptr;
        // The rebuilt diary takes the original's place only encrypted as it was.
        EncryptRebuiltDatabase(*DatabasesDM, EncryptionKey, [this](const CryptProgress &progress) {
            progressBar->setMaximum(int(qBound(qint64(0), progress.pages, qint64(INT_MAX))));
            progressBar->setValue(int(qBound(qint64(0), progress.page, progress.pages)));
        });
        accept();
    } catch (const vcl::Exception &e) {
        // The copy failed: the window ends without OK, so the damaged diary stays in place.
        DatabasesDM->CopyProgress = nullptr;
        vcl::MessageBox::show(e.message(), vcl::MsgIcon::Error);
        reject();
    }
}

bool RunOptimizeDatabase(const QStringList &damagedTables, const QString &key)
{
    TOptimizeDatabaseFrm window;
    window.DamagedTables = damagedTables;
    window.EncryptionKey = key;
    return window.exec() == QDialog::Accepted;
}
