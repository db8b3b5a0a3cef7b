#include "platform/shell/ShellOpen.h"

#include "platform/vcl/ChildProcess.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUrl>

namespace shell {

namespace {
QString g_testViewer;
bool g_testViewerSet = false;
OpenPrompts g_prompts;
std::function<bool(const QUrl &)> g_testOpener;

bool desktopOpen(const QUrl &url)
{
    if (g_testOpener)
        return g_testOpener(url);
    vcl::KeepDescriptorsFromChildren();
    return QDesktopServices::openUrl(url);
}

void refuse(const QString &target, const QString &reason)
{
    if (g_prompts.refused)
        g_prompts.refused(target, reason);
    else
        qWarning("Not opened: %s (%s)", qPrintable(target), qPrintable(reason));
}

bool ask(const QString &target)
{
    return g_prompts.askToOpen && g_prompts.askToOpen(target);
}

// A plain path ("/home/a/My notes.txt", "~/a.pdf") or a file: address gives
// the local file; anything else gives an empty text.
QString localPath(const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return QFileInfo(target).absoluteFilePath();
    if (target == QLatin1String("~") || target.startsWith(QLatin1String("~/")))
        return QDir::homePath() + target.mid(1);
    const QUrl url(target, QUrl::StrictMode);
    if (url.isValid() && url.isLocalFile())
        return url.toLocalFile();
    // A name of no scheme of its own is a file, as the desktop would take
    // it, unless it names a web host; never guessed into a web address.
    if (url.isValid() && url.scheme().isEmpty() && !target.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return QDir::current().absoluteFilePath(target);
    return {};
}

// Whether the file, by its name or its content, is of one of the types.
bool isOfType(const QFileInfo &info, std::initializer_list<const char *> typeNames)
{
    const QMimeDatabase types;
    for (const QMimeType &type :
         {types.mimeTypeForFile(info), types.mimeTypeForFile(info, QMimeDatabase::MatchContent)})
        for (const char *name : typeNames)
            if (type.inherits(QLatin1String(name)))
                return true;
    return false;
}

// Why a local file is never handed to the desktop, or an empty text: the
// desktop would run a program, a launcher entry or a script instead of
// showing a document.
QString runnableReason(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return {};
    if (info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("a launcher entry starts a program");
    if (info.isFile() && info.isExecutable())
        return QStringLiteral("the file is a program");
    // The desktop may go by the content as well as by the name.
    if (isOfType(info,
                 {"application/x-desktop", "application/x-executable", "application/x-sharedlib",
                  "application/x-pie-executable", "application/vnd.appimage"}))
        return QStringLiteral("the file is a program");
    return {};
}
// A type that desktop handlers may run rather than show, by name or content.
bool runsWhenOpened(const QString &path)
{
    static const QStringList suffixes = {
        QStringLiteral("sh"),  QStringLiteral("bash"), QStringLiteral("csh"), QStringLiteral("zsh"),
        QStringLiteral("py"),  QStringLiteral("pl"),   QStringLiteral("rb"),  QStringLiteral("php"),
        QStringLiteral("js"),  QStringLiteral("jar"),  QStringLiteral("exe"), QStringLiteral("com"),
        QStringLiteral("bat"), QStringLiteral("cmd"),  QStringLiteral("msi"), QStringLiteral("vbs"),
        QStringLiteral("ps1"), QStringLiteral("run"),  QStringLiteral("bin"), QStringLiteral("appimage"),
    };
    const QFileInfo info(path);
    return suffixes.contains(info.suffix(), Qt::CaseInsensitive)
        || isOfType(info,
                    {"application/x-shellscript", "application/x-executable-script", "application/x-ms-dos-executable",
                     "application/x-msdownload", "application/x-java-archive", "text/x-python", "application/x-perl",
                     "application/x-ruby", "application/javascript"});
}
} // namespace

OpenResult OpenDocument(const QString &path)
{
    const QString file = localPath(path);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return OpenResult::Failed;
    if (const QString reason = runnableReason(file); !reason.isEmpty()) {
        refuse(file, reason);
        return OpenResult::Refused;
    }
    if (runsWhenOpened(file) && !ask(file))
        return OpenResult::Declined;
    return desktopOpen(QUrl::fromLocalFile(file)) ? OpenResult::Opened : OpenResult::Failed;
}

void SetOpenPrompts(OpenPrompts prompts)
{
    g_prompts = std::move(prompts);
}

void SetDesktopOpenerForTesting(std::function<bool(const QUrl &url)> opener)
{
    g_testOpener = std::move(opener);
}

OpenResult OpenLink(const QString &link)
{
    const QString target = link.trimmed();
    if (target.isEmpty())
        return OpenResult::Failed;
    const QString path = localPath(target);
    if (!path.isEmpty()) {
        if (const QString reason = runnableReason(path); !reason.isEmpty()) {
            refuse(path, reason);
            return OpenResult::Refused;
        }
        if (!ask(path))
            return OpenResult::Declined;
        return desktopOpen(QUrl::fromLocalFile(path)) ? OpenResult::Opened : OpenResult::Failed;
    }
    QUrl url(target, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        url = QUrl::fromUserInput(target);
    if (!url.isValid())
        return OpenResult::Failed;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        return desktopOpen(url) ? OpenResult::Opened : OpenResult::Failed;
    if (scheme == QLatin1String("javascript") || scheme == QLatin1String("vbscript")
        || scheme == QLatin1String("data")) {
        refuse(target, QStringLiteral("a script or embedded data link"));
        return OpenResult::Refused;
    }
    if (!ask(target))
        return OpenResult::Declined;
    return desktopOpen(url) ? OpenResult::Opened : OpenResult::Failed;
}

bool ShellOpen(const QString &file, const QString &parameters)
{
    if (!parameters.isEmpty()) {
        refuse(file, QStringLiteral("a program is not started from here"));
        return false;
    }
    return OpenLink(file) == OpenResult::Opened;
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
    return vcl::StartDetached(viewer, {file});
}

void SetHelpViewerForTesting(const QString &program)
{
    g_testViewer = program;
    g_testViewerSet = !program.isEmpty();
}

} // namespace shell
