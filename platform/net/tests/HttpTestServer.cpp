/*
 * Answers HTTP requests on the loopback, one per connection, over plain TCP or TLS, and keeps each
 * request's header block. Sockets of both kinds end in serve(), which gathers the bytes in
 * properties of the socket, so connections never share a buffer. Mode, status and body are read
 * once a header block is complete, so they must be set before the request goes out. start() resets
 * them and drops the certificate, so useTls() has to come after it.
 */
#include "platform/net/tests/HttpTestServer.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

HttpTestServer::HttpTestServer()
{
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

bool HttpTestServer::start()
{
    m_requests.clear();
    m_certificate.clear();
    m_key.clear();
    // Also sets the mode back to Answer after a Silent test.
    answer(200, {});
    return listen(QHostAddress::LocalHost, 0);
}

QString HttpTestServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

bool HttpTestServer::useTls(const QString &certFile, const QString &keyFile)
{
    QFile cert(certFile);
    QFile key(keyFile);
    if (!QSslSocket::supportsSsl() || !cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        return false;
    m_certificate = cert.readAll();
    m_key = key.readAll();
    return true;
}

void HttpTestServer::incomingConnection(qintptr descriptor)
{
    if (m_certificate.isEmpty()) {
        QTcpServer::incomingConnection(descriptor);
        return;
    }
    // This socket is not queued as pending, so the newConnection handler never sees it and
    // readyRead is connected here.
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(QSslCertificate(m_certificate, QSsl::Pem));
    socket->setPrivateKey(QSslKey(m_key, QSsl::Rsa, QSsl::Pem));
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
    // A client that refuses the certificate just goes away.
    connect(socket, &QSslSocket::sslErrors, socket, [socket] { socket->abort(); });
    socket->startServerEncryption();
}

void HttpTestServer::answer(int status, const QByteArray &body)
{
    m_mode = Mode::Answer;
    m_status = status;
    m_body = body;
}

void HttpTestServer::serve(QTcpSocket *socket)
{
    // A header block may come in pieces: "GET / HT" is kept, and the blank line is found once the
    // rest arrives.
    QByteArray received = socket->property("received").toByteArray() + socket->readAll();
    socket->setProperty("received", received);
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0 || socket->property("served").toBool())
        return;
    socket->setProperty("served", true);
    m_requests.append(received.left(end));
    if (m_mode == Mode::Silent)
        return;
    const QByteArray reason = m_status == 200 ? "OK" : m_status == 404 ? "Not Found" : "Status";
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(m_status) + ' ' + reason + "\r\n";
    reply += "Content-Type: application/xml\r\nContent-Length: " + QByteArray::number(m_body.size())
        + "\r\nConnection: close\r\n\r\n" + m_body;
    socket->write(reply);
    // Closes only after the reply has been written out.
    socket->disconnectFromHost();
}

quint16 HttpTestServer::closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 9;
    // Read before close(), after which serverPort() is 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
