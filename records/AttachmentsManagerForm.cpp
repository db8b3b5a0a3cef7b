/*
 * Shows the stored attachments in a window of their own, where they can be sorted, searched,
 * opened, saved, deleted or traced to the record that owns them. Showing the window or clicking a
 * filter box turns the box states and the user's rights into one SQL query, whose rows go into a
 * table model that the grid draws through its own delegate. Opening, saving and deleting are
 * handed to the attachment store, which reports changes back through hooks that add, remove or
 * rename a single row without a new query. Those hooks, the colour registration and the global
 * window pointer are set up in the constructor and must be given up together once the window
 * closes. Icons in the rows are positions in a picture list held by the window, so rows and
 * pictures have to be emptied and filled together.
 */
#include "records/AttachmentsManagerForm.h"

#include "database/Databases.h"
#include "editor/RichTextActions.h"
#include "editor/SearchHistory.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "platform/widgets/DrawPanel.h"
#include "records/AttachmentFiles.h"
#include "records/AttachmentStore.h"
#include "records/MarkerList.h"
#include "records/Navigation.h"
#include "records/RecordMessages.h"
#include "settings/Registry_functions.h"
#include "shell/ColorScheme.h"
#include "shell/DialogForms.h"
#include "shell/Drawing.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

// Set by the constructor and reset by detach, so null means that no window is in use, even while a
// closed one still waits for its deletion.
TAttachmentsManagerFrm *AttachmentsManagerFrm = nullptr;

namespace {

using Model = TAttachmentsManagerModel;

constexpr int HelpTopic = 37;
constexpr int PictureColumnWidth = 20;
constexpr QSize SmallPicture{16, 16};

// Builds the tail of the WHERE clause, which is why each non-empty result begins with " and". A
// user who sees everybody's data and also wants deleted records gets no owner condition at all.
// The :User_Marker parameter occurs only in the text for a user limited to their own data, and
// RefreshAttachments binds it under the same condition, so the two must change together.
QString ownerCondition(const AttachmentsManagerFilter &filter)
{
    if (filter.seeAllUsersData)
        return filter.showDeleted ? QString()
                                  : QStringLiteral(" and Owner_ID IN (Select Diary.ID from Diary where Diary.Type = 1 "
                                                   "and Diary.Deleted IS NULL)");
    return QStringLiteral(" and Owner_ID IN (Select Diary.ID from Diary where Diary.Type = 1")
        + (filter.showDeleted ? QString() : QStringLiteral(" and Diary.Deleted IS NULL"))
        + QStringLiteral(" and (Diary.Users IS NULL or Diary.Users = '' or Diary.Users CONTAINING :User_Marker))");
}

// Description lines, each ended by CR LF as they are stored.
QString descriptionText(const QString &stored)
{
    // "a\r\nb\r\n" becomes "a\nb". Just one trailing line end is taken off, so an empty last line
    // that was really stored stays.
    QString text = stored;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

// Falls back to the style's own picture when the desktop's icon theme has no icon of that name.
QPixmap themePicture(const char *name, QStyle::StandardPixmap fallback, const QStyle *style)
{
    const QIcon themed = QIcon::fromTheme(QLatin1String(name));
    return (themed.isNull() ? style->standardIcon(fallback) : themed).pixmap(SmallPicture);
}

QColor schemeColor(vcl::TColor color, const QColor &unset)
{
    // The scheme's colours are all zero before the first scheme was loaded.
    const bool loaded = SchemeColors.GridContentColor != SchemeColors.GridContentTextColor;
    // Equal cell and text colours are taken as the sign that no scheme is loaded; the palette
    // colour passed as unset is used then, since all-zero colours would draw text invisibly on its
    // background.
    return loaded ? vcl::ToQColor(color) : unset;
}

// Every cell of the grid, drawn in the scheme's colours.
class AttachmentsDelegate final : public QStyledItemDelegate
{
public:
    explicit AttachmentsDelegate(QObject *parent)
        : QStyledItemDelegate(parent)
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        // The current row counts as selected too, so its whole row is highlighted even when the
        // selection model holds no selection, for example after clearSelection.
        const bool selected = (option.state & QStyle::State_Selected)
            || (view && view->currentIndex().isValid() && view->currentIndex().row() == index.row());
        const QPalette &palette = option.palette;
        const QColor fill = selected ? schemeColor(SchemeColors.SelectionColor, palette.color(QPalette::Highlight))
                                     : schemeColor(SchemeColors.GridContentColor, palette.color(QPalette::Base));
        const QColor text = selected
            ? schemeColor(SchemeColors.SelectionTextColor, palette.color(QPalette::HighlightedText))
            : schemeColor(SchemeColors.GridContentTextColor, palette.color(QPalette::Text));
        // Pen, font and clip rectangle are changed below, so each way out of this method must pass
        // a restore, or the next cells would inherit them.
        painter->save();
        painter->fillRect(option.rect, fill);
        const int column = index.column();
        if (column == Model::IconColumn || column == Model::GoToColumn) {
            const QPixmap picture = index.data(Qt::DecorationRole).value<QPixmap>();
            if (!picture.isNull()) {
                // The picture keeps its 16 by 16 size and is centred in the cell instead of being
                // stretched to it.
                QRect place(QPoint(), SmallPicture);
                place.moveCenter(option.rect.center());
                painter->drawPixmap(place, picture);
            }
            painter->restore();
            return;
        }
        const QString shown = index.data(Qt::DisplayRole).toString();
        if (!shown.isEmpty()) {
            painter->setPen(text);
            painter->setFont(option.font);
            const QRect area = option.rect.adjusted(3, 1, -3, -1);
            if (column == Model::DescriptionColumn) {
                // Lines are shortened one by one; eliding the whole text at once would measure all
                // lines as a single long one and could drop the later lines.
                QStringList lines = shown.split(QLatin1Char('\n'));
                for (QString &line : lines)
                    line = option.fontMetrics.elidedText(line, Qt::ElideRight, area.width());
                // Lines beyond the row's height are cut off below.
                painter->setClipRect(option.rect);
                // Several lines start at the top so that the first ones stay readable when the row
                // is too low; a single line is centred like the other columns.
                painter->drawText(area, Qt::AlignLeft | (lines.size() > 1 ? Qt::AlignTop : Qt::AlignVCenter),
                                  lines.join(QLatin1Char('\n')));
            } else {
                painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                                  FitTextToWidth(shown, option.fontMetrics, area.width()));
            }
        }
        painter->restore();
    }
};

