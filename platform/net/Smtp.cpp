/*
 * Sends one mail through libcurl's SMTP client and works out from the dialogue with the server how
 * far it got. SendMail checks the message and the server address before it connects, builds
 * envelope, headers and MIME parts, and then blocks in curl_easy_perform. Meanwhile debugCallback
 * feeds commands and replies into a Session on SendMail's stack, and prerequestCallback stops the
 * mail when a wanted login did not take place. classify and resultDetail then judge the CURLcode
 * together with that Session. The text helpers bring header values onto one line and encode names
 * and subjects that are not plain ASCII.
 */
#include "platform/net/Smtp.h"
#include "platform/net/Curl.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <utility>

namespace net {

using detail::CurlPtr;
using detail::InitCurlOnce;

namespace {

// Printable characters only, 0x20 to 0x7e; an empty text counts as plain.
bool isPlainAscii(const QString &text)
{
    for (const QChar ch : text)
        if (ch.unicode() < 0x20 || ch.unicode() > 0x7e)
            return false;
    return true;
}

// One line: CR and LF runs become one blank, other control characters go.
QString oneLine(const QString &text)
{
    QString line;
    line.reserve(text.size());
    bool inBreak = false;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // A line break inside a header value would end that header and begin another. "Hi\r\nBcc:
        // x" becomes "Hi Bcc: x" and stays part of the subject.
        if (c == '\r' || c == '\n') {
            if (!inBreak)
                line += QLatin1Char(' ');
            inBreak = true;
            continue;
        }
        inBreak = false;
        // A tab becomes a blank so that the words around it stay apart. What is dropped includes
        // 0x7f and the range 0x80 to 0x9f.
        if (c == '\t')
            line += QLatin1Char(' ');
        else if (c >= 0x20 && c != 0x7f && !(c >= 0x80 && c < 0xa0))
            line += ch;
    }
    return line;
}

// RFC 2047 encoded words of at most 72 characters, never splitting a UTF-8
// sequence, separated by blanks (which decoders drop between words).
QByteArray encodedWords(const QString &text)
{
    // 45 bytes give 60 Base64 characters, and the 12 of the frame around them make 72, below the
    // 75 that the RFC allows. As a multiple of three, a full chunk needs no padding.
    constexpr qsizetype MaxChunk = 45;
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    qsizetype start = 0;
    while (start < utf8.size()) {
        qsizetype end = qMin(start + MaxChunk, utf8.size());
        // Bytes of the form 10xxxxxx continue a character, so the end moves back to where one
        // starts. If a two-byte character lies at offsets 44 and 45 of the chunk, the chunk ends
        // before 44 and the next one takes the whole character. At least one byte stays in, so the
        // loop gets ahead.
        while (end < utf8.size() && end > start + 1 && (quint8(utf8.at(end)) & 0xc0) == 0x80)
            --end;
        if (!out.isEmpty())
            out += ' ';
        out += "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    return out;
}

// Expects plain ASCII, which MailboxHeader checks before it calls. A name such as "Office, North"
// needs the quotes, because a bare comma would separate two addresses.
QByteArray quotedPhrase(const QString &name)
{
    static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
    bool needsQuotes = false;
    for (const QChar ch : name)
        needsQuotes = needsQuotes || specials.contains(ch);
    if (!needsQuotes)
        return name.toLatin1();
    QByteArray quoted = "\"";
    for (const QChar ch : name) {
        // Inside the quotes these two have a meaning of their own, so a"b is written as "a\"b".
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('"'))
            quoted += '\\';
        quoted += char(ch.unicode());
    }
    return quoted + '"';
}

// Goes by the last suffix alone, in upper or lower case, and does not look into the file.
QString attachmentType(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("rtf"))
        return QStringLiteral("application/rtf");
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return QStringLiteral("text/html");
    if (suffix == QLatin1String("txt"))
        return QStringLiteral("text/plain");
    return QStringLiteral("application/octet-stream");
}

// What the debug and pre-request callbacks learn of the session.
struct Session
{
    // Keeps references only, so server and events must outlive the session; both are parameters of
    // SendMail.
    Session(const SmtpServer &server, const SmtpEvents &events)
        : server(server)
        , events(events)
    {}

    const SmtpServer &server;
    const SmtpEvents &events;
    // Gives a reply code its meaning: 220 is the greeting as well as the answer to STARTTLS.
    QByteArray lastCommand;
    // Received bytes that do not make a whole line yet.
    QByteArray pendingReply;
    // The last line of the latest complete reply, quoted in the error detail.
    QString lastReply;
    bool tlsStarted = false;
    bool connected = false;
    bool authenticated = false;
    bool loginMissing = false;

    // Called from the replies and again from prerequestCallback; the flag makes sure that the
    // stage is announced once.
    void markConnected()
    {
        if (connected)
            return;
        connected = true;
        if (events.stage)
            events.stage(SmtpStage::Connected);
    }

