#include "mainwindow/MainForm.h"

#include "admin/OptimizeDatabaseForm.h"
#include "admin/PasswordProtectionForm.h"
#include "database/DatabaseList.h"
#include "database/Databases.h"
#include "platform/vcl/MessageBox.h"
#include "settings/Registry_functions.h"
#include "shell/Localization_functions.h"
#include "shell/SplashScreenForm.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/OptionsForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

TMainFrm *MainFrm = nullptr;

namespace {
QAction *command(QObject *parent, const char *name, const QString &caption)
{
    auto *action = new QAction(caption, parent);
    action->setObjectName(QLatin1String(name));
    return action;
}
} // namespace

TMainFrm::TMainFrm(QWidget *parent)
    : QMainWindow(parent)
    , dxBarButtonOpenDiary(command(this, "dxBarButtonOpenDiary", QStringLiteral("Open")))
    , dxBarButtonClose(command(this, "dxBarButtonClose", QStringLiteral("Exit")))
    , dxBarButtonOptions(command(this, "dxBarButtonOptions", QStringLiteral("Options...")))
    , dxBarButtonTipOfTheDay(command(this, "dxBarButtonTipOfTheDay", QStringLiteral("Tip of the Day")))
    , dxBarButtonPasswordProtection(
          command(this, "dxBarButtonPasswordProtection", QStringLiteral("&Password protection...")))
    , m_requestedDiary(new QLabel(this))
{
    MainFrm = this;
    setObjectName(QStringLiteral("MainFrm"));
    setWindowTitle(QStringLiteral("Quillora"));
    resize(900, 640);

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(dxBarButtonOptions);
    file->addSeparator();
    file->addAction(dxBarButtonClose);
    QMenu *tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->addAction(dxBarButtonPasswordProtection);
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(dxBarButtonTipOfTheDay);
    addAction(dxBarButtonOpenDiary);

    connect(dxBarButtonOpenDiary, &QAction::triggered, this, &TMainFrm::dxBarButtonOpenDiaryClick);
    connect(dxBarButtonClose, &QAction::triggered, this, &TMainFrm::dxBarButtonCloseClick);
    connect(dxBarButtonOptions, &QAction::triggered, this, &TMainFrm::dxBarButtonOptionsClick);
    connect(dxBarButtonTipOfTheDay, &QAction::triggered, this, &TMainFrm::dxBarButtonTipOfTheDayClick);
    connect(dxBarButtonPasswordProtection, &QAction::triggered, this,
            &TMainFrm::dxBarButtonPasswordProtectionClick);

    auto *central = new QLabel(QStringLiteral("Quillora"), this);
    central->setAlignment(Qt::AlignCenter);
    setCentralWidget(central);
    statusBar()->addWidget(m_requestedDiary, 1);
}

TMainFrm::~TMainFrm()
{
    if (MainFrm == this)
        MainFrm = nullptr;
}

void TMainFrm::FormCreate(const QString &commandLinePath)
{
    if (auto *app = vcl::Application())
        app->setMainWindow(this);
    QDir().mkpath(vcl::ProgramPath(QStringLiteral("TmpFiles")));
    if (!DatabasesDM)
        return;
    DatabasesDM->ShowOptimizeWindow = &RunOptimizeDatabase;
    connect(DatabasesDM, &TDatabasesDM::databaseOpened, this, &TMainFrm::showOpenDiary);

    if (!commandLinePath.isEmpty()) {
        DatabasesDM->OpenDatabaseFile(commandLinePath);
    } else {
        TDatabaseObject *db = ResolveDefaultDatabase(SettingsInRegistry());
        if (!DatabasesDM->FDConnection1.isConnected()) {
            if (db->isLocal() && !QFileInfo::exists(db->Database)) {
                HideSplashScreen();
                vcl::MessageBox::show(
                    GetMessageString(QStringLiteral("Database message1"), QStringLiteral("Database not found.")),
                    vcl::MsgIcon::Warning);
            } else {
                DatabasesDM->OpenDatabase(db, true, true, true);
            }
        }
    }
    showOpenDiary();
}

void TMainFrm::showOpenDiary()
{
    const bool open = DatabasesDM && DatabasesDM->FDConnection1.isConnected();
    m_requestedDiary->setText(open ? DatabasesDM->CurrentDatabasePath : QStringLiteral("No diary is open."));
    dxBarButtonPasswordProtection->setEnabled(open
                                              && (!DatabasesDM->IsServerConnection || DatabasesDM->IsAdministrator));
}

void TMainFrm::dxBarButtonPasswordProtectionClick()
{
    RunPasswordProtection(this);
}

void TMainFrm::dxBarButtonOpenDiaryClick()
{
    // While a message box or a modal prompt is up, only come to the front.
    if (vcl::MessageShowing) {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
        return;
    }
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TMainFrm::dxBarButtonCloseClick()
{
    if (auto *app = vcl::Application())
        app->terminate();
    else
        close();
}

void TMainFrm::centerOverMainWindow(QWidget *dialog) const
{
    if (isVisible())
        dialog->move(x() + (width() - dialog->width()) / 2, y() + (height() - dialog->height()) / 2);
}

void TMainFrm::dxBarButtonOptionsClick()
{
    if (!OptionsFrm)
        return;
    centerOverMainWindow(OptionsFrm);
    vcl::MessageShowing = true;
    OptionsFrm->exec();
    vcl::MessageShowing = false;
}

void TMainFrm::dxBarButtonTipOfTheDayClick()
{
}

void TMainFrm::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (auto *app = vcl::Application())
        app->terminate();
}
