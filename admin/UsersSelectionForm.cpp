/*
 * Lets the user choose which other users are on a record's access list, by moving them between an
 * available and a selected list. UserIDs carries the choice: RunUsersSelection sets it, showing
 * the dialog fills the lists from it, and OK writes it back. An empty UserIDs means everyone, so
 * all users then start as selected. The current user is never listed, but OK adds that ID. Items
 * carry the user's ID as data, and the code works with that, never with the displayed name.
 */
#include "admin/UsersSelectionForm.h"

#include "database/Databases.h"
#include "platform/vcl/Application.h"
#include "shell/ColorScheme.h"
#include "shell/DialogForms.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

TUsersSelectionFrm *UsersSelectionFrm = nullptr;

namespace {

// Items sort themselves by their text as they are added, so the order of the addUser calls does
// not matter. Extended selection lets several users be moved at once.
QListWidget *usersList(QWidget *parent, const char *name)
{
    auto *list = Named(new QListWidget(parent), name);
    list->setSortingEnabled(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setMinimumSize(170, 200);
    return list;
}

// The display name, and the login after it when another user has the same
// display name: one user cannot pass for another in the lists. Both are
// isolated (ShownTitle), so no bidirectional control reorders the item.
QString shownName(const QString &name, qint64 id)
{
    if (!DatabasesDM)
        return ShownTitle(name);
    const LoginRights &rights = DatabasesDM->rights;
    // Compares without case and leaves out the user's own entry. With "Anna" as 3 and "anna" as 5,
    // both are shared and both get their login appended.
    const bool shared = std::any_of(rights.UsersList.cbegin(), rights.UsersList.cend(), [&](const auto &user) {
        return user.second != id && user.first.compare(name, Qt::CaseInsensitive) == 0;
    });
    const QString login = rights.UsersLogins.value(id);
    // Both values go in through one arg call, so a "%2" inside a display name is not taken for a
    // placeholder. A user without a known login is shown by name alone.
    return shared && !login.isEmpty() ? QStringLiteral("%1 (%2)").arg(ShownTitle(name), ShownTitle(login))
                                      : ShownTitle(name);
}

void addUser(QListWidget *list, const QString &name, qint64 id)
{
    auto *item = new QListWidgetItem(name);
    // The ID travels with the item; names may be equal or change, so the lists are read back
    // through this value.
    item->setData(Qt::UserRole, id);
    list->addItem(item);
}

// Moves the items from the last to the first; `all` ignores the selection.
void moveUsers(QListWidget *from, QListWidget *to, bool all)
{
    // Goes upwards from the last row because taking a row shifts those below it: removing row 2
    // leaves 0 and 1 in place. Counting up would skip the item after each one moved.
    for (int row = from->count() - 1; row >= 0; --row) {
        QListWidgetItem *item = from->item(row);
        if (!all && !item->isSelected())
            continue;
        addUser(to, item->text(), item->data(Qt::UserRole).toLongLong());
        // takeItem hands the item over to the caller, so it must be deleted here. Its text and ID
        // have been copied to the new item by then.
        delete from->takeItem(row);
    }
}

} // namespace

TUsersSelectionFrm::TUsersSelectionFrm(QWidget *parent)
    : TDialogForm(parent, 36, true)
    , availableLabel(Named(new QLabel(QStringLiteral("Available Users:"), this), "cxLabel1"))
    , availableListBox(usersList(this, "cxListBox1"))
    , selectedLabel(Named(new QLabel(QStringLiteral("Selected Users:"), this), "cxLabel2"))
    , selectedListBox(usersList(this, "cxListBox2"))
    , addButton(Named(new QPushButton(QStringLiteral(">"), this), "cxButton3"))
    , removeButton(Named(new QPushButton(QStringLiteral("<"), this), "cxButton4"))
    , addAllButton(Named(new QPushButton(QStringLiteral(">>"), this), "cxButton5"))
    , removeAllButton(Named(new QPushButton(QStringLiteral("<<"), this), "cxButton6"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2"))
{
    UsersSelectionFrm = this;
    setObjectName(QStringLiteral("UsersSelectionFrm"));
    setWindowTitle(QStringLiteral("Users Selection"));
    okButton->setDefault(true);
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);

    auto *grid = new QGridLayout(this);
    grid->addWidget(availableLabel, 0, 0);
    grid->addWidget(selectedLabel, 0, 2);
    grid->addWidget(availableListBox, 1, 0);
    auto *moves = new QVBoxLayout;
    moves->addStretch(1);
    for (QPushButton *button : {addButton, removeButton, addAllButton, removeAllButton})
        moves->addWidget(button);
    moves->addStretch(1);
    grid->addLayout(moves, 1, 1);
    grid->addWidget(selectedListBox, 1, 2);
    grid->addLayout(DialogButtonRow({okButton, cancelButton}), 2, 0, 1, 3);

    connect(addButton, &QPushButton::clicked, this, &TUsersSelectionFrm::cxButton3Click);
    connect(removeButton, &QPushButton::clicked, this, &TUsersSelectionFrm::cxButton4Click);
    connect(addAllButton, &QPushButton::clicked, this, &TUsersSelectionFrm::cxButton5Click);
    connect(removeAllButton, &QPushButton::clicked, this, &TUsersSelectionFrm::cxButton6Click);
    connect(okButton, &QPushButton::clicked, this, &TUsersSelectionFrm::cxButton1Click);
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // The callbacks use the global pointer, which the constructor has set above.
    RegisterFormColor(
        QStringLiteral("TUsersSelectionFrm"), [] { return static_cast<QWidget *>(UsersSelectionFrm); },
        [] { UsersSelectionFrm->ApplyFormColor(); });
    ApplyFormColor();
    ApplyLanguage();
}

TUsersSelectionFrm::~TUsersSelectionFrm()
{
    if (UsersSelectionFrm == this)
        UsersSelectionFrm = nullptr;
}

void TUsersSelectionFrm::ApplyLanguage()
{
    // Without a language file the English captions from the constructor stay.
    if (!LanguageFile())
        return;
    setWindowTitle(GetLanguageCaption(QStringLiteral("Users"), QStringLiteral("Users Selection")));
    availableLabel->setText(AddColon(GetLanguageCaption(QStringLiteral("Users"), QStringLiteral("Available Users"))));
    selectedLabel->setText(AddColon(GetLanguageCaption(QStringLiteral("Toolbars"), QStringLiteral("Selected Users"))));
    okButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("OK")));
    cancelButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
}