// The grid: the go-to column reacts to a press, Delete and Enter to the
// buttons; the window decides.
class AttachmentsGrid final : public QTableView
{
public:
    explicit AttachmentsGrid(QWidget *parent)
        : QTableView(parent)
    {}

    // Both callbacks are optional: when one is empty, the press or key gets just the table's usual
    // treatment. The position is in viewport coordinates, the same as those indexAt and the
    // header's section positions use.
    std::function<void(const QPoint &position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)> Pressed;
    std::function<void(int key, bool &handled)> KeyPressed;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // The table handles the press first, so the current row and the selection have already
        // moved to the pressed row when the callback reads them.
        QTableView::mousePressEvent(event);
        if (Pressed)
            Pressed(event->position().toPoint(), event->button(), event->modifiers());
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // A key the callback does not claim goes on to the table, which keeps the arrow keys and
        // the other navigation working.
        bool handled = false;
        if (KeyPressed)
            KeyPressed(event->key(), handled);
        if (handled)
            event->accept();
        else
            QTableView::keyPressEvent(event);
    }
};

// Centred over the main window while that is visible, else on the screen;
// the window keeps the size the user gave it.
void placeWindow(QWidget *window)
{
    const QWidget *over = vcl::Application() ? vcl::Application()->mainWindow() : nullptr;
    QRect area;
    if (over && over->isVisible()) {
        // The frame geometry includes the title bar and borders, here and for the window itself,
        // so the outer edges are what gets centred.
        area = over->frameGeometry();
    } else if (const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    if (!area.isValid())
        return;
    const QSize size = window->frameGeometry().size();
    // With an area starting at 100 and 1000 wide, a 789 wide window goes to 100 + 211 / 2 = 205.
    // Over an area narrower than the window the offset is negative, and the window sticks out on
    // both sides.
    window->move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption, bool checked)
{
    auto *box = Named(new QCheckBox(caption, parent), name);
    box->setChecked(checked);
    return box;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    return Named(new QPushButton(caption, parent), name);
}

QLabel *label(QWidget *parent, const char *name, const QString &caption)
{
    return Named(new QLabel(caption, parent), name);
}

} // namespace

// Returns the query for the ticked kinds, or an empty string when none is ticked, which the caller
// must take as an empty list and not run. Files and audio together give "(Type = 2 or Type = 1)";
// the parentheses are needed because the owner condition is joined on with "and", which binds
// tighter than "or".
QString AttachmentsManagerSql(const AttachmentsManagerFilter &filter)
{
    QStringList kinds;
    if (filter.files)
        kinds.append(QStringLiteral("Type = 2"));
    if (filter.audio)
        kinds.append(QStringLiteral("Type = 1"));
    if (filter.video)
        kinds.append(QStringLiteral("Type = 0"));
    if (kinds.isEmpty())
        return {};
    // RefreshAttachments reads these columns by position, so a change of their order or number has
    // to be made there as well. No ORDER BY is needed because the model sorts the rows itself.
    return QStringLiteral("Select ID, Owner_ID, Type, Name, Info_2, Att_Size, Att_Date, Description from "
                          "Attachments where (")
        + kinds.join(QStringLiteral(" or ")) + QLatin1Char(')') + ownerCondition(filter);
}

// One title for each column, in column order. The two picture columns have empty titles because
// headerData gives them a picture instead.
TAttachmentsManagerModel::TAttachmentsManagerModel(QObject *parent)
    : QAbstractTableModel(parent)
    , Titles({QString(), QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Size"), QStringLiteral("Date"),
              QStringLiteral("Description"), QString(), QStringLiteral("ID"), QStringLiteral("Owner ID")})
{}

int TAttachmentsManagerModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent would be a cell, and cells have no children in a flat table, so only the root
    // reports rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TAttachmentsManagerModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TAttachmentsManagerModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const AttachmentsManagerRow &r = m_rows.at(index.row());
    const int column = index.column();
    if (role == Qt::DecorationRole) {
        // The picture comes from a callback because the rows carry just an icon number; the
        // pictures themselves belong to the window.
        if (column == IconColumn && IconPicture)
            return IconPicture(r.icon);
        if (column == GoToColumn)
            return GoToPicture;
        return {};
    }
    // Gives the values behind the cells, such as the size in bytes and the date with its time,
    // where the display role gives formatted text.
    if (role == ValueRole) {
        switch (column) {
        case IconColumn:
            return r.icon;
        case NameColumn:
            return r.name;
        case TypeColumn:
            return r.typeText;
        case SizeColumn:
            return r.size;
        case DateColumn:
            return r.date;
        case DescriptionColumn:
            return r.description;
        case GoToColumn:
            return QStringLiteral("0");
        case IdColumn:
            return r.id;
        case OwnerIdColumn:
            return r.ownerId;
        default:
            return {};
        }
    }
    // The tooltip shares the display text, so text that the delegate has to cut short can still be
    // read in full.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (column) {
    case NameColumn:
        return r.name;
    case TypeColumn:
        return r.typeText;
    case SizeColumn:
        return FormatFileSize(r.size);
    case DateColumn:
        // Only the day is shown, but the row keeps the time, so two attachments of the same day
        // still sort by their time. An invalid date leaves the cell empty.
        return r.date.isValid() ? QLocale().toString(r.date.date(), QLocale::ShortFormat) : QString();
    case DescriptionColumn:
        return r.description;
    case IdColumn:
        return r.id;
    case OwnerIdColumn:
        return r.ownerId;
    default:
        return {};
    }
}

