#pragma once

#include <QStyle>
#include <QString>

class QAbstractButton;
class QWidget;

// The results a modal window of the program ends with.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

// Centres a dialog over `over` (the application's main window when null)
// while that is visible, else on the screen.
void PlaceDialog(QWidget *dialog, QWidget *over = nullptr);

// The picture of a dialog button, left off while the options say NoButtonGlyphs.
void SetButtonGlyph(QAbstractButton *button, QStyle::StandardPixmap picture);

// A text read from the loaded language file as it is stored (no line-break
// expansion), or the English default without a file or key.
[[nodiscard]] QString StoredLanguageText(const QString &section, const QString &key, const QString &english);

// A horizontal line between the parts of a dialog.
[[nodiscard]] QWidget *DialogBevel(QWidget *parent, const char *name);
