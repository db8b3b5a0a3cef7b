// The parent's side of the diary check in the helper process DiaryHelper:
// the helper is started once per run of tables, told what to check on its
// standard input (the password never goes on a command line), and read line
// by line within a time limit.

#include "database/Databases.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/ProgramDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// How long the helper may go without a word (a table of a large diary
// takes some seconds), and the most it may write.
constexpr qint64 SilenceLimitMs = 60000;
constexpr qint64 MostOutputBytes = 4 * 1024 * 1024;

QString helperProgram()
{
    const QString program = vcl::HelperProgramPath();
    if (program.isEmpty())
        throw vcl::Exception(QStringLiteral("The consistency check cannot run: %1 is missing.")
                                 .arg(QFileInfo(vcl::ProgramFile()).absolutePath() + QStringLiteral("/DiaryHelper")));
    return program;
}

struct HelperRun
{
    QStringList finished;   // tables the helper has checked, damaged ones among them
    QString current;        // the table it was reading when it stopped
    QStringList validation; // the validation service's lines
    bool done = false;      // it reported the end of its work
    QString error;          // why it could not check at all
    bool errorIsDamage = false;
};

void readLine(const QByteArray &line, HelperRun &run, ValidationResult &result)
{
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    const QString table = o.value(QLatin1String("table")).toString();
    const QString state = o.value(QLatin1String("state")).toString();
    if (o.value(QLatin1String("done")).toBool())
        run.done = true;
    if (o.contains(QLatin1String("error"))) {
        run.error = o.value(QLatin1String("error")).toString().left(2000);
        run.errorIsDamage = o.value(QLatin1String("damage")).toBool();
    }
    if (o.contains(QLatin1String("validation")))
        for (const QJsonValue &v : o.value(QLatin1String("validation")).toArray())
            run.validation.append(v.toString());
    if (table.isEmpty() || !DiaryTables().contains(table))
        return;
    if (state.isEmpty()) {
        run.current = table;
        return;
    }
    run.current.clear();
    run.finished.append(table);
    if (state == QLatin1String("rows")) {
        result.damagedTables.append(table);
        ++result.errors;
    } else if (state == QLatin1String("index")) {
        result.damagedIndexes.append(table);
        ++result.errors;
    }
}

// One helper: false when it had to be stopped or died.
bool runHelper(const QJsonObject &request, HelperRun &run, ValidationResult &result)
{
    QProcess helper;
    helper.setProgram(helperProgram());
    helper.setArguments({QStringLiteral("--check-diary")});
    helper.setStandardErrorFile(QProcess::nullDevice());
    helper.start();
    if (!helper.waitForStarted(10000))
        throw vcl::Exception(QStringLiteral("The consistency check cannot run: %1").arg(helper.errorString()));
    QByteArray sent = QJsonDocument(request).toJson(QJsonDocument::Compact);
    helper.write(sent);
    sent.fill('\0');
    helper.closeWriteChannel();

    QByteArray pending;
    qint64 received = 0;
    QElapsedTimer silence;
    silence.start();
    for (;;) {
        const bool ready = helper.waitForReadyRead(200);
        const QByteArray chunk = helper.readAllStandardOutput();
        received += chunk.size();
        if (!chunk.isEmpty())
            silence.restart();
        pending += chunk;
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            readLine(pending.left(end), run, result);
            pending.remove(0, end + 1);
        }
        if (!ready && helper.state() == QProcess::NotRunning)
            break;
        if (silence.elapsed() > SilenceLimitMs || received > MostOutputBytes) {
            helper.kill();
            helper.waitForFinished(5000);
            return false;
        }
    }
    return helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0;
}

} // namespace

ValidationResult CheckDiaryInHelper(const fb::ConnectionParams &params, const QString &key, bool byReading)
{
    ValidationResult result;
    QJsonObject request{{QStringLiteral("library"), fb::Client::instance().libraryPath()},
                        {QStringLiteral("database"), params.database},
                        {QStringLiteral("user"), params.userName},
                        {QStringLiteral("password"), params.password},
                        {QStringLiteral("key"), key},
                        {QStringLiteral("byReading"), byReading}};
    QStringList checked;
    // Each helper goes on with the tables its predecessors left.
    for (qsizetype round = 0; round <= DiaryTables().size(); ++round) {
        request.insert(QStringLiteral("skip"), QJsonArray::fromStringList(checked));
        HelperRun run;
        const bool ended = runHelper(request, run, result);
        checked += run.finished;
        if (!run.error.isEmpty()) {
            if (!run.errorIsDamage)
                throw vcl::Exception(run.error);
            // The file does not even attach: nothing of it can be read.
            result.finished = true;
            result.damagedTables.append(QStringLiteral("DIARY"));
            ++result.errors;
            return result;
        }
        if (!byReading) {
            if (ended && run.done)
                return ParseValidationOutput(run.validation);
            // The service itself hung or brought its process down.
            result.finished = true;
            ++result.errors;
            return result;
        }
        if (ended && run.done) {
            result.finished = true;
            return result;
        }
        // Stopped or died while reading a table: that table is damaged.
        if (!run.current.isEmpty() && !checked.contains(run.current)) {
            result.damagedTables.append(run.current);
            ++result.errors;
            checked.append(run.current);
        } else if (run.finished.isEmpty()) {
            // Not a word about any table: nothing more can be learnt.
            break;
        }
    }
    result.finished = result.errors > 0;
    return result;
}
