/*
 * Runs the dialog that edits the favourites tree. The tree widget turns mouse and drag events into
 * the callbacks DragOver, DragDrop and EndDrag, which the dialog's constructor fills in; an
 * accepted DragOver stores the node under the pointer in DragHoverNode, and the drop reads it from
 * there. The button handlers pass edits on to functions of the favourites module and then refresh
 * the buttons from the tree's current node. The free functions at the end reach the dialog through
 * the global OrganizeFavoritesFrm, set in the constructor and cleared in the destructor, and
 * return at once while it is null.
 */
#include "organize/OrganizeFavoritesForm.h"

#include "database/Databases.h"
#include "organize/Favorites.h"
#include "shell/ColorScheme.h"
#include "shell/Drawing.h"
#include "shell/Localization_functions.h"

#include <QDragMoveEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

TOrganizeFavoritesFrm *OrganizeFavoritesFrm = nullptr;

TFavoritesTree::TFavoritesTree(QWidget *parent)
    : QTreeWidget(parent)
{
    SetUpFavoritesTree(this);
}

void TFavoritesTree::mousePressEvent(QMouseEvent *event)
{
    // The node becomes current before the base class handles the press; a press on empty space
    // leaves the current node as it is.
    if (event->button() == Qt::RightButton)
        if (QTreeWidgetItem *node = itemAt(event->position().toPoint()); node && node != currentItem())
            setCurrentItem(node);
    QTreeWidget::mousePressEvent(event);
}