// Discards what the lists hold and starts from UserIDs. With users 1, 2 and 3 and 1 as the current
// user, "1" and "3" put 3 among the selected and 2 among the available; an empty UserIDs puts both
// among the selected.
void TUsersSelectionFrm::FillUsersSelectionLists()
{
    availableListBox->clear();
    selectedListBox->clear();
    if (!DatabasesDM)
        return;
    const qint64 me = DatabasesDM->rights.CurrentUserID.toLongLong();
    // A working copy: users found in UserIDs are taken out of it, and the second loop places those
    // left over. A repeated ID finds nothing the second time, so no user is listed twice, and an
    // unknown ID is dropped.
    QList<QPair<QString, qint64>> users = DatabasesDM->rights.UsersList;
    for (const QString &line : std::as_const(UserIDs)) {
        const qint64 id = line.toLongLong();
        for (qsizetype i = 0; i < users.size(); ++i)
            if (users.at(i).second == id && id != me) {
                addUser(selectedListBox, shownName(users.at(i).first, id), id);
                users.removeAt(i);
                // The removal has shifted the positions, so the search must stop here.
                break;
            }
    }
    for (const auto &[name, id] : std::as_const(users)) {
        if (id == me)
            continue;
        addUser(UserIDs.isEmpty() ? selectedListBox : availableListBox, shownName(name, id), id);
    }
    selectFirstItems();
}

