/*
 * Lets the user maintain the list of diaries in a grid, create, open and pack diaries, and see
 * figures about the open one. Each showing fills a model from DatabasesDM->DatabaseList; adding,
 * editing and removing then change only that model, while opening, creating and packing act on the
 * data module at once. Methods address a row by its number in the unsorted model, called a record,
 * and translate to the sorted view only for focus and selection. Closing passes through done,
 * which may refuse, and writes the rows back to the list and the settings only if a diary is
 * connected.
 */
#include "admin/DatabaseManagerForm.h"

#include "database/DatabaseList.h"
#include "database/DatabaseMessages.h"
#include "database/Databases.h"
#include "database/ui/DatabaseConnectionForm.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/MessageBox.h"
#include "records/RecordCounts.h"
#include "settings/Registry_functions.h"
#include "shell/ColorScheme.h"
#include "shell/Drawing.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

TDatabaseManagerFrm *DatabaseManagerFrm = nullptr;

namespace {

using Column = TDatabaseManagerFrm::Column;

// The protocol cell holds one of these codes as text, so rows, dialog choices and the delegate can
// compare it directly. The untyped code stands for an empty protocol, which is how a diary of the
// old format is listed.
const QString LocalCode = QStringLiteral("0");
const QString ServerCode = QStringLiteral("1");
const QString UntypedCode = QStringLiteral("-1");
const QString StandardPort = QStringLiteral("3050");

// Together with protocolOf this reduces protocols to three forms: empty stays empty, a server
// protocol comes back as "TCPIP", and whatever else is named comes back as "Local".
QString codeOf(const QString &protocol)
{
    if (protocol.isEmpty())
        return UntypedCode;
    return IsServerProtocol(protocol) ? ServerCode : LocalCode;
}

QString protocolOf(const QString &code)
{
    if (code == LocalCode)
        return QStringLiteral("Local");
    return code == ServerCode ? QStringLiteral("TCPIP") : QString();
}

bool isConnected()
{
    return DatabasesDM && DatabasesDM->connection.diary.isConnected();
}

// The connection is tested first: the data module compares with the
// parameters of the last connection whether or not it is still open.
bool isOpenDiary(const TDatabaseObject &db)
{
    return isConnected() && DatabasesDM->IsActiveDatabase(&db);
}

// The key is itself the English text and doubles as the fallback, so a key must be spelled exactly
// as it should appear when no translation is found.
QString translated(const char *section, const char *key)
{
    const QString english = QLatin1String(key);
    return GetLanguageString(QLatin1String(section), english, english);
}

void warn(const char *key, const char *english)
{
    vcl::MessageBox::show(GetMessageString(QLatin1String(key), QLatin1String(english)), vcl::MsgIcon::Warning);
}

// A server box holds "host" or "host/port".
void splitServer(const QString &text, QString &server, QString &port)
{
    // "host/3051" gives server "host" and port "3051"; "host" alone gets port 3050. If the part
    // after the last slash is not a positive number, as in "host/abc", the whole text is taken as
    // the server with the standard port. A slash in first place does not count as a separator,
    // since no host would be left before it.
    const QString trimmed = text.trimmed();
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    bool ok = false;
    const int number = slash > 0 ? trimmed.mid(slash + 1).toInt(&ok) : 0;
    if (ok && number > 0) {
        server = trimmed.left(slash);
        port = QString::number(number);
    } else {
        server = trimmed;
        port = StandardPort;
    }
}

// What the connection dialog describes after OK.
struct DialogChoice
{
    QString code;
    QString server;
    QString port;
    QString path;
    QString confirmedReplace;
};

DialogChoice readDialog(const TDatabaseConnectionFrm &dialog)
{
    // Everything needed is copied out of the widgets, so the caller can release the dialog before
    // it goes on. Server and port are filled only for the server type and stay empty otherwise; an
    // index other than 0 or 1 yields the untyped code.
    DialogChoice choice;
    const int type = dialog.connectionTypeComboBox->currentIndex();
    choice.code = type == 1 ? ServerCode : type == 0 ? LocalCode : UntypedCode;
    if (type == 1)
        splitServer(dialog.serverButtonEdit->text(), choice.server, choice.port);
    choice.path = dialog.databasePathButtonEdit->text();
    choice.confirmedReplace = dialog.ConfirmedReplacePath;
    return choice;
}

// The size of the open diary, read afresh in a transaction of its own: the
// monitoring tables keep the numbers of a transaction's first look.
qint64 readDiarySize()
{
    fb::Transaction &transaction = DatabasesDM->connection.commonTransaction;
    transaction.start();
    try {
        // Page size times page count gives bytes: 1000 pages of 8192 bytes make 8192000. The value
        // is converted to a 64-bit number, as a diary may exceed what 32 bits hold.
        const qint64 size
            = FirstValue(transaction, QStringLiteral("Select (MON$PAGE_SIZE * MON$PAGES) from MON$DATABASE"))
                  .toLongLong();
        transaction.commit();
        return size;
    } catch (...) {
        // The transaction is ended on failure too, so that this shared object is not left active
        // for its next user; the exception then goes on to the caller.
        transaction.rollback();
        throw;
    }
}

QColor schemeColor(vcl::TColor color, const QColor &unset)
{
    // The scheme's colours are all zero before the first scheme was loaded.
    const bool loaded = SchemeColors.GridContentColor != SchemeColors.GridContentTextColor;
    return loaded ? vcl::ToQColor(color) : unset;
}

// The visible cells: the connection-type picture, the shortened file and the
// state, a missing diary in the disabled-text colour.
class DatabasesDelegate final : public QStyledItemDelegate
{
public:
    DatabasesDelegate(QObject *parent, const TDatabaseManagerFrm &window)
        : QStyledItemDelegate(parent)
        , m_window(window)
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        // The row of the current index is painted as selected even where the style option lacks
        // the state, so the highlight covers the whole row and not a single cell.
        const bool selected = (option.state & QStyle::State_Selected)
            || (view && view->currentIndex().isValid() && view->currentIndex().row() == index.row());
        const QPalette &palette = option.palette;
        painter->save();
        painter->fillRect(option.rect,
                          selected ? schemeColor(SchemeColors.SelectionColor, palette.color(QPalette::Highlight))
                                   : schemeColor(SchemeColors.GridContentColor, palette.color(QPalette::Base)));
        // Colour and text of one cell depend on other columns of the same row, hidden ones
        // included, so they are read through the sibling index.
        const auto cellOf = [&](Column column) { return index.siblingAtColumn(column).data().toString(); };
        QColor text = selected ? schemeColor(SchemeColors.SelectionTextColor, palette.color(QPalette::HighlightedText))
                               : schemeColor(SchemeColors.GridContentTextColor, palette.color(QPalette::Text));
        // This comes after the choice between selected and normal text and overrides both, so a
        // missing diary keeps its muted colour while it is selected. The test compares the
        // displayed text, so the state cells must have been filled with the current NotFoundText.
        if (cellOf(Column::StateColumn) == m_window.NotFoundText)
            text = schemeColor(SchemeColors.DisabledTextColor, palette.color(QPalette::Disabled, QPalette::Text));
        const QString value = index.data().toString();
        const QRect area = option.rect.adjusted(3, 0, -3, 0);
        painter->setPen(text);
        painter->setFont(option.font);
        switch (index.column()) {
        case Column::ProtocolColumn: {
            const QStyle *style = view ? view->style() : QApplication::style();
            // Only the server code gets the network picture; local and untyped rows share the disk
            // one.
            const QIcon picture
                = style->standardIcon(value == ServerCode ? QStyle::SP_DriveNetIcon : QStyle::SP_DriveHDIcon);
            QRect place(QPoint(), QSize(16, 16));
            place.moveCenter(option.rect.center());
            picture.paint(painter, place);
            break;
        }
        case Column::FileColumn:
            // The text is shortened to the cell less 3 pixels on either side, the same area it is
            // drawn in, so a cell 206 pixels wide leaves 200 for the path.
            painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              DatabaseFileCellText(cellOf(Column::ProtocolColumn), cellOf(Column::ServerColumn), value,
                                                   option.fontMetrics, area.width()));
            break;
        default:
            painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              FitTextToWidth(value, option.fontMetrics, area.width()));
            break;
        }
        painter->restore();
    }