QVariant TAttachmentsManagerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return Titles.value(section);
    if (role == Qt::DecorationRole) {
        if (section == IconColumn)
            return IconHeaderPicture;
        if (section == GoToColumn)
            return GoToPicture;
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

// Tells whether a comes before b under the current sort column and direction. Equal rows give
// false both ways, in either direction; the standard sort and search functions require this, and
// it lets a stable sort keep equal rows in their former order.
bool TAttachmentsManagerModel::before(const AttachmentsManagerRow &a, const AttachmentsManagerRow &b) const
{
    const auto text = [](const QString &x, const QString &y) { return QString::compare(x, y, Qt::CaseInsensitive); };
    const auto compare = [](const auto &x, const auto &y) { return x < y ? -1 : (y < x ? 1 : 0); };
    int order = 0;
    switch (m_sortColumn) {
    case IconColumn:
        // Ascending order puts voice notes (-2) first, then video notes (-1), then files (0 and
        // up) in the order their pictures were added.
        order = compare(a.icon, b.icon);
        break;
    case NameColumn:
        order = text(a.name, b.name);
        break;
    case TypeColumn:
        order = text(a.typeText, b.typeText);
        break;
    case SizeColumn:
        order = compare(a.size, b.size);
        break;
    case DateColumn:
        order = compare(a.date, b.date);
        break;
    case DescriptionColumn:
        order = text(a.description, b.description);
        break;
    case IdColumn:
        order = text(a.id, b.id);
        break;
    case OwnerIdColumn:
        order = text(a.ownerId, b.ownerId);
        break;
    default:
        break;
    }
    return m_sortOrder == Qt::AscendingOrder ? order < 0 : order > 0;
}

// Reorders the rows in place and tells the views where each row went, so selection and current row
// stay on the same attachment. A refused column returns before anything is stored, so sortColumn
// and sortOrder still describe the real order.
void TAttachmentsManagerModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount || column == GoToColumn)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Column and direction have to be stored before the sorting starts, because before() reads
    // them from here.
    m_sortColumn = column;
    m_sortOrder = order;
    QList<int> places(m_rows.size());
    // Row numbers are sorted rather than the rows themselves, since the old place of each row is
    // needed for the index mapping below.
    std::iota(places.begin(), places.end(), 0);
    std::stable_sort(places.begin(), places.end(), [this](int a, int b) { return before(m_rows.at(a), m_rows.at(b)); });
    QList<AttachmentsManagerRow> sorted;
    sorted.reserve(m_rows.size());
    QList<int> newPlace(m_rows.size());
    for (int i = 0; i < places.size(); ++i) {
        sorted.append(m_rows.at(places.at(i)));
        // This is the reverse mapping, from old row to new. If places is {2, 0, 1}, old row 2 is
        // now row 0, so newPlace becomes {1, 2, 0}.
        newPlace[places.at(i)] = i;
    }
    m_rows = std::move(sorted);
    // The views keep their selection and current cell as persistent indexes. They must be moved
    // between the two layout signals, or they would go on pointing at the old row numbers and so
    // at other attachments.
    const QModelIndexList kept = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(kept.size());
    for (const QModelIndex &index : kept)
        moved.append(index.isValid() ? createIndex(newPlace.at(index.row()), index.column()) : QModelIndex());
    changePersistentIndexList(kept, moved);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Replaces the whole content and sorts it by the column last chosen. The reset makes the views
// drop their selection and current row, so the caller has to set the focus again afterwards.
void TAttachmentsManagerModel::setRows(QList<AttachmentsManagerRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [this](const AttachmentsManagerRow &a, const AttachmentsManagerRow &b) { return before(a, b); });
    endResetModel();
}

// Puts the row where the current sorting wants it and returns that place. The binary search needs
// the rows in the order of before(), as setRows and sort leave them; a row equal to others goes
// after them.
int TAttachmentsManagerModel::insertRow(const AttachmentsManagerRow &row)
{
    const auto place = std::upper_bound(
        m_rows.cbegin(), m_rows.cend(), row,
        [this](const AttachmentsManagerRow &a, const AttachmentsManagerRow &b) { return before(a, b); });
    const int at = int(place - m_rows.cbegin());
    // The place must be known before this call, because the views are told the row number before
    // the data changes.
    beginInsertRows({}, at, at);
    m_rows.insert(at, row);
    endInsertRows();
    return at;
}

// The row must exist; callers get it from findId and check for -1 first.
void TAttachmentsManagerModel::removeRowAt(int row)
{
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

// The row must exist. The type text is left alone, which fits because an edited file name keeps
// its stored extension.
void TAttachmentsManagerModel::changeRow(int row, const QString &name, const QString &description)
{
    m_rows[row].name = name;
    m_rows[row].description = description;
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

// Returns the row number, which holds only until the next sort, insertion or removal, or -1 when
// the ID is not listed.
int TAttachmentsManagerModel::findId(const QString &id) const
{
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row).id == id)
            return row;
    return -1;
}

