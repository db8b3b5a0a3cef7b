#pragma once

#include "shell/DialogForms.h"

#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

// Chooses which users of a server diary may see a record. The current user
// is never listed and always ends the result.
class TUsersSelectionFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TUsersSelectionFrm(QWidget *parent = nullptr);
    ~TUsersSelectionFrm() override;

    void ApplyLanguage();
    // Both lists from UserIDs and the diary's users, when the dialog is shown.
    void FillUsersSelectionLists();
    // After a change of the users table while the dialog is open: both lists
    // from the diary's users as they are now, each user kept in the list it
    // was moved to; a user removed meanwhile drops out, a new one is
    // available (selected when the record was open to everyone).
    void RefreshUsersSelectionLists();

    void cxButton3Click(); // >
    void cxButton4Click(); // <
    void cxButton5Click(); // >>
    void cxButton6Click(); // <<
    void cxButton1Click(); // OK

    // In: the access list to start from (empty = every user). Out, after OK:
    // the chosen IDs in list order, then the current user's.
    QStringList UserIDs;

    QLabel *availableLabel;
    QListWidget *availableListBox; // Available Users
    QLabel *selectedLabel;
    QListWidget *selectedListBox; // Selected Users
    QPushButton *addButton;
    QPushButton *removeButton;
    QPushButton *addAllButton;
    QPushButton *removeAllButton;
    QPushButton *okButton;
    QPushButton *cancelButton;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void selectFirstItems();
};

extern TUsersSelectionFrm *UsersSelectionFrm;

// Creates the dialog centred over the main window, starts it from `userIds`
// and, after OK, puts the chosen list back there; the dialog is released in
// every case. True on OK.
bool RunUsersSelection(QStringList &userIds);
