#include "database/ui/DatabaseConnectionForm.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "shell/Localization_functions.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

TDatabaseConnectionFrm *DatabaseConnectionFrm = nullptr;

namespace {

const QString LocalText = QStringLiteral("Local Connection (single user)");
const QString ServerText = QStringLiteral("Server Connection (multiuser)");
const QString Text1 = QStringLiteral("Using this dialog box you can set up a database connection propoerties. At "
                                     "first choose a connection type:");
const QString Text2 = QStringLiteral("If you've selected connection to a server, please enter a local path to the "
                                     "database file on this server.");
const QString OpenFilter = QStringLiteral("Quillora databases (*.qlrn *.qlrv)");
const QString ServerFilter = QStringLiteral("Quillora databases (*.qlrn)");

QString withDiaryExtension(const QString &name)
{
    const QFileInfo info(name);
    if (info.suffix() == QLatin1String("qlrn"))
        return name;
    const QString base = info.suffix().isEmpty() ? name : name.left(name.size() - info.suffix().size() - 1);
    return base + QStringLiteral(".qlrn");
}

QString translated(const char *section, const char *key, const char *english, bool colon = false)
{
    QString text = GetLanguageString(QLatin1String(section), QLatin1String(key), QLatin1String(english));
    if (colon && !text.endsWith(QLatin1Char(':')))
        text += QLatin1Char(':');
    return text;
}

} // namespace