// The order of the steps matters: the controls must exist before the layout and the texts touch
// them, and the grid must have its model before connectHandlers asks for the selection model. No
// rows are loaded here; that waits until the window is shown.
TAttachmentsManagerFrm::TAttachmentsManagerFrm()
    : QWidget(nullptr, Qt::Window)
    , attachmentsModel(new TAttachmentsManagerModel(this))
    , controlsDrawPanel(Named(new TMyDrawPanel(this), "MyDrawPanel1"))
{
    // Set first, because the colour callbacks registered below reach the window through this
    // pointer and not through a captured one.
    AttachmentsManagerFrm = this;
    setObjectName(QStringLiteral("AttachmentsManagerFrm"));
    // An accepted close also deletes the object, so each later opening starts with a new window
    // and with the filter boxes at their defaults.
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing the main window ends the program also while this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Attachments Manager"));
    setMinimumSize(789, 469);
    createControls();
    setUpGrid();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tvAttachments, 1);
    layout->addWidget(controlsDrawPanel);
    connectHandlers();

    RegisterFormColor(
        QStringLiteral("TAttachmentsManagerFrm"), [] { return static_cast<QWidget *>(AttachmentsManagerFrm); },
        [] { AttachmentsManagerFrm->ApplyFormColor(); });
    RegisterLanguageClient(LanguageSlot::AttachmentsManagerFrm, this, [this] { ApplyLanguage(); });
    AttachmentsManagerHooks hooks;
    // The hooks capture this window, so they must be cleared before it goes; detach does that.
    // They also turn the store's numeric IDs into the text form the rows use.
    hooks.addRow = [this](const AttachmentListRow &row) {
        AddAttachmentListItem(row.name, row.type, row.thumbnail, QString::number(row.id), QString::number(row.ownerId),
                              row.date, row.size);
    };
    hooks.removeRow = [this](qint64 id) { RemoveAttachmentListItem(QString::number(id)); };
    hooks.changeRow = [this](qint64 id, const QString &name, const QString &description) {
        ChangeAttachmentListItem(QString::number(id), name, description);
    };
    SetAttachmentsManagerHooks(std::move(hooks));
    FormCreate();
    updateButtons();
}

void TAttachmentsManagerFrm::createControls()
{
    QWidget *panel = controlsDrawPanel;
    kindLabel = label(panel, "cxLabel1", QStringLiteral("Select attachment type:"));
    filesCheckBox = checkBox(panel, "cxCheckBox1", QStringLiteral("Attachments"), true);
    audioCheckBox = checkBox(panel, "cxCheckBox2", QStringLiteral("Audio diaries"), true);
    videoCheckBox = checkBox(panel, "cxCheckBox3", QStringLiteral("Video diaries"), true);
    showDeletedCheckBox = checkBox(panel, "cxCheckBox4", QStringLiteral("Show deleted"), false);
    openButton = button(panel, "cxButton3", QStringLiteral("Open"));
    saveAsButton = button(panel, "cxButton1", QStringLiteral("Save As"));
    deleteButton = button(panel, "cxButton2", QStringLiteral("Delete"));
    findLabel = label(panel, "Label3", QStringLiteral("Text to find:"));
    findComboBox = Named(new QComboBox(panel), "cxComboBox3");
    findComboBox->setEditable(true);
    // Pressing Enter in the field must not add the text to the list, since findNext keeps the
    // search history itself.
    findComboBox->setInsertPolicy(QComboBox::NoInsert);
    findButton = button(panel, "cxButton4", QStringLiteral("Find"));
    auto *controls = new QVBoxLayout(panel);
    controls->addWidget(kindLabel);
    for (QWidget *w : {filesCheckBox, audioCheckBox, videoCheckBox, showDeletedCheckBox})
        controls->addWidget(w);
    controls->addSpacing(12);
    for (QWidget *w : {openButton, saveAsButton, deleteButton})
        controls->addWidget(w);
    controls->addSpacing(12);
    controls->addWidget(findLabel);
    controls->addWidget(findComboBox);
    controls->addWidget(findButton);
    controls->addStretch(1);
    panel->setFixedWidth(180);
}

