/*
 * Lets the user rearrange a main window's toolbars while the dialog is open, and holds the display
 * options they share. The options live in g_options; ApplyBarOptions stores them and pushes them
 * to the bars, and the dialog calls it on each change of an option. The constructor installs the
 * dialog as event filter on the window, the bars, their buttons and the command list, and the
 * destructor takes it off the window, the bars and the buttons again. A press and a move there
 * lead to startDrag, which sends a command's name as drag data; a drop turns the name back into an
 * action and ends in DropCommand. Rows in the toolbar list follow the order of m_bars, so the two
 * must change together.
 */
#include "shell/BarCustomizeForm.h"

#include "platform/vcl/MessageBox.h"
#include "platform/vcl/Application.h"
#include "shell/ComponentTexts.h"
#include "shell/Helpers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char *const UserBarProperty = "quilloraUserBar";
const char *const CommandMime = "application/x-quillora-command";

// Shared by every window's bars. ApplyBarOptions writes it, and the tooltip filter reads it at the
// moment a tip is due.
BarOptions g_options;

// A built-in text with its "%s" filled in.
QString withName(const char *builtIn, const QString &name)
{
    return ComponentText(QLatin1String(builtIn)).replace(QStringLiteral("%s"), name);
}

// The bars' tooltips as the options say: none, or the command's hint with
// its shortcut key.
class ToolTipFilter final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning false leaves the event to the button, which then shows its own tooltip;
        // returning true means it was dealt with here.
        if (event->type() != QEvent::ToolTip)
            return false;
        auto *button = qobject_cast<QToolButton *>(watched);
        if (!button)
            return false;
        if (!g_options.ShowToolTips) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        QAction *action = button->defaultAction();
        // Without a shortcut to add, Qt's ordinary tooltip will do.
        if (!action || !g_options.ShortcutsInToolTips || action->shortcut().isEmpty())
            return false;
        // A tooltip "Open" with the shortcut Ctrl+O becomes "Open (Ctrl+O)".
        const QString tip = action->toolTip() + QStringLiteral(" (")
            + action->shortcut().toString(QKeySequence::NativeText) + QLatin1Char(')');
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tip, button);
        return true;
    }
};

// Covers only the buttons that exist now, so it has to run again after a bar gains one. Repeated
// runs leave the filter installed once on each button.
void watchButtons(QToolBar *bar, QObject *filter)
{
    for (QToolButton *button : bar->findChildren<QToolButton *>()) {
        button->removeEventFilter(filter);
        button->installEventFilter(filter);
    }
}

} // namespace

BarOptions CurrentBarOptions()
{
    return g_options;
}

void ApplyBarOptions(QMainWindow *window, const QList<QToolBar *> &bars, const BarOptions &options)
{
    // Stored before the bars are touched, so that CurrentBarOptions already gives the new values.
    g_options = options;
    auto *filter = window->findChild<ToolTipFilter *>(QString(), Qt::FindDirectChildrenOnly);
    if (!filter)
        filter = new ToolTipFilter(window);
    const int size = options.LargeIcons ? 32 : 16;
    for (QToolBar *bar : bars) {
        bar->setIconSize(QSize(size, size));
        watchButtons(bar, filter);
    }
    // MenuAnimations is the row of the dialog's combo box: 0 none, 1 random, 2 unfold, 3 slide, 4
    // fade. Qt has just two switches for these, so 2 and 3 come out the same, 1 turns on both, 4
    // only the fade, and 0 neither. The switches hold for the whole application, not for this
    // window alone.
    QApplication::setEffectEnabled(
        Qt::UI_AnimateMenu, options.MenuAnimations == 1 || options.MenuAnimations == 2 || options.MenuAnimations == 3);
    QApplication::setEffectEnabled(Qt::UI_FadeMenu, options.MenuAnimations == 1 || options.MenuAnimations == 4);
}

