#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>

// A small web server on 127.0.0.1 for the tests of web requests: it answers
// every request with the status and body it is given, or holds the
// connection without a word. It runs on the thread that made it, so the
// request itself must come from another thread.
class HttpTestServer final : public QTcpServer
{
    Q_OBJECT

public:
    enum class Mode {
        Answer,
        // Read the request and never answer.
        Silent,
    };

    HttpTestServer();

    // Forgets the requests and answers 200 with an empty body. False when no
    // port could be taken.
    bool start();
    [[nodiscard]] quint16 port() const { return serverPort(); }
    [[nodiscard]] QString url(const QString &path = QStringLiteral("/versions/quillora.xml")) const;

    void answer(int status, const QByteArray &body);
    // From now on connections speak TLS with this certificate and key (PEM).
    bool useTls(const QString &certFile, const QString &keyFile);
    void setMode(Mode mode) { m_mode = mode; }

    // The header blocks of the requests received so far (request line first).
    [[nodiscard]] const QList<QByteArray> &requests() const { return m_requests; }

    // A port on 127.0.0.1 that nobody listens on.
    [[nodiscard]] static quint16 closedPort();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void serve(QTcpSocket *socket);

    Mode m_mode = Mode::Answer;
    int m_status = 200;
    QByteArray m_body;
    QList<QByteArray> m_requests;
    QByteArray m_certificate;
    QByteArray m_key;
};
