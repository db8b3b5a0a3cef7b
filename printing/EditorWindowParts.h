#pragma once

#include "editor/EditorDialogs.h"

#include <QList>
#include <QString>

#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;
class QWidget;
class RibbonGroup;
class TRuler;

// What the report window and the template editor build alike beside their
// classic bars: the ribbon, and the ruler with its Show Ruler buttons and
// its tab menu.

// The ribbon: the application button "File" with the window's file
// commands, the quick-access toolbar, and tabs of captioned groups.
class EditorWindowRibbon
{
public:
    // Placed at the top of window, before firstBar (the first classic toolbar).
    EditorWindowRibbon(QMainWindow *window, QToolBar *firstBar);

    QWidget *AddTab(const QString &caption, const char *name);
    // A group whose commands stand in columns of three small buttons; null
    // entries of commands are left out (an editing action that is missing).
    RibbonGroup &AddGroup(QWidget *tab, const QString &caption, const QList<QAction *> &commands);
    void FinishTab(QWidget *tab);
    // The groups both windows share: the page breaks of an insert tab, and
    // the whole Tools tab (find, spelling, the ruler's large button).
    void AddPageBreakGroup(QWidget *insertTab);
    void AddToolsTab(QAction *showRuler);

    QToolBar *Host;
    QTabWidget *Tabs;
    QToolBar *QuickAccess;
    QToolButton *ApplicationButton;
    QMenu *ApplicationMenu;
    QList<RibbonGroup *> Groups;

    // The commands' pictures on the window's bars, menus and ribbon, or
    // captions only while the options say NoButtonGlyphs.
    void ApplyPictures(QMainWindow *window);
};

// The groups' captions from the language file, by the group's English caption.
void TranslateRibbonGroups(EditorWindowRibbon &ribbon);

// The ruler above a window's editors, its two Show Ruler buttons (the small
// one of the bars and the large one of the ribbon) and its tab menu in the
// bar and the ribbon variant.
class EditorWindowRuler
{
public:
    // classic tells which variant of the tab menu opens.
    EditorWindowRuler(QWidget *parent, std::function<bool()> classic);

    // Shows or hides the ruler; both buttons follow.
    void SetShown(bool shown);
    [[nodiscard]] bool Shown() const;

    TRuler *Ruler;
    QAction *dxBarButtonShowRuler;
    QAction *dxBarLargeButtonShowRuler;
    QMenu *dxBarPopupMenuRuler;
    QMenu *dxRibbonPopupMenuRuler;

private:
    void RVRuler1MouseDown(int x);

    std::function<bool()> m_classic;
};

// The editing module's action of that name; null without the module.
[[nodiscard]] QAction *EditingAction(const char *name);
[[nodiscard]] QList<QAction *> EditingActions(std::initializer_list<const char *> names);
