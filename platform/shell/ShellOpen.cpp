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

const char *const LauncherRisk = "it is a launcher entry, which starts a program";
const char *const WindowsProgramRisk = "it is a Windows program";
const char *const WindowsScriptRisk = "it is a Windows script, which runs commands";
const char *const JavaRisk = "it is a Java program";
const char *const ScriptRisk = "it is a script, which runs commands";
const char *const ProgramRisk = "it is a program";

// What the desktop may run rather than show: names (suffixes or content
// types) and what running them means.
struct RunnableKind
{
    std::initializer_list<const char *> names;
    const char *risk;
};
const RunnableKind SuffixRisks[] = {
    {{"desktop"}, LauncherRisk},
    {{"exe", "com", "msi", "scr", "pif"}, WindowsProgramRisk},
    {{"bat", "cmd", "vbs", "ps1"}, WindowsScriptRisk},
    {{"jar"}, JavaRisk},
    {{"sh", "bash", "csh", "zsh", "py", "pl", "rb", "php", "js"}, ScriptRisk},
    {{"appimage", "run", "bin"}, ProgramRisk},
};

// Scripts before programs: the script types inherit the program type.
const RunnableKind TypeRisks[] = {
    {{"application/x-desktop"}, LauncherRisk},
    {{"application/x-ms-dos-executable", "application/x-msdownload"}, WindowsProgramRisk},
    {{"application/x-java-archive"}, JavaRisk},
    {{"application/x-shellscript", "application/x-executable-script", "text/x-python", "application/x-perl",
      "application/x-ruby", "application/javascript"},
     ScriptRisk},
    {{"application/x-executable", "application/x-sharedlib", "application/x-pie-executable",
      "application/vnd.appimage"},
     ProgramRisk},
};

QString suffixRisk(const QString &suffix)
{
    for (const RunnableKind &row : SuffixRisks)
        for (const char *known : row.names)
            if (suffix.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
                return QString::fromLatin1(row.risk);
    return {};
}

// The same by what the file is: its executable bit, then its content (a
// launcher or a script may hide behind a harmless name).
QString contentRisk(const QFileInfo &info)
{
    if (!info.isFile())
        return {};
    if (info.isExecutable())
        return QStringLiteral("it is an executable file, which runs as a program");
    const QMimeDatabase types;
    const QMimeType type = types.mimeTypeForFile(info, QMimeDatabase::MatchContent);
    for (const RunnableKind &row : TypeRisks)
        for (const char *name : row.names)
            if (type.inherits(QLatin1String(name)))
                return QString::fromLatin1(row.risk);
    return {};
}

// A target the desktop would run is handed on only after the warning
// question; any other after the plain one when askFirst.
bool mayOpen(const QString &target, const QString &risk, bool askFirst)
{
    if (!risk.isEmpty())
        return g_prompts.askToRun && g_prompts.askToRun(target, risk);
    return !askFirst || ask(target);
}

OpenResult openLocal(const QString &path, bool askFirst)
{
    if (!mayOpen(path, RunRisk(path), askFirst))
        return OpenResult::Declined;
    return desktopOpen(QUrl::fromLocalFile(path)) ? OpenResult::Opened : OpenResult::Failed;
}
} // namespace

OpenResult OpenDocument(const QString &path)
{
    const QString file = localPath(path);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return OpenResult::Failed;
    return openLocal(file, false);
}

QString RunRisk(const QString &target)
{
    const QString path = localPath(target);
    if (path.isEmpty()) {
        const QUrl url(target, QUrl::StrictMode);
        return suffixRisk(QFileInfo(url.path()).suffix());
    }
    const QFileInfo info(path);
    if (info.isDir())
        return {};
    if (const QString risk = suffixRisk(info.suffix()); !risk.isEmpty())
        return risk;
    return contentRisk(info);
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
    if (!path.isEmpty())
        return openLocal(path, true);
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
    // A program on a share or another server runs as one from there.
    if (!mayOpen(target, suffixRisk(QFileInfo(url.path()).suffix()), true))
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
