#pragma once

#include <QObject>

class QAction;
class QFrame;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QWidget;

// How much of the ribbon stays on the screen: its tabs and commands, its
// tabs only (a tab click drops the commands down over the window's content),
// or nothing but a thin strip at the window's top whose click drops the
// whole ribbon down. A dropped-down ribbon goes up again after its next
// command or a click outside it.
class RibbonDisplay final : public QObject
{
    Q_OBJECT

public:
    enum class Mode { AutoHide, Tabs, TabsAndCommands };
    Q_ENUM(Mode)

    // Puts panel (the ribbon with its quick-access toolbar) into host;
    // minimized is the command whose down state means "commands not always shown".
    RibbonDisplay(QToolBar *host, QWidget *panel, QTabWidget *tabs, QAction *minimized);

    // "Ribbon Display Options", at the right end of the tab row.
    QToolButton *OptionsButton;
    // What the auto-hidden ribbon leaves at the window's top.
    QWidget *Strip;
    // The auto-hide of the stored layout, applied with the stored ribbon state.
    bool AutoHideStored = false;

    [[nodiscard]] Mode Current() const { return m_mode; }
    void SetMode(Mode mode);
    [[nodiscard]] bool DroppedDown() const;
    void DropDown();
    void CloseDropDown();
    // The options button's caption and hint in the current language.
    void Translate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillOptionsMenu();
    // Shows what the mode leaves of the ribbon in its place in the window.
    void apply();
    void putBack();

    QToolBar *m_host;
    QWidget *m_slot;
    QVBoxLayout *m_slotLayout;
    QWidget *m_panel;
    QTabWidget *m_tabs;
    QAction *m_minimized;
    QMenu *m_optionsMenu;
    QFrame *m_dropDown = nullptr;
    Mode m_mode = Mode::TabsAndCommands;
};
