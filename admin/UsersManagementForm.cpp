/*
 * Runs the administrator's window over a server diary's accounts and its attached client programs.
 * Each grid shows a sorting proxy over a plain item model, and the row that is both focused and
 * selected decides which buttons work and which account or client a command acts on. Add and Edit
 * pass through runUserDialog, which repeats the account dialog until SaveUser succeeds or the user
 * cancels. Server calls are wrapped in reported, so a server error becomes a message and the
 * window goes on. Handlers test MayManageUsers first, because diary() needs a live DatabasesDM.
 * Showing the window reads the program's own attachment id before any client list is filled.
 */
#include "admin/UsersManagementForm.h"

#include "admin/UserForm.h"
#include "database/Databases.h"
#include "database/UserAccounts.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/MessageBox.h"
#include "shell/ColorScheme.h"
#include "shell/Drawing.h"
#include "shell/Localization_functions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>
#include <memory>

// Set by the constructor and cleared by the destructor. The colour callbacks and
// ShowUsersManagement reach the window through it.
TUsersManagementFrm *UsersManagementFrm = nullptr;

namespace {

using UsersColumn = TUsersManagementFrm::UsersColumn;
using ConnectedColumn = TUsersManagementFrm::ConnectedColumn;

// The English text is the lookup key, so changing a literal here also changes which entry is
// looked up. Both literals are read as Latin-1 and should stay plain ASCII.
QString caption(const char *section, const char *english)
{
    return GetLanguageCaption(QLatin1String(section), QLatin1String(english));
}

// Any answer other than Ok counts as a refusal, so callers can return at once on false.
bool confirmed(const char *key, const char *english)
{
    return vcl::MessageBox::show(GetMessageString(QLatin1String(key), QLatin1String(english)), vcl::MsgIcon::Warning,
                                 vcl::MsgButtons::OkCancel)
        == vcl::MsgResult::Ok;
}

// Runs a step against the server; what it throws is shown, and false returned.
bool reported(const std::function<void()> &step)
{
    // Only vcl::Exception is turned into a message; another exception type passes through to the
    // caller. A variable the step was to assign keeps its old value when the step throws, so
    // callers initialise theirs beforehand.
    try {
        step();
        return true;
    } catch (const vcl::Exception &e) {
        vcl::MessageBox::show(e.message(), vcl::MsgIcon::Error);
        return false;
    }
}

// Dereferences DatabasesDM without a test, so MayManageUsers must have returned true before this
// is used.
DiaryConnection &diary()
{
    return DatabasesDM->connection;
}

QColor schemeColor(vcl::TColor color, const QColor &unset)
{
    // The scheme's colours are all zero before the first scheme was loaded.
    const bool loaded = SchemeColors.GridContentColor != SchemeColors.GridContentTextColor;
    // Equal content and text colours are taken as "no scheme loaded": with both still 0 the
    // palette colour in `unset` is returned. A scheme that gave both the same value would be
    // treated the same way.
    return loaded ? vcl::ToQColor(color) : unset;
}

// The cells of both grids: scheme colours, the text on one line shortened
// to the cell, the rows `greyed` names in the disabled-text colour; an empty
// cell is painted by the grid itself.
class AccountsDelegate final : public QStyledItemDelegate
{
public:
    // An empty `greyed` is allowed and means that no row is greyed. The function is called during
    // painting, so whatever it captures must live as long as the grid.
    AccountsDelegate(QObject *parent, std::function<bool(const QModelIndex &)> greyed)
        : QStyledItemDelegate(parent)
        , m_greyed(std::move(greyed))
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString value = index.data().toString();
        if (value.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        // The current row is painted as selected even if its cells are not in the selection, so
        // the highlight covers the full row. The buttons are stricter: focusedUsersCell and
        // focusedConnectedCell also want the row selected.
        const bool selected = (option.state & QStyle::State_Selected)
            || (view && view->currentIndex().isValid() && view->currentIndex().row() == index.row());
        const QPalette &palette = option.palette;
        painter->save();
        painter->fillRect(option.rect,
                          selected ? schemeColor(SchemeColors.SelectionColor, palette.color(QPalette::Highlight))
                                   : schemeColor(SchemeColors.GridContentColor, palette.color(QPalette::Base)));
        QColor text = selected ? schemeColor(SchemeColors.SelectionTextColor, palette.color(QPalette::HighlightedText))
                               : schemeColor(SchemeColors.GridContentTextColor, palette.color(QPalette::Text));
        // Comes after the selection colours on purpose: a greyed row keeps its disabled text
        // colour while it is highlighted.
        if (m_greyed && m_greyed(index))
            text = schemeColor(SchemeColors.DisabledTextColor, palette.color(QPalette::Disabled, QPalette::Text));
        // Three pixels stay free on either side, so a cell 100 wide leaves 94 for the text, and
        // the text is shortened to that width, not to the full cell.
        const QRect area = option.rect.adjusted(3, 0, -3, 0);
        painter->setPen(text);
        painter->setFont(option.font);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          FitTextToWidth(value, option.fontMetrics, area.width()));
        painter->restore();
    }

private:
    std::function<bool(const QModelIndex &)> m_greyed;
};

