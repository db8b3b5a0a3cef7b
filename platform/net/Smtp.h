#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One SMTP session that hands one message to a server, on libcurl. With
// STARTTLS required the session is upgraded after the greeting and the
// first EHLO, before any login, to TLS 1.2 or newer with the server's
// certificate verified against the trusted roots and its name matched; a
// server that offers no STARTTLS is a failed connection.

namespace net {

struct SmtpServer
{
    QString host;
    int port = 25;
    bool requireStartTls = false;
    // Without login no credentials are sent, whatever the server offers.
    bool login = false;
    QString userName;
    QString password;
    // A PEM file of the roots to trust instead of the system's own.
    QString caFile;
    int connectTimeoutMs = 20000;
    int totalTimeoutMs = 180000;
};

struct MailMessage
{
    QString fromAddress;
    QString fromName;
    QStringList recipients;
    QString subject;
    // Sent as text/plain in UTF-8.
    QString body;
    QDateTime date;
    // Files attached in this order, each under its own file name.
    QStringList attachments;
};

// The points of a session its caller shows: the session is ready for login
// (greeting, EHLO and, when required, TLS done), the login was accepted, the
// message is about to go.
enum class SmtpStage {
    Connected,
    Authenticated,
    Sending,
};

struct SmtpEvents
{
    // Every reply line of the server, as received.
    std::function<void(const QString &line)> reply;
    std::function<void(SmtpStage stage)> stage;
};

enum class SmtpResult {
    Sent,
    // No session ready for login: no connection, no STARTTLS, a failed
    // handshake or certificate check, a greeting refused.
    ConnectionFailed,
    // Login refused, no usable mechanism, or the server offered no login.
    AuthenticationFailed,
    // Anything else: a bad message, a refused sender or recipient, a broken
    // transfer.
    Failed,
};

struct SmtpOutcome
{
    SmtpResult result = SmtpResult::Failed;
    // Whether a session had been ready; it is closed when the call returns.
    bool connected = false;
    // libcurl's text and the server's last reply; empty when sent.
    QString detail;
};

[[nodiscard]] SmtpOutcome SendMail(const SmtpServer &server, const MailMessage &message, const SmtpEvents &events = {});

// The recipients of an address line: split at every "," when it has one,
// else at every ";", each piece trimmed; empty pieces are no recipients.
[[nodiscard]] QStringList SplitRecipients(const QString &text);

// The address trimmed, or nothing when it cannot be one mailbox: empty,
// without a local part and a domain around "@", or holding blanks, control
// characters or any of <>()[],;:\".
[[nodiscard]] std::optional<QString> CheckedAddress(const QString &address);

// Header text on one line: every run of CR and LF becomes one blank, other
// control characters go; text that is not plain ASCII becomes RFC 2047
// encoded words (UTF-8, Base64).
[[nodiscard]] QByteArray EncodeHeaderText(const QString &text);
// "name <address>" with the name cleaned and quoted or encoded as needed;
// the bare address without a name.
[[nodiscard]] QByteArray MailboxHeader(const QString &name, const QString &address);
// The RFC 5322 form of a date with its offset from UTC.
[[nodiscard]] QByteArray MailDate(const QDateTime &date);

} // namespace net
