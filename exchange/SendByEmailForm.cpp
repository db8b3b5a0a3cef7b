/*
 * Mails the chosen diary entries as RTF attachments over SMTP. Showing the dialog fills the boxes
 * from the mail settings, and finishing it writes them back and saves them. A click on Send checks
 * the boxes, writes the entries into a temporary folder and passes the paths to
 * SendEntriesByEmail, which blocks until the exchange with the server is over and logs its stages.
 * Success closes the dialog; failure leaves it open with the log in view. The global pointer
 * SendByEmailFrm marks the living dialog and is shared by the command, the colour callbacks and
 * the destructor.
 */
#include "exchange/SendByEmailForm.h"

#include "database/Databases.h"
#include "exchange/ExportFiles.h"
#include "exchange/SelectedEntries.h"
#include "platform/fb/Fb.h"
#include "platform/net/Smtp.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "settings/OptionsForm.h"
#include "settings/Registry_functions.h"
#include "settings/SmallGroups.h"
#include "shell/ColorScheme.h"
#include "shell/Localization_functions.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QVBoxLayout>

// Set by the constructor and reset by the destructor; SendByEmailCommand creates a dialog only
// while it is null.
TSendByEmailFrm *SendByEmailFrm = nullptr;

namespace {

constexpr int HelpTopicSendByEmail = 28;

const char *const IntroductionText = "Using this dialog box  you can send your diary entry by Email. Just fill all "
                                     "necessary options below and click the \"Send\" button.";

QString text(const char *section, const char *key, const char *english)
{
    return GetLanguageString(QLatin1String(section), QLatin1String(key), QLatin1String(english));
}

// The key doubles as the English wording, so it has to be text fit to appear in the log.
QString notification(const char *key)
{
    return text("Email Notifications", key, key);
}

QLineEdit *textEdit(QWidget *parent, const char *name)
{
    return Named(new QLineEdit(parent), name);
}

void warn(const char *key, const char *english)
{
    vcl::MessageBox::show(GetMessageString(QLatin1String(key), QLatin1String(english)), vcl::MsgIcon::Warning);
}

} // namespace

