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
#include <QVBoxLayout>

#include <memory>

TUsersSelectionFrm *UsersSelectionFrm = nullptr;

namespace {

QListWidget *usersList(QWidget *parent, const char *name)
{
    auto *list = Named(new QListWidget(parent), name);
    list->setSortingEnabled(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setMinimumSize(170, 200);
    return list;
}

void addUser(QListWidget *list, const QString &name, int id)
{
    auto *item = new QListWidgetItem(name);
    item->setData(Qt::UserRole, id);
    list->addItem(item);
}

// Moves the items from the last to the first; `all` ignores the selection.
void moveUsers(QListWidget *from, QListWidget *to, bool all)
{
    for (int row = from->count() - 1; row >= 0; --row) {
        QListWidgetItem *item = from->item(row);
        if (!all && !item->isSelected())
            continue;
        addUser(to, item->text(), item->data(Qt::UserRole).toInt());
        delete from->takeItem(row);
    }
}

} // namespace

TUsersSelectionFrm::TUsersSelectionFrm(QWidget *parent)
    : TDialogForm(parent, 36, true)
    , cxLabel1(Named(new QLabel(QStringLiteral("Available Users:"), this), "cxLabel1"))
    , cxListBox1(usersList(this, "cxListBox1"))
    , cxLabel2(Named(new QLabel(QStringLiteral("Selected Users:"), this), "cxLabel2"))
    , cxListBox2(usersList(this, "cxListBox2"))
    , cxButton3(Named(new QPushButton(QStringLiteral(">"), this), "cxButton3"))
    , cxButton4(Named(new QPushButton(QStringLiteral("<"), this), "cxButton4"))
    , cxButton5(Named(new QPushButton(QStringLiteral(">>"), this), "cxButton5"))
    , cxButton6(Named(new QPushButton(QStringLiteral("<<"), this), "cxButton6"))
    , cxButton1(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
    , cxButton2(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2"))
{
    UsersSelectionFrm = this;
    setObjectName(QStringLiteral("UsersSelectionFrm"));
    setWindowTitle(QStringLiteral("Users Selection"));
    cxButton1->setDefault(true);
    SetButtonGlyph(cxButton1, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cxButton2, QStyle::SP_DialogCancelButton);

    auto *grid = new QGridLayout(this);
    grid->addWidget(cxLabel1, 0, 0);
    grid->addWidget(cxLabel2, 0, 2);
    grid->addWidget(cxListBox1, 1, 0);
    auto *moves = new QVBoxLayout;
    moves->addStretch(1);
    for (QPushButton *button : {cxButton3, cxButton4, cxButton5, cxButton6})
        moves->addWidget(button);
    moves->addStretch(1);
    grid->addLayout(moves, 1, 1);
    grid->addWidget(cxListBox2, 1, 2);
    grid->addLayout(DialogButtonRow({cxButton1, cxButton2}), 2, 0, 1, 3);

    connect(cxButton3, &QPushButton::clicked, this, &TUsersSelectionFrm::cxButton3Click);
    connect(cxButton4, &QPushButton::clicked, this, &TUsersSelectionFrm::cxButton4Click);
    connect(cxButton5, &QPushButton::clicked, this, &TUsersSelectionFrm::cxButton5Click);
    connect(cxButton6, &QPushButton::clicked, this, &TUsersSelectionFrm::cxButton6Click);
    connect(cxButton1, &QPushButton::clicked, this, &TUsersSelectionFrm::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, [this] { done(mrCancel); });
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
    if (!LanguageFile())
        return;
    setWindowTitle(GetLanguageCaption(QStringLiteral("Users"), QStringLiteral("Users Selection")));
    cxLabel1->setText(AddColon(GetLanguageCaption(QStringLiteral("Users"), QStringLiteral("Available Users"))));
    cxLabel2->setText(AddColon(GetLanguageCaption(QStringLiteral("Toolbars"), QStringLiteral("Selected Users"))));
    cxButton1->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("OK")));
    cxButton2->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
}

void TUsersSelectionFrm::FillUsersSelectionLists()
{
    cxListBox1->clear();
    cxListBox2->clear();
    if (!DatabasesDM)
        return;
    const int me = DatabasesDM->rights.CurrentUserID.toInt();
    QList<QPair<QString, int>> users = DatabasesDM->rights.UsersList;
    for (const QString &line : std::as_const(UserIDs)) {
        const int id = line.toInt();
        for (qsizetype i = 0; i < users.size(); ++i)
            if (users.at(i).second == id && id != me) {
                addUser(cxListBox2, users.at(i).first, id);
                users.removeAt(i);
                break;
            }
    }
    for (const auto &[name, id] : std::as_const(users)) {
        if (id == me)
            continue;
        addUser(UserIDs.isEmpty() ? cxListBox2 : cxListBox1, name, id);
    }
    for (QListWidget *list : {cxListBox1, cxListBox2})
        if (list->count() > 0)
            list->setCurrentRow(0);
}

void TUsersSelectionFrm::cxButton3Click()
{
    moveUsers(cxListBox1, cxListBox2, false);
}

void TUsersSelectionFrm::cxButton4Click()
{
    moveUsers(cxListBox2, cxListBox1, false);
}

void TUsersSelectionFrm::cxButton5Click()
{
    moveUsers(cxListBox1, cxListBox2, true);
}

void TUsersSelectionFrm::cxButton6Click()
{
    moveUsers(cxListBox2, cxListBox1, true);
}

void TUsersSelectionFrm::cxButton1Click()
{
    UserIDs.clear();
    for (int row = 0; row < cxListBox2->count(); ++row)
        UserIDs.append(QString::number(cxListBox2->item(row)->data(Qt::UserRole).toInt()));
    if (DatabasesDM)
        UserIDs.append(DatabasesDM->rights.CurrentUserID);
    done(mrOk);
}

void TUsersSelectionFrm::showEvent(QShowEvent *event)
{
    vcl::MessageShowing = true;
    FillUsersSelectionLists();
    QDialog::showEvent(event);
}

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
