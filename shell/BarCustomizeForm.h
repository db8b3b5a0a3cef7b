#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QMainWindow;
class QPushButton;
class QTabWidget;
class QToolBar;

// A group of commands the customization lists together.
struct BarCategory
{
    QString name;
    QList<QAction *> commands;
};

// The customization of a window's classic toolbars, beside the window
// (modeless, so that commands can be dropped on its bars):
// - Toolbars: which bars show; bars of the user's own (new, renamed,
//   deleted); a bar back to its designed items;
// - Commands: the commands by category, dragged onto a toolbar to add them;
//   a button dragged off its toolbar onto the window goes;
// - Options: large icons, tooltips, shortcut keys in tooltips, menu animations.
// Every text is the component text of its built-in wording. MessageShowing
// is set while it shows.
class TBarCustomizeFrm final : public QDialog
{
    Q_OBJECT

public:
    // bars is the window's list of classic toolbars; a new bar is appended to
    // it, a deleted one taken out.
    TBarCustomizeFrm(QMainWindow *window, QList<QToolBar *> &bars, const QList<BarCategory> &categories);
    ~TBarCustomizeFrm() override;

    QTabWidget *pages;
    QListWidget *toolbarsList;
    QPushButton *newButton;
    QPushButton *renameButton;
    QPushButton *deleteButton;
    QPushButton *resetButton;
    QListWidget *categoriesList;
    QListWidget *commandsList;
    QLabel *descriptionLabel;
    QCheckBox *largeIconsCheck;
    QCheckBox *toolTipsCheck;
    QCheckBox *shortcutKeysCheck;
    QComboBox *menuAnimationsCombo;
    QPushButton *closeButton;

    // Run for a bar the user added, and after a bar was reset.
    std::function<void(QToolBar *bar)> OnBarAdded;
    std::function<void(QToolBar *bar)> OnBarReset;

    // The commands of the page: each asks what the buttons ask (a name, a
    // confirmation) and tells why it refuses.
    QToolBar *AddToolbar();
    void RenameToolbar();
    void DeleteToolbar();
    void ResetToolbar();
    // command dropped on bar before the item at pos (at the end past the last).
    void DropCommand(QToolBar *bar, QAction *command, const QPoint &pos);

    // A bar of the user's own, made by the customization.
    [[nodiscard]] static bool IsUserBar(const QToolBar *bar);
    static void MarkUserBar(QToolBar *bar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void fillToolbars();
    void fillCommands(int category);
    [[nodiscard]] QToolBar *currentBar() const;
    // The name a new or renamed bar gets; empty when the user gave up.
    QString askName(const QString &caption, const QString &current, const QToolBar *renamed);
    void startDrag(QAction *command, QToolBar *from);

    QMainWindow *m_window;
    QList<QToolBar *> &m_bars;
    QList<BarCategory> m_categories;
    QPoint m_pressAt;
    QAction *m_pressed = nullptr;
    QToolBar *m_pressedBar = nullptr;
    bool m_raisedMessageShowing = false;
};

// The window-wide options of the customization: the bars' icon size, their
// tooltips (with or without the shortcut keys), menu animations.
struct BarOptions
{
    bool LargeIcons = false;
    bool ShowToolTips = true;
    bool ShortcutsInToolTips = true;
    // 0 none, 1 random, 2 unfold, 3 slide, 4 fade.
    int MenuAnimations = 0;
};
[[nodiscard]] BarOptions CurrentBarOptions();
// Applies options to the bars of window and keeps them for its later bars.
void ApplyBarOptions(QMainWindow *window, const QList<QToolBar *> &bars, const BarOptions &options);