private:
    const TDatabaseManagerFrm &m_window;
};

QPushButton *button(QWidget *parent, const char *name, const char *caption)
{
    return Named(new QPushButton(QLatin1String(caption), parent), name);
}

} // namespace

QString DatabaseFileCellText(const QString &code, const QString &server, const QString &path,
                             const QFontMetrics &metrics, int width)
{
    // A server row without a server name falls through to plain path shortening, since there is
    // nothing to put before the path.
    if (code == ServerCode && !server.isEmpty())
        return TDatabasesDM::FormatDatabaseMenuCaption(server, path, metrics, width);
    return MinimizePath(path, metrics, width);
}

TDatabaseManagerFrm::TDatabaseManagerFrm(QWidget *parent)
    : TDialogForm(parent, 20, true)
    , databasesModel(new QStandardItemModel(0, ColumnCount, this))
    , sortedDatabases(new QSortFilterProxyModel(this))
    , databasesTableView(Named(new QTableView(this), "tvDatabases"))
    , newButton(button(this, "cxButton2", "New"))
    , addButton(button(this, "cxButton3", "Add"))
    , editButton(button(this, "cxButton7", "Edit"))
    , removeButton(button(this, "cxButton4", "Remove"))
    , openButton(button(this, "cxButton5", "Open"))
    , packButton(button(this, "cxButton6", "Pack"))
    , okButton(button(this, "cxButton1", "OK"))
    , informationLabel(Named(new QLabel(this), "Label9"))
    , fileLabel(Named(new QLabel(this), "cxLabel1"))
    , fileTextEdit(Named(new QLineEdit(this), "cxTextEdit1"))
    , sizeCaptionLabel(Named(new QLabel(this), "cxLabel2"))
    , sizeLabel(Named(new QLabel(this), "cxLabel3"))
    , statisticsListView(Named(new QTreeWidget(this), "cxListView1"))
{
    DatabaseManagerFrm = this;
    setObjectName(QStringLiteral("DatabaseManagerFrm"));
    setWindowTitle(QStringLiteral("Database Manager"));
    databasesModel->setHorizontalHeaderLabels({QString(), QStringLiteral("Database File"), QStringLiteral("State"),
                                               QStringLiteral("Server"), QStringLiteral("Port"),
                                               QStringLiteral("User_Name"), QStringLiteral("Password"),
                                               QStringLiteral("Dropbox path"), QString(), QString()});
    sortedDatabases->setSourceModel(databasesModel);
    sortedDatabases->setSortCaseSensitivity(Qt::CaseInsensitive);
    // The proxy sorts by file name without regard to letter case and re-sorts when a file cell
    // changes. A row of the view is therefore not a record number: positions must pass through
    // mapToSource or mapFromSource.
    sortedDatabases->sort(FileColumn, Qt::AscendingOrder);

    QTableView *grid = databasesTableView;
    grid->setModel(sortedDatabases);
    grid->setItemDelegate(new DatabasesDelegate(grid, *this));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setWordWrap(false);
    grid->setTextElideMode(Qt::ElideRight);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->verticalHeader()->hide();
    grid->setShowGrid(false);
    // Sorting by header click stays off, so the order set on the proxy above is the one that
    // remains.
    grid->setSortingEnabled(false);
    // The columns from the server onwards are hidden but not idle: they carry the rest of each
    // diary's entry, from which recordObject rebuilds it.
    for (int column = ServerColumn; column < ColumnCount; ++column)
        grid->setColumnHidden(column, true);
    QHeaderView *header = grid->horizontalHeader();
    header->setSectionResizeMode(ProtocolColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(FileColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(StateColumn, QHeaderView::Interactive);
    header->setSectionsMovable(false);
    header->setMinimumSectionSize(20);
    grid->setColumnWidth(ProtocolColumn, 20);
    grid->setColumnWidth(StateColumn, 70);
    grid->setMinimumWidth(20 + 100 + 70);
    grid->setMouseTracking(true);

    fileTextEdit->setReadOnly(true);
    statisticsListView->setColumnCount(2);
    statisticsListView->setHeaderHidden(true);
    statisticsListView->setRootIsDecorated(false);
    statisticsListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    statisticsListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    statisticsListView->setColumnWidth(0, 150);
    // The filter sits on the viewport because that widget receives the resize when the usable
    // width changes, for instance when a scroll bar appears.
    statisticsListView->viewport()->installEventFilter(this);
    okButton->setDefault(true);
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {newButton, addButton, editButton, removeButton, openButton, packButton})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto *information = new QGridLayout;
    information->addWidget(informationLabel, 0, 0, 1, 2);
    information->addWidget(fileLabel, 1, 0);
    information->addWidget(fileTextEdit, 1, 1);
    information->addWidget(sizeCaptionLabel, 2, 0);
    information->addWidget(sizeLabel, 2, 1);
    information->addWidget(statisticsListView, 3, 0, 1, 2);
    auto *top = new QHBoxLayout;
    top->addWidget(grid, 1);
    top->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(information);
    layout->addLayout(DialogButtonRow({okButton}));
    resize(520, 460);

    // Both signals are needed: the selection can be cleared while the current row stays, and the
    // current row can move without a selection change.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { UpdateDatabaseButtons(); });
    connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateDatabaseButtons(); });
    // A double click obeys the state of the Open button, so it does nothing while that button is
    // disabled.
    connect(grid, &QTableView::doubleClicked, this, [this] {
        if (openButton->isEnabled())
            openDatabase();
    });
    connect(openButton, &QPushButton::clicked, this, &TDatabaseManagerFrm::openDatabase);
    connect(removeButton, &QPushButton::clicked, this, &TDatabaseManagerFrm::removeDatabase);
    connect(packButton, &QPushButton::clicked, this, &TDatabaseManagerFrm::packDatabase);
    connect(newButton, &QPushButton::clicked, this, &TDatabaseManagerFrm::newDatabase);
    connect(addButton, &QPushButton::clicked, this, &TDatabaseManagerFrm::addDatabase);
    connect(editButton, &QPushButton::clicked, this, &TDatabaseManagerFrm::editDatabase);
    connect(okButton, &QPushButton::clicked, this, [this] { done(mrOk); });

    // The registered callback captures this window, so the registration must not outlive it; the
    // destructor removes it under the same name.
    RegisterFormColor(
        QStringLiteral("TDatabaseManagerFrm"), [] { return DatabaseManagerFrm; }, [this] { ApplyFormColor(); });
    ApplyFormColor();
    ApplyLanguage();
}

