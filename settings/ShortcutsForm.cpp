/*
 * Shows the program's commands in a tree and lets the user give them shortcuts by pressing keys.
 * Each showing rebuilds the tree from the command table and the stored texts, and from then on the
 * tree is the working copy: the key handlers, the defaults button and the search work on its
 * nodes. Nothing reaches the store until OK, which saves the commands' texts and then has the bar
 * managers apply them. Optional hooks supply the painting, pictures, hints and connection state,
 * and each is tested before it is called. The dialog deletes itself once it is done.
 */
#include "settings/ShortcutsForm.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "settings/CommandTable.h"
#include "settings/DialogSettings.h"
#include "settings/OptionsForm.h"
#include "settings/Registry_functions.h"
#include "settings/ShortcutCapture.h"
#include "shell/Localization_functions.h"

#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>

TShortcutsFrm *ShortcutsFrm = nullptr;

namespace {

constexpr int HelpTopicShortcuts = 38;

QString lookUp(const QString &section, const QString &key)
{
    // The English text is both the key and the fallback, so a missing file or entry still gives a
    // readable caption.
    const LanguageStrings *file = LanguageFile();
    return file ? file->value(section, key, key) : key;
}

bool isCommandNode(const QTreeWidgetItem *node)
{
    // AddShortcutRow fills the name column and AddShortcutCategory leaves it unset, so the
    // presence of that data tells commands from categories.
    return node && !node->data(TShortcutsFrm::ColumnName, Qt::DisplayRole).isNull();
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, QRect geometry)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    // Buttons in a QDialog are auto-default unless told otherwise, and a focused one would take
    // Enter away from the find button.
    b->setAutoDefault(false);
    return b;
}

QLabel *label(QWidget *parent, const char *name, const QString &caption, QPoint at)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    l->move(at);
    l->adjustSize();
    return l;
}

// Keys the shortcut box leaves to the dialog: moving the focus and Esc.
bool passesThroughShortcutBox(int key)
{
    return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape;
}

// The tree's cells go to the form's cell painter; the title cell's picture
// sits in an indent part of its own at the cell's left.
class ShortcutsItemDelegate final : public QStyledItemDelegate
{
public:
    // The form is kept as a bare pointer and must outlive the delegate, whose paint method reads
    // the form's hooks at each call.
    ShortcutsItemDelegate(TShortcutsFrm *form, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_form(form)
    {}

    // Offers the cell to DrawCellHook and falls back to the standard painting of the whole cell,
    // picture included, when there is no hook or it returns false.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (m_form->DrawCellHook) {
            const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
            QRect cellRect = option.rect;
            QRect imageRect;
            if (index.column() == TShortcutsFrm::ColumnTitle && !icon.isNull()) {
                // The picture's part is 6 pixels wider than the picture. With 16-pixel icons and a
                // cell starting at x = 20 it covers 20 to 41, and the hook gets the cell from 42
                // on.
                imageRect = QRect(cellRect.topLeft(), QSize(option.decorationSize.width() + 6, cellRect.height()));
                cellRect.setLeft(imageRect.right() + 1);
            }
            // The view uses this painter for the other cells too, so whatever the hook changes in
            // it has to be undone.
            painter->save();
            const bool drawn = m_form->DrawCellHook(*painter, cellRect, option.state & QStyle::State_Selected,
                                                    index.data(Qt::DisplayRole), index.column());
            painter->restore();
            if (drawn) {
                if (!imageRect.isNull())
                    drawImage(*painter, imageRect, icon, option.decorationSize);
                return;
            }
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    void drawImage(QPainter &painter, const QRect &rect, const QIcon &icon, const QSize &size) const
    {
        painter.save();
        // With no lines and no button to draw, the hook only fills the background; without a hook
        // the part is erased with the painter's background brush.
        if (!m_form->DrawIndentHook || !m_form->DrawIndentHook(painter, rect, {}, {}, {}, false))
            painter.eraseRect(rect);
        painter.restore();
        // Leaves 3 pixels free on both sides: in a part from 20 to 41 a 16-pixel picture covers 23
        // to 38. In a row 24 pixels high it starts 4 pixels down.
        const QRect place(rect.right() - 3 - size.width() + 1, rect.top() + (rect.height() - size.height()) / 2,
                          size.width(), size.height());
        icon.paint(&painter, place, Qt::AlignCenter, QIcon::Normal);
    }

    TShortcutsFrm *m_form;
};

// The tree whose background and indent parts go to the form's painters.
class ShortcutsTreeWidget final : public QTreeWidget
{
public:
    ShortcutsTreeWidget(TShortcutsFrm *form, QWidget *parent)
        : QTreeWidget(parent)
        , m_form(form)
    {
        // setItemDelegate does not take ownership; the tree frees the delegate because it is
        // passed as its parent.
        setItemDelegate(new ShortcutsItemDelegate(form, this));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (m_form->FillBackgroundHook) {
            // This painter must end with the block: the base class opens its own on the same
            // viewport, and a widget takes only one active painter at a time.
            QPainter painter(viewport());
            m_form->FillBackgroundHook(painter, viewport()->rect());
        }
        QTreeWidget::paintEvent(event);
    }