// Creates the grid, its pictures and its callbacks. The model is attached before the header is set
// up, because the header has no columns to size or hide until then.
void TAttachmentsManagerFrm::setUpGrid()
{
    auto *grid = new AttachmentsGrid(this);
    tvAttachments = Named(static_cast<QTableView *>(grid), "tvAttachments");
    // The order is fixed: 0 is the video picture, 1 the audio picture and 2 the go-to arrow, as
    // the lines below pick them by position.
    ImageListVoice = {themePicture("video-x-generic", QStyle::SP_MediaPlay, style()),
                      themePicture("audio-x-generic", QStyle::SP_MediaVolume, style()),
                      themePicture("go-jump", QStyle::SP_ArrowForward, style())};
    attachmentsModel->IconPicture = [this](int icon) {
        if (icon == -1)
            return ImageListVoice.at(0);
        if (icon == -2)
            return ImageListVoice.at(1);
        // Numbers from 0 up are positions in the list of file thumbnails. A number outside the
        // list gives a null pixmap, for which the delegate draws nothing.
        return ImageListAttachments.value(icon);
    };
    attachmentsModel->GoToPicture = ImageListVoice.at(2);
    attachmentsModel->IconHeaderPicture = themePicture("mail-attachment", QStyle::SP_FileIcon, style());
    tvAttachments->setModel(attachmentsModel);
    tvAttachments->setItemDelegate(new AttachmentsDelegate(tvAttachments));
    tvAttachments->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvAttachments->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvAttachments->setSelectionMode(QAbstractItemView::SingleSelection);
    tvAttachments->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tvAttachments->setWordWrap(false);
    tvAttachments->verticalHeader()->hide();
    QHeaderView *header = tvAttachments->horizontalHeader();
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setTextElideMode(Qt::ElideRight);
    // All columns share the width, and then the two picture columns are taken out and fixed, so
    // the columns fill the view and the horizontal scroll bar can stay off.
    header->setSectionResizeMode(QHeaderView::Stretch);
    for (const int column : {Model::IconColumn, Model::GoToColumn}) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        header->resizeSection(column, PictureColumnWidth);
    }
    header->setMinimumSectionSize(PictureColumnWidth);
    tvAttachments->setColumnHidden(Model::IdColumn, true);
    tvAttachments->setColumnHidden(Model::OwnerIdColumn, true);
    // Set before the handler is connected, so this moves the arrow in the header without calling
    // the model's sort.
    header->setSortIndicator(Model::NameColumn, Qt::AscendingOrder);
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this, header](int column, Qt::SortOrder order) {
        // The header has already moved its arrow when this runs. For a column that cannot be
        // sorted, the arrow is put back to the model's real order, with signals blocked so that
        // this handler is not called again.
        if (column == Model::GoToColumn || tvAttachments->isColumnHidden(column)) {
            const QSignalBlocker blocker(header);
            header->setSortIndicator(attachmentsModel->sortColumn(), attachmentsModel->sortOrder());
            return;
        }
        attachmentsModel->sort(column, order);
    });
    grid->Pressed = [this](const QPoint &position, Qt::MouseButton mouse, Qt::KeyboardModifiers modifiers) {
        // Presses with Shift or Ctrl, or with another button, must not take the user away to
        // another record.
        if (mouse != Qt::LeftButton || (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)))
            return;
        // A press below the last row can still lie within the go-to column's width; without this
        // check it would jump to the owner of whichever row was current.
        if (!tvAttachments->indexAt(position).isValid() || !hasSelection())
            return;
        const QHeaderView *columns = tvAttachments->horizontalHeader();
        const int left = columns->sectionViewportPosition(Model::GoToColumn);
        // The right edge is exclusive: a column at 500 that is 20 wide reacts to 500 through 519.
        if (position.x() >= left && position.x() < left + columns->sectionSize(Model::GoToColumn))
            goToOwner();
    };
    grid->KeyPressed = [this](int key, bool &handled) { gridKeyPressed(key, handled); };
}

void TAttachmentsManagerFrm::connectHandlers()
{
    for (QCheckBox *box : {filesCheckBox, audioCheckBox, videoCheckBox, showDeletedCheckBox})
        connect(box, &QCheckBox::clicked, this, [this] {
            if (isVisible() && DatabasesDM)
                RefreshAttachments(DatabasesDM->connection.readTransaction);
        });
    connect(openButton, &QPushButton::clicked, this, &TAttachmentsManagerFrm::openFocused);
    connect(saveAsButton, &QPushButton::clicked, this, &TAttachmentsManagerFrm::saveFocusedAs);
    connect(deleteButton, &QPushButton::clicked, this, &TAttachmentsManagerFrm::deleteFocused);
    connect(findButton, &QPushButton::clicked, this, &TAttachmentsManagerFrm::findNext);
    // This selection model was created when the grid got its model; setting another model would
    // replace it and leave these connections on the old one.
    QItemSelectionModel *selection = tvAttachments->selectionModel();
    connect(selection, &QItemSelectionModel::currentChanged, this, &TAttachmentsManagerFrm::updateButtons);
    connect(selection, &QItemSelectionModel::selectionChanged, this, &TAttachmentsManagerFrm::updateButtons);
    // A reset clears the selection without sending selectionChanged, so the buttons need this
    // signal to notice that nothing is selected any more.
    connect(attachmentsModel, &QAbstractItemModel::modelReset, this, &TAttachmentsManagerFrm::updateButtons);
    connect(attachmentsModel, &QAbstractItemModel::rowsRemoved, this, &TAttachmentsManagerFrm::updateButtons);
    connect(tvAttachments, &QAbstractItemView::doubleClicked, this, [this] {
        // The button's state decides, so a double click does nothing when opening is not possible.
        if (openButton->isEnabled())
            openFocused();
    });
    // F1 anywhere in the window.
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [] { ShowHelp(HelpTopic); });
}

// The language registration is tied to the object and ends here. The rest is usually gone since
// the close, but a window deleted without closing still has to give it up.
TAttachmentsManagerFrm::~TAttachmentsManagerFrm()
{
    UnregisterLanguageClient(this);
    detach();
}

// Gives up what is registered for the one current window. It normally runs twice, on close and
// again in the destructor; by the second time a new window may already have taken the global
// pointer, and the test keeps the old one from removing the new one's hooks.
void TAttachmentsManagerFrm::detach()
{
    if (AttachmentsManagerFrm != this)
        return;
    SetAttachmentsManagerHooks({});
    UnregisterFormColor(QStringLiteral("TAttachmentsManagerFrm"));
    AttachmentsManagerFrm = nullptr;
}

void TAttachmentsManagerFrm::FormCreate()
{
    const QIcon icon = QIcon::fromTheme(QStringLiteral("mail-attachment"));
    setWindowIcon(icon.isNull() ? style()->standardIcon(QStyle::SP_FileIcon) : icon);
    if (RichTextActionsDM && !RichTextActionsDM->SearchHistory.isEmpty())
        findComboBox->addItems(RichTextActionsDM->SearchHistory);
    // Filling an empty combo box selects its first entry, so the last search would otherwise stand
    // in the field as if it had been typed.
    findComboBox->setCurrentIndex(-1);
    findComboBox->clearEditText();
}

