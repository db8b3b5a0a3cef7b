/*
 * Collects a connection type, a server name and a database path, and keeps the three consistent
 * while the user edits them. Qt signals carry each change onward: a new path can alter the type,
 * and a new type enables or empties the server box. NewDatabaseMode has to be set before the
 * dialog is shown, since the title, the handling of the path and the kind of file dialog depend on
 * it. The OK handler closes the dialog only once its checks pass, and the entries then stay in the
 * public widgets.
 */
#include "database/ui/DatabaseConnectionForm.h"

#include "database/DatabaseList.h"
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

// Points at the dialog constructed last and goes back to null when that one is destroyed.
TDatabaseConnectionFrm *DatabaseConnectionFrm = nullptr;

namespace {

const QString LocalText = QStringLiteral("Local Connection (single user)");
const QString ServerText = QStringLiteral("Server Connection (multiuser)");
const QString Text1 = QStringLiteral("Using this dialog box you can set up a database connection propoerties. At "
                                     "first choose a connection type:");
const QString Text2 = QStringLiteral("If you've selected connection to a server, please enter a local path to the "
                                     "database file on this server.");
// Both suffixes are offered for opening unless the server type is chosen; ServerFilter leaves out
// qlrv, which the path box accepts only without a connection type.
const QString OpenFilter = QStringLiteral("Quillora databases (*.qlrn *.qlrv)");
const QString ServerFilter = QStringLiteral("Quillora databases (*.qlrn)");

// Replaces the last suffix or appends one when there is none: "diary.txt" has 9 characters and a
// suffix of 3, so left(5) gives "diary" and the result is "diary.qlrn"; "diary" gives the same.
// The comparison is case-sensitive, so "diary.QLRN" also comes back as "diary.qlrn".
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
    // A translation that already ends in a colon keeps just that one.
    if (colon && !text.endsWith(QLatin1Char(':')))
        text += QLatin1Char(':');
    return text;
}

} // namespace