TDatabaseManagerFrm::~TDatabaseManagerFrm()
{
    UnregisterFormColor(QStringLiteral("TDatabaseManagerFrm"));
    // Only the window the global still points to may clear it, so a newer instance remains
    // reachable.
    if (DatabaseManagerFrm == this)
        DatabaseManagerFrm = nullptr;
}

void TDatabaseManagerFrm::ApplyFormColor()
{
    TDialogForm::ApplyFormColor();
    AdjustGridRowHeight(databasesTableView);
    databasesTableView->setColumnWidth(ProtocolColumn, 20);
}

void TDatabaseManagerFrm::ApplyLanguage()
{
    // The English texts are set first, so they stand when there is no language file. NotFoundText
    // and ActiveText are more than captions: the state cells are later compared with them, so they
    // must be settled before the grid is filled. The order of StatisticsCaptions must match the
    // values array in ShowDatabaseStatistics.
    NotFoundText = QStringLiteral("Not found");
    ActiveText = QStringLiteral("Active");
    StatisticsCaptions
        = {QStringLiteral("Records count:"), QStringLiteral("Deleted Items:"), QStringLiteral("Attachments:"),
           QStringLiteral("Audio diaries:"), QStringLiteral("Video diaries:")};
    RecordsText = QStringLiteral("records");
    FoldersText = QStringLiteral("folders");
    informationLabel->setText(QStringLiteral("Active database information:"));
    fileLabel->setText(QStringLiteral("File:"));
    sizeCaptionLabel->setText(QStringLiteral("Size:"));
    if (!LanguageFile())
        return;
    setWindowTitle(translated("Toolbars", "Database Manager"));
    okButton->setText(translated("Buttons", "OK"));
    newButton->setText(translated("Toolbars", "New"));
    addButton->setText(translated("Buttons", "Add"));
    editButton->setText(translated("Toolbars", "Edit"));
    removeButton->setText(translated("Buttons", "Remove"));
    openButton->setText(translated("Buttons", "Open"));
    packButton->setText(translated("Buttons", "Pack"));
    databasesModel->setHeaderData(FileColumn, Qt::Horizontal, translated("Databases", "Database File"));
    databasesModel->setHeaderData(StateColumn, Qt::Horizontal, translated("Databases", "State"));
    NotFoundText = translated("Databases", "Not found");
    ActiveText = translated("Databases", "Active");
    informationLabel->setText(AddColon(translated("Databases", "Active database information")));
    fileLabel->setText(AddColon(translated("Toolbars", "File")));
    sizeCaptionLabel->setText(AddColon(translated("Text Editor Toolbars", "Size")));
    StatisticsCaptions
        = {AddColon(translated("Databases", "Records count")), AddColon(translated("Common", "Deleted Items")),
           AddColon(translated("Common", "Attachments")), AddColon(translated("Databases", "Audio diaries")),
           AddColon(translated("Databases", "Video diaries"))};
    RecordsText = translated("Databases", "records");
    FoldersText = translated("Databases", "folders");
}