// The language has to be applied before the refresh, because each row's type text is built from
// the translated words while the row is loaded.
void TAttachmentsManagerFrm::FormShow()
{
    ApplyFormColor();
    ApplyLanguage();
    deleteButton->setEnabled(DatabasesDM && DatabasesDM->rights.CanChangeData);
    if (DatabasesDM)
        RefreshAttachments(DatabasesDM->connection.readTransaction);
}

void TAttachmentsManagerFrm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window coming back from being minimised is no new showing.
    if (!event->spontaneous())
        FormShow();
}

void TAttachmentsManagerFrm::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Deletion follows later from the event loop, so the window detaches right away; from here on
    // a new window can be opened and no hook reaches this one.
    if (event->isAccepted())
        detach();
}

AttachmentsManagerFilter TAttachmentsManagerFrm::filter() const
{
    AttachmentsManagerFilter f;
    f.files = filesCheckBox->isChecked();
    f.audio = audioCheckBox->isChecked();
    f.video = videoCheckBox->isChecked();
    f.showDeleted = showDeletedCheckBox->isChecked();
    // Without a database the user counts as limited to their own data.
    f.seeAllUsersData = DatabasesDM && DatabasesDM->rights.CanSeeAllUsersData;
    return f;
}

// Video and voice notes have a fixed text; for a file the extension is put into the translated
// pattern, so "report.pdf" with "%s file" gives "PDF file". A pattern without "%s" gives the bare
// extension, "pdf".
QString TAttachmentsManagerFrm::TypeText(const QString &name, AttachmentType type) const
{
    if (type == AttachmentType::Audio)
        return AudioDiaryText;
    if (type == AttachmentType::Video)
        return VideoDiaryText;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    const qsizetype at = FileTypeText.indexOf(QStringLiteral("%s"));
    if (at < 0)
        return extension;
    // Only the two characters of the placeholder are replaced, so any other percent sign in a
    // translation stays as it is.
    return QString(FileTypeText).replace(at, 2, extension.toUpper());
}

// Adds a 16 by 16 picture and returns its position for the row's icon. A missing thumbnail gets a
// transparent picture, so each file row has an entry of its own. Entries are not removed singly,
// because that would shift the positions other rows hold.
int TAttachmentsManagerFrm::addPicture(const QImage &thumbnail)
{
    QImage small(SmallPicture, QImage::Format_ARGB32);
    small.fill(Qt::transparent);
    if (!thumbnail.isNull())
        small = thumbnail.scaled(SmallPicture, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_ARGB32);
    ImageListAttachments.append(QPixmap::fromImage(small));
    return int(ImageListAttachments.size() - 1);
}

// Loads the list anew for the current filter and focuses its first row. Rows are emptied along
// with the pictures before the query, so no old row can point into the new picture list.
void TAttachmentsManagerFrm::RefreshAttachments(fb::Transaction &read)
{
    ImageListAttachments.clear();
    tvAttachments->setUpdatesEnabled(false);
    attachmentsModel->setRows({});
    tvAttachments->setUpdatesEnabled(true);
    const AttachmentsManagerFilter chosen = filter();
    const QString sql = AttachmentsManagerSql(chosen);
    if (sql.isEmpty())
        return;
    fb::Statement query(read, sql);
    // The parameter exists only in the limited query. DatabasesDM must be there at this point;
    // FormShow and the filter boxes test it before they call.
    if (!chosen.seeAllUsersData)
        query.setParam(QStringLiteral("User_Marker"), UserMarker(SqlId(DatabasesDM->rights.CurrentUserID)));
    query.open();
    // Rows are collected first and handed over in one go, so the model sorts once and the grid is
    // redrawn once.
    QList<AttachmentsManagerRow> rows;
    while (query.next()) {
        AttachmentsManagerRow row;
        const auto type = AttachmentType(query.value(2).toInt());
        row.name = ShownAttachmentName(query.value(3).toString());
        if (type == AttachmentType::Video || type == AttachmentType::Audio) {
            row.icon = type == AttachmentType::Video ? -1 : -2;
        } else {
            QImage thumbnail;
            // Data that is no readable picture leaves the thumbnail null, and addPicture then adds
            // the transparent one.
            thumbnail.loadFromData(query.value(4).toByteArray());
            row.icon = addPicture(thumbnail);
        }
        // The shown name must be set by now, since the extension is taken from it.
        row.typeText = TypeText(row.name, type);
        row.size = query.value(5).toLongLong();
        row.date = query.value(6).toDateTime();
        row.description = descriptionText(query.value(7).toString());
        row.id = QString::number(query.value(0).toLongLong());
        row.ownerId = QString::number(query.value(1).toLongLong());
        rows.append(std::move(row));
    }
    if (rows.isEmpty()) {
        setFindEnabled(false);
        return;
    }
    tvAttachments->setUpdatesEnabled(false);
    attachmentsModel->setRows(std::move(rows));
    // The rows' height needs a row to measure.
    AdjustGridRowHeight(tvAttachments);
    tvAttachments->setUpdatesEnabled(true);
    tvAttachments->clearSelection();
    focusRow(0);
    setFindEnabled(true);
}

void TAttachmentsManagerFrm::RefreshKeepingSelection(fb::Transaction &read)
{
    // The IDs are noted before the refresh, as the row numbers and the selection do not survive
    // it.
    const QStringList noted = SelectedIds();
    RefreshAttachments(read);
    QItemSelectionModel *selection = tvAttachments->selectionModel();
    if (!noted.isEmpty()) {
        // The refresh has selected the first row, which must not stay selected beside the restored
        // one.
        selection->clearSelection();
        bool focused = false;
        for (const QString &id : noted) {
            const int row = attachmentsModel->findId(id);
            if (row < 0)
                continue;
            const QModelIndex index = attachmentsModel->index(row, Model::NameColumn);
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            if (!focused && id == noted.first()) {
                // NoUpdate moves the current row without touching the selection that was just
                // restored.
                selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
                focused = true;
            }
        }
    }
    // Taken when nothing was selected before, or when the selected attachment is gone or filtered
    // out now.
    if (attachmentsModel->rowCount() > 0 && !selection->hasSelection())
        focusRow(0);
}

