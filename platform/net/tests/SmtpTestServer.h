#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The local SMTP server of the mail tests (smtp_test_server.py on aiosmtpd),
// started on 127.0.0.1 at a free port and stopped with the object, and the
// self-signed certificates it presents.
class SmtpTestServer final
{
public:
    struct Setup
    {
        // Both set: STARTTLS is offered with this certificate.
        QString certFile;
        QString keyFile;
        // Set: this login is required; unset: no login is offered over plain text.
        QString login;
        QString password;
    };

    SmtpTestServer() = default;
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer &) = delete;
    SmtpTestServer &operator=(const SmtpTestServer &) = delete;

    // A Python 3 that has aiosmtpd; empty when there is none (tests skip).
    [[nodiscard]] static QString python();

    // False with errorString() when the server did not come up.
    bool start(const Setup &setup = {});
    void stop();
    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] QString errorString() const { return m_error; }
    // The messages received so far, in arrival order.
    [[nodiscard]] QList<QJsonObject> messages() const;

    // A key and a self-signed certificate for the given subjectAltName
    // ("IP:127.0.0.1,DNS:localhost") made with openssl in the folder; the
    // certificate is also the file of roots a client trusts. False when
    // openssl fails.
    static bool makeCertificate(const QString &folder, const QString &altNames, QString *certFile, QString *keyFile);

private:
    QProcess m_process;
    QTemporaryDir m_out;
    int m_port = 0;
    QString m_error;
};

// QSKIP's message when the server cannot run here.
inline constexpr const char *NoSmtpServerMessage = "python3-aiosmtpd is not installed: the mail tests need it";
