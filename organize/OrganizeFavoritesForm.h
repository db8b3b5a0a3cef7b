#pragma once

#include "shell/DialogForms.h"

#include <QTimer>
#include <QTreeWidget>

#include <functional>

class QLabel;
class QPushButton;

// The favourites tree of both dialogs: a right press focuses the node under
// the pointer; a drag inside the tree asks the owner whether it may drop
// there and hands it the drop.
class TFavoritesTree final : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TFavoritesTree(QWidget *parent);

    // Over a node (null when none): whether the drop is accepted.
    std::function<bool(QTreeWidgetItem *target, bool ctrl)> DragOver;
    std::function<void()> DragDrop;
    std::function<void()> EndDrag;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
};

// The Organize Favorites dialog: the user's whole favourites tree, where
// folders are made, titles edited, items deleted, moved up or down and
// dragged into other folders, each change stored at once. Closing it
// rebuilds the Favorites menu.
class TOrganizeFavoritesFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TOrganizeFavoritesFrm(QWidget *parent = nullptr);
    ~TOrganizeFavoritesFrm() override;

    void ApplyLanguage();

    void newFolderClick();   // New Folder
    void editClick();        // Edit
    void deleteClick();      // Delete
    void moveClick(bool up); // Move Up, Move Down
    void dxTreeFavoritesFocusedNodeChanged();
    // A drag from this tree (`ownTree`) over `target`; true when accepted.
    bool dxTreeFavoritesDragOver(QTreeWidgetItem *target, bool ctrl, bool ownTree);
    void dxTreeFavoritesDragDrop(bool ownTree);
    void ExpandNodeTimerTimer();

    // The last node accepted as a drop target.
    QTreeWidgetItem *DragHoverNode = nullptr;
    // The link label's first part.
    QString LinkCaption = QStringLiteral("Link:");

    TFavoritesTree *favoritesTree;
    QLabel *favoritesLabel;
    QPushButton *newFolderButton;
    QPushButton *editButton;
    QPushButton *deleteButton;
    QPushButton *moveUpButton;
    QPushButton *moveDownButton;
    QLabel *linkLabel;
    QWidget *separatorBevel;
    QPushButton *closeButton;
    QTimer expandNodeTimer;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TOrganizeFavoritesFrm *OrganizeFavoritesFrm;

// The Organize dialog's buttons and link label follow its focused node;
// nothing while the dialog is closed.
void UpdateOrganizeFavoritesButtons();
void UpdateFavoritesLinkLabel();