    // One indent part per level, the node's own at the right: its tree
    // lines and expand button; the parts left of it carry the lines of the
    // ancestors that have nodes below.
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override
    {
        if (!m_form->DrawIndentHook) {
            QTreeWidget::drawBranches(painter, rect, index);
            return;
        }
        const int step = indentation();
        // Starts with the rightmost step of the area: for x from 0 to 39 and a step of 20 the
        // node's own part is 20 to 39, and its parent's is 0 to 19.
        QRect part(rect.right() - step + 1, rect.top(), step, rect.height());
        QTreeWidgetItem *node = itemFromIndex(index);
        bool own = true;
        // Climbs from the node to its ancestors while moving one part to the left each time, and
        // stops at the top level or at the left edge of the area.
        for (QTreeWidgetItem *level = node; level && part.right() >= rect.left(); level = level->parent()) {
            QTreeWidgetItem *parent = level->parent();
            const int row = parent ? parent->indexOfChild(level) : indexOfTopLevelItem(level);
            const int siblings = parent ? parent->childCount() : topLevelItemCount();
            const bool below = row + 1 < siblings;
            const QPoint centre = part.center();
            QRect vertical;
            QRect horizontal;
            QRect expandButton;
            if (own) {
                // The last of its siblings gets a line that ends at the centre: in a row 24 pixels
                // high it covers 0 to 11, where the horizontal line turns off to the title.
                vertical = QRect(centre.x(), part.top(), 1, below ? part.height() : centre.y() - part.top() + 1);
                horizontal = QRect(centre.x(), centre.y(), part.right() - centre.x() + 1, 1);
                // A square of 9 pixels, 4 on each side of the centre, given only to nodes that
                // have children.
                if (node->childCount() > 0)
                    expandButton = QRect(centre.x() - 4, centre.y() - 4, 9, 9);
            } else if (below) {
                vertical = QRect(centre.x(), part.top(), 1, part.height());
            }
            painter->save();
            const bool drawn
                = m_form->DrawIndentHook(*painter, part, vertical, horizontal, expandButton, own && node->isExpanded());
            painter->restore();
            // One refused part hands the whole branch area of the row to the standard painting, so
            // the two styles are not mixed.
            if (!drawn) {
                QTreeWidget::drawBranches(painter, rect, index);
                return;
            }
            own = false;
            part.translate(-step, 0);
        }
    }

private:
    TShortcutsFrm *m_form;
};

} // namespace

// What the dialog remembers beside the tree: the stored texts read at the last fill, and the last
// combination taken from another command. takenFrom points into the tree, so it has to be reset
// before the tree is cleared.
struct TShortcutsFrm::Stored
{
    bool present = false;
    QList<QPair<QString, QString>> values;
    // The node the last assigned combination was taken from, and the text.
    QTreeWidgetItem *takenFrom = nullptr;
    QString takenText;
};

