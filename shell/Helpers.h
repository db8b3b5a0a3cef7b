#pragma once

// The folder shell/: start-up, language texts and the built-in texts the
// language file replaces (ComponentTexts: the spell-check and autocorrect
// dialogs, the calendar, the bars), file helpers, the update check's engine
// MyUpdater, the maker's web and mail addresses (WebSite, from the CMake
// cache variables QUILLORA_WEB_SITE, QUILLORA_SUPPORT_MAIL and the newsletter
// addresses, compiled into WebSite.cpp alone) (library shell); the splash,
// the hidden panels form, the second-start receiver, drawing, colour schemes
// and their dialog, the Language menu, the tip of the day, the About and
// newsletter dialogs with their link labels (LinkLabels), and the modeless
// customization of a window's classic toolbars (BarCustomizeForm, kept in
// the ribbon's part of the stored bar layout, restored before the window's
// own state) (shell_ui).

#include <QDateTime>
#include <QString>

#include <functional>

class QTabWidget;
class QToolBar;
class QWidget;
class QAction;
template<typename T> class QList;

// Opens "Help.chm" beside the executable at a topic (0: its default page);
// without the file or a help viewer, says that help cannot be opened.
void ShowHelp(int topic);

// True when from <= to; otherwise warns that the end date comes first.
bool ShowDateRangeError(const QDateTime &from, const QDateTime &to);

// Opens a file or an address with the desktop through shell::OpenLink (a
// local file asks first and is never run); with parameters nothing is
// started. Failures are not reported beyond OpenLink's own notices.
void OpenWithShell(const QString &file, const QString &parameters = {});
// Installs the message boxes shell::OpenLink asks and warns with.
void InstallOpenPrompts();

// Deletes what can be deleted in "TmpFiles" beside the executable.
void ClearTempFiles();

// Gives the main window's calendar and diary tree their fonts; with fit, also
// sizes the calendar's panels to the new font.
void AdjustDateNavigator(bool fit);

// A caption written as mnemonic text ("Rows && Columns", "&Bold") as it
// reads where nothing interprets mnemonics (a label, a painted caption, a
// group title): "&&" is one "&", a single "&" marks the access key and goes.
[[nodiscard]] QString PlainCaption(const QString &mnemonicText);

// A title from the diary as it is shown (tree, lists, captions, labels):
// a title holding bidirectional controls comes back isolated between U+2068
// and U+2069, its embeddings, overrides and isolates taken out, so it reads
// in its stored order and cannot reorder the text around it; any other
// title comes back as it is. The stored title is never changed.
[[nodiscard]] QString ShownTitle(const QString &title);

// The items a bar (a toolbar or a ribbon group) shows after a reset, in
// order; a null entry is a separator.
void SetDesignedBarItems(QWidget *bar, const QList<QAction *> &actions);
// The name a bar item is kept and found by: its own, or its menu's when it
// opens a submenu; and the item of window that has it.
[[nodiscard]] QString BarItemName(const QAction *action);
[[nodiscard]] QAction *FindBarItem(const QWidget *window, const QString &name);
// The items SetDesignedBarItems gave the bar; empty when it gave none.
[[nodiscard]] QList<QAction *> DesignedBarItems(const QWidget *bar);
// Puts a bar back to its designed items and shows it: a toolbar is refilled,
// any other bar (a ribbon group) is asked to reset itself.
void ResetBarItems(QWidget *bar);
// An action whose toolbar button opens its menu from an arrow beside it,
// also while it has no menu yet.
inline constexpr const char *SplitButtonProperty = "quilloraSplitButton";

// What the ribbon repair needs of the window that owns the ribbon.
struct RibbonRepairHooks
{
    // The bar manager's after-reset handler, detached during the repair.
    std::function<void(QToolBar *bar)> *afterReset = nullptr;
    // Loads a bar layout file.
    std::function<void(const QString &file)> loadLayout;
    // Rebuilds the Language menu (for the main window's ribbon only).
    std::function<void()> fillLanguageMenu;
};

// The ribbon is a tab widget whose pages hold the groups (toolbars, or widgets
// given their designed items, which reset themselves through a ResetItems()
// slot or invokable). A ribbon without tabs, a tab without groups or a group
// that is hidden or shows no item has every bar of the window that was given
// designed items, and every group, made visible and reset; "interface.dat"
// is loaded when a bar stays empty. Returns whether a repair was needed.
bool RepairRibbonBars(QTabWidget *ribbon, const RibbonRepairHooks &hooks = {});

// A size in bytes as "1.50 KB", "1.00 MB", "2.25 GB" (the locale's separator).
[[nodiscard]] QString FormatFileSize(qint64 size);

// Tells how to open the program from the tray, at most counted three times
// by the caller; counts and stores each showing.
void ShowTrayBalloon();