// Accepts null, so it can be asked about currentBar() with nothing selected. A bar that was never
// marked has no such property, which reads as false.
bool TBarCustomizeFrm::IsUserBar(const QToolBar *bar)
{
    return bar && bar->property(UserBarProperty).toBool();
}

void TBarCustomizeFrm::MarkUserBar(QToolBar *bar)
{
    bar->setProperty(UserBarProperty, true);
}

// The widgets made without a parent get one when the layouts and tabs take them in. Below that,
// the order matters: controls get their starting values before their signals are connected, except
// for the first category, which is chosen afterwards so that its signal fills the command list.
TBarCustomizeFrm::TBarCustomizeFrm(QMainWindow *window, QList<QToolBar *> &bars, const QList<BarCategory> &categories)
    : QDialog(window)
    , pages(new QTabWidget(this))
    , toolbarsList(new QListWidget)
    , newButton(new QPushButton(ComponentText(QStringLiteral("&New..."))))
    , renameButton(new QPushButton(ComponentText(QStringLiteral("R&ename..."))))
    , deleteButton(new QPushButton(ComponentText(QStringLiteral("&Delete|toolbars page"))))
    , resetButton(new QPushButton(ComponentText(QStringLiteral("&Reset..."))))
    , categoriesList(new QListWidget)
    , commandsList(new QListWidget)
    , descriptionLabel(new QLabel)
    , largeIconsCheck(new QCheckBox(ComponentText(QStringLiteral("&Large icons"))))
    , toolTipsCheck(new QCheckBox(ComponentText(QStringLiteral("Show Tool&Tips on toolbars"))))
    , shortcutKeysCheck(new QCheckBox(ComponentText(QStringLiteral("Show s&hortcut keys in ToolTips"))))
    , menuAnimationsCombo(new QComboBox)
    , closeButton(new QPushButton(ComponentText(QStringLiteral("Close"))))
    , m_window(window)
    , m_bars(bars)
    , m_categories(categories)
{
    setObjectName(QStringLiteral("dxBarCustomizingForm"));
    setWindowTitle(ComponentText(QStringLiteral("Customize")));
    toolbarsList->setObjectName(QStringLiteral("toolbarsList"));
    categoriesList->setObjectName(QStringLiteral("categoriesList"));
    commandsList->setObjectName(QStringLiteral("commandsList"));

    // Toolbars.
    auto *toolbarsPage = new QWidget;
    auto *toolbarsLayout = new QHBoxLayout(toolbarsPage);
    auto *listColumn = new QVBoxLayout;
    auto *toolbarsLabel = new QLabel(ComponentText(QStringLiteral("Toolb&ars:")));
    toolbarsLabel->setBuddy(toolbarsList);
    listColumn->addWidget(toolbarsLabel);
    listColumn->addWidget(toolbarsList);
    toolbarsLayout->addLayout(listColumn, 1);
    auto *buttonColumn = new QVBoxLayout;
    for (QPushButton *button : {newButton, renameButton, deleteButton, resetButton})
        buttonColumn->addWidget(button);
    buttonColumn->addStretch();
    toolbarsLayout->addLayout(buttonColumn);
    // The text is looked up with its surrounding spaces, which are then trimmed off for the tab.
    pages->addTab(toolbarsPage, ComponentText(QStringLiteral(" Toolbars ")).trimmed());

    // Commands.
    auto *commandsPage = new QWidget;
    auto *commandsLayout = new QVBoxLayout(commandsPage);
    auto *lists = new QHBoxLayout;
    auto *categoryColumn = new QVBoxLayout;
    auto *categoriesLabel = new QLabel(ComponentText(QStringLiteral("Cate&gories:")));
    categoriesLabel->setBuddy(categoriesList);
    categoryColumn->addWidget(categoriesLabel);
    categoryColumn->addWidget(categoriesList);
    auto *commandColumn = new QVBoxLayout;
    auto *commandsLabel = new QLabel(ComponentText(QStringLiteral("Comman&ds:")));
    commandsLabel->setBuddy(commandsList);
    commandColumn->addWidget(commandsLabel);
    commandColumn->addWidget(commandsList);
    lists->addLayout(categoryColumn, 1);
    lists->addLayout(commandColumn, 2);
    commandsLayout->addLayout(lists, 1);
    auto *description = new QGroupBox(ComponentText(QStringLiteral("Description")));
    auto *descriptionLayout = new QVBoxLayout(description);
    descriptionLabel->setWordWrap(true);
    descriptionLayout->addWidget(descriptionLabel);
    commandsLayout->addWidget(description);
    pages->addTab(commandsPage, ComponentText(QStringLiteral(" Commands ")).trimmed());

    // Options.
    auto *optionsPage = new QWidget;
    auto *optionsLayout = new QVBoxLayout(optionsPage);
    auto *other = new QGroupBox(ComponentText(QStringLiteral("Other")));
    auto *otherLayout = new QVBoxLayout(other);
    otherLayout->addWidget(largeIconsCheck);
    otherLayout->addWidget(toolTipsCheck);
    otherLayout->addWidget(shortcutKeysCheck);
    auto *animationRow = new QHBoxLayout;
    auto *animationLabel = new QLabel(ComponentText(QStringLiteral("&Menu animations:")));
    animationLabel->setBuddy(menuAnimationsCombo);
    // The order of these entries gives MenuAnimations its values; a change here needs the same
    // change in ApplyBarOptions.
    menuAnimationsCombo->addItems({ComponentText(QStringLiteral("(None)")), ComponentText(QStringLiteral("Random")),
                                   ComponentText(QStringLiteral("Unfold")), ComponentText(QStringLiteral("Slide")),
                                   ComponentText(QStringLiteral("Fade"))});
    animationRow->addWidget(animationLabel);
    animationRow->addWidget(menuAnimationsCombo);
    animationRow->addStretch();
    otherLayout->addLayout(animationRow);
    optionsLayout->addWidget(other);
    optionsLayout->addStretch();
    pages->addTab(optionsPage, ComponentText(QStringLiteral(" Options ")).trimmed());

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(closeButton);
    layout->addLayout(bottom);
    resize(460, 400);

    // Set before the connections below, so that showing the current options doesn't apply them
    // again.
    const BarOptions options = CurrentBarOptions();
    largeIconsCheck->setChecked(options.LargeIcons);
    toolTipsCheck->setChecked(options.ShowToolTips);
    shortcutKeysCheck->setChecked(options.ShortcutsInToolTips);
    shortcutKeysCheck->setEnabled(options.ShowToolTips);
    // A stored value outside the list is pulled to its nearest end: 7 selects row 4, and -1
    // selects row 0.
    menuAnimationsCombo->setCurrentIndex(qBound(0, options.MenuAnimations, 4));
    // Builds a complete set of options from the controls each time, so a new option must be read
    // here as well or it falls back to its default on the next change.
    const auto applyOptions = [this] {
        BarOptions changed;
        changed.LargeIcons = largeIconsCheck->isChecked();
        changed.ShowToolTips = toolTipsCheck->isChecked();
        changed.ShortcutsInToolTips = shortcutKeysCheck->isChecked();
        changed.MenuAnimations = menuAnimationsCombo->currentIndex();
        shortcutKeysCheck->setEnabled(changed.ShowToolTips);
        ApplyBarOptions(m_window, m_bars, changed);
    };
    for (QCheckBox *check : {largeIconsCheck, toolTipsCheck, shortcutKeysCheck})
        connect(check, &QCheckBox::toggled, this, applyOptions);
    connect(menuAnimationsCombo, &QComboBox::currentIndexChanged, this, applyOptions);

    fillToolbars();
    connect(toolbarsList, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        // A row without a bar gives null, and the change is ignored.
        if (QToolBar *bar = m_bars.value(toolbarsList->row(item)))
            bar->setVisible(item->checkState() == Qt::Checked);
    });
    // User bars can be renamed and deleted, built-in ones only reset. With no row selected all
    // three buttons are off.
    const auto follow = [this] {
        const bool own = IsUserBar(currentBar());
        renameButton->setEnabled(own);
        deleteButton->setEnabled(own);
        resetButton->setEnabled(currentBar() && !own);
    };
    connect(toolbarsList, &QListWidget::currentRowChanged, this, follow);
    // Run once by hand, since no row change has been signalled yet.
    follow();
    connect(newButton, &QPushButton::clicked, this, [this] { AddToolbar(); });
    connect(renameButton, &QPushButton::clicked, this, &TBarCustomizeFrm::RenameToolbar);
    connect(deleteButton, &QPushButton::clicked, this, &TBarCustomizeFrm::DeleteToolbar);
    connect(resetButton, &QPushButton::clicked, this, &TBarCustomizeFrm::ResetToolbar);

    for (const BarCategory &category : std::as_const(m_categories))
        categoriesList->addItem(category.name);
    connect(categoriesList, &QListWidget::currentRowChanged, this, &TBarCustomizeFrm::fillCommands);
    connect(commandsList, &QListWidget::currentRowChanged, this, [this](int row) {
        const QList<QAction *> commands = m_categories.value(categoriesList->currentRow()).commands;
        QAction *command = commands.value(row);
        // The status tip is preferred, then the tooltip. With no command selected, the row is -1,
        // value() gives null and the text is cleared.
        descriptionLabel->setText(command ? command->statusTip().isEmpty() ? command->toolTip() : command->statusTip()
                                          : QString());
    });
    categoriesList->setCurrentRow(0);
    // An item view receives its mouse events on the viewport, not on the list widget itself.
    commandsList->viewport()->installEventFilter(this);

    // While the window is open the bars take dropped commands, and their
    // buttons can be dragged off.
    for (QToolBar *bar : std::as_const(m_bars)) {
        bar->setAcceptDrops(true);
        bar->installEventFilter(this);
        for (QToolButton *button : bar->findChildren<QToolButton *>())
            button->installEventFilter(this);
    }
    m_window->setAcceptDrops(true);
    // The window is watched as well, so that a drop beside the bars also comes to eventFilter.
    m_window->installEventFilter(this);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
}

