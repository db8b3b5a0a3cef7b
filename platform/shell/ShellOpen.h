#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace shell {

// What became of a link or file handed to OpenLink.
enum class OpenResult {
    Opened,   // handed to the desktop's default application
    Declined, // the user answered no to the question
    Refused,  // never opened: a script or embedded data link
    Failed,   // empty, or the desktop could not open it
};

// The UI's side of OpenLink: the question asked before a local file or a
// link of another scheme than http, https and mailto is opened, the warning
// question (No by default, naming the risk) asked before a target the desktop
// would run, and the notice shown when a target is refused. Without prompts
// installed nothing that needs a question is opened.
struct OpenPrompts
{
    std::function<bool(const QString &target)> askToOpen;
    std::function<void(const QString &target, const QString &reason)> refused;
    std::function<bool(const QString &target, const QString &risk)> askToRun = {};
};
void SetOpenPrompts(OpenPrompts prompts);

// The one way the program opens a link or a file it did not choose itself
// (links in entries, attachments, paths typed by the user): http, https and
// mailto go to the desktop at once; a local file or another scheme is opened
// only after the question; a target the desktop would run (a program, a
// script, a launcher entry, an executable file: RunRisk) only after the
// warning question; javascript:, vbscript: and data: links are refused.
OpenResult OpenLink(const QString &target);

// Opens a file the program itself wrote (an attachment taken out of the
// diary) as a document: at once, unless the desktop would run it, which asks
// the warning question first.
OpenResult OpenDocument(const QString &path);

// What running the target would mean, in a few words ("it is a Windows
// program"), or an empty text when the desktop would show it as a document.
// Goes by the name (also of a link's path) and, for a local file, by its
// executable bit and its content.
[[nodiscard]] QString RunRisk(const QString &target);

// Opens a file, folder or address through OpenLink. A file with parameters
// is not started: only a program whose path the program itself chose (the
// companion program) is ever run, and not from here. False when nothing was
// opened.
bool ShellOpen(const QString &file, const QString &parameters = {});

// Tests see the address handed to the desktop instead of opening it; an
// empty function returns to the desktop.
void SetDesktopOpenerForTesting(std::function<bool(const QUrl &url)> opener);

// A compiled help viewer on PATH, empty when none is installed.
[[nodiscard]] QString FindHelpViewer();
// Opens the help file in the help viewer; false when the file or a viewer is
// missing or the viewer cannot start.
bool OpenHelpFile(const QString &file, int topic);
// Tests name the viewer program to use; an empty text returns to the search.
void SetHelpViewerForTesting(const QString &program);

} // namespace shell