// Builds one grid over a proxy that sorts `source` by `sortColumn` without regard to case. Rows
// shown and rows stored therefore have different numbers, and code that goes from one to the other
// must use mapFromSource.
QTableView *grid(QWidget *parent, const char *name, QSortFilterProxyModel *model, QStandardItemModel *source,
                 int sortColumn)
{
    model->setSourceModel(source);
    model->setSortCaseSensitivity(Qt::CaseInsensitive);
    // The proxy keeps this order as rows are added or changed, so the fill methods can append rows
    // as they come. setSortingEnabled(false) below only stops the user from sorting by a click on
    // a header.
    model->sort(sortColumn, Qt::AscendingOrder);
    auto *view = Named(new QTableView(parent), name);
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setWordWrap(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->verticalHeader()->hide();
    view->setShowGrid(false);
    view->setSortingEnabled(false);
    view->horizontalHeader()->setSectionsMovable(false);
    view->horizontalHeader()->setStretchLastSection(false);
    return view;
}

QPushButton *button(QWidget *parent, const char *name, const char *text)
{
    return Named(new QPushButton(QLatin1String(text), parent), name);
}

// Works on the index's own model, so a proxy index can be passed as it is. Hidden columns can be
// read too, which is how the IDs and the "Current" flag are fetched.
QString cellOf(const QModelIndex &index, int column)
{
    return index.isValid() ? index.siblingAtColumn(column).data().toString() : QString();
}

void warnNotAdministrator()
{
    vcl::MessageBox::show(GetMessageString(QStringLiteral("User message5"),
                                           QStringLiteral("Only the administrator of the diary can manage its users.")),
                          vcl::MsgIcon::Warning);
}

} // namespace

// The test for DatabasesDM has to stay first, since the others read through it. The result can
// change while the window is open, for example when the connection ends, so the handlers ask
// again.
bool MayManageUsers()
{
    return DatabasesDM && DatabasesDM->IsServerConnection && DatabasesDM->connection.diary.isConnected()
        && DatabasesDM->rights.IsAdministrator;
}