    // Only the verb is kept: the arguments of AUTH carry the credentials.
    void commandSent(const QByteArray &line)
    {
        const QByteArray verb = line.trimmed().split(' ').value(0).toUpper();
        static const QList<QByteArray> verbs = {"EHLO", "HELO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "QUIT"};
        // Other lines, such as the Base64 answers within a login, leave the verb alone, so the
        // replies to them still count as replies to AUTH.
        if (verbs.contains(verb))
            lastCommand = verb;
    }

    void replyLine(const QByteArray &raw)
    {
        const QString line = QString::fromUtf8(raw);
        if (events.reply)
            events.reply(line);
        // "250-SIZE" announces more lines and "250 HELP" is the last one; a bare "250" also counts
        // as the last.
        if (raw.size() < 3 || (raw.size() > 3 && raw.at(3) != ' '))
            return; // a continuation line of a multi-line reply
        lastReply = line;
        const int code = raw.left(3).toInt();
        // When STARTTLS is required, the 250 to the first EHLO still belongs to the unencrypted
        // session and does not count as connected. Only the EHLO repeated after the 220 to
        // STARTTLS does. 235 is the code for an accepted login.
        if (code == 220 && lastCommand == "STARTTLS")
            tlsStarted = true;
        else if (code == 250 && (lastCommand == "EHLO" || lastCommand == "HELO")
                 && (!server.requireStartTls || tlsStarted))
            markConnected();
        else if (code == 235 && !authenticated) {
            authenticated = true;
            if (events.stage)
                events.stage(SmtpStage::Authenticated);
        }
    }

    // A call may bring part of a line or several lines. "250-A\r\n25" hands on one line and keeps
    // "25", which becomes "250 B" when "0 B\r\n" follows.
    void received(const char *data, size_t size)
    {
        pendingReply.append(data, qsizetype(size));
        qsizetype end;
        while ((end = pendingReply.indexOf('\n')) >= 0) {
            QByteArray line = pendingReply.left(end);
            pendingReply.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            replyLine(line);
        }
    }
};

int debugCallback(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    auto *session = static_cast<Session *>(user);
    // Header data are the SMTP commands and replies. The mail itself and the raw TLS data arrive
    // under other types and are ignored.
    if (type == CURLINFO_HEADER_OUT)
        session->commandSent(QByteArray(data, qsizetype(size)));
    else if (type == CURLINFO_HEADER_IN)
        session->received(data, size);
    return 0;
}

// Runs once the connect phase (greeting, EHLO, STARTTLS, login) is over and
// before MAIL FROM: a login that was asked for must have been accepted.
int prerequestCallback(void *user, char *, char *, int, int)
{
    auto *session = static_cast<Session *>(user);
    // To get here the connection must stand, whatever the replies looked like.
    session->markConnected();
    // When a server offers no login, libcurl goes on without one. The abort keeps the mail from
    // being sent that way, and the flag tells resultDetail and classify the reason.
    if (session->server.login && !session->authenticated) {
        session->loginMissing = true;
        return CURL_PREREQFUNC_ABORT;
    }
    if (session->events.stage)
        session->events.stage(SmtpStage::Sending);
    return CURL_PREREQFUNC_OK;
}

void append(CurlPtr<curl_slist> &list, const QByteArray &line)
{
    // Returns the head of the list, which stays the same once the list has an entry, or null when
    // memory runs out; the old list then stays with its owner. The release is needed because a
    // reset to the same pointer would free the list just extended.
    curl_slist *grown = curl_slist_append(list.get(), line.constData());
    if (grown) {
        (void)list.release();
        list.reset(grown);
    }
}

SmtpOutcome failed(SmtpResult result, const QString &detail)
{
    SmtpOutcome outcome;
    outcome.result = result;
    outcome.detail = detail;
    return outcome;
}

// The message checked before any connection; an empty text when it is fit.
QString messageProblem(const MailMessage &message, QStringList &recipients)
{
    // oneLine keeps line breaks in a refused address out of the error text.
    if (!CheckedAddress(message.fromAddress))
        return QStringLiteral("The sender address \"%1\" is not valid.").arg(oneLine(message.fromAddress));
    for (const QString &recipient : message.recipients) {
        const std::optional<QString> checked = CheckedAddress(recipient);
        if (!checked)
            return QStringLiteral("The recipient address \"%1\" is not valid.").arg(oneLine(recipient));
        // The trimmed form is collected, and SendMail uses it for both the envelope and the To
        // header. After a problem the list may be filled in part.
        recipients.append(*checked);
    }
    if (recipients.isEmpty())
        return QStringLiteral("There is no recipient.");
    for (const QString &file : message.attachments)
        if (!QFileInfo(file).isFile() || !QFileInfo(file).isReadable())
            return QStringLiteral("The attachment \"%1\" cannot be read.").arg(file);
    return {};
}

QByteArray serverUrl(const SmtpServer &server)
{
    // An empty result tells SendMail that the address cannot be used. The scheme is plain smtp
    // even when encryption is required, since STARTTLS is asked for by an option of the handle.
    if (server.port < 1 || server.port > 65535)
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("smtp"));
    url.setHost(server.host.trimmed(), QUrl::StrictMode);
    url.setPort(server.port);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url.toEncoded();
}