// The widgets are children of the dialog, so Qt deletes them with it. They start with English
// texts, which ApplyLanguage replaces at the end when there is a language file.
TSendByEmailFrm::TSendByEmailFrm(QWidget *parent)
    : TDialogForm(parent, HelpTopicSendByEmail, true)
    , introductionLabel(Named(new QLabel(QLatin1String(IntroductionText), this), "introductionLabel"))
    , serverLabel(Named(new QLabel(QStringLiteral("SMTP Server:"), this), "serverLabel"))
    , serverTextEdit(textEdit(this, "cxTextEdit2"))
    , portLabel(Named(new QLabel(QStringLiteral("Port:"), this), "portLabel"))
    , portSpinEdit(Named(new QSpinBox(this), "cxSpinEdit13"))
    , userNameLabel(Named(new QLabel(QStringLiteral("User Name:"), this), "userNameLabel"))
    , userNameTextEdit(textEdit(this, "cxTextEdit3"))
    , passwordLabel(Named(new QLabel(QStringLiteral("Password:"), this), "passwordLabel"))
    , passwordTextEdit(textEdit(this, "cxTextEdit4"))
    , fromAddressLabel(Named(new QLabel(QStringLiteral("From address:"), this), "fromAddressLabel"))
    , fromAddressTextEdit(textEdit(this, "cxTextEdit5"))
    , toAddressLabel(Named(new QLabel(QStringLiteral("To address:"), this), "toAddressLabel"))
    , toAddressTextEdit(textEdit(this, "cxTextEdit6"))
    , authenticationCheckBox(
          Named(new QCheckBox(QStringLiteral("Server requires authentication"), this), "cxCheckBox11"))
    , secureConnectionCheckBox(
          Named(new QCheckBox(QStringLiteral("Server requires a secure connection (SSL)"), this), "cxCheckBox75"))
    , rememberPasswordCheckBox(Named(new QCheckBox(QStringLiteral("Remember password"), this), "cxCheckBox1"))
    , logMemo(Named(new QPlainTextEdit(this), "cxMemo1"))
    , sendButton(Named(new QPushButton(QStringLiteral("Send"), this), "cxButton1"))
    , closeButton(Named(new QPushButton(QStringLiteral("Close"), this), "cxButton2"))
{
    // Has to be set before RegisterFormColor, whose callbacks reach the dialog through this
    // pointer.
    SendByEmailFrm = this;
    setObjectName(QStringLiteral("SendByEmailFrm"));
    // With this attribute exec() deletes the dialog before it returns, so the destructor has run
    // and the global pointer is null again afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Send by Email"));
    introductionLabel->setWordWrap(true);
    portSpinEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // The spin box clamps what it is given: a stored port of 0 would show as 1 and be saved as 1
    // when the dialog is finished.
    portSpinEdit->setRange(1, 65535);
    passwordTextEdit->setEchoMode(QLineEdit::Password);
    logMemo->setReadOnly(true);
    sendButton->setDefault(true);
    // Lets a mnemonic in a label, such as one from a translation, move the focus to the box beside
    // it.
    for (const auto &[label, box] : {std::pair<QLabel *, QWidget *>{serverLabel, serverTextEdit},
                                     {portLabel, portSpinEdit},
                                     {userNameLabel, userNameTextEdit},
                                     {passwordLabel, passwordTextEdit},
                                     {fromAddressLabel, fromAddressTextEdit},
                                     {toAddressLabel, toAddressTextEdit}})
        label->setBuddy(box);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(introductionLabel);
    auto *grid = new QGridLayout;
    grid->addWidget(serverLabel, 0, 0);
    grid->addWidget(serverTextEdit, 0, 1);
    grid->addWidget(portLabel, 0, 2);
    grid->addWidget(portSpinEdit, 0, 3);
    grid->addWidget(userNameLabel, 1, 0);
    // The first row has four cells, for server and port; the boxes below span three columns to end
    // flush with it.
    grid->addWidget(userNameTextEdit, 1, 1, 1, 3);
    grid->addWidget(passwordLabel, 2, 0);
    grid->addWidget(passwordTextEdit, 2, 1, 1, 3);
    grid->addWidget(fromAddressLabel, 3, 0);
    grid->addWidget(fromAddressTextEdit, 3, 1, 1, 3);
    grid->addWidget(toAddressLabel, 4, 0);
    grid->addWidget(toAddressTextEdit, 4, 1, 1, 3);
    // The server box takes the spare width, so the port box stays narrow.
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addWidget(authenticationCheckBox);
    layout->addWidget(secureConnectionCheckBox);
    layout->addWidget(rememberPasswordCheckBox);
    // The stretch factor gives the log the extra height when the dialog grows.
    layout->addWidget(logMemo, 1);
    layout->addLayout(DialogButtonRow({sendButton, closeButton}));
    resize(460, 480);

    connect(sendButton, &QPushButton::clicked, this, &TSendByEmailFrm::sendSelectedEntries);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    // FormCreate
    vcl::MessageShowing = true;
    // Both callbacks look the dialog up through the global pointer, and the second needs it to be
    // set. The registration must therefore end with the dialog, which the destructor sees to.
    RegisterFormColor(
        QStringLiteral("TSendByEmailFrm"), [] { return static_cast<QWidget *>(SendByEmailFrm); },
        [] { SendByEmailFrm->ApplyFormColor(); });
    ApplyFormColor();
    SetButtonGlyph(sendButton, QStyle::SP_DialogYesButton);
    SetButtonGlyph(closeButton, QStyle::SP_DialogCloseButton);
    ApplyLanguage();
}

TSendByEmailFrm::~TSendByEmailFrm()
{
    passwordTextEdit->clear();
    // Only the dialog the pointer refers to undoes the registration; otherwise deleting an earlier
    // one would take away the entry of its successor.
    if (SendByEmailFrm == this) {
        SendByEmailFrm = nullptr;
        UnregisterFormColor(QStringLiteral("TSendByEmailFrm"));
    }
}

// Returns a reference, so done() changes the very object that showEvent() reads the next time. The
// static one lives until the program ends and so outlasts a single dialog.
settings::EmailSettings &TSendByEmailFrm::emailSettings()
{
    // Without the options form (a test of the dialog alone) the dialog keeps
    // the settings of the run itself.
    static settings::EmailSettings own;
    return OptionsFrm ? OptionsFrm->Email : own;
}

void TSendByEmailFrm::ApplyLanguage()
{
    // Without a language file the English texts set by the constructor stand.
    if (!LanguageFile())
        return;
    setWindowTitle(text("Toolbars", "Send by Email", "Send by Email"));
    sendButton->setText(text("Buttons", "Send", "Send"));
    closeButton->setText(text("Buttons", "Close", "Close"));
    introductionLabel->setText(text("Email Notifications", "Send by Email text", IntroductionText));
    // The keys carry no colon; it is added after the lookup, so translations need none either.
    serverLabel->setText(AddColon(text("Options", "SMTP Server", "SMTP Server")));
    portLabel->setText(AddColon(text("Options", "Port", "Port")));
    userNameLabel->setText(AddColon(text("Common", "User Name", "User Name")));
    passwordLabel->setText(AddColon(text("Common", "Password", "Password")));
    fromAddressLabel->setText(AddColon(text("Options", "From address", "From address")));
    toAddressLabel->setText(AddColon(text("Options", "To address", "To address")));
    authenticationCheckBox->setText(
        text("Options", "Server requires authentication", "Server requires authentication"));
    secureConnectionCheckBox->setText(
        text("Options", "Server requires a secure connection (SSL)", "Server requires a secure connection (SSL)"));
    rememberPasswordCheckBox->setText(text("Email Notifications", "Remember password", "Remember password"));
}