// Adds one row at its sorted place without a new query. An ID already listed is ignored, since a
// refresh may have read the same attachment before the store reports it. The description of the
// new row starts empty.
void TAttachmentsManagerFrm::AddAttachmentListItem(const QString &name, AttachmentType type, const QImage &thumbnail,
                                                   const QString &attachmentId, const QString &ownerId,
                                                   const QDateTime &date, qint64 size)
{
    const qint64 id = attachmentId.toLongLong();
    for (int row = 0; row < attachmentsModel->rowCount(); ++row)
        if (attachmentsModel->row(row).id.toLongLong() == id)
            return;
    AttachmentsManagerRow row;
    row.name = ShownAttachmentName(name);
    if (type == AttachmentType::Video)
        row.icon = -1;
    else if (type == AttachmentType::Audio)
        row.icon = -2;
    else
        row.icon = addPicture(thumbnail);
    row.typeText = TypeText(row.name, type);
    row.size = size;
    row.date = date;
    row.ownerId = ownerId;
    row.id = attachmentId;
    tvAttachments->setUpdatesEnabled(false);
    attachmentsModel->insertRow(row);
    tvAttachments->setUpdatesEnabled(true);
    setFindEnabled(true);
}

// An ID that is not listed is ignored; the attachment may be hidden by the filter.
void TAttachmentsManagerFrm::RemoveAttachmentListItem(const QString &attachmentId)
{
    const int row = attachmentsModel->findId(attachmentId);
    if (row >= 0)
        attachmentsModel->removeRowAt(row);
}

void TAttachmentsManagerFrm::ChangeAttachmentListItem(const QString &attachmentId, const QString &name,
                                                      const QString &description)
{
    const int row = attachmentsModel->findId(attachmentId);
    // Name and description go through the same conversions as in RefreshAttachments, so an edited
    // row looks like a freshly loaded one.
    if (row >= 0)
        attachmentsModel->changeRow(row, ShownAttachmentName(name), descriptionText(description));
}

QStringList TAttachmentsManagerFrm::SelectedIds() const
{
    QStringList ids;
    for (const QModelIndex &index : tvAttachments->selectionModel()->selectedRows(Model::NameColumn))
        ids.append(attachmentsModel->row(index.row()).id);
    return ids;
}

// The current row can exist without being selected, so the actions below ask for both this and
// hasSelection.
int TAttachmentsManagerFrm::focusedRow() const
{
    const QModelIndex current = tvAttachments->currentIndex();
    return current.isValid() ? current.row() : -1;
}

bool TAttachmentsManagerFrm::hasSelection() const
{
    return tvAttachments->selectionModel()->hasSelection();
}