QByteArray messageId(const QString &fromAddress)
{
    // Takes the part after the last '@', so the address must have passed CheckedAddress. The
    // random UUID makes the identifier differ each time, even for the same message.
    const QString domain = fromAddress.mid(fromAddress.lastIndexOf(QLatin1Char('@')) + 1);
    return "<" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@" + domain.toUtf8() + ">";
}

CurlPtr<curl_mime> buildMime(CURL *curl, const MailMessage &message)
{
    CurlPtr<curl_mime> mime(curl_mime_init(curl));
    curl_mimepart *body = curl_mime_addpart(mime.get());
    const QByteArray text = message.body.toUtf8();
    // libcurl copies these bytes, so the local text may go when the function returns.
    curl_mime_data(body, text.constData(), size_t(text.size()));
    curl_mime_type(body, "text/plain; charset=utf-8");
    curl_mime_encoder(body, "quoted-printable");
    for (const QString &file : message.attachments) {
        curl_mimepart *part = curl_mime_addpart(mime.get());
        // Only the path is noted here. libcurl reads the file while it sends, so the attachment
        // must stay in place until then.
        curl_mime_filedata(part, QFile::encodeName(file).constData());
        curl_mime_type(part, attachmentType(file).toLatin1().constData());
        curl_mime_encoder(part, "base64");
    }
    return mime;
}

QString resultDetail(CURLcode code, const char *errorBuffer, const Session &session)
{
    QString detail = QString::fromUtf8(curl_easy_strerror(code));
    const QString more = QString::fromUtf8(errorBuffer).trimmed();
    // Added only when it says more than the general text for the code.
    if (!more.isEmpty() && more != detail)
        detail += QStringLiteral(": ") + more;
    // The code only says that a callback aborted, so the real reason replaces the text.
    if (session.loginMissing)
        detail = QStringLiteral("The server accepted no login.");
    // libcurl's text may already quote the reply, which should not appear twice.
    if (!session.lastReply.isEmpty() && !detail.contains(session.lastReply))
        detail += QStringLiteral(" (server: ") + session.lastReply + QLatin1Char(')');
    return detail;
}

SmtpResult classify(CURLcode code, const Session &session)
{
    if (code == CURLE_OK)
        return SmtpResult::Sent;
    // Comes before the login test: a failure before the session counts as connected, a failed
    // STARTTLS included, is a connection failure whatever the code.
    if (!session.connected)
        return SmtpResult::ConnectionFailed;
    if (code == CURLE_LOGIN_DENIED || session.loginMissing)
        return SmtpResult::AuthenticationFailed;
    return SmtpResult::Failed;
}

} // namespace

QStringList SplitRecipients(const QString &text)
{
    QStringList pieces;
    // A single kind of separator applies to the whole text, and the comma goes first: "a, b; c"
    // gives "a" and "b; c", and CheckedAddress then refuses the second. Empty pieces are dropped,
    // so "a,,b," gives two.
    if (text.contains(QLatin1Char(',')))
        pieces = text.split(QLatin1Char(','));
    else if (text.contains(QLatin1Char(';')))
        pieces = text.split(QLatin1Char(';'));
    else
        pieces = {text};
    QStringList recipients;
    for (const QString &piece : pieces)
        if (!piece.trimmed().isEmpty())
            recipients.append(piece.trimmed());
    return recipients;
}

std::optional<QString> CheckedAddress(const QString &address)
{
    const QString trimmed = address.trimmed();
    static const QString forbidden = QStringLiteral("<>()[],;:\\\"");
    // Blanks, control characters and these signs would break the angle brackets of the envelope or
    // the list in the To header. Characters above 0x7f pass and are sent as UTF-8.
    for (const QChar ch : trimmed)
        if (ch.unicode() <= 0x20 || ch.unicode() == 0x7f || forbidden.contains(ch))
            return std::nullopt;
    const qsizetype at = trimmed.lastIndexOf(QLatin1Char('@'));
    // Refuses a text without '@' (-1), with nothing before it (0) or with nothing after it. The
    // domain is not examined further.
    if (at <= 0 || at == trimmed.size() - 1)
        return std::nullopt;
    return trimmed;
}