void TFavoritesTree::dragEnterEvent(QDragEnterEvent *event)
{
    // Lets in only a drag that began in this tree, and only when an owner has set DragOver; the
    // node under the pointer is judged later, in dragMoveEvent.
    if (event->source() == this && DragOver)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFavoritesTree::dragMoveEvent(QDragMoveEvent *event)
{
    // Asks for the keyboard's state at this moment, so Ctrl pressed or let go during the drag
    // counts from the next move on.
    const bool ctrl = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    if (event->source() == this && DragOver && DragOver(target, ctrl)) {
        // The base class is not called, so QTreeView's own drop indicator and automatic expanding
        // stay out of it; the dialog's timer opens nodes instead.
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TFavoritesTree::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

void TFavoritesTree::dropEvent(QDropEvent *event)
{
    if (event->source() != this || !DragDrop) {
        event->ignore();
        return;
    }
    // DragDrop gets no target, as the owner remembers the one it last accepted. Calling the base
    // class here would insert the dragged data a second time.
    DragDrop();
    // The store moved the node; the view must not take it out again.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TFavoritesTree::startDrag(Qt::DropActions supportedActions)
{
    // The root is never dragged. The base call returns when the drag is over, so EndDrag follows
    // both a drop and a cancelled drag; it also runs when no drag was started.
    QTreeWidgetItem *dragged = currentItem();
    if (dragged && !IsFavoritesRoot(dragged))
        QTreeWidget::startDrag(supportedActions);
    if (EndDrag)
        EndDrag();
}

TOrganizeFavoritesFrm::TOrganizeFavoritesFrm(QWidget *parent)
    : TDialogForm(parent, 31, false)
    , favoritesTree(Named(new TFavoritesTree(this), "dxTreeFavorites"))
    , favoritesLabel(Named(new QLabel(QStringLiteral("Favorites:"), this), "Label31"))
    , newFolderButton(Named(new QPushButton(QStringLiteral("New Folder"), this), "cxButton3"))
    , editButton(Named(new QPushButton(QStringLiteral("Edit"), this), "cxButton4"))
    , deleteButton(Named(new QPushButton(QStringLiteral("Delete"), this), "cxButton5"))
    , moveUpButton(Named(new QPushButton(QStringLiteral("Move Up"), this), "cxButton6"))
    , moveDownButton(Named(new QPushButton(QStringLiteral("Move Down"), this), "cxButton7"))
    , linkLabel(Named(new QLabel(QStringLiteral("Link:"), this), "Label1"))
    , separatorBevel(DialogBevel(this, "dxBevel1"))
    , closeButton(Named(new QPushButton(QStringLiteral("Close"), this), "cxButton2"))
{
    // The color callbacks and the free update functions find the dialog through this pointer, so
    // it is set before they can run.
    OrganizeFavoritesFrm = this;
    setObjectName(QStringLiteral("OrganizeFavoritesFrm"));
    setWindowTitle(QStringLiteral("Organize Favorites"));
    expandNodeTimer.setObjectName(QStringLiteral("ExpandNodeTimer"));
    // A closed node opens after the pointer has rested on it for one second. The timer repeats by
    // itself, so its handler has to stop it.
    expandNodeTimer.setInterval(1000);
    favoritesTree->setDragDropMode(QAbstractItemView::DragDrop);
    favoritesTree->setDefaultDropAction(Qt::MoveAction);
    favoritesTree->setMinimumSize(260, 280);
    favoritesTree->DragOver
        = [this](QTreeWidgetItem *target, bool ctrl) { return dxTreeFavoritesDragOver(target, ctrl, true); };
    favoritesTree->DragDrop = [this] { dxTreeFavoritesDragDrop(true); };
    favoritesTree->EndDrag = [this] { expandNodeTimer.stop(); };
    SetButtonGlyph(closeButton, QStyle::SP_DialogCloseButton);

    auto *grid = new QGridLayout(this);
    grid->addWidget(favoritesLabel, 0, 0);
    grid->addWidget(favoritesTree, 1, 0);
    auto *commands = new QVBoxLayout;
    for (QPushButton *button : {newFolderButton, editButton, deleteButton, moveUpButton, moveDownButton})
        commands->addWidget(button);
    commands->addStretch(1);
    grid->addLayout(commands, 1, 1);
    grid->addWidget(linkLabel, 2, 0, 1, 2);
    grid->addWidget(separatorBevel, 3, 0, 1, 2);
    grid->addLayout(DialogButtonRow({closeButton}), 4, 0, 1, 2);
    resize(440, 440);

    connect(newFolderButton, &QPushButton::clicked, this, &TOrganizeFavoritesFrm::newFolderClick);
    connect(editButton, &QPushButton::clicked, this, &TOrganizeFavoritesFrm::editClick);
    connect(deleteButton, &QPushButton::clicked, this, &TOrganizeFavoritesFrm::deleteClick);
    connect(moveUpButton, &QPushButton::clicked, this, [this] { moveClick(true); });
    connect(moveDownButton, &QPushButton::clicked, this, [this] { moveClick(false); });
    // Closing goes through the overridden done(), which also stops the timer and rebuilds the
    // menu.
    connect(closeButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(favoritesTree, &QTreeWidget::currentItemChanged, this,
            &TOrganizeFavoritesFrm::dxTreeFavoritesFocusedNodeChanged);
    connect(&expandNodeTimer, &QTimer::timeout, this, &TOrganizeFavoritesFrm::ExpandNodeTimerTimer);
    RegisterFormColor(
        QStringLiteral("TOrganizeFavoritesFrm"), [] { return static_cast<QWidget *>(OrganizeFavoritesFrm); },
        [] { OrganizeFavoritesFrm->ApplyFormColor(); });

    ApplyFormColor();
    ApplyLanguage();
}

TOrganizeFavoritesFrm::~TOrganizeFavoritesFrm()
{
    // Cleared only if it still points here, so destroying an older dialog does not cut off a newer
    // one.
    if (OrganizeFavoritesFrm == this)
        OrganizeFavoritesFrm = nullptr;
}

void TOrganizeFavoritesFrm::ApplyLanguage()
{
    // Set before the early return, because UpdateFavoritesLinkLabel needs a first part even when
    // there is no language file.
    LinkCaption = QStringLiteral("Link:");
    if (!LanguageFile())
        return;
    const QString toolbars = QStringLiteral("Toolbars");
    setWindowTitle(GetLanguageCaption(toolbars, QStringLiteral("Organize Favorites")));
    closeButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("Close")));
    newFolderButton->setText(GetLanguageCaption(toolbars, QStringLiteral("New Folder")));
    editButton->setText(GetLanguageCaption(toolbars, QStringLiteral("Edit")));
    deleteButton->setText(GetLanguageCaption(toolbars, QStringLiteral("Delete")));
    moveUpButton->setText(GetLanguageCaption(toolbars, QStringLiteral("Move Up")));
    moveDownButton->setText(GetLanguageCaption(toolbars, QStringLiteral("Move Down")));
    favoritesLabel->setText(AddColon(GetLanguageCaption(toolbars, QStringLiteral("Favorites"))));
    LinkCaption = AddColon(GetLanguageCaption(QStringLiteral("Hyperlinks"), QStringLiteral("Link")));
}

void TOrganizeFavoritesFrm::showEvent(QShowEvent *event)
{
    FillFavoritesFolderTree(favoritesTree, true);
    // Called directly, so buttons and label are right even if filling the tree raised no change of
    // the current node.
    dxTreeFavoritesFocusedNodeChanged();
    TDialogForm::showEvent(event);
}

void TOrganizeFavoritesFrm::done(int result)
{
    // The result is not looked at: edits are stored as they are made, so cancelling undoes nothing
    // and the menu is rebuilt either way.
    expandNodeTimer.stop();
    RebuildFavoritesMenu();
    TDialogForm::done(result);
}

void TOrganizeFavoritesFrm::newFolderClick()
{
    // Without a current node the root stands in as the place for the new folder.
    QTreeWidgetItem *node = favoritesTree->currentItem() ? favoritesTree->currentItem() : FavoritesRoot(favoritesTree);
    favoritesTree->setFocus();
    AddFavoritesFolder(node, favoritesTree);
    UpdateOrganizeFavoritesButtons();
}

void TOrganizeFavoritesFrm::editClick()
{
    QTreeWidgetItem *node = favoritesTree->currentItem();
    if (node && !IsFavoritesRoot(node))
        favoritesTree->editItem(node, 0);
}

void TOrganizeFavoritesFrm::deleteClick()
{
    QTreeWidgetItem *node = favoritesTree->currentItem();
    if (!node || IsFavoritesRoot(node))
        return;
    DeleteFavoritesItem();
    UpdateOrganizeFavoritesButtons();
}

void TOrganizeFavoritesFrm::moveClick(bool up)
{
    ShiftFavoritesItem(up);
    // An item that has just reached index 0 loses Move Up, and one that has become last loses Move
    // Down.
    UpdateOrganizeFavoritesButtons();
}

void TOrganizeFavoritesFrm::dxTreeFavoritesFocusedNodeChanged()
{
    UpdateOrganizeFavoritesButtons();
    UpdateFavoritesLinkLabel();
}

bool TOrganizeFavoritesFrm::dxTreeFavoritesDragOver(QTreeWidgetItem *target, bool ctrl, bool ownTree)
{
    // The target may be null; the uses of it below rely on FavoritesDropAllowed having refused
    // that.
    if (!ownTree || !FavoritesDropAllowed(favoritesTree->currentItem(), target, ctrl))
        return false;
    // Moves within the same node must not restart the second of waiting. A leaf or an open node
    // starts no timer.
    if (target != DragHoverNode) {
        expandNodeTimer.stop();
        DragHoverNode = target;
        if (!target->isExpanded() && target->childCount() > 0)
            expandNodeTimer.start();
    }
    return true;
}

void TOrganizeFavoritesFrm::dxTreeFavoritesDragDrop(bool ownTree)
{
    expandNodeTimer.stop();
    QTreeWidgetItem *selected = favoritesTree->currentItem();
    if (!ownTree || !selected || IsFavoritesRoot(selected) || !DragHoverNode)
        return;
    // Checked again with Ctrl taken as up, so a target accepted only because Ctrl was held moves
    // nothing.
    if (FavoritesDropAllowed(selected, DragHoverNode, false))
        MoveFavoritesItem(selected, DragHoverNode);
    if (favoritesTree->currentItem())
        dxTreeFavoritesFocusedNodeChanged();
}

void TOrganizeFavoritesFrm::ExpandNodeTimerTimer()
{
    // Tested again, as the node may have been opened since the timer started.
    if (DragHoverNode && !DragHoverNode->isExpanded() && DragHoverNode->childCount() > 0)
        DragHoverNode->setExpanded(true);
    favoritesTree->viewport()->update();
    expandNodeTimer.stop();
}

void UpdateOrganizeFavoritesButtons()
{
    if (!OrganizeFavoritesFrm)
        return;
    TOrganizeFavoritesFrm &form = *OrganizeFavoritesFrm;
    const QTreeWidgetItem *node = form.favoritesTree->currentItem();
    if (!node || IsFavoritesRoot(node)) {
        form.newFolderButton->setEnabled(true);
        for (QPushButton *button : {form.editButton, form.deleteButton, form.moveUpButton, form.moveDownButton})
            button->setEnabled(false);
        return;
    }
    // The return for the root above is what lets parent be used without a null check. Of three
    // children, index 0 can only move down, index 2 only up and index 1 both ways; an only child
    // can do neither.
    const QTreeWidgetItem *parent = node->parent();
    const int index = parent->indexOfChild(const_cast<QTreeWidgetItem *>(node));
    form.editButton->setEnabled(true);
    form.deleteButton->setEnabled(true);
    form.moveUpButton->setEnabled(index > 0);
    form.moveDownButton->setEnabled(index < parent->childCount() - 1);
}

void UpdateFavoritesLinkLabel()
{
    if (!OrganizeFavoritesFrm)
        return;
    TOrganizeFavoritesFrm &form = *OrganizeFavoritesFrm;
    QString text = form.LinkCaption;
    const QTreeWidgetItem *node = form.favoritesTree->currentItem();
    // Only a link reads the database. A folder, the root or a link without a row for the current
    // user shows the caption alone.
    if (node && !IsFavoritesRoot(node) && FavoriteKind(node) == FavoriteLink && DatabasesDM) {
        fb::Statement query(DatabasesDM->connection.readTransaction,
                            QStringLiteral("Select Link from Favorites where ID = :ID and User_ID = :User_ID"));
        query.setParam(QStringLiteral("ID"), FavoriteId(node));
        query.setParam(QStringLiteral("User_ID"), DatabasesDM->rights.CurrentUserID.toLongLong());
        query.open();
        if (query.next())
            text = form.LinkCaption + QLatin1Char(' ') + query.value(0).toString();
        query.close();
    }
    // The separator spans the same two grid columns as the label, so its width is the room the
    // text has.
    form.linkLabel->setText(FitTextToWidth(text, form.linkLabel->fontMetrics(), form.separatorBevel->width()));
}