// Moves the current cell and the selection together, which triggers updateButtons through the
// selection signals. The name column is used because scrolling needs a visible cell.
void TAttachmentsManagerFrm::focusRow(int row)
{
    const QModelIndex index = attachmentsModel->index(row, Model::NameColumn);
    tvAttachments->selectionModel()->setCurrentIndex(index,
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tvAttachments->scrollTo(index);
}

void TAttachmentsManagerFrm::setFindEnabled(bool enabled)
{
    findComboBox->setEnabled(enabled);
    findButton->setEnabled(enabled);
}

void TAttachmentsManagerFrm::updateButtons()
{
    const bool selected = hasSelection();
    openButton->setEnabled(selected);
    saveAsButton->setEnabled(selected);
    deleteButton->setEnabled(selected && DatabasesDM && DatabasesDM->rights.CanChangeData);
}

// Delete and Enter count as handled even when their button is disabled, so the table never acts on
// them in its own way.
void TAttachmentsManagerFrm::gridKeyPressed(int key, bool &handled)
{
    if (key == Qt::Key_Delete) {
        handled = true;
        if (deleteButton->isEnabled())
            deleteFocused();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        handled = true;
        if (openButton->isEnabled())
            openFocused();
    }
}

void TAttachmentsManagerFrm::openFocused()
{
    const int row = focusedRow();
    if (!hasSelection() || row < 0 || attachmentsModel->row(row).id.isEmpty())
        return;
    static_cast<void>(OpenAttachment(attachmentsModel->row(row).id.toLongLong()));
}

void TAttachmentsManagerFrm::saveFocusedAs()
{
    const int row = focusedRow();
    if (!hasSelection() || row < 0 || attachmentsModel->row(row).id.isEmpty())
        return;
    // The chosen path is not needed afterwards; the user picks it in the save dialog, which the
    // last argument asks for.
    QString path;
    static_cast<void>(ExtractAttachment(attachmentsModel->row(row).id.toLongLong(), path, true));
}

// Checks the right to change data again instead of relying on the button alone, and leaves the
// confirmation to DeleteAttachments.
void TAttachmentsManagerFrm::deleteFocused()
{
    if (!DatabasesDM || !DatabasesDM->rights.CanChangeData || !hasSelection())
        return;
    const int row = focusedRow();
    if (row < 0)
        return;
    const AttachmentsManagerRow &r = attachmentsModel->row(row);
    if (r.id.isEmpty() || r.ownerId.isEmpty() || r.typeText.isEmpty())
        return;
    // A recording is deleted as one, whichever kind it is.
    const AttachmentType kind = r.icon < 0 ? AttachmentType::Audio : AttachmentType::File;
    // Copies are needed: deleting can call the removeRow hook, which takes the row out of the
    // model while r still refers to it.
    const QString ownerId = r.ownerId;
    const QString id = r.id;
    static_cast<void>(DeleteAttachments(ownerId, id, kind));
}

// Searches names and descriptions without regard to case and focuses the next match. Blanks alone
// are no search text, but blanks around a word are kept and have to match.
void TAttachmentsManagerFrm::findNext()
{
    const QString text = findComboBox->currentText();
    if (text.trimmed().isEmpty())
        return;
    if (RichTextActionsDM) {
        // The text is recorded before the search, so it enters the history even when nothing is
        // found.
        RichTextActionsDM->FindText = text;
        UpdateHistoryCombo(RichTextActionsDM->SearchHistory, findComboBox);
        RichTextActionsDM->SaveSearchSettings(SettingsInRegistry());
    }
    const QString wanted = text.toLower();
    const auto matches = [this, &wanted](int row) {
        const AttachmentsManagerRow &r = attachmentsModel->row(row);
        return (!r.name.isEmpty() && r.name.toLower().contains(wanted))
            || (!r.description.isEmpty() && r.description.toLower().contains(wanted));
    };
    const int count = attachmentsModel->rowCount();
    const int focused = focusedRow();
    // With 5 rows and row 3 focused, the order is 4, 0, 1, 2, 3; the focused row comes last, so a
    // sole match there is found again. With no focus (-1) the search starts at row 0. An empty
    // list skips the loop, so the division by count never sees zero.
    for (int step = 1; step <= count; ++step) {
        // Below the focused row first, then from the top down to it.
        const int row = (focused + step) % count;
        if (matches(row)) {
            focusRow(row);
            return;
        }
    }
    const vcl::PlainMessageShowing showing;
    vcl::MessageBox::show(GetMessageString(RecordNotFoundKey, RecordNotFoundText), vcl::MsgIcon::Information);
}

// The grid's press handler calls this after the press has made the clicked row current, so the
// current row is the one whose arrow was hit.
void TAttachmentsManagerFrm::goToOwner()
{
    const int row = focusedRow();
    if (row < 0)
        return;
    const QString ownerId = attachmentsModel->row(row).ownerId;
    if (!ownerId.isEmpty())
        GoToRecord(ownerId);
}

// Runs at each showing and through the colour registration. The cells need no colours set here,
// because the delegate reads the scheme while it paints.
void TAttachmentsManagerFrm::ApplyFormColor()
{
    ApplyWindowColor(this);
    controlsDrawPanel->SetColor(SchemeColors.WindowColor);
    AdjustGridRowHeight(tvAttachments);
}

void TAttachmentsManagerFrm::ApplyLanguage()
{
    // The English words are set first, so the type texts are usable when there is no language
    // file; the captions already have their English text from createControls.
    FileTypeText = QStringLiteral("%s file");
    AudioDiaryText = QStringLiteral("Audio diary");
    VideoDiaryText = QStringLiteral("Video diary");
    if (!LanguageFile())
        return;
    const auto text = [](const char *section, const char *key, const char *english) {
        return StoredLanguageText(QLatin1String(section), QLatin1String(key), QLatin1String(english));
    };
    setWindowTitle(text("Toolbars", "Attachments Manager", "Attachments Manager"));
    FileTypeText = text("Common", "File type", "%s file");
    AudioDiaryText = text("Common", "Audio diary", "Audio diary");
    VideoDiaryText = text("Common", "Video diary", "Video diary");
    // The titles are written directly into the model's list, so the header learns of the change
    // only from the headerDataChanged signal below.
    QStringList &titles = attachmentsModel->Titles;
    titles[Model::NameColumn] = text("Common", "Name", "Name");
    titles[Model::TypeColumn] = text("Paragraph", "Type", "Type");
    titles[Model::SizeColumn] = text("Text Editor Toolbars", "Size", "Size");
    titles[Model::DateColumn] = text("Text Editor Toolbars", "Date", "Date");
    titles[Model::DescriptionColumn] = text("Common", "Description", "Description");
    Q_EMIT attachmentsModel->headerDataChanged(Qt::Horizontal, 0, Model::ColumnCount - 1);
    kindLabel->setText(AddColon(text("Databases", "Select attachment type", "Select attachments type")));
    filesCheckBox->setText(text("Common", "Attachments", "Attachments"));
    audioCheckBox->setText(text("Databases", "Audio diaries", "Audio diaries"));
    videoCheckBox->setText(text("Databases", "Video diaries", "Video diaries"));
    showDeletedCheckBox->setText(text("Common", "Show deleted", "Show deleted"));
    openButton->setText(text("Buttons", "Open", "Open"));
    saveAsButton->setText(text("Text Editor Toolbars", "Save As", "Save As"));
    deleteButton->setText(text("Toolbars", "Delete", "Delete"));
    findButton->setText(text("Toolbars", "Find", "Find"));
    findLabel->setText(AddColon(text("Find and Replace", "Text to find", "Text to find")));
}

// Keeps to a single window: one that is already open is brought back and centred again, otherwise
// a new one is made.
void ShowAttachmentsManager()
{
    auto *window = AttachmentsManagerFrm;
    if (window && window->isVisible()) {
        // Only the minimised flag is cleared, so a maximised window comes back maximised.
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->raise();
    }
    if (!window) {
        window = new TAttachmentsManagerFrm;
        // The size must be set before placeWindow, which works out the position from it.
        window->resize(window->minimumSize());
    }
    placeWindow(window);
    window->show();
    window->raise();
    window->activateWindow();
}

// Deletes the window at once, and its destructor resets the global pointer, so a second call, or
// one with no window open, does nothing.
void CloseAttachmentsManager()
{
    // The event loop that would release a closed window may not run again.
    delete AttachmentsManagerFrm;
}
