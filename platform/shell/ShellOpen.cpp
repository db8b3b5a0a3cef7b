#include "platform/shell/ShellOpen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace shell {

namespace {
QString g_testViewer;
bool g_testViewerSet = false;

QUrl urlFor(const QString &file)
{
    const QUrl url(file);
    // "C:" style or plain paths have no scheme of more than one letter.
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    return QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
}
} // namespace

bool ShellOpen(const QString &file, const QString &parameters)
{
    if (file.isEmpty())
        return false;
    if (parameters.isEmpty())
        return QDesktopServices::openUrl(urlFor(file));
    return QProcess::startDetached(file, QProcess::splitCommand(parameters));
}

QString FindHelpViewer()
{
    if (g_testViewerSet)
        return g_testViewer;
    for (const char *name : {"kchmviewer", "xchm"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

bool OpenHelpFile(const QString &file, int topic)
{
    if (!QFileInfo(file).isFile())
        return false;
    const QString viewer = FindHelpViewer();
    if (viewer.isEmpty())
        return false;
    // The viewers on this platform take no context numbers: every topic
    // opens the file at its default page.
    Q_UNUSED(topic);
    return QProcess::startDetached(viewer, {file});
}

void SetHelpViewerForTesting(const QString &program)
{
    g_testViewer = program;
    g_testViewerSet = !program.isEmpty();
}

} // namespace shell