// Undoes the constructor's changes to the bars and the window, so that the buttons react to clicks
// again. It goes through m_bars, so a bar must leave that list before it is deleted.
TBarCustomizeFrm::~TBarCustomizeFrm()
{
    for (QToolBar *bar : std::as_const(m_bars)) {
        bar->setAcceptDrops(false);
        bar->removeEventFilter(this);
        for (QToolButton *button : bar->findChildren<QToolButton *>())
            button->removeEventFilter(this);
    }
    m_window->setAcceptDrops(false);
    m_window->removeEventFilter(this);
}

void TBarCustomizeFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The dialog raises the flag only if nobody else has, and remembers that it did. hideEvent
    // lowers it in that case alone, so a flag raised elsewhere outlives this window.
    if (!vcl::MessageShowing) {
        vcl::MessageShowing = true;
        m_raisedMessageShowing = true;
    }
}

void TBarCustomizeFrm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (m_raisedMessageShowing)
        vcl::MessageShowing = false;
    m_raisedMessageShowing = false;
}

void TBarCustomizeFrm::fillToolbars()
{
    // Without the blocker, setting the check marks would run the itemChanged handler, which shows
    // and hides bars, while the list is half filled.
    const QSignalBlocker quiet(toolbarsList);
    // Read before clear(), which loses the current row.
    const int row = toolbarsList->currentRow();
    toolbarsList->clear();
    for (QToolBar *bar : std::as_const(m_bars)) {
        auto *item = new QListWidgetItem(bar->windowTitle(), toolbarsList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Asks whether the bar would show if the window did, so a hidden window doesn't make its
        // bars look switched off.
        item->setCheckState(bar->isVisibleTo(m_window) ? Qt::Checked : Qt::Unchecked);
    }
    // Keeps the selection in range after a deletion: with row 3 selected and three bars left, row
    // 2 is chosen. An empty list gives -1, no selection.
    toolbarsList->setCurrentRow(qBound(-1, row, toolbarsList->count() - 1));
}

// Adds one row per command in the category's own order, because the description and the drag code
// use the row as an index into the same list. A category of -1 gives an empty list.
void TBarCustomizeFrm::fillCommands(int category)
{
    commandsList->clear();
    for (QAction *command : m_categories.value(category).commands) {
        auto *item = new QListWidgetItem(command->icon(), PlainCaption(command->text()), commandsList);
        item->setData(Qt::UserRole, BarItemName(command));
    }
}

// Null when nothing is selected, as value() returns its default for row -1.
QToolBar *TBarCustomizeFrm::currentBar() const
{
    return m_bars.value(toolbarsList->currentRow());
}

// Asks until the name is usable or the user cancels. An empty result therefore means cancelled,
// since an empty entry is turned down within the loop. Names are trimmed, and each new round
// starts from what was last typed.
QString TBarCustomizeFrm::askName(const QString &caption, const QString &current, const QToolBar *renamed)
{
    QString name = current;
    for (;;) {
        bool ok = false;
        name = QInputDialog::getText(this, caption, ComponentText(QStringLiteral("Toolbar &name:")), QLineEdit::Normal,
                                     name, &ok)
                   .trimmed();
        if (!ok)
            return {};
        if (name.isEmpty()) {
            vcl::MessageBox::show(ComponentText(QStringLiteral("Toolbar message4")), vcl::MsgIcon::Warning);
            continue;
        }
        // Case is ignored, so "Tools" and "tools" clash. The bar being renamed is left out, which
        // lets the user keep its name or change only its case.
        const bool taken = std::any_of(m_bars.cbegin(), m_bars.cend(), [&](const QToolBar *bar) {
            return bar != renamed && bar->windowTitle().compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!taken)
            return name;
        vcl::MessageBox::show(withName("Toolbar message5", name), vcl::MsgIcon::Warning);
    }
}

QToolBar *TBarCustomizeFrm::AddToolbar()
{
    const QString name = askName(ComponentText(QStringLiteral("Add Toolbar")), QString(), nullptr);
    if (name.isEmpty())
        return nullptr;
    // Takes the lowest free number: with bars 1 and 3 present the new one is 2. QMainWindow tells
    // toolbars apart by object name when it saves and restores their layout, so the name has to be
    // unique.
    int number = 1;
    while (m_window->findChild<QToolBar *>(QStringLiteral("dxBarCustomBar%1").arg(number)))
        ++number;
    auto *bar = new QToolBar(name, m_window);
    bar->setObjectName(QStringLiteral("dxBarCustomBar%1").arg(number));
    MarkUserBar(bar);
    const int size = CurrentBarOptions().LargeIcons ? 32 : 16;
    bar->setIconSize(QSize(size, size));
    m_window->addToolBar(Qt::TopToolBarArea, bar);
    // The same preparation the constructor gives the bars it finds; without it this bar would take
    // no drops until the dialog is opened again.
    bar->setAcceptDrops(true);
    bar->installEventFilter(this);
    m_bars.append(bar);
    SetDesignedBarItems(bar, {});
    if (OnBarAdded)
        OnBarAdded(bar);
    // Comes before fillToolbars, which reads the bar's visibility for its check mark.
    bar->show();
    fillToolbars();
    // The new bar is the last in m_bars. Selecting it here, outside fillToolbars and its signal
    // blocker, also brings the buttons up to date for a user bar.
    toolbarsList->setCurrentRow(int(m_bars.size()) - 1);
    return bar;
}

void TBarCustomizeFrm::RenameToolbar()
{
    QToolBar *bar = currentBar();
    if (!IsUserBar(bar))
        return;
    const QString name = askName(ComponentText(QStringLiteral("Rename Toolbar")), bar->windowTitle(), bar);
    if (name.isEmpty())
        return;
    bar->setWindowTitle(name);
    fillToolbars();
}

void TBarCustomizeFrm::DeleteToolbar()
{
    QToolBar *bar = currentBar();
    if (!IsUserBar(bar))
        return;
    if (vcl::MessageBox::show(withName("Toolbar message1", bar->windowTitle()), vcl::MsgIcon::Question,
                              vcl::MsgButtons::OkCancel)
        != vcl::MsgResult::Ok)
        return;
    // Out of the list first, so that neither fillToolbars nor the destructor meets a bar about to
    // be deleted. removeToolBar only takes it out of the layout and hides it; deleteLater frees it
    // once control is back in the event loop.
    m_bars.removeOne(bar);
    m_window->removeToolBar(bar);
    bar->deleteLater();
    fillToolbars();
}

void TBarCustomizeFrm::ResetToolbar()
{
    QToolBar *bar = currentBar();
    if (!bar || IsUserBar(bar))
        return;
    if (vcl::MessageBox::show(withName("Toolbar message2", bar->windowTitle()), vcl::MsgIcon::Question,
                              vcl::MsgButtons::OkCancel)
        != vcl::MsgResult::Ok)
        return;
    ResetBarItems(bar);
    // Buttons made by the reset don't have this filter yet, and without it they would run their
    // commands when pressed instead of being dragged.
    for (QToolButton *button : bar->findChildren<QToolButton *>())
        button->installEventFilter(this);
    if (OnBarReset)
        OnBarReset(bar);
    fillToolbars();
}

// Puts the command before the one at pos, given in the bar's coordinates, or at the end when there
// is none there. On a bar that already has it, the command moves: with A, B, C, dropping A on C
// gives B, A, C.
void TBarCustomizeFrm::DropCommand(QToolBar *bar, QAction *command, const QPoint &pos)
{
    if (!bar || !command)
        return;
    // Looked up before anything is removed, because a removal shifts the buttons and pos could
    // then mean another one.
    QAction *before = bar->actionAt(pos);
    // Dropped on itself, the command stays where it is.
    if (before == command)
        return;
    if (bar->actions().contains(command))
        bar->removeAction(command);
    bar->insertAction(before, command);
    // Inserting makes a fresh button, so the split look with a separate menu arrow has to be set
    // on it again.
    if (command->menu() || command->property(SplitButtonProperty).toBool())
        if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(command)))
            button->setPopupMode(QToolButton::MenuButtonPopup);
    if (QWidget *button = bar->widgetForAction(command))
        button->installEventFilter(this);
    // Puts the new button through watchButtons along with the rest; the options themselves don't
    // change.
    ApplyBarOptions(m_window, m_bars, CurrentBarOptions());
}

