#pragma once

#include <Qt>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;
class TRichTextActionsDM;

namespace richtext {
class DocumentView;
class DocumentViewer;
class Picture;
class RichEditor;
struct ItemPosition;
} // namespace richtext
namespace spell {
class SpellChecker;
}

// The right-click menu, links and keys of the program's read-only document
// viewers, and the spell check of an editor's document.

// On a right click: remembers the picture under the mouse (point in the
// viewport) and pops up the bar menu while the main window shows the classic
// menus and toolbars, the ribbon menu otherwise.
void ShowViewerPopup(TRichTextActionsDM &module, richtext::DocumentView *viewer, Qt::MouseButton button,
                     const QPoint &point, QMenu *barMenu, QMenu *ribbonMenu);
// Copy with a selection, Save Picture with a remembered picture, Save
// Background with a background picture, Save To File with any item.
void UpdateViewerPopupItems(const TRichTextActionsDM &module, richtext::DocumentView *viewer, QAction *saveToFile,
                            QAction *saveBackground, QAction *savePicture, QAction *copy);
void CopyViewerSelection(richtext::DocumentView *viewer);
void SelectAllInViewer(richtext::DocumentView *viewer);
// Save To File: RTF, ANSI text or UTF-16 text by the chosen filter, lines
// wrapped at 80. A failed write says so and leaves no file behind; false
// when nothing was written.
bool SaveViewerText(TRichTextActionsDM &module, richtext::DocumentView *viewer);
// The remembered picture: a GIF as GIF when that filter is chosen, any
// other picture as a bitmap.
bool SaveViewerPicture(TRichTextActionsDM &module);
bool SaveViewerBackground(TRichTextActionsDM &module, richtext::DocumentView *viewer);
// Writes the picture as a Windows bitmap of its own size, whole or not at
// all; a failed write says why. False when nothing was written.
bool WritePictureAsBitmap(const richtext::Picture &picture, const QString &file);
// The file name with the extension replaced (compared with letter case)
// or added: "PICTURE.BMP" with ".bmp" gives "PICTURE.bmp".
[[nodiscard]] QString ChangeFileExt(const QString &fileName, const QString &extension);
// A viewer keeps every link's target exactly as read.
[[nodiscard]] QString ReadViewerHyperlink(const QString &target);
void FollowViewerLink(richtext::DocumentView *viewer, const QString &target, const richtext::ItemPosition &item);
// The window's first bar button whose shortcut is exactly this key and this
// Shift, Ctrl and Alt state; Ctrl+C, Ctrl+X and Ctrl+V never match, so the
// viewer keeps them.
[[nodiscard]] QAction *FindBarItemByShortcut(QWidget *barManager, int key, Qt::KeyboardModifiers shift);

// A viewer window's menu of the five viewer commands (bar and ribbon
// variant), its link events and its keys: F1 to F12, and keys with Ctrl or
// Shift, click the window's bar button of that shortcut.
class TViewerCommands final : public QObject
{
    Q_OBJECT

public:
    TViewerCommands(TRichTextActionsDM &module, richtext::DocumentViewer *viewer, QWidget *window);

    QMenu *barMenu;
    QMenu *ribbonMenu;
    QAction *copyButton;
    QAction *saveToFileButton;
    QAction *savePictureButton;
    QAction *saveBackgroundButton;
    QAction *selectAllButton;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMenu *makeMenu(const char *name);

    TRichTextActionsDM &m_module;
    richtext::DocumentViewer *m_viewer;
    // Taken while the viewer is whole: events still arrive while it is
    // being destroyed, when it may no longer be asked for its viewport.
    const QObject *m_viewerObject;
    const QObject *m_viewportObject;
    QWidget *m_window;
};

// Checks the editor's selection, then on the user's word the rest of the
// document; without a selection the document from the caret on, round to
// where it began; in the spell checker's dialog.
void CheckSpellingFromCaret(spell::SpellChecker *checker, richtext::RichEditor *editor);
// What the spell checker's dialog's Options button opens: the spelling
// options of the program's spell checker. Without it the button is hidden.
void SetSpellingOptionsCommand(std::function<void()> command);