void TDatabaseManagerFrm::showEvent(QShowEvent *event)
{
    vcl::MessageShowing = true;
    TDialogForm::showEvent(event);
    raise();
    activateWindow();
    // The grid is filled on showing and not in the constructor, so the message it may raise about
    // an unlisted open diary appears over a visible window.
    FillDatabaseGrid();
}

bool TDatabaseManagerFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == statisticsListView->viewport() && event->type() == QEvent::Resize)
        fitStatisticsColumns();
    return TDialogForm::eventFilter(watched, event);
}

void TDatabaseManagerFrm::fitStatisticsColumns()
{
    // The second column takes the width of its contents and the first gets the rest: in a viewport
    // of 400 with values 120 wide, the first becomes 280. Nothing is set when the sum already fits
    // or when the values alone fill the viewport, which would leave the first column no width.
    statisticsListView->resizeColumnToContents(1);
    const int width = statisticsListView->viewport()->width();
    const int second = statisticsListView->columnWidth(1);
    if (statisticsListView->columnWidth(0) + second != width && width > second)
        statisticsListView->setColumnWidth(0, width - second);
}

int TDatabaseManagerFrm::recordCount() const
{
    return databasesModel->rowCount();
}

QString TDatabaseManagerFrm::cell(int record, Column column) const
{
    // A position without an item reads as empty text, so callers need no check of their own.
    const QStandardItem *item = databasesModel->item(record, column);
    return item ? item->text() : QString();
}

void TDatabaseManagerFrm::setCell(int record, Column column, const QString &value)
{
    // The model deletes the item it held here, along with its tooltip, which is why
    // takeConvertedDiary sets the tooltip again. Replacing a file cell may move the row in the
    // view, but its record number stays the same.
    databasesModel->setItem(record, column, new QStandardItem(value));
}