// Sends the command by name, as UTF-8, and not by pointer; commandOf in eventFilter finds the
// action again. from is null for a drag out of the command list, and then no button is ever
// removed.
void TBarCustomizeFrm::startDrag(QAction *command, QToolBar *from)
{
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(CommandMime), BarItemName(command).toUtf8());
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    if (!command->icon().isNull())
        drag->setPixmap(command->icon().pixmap(16, 16));
    // Dragged off its toolbar onto no toolbar: the button goes.
    QPointer<QToolBar> bar(from);
    // exec runs its own event loop until the drag ends, and the bar may be destroyed meanwhile,
    // hence the guarded pointer.
    if (drag->exec(Qt::MoveAction | Qt::CopyAction) == Qt::IgnoreAction && bar)
        bar->removeAction(command);
}

bool TBarCustomizeFrm::eventFilter(QObject *watched, QEvent *event)
{
    // Turns drag data back into an action, searching the categories first, then the bars, then the
    // window. Data of another format gives null, so other drags are left alone.
    const auto commandOf = [this](const QMimeData *mime) -> QAction * {
        if (!mime || !mime->hasFormat(QLatin1String(CommandMime)))
            return nullptr;
        const QString name = QString::fromUtf8(mime->data(QLatin1String(CommandMime)));
        for (const BarCategory &category : std::as_const(m_categories))
            for (QAction *command : category.commands)
                if (BarItemName(command) == name)
                    return command;
        for (QToolBar *bar : std::as_const(m_bars))
            for (QAction *action : bar->actions())
                if (BarItemName(action) == name)
                    return action;
        return FindBarItem(m_window, name);
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Each press starts afresh, so nothing remains from one that never became a drag.
        m_pressAt = mouse->globalPosition().toPoint();
        m_pressed = nullptr;
        m_pressedBar = nullptr;
        if (watched == commandsList->viewport()) {
            // The press is only noted and then passed on, so the list still selects the row.
            if (QListWidgetItem *item = commandsList->itemAt(mouse->position().toPoint()))
                m_pressed = m_categories.value(categoriesList->currentRow()).commands.value(commandsList->row(item));
            return false;
        }
        if (auto *button = qobject_cast<QToolButton *>(watched)) {
            // A button under customization is moved, not pressed.
            m_pressed = button->defaultAction();
            // The bar is kept so that startDrag can take the button off it. A button without an
            // action isn't held back and gets its press as usual.
            m_pressedBar = qobject_cast<QToolBar *>(button->parentWidget());
            return m_pressed != nullptr;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A drag starts only with the left button held and after some distance, so a shaky click
        // doesn't move anything. If the start distance is 10, moving 6 across and 5 down counts as
        // 11 and is enough.
        if (!m_pressed || !(mouse->buttons() & Qt::LeftButton)
            || (mouse->globalPosition().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return false;
        // Copied and cleared first, because startDrag doesn't return until the drop, and move
        // events arriving meanwhile must not start a second drag.
        QAction *command = m_pressed;
        QToolBar *from = m_pressedBar;
        m_pressed = nullptr;
        m_pressedBar = nullptr;
        startDrag(command, from);
        return true;
    }
    case QEvent::MouseButtonRelease:
        // A click on a bar's button that never became a drag ends here, without running the
        // command.
        if (qobject_cast<QToolButton *>(watched) && m_pressedBar) {
            m_pressed = nullptr;
            m_pressedBar = nullptr;
            return true;
        }
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Qt's drag enter and drag move events both derive from QDropEvent, so one cast serves for
        // the two.
        auto *drag = static_cast<QDropEvent *>(event);
        if (!commandOf(drag->mimeData()))
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        QAction *command = commandOf(drop->mimeData());
        if (!command)
            return false;
        auto *bar = qobject_cast<QToolBar *>(watched);
        // An event that came through a button counts for the bar the button sits on.
        if (!bar)
            if (auto *button = qobject_cast<QToolButton *>(watched))
                bar = qobject_cast<QToolBar *>(button->parentWidget());
        if (bar && m_bars.contains(bar)) {
            // The position is relative to the watched widget, while DropCommand needs the bar's
            // own: 5 pixels into a button that starts at 40 becomes 45.
            const QPoint pos = static_cast<QWidget *>(watched)->mapTo(bar, drop->position().toPoint());
            DropCommand(bar, command, pos);
            drop->acceptProposedAction();
        }
        // A drop beside the bars is taken but not accepted, which is what lets startDrag remove
        // the button from its bar.
        return true;
    }
    default:
        return false;
    }
}
