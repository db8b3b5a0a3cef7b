#pragma once

#include "shell/DialogForms.h"

#include <QString>
#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace settings {
struct EmailSettings;
}

// The "Send by Email" dialog: the e-mail settings for checking or editing,
// and the chosen entries of the open diary sent as RTF attachments of one
// message over SMTP, with a log of the exchange. It writes the settings back
// and saves them whenever it closes, and releases itself.
class TSendByEmailFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TSendByEmailFrm(QWidget *parent = nullptr);
    ~TSendByEmailFrm() override;

    void ApplyLanguage();

    // The Send button: checks the settings, writes the chosen entries as RTF
    // files into a private temporary folder, sends them and removes the
    // folder; closes the dialog once the message went.
    void sendSelectedEntries();
    // Writes one entry as "yyyy-mm-dd.rtf" (or "yyyy-mm-dd(n).rtf") into the
    // folder and appends the file's path to the list; nothing for an entry
    // that does not exist or cannot be written.
    void SaveEntryAsRtfFile(const QString &folder, const QString &entryId, QStringList &fileList);
    // One SMTP session that sends one message with the files attached in
    // list order; true when the server took it. Its course goes to the log.
    bool SendEntriesByEmail(const QString &subject, const QStringList &fileList);

    QLabel *introductionLabel;
    QLabel *serverLabel;
    QLineEdit *serverTextEdit;
    QLabel *portLabel;
    QSpinBox *portSpinEdit;
    QLabel *userNameLabel;
    QLineEdit *userNameTextEdit;
    QLabel *passwordLabel;
    QLineEdit *passwordTextEdit;
    QLabel *fromAddressLabel;
    QLineEdit *fromAddressTextEdit;
    QLabel *toAddressLabel;
    QLineEdit *toAddressTextEdit;
    QCheckBox *authenticationCheckBox;
    QCheckBox *secureConnectionCheckBox;
    QCheckBox *rememberPasswordCheckBox;
    QPlainTextEdit *logMemo;
    QPushButton *sendButton;
    QPushButton *closeButton;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void log(const QString &line);
    [[nodiscard]] static settings::EmailSettings &emailSettings();
};

extern TSendByEmailFrm *SendByEmailFrm;

// The main window's "Send by Email..." command: nothing while no stored
// entry is open; else the dialog, created on first use, shown modally over
// the main window.
void SendByEmailCommand(QWidget *mainWindow, const QString &currentEntryId);
