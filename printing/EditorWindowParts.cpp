/*
 * Builds the ribbon and the ruler that two editing windows have in common, on top of actions
 * looked up by name in RichTextActionsDM. A caller adds a tab, then its groups, then finishes the
 * tab; the groups collect in a list that the picture and translation passes walk later, so both
 * passes belong after the last group. The ruler part keeps two check buttons and the ruler's
 * visibility in step, and opens a tab menu on a right click.
 */
#include "printing/EditorWindowParts.h"

#include "editor/CommandPictures.h"
#include "editor/RibbonGroup.h"
#include "editor/RichTextActions.h"
#include "editor/Ruler.h"
#include "platform/vcl/Application.h"
#include "settings/OptionsForm.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

QAction *EditingAction(const char *name)
{
    return RichTextActionsDM ? RichTextActionsDM->Action(QLatin1String(name)) : nullptr;
}

// Keeps the order of the names and drops those without an action, so a missing one leaves no gap
// when AddGroup cuts the list into columns.
QList<QAction *> EditingActions(std::initializer_list<const char *> names)
{
    QList<QAction *> actions;
    for (const char *name : names)
        if (QAction *action = EditingAction(name))
            actions.append(action);
    return actions;
}

EditorWindowRibbon::EditorWindowRibbon(QMainWindow *window, QToolBar *firstBar)
    : Host(new QToolBar(QStringLiteral("Ribbon"), window))
{
    Host->setObjectName(QStringLiteral("dxRibbon1Host"));
    Host->setMovable(false);
    Host->setFloatable(false);
    // Hides the ribbon's entry in the window's toolbar context menu, so the user cannot switch the
    // ribbon off there.
    Host->toggleViewAction()->setVisible(false);
    window->addToolBar(Qt::TopToolBarArea, Host);
    if (firstBar)
        window->insertToolBarBreak(firstBar);

    // Created without a parent; Host->addWidget below takes it over.
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("dxRibbon1Panel"));
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QuickAccess = new QToolBar(QStringLiteral("Quick Access Toolbar"), panel);
    QuickAccess->setObjectName(QStringLiteral("dxRibbon1QuickAccessToolbar"));
    QuickAccess->setIconSize(QSize(pictures::SmallPictureSize, pictures::SmallPictureSize));
    Tabs = new QTabWidget(panel);
    Tabs->setObjectName(QStringLiteral("dxRibbon1"));
    Tabs->setDocumentMode(true);
    layout->addWidget(QuickAccess);
    layout->addWidget(Tabs);
    Host->addWidget(panel);

    ApplicationButton = new QToolButton;
    ApplicationButton->setObjectName(QStringLiteral("dxRibbon1ApplicationButton"));
    ApplicationButton->setText(QStringLiteral("File"));
    ApplicationButton->setPopupMode(QToolButton::InstantPopup);
    ApplicationMenu = new QMenu(ApplicationButton);
    ApplicationMenu->setObjectName(QStringLiteral("dxRibbon1ApplicationMenu"));
    ApplicationButton->setMenu(ApplicationMenu);
    Tabs->setCornerWidget(ApplicationButton, Qt::TopLeftCorner);
}

// Returns the inner page, which AddGroup and FinishTab expect, while the object name goes to the
// widget the tab bar holds. That widget is found as the last tab, so the name must be set right
// after the page is added.
QWidget *EditorWindowRibbon::AddTab(const QString &caption, const char *name)
{
    QWidget *page = AddRibbonPage(Tabs, caption);
    // The scroll area that carries the page is the tab.
    Tabs->widget(Tabs->count() - 1)->setObjectName(QLatin1String(name));
    return page;
}

RibbonGroup &EditorWindowRibbon::AddGroup(QWidget *tab, const QString &caption, const QList<QAction *> &commands)
{
    auto *group = new RibbonGroup(tab, caption);
    // Seven commands give columns of 3, 3 and 1, as mid stops at the end of the list. An empty
    // list makes no column, which leaves the group free for a large button.
    for (qsizetype i = 0; i < commands.size(); i += 3)
        group->small(commands.mid(i, 3));
    // ApplyPictures and TranslateRibbonGroups reach a group through this list alone.
    Groups.append(group);
    return *group;
}

void EditorWindowRibbon::FinishTab(QWidget *tab)
{
    FinishRibbonPage(tab);
}

// Does not finish the tab, so the caller can add further groups and must call FinishTab itself.
void EditorWindowRibbon::AddPageBreakGroup(QWidget *insertTab)
{
    AddGroup(insertTab, QStringLiteral("Page Break"),
             EditingActions({"rvActionInsertPageBreak1", "rvActionRemovePageBreak1"}));
}

