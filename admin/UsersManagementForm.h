#pragma once

#include "shell/DialogForms.h"

#include <QString>

#include <optional>

class QModelIndex;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTabWidget;
class QTableView;

// The Users Manager of a server diary, the administrator's alone: the
// accounts (each a server account and its USERS row) with Add, Edit and
// Delete, and the client programs attached to the diary with Disconnect and
// Disconnect All. It refuses to open for anyone else.
class TUsersManagementFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TUsersManagementFrm(QWidget *parent = nullptr);
    ~TUsersManagementFrm() override;

    enum UsersColumn { UserColumn, NameColumn, StateColumn, IdColumn, UsersColumnCount };
    enum ConnectedColumn { ConnectedUserColumn, ComputerColumn, ProcessColumn, CurrentColumn, ConnectedColumnCount };

    void ApplyLanguage();
    void ApplyFormColor();
    void ReadOwnAttachmentId();
    // Also on every change of the users table while the window is shown.
    void FillUsersList();
    void FillConnectedUsers();
    // Writes the account of the open account dialog (userId 0: a new one) and
    // releases the dialog; a refusal is shown and keeps the dialog and its input.
    bool SaveUser(qint64 userId);

    void cxButton3Click(); // Add
    void cxButton7Click(); // Edit
    void cxButton4Click(); // Delete
    void cxButton2Click(); // Disconnect
    void cxButton5Click(); // Disconnect All

    // The cell of the focused row; empty without one.
    [[nodiscard]] QString focusedUsersCell(UsersColumn column) const;
    [[nodiscard]] QString focusedConnectedCell(ConnectedColumn column) const;
    int exec() override;
    void setVisible(bool visible) override;

    QString ActiveText;
    QString BlockedText;
    QString OwnAttachmentId;

    QTabWidget *pageControl;
    QWidget *usersPage;
    QWidget *connectedPage;
    QStandardItemModel *usersModel;
    QSortFilterProxyModel *sortedUsers;
    QTableView *tvUsers;
    QStandardItemModel *connectedModel;
    QSortFilterProxyModel *sortedConnected;
    QTableView *tvConnectedUsers;
    QPushButton *addButton;
    QPushButton *editButton;
    QPushButton *deleteButton;
    QPushButton *disconnectButton;
    QPushButton *disconnectAllButton;
    QPushButton *okButton;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateUsersButtons();
    void updateConnectedButtons();
    void focusShownRow(QTableView *view, int shownRow);
    [[nodiscard]] int usersRowOf(qint64 id) const;
    void setUsersRow(int row, const QString &login, const QString &name, bool active, qint64 id);
    // Shows the account dialog until its input is saved or it is cancelled;
    // the login saved, nothing when cancelled.
    std::optional<QString> runUserDialog(qint64 userId);
};

extern TUsersManagementFrm *UsersManagementFrm;

// The open diary is a server's and its login is the administrator's.
[[nodiscard]] bool MayManageUsers();

// The main window's "Users Manager..." command: the window centred over
// `over`, shown modally and released when it closes.
void ShowUsersManagement(QWidget *over);