// FormShow
void TSendByEmailFrm::showEvent(QShowEvent *event)
{
    const settings::EmailSettings &email = emailSettings();
    serverTextEdit->setText(email.Host);
    portSpinEdit->setValue(email.Port);
    userNameTextEdit->setText(email.UserID);
    // Unless it is to be remembered, the password starts blank and has to be typed again before
    // sending.
    passwordTextEdit->setText(email.RememberPassword ? email.UserPassword : QString());
    fromAddressTextEdit->setText(email.FromAddress);
    toAddressTextEdit->setText(email.ToAddress);
    authenticationCheckBox->setChecked(email.Authentication);
    secureConnectionCheckBox->setChecked(email.SSLConnection);
    rememberPasswordCheckBox->setChecked(email.RememberPassword);
    logMemo->clear();
    TDialogForm::showEvent(event);
}

// FormClose: the settings take the boxes, whether anything was sent or not.
void TSendByEmailFrm::done(int result)
{
    // Both accept() and reject() end up here, so this one place covers sending, the Close button
    // and Escape. The boxes are read before the base class finishes the dialog.
    settings::EmailSettings &email = emailSettings();
    email.Host = serverTextEdit->text();
    email.Port = portSpinEdit->value();
    email.UserID = userNameTextEdit->text();
    email.FromAddress = fromAddressTextEdit->text();
    email.ToAddress = toAddressTextEdit->text();
    email.Authentication = authenticationCheckBox->isChecked();
    email.SSLConnection = secureConnectionCheckBox->isChecked();
    email.RememberPassword = rememberPasswordCheckBox->isChecked();
    // Relies on RememberPassword having been taken from its box just above. With the box unticked,
    // an empty text replaces a password stored earlier.
    email.UserPassword = email.RememberPassword ? passwordTextEdit->text() : QString();
    SaveEmailSettings(SettingsInRegistry(), email);
    TDialogForm::done(result);
}

void TSendByEmailFrm::log(const QString &line)
{
    logMemo->appendPlainText(line);
    // The exchange blocks the event loop: the line shows at once.
    logMemo->repaint();
}

void TSendByEmailFrm::sendSelectedEntries()
{
    // All five texts are required, user name and password even with authentication unticked, and
    // spaces alone count as empty. The first empty box ends the click with a single warning.
    for (const QLineEdit *box :
         {serverTextEdit, userNameTextEdit, passwordTextEdit, fromAddressTextEdit, toAddressTextEdit}) {
        if (box->text().trimmed().isEmpty()) {
            warn("Email message1", "Please fill all Email settings.");
            return;
        }
    }
    // The attachments live in a folder of this user's alone, gone at the end of the click.
    QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QStringLiteral("quillora-mail-XXXXXX")));
    QStringList files;
    // A folder that could not be created leaves the list empty, which leads to the same warning as
    // entries that gave no file.
    if (folder.isValid()) {
        // An entry that yields no file is passed over without a message: of three selected entries
        // with one damaged document, two are attached and the mail still goes out.
        for (const QString &id : SelectedEntryIds())
            SaveEntryAsRtfFile(folder.path(), id, files);
    }
    if (files.isEmpty()) {
        warn("Application message10", "Cannot create file.");
        return;
    }
    // The paths point into the temporary folder, which exists until this function returns, so
    // sending has to finish within it. accept() leads to done(), which saves the settings.
    if (SendEntriesByEmail(QStringLiteral("Quillora"), files))
        accept();
}