// Members are initialised in the order the class declares them, not in the order of this list. The
// pages, models and proxies must stay declared before the grids and buttons that receive them.
TUsersManagementFrm::TUsersManagementFrm(QWidget *parent)
    : TDialogForm(parent, 35, true)
    , pageControl(Named(new QTabWidget(this), "cxPageControl1"))
    , usersPage(Named(new QWidget(pageControl), "cxTabSheet1"))
    , connectedPage(Named(new QWidget(pageControl), "cxTabSheet2"))
    , usersModel(new QStandardItemModel(0, UsersColumnCount, this))
    , sortedUsers(new QSortFilterProxyModel(this))
    , tvUsers(grid(usersPage, "tvUsers", sortedUsers, usersModel, UserColumn))
    , connectedModel(new QStandardItemModel(0, ConnectedColumnCount, this))
    , sortedConnected(new QSortFilterProxyModel(this))
    , tvConnectedUsers(grid(connectedPage, "tvConnectedUsers", sortedConnected, connectedModel, ConnectedUserColumn))
    , addButton(button(usersPage, "cxButton3", "Add"))
    , editButton(button(usersPage, "cxButton7", "Edit"))
    , deleteButton(button(usersPage, "cxButton4", "Delete"))
    , disconnectButton(button(connectedPage, "cxButton2", "Disconnect"))
    , disconnectAllButton(button(connectedPage, "cxButton5", "Disconnect All"))
    , okButton(button(this, "cxButton1", "OK"))
{
    UsersManagementFrm = this;
    setObjectName(QStringLiteral("UsersManagementFrm"));
    setWindowTitle(QStringLiteral("Users Manager"));
    usersModel->setHorizontalHeaderLabels(
        {QStringLiteral("User"), QStringLiteral("Name"), QStringLiteral("State"), QStringLiteral("ID")});
    connectedModel->setHorizontalHeaderLabels(
        {QStringLiteral("User"), QStringLiteral("Computer"), QStringLiteral("ID"), QStringLiteral("Current")});
    // The ID is kept in a hidden column rather than dropped, because Edit, Delete and the
    // refocusing after a refill identify the account by it.
    tvUsers->setColumnHidden(IdColumn, true);
    tvUsers->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    tvUsers->setColumnWidth(UserColumn, 140);
    tvUsers->setColumnWidth(StateColumn, 80);
    // The window is sized to its contents when it is placed.
    tvUsers->setMinimumSize(440, 240);
    tvConnectedUsers->setMinimumSize(440, 240);
    tvConnectedUsers->setColumnHidden(ProcessColumn, true);
    tvConnectedUsers->setColumnHidden(CurrentColumn, true);
    tvConnectedUsers->horizontalHeader()->setSectionResizeMode(ComputerColumn, QHeaderView::Stretch);
    tvConnectedUsers->setColumnWidth(ConnectedUserColumn, 180);
    // A view does not take ownership of its delegate, so the grid is passed as parent to have it
    // released. BlockedText is read at painting time, which lets ApplyLanguage set it further
    // down.
    tvUsers->setItemDelegate(new AccountsDelegate(
        tvUsers, [this](const QModelIndex &index) { return cellOf(index, StateColumn) == BlockedText; }));
    tvConnectedUsers->setItemDelegate(new AccountsDelegate(tvConnectedUsers, {}));
    okButton->setDefault(true);
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);

    // Lays out one page: the grid takes the spare width, and the stretch under the buttons keeps
    // them at the top.
    const auto page = [](QWidget *owner, QTableView *view, std::initializer_list<QPushButton *> buttons) {
        auto *column = new QVBoxLayout;
        for (QPushButton *b : buttons)
            column->addWidget(b);
        column->addStretch(1);
        auto *layout = new QHBoxLayout(owner);
        layout->addWidget(view, 1);
        layout->addLayout(column);
    };
    page(usersPage, tvUsers, {addButton, editButton, deleteButton});
    page(connectedPage, tvConnectedUsers, {disconnectButton, disconnectAllButton});
    // The order of the tabs matters: ApplyLanguage sets their captions by index, 0 for the
    // accounts and 1 for the connected clients.
    pageControl->addTab(usersPage, QStringLiteral("Users"));
    pageControl->addTab(connectedPage, QStringLiteral("Connected Users"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pageControl, 1);
    layout->addLayout(DialogButtonRow({okButton}));

    // A click moves the focus before it selects the row, the keyboard both at
    // once: the buttons follow either change.
    for (QItemSelectionModel *selection : {tvUsers->selectionModel(), tvConnectedUsers->selectionModel()}) {
        // The connections belong to the selection models that exist now. Calling setModel on a
        // grid later would give it a new selection model, and its buttons would no longer follow
        // the row.
        const auto update = [this, selection] {
            if (selection == tvUsers->selectionModel())
                updateUsersButtons();
            else
                updateConnectedButtons();
        };
        connect(selection, &QItemSelectionModel::currentRowChanged, this, update);
        connect(selection, &QItemSelectionModel::selectionChanged, this, update);
    }
    // Double click obeys the state of the Edit button, as the Enter key does in eventFilter.
    connect(tvUsers, &QTableView::doubleClicked, this, [this] {
        if (editButton->isEnabled())
            cxButton7Click();
    });
    tvUsers->installEventFilter(this);
    // The clients are read when their page is opened, so each visit to the page shows a fresh
    // list; showEvent fills only the accounts.
    connect(pageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (pageControl->widget(index) == connectedPage)
            FillConnectedUsers();
    });
    connect(addButton, &QPushButton::clicked, this, &TUsersManagementFrm::cxButton3Click);
    connect(editButton, &QPushButton::clicked, this, &TUsersManagementFrm::cxButton7Click);
    connect(deleteButton, &QPushButton::clicked, this, &TUsersManagementFrm::cxButton4Click);
    connect(disconnectButton, &QPushButton::clicked, this, &TUsersManagementFrm::cxButton2Click);
    connect(disconnectAllButton, &QPushButton::clicked, this, &TUsersManagementFrm::cxButton5Click);
    connect(okButton, &QPushButton::clicked, this, [this] { done(mrOk); });

    // The callbacks go through the global pointer, which must be set before this call. The
    // destructor removes the entry under the same name, so the two strings have to match.
    RegisterFormColor(
        QStringLiteral("TUsersManagementFrm"), [] { return static_cast<QWidget *>(UsersManagementFrm); },
        [] { UsersManagementFrm->ApplyFormColor(); });
    ApplyFormColor();
    ApplyLanguage();
    pageControl->setCurrentWidget(usersPage);
    // Both grids are still empty here, so these calls disable every button that needs a row; Add
    // and OK stay usable.
    updateUsersButtons();
    updateConnectedButtons();
}

