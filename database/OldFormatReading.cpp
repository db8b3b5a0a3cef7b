// The program's side of reading an old-format file in the helper process:
// libmdb trusts what it reads, and a damaged file can make it loop with
// growing memory and endless complaints; the helper runs under limits of
// time, memory and output, and what it writes is the whole file or nothing.

#include "database/Databases.h"
#include "platform/jet/OldFormatSource.h"
#include "platform/vcl/ProgramDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <unistd.h>

#include <utility>

namespace {

using Kind = jet::OldFormatError::Kind;

[[noreturn]] void beyondLimits(const QString &path, const QString &what)
{
    throw jet::OldFormatError(Kind::Damaged,
                              QStringLiteral("The file %1 is damaged or is not a diary of the older format (%2).")
                                  .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), what));
}

// Closes the lock unless a source took it.
struct HeldLock
{
    int fd;
    ~HeldLock()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

OldReaderLimits &OldFormatReaderLimits()
{
    static OldReaderLimits limits;
    return limits;
}

std::unique_ptr<jet::OldFormatSource> OpenOldFormatFileInHelper(const QString &path)
{
    HeldLock lock{jet::LockOldFormatFile(path)};
    const qint64 size = QFileInfo(path).size();
    const OldReaderLimits &limits = OldFormatReaderLimits();
    // The file is mapped whole, and its texts grow when they are decoded.
    const qint64 memory = limits.memoryBytes > 0 ? limits.memoryBytes : 1024LL * 1024 * 1024 + 4 * size;
    const qint64 output = limits.outputBytes > 0 ? limits.outputBytes : 64LL * 1024 * 1024 + 8 * size;

    const QString program = vcl::HelperProgramPath();
    if (program.isEmpty())
        throw jet::OldFormatError(
            Kind::Unreadable,
            QStringLiteral("The file %1 cannot be read: DiaryHelper is missing.").arg(QDir::toNativeSeparators(path)));
    QProcess helper;
    helper.setProgram(program);
    helper.setArguments({QStringLiteral("--read-old")});
    helper.setStandardErrorFile(QProcess::nullDevice());
    helper.start();
    if (!helper.waitForStarted(10000))
        throw jet::OldFormatError(
            Kind::Unreadable,
            QStringLiteral("The file %1 cannot be read: %2").arg(QDir::toNativeSeparators(path), helper.errorString()));
    const QJsonObject request{{QStringLiteral("path"), QFileInfo(path).absoluteFilePath()},
                              {QStringLiteral("memory"), double(memory)},
                              {QStringLiteral("seconds"), double(limits.timeMs / 1000 + 1)}};
    helper.write(QJsonDocument(request).toJson(QJsonDocument::Compact));
    helper.closeWriteChannel();

    QByteArray written;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const bool ready = helper.waitForReadyRead(100);
        written += helper.readAllStandardOutput();
        if (written.size() > output) {
            helper.kill();
            helper.waitForFinished(5000);
            beyondLimits(path, QStringLiteral("its reading wrote more than %1 bytes").arg(output));
        }
        if (clock.elapsed() > limits.timeMs) {
            helper.kill();
            helper.waitForFinished(5000);
            beyondLimits(path, QStringLiteral("its reading took longer than %1 seconds").arg(limits.timeMs / 1000.0));
        }
        if (!ready && helper.state() == QProcess::NotRunning)
            break;
    }
    written += helper.readAllStandardOutput();
    if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0)
        beyondLimits(path, QStringLiteral("its reading ended early"));
    const int fd = std::exchange(lock.fd, -1);
    return jet::ReadOldFormatTables(path, fd, written);
}