// The path is added at the very end and every earlier exit leaves the list alone, so an entry is
// attached whole or not at all.
void TSendByEmailFrm::SaveEntryAsRtfFile(const QString &folder, const QString &entryId, QStringList &fileList)
{
    bool isNumber = false;
    const qint64 id = entryId.toLongLong(&isNumber);
    // toLongLong returns 0 for text that is no number, so the flag is needed to tell that from a
    // real ID.
    if (!isNumber || !DatabasesDM)
        return;
    QDate date;
    QByteArray document;
    try {
        fb::Statement query(DatabasesDM->connection.readTransaction,
                            QStringLiteral("Select Diary_Date, Diary_Data from Diary where ID = :ID"));
        query.setParam(QStringLiteral("ID"), id);
        query.open();
        // No row means that the entry is not in the diary, so there is nothing to attach.
        if (!query.next())
            return;
        // A NULL Diary_Date becomes an invalid QDate, which is passed on to the file naming as it
        // is.
        date = query.value(0).toDateTime().date();
        document = query.value(1).toByteArray();
        query.close();
    } catch (const vcl::Exception &) {
        // A database error costs this one entry; the loop in the caller goes on with the next.
        return;
    }
    QByteArray rtf;
    try {
        rtf = RtfExportBytes(document);
    } catch (const vcl::Exception &) {
        return; // a damaged document gives no file
    }
    QFile file;
    QString error;
    // The file comes back open for writing, under a name built from the date; fileName() later
    // tells which name was chosen.
    if (!CreateDateNamedFile(folder, date, QStringLiteral(".rtf"), file, error))
        return;
    // write() may only fill the buffer of QFile, so a full disk can first show in flush(). Both
    // have to succeed.
    const bool written = file.write(rtf) == rtf.size() && file.flush();
    file.close();
    if (!written) {
        // Takes away what was written of an incomplete file, which must not be left behind as if
        // it were an export.
        file.remove();
        return;
    }
    fileList.append(file.fileName());
}

// Reads the connection data from the boxes, not from the stored settings, so what was just typed
// counts. Returns true for the Sent result alone.
bool TSendByEmailFrm::SendEntriesByEmail(const QString &subject, const QStringList &fileList)
{
    logMemo->clear();
    log(AddEllipsis(notification("Connecting")));

    net::SmtpServer server;
    // Spaces around the host are cut off, while user name and password are passed as typed, since
    // a space may belong to them.
    server.host = serverTextEdit->text().trimmed();
    server.port = portSpinEdit->value();
    server.requireStartTls = secureConnectionCheckBox->isChecked();
    server.login = authenticationCheckBox->isChecked();
    server.userName = userNameTextEdit->text();
    server.password = passwordTextEdit->text();
    // The dialog has no box for this value, so it comes from the settings.
    server.caFile = emailSettings().CAFile;

    net::MailMessage message;
    message.fromAddress = fromAddressTextEdit->text();
    // The mail account's user name also serves as the sender's display name.
    message.fromName = userNameTextEdit->text();
    // The box may hold several addresses; the split makes each a recipient of its own.
    message.recipients = net::SplitRecipients(toAddressTextEdit->text());
    message.date = QDateTime::currentDateTime();
    message.subject = subject;
    message.body = subject + QStringLiteral(" (See Attachment)");
    message.attachments = fileList;

    net::SmtpEvents events;
    // Runs from inside SendMail while this function waits, so each stage appears in the log as it
    // is reached.
    events.stage = [this](net::SmtpStage stage) {
        switch (stage) {
        case net::SmtpStage::Connected:
            log(notification("Connected"));
            break;
        case net::SmtpStage::Authenticated:
            log(notification("Authenticated"));
            break;
        case net::SmtpStage::Sending:
            log(notification("Sending Message"));
            break;
        }
    };
    const net::SmtpOutcome outcome = net::SendMail(server, message, events);

    const QString failed = text("Import and Export", "Failed", "Failed");
    // Adds the server's or library's own words when there are any, so that no blank line enters
    // the log.
    const auto detail = [this, &outcome] {
        if (!outcome.detail.isEmpty())
            log(outcome.detail);
    };
    switch (outcome.result) {
    case net::SmtpResult::Sent:
        break;
    case net::SmtpResult::ConnectionFailed:
        log(notification("Cannot establish connection"));
        detail();
        if (server.login)
            log(notification("Authentication failed"));
        log(failed);
        break;
    // Returns from within the switch because its lines have another order: "Disconnected" comes
    // before "Failed" here. The other cases leave that line to the code after the switch.
    case net::SmtpResult::AuthenticationFailed:
        log(notification("Authentication failed"));
        detail();
        if (outcome.connected)
            log(notification("Disconnected"));
        log(failed);
        return false;
    case net::SmtpResult::Failed:
        log(failed);
        detail();
        break;
    }
    // Written only when a connection existed, so a server that was never reached leaves no such
    // line.
    if (outcome.connected)
        log(notification("Disconnected"));
    return outcome.result == net::SmtpResult::Sent;
}

void SendByEmailCommand(QWidget *mainWindow, const QString &currentEntryId)
{
    // Without an open stored entry the command does nothing, even if entries are selected in the
    // tree.
    if (currentEntryId.isEmpty())
        return;
    // The result of new is not kept, because the constructor stores the dialog in SendByEmailFrm.
    if (!SendByEmailFrm)
        new TSendByEmailFrm(mainWindow);
    PlaceDialog(SendByEmailFrm, mainWindow);
    // Blocks until the dialog is finished and deletes it on the way out, so SendByEmailFrm must
    // not be used after this call.
    SendByEmailFrm->exec();
}