TDatabaseConnectionFrm::TDatabaseConnectionFrm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DatabaseConnectionFrm"));
    setWindowTitle(QStringLiteral("Database Connection"));
    Label1 = new QLabel(Text1);
    Label1->setWordWrap(true);
    cxLabel1 = new QLabel(QStringLiteral("Connection Type:"));
    cxComboBox4 = new QComboBox;
    cxComboBox4->addItems({LocalText, ServerText});
    cxComboBox4->setCurrentIndex(-1);
    Label2 = new QLabel(QStringLiteral("Server:"));
    cxButtonEdit1 = new QLineEdit;
    cxButtonEdit1->setObjectName(QStringLiteral("cxButtonEdit1"));
    cxLabel2 = new QLabel(QStringLiteral("Database File:"));
    cxButtonEdit2 = new QLineEdit;
    cxButtonEdit2->setObjectName(QStringLiteral("cxButtonEdit2"));
    pathButton = new QToolButton;
    pathButton->setText(QStringLiteral("..."));
    cxLabel3 = new QLabel(Text2);
    cxLabel3->setWordWrap(true);
    cxButton1 = new QPushButton(QStringLiteral("OK"));
    cxButton1->setDefault(true);
    cxButton2 = new QPushButton(QStringLiteral("Cancel"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0, 1, 3);
    grid->addWidget(cxLabel1, 1, 0);
    grid->addWidget(cxComboBox4, 1, 1, 1, 2);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(cxButtonEdit1, 2, 1, 1, 2);
    grid->addWidget(cxLabel2, 3, 0);
    grid->addWidget(cxButtonEdit2, 3, 1);
    grid->addWidget(pathButton, 3, 2);
    grid->addWidget(cxLabel3, 4, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    grid->addLayout(buttons, 5, 0, 1, 3);
    resize(460, 260);

    connect(cxComboBox4, &QComboBox::currentIndexChanged, this, [this] { cxComboBox4PropertiesChange(); });
    connect(cxButtonEdit2, &QLineEdit::textChanged, this, [this] { cxButtonEdit2PropertiesChange(); });
    connect(pathButton, &QToolButton::clicked, this, [this] { cxButtonEdit2PropertiesButtonClick(); });
    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    ApplyFormColor();
    DatabaseConnectionFrm = this;
}

TDatabaseConnectionFrm::~TDatabaseConnectionFrm()
{
    if (DatabaseConnectionFrm == this)
        DatabaseConnectionFrm = nullptr;
}

void TDatabaseConnectionFrm::ApplyFormColor()
{
    setAutoFillBackground(true);
}

void TDatabaseConnectionFrm::ApplyLanguage()
{
    setWindowTitle(NewDatabaseMode ? translated("Databases", "New Database", "New Database")
                                   : translated("Databases", "Database Connection", "Database Connection"));
    Label1->setText(translated("Databases", "Database Connection text1", Text1.toUtf8().constData()));
    cxLabel3->setText(translated("Databases", "Database Connection text2", Text2.toUtf8().constData()));
    cxLabel1->setText(translated("Databases", "Connection Type", "Connection Type", true));
    const int index = cxComboBox4->currentIndex();
    const QSignalBlocker blocker(cxComboBox4);
    cxComboBox4->setItemText(0, translated("Databases", "Local Connection type", "Local Connection (single user)"));
    cxComboBox4->setItemText(1, translated("Databases", "Server Connection type", "Server Connection (multiuser)"));
    cxComboBox4->setCurrentIndex(index);
    Label2->setText(translated("Databases", "Server", "Server", true));
    cxLabel2->setText(translated("Databases", "Database File", "Database File", true));
    cxButton1->setText(translated("Buttons", "OK", "OK"));
    cxButton2->setText(translated("Buttons", "Cancel", "Cancel"));
}

void TDatabaseConnectionFrm::showEvent(QShowEvent *event)
{
    ApplyLanguage();
    cxComboBox4PropertiesChange();
    QDialog::showEvent(event);
}

void TDatabaseConnectionFrm::cxComboBox4PropertiesChange()
{
    const bool server = cxComboBox4->currentIndex() == 1;
    cxButtonEdit1->setEnabled(server);
    if (!server)
        cxButtonEdit1->clear();
}

void TDatabaseConnectionFrm::cxButtonEdit2PropertiesChange()
{
    const QString path = cxButtonEdit2->text();
    const bool oldFormat = QFileInfo(path).suffix().toLower() == QLatin1String("qlrv");
    if (NewDatabaseMode) {
        if (oldFormat)
            cxButtonEdit2->setText(path.left(path.size() - 5) + QStringLiteral(".qlrn"));
        return;
    }
    if (!path.isEmpty() && oldFormat) {
        cxComboBox4->setCurrentIndex(-1);
        cxComboBox4->setEnabled(false);
        return;
    }
    cxComboBox4->setEnabled(true);
    if (cxComboBox4->currentIndex() < 0)
        cxComboBox4->setCurrentIndex(0);
}

bool TDatabaseConnectionFrm::AcceptNewDatabaseName(QString &fileName)
{
    fileName = withDiaryExtension(fileName);
    if (!QFileInfo::exists(fileName))
        return true;
    QString text = GetMessageString(QStringLiteral("Database message8"),
                                    QStringLiteral("File %s already exists.\n\rDo you want to replace it?"));
    if (!text.contains(QLatin1String("%s")))
        text = QStringLiteral("File %s already exists.\n\rDo you want to replace it?");
    text.replace(QStringLiteral("%s"), fileName);
    return vcl::MessageBox::show(text, vcl::MsgIcon::Warning, vcl::MsgButtons::YesNo) == vcl::MsgResult::Yes;
}

void TDatabaseConnectionFrm::cxButtonEdit2PropertiesButtonClick()
{
    const bool wasShowing = vcl::MessageShowing;
    vcl::MessageShowing = true;
    if (NewDatabaseMode) {
        QFileDialog dialog(this, QString(), cxButtonEdit2->text(), ServerFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            QString name = dialog.selectedFiles().first();
            if (AcceptNewDatabaseName(name)) {
                cxButtonEdit2->setText(name);
                break;
            }
        }
    } else {
        const int type = cxComboBox4->currentIndex();
        const QString filter = type == 1 ? ServerFilter : OpenFilter;
        const QString name = QFileDialog::getOpenFileName(this, QString(), cxButtonEdit2->text(), filter);
        if (!name.isEmpty())
            cxButtonEdit2->setText(name);
    }
    vcl::MessageShowing = wasShowing;
}

void TDatabaseConnectionFrm::cxButton1Click()
{
    if (cxButtonEdit2->text().trimmed().isEmpty()) {
        vcl::MessageBox::show(
            GetMessageString(QStringLiteral("Database message16"), QStringLiteral("Please enter the Database Path.")),
            vcl::MsgIcon::Warning);
        cxButtonEdit2->setFocus();
        return;
    }
    if (cxComboBox4->currentIndex() == 1 && cxButtonEdit1->text().trimmed().isEmpty()) {
        vcl::MessageBox::show(
            GetMessageString(QStringLiteral("Database message17"), QStringLiteral("Please enter the Server name.")),
            vcl::MsgIcon::Warning);
        cxButtonEdit1->setFocus();
        return;
    }
    accept();
}