QByteArray EncodeHeaderText(const QString &text)
{
    const QString line = oneLine(text);
    // Plain text that contains "=?" could be taken for an encoded word by the reader's program, so
    // it is encoded as well.
    if (isPlainAscii(line) && !line.contains(QLatin1String("=?")))
        return line.toLatin1();
    return encodedWords(line);
}

QByteArray MailboxHeader(const QString &name, const QString &address)
{
    const QString phrase = oneLine(name).trimmed();
    const QByteArray mailbox = oneLine(address).trimmed().toUtf8();
    // Without a name the bare address stands alone, with no angle brackets.
    if (phrase.isEmpty())
        return mailbox;
    const QByteArray shown
        = isPlainAscii(phrase) && !phrase.contains(QLatin1String("=?")) ? quotedPhrase(phrase) : encodedWords(phrase);
    return shown + " <" + mailbox + ">";
}

QByteArray MailDate(const QDateTime &date)
{
    const QDateTime when = date.isValid() ? date : QDateTime::currentDateTime();
    // Minutes, with the sign kept apart so that division and remainder work on a positive number:
    // 19800 s give 330 and "+0530", and -12600 s give 210 and "-0330".
    const int offset = when.offsetFromUtc() / 60;
    const int magnitude = offset < 0 ? -offset : offset;
    // Mail dates need English day and month names, which the C locale gives on any machine.
    return QLocale::c().toString(when, QStringLiteral("ddd, d MMM yyyy hh:mm:ss")).toLatin1()
        + (offset < 0 ? " -" : " +") + QByteArray::number(magnitude / 60).rightJustified(2, '0')
        + QByteArray::number(magnitude % 60).rightJustified(2, '0');
}

SmtpOutcome SendMail(const SmtpServer &server, const MailMessage &message, const SmtpEvents &events)
{
    QStringList recipients;
    if (const QString problem = messageProblem(message, recipients); !problem.isEmpty())
        return failed(SmtpResult::Failed, problem);
    const QByteArray url = serverUrl(server);
    if (url.isEmpty())
        return failed(SmtpResult::ConnectionFailed,
                      QStringLiteral("\"%1:%2\" is no server address.").arg(oneLine(server.host)).arg(server.port));

    InitCurlOnce();
    CurlPtr<CURL> curl(curl_easy_init());
    if (!curl)
        return failed(SmtpResult::Failed, QStringLiteral("The mail library could not start."));
    CURL *c = curl.get();
    Session session{server, events};
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    // Passed on unchanged: for libcurl 0 means its own default for connecting and no limit for the
    // whole transfer.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(server.connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(server.totalTimeoutMs));
    // libcurl calls the debug function only in verbose mode. Without it the session would see no
    // replies, and a refused login would count as a failed connection.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, debugCallback);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &session);
    curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, prerequestCallback);
    curl_easy_setopt(c, CURLOPT_PREREQDATA, &session);

    // CURLUSESSL_ALL makes the transfer fail when the server does not go over to TLS, where a
    // weaker setting would continue unencrypted.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(server.requireStartTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = QFile::encodeName(server.caFile);
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());

    const QByteArray userName = server.userName.toUtf8();
    const QByteArray password = server.password.toUtf8();
    if (server.login) {
        curl_easy_setopt(c, CURLOPT_USERNAME, userName.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }

    // The envelope: the server delivers by this sender and the recipient list below, while the
    // From and To headers are only what the reader sees.
    const QByteArray from = "<" + message.fromAddress.trimmed().toUtf8() + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    CurlPtr<curl_slist> rcpt;
    for (const QString &recipient : std::as_const(recipients))
        append(rcpt, "<" + recipient.toUtf8() + ">");
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());

    // libcurl keeps pointers to this list and to the recipients without copying them, so both must
    // last until the transfer is over. It adds the MIME headers itself.
    CurlPtr<curl_slist> headers;
    append(headers, "Date: " + MailDate(message.date));
    append(headers, "From: " + MailboxHeader(message.fromName, message.fromAddress));
    append(headers, "To: " + recipients.join(QStringLiteral(", ")).toUtf8());
    append(headers, "Subject: " + EncodeHeaderText(message.subject));
    append(headers, "Message-ID: " + messageId(message.fromAddress.trimmed()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    CurlPtr<curl_mime> mime = buildMime(c, message);
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    const CURLcode code = curl_easy_perform(c);
    SmtpOutcome outcome;
    outcome.result = classify(code, session);
    outcome.connected = session.connected;
    // After a success the detail is not set, even though the session holds a last reply.
    if (code != CURLE_OK)
        outcome.detail = resultDetail(code, errorBuffer, session);
    // The password leaves the handle, and the handle goes before the lists
    // and the parts it points at.
    curl_easy_setopt(c, CURLOPT_PASSWORD, nullptr);
    // Left to the end of the scope, the handle would go last, because locals are destroyed in
    // reverse order.
    curl.reset();
    return outcome;
}

} // namespace net