TUsersManagementFrm::~TUsersManagementFrm()
{
    // If another window has taken over the global pointer, the pointer and the colour registration
    // are left to that one.
    if (UsersManagementFrm == this) {
        UnregisterFormColor(QStringLiteral("TUsersManagementFrm"));
        UsersManagementFrm = nullptr;
    }
}

// The row heights are set again after the base class has done its part; the fill methods also do
// this after replacing rows.
void TUsersManagementFrm::ApplyFormColor()
{
    TDialogForm::ApplyFormColor();
    AdjustGridRowHeight(tvUsers);
    AdjustGridRowHeight(tvConnectedUsers);
}

// The English state words are set before the test for a language file, so the State column has
// text without one. Rows store the word they were filled with, and both the greying and the Edit
// dialog compare it with the current one. After a change of language the accounts therefore have
// to be filled again.
void TUsersManagementFrm::ApplyLanguage()
{
    ActiveText = QStringLiteral("Active");
    BlockedText = QStringLiteral("Blocked");
    if (!LanguageFile())
        return;
    setWindowTitle(caption("Toolbars", "Users Manager"));
    ActiveText = caption("Databases", "Active");
    BlockedText = caption("Users", "Blocked");
    pageControl->setTabText(0, caption("Buttons", "Users"));
    pageControl->setTabText(1, caption("Users", "Connected Users"));
    addButton->setText(caption("Buttons", "Add"));
    editButton->setText(caption("Toolbars", "Edit"));
    deleteButton->setText(caption("Toolbars", "Delete"));
    usersModel->setHeaderData(UserColumn, Qt::Horizontal, caption("Users", "User"));
    connectedModel->setHeaderData(ConnectedUserColumn, Qt::Horizontal, caption("Users", "User"));
    usersModel->setHeaderData(NameColumn, Qt::Horizontal, caption("Common", "Name"));
    usersModel->setHeaderData(StateColumn, Qt::Horizontal, caption("Databases", "State"));
    connectedModel->setHeaderData(ComputerColumn, Qt::Horizontal, caption("Users", "Computer"));
    disconnectButton->setText(caption("Buttons", "Disconnect"));
    disconnectAllButton->setText(caption("Buttons", "Disconnect All"));
    okButton->setText(caption("Buttons", "OK"));
}