// Returns the record behind the focused row, or -1 when there is no current row or it is not
// selected. With the records "b", "c", "a" the view shows "a" on top, so focusing its row 0
// returns 2.
int TDatabaseManagerFrm::focusedRecord() const
{
    const QModelIndex current = databasesTableView->currentIndex();
    if (!current.isValid() || !databasesTableView->selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return -1;
    return sortedDatabases->mapToSource(current).row();
}

void TDatabaseManagerFrm::focusRecord(int record)
{
    // The record is translated to its place in the view; a number outside the model gives an
    // invalid index and leaves the focus as it was.
    const QModelIndex shown = sortedDatabases->mapFromSource(databasesModel->index(record, FileColumn));
    if (!shown.isValid())
        return;
    databasesTableView->selectionModel()->setCurrentIndex(
        shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    databasesTableView->scrollTo(shown);
}

void TDatabaseManagerFrm::appendRecord(const TDatabaseObject &db, const QString &state)
{
    QList<QStandardItem *> row;
    // The values must follow the order of Column, since each one lands in the column equal to its
    // position. For the same reason row.size() is the column about to be added, which puts the
    // tooltip on the file cell.
    for (const QString &value : {codeOf(db.Protocol), db.Database, state, db.Server, db.Port, db.User_Name, db.Password,
                                 db.DropboxPath, db.GoogleDrivePath, db.OneDrivePath}) {
        auto *item = new QStandardItem(value);
        if (row.size() == FileColumn)
            item->setToolTip(value);
        row.append(item);
    }
    databasesModel->appendRow(row);
}

// Reverses appendRecord, except that the state is display only and is left out. The result is an
// independent copy, so changing it affects neither the grid nor DatabaseList. RememberPassword has
// no column and is inferred from a password being present.
TDatabaseObject TDatabaseManagerFrm::recordObject(int record) const
{
    TDatabaseObject db;
    db.Protocol = protocolOf(cell(record, ProtocolColumn));
    db.Database = cell(record, FileColumn);
    db.Server = cell(record, ServerColumn);
    db.Port = cell(record, PortColumn);
    db.User_Name = cell(record, UserNameColumn);
    db.Password = cell(record, PasswordColumn);
    db.RememberPassword = !db.Password.isEmpty();
    db.DropboxPath = cell(record, DropboxColumn);
    db.GoogleDrivePath = cell(record, GoogleDriveColumn);
    db.OneDrivePath = cell(record, OneDriveColumn);
    return db;
}

void TDatabaseManagerFrm::FillDatabaseGrid()
{
    databasesModel->removeRows(0, databasesModel->rowCount());
    int active = -1;
    if (DatabasesDM) {
        for (const TDatabaseObject *db : std::as_const(DatabasesDM->DatabaseList)) {
            QString state;
            // Only local diaries are looked up on disk; a server path belongs to another file
            // system and says nothing here.
            if (db->isLocal() && !QFileInfo::exists(db->Database)) {
                state = NotFoundText;
            } else if (isOpenDiary(*db)) {
                state = ActiveText;
                // Taken before the append, the row count equals the number the new row will get:
                // with two rows present, the third becomes record 2.
                active = databasesModel->rowCount();
            }
            appendRecord(*db, state);
        }
    }
    // The open diary gets the focus; failing that, the first row as displayed, which has to be
    // translated because focusRecord expects a record number.
    if (active >= 0) {
        focusRecord(active);
    } else if (sortedDatabases->rowCount() > 0) {
        focusRecord(sortedDatabases->mapToSource(sortedDatabases->index(0, FileColumn)).row());
    }
    AdjustGridRowHeight(databasesTableView);
    ShowDatabaseStatistics();
    UpdateDatabaseButtons();
    // The warning comes last, when the grid, the figures and the buttons already show the final
    // state behind the message. It matters because closing rebuilds the list from the rows alone.
    if (isConnected() && active < 0)
        vcl::MessageBox::show(
            GetMessageString(QStringLiteral("Database manager message1"),
                             QStringLiteral("The open diary %1 is not in the list of diaries. Add it with "
                                            "\"Add\" to keep it in the list."))
                .arg(DatabasesDM->connection.diaryParams.database),
            vcl::MsgIcon::Error);
}

void TDatabaseManagerFrm::UpdateDatabaseButtons()
{
    const bool selected = databasesTableView->selectionModel()->hasSelection();
    removeButton->setEnabled(selected);
    openButton->setEnabled(selected);
}

QString TDatabaseManagerFrm::GetDatabaseSize() const
{
    if (!isConnected())
        return {};
    return FormatFileSize(readDiarySize());
}

void TDatabaseManagerFrm::ShowDatabaseStatistics()
{
    fileTextEdit->clear();
    sizeLabel->clear();
    statisticsListView->clear();
    // Without a connection there is nothing to query, so the fields stay blank and packing is
    // disabled.
    if (!isConnected()) {
        packButton->setEnabled(false);
        return;
    }
    const fb::ConnectionParams &params = DatabasesDM->connection.diaryParams;
    fileTextEdit->setText(params.server.isEmpty() ? params.database
                                                  : params.server + QLatin1Char(':') + params.database);
    sizeLabel->setText(GetDatabaseSize());

    fb::Transaction &read = DatabasesDM->connection.readTransaction;
    const auto count = [&read](const char *sql) { return FirstValue(read, QLatin1String(sql)).toLongLong(); };
    qint64 entries = count("Select Count(*) from Diary where Type = 1");
    qint64 folders = count("Select Count(*) from Diary where Type = 0");
    int deletedFolders = 0;
    int deletedEntries = 0;
    // The two totals include what lies under folder "-1", which the list shows on a line of its
    // own as deleted, so that part is subtracted. With 120 entries in all and 5 of them there, the
    // first line shows 115 and the second 5.
    CountRecordsUnderFolder(QStringLiteral("-1"), deletedFolders, deletedEntries);
    entries -= deletedEntries;
    folders -= deletedFolders;
    const qint64 files = count("Select Count(*) from Attachments where Type = 2");
    const qint64 audio = count("Select Count(*) from Attachments where Type = 1");
    const qint64 video = count("Select Count(*) from Attachments where Type = 0");

    const auto records = [this](qint64 entryCount, qint64 folderCount) {
        return QStringLiteral("%1 %2, %3 %4").arg(entryCount).arg(RecordsText).arg(folderCount).arg(FoldersText);
    };
    const QString values[] = {records(entries, folders), records(deletedEntries, deletedFolders),
                              QString::number(files), QString::number(audio), QString::number(video)};
    // Captions and values are paired by position, so a new figure needs an entry in both, and this
    // bound raised. The tree takes ownership of the items, and clear() above deletes them on the
    // next refresh.
    for (int i = 0; i < 5; ++i)
        new QTreeWidgetItem(statisticsListView, {StatisticsCaptions.value(i), values[i]});
    fitStatisticsColumns();
    // A local diary may be packed by its user; a server one only by an administrator.
    packButton->setEnabled(!DatabasesDM->IsServerConnection || DatabasesDM->rights.IsAdministrator);
}

// Opens the focused record, so callers such as newDatabase must set the focus first. Opening the
// diary that is already open does nothing. The file is checked again here, because the state cell
// may have been cleared or the file removed since the grid was filled.
void TDatabaseManagerFrm::openDatabase()
{
    const int record = focusedRecord();
    if (record < 0 || !DatabasesDM)
        return;
    TDatabaseObject db = recordObject(record);
    if (isOpenDiary(db))
        return;
    if (db.isLocal() && (db.Database.isEmpty() || !QFileInfo::exists(db.Database))) {
        warn("Database message1", "Database not found.");
        return;
    }
    DatabasesDM->OpenDatabase(&db, true, true, false);
    // A failed open has brought the previous diary back, or left none open:
    // the grid shows what is connected either way.
    const bool opened = isOpenDiary(db);
    if (opened) {
        // The open worked on the local copy, so the login it holds afterwards is carried back to
        // the row; FormClose then saves it with the rest.
        setCell(record, UserNameColumn, db.User_Name);
        setCell(record, PasswordColumn, db.Password);
    }
    showConnectedRecord(opened ? record : -1);
    ShowDatabaseStatistics();
}

// Moves the Active mark to the row of the connected diary. A record number passed in is trusted as
// it is; -1 makes the first loop search for the row, stopping at the first match. If none matches,
// the second loop only removes the old mark. A Not found text on other rows is kept.
void TDatabaseManagerFrm::showConnectedRecord(int opened)
{
    int active = opened;
    for (int r = 0; r < recordCount() && active < 0; ++r)
        if (cell(r, StateColumn) != NotFoundText && isOpenDiary(recordObject(r)))
            active = r;
    for (int r = 0; r < recordCount(); ++r) {
        if (r == active)
            setCell(r, StateColumn, ActiveText);
        else if (cell(r, StateColumn) == ActiveText)
            setCell(r, StateColumn, QString());
    }
}

void TDatabaseManagerFrm::takeConvertedDiary(const QString &oldPath, const QString &newPath)
{
    for (int r = 0; r < recordCount(); ++r)
        if (cell(r, ProtocolColumn) == UntypedCode && cell(r, FileColumn).compare(oldPath, Qt::CaseInsensitive) == 0) {
            setCell(r, ProtocolColumn, LocalCode);
            setCell(r, FileColumn, newPath);
            databasesModel->item(r, FileColumn)->setToolTip(newPath);
            return;
        }
}

void TDatabaseManagerFrm::removeDatabase()
{
    const int record = focusedRecord();
    if (record < 0)
        return;
    // Removing takes away the list entry and leaves the diary file alone. The entry of the open
    // diary must stay, as the list is rebuilt from these rows on closing.
    if (cell(record, ProtocolColumn) != UntypedCode && isOpenDiary(recordObject(record))) {
        warn("Database message9", "You cannot remove the database while it is active.");
        return;
    }
    databasesModel->removeRow(record);
    UpdateDatabaseButtons();
}

void TDatabaseManagerFrm::packDatabase()
{
    if (!isConnected())
        return;
    // Packing a server diary affects its other users, so it goes ahead only after an explicit OK;
    // a local one starts without a question.
    if (DatabasesDM->IsServerConnection) {
        const QString text = GetMessageString(QStringLiteral("Database message2"),
                                              QStringLiteral("This is a shared database. Before continuing, please "
                                                             "make sure that no other users are connected to this "
                                                             "database."))
            + QStringLiteral("\r\n\r\n")
            + GetMessageString(QStringLiteral("Database message27"),
                               QStringLiteral("Warning: for this operation the program should be opened on the same "
                                              "computer as database server application. Otherwise your database "
                                              "may be damaged."));
        if (vcl::MessageBox::show(text, vcl::MsgIcon::Warning, vcl::MsgButtons::OkCancel) != vcl::MsgResult::Ok)
            return;
    }
    if (!packWithListEntry())
        return;
    // The size is read anew, since packing changes it; the other figures are left as they are.
    sizeLabel->setText(GetDatabaseSize());
    vcl::MessageBox::show(
        GetMessageString(QStringLiteral("Application message7"), QStringLiteral("Operation completed successfully.")),
        vcl::MsgIcon::Information);
}

bool TDatabaseManagerFrm::packWithListEntry()
{
    // The pack reopens the diary through its entry in the list; a diary
    // opened here from a row added in this window has none there yet.
    TDatabaseObject *added = nullptr;
    bool listed = false;
    // An entry counts as listed when it matches the connection now open, whatever the grid says
    // about it.
    for (const TDatabaseObject *db : std::as_const(DatabasesDM->DatabaseList))
        listed = listed || isOpenDiary(*db);
    if (!listed) {
        for (int r = 0; r < recordCount() && !added; ++r) {
            const TDatabaseObject db = recordObject(r);
            // The list holds pointers, so the row's data is copied to the heap to remain valid
            // throughout the pack.
            if (isOpenDiary(db))
                added = new TDatabaseObject(db);
        }
        if (added)
            DatabasesDM->DatabaseList.append(added);
    }
    const bool packed = DatabasesDM->PackDatabase();
    // The entry was needed only for the pack: the permanent list is built from the rows in
    // FormClose. It leaves the list before it is deleted, so that no dangling pointer remains
    // there.
    if (added) {
        DatabasesDM->DatabaseList.removeOne(added);
        delete added;
    }
    return packed;
}

TDatabaseConnectionFrm *TDatabaseManagerFrm::createConnectionDialog()
{
    auto *dialog = new TDatabaseConnectionFrm(this);
    // The dialog must have its final size before it is centred. With this window at x 100 and 520
    // wide, a dialog 300 wide goes to 100 + 110 = 210. The caller owns the result and deletes it
    // through a unique_ptr, which also takes it off this window's children.
    dialog->adjustSize();
    dialog->move(x() + (width() - dialog->width()) / 2, y() + (height() - dialog->height()) / 2);
    return dialog;
}

// Returns the first record of the same type and path, or -1; the server name is compared for
// server diaries only. The caller chooses the case sensitivity: newDatabase and editDatabase need
// the exact path, while addDatabase treats "Diary.db" and "diary.db" as one entry.
int TDatabaseManagerFrm::findRecord(const QString &code, const QString &server, const QString &path,
                                    Qt::CaseSensitivity sensitivity) const
{
    for (int r = 0; r < recordCount(); ++r) {
        if (cell(r, ProtocolColumn) != code || cell(r, FileColumn).compare(path, sensitivity) != 0)
            continue;
        if (code == ServerCode && cell(r, ServerColumn).compare(server, sensitivity) != 0)
            continue;
        return r;
    }
    return -1;
}

void TDatabaseManagerFrm::clearNotFound(int record)
{
    // Called when the user has named this diary again, so the old verdict is dropped without
    // looking at the disk; openDatabase makes its own check. An Active mark is not touched.
    if (cell(record, StateColumn) == NotFoundText)
        setCell(record, StateColumn, QString());
}

void TDatabaseManagerFrm::newDatabase()
{
    if (!DatabasesDM)
        return;
    std::unique_ptr<TDatabaseConnectionFrm> dialog(createConnectionDialog());
    dialog->NewDatabaseMode = true;
    // A new diary is never of the old format: it starts as a local one.
    dialog->connectionTypeComboBox->setCurrentIndex(0);
    if (dialog->exec() != mrOk)
        return;
    const DialogChoice choice = readDialog(*dialog);
    // The dialog is gone before any question or message appears, and choice holds copies of what
    // is still needed.
    dialog.reset();

    TDatabaseObject db;
    db.Protocol = choice.code == LocalCode ? QStringLiteral("Local") : QStringLiteral("TCPIP");
    db.Database = choice.path;
    db.Server = choice.server;
    db.Port = choice.port;
    // This has to precede the replace question and the creation, which would otherwise be aimed at
    // the file in use.
    if (isOpenDiary(db)) {
        warn("Database message7", "Cannot overwrite active database.");
        return;
    }
    // A server refuses to create over an existing diary, so only a local
    // file is offered for replacing.
    if (choice.code == LocalCode && QFileInfo::exists(choice.path) && choice.confirmedReplace != choice.path) {
        const QString text = GetMessageString(QStringLiteral("Database message8"),
                                              QStringLiteral("File %s already exists.\n\rDo you want to replace it?"))
                                 .replace(QStringLiteral("%s"), choice.path);
        if (vcl::MessageBox::show(text, vcl::MsgIcon::Warning, vcl::MsgButtons::YesNo) != vcl::MsgResult::Yes)
            return;
    }
    // A server diary is made by the server itself, at its path there.
    QString reason;
    bool created = false;
    try {
        // The server is passed in the same "host/port" form that splitServer reads, for example
        // "host/3050"; for a local diary it stays empty.
        const QString server = choice.code == ServerCode ? choice.server + QLatin1Char('/') + choice.port : QString();
        created = DatabasesDM->CreateDatabase(db.Protocol, server, choice.path, true);
    } catch (const vcl::Exception &e) {
        // Creation can fail by returning false or by throwing. Both end in the same message below,
        // but only the exception supplies a reason to append.
        reason = e.message();
    }
    if (!created) {
        QString text
            = GetMessageString(QStringLiteral("Database message6"), QStringLiteral("Cannot create a new database."));
        if (!reason.isEmpty())
            text += QStringLiteral("\n\n") + reason;
        vcl::MessageBox::show(text, vcl::MsgIcon::Warning);
        return;
    }
    // The record opened next must name the file just made: paths here
    // differ by letter case, so only an exact one is taken over.
    int record = findRecord(choice.code, choice.server, choice.path, Qt::CaseSensitive);
    if (record >= 0) {
        clearNotFound(record);
    } else {
        appendRecord(db, QString());
        record = recordCount() - 1;
    }
    // openDatabase takes its record from the focus, so the new row must be focused before the
    // call.
    focusRecord(record);
    openDatabase();
}

void TDatabaseManagerFrm::addDatabase()
{
    std::unique_ptr<TDatabaseConnectionFrm> dialog(createConnectionDialog());
    if (dialog->exec() != mrOk)
        return;
    const DialogChoice choice = readDialog(*dialog);
    dialog.reset();
    // An entry that differs only in letter case is reused and focused, so adding a diary twice
    // gives no second row.
    int record = findRecord(choice.code, choice.server, choice.path, Qt::CaseInsensitive);
    if (record >= 0) {
        clearNotFound(record);
    } else {
        TDatabaseObject db;
        // An untyped choice becomes an empty protocol, so an old-format diary is listed as such
        // and not as a local one. The diary is not opened here; the row only receives the focus.
        db.Protocol = protocolOf(choice.code);
        db.Database = choice.path;
        db.Server = choice.server;
        db.Port = choice.code == ServerCode ? choice.port : QString();
        appendRecord(db, QString());
        record = recordCount() - 1;
    }
    focusRecord(record);
}

void TDatabaseManagerFrm::editDatabase()
{
    const int record = focusedRecord();
    if (record < 0)
        return;
    const TDatabaseObject db = recordObject(record);
    // The Active mark and the later list entry depend on the row describing the live connection,
    // so an open diary cannot be edited.
    if (isOpenDiary(db)) {
        warn("Database message23", "You cannot edit the database connection while it is active.");
        return;
    }
    std::unique_ptr<TDatabaseConnectionFrm> dialog(createConnectionDialog());
    const bool server = IsServerProtocol(db.Protocol);
    dialog->connectionTypeComboBox->setCurrentIndex(server ? 1 : 0);
    if (db.Protocol.isEmpty())
        dialog->connectionTypeComboBox->setEnabled(false);
    // The standard port is left out of the box and any other is appended: port 3050 shows "host",
    // port 3051 shows "host/3051". splitServer restores both forms on OK.
    if (server)
        dialog->serverButtonEdit->setText(
            db.Port.isEmpty() || db.Port == StandardPort ? db.Server : db.Server + QLatin1Char('/') + db.Port);
    dialog->databasePathButtonEdit->setText(db.Database);
    if (dialog->exec() != mrOk)
        return;
    const DialogChoice choice = readDialog(*dialog);
    // The comparison is exact, so correcting only the letter case of a path is accepted as a
    // change.
    const int same = findRecord(choice.code, choice.server, choice.path, Qt::CaseSensitive);
    if (same >= 0) {
        clearNotFound(same);
        warn("Database message22", "This database is already exists in the list.");
        return;
    }
    const bool toServer = choice.code == ServerCode;
    setCell(record, ProtocolColumn, choice.code);
    // A row turned from server to local must lose its server and port, or appendRecord's layout
    // would carry them on into the saved entry.
    setCell(record, ServerColumn, toServer ? choice.server : QString());
    setCell(record, PortColumn, toServer ? choice.port : QString());
    setCell(record, FileColumn, choice.path);
    // The login and the cloud paths were those of the former target, so they are emptied. An empty
    // password also makes recordObject report that none is remembered.
    for (Column column : {UserNameColumn, PasswordColumn, DropboxColumn, GoogleDriveColumn, OneDriveColumn})
        setCell(record, column, QString());
    clearNotFound(record);
    focusRecord(record);
}

bool TDatabaseManagerFrm::FormCloseQuery()
{
    // The program is ending (a termination signal, the desktop's session
    // end): the diary was let go for that, and nobody is there to answer.
    if (const vcl::TApplication *app = vcl::Application(); app && app->terminated())
        return true;
    // With a diary open, closing needs no question; without one it ends the program, so the user
    // may still cancel and choose a diary.
    if (isConnected())
        return true;
    const QString text = GetMessageString(QStringLiteral("Database message24"),
                                          QStringLiteral("%s is not connected to any database. Application will be "
                                                         "closed, if you continue."))
                             .replace(QStringLiteral("%s"), QStringLiteral("Quillora"));
    return vcl::MessageBox::show(text, vcl::MsgIcon::Warning, vcl::MsgButtons::OkCancel) == vcl::MsgResult::Ok;
}

void TDatabaseManagerFrm::FormClose()
{
    vcl::MessageShowing = false;
    // Without a connection the program is told to end, unless it is ending already, and the list
    // is neither rebuilt nor saved: changes made in the grid are dropped.
    if (!isConnected()) {
        if (auto *app = vcl::Application(); app && !app->terminated())
            app->terminate();
        return;
    }
    // The list is emptied first and then rebuilt from the rows, so removed rows vanish from it and
    // edits take effect. Rows without a path are skipped. The entries follow the record order, not
    // the sorted order on screen.
    DatabasesDM->ClearDatabaseList();
    for (int r = 0; r < recordCount(); ++r) {
        if (cell(r, FileColumn).isEmpty())
            continue;
        DatabasesDM->DatabaseList.append(new TDatabaseObject(recordObject(r)));
    }
    // Saving comes last because it writes the list as rebuilt above.
    SaveDatabaseList(SettingsInRegistry());
}

void TDatabaseManagerFrm::done(int result)
{
    // Closing may lead back into this method while FormClose or the base class is at work; the
    // nested call returns at once, so the list is not saved twice.
    if (m_closing)
        return;
    // A refusal leaves the window open and the flag unset, so a later attempt to close asks again.
    if (!FormCloseQuery())
        return;
    m_closing = true;
    FormClose();
    TDialogForm::done(result);
    m_closing = false;
}

void ShowDatabaseManager(QWidget *over)
{
    auto *window = new TDatabaseManagerFrm(over);
    PlaceDialog(window, over);
    // The grid is filled by the show event inside exec, and the list is saved by done before exec
    // returns, so the window can be deleted straight afterwards.
    window->exec();
    delete window;
}