TDatabaseConnectionFrm::TDatabaseConnectionFrm(QWidget *parent)
    : TDialogForm(parent, 20, false)
{
    setObjectName(QStringLiteral("DatabaseConnectionFrm"));
    setWindowTitle(QStringLiteral("Database Connection"));
    introLabel = Named(new QLabel(Text1), "Label1");
    introLabel->setWordWrap(true);
    connectionTypeLabel = Named(new QLabel(QStringLiteral("Connection Type:")), "cxLabel1");
    connectionTypeComboBox = Named(new QComboBox, "cxComboBox4");
    connectionTypeComboBox->addItems({LocalText, ServerText});
    // Adding items to an empty combo box selects the first, so the selection is taken back here.
    // It happens before the signals are connected, and therefore no handler runs during
    // construction.
    connectionTypeComboBox->setCurrentIndex(-1);
    serverLabel = Named(new QLabel(QStringLiteral("Server:")), "Label2");
    serverButtonEdit = Named(new QLineEdit, "cxButtonEdit1");
    databaseFileLabel = Named(new QLabel(QStringLiteral("Database File:")), "cxLabel2");
    databasePathButtonEdit = Named(new QLineEdit, "cxButtonEdit2");
    pathButton = new QToolButton;
    pathButton->setText(QStringLiteral("..."));
    serverPathNoteLabel = Named(new QLabel(Text2), "cxLabel3");
    serverPathNoteLabel->setWordWrap(true);
    okButton = Named(new QPushButton(QStringLiteral("OK")), "cxButton1");
    okButton->setDefault(true);
    cancelButton = Named(new QPushButton(QStringLiteral("Cancel")), "cxButton2");

    auto *grid = new QGridLayout(this);
    grid->addWidget(introLabel, 0, 0, 1, 3);
    grid->addWidget(connectionTypeLabel, 1, 0);
    grid->addWidget(connectionTypeComboBox, 1, 1, 1, 2);
    grid->addWidget(serverLabel, 2, 0);
    grid->addWidget(serverButtonEdit, 2, 1, 1, 2);
    grid->addWidget(databaseFileLabel, 3, 0);
    grid->addWidget(databasePathButtonEdit, 3, 1);
    grid->addWidget(pathButton, 3, 2);
    grid->addWidget(serverPathNoteLabel, 4, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    grid->addLayout(buttons, 5, 0, 1, 3);
    resize(460, 260);

    connect(connectionTypeComboBox, &QComboBox::currentIndexChanged, this, [this] { cxComboBox4PropertiesChange(); });
    connect(databasePathButtonEdit, &QLineEdit::textChanged, this, [this] { cxButtonEdit2PropertiesChange(); });
    connect(pathButton, &QToolButton::clicked, this, [this] { cxButtonEdit2PropertiesButtonClick(); });
    connect(okButton, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    ApplyFormColor();
    DatabaseConnectionFrm = this;
}

TDatabaseConnectionFrm::~TDatabaseConnectionFrm()
{
    // A second dialog may have taken over the global pointer meanwhile; only the dialog it still
    // names may reset it.
    if (DatabaseConnectionFrm == this)
        DatabaseConnectionFrm = nullptr;
}

int TDatabaseConnectionFrm::HelpTopic() const
{
    // The selections 0 and -1 share topic 20, the number also given to the base class in the
    // constructor.
    return connectionTypeComboBox->currentIndex() == 1 ? 34 : 20;
}

void TDatabaseConnectionFrm::ApplyLanguage()
{
    setWindowTitle(NewDatabaseMode ? translated("Databases", "New Database", "New Database")
                                   : translated("Databases", "Database Connection", "Database Connection"));
    introLabel->setText(translated("Databases", "Database Connection text1", Text1.toUtf8().constData()));
    serverPathNoteLabel->setText(translated("Databases", "Database Connection text2", Text2.toUtf8().constData()));
    connectionTypeLabel->setText(translated("Databases", "Connection Type", "Connection Type", true));
    const int index = connectionTypeComboBox->currentIndex();
    // Lives to the end of the function, so that relabelling the items and restoring the index
    // cannot run cxComboBox4PropertiesChange, which might clear the server box. The items are
    // renamed in place because other methods test their positions, 0 and 1.
    const QSignalBlocker blocker(connectionTypeComboBox);
    connectionTypeComboBox->setItemText(
        0, translated("Databases", "Local Connection type", "Local Connection (single user)"));
    connectionTypeComboBox->setItemText(
        1, translated("Databases", "Server Connection type", "Server Connection (multiuser)"));
    connectionTypeComboBox->setCurrentIndex(index);
    serverLabel->setText(translated("Databases", "Server", "Server", true));
    databaseFileLabel->setText(translated("Databases", "Database File", "Database File", true));
    okButton->setText(translated("Buttons", "OK", "OK"));
    cancelButton->setText(translated("Buttons", "Cancel", "Cancel"));
}

// The texts are set here and not in the constructor because NewDatabaseMode, which selects the
// title, is a field the owner sets afterwards. The type handler is called by hand since the
// initial -1 was set before its signal was connected, leaving the server box enabled until now.
void TDatabaseConnectionFrm::showEvent(QShowEvent *event)
{
    ApplyLanguage();
    cxComboBox4PropertiesChange();
    QDialog::showEvent(event);
}

void TDatabaseConnectionFrm::cxComboBox4PropertiesChange()
{
    const bool server = connectionTypeComboBox->currentIndex() == 1;
    serverButtonEdit->setEnabled(server);
    // A server name typed earlier must not survive a switch to local or to no type.
    if (!server)
        serverButtonEdit->clear();
}

void TDatabaseConnectionFrm::cxButtonEdit2PropertiesChange()
{
    const QString path = databasePathButtonEdit->text();
    // Lower-casing makes "OLD.QLRV" count as the old format too.
    const bool oldFormat = QFileInfo(path).suffix().toLower() == QLatin1String("qlrv");
    if (NewDatabaseMode) {
        // The 5 characters cut are the dot and the suffix: "old.qlrv" has 9 - 1 = 8, left(3) is
        // "old", and the box then holds "old.qlrn". setText emits textChanged and enters this
        // method again, but the new suffix no longer matches, so it ends there.
        if (oldFormat)
            databasePathButtonEdit->setText(path.left(path.size() - 5) + QStringLiteral(".qlrn"));
        return;
    }
    if (!path.isEmpty() && oldFormat) {
        // Emits the index change, so cxComboBox4PropertiesChange also disables and clears the
        // server box. The type stays locked until the path names something else.
        connectionTypeComboBox->setCurrentIndex(-1);
        connectionTypeComboBox->setEnabled(false);
        return;
    }
    connectionTypeComboBox->setEnabled(true);
    // Coming from an old-format path, or from the untouched initial state, the type becomes local;
    // a choice already made is kept.
    if (connectionTypeComboBox->currentIndex() < 0)
        connectionTypeComboBox->setCurrentIndex(0);
}

// The suffix is settled before the existence test, so the question concerns the file that would
// really be used. fileName is changed in the caller even when the answer is false.
bool TDatabaseConnectionFrm::AcceptNewDatabaseName(QString &fileName)
{
    fileName = withDiaryExtension(fileName);
    if (!QFileInfo::exists(fileName))
        return true;
    QString text = GetMessageString(QStringLiteral("Database message8"),
                                    QStringLiteral("File %s already exists.\n\rDo you want to replace it?"));
    // A translation without the placeholder would ask about a file without naming it, so the
    // English text takes its place.
    if (!text.contains(QLatin1String("%s")))
        text = QStringLiteral("File %s already exists.\n\rDo you want to replace it?");
    text.replace(QStringLiteral("%s"), fileName);
    return vcl::MessageBox::show(text, vcl::MsgIcon::Warning, vcl::MsgButtons::YesNo) == vcl::MsgResult::Yes;
}

void TDatabaseConnectionFrm::cxButtonEdit2PropertiesButtonClick()
{
    // The earlier value is put back at the end instead of false, because the flag may already have
    // been raised by someone else.
    const bool wasShowing = vcl::MessageShowing;
    vcl::MessageShowing = true;
    if (NewDatabaseMode) {
        QFileDialog dialog(this, QString(), databasePathButtonEdit->text(), ServerFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Qt's own question would test the name before the suffix is forced and could ask about a
        // different file; AcceptNewDatabaseName asks instead.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // A refused replacement opens the same dialog again; cancelling leaves the loop with the
        // path box unchanged.
        while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            QString name = dialog.selectedFiles().first();
            if (AcceptNewDatabaseName(name)) {
                // A file that exists at this point was agreed to in AcceptNewDatabaseName. For a
                // fresh name the field is emptied, so consent given for an earlier choice does not
                // linger.
                ConfirmedReplacePath = QFileInfo::exists(name) ? name : QString();
                databasePathButtonEdit->setText(name);
                break;
            }
        }
    } else {
        const int type = connectionTypeComboBox->currentIndex();
        const QString filter = type == 1 ? ServerFilter : OpenFilter;
        const QString name = QFileDialog::getOpenFileName(this, QString(), databasePathButtonEdit->text(), filter);
        // Cancelling returns an empty name, which must not wipe the path already entered.
        if (!name.isEmpty())
            databasePathButtonEdit->setText(name);
    }
    vcl::MessageShowing = wasShowing;
}

void TDatabaseConnectionFrm::cxButton1Click()
{
    // Blanks alone count as empty, though the text itself is left untrimmed. Each failed check
    // puts the focus on the box concerned and keeps the dialog open.
    if (databasePathButtonEdit->text().trimmed().isEmpty()) {
        vcl::MessageBox::show(
            GetMessageString(QStringLiteral("Database message16"), QStringLiteral("Please enter the Database Path.")),
            vcl::MsgIcon::Warning);
        databasePathButtonEdit->setFocus();
        return;
    }
    // The server name matters for type 1 alone; a local file and an old-format file, at -1, pass
    // without one.
    if (connectionTypeComboBox->currentIndex() == 1 && serverButtonEdit->text().trimmed().isEmpty()) {
        vcl::MessageBox::show(
            GetMessageString(QStringLiteral("Database message17"), QStringLiteral("Please enter the Server name.")),
            vcl::MsgIcon::Warning);
        serverButtonEdit->setFocus();
        return;
    }
    if (RefuseListSeparator(databasePathButtonEdit->text())) {
        databasePathButtonEdit->setFocus();
        return;
    }
    if (connectionTypeComboBox->currentIndex() == 1 && RefuseListSeparator(serverButtonEdit->text())) {
        serverButtonEdit->setFocus();
        return;
    }
    accept();
}
