#pragma once

#include <QDialog>
#include <QStyle>
#include <QString>

#include <initializer_list>

class QAbstractButton;
class QHBoxLayout;
class QPushButton;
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

// Names a control as the window layout does.
template<class T> T *Named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The buttons of a dialog, right-aligned in one row.
[[nodiscard]] QHBoxLayout *DialogButtonRow(std::initializer_list<QPushButton *> buttons);

// What the program's dialogs share: F1 opens the help topic (none for 0),
// Esc and the close box end with mrCancel, and a dialog that keeps
// MessageShowing up while it exists clears it when it ends.
class TDialogForm : public QDialog
{
    Q_OBJECT

public:
    TDialogForm(QWidget *parent, int helpTopic, bool ownsMessageShowing);

    // Repaints the window from the current colour scheme.
    void ApplyFormColor();

protected:
    [[nodiscard]] virtual int HelpTopic() const { return m_helpTopic; }
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;

private:
    int m_helpTopic;
    bool m_ownsMessageShowing;
};
