#include "platform/vcl/TerminationSignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

// The test program started again as the process under test: it takes the
// signals, says so, and then holds its main loop for a minute (or, with
// "free", runs it) until a signal ends it.
constexpr const char *ChildVariable = "QUILLORA_TERMINATION_CHILD";

int runChild(int argc, char **argv, const QByteArray &mode)
{
    QCoreApplication app(argc, argv);
    vcl::TerminationSignals signals;
    if (!signals.install())
        return 3;
    QObject::connect(&signals, &vcl::TerminationSignals::received, &app, [](int) { QCoreApplication::exit(7); });
    std::puts("ready");
    std::fflush(stdout);
    if (mode == "held") {
        // A step that never returns to the loop.
        std::this_thread::sleep_for(std::chrono::minutes(1));
        return 4;
    }
    return QCoreApplication::exec();
}

} // namespace

class tst_TerminationSignals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What the process does when SIGTERM comes: a free main loop takes it up
    // (the program's own ending, here exit code 7); a held one is ended
    // after the limit with code 0 rather than never.
    void signalEndsTheProcess_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("atLeastMs");
        QTest::newRow("main loop free") << QByteArray("free") << 7 << 0;
        QTest::newRow("main loop held") << QByteArray("held") << 0
                                        << int(vcl::TerminationSignals::UnansweredLimit.count()) - 100;
    }
    void signalEndsTheProcess()
    {
        QFETCH(QByteArray, mode);
        QFETCH(int, exitCode);
        QFETCH(int, atLeastMs);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(ChildVariable), QString::fromLatin1(mode));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted());
        QByteArray said;
        while (!said.contains("ready") && child.waitForReadyRead(10000))
            said += child.readAllStandardOutput();
        QVERIFY2(said.contains("ready"), said.constData());
        QCOMPARE(child.state(), QProcess::Running);

        QElapsedTimer timer;
        timer.start();
        ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
        const bool ended = child.waitForFinished(int(vcl::TerminationSignals::UnansweredLimit.count()) + 3000);
        if (!ended)
            child.kill();
        QVERIFY2(ended, "still running after the limit");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), exitCode);
        QVERIFY2(timer.elapsed() >= atLeastMs, qPrintable(QString::number(timer.elapsed())));
    }
};

int main(int argc, char **argv)
{
    const QByteArray mode = qgetenv(ChildVariable);
    if (!mode.isEmpty())
        return runChild(argc, argv, mode);
    QCoreApplication app(argc, argv);
    tst_TerminationSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_terminationsignals.moc"
