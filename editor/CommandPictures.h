#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QAction;
class QObject;
class QToolButton;

// The pictures of the commands of the main window and the other rich-text
// windows. One table maps a command (the
// name of its bar item, as its QAction's objectName) to a freedesktop icon
// name, looked up in the Breeze icon theme that the program depends on (in
// its dark variant while the skin's window colour is dark).

namespace pictures {

inline constexpr int SmallPictureSize = 16;
inline constexpr int LargePictureSize = 32;

// Points QIcon at the system icon folders with Breeze as the theme and the
// fallback theme, so the pictures load without a desktop session. Safe to
// call more than once.
void InstallIconTheme();

// The icon theme whose pictures stand out on that window colour: Breeze's
// dark variant ("breeze-dark", light strokes) on a dark colour, else Breeze.
[[nodiscard]] QString IconThemeFor(const QColor &window);
// Takes the theme for that window colour from now on; true when it changed.
bool UseIconThemeFor(const QColor &window);

// The freedesktop icon name of a command; empty when it has no picture.
[[nodiscard]] QString CommandIconName(const QString &command);

// The command's picture from the theme; null when the command has none or
// the theme lacks it.
[[nodiscard]] QIcon CommandPicture(const QString &command);

// The diary tree's picture list: 0 the root, 1 the default folder picture,
// 2 to 42 the other folder pictures, 43 to 46 entries (plain, with an
// attachment, with a recording, with both), 47 "Deleted Items".
inline constexpr int TreePictureCount = 48;
[[nodiscard]] QIcon TreePicture(int index);

// The picture of a recording's kind: 0 a video note, any other a voice note.
[[nodiscard]] QIcon RecordingPicture(int type);

// The pictures of the shortcut editor's tree: an open folder for a category
// (no command), else the command's picture, or a small generic symbol for a
// command without one.
[[nodiscard]] QIcon ShortcutTreePicture(const QString &command);

// Gives every command under root (its QActions, found by objectName) its
// picture, or takes the pictures away when show is false. A command the
// theme has no picture for keeps the picture it was built with.
void ApplyCommandPictures(QObject *root, bool show);
// Whether the last ApplyCommandPictures showed the pictures.
[[nodiscard]] bool PicturesShown();

// A bar or ribbon button shows its picture in its designed style, or only its
// caption when pictures are off or its command has none.
void SetDesignedButtonStyle(QToolButton *button, int style);
void ApplyButtonPicture(QToolButton *button, bool show);

} // namespace pictures