// Checks before the base class starts, so a refusal gives one message and mrCancel. setVisible
// makes the same check for callers that show the window without exec.
int TUsersManagementFrm::exec()
{
    if (!MayManageUsers()) {
        warnNotAdministrator();
        return mrCancel;
    }
    return TDialogForm::exec();
}

void TUsersManagementFrm::setVisible(bool visible)
{
    // Only showing is guarded; hiding must work even after the rights or the connection are gone.
    if (visible && !MayManageUsers()) {
        warnNotAdministrator();
        return;
    }
    TDialogForm::setVisible(visible);
}

void TUsersManagementFrm::showEvent(QShowEvent *event)
{
    vcl::MessageShowing = true;
    TDialogForm::showEvent(event);
    // Has to come before the first FillConnectedUsers, which passes this id on to
    // ReadConnectedClients.
    ReadOwnAttachmentId();
    FillUsersList();
}

// Gives the accounts grid its Delete and Enter keys, each tied to its button being enabled.
// Returning true ends the key press here; otherwise Enter could go on to the dialog and press the
// default OK button, closing the window.
bool TUsersManagementFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tvUsers && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Delete && deleteButton->isEnabled()) {
            cxButton4Click();
            return true;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && editButton->isEnabled()) {
            cxButton7Click();
            return true;
        }
    }
    return TDialogForm::eventFilter(watched, event);
}

void TUsersManagementFrm::ReadOwnAttachmentId()
{
    // Cleared first, so a failed read leaves an empty id and not one from an earlier connection.
    OwnAttachmentId.clear();
    if (MayManageUsers())
        reported([this] { OwnAttachmentId = accounts::ReadOwnAttachmentId(diary()); });
}