void EditorWindowRibbon::AddToolsTab(QAction *showRuler)
{
    QWidget *tools = AddTab(QStringLiteral("Tools"), "dxRibbon1Tab4");
    AddGroup(tools, QStringLiteral("Find"), EditingActions({"rvActionFind1", "rvActionFindNext1", "rvActionReplace1"}));
    AddGroup(tools, QStringLiteral("Spelling"), EditingActions({"rvActionSpellChecking1"}));
    AddGroup(tools, QStringLiteral("Ruler"), {}).large(showRuler);
    FinishTab(tools);
}

void EditorWindowRibbon::ApplyPictures(QMainWindow *window)
{
    // Without an options form the pictures are shown.
    const bool show = !(OptionsFrm && OptionsFrm->NoButtonGlyphs);
    pictures::ApplyCommandPictures(window, show);
    QuickAccess->setToolButtonStyle(show ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
    for (RibbonGroup *group : std::as_const(Groups))
        group->ApplyPictures(show);
}

void TranslateRibbonGroups(EditorWindowRibbon &ribbon)
{
    static const QStringList toolbars = {QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("Find")};
    for (RibbonGroup *group : std::as_const(ribbon.Groups)) {
        // The key is read from the object name, not from the visible title, so translating again
        // after a language change still finds the English caption.
        const QString english = group->objectName();
        const QString section = toolbars.contains(english) ? QStringLiteral("Toolbars")
            : english == QLatin1String("Spelling")         ? QStringLiteral("Spelling")
            : english == QLatin1String("Fields")           ? QStringLiteral("Print")
                                                           : QStringLiteral("Text Editor Toolbars");
        group->titleLabel()->setText(PlainCaption(GetLanguageString(section, english, english)));
    }
}

EditorWindowRuler::EditorWindowRuler(QWidget *parent, std::function<bool()> classic)
    : Ruler(new TRuler(parent))
    , dxBarButtonShowRuler(new QAction(QStringLiteral("Show Ruler"), parent))
    , dxBarLargeButtonShowRuler(new QAction(QStringLiteral("Show Ruler"), parent))
    , dxBarPopupMenuRuler(new QMenu(parent))
    , dxRibbonPopupMenuRuler(new QMenu(parent))
    , m_classic(std::move(classic))
{
    Ruler->setObjectName(QStringLiteral("RVRuler1"));
    // Only the US system switches the ruler away from metric units; the UK imperial system counts
    // as metric here.
    Ruler->MetricUnits = QLocale().measurementSystem() != QLocale::ImperialUSSystem;
    dxBarButtonShowRuler->setObjectName(QStringLiteral("dxBarButtonShowRuler"));
    dxBarLargeButtonShowRuler->setObjectName(QStringLiteral("dxBarLargeButtonShowRuler"));
    for (QAction *button : {dxBarButtonShowRuler, dxBarLargeButtonShowRuler}) {
        button->setCheckable(true);
        button->setChecked(true);
        // The signal is triggered, not toggled: setChecked in SetShown emits only toggled, so
        // setting both buttons does not call back into SetShown. The lambda holds this, so the
        // object must stay in place as long as the ruler lives.
        QObject::connect(button, &QAction::triggered, Ruler, [this](bool checked) { SetShown(checked); });
    }
    dxBarPopupMenuRuler->setObjectName(QStringLiteral("dxBarPopupMenuRuler"));
    dxRibbonPopupMenuRuler->setObjectName(QStringLiteral("dxRibbonPopupMenuRuler"));
    const QList<QAction *> tabs = EditingActions(
        {"ActionRulerLeft1", "ActionRulerCenter1", "ActionRulerRight1", "ActionRulerDecimal1", "ActionRulerWordBar1"});
    for (QMenu *menu : {dxBarPopupMenuRuler, dxRibbonPopupMenuRuler}) {
        // Both menus show the same action objects, so an action's state is the same in either.
        menu->addActions(tabs);
        menu->addSeparator();
        if (QAction *remove = EditingAction("ActionRulerDelete1"))
            menu->addAction(remove);
    }
    Ruler->OnMouseDown = [this](Qt::MouseButton button, const QPoint &pos) {
        if (button == Qt::RightButton)
            RVRuler1MouseDown(pos.x());
    };
}

void EditorWindowRuler::SetShown(bool shown)
{
    dxBarButtonShowRuler->setChecked(shown);
    dxBarLargeButtonShowRuler->setChecked(shown);
    Ruler->setVisible(shown);
}

bool EditorWindowRuler::Shown() const
{
    // Asks the button rather than the ruler, because isVisible is also false while the parent
    // window is hidden.
    return dxBarButtonShowRuler->isChecked();
}

void EditorWindowRuler::RVRuler1MouseDown(int x)
{
    // A click that picks no tab opens no menu.
    if (!Ruler->PickTab(x))
        return;
    // Runs after the tab is picked and before the menu opens, so the menu's actions can reflect
    // that tab. The menu variant is chosen at each click, so a change of bar style needs no
    // rebuilding.
    if (RichTextActionsDM)
        RichTextActionsDM->UpdateActions();
    (m_classic() ? dxBarPopupMenuRuler : dxRibbonPopupMenuRuler)->popup(QCursor::pos());
}