// Brings the lists in line with a changed set of users without losing the moves made so far. Users
// who are gone disappear, and names are built again in case a login is now needed to tell two
// apart.
void TUsersSelectionFrm::RefreshUsersSelectionLists()
{
    QSet<qint64> chosen;
    QSet<qint64> listed;
    // The moves exist only in the lists until OK, so they are collected before the lists are
    // cleared.
    for (QListWidget *list : {availableListBox, selectedListBox})
        for (int row = 0; row < list->count(); ++row) {
            const qint64 id = list->item(row)->data(Qt::UserRole).toLongLong();
            listed.insert(id);
            if (list == selectedListBox)
                chosen.insert(id);
        }
    availableListBox->clear();
    selectedListBox->clear();
    if (!DatabasesDM)
        return;
    const qint64 me = DatabasesDM->rights.CurrentUserID.toLongLong();
    // A new user goes where the start put every user not in the access
    // list: among the selected ones for a record open to everyone.
    for (const auto &[name, id] : std::as_const(DatabasesDM->rights.UsersList)) {
        if (id == me)
            continue;
        // A user already listed keeps their side. UserIDs still holds the starting value, since
        // moving users does not touch it.
        const bool selected = listed.contains(id) ? chosen.contains(id) : UserIDs.isEmpty();
        addUser(selected ? selectedListBox : availableListBox, shownName(name, id), id);
    }
    selectFirstItems();
}

// Gives each list that is not empty a current item, so the move buttons have something to act on
// straight away.
void TUsersSelectionFrm::selectFirstItems()
{
    for (QListWidget *list : {availableListBox, selectedListBox})
        if (list->count() > 0)
            list->setCurrentRow(0);
}

// The single arrows move the selected items; the double ones pass true and move the whole list.
void TUsersSelectionFrm::cxButton3Click()
{
    moveUsers(availableListBox, selectedListBox, false);
}

void TUsersSelectionFrm::cxButton4Click()
{
    moveUsers(selectedListBox, availableListBox, false);
}

void TUsersSelectionFrm::cxButton5Click()
{
    moveUsers(availableListBox, selectedListBox, true);
}

void TUsersSelectionFrm::cxButton6Click()
{
    moveUsers(selectedListBox, availableListBox, true);
}

// Replaces UserIDs with the selected users and the current one: 2 and 3 selected by user 1 give
// "2", "3", "1".
void TUsersSelectionFrm::cxButton1Click()
{
    UserIDs.clear();
    for (int row = 0; row < selectedListBox->count(); ++row)
        UserIDs.append(QString::number(selectedListBox->item(row)->data(Qt::UserRole).toLongLong()));
    // Also keeps a choice of nobody apart from "everyone": with no user selected the list holds
    // this one ID and is not empty.
    if (DatabasesDM)
        UserIDs.append(DatabasesDM->rights.CurrentUserID);
    done(mrOk);
}

void TUsersSelectionFrm::showEvent(QShowEvent *event)
{
    vcl::MessageShowing = true;
    // Filled on showing, not in the constructor, because the caller sets UserIDs only after the
    // dialog exists.
    FillUsersSelectionLists();
    QDialog::showEvent(event);
}

// `userIds` is both the starting choice and the result; after Cancel it is left as it was. A
// dialog that already exists is reused and, like a new one, deleted on return.
bool RunUsersSelection(QStringList &userIds)
{
    std::unique_ptr<TUsersSelectionFrm> dialog(UsersSelectionFrm ? UsersSelectionFrm : new TUsersSelectionFrm);
    dialog->UserIDs = userIds;
    PlaceDialog(dialog.get());
    if (dialog->exec() != mrOk)
        return false;
    userIds = dialog->UserIDs;
    return true;
}