// A view can keep a current row that is no longer selected, for instance after a Ctrl+click on it.
// Such a row counts as none, so the buttons and commands do not act on a row the user has
// deselected.
QString TUsersManagementFrm::focusedUsersCell(UsersColumn column) const
{
    const QModelIndex current = tvUsers->currentIndex();
    if (!current.isValid() || !tvUsers->selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return {};
    return cellOf(current, column);
}

QString TUsersManagementFrm::focusedConnectedCell(ConnectedColumn column) const
{
    const QModelIndex current = tvConnectedUsers->currentIndex();
    if (!current.isValid() || !tvConnectedUsers->selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return {};
    return cellOf(current, column);
}

// `shownRow` counts in the sorted order on the screen, not in the source model. A row out of range
// changes nothing.
void TUsersManagementFrm::focusShownRow(QTableView *view, int shownRow)
{
    const QModelIndex index = view->model()->index(shownRow, 0);
    if (!index.isValid())
        return;
    // Sets the current index and selects the full row in one call, because the focused-cell
    // methods want both.
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(index);
}

// Returns a row of the source model, or -1 when the account is not listed. IDs are compared as
// text, in the form setUsersRow writes them: 12 matches "12".
int TUsersManagementFrm::usersRowOf(qint64 id) const
{
    const QString text = QString::number(id);
    for (int row = 0; row < usersModel->rowCount(); ++row)
        if (usersModel->item(row, IdColumn) && usersModel->item(row, IdColumn)->text() == text)
            return row;
    return -1;
}

void TUsersManagementFrm::setUsersRow(int row, const QString &login, const QString &name, bool active, qint64 id)
{
    // The order of the cells must follow UsersColumn, since the loop uses the array position as
    // the column.
    const QString cells[] = {login, name, active ? ActiveText : BlockedText, QString::number(id)};
    // setItem replaces and frees an existing cell and extends the model when `row` equals the row
    // count. The same code thus serves an edited account and an appended one.
    for (int column = 0; column < UsersColumnCount; ++column)
        usersModel->setItem(row, column, new QStandardItem(cells[column]));
}

// Rebuilds the list from the server and puts the focus back on the same account, wherever it now
// sorts. If the read fails, the message is shown and the list stays empty.
void TUsersManagementFrm::FillUsersList()
{
    // Read before the rows are removed, because the focus is lost with them.
    const QString focusedId = focusedUsersCell(IdColumn);
    usersModel->removeRows(0, usersModel->rowCount());
    if (MayManageUsers()) {
        QList<accounts::AccountRow> rows;
        reported([&rows] { rows = accounts::ReadAccounts(diary()); });
        for (const accounts::AccountRow &row : std::as_const(rows))
            setUsersRow(usersModel->rowCount(), row.login, row.fullName, row.active, row.id);
    }
    AdjustGridRowHeight(tvUsers);
    if (sortedUsers->rowCount() > 0) {
        // With the focused account in source row 4 but shown second, mapFromSource gives 1 and
        // that row is focused. An account that is gone gives -1, and the first shown row is taken.
        const int remembered = focusedId.isEmpty() ? -1 : usersRowOf(focusedId.toLongLong());
        focusShownRow(tvUsers, remembered < 0 ? 0 : sortedUsers->mapFromSource(usersModel->index(remembered, 0)).row());
    }
    updateUsersButtons();
}

// Unlike the accounts list this one does not remember the focus: after a refill the first shown
// client is current.
void TUsersManagementFrm::FillConnectedUsers()
{
    connectedModel->removeRows(0, connectedModel->rowCount());
    if (MayManageUsers()) {
        QList<accounts::ConnectedClient> clients;
        reported([this, &clients] {
            clients = accounts::ReadConnectedClients(diary(), diary().diaryParams.database, OwnAttachmentId);
        });
        for (const accounts::ConnectedClient &client : std::as_const(clients)) {
            QList<QStandardItem *> cells;
            // The values follow ConnectedColumn. The last one turns `own` into "1" or "0", which
            // the Disconnect button and its handler test later.
            for (const QString &value : {client.user, client.computer, client.processId,
                                         client.own ? QStringLiteral("1") : QStringLiteral("0")})
                cells.append(new QStandardItem(value));
            connectedModel->appendRow(cells);
        }
    }
    AdjustGridRowHeight(tvConnectedUsers);
    if (sortedConnected->rowCount() > 0)
        focusShownRow(tvConnectedUsers, 0);
    updateConnectedButtons();
}

void TUsersManagementFrm::updateUsersButtons()
{
    const QString id = focusedUsersCell(IdColumn);
    editButton->setEnabled(!id.isEmpty());
    // Both IDs are text and compared as such. The account in use can be edited but not deleted.
    deleteButton->setEnabled(!id.isEmpty() && DatabasesDM && id != DatabasesDM->rights.CurrentUserID);
}

void TUsersManagementFrm::updateConnectedButtons()
{
    const QString current = focusedConnectedCell(CurrentColumn);
    // An empty flag means that no row is focused, and "1" marks this program's own connection;
    // both keep Disconnect off.
    disconnectButton->setEnabled(!current.isEmpty() && current != QLatin1String("1"));
    // One row leaves the button off, two or more turn it on. cxButton5Click repeats this limit.
    disconnectAllButton->setEnabled(connectedModel->rowCount() > 1);
}

// After a refused save the loop shows the same dialog again with its input intact. `userId` 0
// stands for a new account.
std::optional<QString> TUsersManagementFrm::runUserDialog(qint64 userId)
{
    while (UserFrm && UserFrm->exec() == mrOk) {
        // Copied before the save, because a successful SaveUser deletes the dialog and its edit
        // boxes.
        const QString login = UserFrm->loginEdit->text();
        if (SaveUser(userId))
            return login;
    }
    delete UserFrm;
    return std::nullopt;
}

void TUsersManagementFrm::cxButton3Click()
{
    if (!MayManageUsers())
        return;
    // Any account dialog still present is released first. runUserDialog and SaveUser work on the
    // global UserFrm, not on the local pointer, so the global must refer to the new dialog by
    // then.
    delete UserFrm;
    auto *dialog = new TUserFrm(this);
    PlaceDialog(dialog, this);
    dialog->PreviousLogin.clear();
    runUserDialog(0);
}

// Reads the account afresh by its ID instead of trusting the grid, fills the dialog and, after a
// save, ends the user's sessions.
void TUsersManagementFrm::cxButton7Click()
{
    const QString id = focusedUsersCell(IdColumn);
    if (!MayManageUsers() || id.isEmpty())
        return;
    std::optional<accounts::Account> account;
    if (!reported([&] { account = accounts::ReadAccount(diary(), id.toLongLong()); }))
        return;
    // The read itself succeeded but found no such account, for example because it was deleted
    // after the list was filled. A failed read has already returned above with its own message.
    if (!account) {
        vcl::MessageBox::show(GetMessageString(QStringLiteral("Records message4"), QStringLiteral("Record not found.")),
                              vcl::MsgIcon::Warning);
        return;
    }
    delete UserFrm;
    auto *dialog = new TUserFrm(this);
    PlaceDialog(dialog, this);
    dialog->PreviousLogin = account->login;
    dialog->loginEdit->setText(account->login);
    const QString state = focusedUsersCell(StateColumn);
    // The state shown in the grid decides when there is one; the account's own flag is used only
    // if that cell is empty. Index 0 is active, 1 blocked.
    dialog->stateComboBox->setCurrentIndex((state.isEmpty() ? account->active : state == ActiveText) ? 0 : 1);
    dialog->nameEdit->setText(account->fullName);
    // The box has two entries, so level 2 is shown as the second one, like level 1. Disabling the
    // box below is what lets SaveUser tell them apart.
    dialog->levelComboBox->setCurrentIndex(account->accessLevel == 0 ? 0 : 1);
    dialog->readOnlyCheckBox->setChecked(!account->changeData);
    dialog->changeCategoriesCheckBox->setChecked(account->changeCategories);
    // For this level the name and the password remain editable, while state, login, level and
    // rights are locked.
    if (account->accessLevel == 2)
        for (QWidget *box :
             std::initializer_list<QWidget *>{dialog->stateComboBox, dialog->loginEdit, dialog->levelComboBox,
                                              dialog->readOnlyCheckBox, dialog->changeCategoriesCheckBox})
            box->setEnabled(false);
    const std::optional<QString> saved = runUserDialog(account->id);
    if (!saved)
        return;
    // The new rights and password apply from the next login: the sessions
    // end, under the old login too after a rename, this program's own excepted.
    QStringList logins{*saved};
    // Logins are compared without case: "Anna" to "anna" ends sessions once, while "Anna" to "Eva"
    // ends them under both names. Each login is reported separately, so a failure with the first
    // does not skip the second.
    if (saved->compare(account->login, Qt::CaseInsensitive) != 0)
        logins.append(account->login);
    for (const QString &login : std::as_const(logins))
        reported([&login] { accounts::EndSessions(diary(), login); });
}

// Copies the dialog into an account, stores it and then updates the grid without reading the full
// list again. False means nothing was saved here and the dialog, if there is one, still exists.
bool TUsersManagementFrm::SaveUser(qint64 userId)
{
    if (!UserFrm || !MayManageUsers())
        return false;
    const TUserFrm &dialog = *UserFrm;
    accounts::Account account;
    account.id = userId;
    account.active = dialog.stateComboBox->currentIndex() == 0;
    // A disabled box means the account was opened with level 2, which is written back unchanged.
    // Taking the index would store 1 and lower the level.
    account.accessLevel = dialog.levelComboBox->isEnabled() ? dialog.levelComboBox->currentIndex() : 2;
    account.login = dialog.loginEdit->text();
    account.password = dialog.passwordEdit->text();
    account.fullName = dialog.nameEdit->text();
    account.changeData = !dialog.readOnlyCheckBox->isChecked();
    account.changeCategories = dialog.changeCategoriesCheckBox->isChecked();
    qint64 id = 0;
    if (!reported([&] { id = accounts::SaveAccount(diary(), account, QDateTime::currentDateTime()); }))
        return false;
    // `dialog` refers to the object released here, so the code below uses only the copy in
    // `account`.
    delete UserFrm;

    // A new account, or one no longer in the list, gives -1 and is appended. An edited one is
    // rewritten in place and keeps its focus.
    const int existing = userId == 0 ? -1 : usersRowOf(userId);
    const int row = existing >= 0 ? existing : usersModel->rowCount();
    setUsersRow(row, account.login, account.fullName, account.active, id);
    if (existing < 0)
        focusShownRow(tvUsers, sortedUsers->mapFromSource(usersModel->index(row, 0)).row());
    updateUsersButtons();
    // The account is already stored, so an error while reloading the names is shown but the save
    // still counts as successful.
    reported([] { DatabasesDM->LoadUsersList(); });
    return true;
}

void TUsersManagementFrm::cxButton4Click()
{
    // ID and login are taken before the question is asked, so the account deleted is the one that
    // was focused when the command began.
    const QString id = focusedUsersCell(IdColumn);
    const QString login = focusedUsersCell(UserColumn);
    if (!MayManageUsers() || id.isEmpty() || login.isEmpty() || id == DatabasesDM->rights.CurrentUserID)
        return;
    if (!confirmed("User message2", "Are you sure you want to delete selected user?"))
        return;
    // The diary's rows go first, in one step; a server that then refuses to
    // drop the account leaves one that cannot open the diary.
    reported([&] { accounts::DeleteAccount(diary(), id.toLongLong(), login); });
    // Runs after a failure too, since part of the deletion may have been done. The deleted ID is
    // not found again, so the focus goes to the first row.
    FillUsersList();
}

void TUsersManagementFrm::cxButton2Click()
{
    if (!MayManageUsers() || focusedConnectedCell(CurrentColumn).isEmpty())
        return;
    if (!confirmed("User message3", "Are you sure you want to disconnect selected user?"))
        return;
    // Read after the question, unlike in the Delete command. If the row lost its focus meanwhile,
    // the cells come back empty and the next check ends the command.
    const accounts::ConnectedClient client{focusedConnectedCell(ConnectedUserColumn),
                                           focusedConnectedCell(ComputerColumn), focusedConnectedCell(ProcessColumn),
                                           focusedConnectedCell(CurrentColumn) == QLatin1String("1")};
    if (client.own || client.user.isEmpty() || client.computer.isEmpty() || client.processId.isEmpty())
        return;
    reported([&client] { accounts::DisconnectClient(diary(), client); });
    FillConnectedUsers();
}

void TUsersManagementFrm::cxButton5Click()
{
    if (!MayManageUsers() || connectedModel->rowCount() < 2)
        return;
    if (!confirmed("User message4", "Are you sure you want to disconnect all users?"))
        return;
    reported([] { accounts::DisconnectOthers(diary()); });
    // The event listener is started afresh on the program's attachment.
    DatabasesDM->StopServerEvents();
    // Reached even when disconnecting failed, because reported has caught that error; the listener
    // is restarted in either case.
    reported([] { DatabasesDM->StartServerEvents(); });
    FillConnectedUsers();
}

// Checks the rights before a window is built, so a refused user costs no construction and sees one
// message.
void ShowUsersManagement(QWidget *over)
{
    if (!MayManageUsers()) {
        warnNotAdministrator();
        return;
    }
    // An existing window is taken over instead of making a second one, and it too is deleted on
    // return. Deleting a child takes it off its parent's list, so `over` does not delete it again.
    std::unique_ptr<TUsersManagementFrm> window(UsersManagementFrm ? UsersManagementFrm
                                                                   : new TUsersManagementFrm(over));
    PlaceDialog(window.get(), over);
    window->exec();
}