TShortcutsFrm::TShortcutsFrm(QWidget *parent)
    : QDialog(parent)
    , m_stored(new Stored)
{
    // Builds the controls at fixed positions with English captions. The tree stays empty until
    // FormShow, and the language and colours come with FormCreate.
    setObjectName(QStringLiteral("ShortcutsFrm"));
    setWindowTitle(QStringLiteral("Shortcuts"));
    setFixedSize(461, 593);
    setModal(true);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    findLabel = label(this, "cxLabel2", QStringLiteral("Text to find:"), {8, 12});
    findTextEdit = new QLineEdit(this);
    findTextEdit->setObjectName(QStringLiteral("cxTextEdit8"));
    findTextEdit->setGeometry(136, 8, 279, 21);
    findButton = button(this, "cxButton4", QString(), {424, 8, 33, 23});
    findButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    // Enter starts the search, except in the shortcut box, whose event filter keeps that key.
    findButton->setDefault(true);

    shortcutsTreeList = new ShortcutsTreeWidget(this, this);
    shortcutsTreeList->setObjectName(QStringLiteral("cxTreeListShortcuts"));
    shortcutsTreeList->setGeometry(8, 38, 449, 450);
    shortcutsTreeList->setColumnCount(4);
    shortcutsTreeList->setHeaderHidden(true);
    // The hidden columns carry each command's name and default shortcut, which saving and
    // restoring read back from the rows.
    shortcutsTreeList->setColumnHidden(ColumnName, true);
    shortcutsTreeList->setColumnHidden(ColumnDefault, true);
    shortcutsTreeList->setColumnWidth(ColumnTitle, 331);
    shortcutsTreeList->header()->setStretchLastSection(false);
    // The title column takes up the slack, so the shortcut column keeps its 116 pixels when a
    // vertical scroll bar narrows the view.
    shortcutsTreeList->header()->setSectionResizeMode(ColumnTitle, QHeaderView::Stretch);
    shortcutsTreeList->header()->setMinimumSectionSize(60);
    shortcutsTreeList->setColumnWidth(ColumnShortcut, 116);
    shortcutsTreeList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    shortcutsTreeList->setTextElideMode(Qt::ElideRight);
    shortcutsTreeList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    shortcutsTreeList->setUniformRowHeights(true);
    shortcutsTreeList->setIconSize(QSize(16, 16));
    shortcutsTreeList->setStyleSheet(QStringLiteral("QTreeView::item { height: 24px; }"));

    shortcutLabel = label(this, "Label3", QStringLiteral("Shortcut for selected command:"), {8, 501});
    shortcutTextEdit = new QLineEdit(this);
    shortcutTextEdit->setObjectName(QStringLiteral("cxTextEdit1"));
    shortcutTextEdit->setGeometry(282, 497, 175, 21);
    // Typing cannot edit the box; its text is set only from code, by the key handler and on a
    // change of row.
    shortcutTextEdit->setReadOnly(true);
    shortcutTextEdit->installEventFilter(this);
    assignmentLabel = label(this, "cxLabel1", QString(), {8, 524});
    assignmentLabel->resize(449, 17);
    assignmentLabel->hide();
    auto *bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("dxBevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 547, 449, 2);
    defaultButton = button(this, "cxButton3", QStringLiteral("Default"), {8, 561, 92, 25});
    okButton = button(this, "cxButton1", QStringLiteral("OK"), {261, 561, 92, 25});
    cancelButton = button(this, "cxButton2", QStringLiteral("Cancel"), {365, 561, 92, 25});
    okButton->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    cancelButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    defaultButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));

    connect(findButton, &QPushButton::clicked, this, &TShortcutsFrm::cxButton4Click);
    connect(defaultButton, &QPushButton::clicked, this, &TShortcutsFrm::restoreDefaults);
    connect(okButton, &QPushButton::clicked, this, &TShortcutsFrm::acceptShortcuts);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(shortcutsTreeList, &QTreeWidget::currentItemChanged, this,
            [this] { cxTreeListShortcutsFocusedNodeChanged(); });
}

TShortcutsFrm::~TShortcutsFrm()
{
    delete m_stored;
    // The global is cleared only if it still points to this dialog, so another instance stored
    // there is kept.
    if (ShortcutsFrm == this)
        ShortcutsFrm = nullptr;
}

void TShortcutsFrm::FormCreate()
{
    ApplyFormColor();
    if (OptionsFrm && OptionsFrm->NoButtonGlyphs) {
        okButton->setIcon(QIcon());
        cancelButton->setIcon(QIcon());
    }
    ApplyLanguage();
}

void TShortcutsFrm::ApplyFormColor()
{
    if (ApplyFormColorHook)
        ApplyFormColorHook(this);
}

