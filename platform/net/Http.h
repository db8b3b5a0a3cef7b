#pragma once

#include <QByteArray>
#include <QString>

// One HTTP or HTTPS GET on libcurl, made on the calling thread and bounded in
// time. Certificates of https servers are verified against the trusted roots
// and their names matched; redirects are not followed (the response code
// says what came back). Only the proxy given here is used: the proxy
// variables of the environment are left to the caller.

namespace net {

struct HttpProxy
{
    // Empty: no proxy.
    QString host;
    // 0 keeps libcurl's default port.
    int port = 0;
    // With a user name the credentials are sent as basic authentication
    // from the first request on.
    QString userName;
    QString password;
};

struct HttpRequest
{
    QString url;
    // Sent as the Content-Type header when not empty.
    QByteArray contentType;
    HttpProxy proxy;
    // A PEM file of the roots to trust instead of the system's own.
    QString caFile;
    int connectTimeoutMs = 15000;
    // The whole request, from the start to the last byte of the body.
    int totalTimeoutMs = 30000;
    // A body longer than this ends the transfer as a failure (`tooLarge`);
    // 0 takes any length.
    qint64 maxBodyBytes = 0;
};

struct HttpResponse
{
    // The response code; 0 when no response arrived.
    int status = 0;
    QByteArray body;
    // Why the request failed, as libcurl or the status line says; empty
    // when a 2xx response arrived whole.
    QString error;
    // A limit ran out before the response was complete.
    bool timedOut = false;
    // The body was longer than the request allows; what came is dropped.
    bool tooLarge = false;
};

// The longest error text a response carries (a status line can be long).
inline constexpr qsizetype MaxErrorChars = 300;

[[nodiscard]] HttpResponse HttpGet(const HttpRequest &request);

} // namespace net
