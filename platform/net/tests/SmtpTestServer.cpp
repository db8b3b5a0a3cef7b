/*
 * Runs a Python SMTP server as a child process and deals with it through its arguments, its first
 * output line and the files it leaves in m_out. start() finds an interpreter, passes the setup on
 * and blocks until the child prints its port. messages() reads the folder and not the process, so
 * it does not need the server to be running.
 */
#include "platform/net/tests/SmtpTestServer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>

#include <algorithm>

SmtpTestServer::~SmtpTestServer()
{
    stop();
}

QString SmtpTestServer::python()
{
    // Probed once per test program; an empty result is kept as well, so later calls cost nothing.
    static const QString found = [] {
        QStringList candidates = {QStringLiteral("/usr/bin/python3")};
        const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (!onPath.isEmpty())
            candidates.append(onPath);
        for (const QString &candidate : std::as_const(candidates)) {
            if (!QFileInfo(candidate).isExecutable())
                continue;
            QProcess probe;
            probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
            // A failed import exits with code 1, so a Python without the module is passed over, as
            // is one that takes longer than 20 seconds.
            if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
                return candidate;
        }
        return QString();
    }();
    return found;
}

bool SmtpTestServer::start(const Setup &setup)
{
    // A QProcess cannot be started again while its program runs.
    stop();
    const QString interpreter = python();
    if (interpreter.isEmpty()) {
        m_error = QString::fromLatin1(NoSmtpServerMessage);
        return false;
    }
    QStringList arguments = {QStringLiteral(QUILLORA_SMTP_TEST_SERVER), QStringLiteral("--out"), m_out.path()};
    if (!setup.certFile.isEmpty())
        arguments << QStringLiteral("--cert") << setup.certFile << QStringLiteral("--key") << setup.keyFile;
    if (!setup.login.isEmpty())
        arguments << QStringLiteral("--login") << setup.login << QStringLiteral("--password") << setup.password;
    // Keeps warnings on stderr out of the output searched for the READY line, and leaves them for
    // the error text below.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(interpreter, arguments);
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return false;
    }
    QByteArray output;
    // The line may arrive in pieces. The 30 seconds hold for each wait, and the wait also fails
    // when the child exits early.
    while (!output.contains('\n')) {
        if (!m_process.waitForReadyRead(30000)) {
            m_error
                = QStringLiteral("the server did not start: ") + QString::fromUtf8(m_process.readAllStandardError());
            stop();
            return false;
        }
        output += m_process.readAllStandardOutput();
    }
    const QByteArray line = output.left(output.indexOf('\n')).trimmed();
    if (!line.startsWith("READY ")) {
        m_error = QString::fromUtf8(line);
        stop();
        return false;
    }
    // "READY 40125" gives 40125; text that is no number gives 0, which counts as not started.
    m_port = line.mid(6).toInt();
    return m_port > 0;
}

void SmtpTestServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // The child gets 10 seconds to end by itself before it is killed; waiting again lets QProcess
    // collect it.
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QList<QJsonObject> SmtpTestServer::messages() const
{
    QDir folder(m_out.path());
    QStringList names = folder.entryList({QStringLiteral("message-*.json")}, QDir::Files);
    // Sorted by number, since by name "message-10.json" would come before "message-2.json".
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.section(QLatin1Char('-'), 1).section(QLatin1Char('.'), 0, 0).toInt()
            < b.section(QLatin1Char('-'), 1).section(QLatin1Char('.'), 0, 0).toInt();
    });
    QList<QJsonObject> messages;
    for (const QString &name : std::as_const(names)) {
        QFile file(folder.filePath(name));
        // A file that cannot be opened is left out; one that is not a JSON object gives an empty
        // object.
        if (file.open(QIODevice::ReadOnly))
            messages.append(QJsonDocument::fromJson(file.readAll()).object());
    }
    return messages;
}

bool SmtpTestServer::makeCertificate(const QString &folder, const QString &altNames, QString *certFile,
                                     QString *keyFile)
{
    *certFile = QDir(folder).filePath(QStringLiteral("server-cert.pem"));
    *keyFile = QDir(folder).filePath(QStringLiteral("server-key.pem"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    // The key is written without a passphrase (-nodes), so a server can load it unattended.
    // altNames goes in as it stands and must be in openssl's own syntax.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=Quillora test server"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=") + altNames, QStringLiteral("-keyout"), *keyFile,
                   QStringLiteral("-out"), *certFile});
    return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0
        && QFileInfo::exists(*certFile);
}
