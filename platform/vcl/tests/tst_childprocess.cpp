#include "platform/vcl/ChildProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

// A child the program starts must not inherit what the program holds open
// (the engine's diary file among it): it would keep the diary's lock.
class TestChildProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void childrenGetNoOpenFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray held = QFile::encodeName(dir.filePath(QStringLiteral("diary.qlrn")));
        const int fd = ::open(held.constData(), O_CREAT | O_RDWR, 0600); // no O_CLOEXEC, as the engine does
        QVERIFY(fd > STDERR_FILENO);
        const QString report = dir.filePath(QStringLiteral("report"));
        const QString script
            = QStringLiteral("if [ -e /proc/self/fd/%1 ]; then echo inherited; else echo closed; fi > '%2'")
                  .arg(fd)
                  .arg(report);
        QVERIFY(vcl::StartDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}));
        QTRY_VERIFY(QFile(report).size() > 0);
        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().trimmed(), QByteArray("closed"));
        // The program itself keeps its file.
        QVERIFY(::fcntl(fd, F_GETFD) >= 0);
        ::close(fd);
    }
};

QTEST_GUILESS_MAIN(TestChildProcess)
#include "tst_childprocess.moc"