void TShortcutsFrm::ApplyLanguage()
{
    // Without a language file the captions from the constructor stay; only the two texts that the
    // assignment line is put together from need setting.
    if (!LanguageFile()) {
        CurrentAssignmentPrefix = QStringLiteral("Current assignment:  ");
        NoneText = QStringLiteral("None");
        return;
    }
    setWindowTitle(lookUp(QStringLiteral("Toolbars"), QStringLiteral("Shortcuts")));
    shortcutLabel->setText(
        AddColon(lookUp(QStringLiteral("Miscellaneous"), QStringLiteral("Shortcut for selected command"))));
    // The label was sized to its English text, and a longer translation would be cut off.
    shortcutLabel->adjustSize();
    findLabel->setText(AddColon(lookUp(QStringLiteral("Find and Replace"), QStringLiteral("Text to find"))));
    findLabel->adjustSize();
    CurrentAssignmentPrefix = AddColon(lookUp(QStringLiteral("Miscellaneous"), QStringLiteral("Current assignment")))
        + QStringLiteral("  ");
    NoneText = QStringLiteral("[ ") + lookUp(QStringLiteral("Buttons"), QStringLiteral("None")) + QStringLiteral(" ]");
    okButton->setText(lookUp(QStringLiteral("Buttons"), QStringLiteral("OK")));
    cancelButton->setText(lookUp(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
    defaultButton->setText(lookUp(QStringLiteral("Buttons"), QStringLiteral("Default")));
}

void TShortcutsFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window
    // returns. Refilling the tree then would throw away the changes not yet saved.
    if (!event->spontaneous())
        FormShow();
}

void TShortcutsFrm::FormShow()
{
    vcl::MessageShowing = true;
    shortcutTextEdit->clear();
    findTextEdit->clear();
    assignmentLabel->hide();
    FillShortcutsTree();
}

// OK, Cancel and Esc all end here through accept or reject, so the flag set by FormShow is cleared
// on each of these ways out. The dialog has to be made with new, as it deletes itself.
void TShortcutsFrm::done(int result)
{
    vcl::MessageShowing = false;
    QDialog::done(result);
    deleteLater();
}

void TShortcutsFrm::FillShortcutsTree()
{
    const std::optional<StoredShortcutTexts> stored = ReadStoredShortcuts(SettingsInRegistry());
    m_stored->present = stored.has_value();
    m_stored->values = stored.value_or(StoredShortcutTexts());
    // Forgotten before clear() deletes the node it may point to.
    m_stored->takenFrom = nullptr;

    shortcutsTreeList->setUpdatesEnabled(false);
    // Keeps the tree's signals back until this function returns, so the row handler does not run
    // on a half-built tree.
    const QSignalBlocker blocker(shortcutsTreeList);
    shortcutsTreeList->clear();
    const bool server = IsServerConnection && IsServerConnection();
    const std::vector<settings::CommandNode> tree = settings::CommandTree(server);
    std::vector<QTreeWidgetItem *> made(tree.size(), nullptr);
    for (size_t i = 0; i < tree.size(); ++i) {
        const settings::CommandNode &node = tree[i];
        // made[i] is the tree item of entry i, and a negative parentNode means the top level.
        // Parents have to come before their children in the list, or the lookup would give null.
        QTreeWidgetItem *parent = node.parentNode < 0 ? nullptr : made[size_t(node.parentNode)];
        if (node.isCategory) {
            const settings::CommandCategory &category = settings::CommandCategories()[size_t(node.index)];
            made[i] = AddShortcutCategory(QLatin1String(category.section), QString::fromUtf8(category.title), parent);
            continue;
        }
        const settings::CommandEntry &command = settings::Commands()[size_t(node.index)];
        const QString name = QLatin1String(command.name);
        QString title = QString::fromUtf8(command.title);
        // The button's hint replaces the table's title only if there is one; an empty hint leaves
        // the title from the table.
        if (command.flags & settings::TitleFromHint) {
            const QString hint = ButtonHint ? ButtonHint(name) : QString();
            if (!hint.isEmpty())
                title = hint;
        }
        QTreeWidgetItem *row = AddShortcutRow(name, parent, title, QLatin1String(command.section),
                                              QLatin1String(command.defaultShortcut), command.image);
        made[i] = row;
        QString splice;
        if (command.flags & settings::SpliceDeletedItems)
            splice = DeletedItemsCaption ? DeletedItemsCaption() : QString();
        else if (command.flags & settings::SpliceProductName)
            splice = QString::fromLatin1(vcl::MessageBox::Caption);
        else
            continue;
        // The splice goes in after AddShortcutRow has translated the title, because the language
        // file is searched for the text with its placeholder. "Empty %s" with the splice "Bin"
        // becomes "Empty Bin".
        QString text = row->text(ColumnTitle);
        if (const qsizetype at = text.indexOf(QLatin1String("%s")); at >= 0)
            row->setText(ColumnTitle, text.replace(at, 2, splice));
    }
    shortcutsTreeList->expandAll();
    shortcutsTreeList->setUpdatesEnabled(true);
    if (shortcutsTreeList->topLevelItemCount() > 0) {
        shortcutsTreeList->setCurrentItem(shortcutsTreeList->topLevelItem(0));
        // Called by hand, since the blocked signal does not report the new current row and the
        // shortcut box would keep its old state.
        cxTreeListShortcutsFocusedNodeChanged();
    }
}

QTreeWidgetItem *TShortcutsFrm::AddShortcutCategory(const QString &section, const QString &title,
                                                    QTreeWidgetItem *parent)
{
    // A category without a parent goes to the top level of the tree.
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(shortcutsTreeList);
    node->setText(ColumnTitle, lookUp(section, title));
    if (Picture)
        node->setIcon(ColumnTitle, Picture(QString(), 0));
    return node;
}

QTreeWidgetItem *TShortcutsFrm::AddShortcutRow(const QString &name, QTreeWidgetItem *parent, const QString &title,
                                               const QString &section, const QString &defaultShortcut, int imageIndex)
{
    // Needs a parent: an item made with a null one would belong to no tree.
    auto *node = new QTreeWidgetItem(parent);
    if (Picture)
        node->setIcon(ColumnTitle, Picture(name, imageIndex));
    node->setData(ColumnName, Qt::DisplayRole, name);
    node->setData(ColumnDefault, Qt::DisplayRole, defaultShortcut);
    node->setText(ColumnTitle, lookUp(section, title));
    node->setData(ColumnShortcut, Qt::DisplayRole, storedOrDefault(name, defaultShortcut));
    return node;
}

QString TShortcutsFrm::storedOrDefault(const QString &name, const QString &defaultShortcut) const
{
    // The first stored name that matches, in either case, wins. Its text counts even when empty,
    // so a command whose shortcut was removed does not get its default back.
    for (const auto &[storedName, text] : std::as_const(m_stored->values))
        if (storedName.compare(name, Qt::CaseInsensitive) == 0)
            return text;
    return defaultShortcut;
}

QList<QTreeWidgetItem *> TShortcutsFrm::NodesInTreeOrder() const
{
    QList<QTreeWidgetItem *> nodes;
    // Lists a node before its children, which is the order seen on the screen with all nodes
    // expanded. The lambda is held in a std::function so that it can call itself.
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *node) {
        nodes.append(node);
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    for (int i = 0; i < shortcutsTreeList->topLevelItemCount(); ++i)
        walk(shortcutsTreeList->topLevelItem(i));
    return nodes;
}

QString TShortcutsFrm::NodePath(const QTreeWidgetItem *node)
{
    QStringList titles;
    // Climbs to the top level and puts each title in front: a command "Open" under "File" gives
    // "File - Open".
    for (; node; node = node->parent())
        titles.prepend(node->text(ColumnTitle));
    return titles.join(QLatin1String(" - "));
}

void TShortcutsFrm::cxTreeListShortcutsFocusedNodeChanged()
{
    QTreeWidgetItem *node = shortcutsTreeList->currentItem();
    // Categories take no shortcut, so the box is hidden for them.
    shortcutTextEdit->setVisible(isCommandNode(node));
    shortcutTextEdit->setText(node ? node->text(ColumnShortcut) : QString());
    assignmentLabel->hide();
    // Moving to another row makes the last takeover final: the command that lost its combination
    // no longer gets it back.
    m_stored->takenFrom = nullptr;
}

// Watches the shortcut box. A key press changes only the box's text, and the release carries that
// text into the tree.
bool TShortcutsFrm::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == shortcutTextEdit
        && (type == QEvent::ShortcutOverride || type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool passes = passesThroughShortcutBox(key->key());
        switch (type) {
        case QEvent::ShortcutOverride:
            // Every combination typed here is a shortcut being given, not run.
            if (!passes)
                event->accept();
            // Accepting the event makes Qt deliver the combination as an ordinary key press, which
            // is where it is captured.
            return false;
        case QEvent::KeyPress:
            cxTextEdit1KeyDown(key);
            // A kept key stops here, so F1 can be assigned without opening the help and Enter does
            // not press the find button.
            return !passes;
        default:
            cxTextEdit1KeyUp();
            return !passes;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TShortcutsFrm::cxTextEdit1KeyDown(QKeyEvent *event)
{
    assignmentLabel->hide();
    // A refused key, or a modifier pressed alone, gives back the text already in the box.
    shortcutTextEdit->setText(settings::CaptureShortcut(shortcutTextEdit->text(), *event));
}

// The focused command takes the box's text; another command holding the same
// combination loses it, since two actions on one key leave the key dead. When
// the user then gives the focused command another key, the command the last
// one was taken from gets it back.
void TShortcutsFrm::cxTextEdit1KeyUp()
{
    QTreeWidgetItem *focused = shortcutsTreeList->currentItem();
    const QString text = shortcutTextEdit->text();
    // Say Find took Ctrl+C from Copy and is now given Ctrl+D: the texts differ, so Copy gets
    // Ctrl+C back. That happens only while Copy has no combination. The memory is then emptied, as
    // it has room for just one takeover.
    if (m_stored->takenFrom && m_stored->takenText != text) {
        if (m_stored->takenFrom->text(ColumnShortcut).isEmpty())
            m_stored->takenFrom->setData(ColumnShortcut, Qt::DisplayRole, m_stored->takenText);
        m_stored->takenFrom = nullptr;
        m_stored->takenText.clear();
    }
    if (!text.isEmpty()) {
        QTreeWidgetItem *holder = nullptr;
        for (QTreeWidgetItem *node : NodesInTreeOrder())
            if (node != focused && isCommandNode(node) && node->text(ColumnShortcut) == text) {
                holder = node;
                break;
            }
        if (holder) {
            holder->setData(ColumnShortcut, Qt::DisplayRole, QString());
            m_stored->takenFrom = holder;
            m_stored->takenText = text;
        }
        // Uses takenFrom and not holder because each key of a combination sends its own release.
        // After Ctrl+C the second release finds no holder any more, but the line must still name
        // the command that lost it.
        assignmentLabel->setText(CurrentAssignmentPrefix
                                 + (m_stored->takenFrom ? NodePath(m_stored->takenFrom) : NoneText));
        assignmentLabel->show();
    }
    if (focused)
        focused->setData(ColumnShortcut, Qt::DisplayRole, text);
}

void TShortcutsFrm::restoreDefaults()
{
    // Changes only the tree, so Cancel still leaves the stored shortcuts as they were.
    for (QTreeWidgetItem *node : NodesInTreeOrder())
        if (isCommandNode(node))
            node->setData(ColumnShortcut, Qt::DisplayRole, node->text(ColumnDefault));
    // Brings the new text into the box and drops the remembered takeover, which belonged to the
    // texts just replaced.
    if (shortcutsTreeList->currentItem())
        cxTreeListShortcutsFocusedNodeChanged();
}

void TShortcutsFrm::cxButton4Click()
{
    const QString text = findTextEdit->text();
    if (text.trimmed().isEmpty())
        return;
    const QList<QTreeWidgetItem *> nodes = NodesInTreeOrder();
    const qsizetype count = nodes.size();
    // With no current row indexOf gives -1, which is raised to 0.
    const qsizetype focused = std::max<qsizetype>(0, nodes.indexOf(shortcutsTreeList->currentItem()));
    // Begins after the focused node, wraps round and tries the focused node last: with five nodes
    // and number 3 focused the order is 4, 0, 1, 2, 3. Repeated clicks thus go from match to
    // match, categories included.
    for (qsizetype step = 1; step <= count; ++step) {
        QTreeWidgetItem *node = nodes.at((focused + step) % count);
        if (node->text(ColumnTitle).toLower().contains(text.toLower())) {
            shortcutsTreeList->setCurrentItem(node);
            return;
        }
    }
    vcl::MessageBox::show(GetMessageString(QStringLiteral("Records message4"), QStringLiteral("Record not found.")),
                          vcl::MsgIcon::Information);
}

void TShortcutsFrm::SaveShortcuts()
{
    QList<QPair<QString, QString>> texts;
    // Every command is handed over, also those with an empty text or their default, so that a
    // removed shortcut can be told from one that was not stored.
    for (QTreeWidgetItem *node : NodesInTreeOrder())
        if (isCommandNode(node))
            texts.append({node->text(ColumnName), node->text(ColumnShortcut)});
    WriteShortcutTexts(SettingsInRegistry(), texts);
}

void TShortcutsFrm::acceptShortcuts()
{
    // The save has to come first: ApplySavedShortcuts is given only the manager and the mode, not
    // the new texts.
    SaveShortcuts();
    if (BarManagers)
        for (QObject *manager : BarManagers())
            ApplySavedShortcuts(manager, SettingsInRegistry());
    accept();
}

void TShortcutsFrm::keyPressEvent(QKeyEvent *event)
{
    // Only F1 without modifiers opens the help. Other keys go on to QDialog, which handles Enter
    // and Esc.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        if (ShowHelp)
            ShowHelp(HelpTopicShortcuts);
        return;
    }
    QDialog::keyPressEvent(event);
}
