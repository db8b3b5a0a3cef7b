/*
 * Runs one GET on a fresh libcurl handle and puts the outcome, good or bad, into an HttpResponse.
 * HttpGet checks the address, sets the options and then blocks in curl_easy_perform, during which
 * libcurl passes body pieces, header lines and progress calls to the callbacks here. They share a
 * Transfer on the stack of HttpGet. When the call is over, its flags are read before the plain
 * CURLcode, because they know the reason for a stop that libcurl reports only in general terms.
 */
#include "platform/net/Http.h"
#include "platform/net/Curl.h"

#include <QDeadlineTimer>
#include <QUrl>

#include <memory>

namespace net {

using detail::CurlPtr;
using detail::InitCurlOnce;

namespace {

// The callbacks run on the thread that called curl_easy_perform, so the fields need no lock.
struct Transfer
{
    QByteArray body;
    // The status line of the last response header block.
    QByteArray statusLine;
    // The limit is in force only when it is above 0.
    qint64 maxBodyBytes = 0;
    bool tooLarge = false;
    // When the whole request must have ended.
    QDeadlineTimer deadline;
    bool pastDeadline = false;
};

size_t writeBody(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const qint64 bytes = qint64(size * count);
    // Tested before the append, so the body never grows past the limit: with a limit of 1000 and
    // 900 bytes held, a piece of 100 fits and one of 101 is refused. This also covers answers that
    // announce no length.
    if (transfer->maxBodyBytes > 0 && transfer->body.size() + bytes > transfer->maxBodyBytes) {
        // Returning less than was given ends the transfer.
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.append(data, qsizetype(bytes));
    return size * count;
}

// Called by libcurl at least once a second: the total limit holds also
// while a step of its own runs long.
int checkDeadline(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *transfer = static_cast<Transfer *>(user);
    if (!transfer->deadline.hasExpired())
        return 0;
    // A result other than 0 makes libcurl abort; the flag lets HttpGet report a timeout instead.
    transfer->pastDeadline = true;
    return 1;
}

QString boundedError(const QString &text)
{
    // A text of exactly 300 characters stays as it is; of 301 the first 300 remain, followed by
    // three dots.
    return text.size() > MaxErrorChars ? text.left(MaxErrorChars) + QStringLiteral("...") : text;
}

size_t readHeader(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    // libcurl delivers one whole header line per call. An interim answer such as 100 Continue has
    // a status line too, which the one of the final answer then replaces.
    if (line.startsWith("HTTP/"))
        transfer->statusLine = line.left(MaxErrorChars);
    return size * count;
}

HttpResponse failure(const QString &error)
{
    HttpResponse response;
    response.error = error;
    return response;
}

} // namespace

HttpResponse HttpGet(const HttpRequest &request)
{
    const QUrl url(request.url, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An address can be valid and still have no host or another scheme, as with "file:" or
    // "mailto:", so these are tested separately.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return failure(QStringLiteral("The address \"%1\" is no web address.").arg(request.url));

    // Must come before curl_easy_init, which would otherwise do the global set-up itself, and that
    // is not thread-safe in every libcurl.
    InitCurlOnce();
    CurlPtr<CURL> curl(curl_easy_init());
    if (!curl)
        return failure(QStringLiteral("The web request could not be prepared."));
    CURL *c = curl.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Transfer transfer;
    transfer.maxBodyBytes = request.maxBodyBytes;
    // At least 1 ms: libcurl reads a total limit of 0 as none, and QDeadlineTimer reads -1 as
    // never.
    transfer.deadline = QDeadlineTimer(qMax(1, request.totalTimeoutMs));
    const QByteArray encodedUrl = url.toEncoded();
    curl_easy_setopt(c, CURLOPT_URL, encodedUrl.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its timeouts, which does not go together with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    // Both limits always: a server that accepts and never answers must not
    // hold the request.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(qMax(1, request.connectTimeoutMs)));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(qMax(1, request.totalTimeoutMs)));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // This is the lowest version accepted; newer ones can still be negotiated.
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    const QByteArray caFile = request.caFile.toLocal8Bit();
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    // Stops early when the server announces too long a body; writeBody counts what really arrives.
    if (request.maxBodyBytes > 0)
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBodyBytes));
    // The progress callback is called only when this option is switched off.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, checkDeadline);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, readHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);

    // libcurl keeps the pointer and does not copy the list, so the list has to live until
    // curl_easy_perform is over.
    CurlPtr<curl_slist> headers;
    if (!request.contentType.isEmpty()) {
        const QByteArray header = "Content-Type: " + request.contentType;
        headers.reset(curl_slist_append(nullptr, header.constData()));
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    }

    // An empty proxy keeps libcurl from taking one from the environment.
    const QByteArray proxyHost = request.proxy.host.trimmed().toUtf8();
    const QByteArray proxyUser = request.proxy.userName.toUtf8();
    const QByteArray proxyPassword = request.proxy.password.toUtf8();
    curl_easy_setopt(c, CURLOPT_PROXY, proxyHost.constData());
    if (!proxyHost.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
        if (request.proxy.port > 0 && request.proxy.port <= 65535)
            curl_easy_setopt(c, CURLOPT_PROXYPORT, long(request.proxy.port));
        if (!proxyUser.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
    }

    const CURLcode code = curl_easy_perform(c);
    HttpResponse response;
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    response.status = int(status);
    response.body = std::move(transfer.body);
    // Comes first because a refusal by writeBody arrives here as a write error, whose text says
    // nothing of the limit. CURLE_FILESIZE_EXCEEDED is the case of an announced length.
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        response.tooLarge = true;
        response.body.clear();
        response.error = QStringLiteral("The answer is longer than %1 bytes.").arg(request.maxBodyBytes);
    } else if (code != CURLE_OK && code != CURLE_OPERATION_TIMEDOUT && transfer.pastDeadline) {
        // The total limit, held by the progress callback before libcurl's
        // own timer saw it: the same words as libcurl's, not "Callback aborted".
        response.timedOut = true;
        response.error
            = QStringLiteral("Operation timed out after %1 milliseconds.").arg(qMax(1, request.totalTimeoutMs));
    } else if (code != CURLE_OK) {
        // libcurl does not fill the buffer for every failure; the general text for the code then
        // takes its place.
        response.timedOut = code == CURLE_OPERATION_TIMEDOUT;
        response.error
            = boundedError(QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code)).trimmed());
    } else if (response.status < 200 || response.status > 299) {
        // For libcurl a 404 or a redirect is a successful transfer. The body is kept in this case,
        // and the error is the status line, such as "HTTP/1.1 404 Not Found".
        response.error = QString::fromUtf8(transfer.statusLine);
    }
    return response;
}

} // namespace net
