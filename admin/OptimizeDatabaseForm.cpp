#include "admin/OptimizeDatabaseForm.h"

#include "database/Databases.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/MessageBox.h"
#include "shell/Localization_functions.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

TOptimizeDatabaseFrm *OptimizeDatabaseFrm = nullptr;

TOptimizeDatabaseFrm::TOptimizeDatabaseFrm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , Label1(new QLabel(this))
    , Label2(new QLabel(this))
    , cxProgressBar1(new QProgressBar(this))
    , Timer1(new QTimer(this))
{
    OptimizeDatabaseFrm = this;
    setObjectName(QStringLiteral("OptimizeDatabaseFrm"));
    const QString caption
        = GetLanguageString(QStringLiteral("Backup and Restore"), QStringLiteral("Optimizing Database"),
                            QStringLiteral("Optimizing Database"));
    setWindowTitle(caption);
    Label1->setText(caption + QStringLiteral("..."));
    Label2->setText(GetLanguageString(QStringLiteral("Backup and Restore"), QStringLiteral("Please wait"),
                                      QStringLiteral("Please wait"))
                    + QLatin1Char('.'));
    cxProgressBar1->setTextVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(cxProgressBar1);
    resize(360, 110);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TOptimizeDatabaseFrm::Timer1Timer);
}

TOptimizeDatabaseFrm::~TOptimizeDatabaseFrm()
{
    if (OptimizeDatabaseFrm == this)
        OptimizeDatabaseFrm = nullptr;
}

void TOptimizeDatabaseFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Timer1->start();
}

void TOptimizeDatabaseFrm::Timer1Timer()
{
    if (!isVisible())
        return;
    Timer1->stop();
    QCoreApplication::processEvents();
    DatabasesDM->CopyProgress = [this](int position, int maximum) {
        cxProgressBar1->setMaximum(maximum);
        cxProgressBar1->setValue(position);
        cxProgressBar1->repaint();
    };
    try {
        DatabasesDM->CopyDatabaseContent(DamagedTables);
        DatabasesDM->CopyProgress = nullptr;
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
