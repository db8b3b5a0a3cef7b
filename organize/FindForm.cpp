/*
 * Searches the diary entries for a text and lists the hits in a window that works beside the main
 * one. findEntries saves the options and hands folder ids to FindInFolder, whose EntrySearch
 * returns hits in batches; addBatch merges them into the results model and lets the window
 * repaint. From the model a hit goes to openHit, which shows the entry, or all of them go to
 * printHits as a report. Because events are handled during a search, m_searching blocks a second
 * search and closing. FindFrm points to the one open window and is null otherwise.
 */
#include "organize/FindForm.h"

#include "printing/ReportFill.h"

#include "database/Databases.h"
#include "editor/FindReplace.h"
#include "editor/RichTextActions.h"
#include "editor/SearchHistory.h"
#include "platform/richtext/Item.h"
#include "platform/richtext/RichDocument.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "records/DiaryTree.h"
#include "records/DiaryTreeNode.h"
#include "records/DiaryView.h"
#include "records/Navigation.h"
#include "settings/Registry_functions.h"
#include "shell/ColorScheme.h"
#include "shell/Drawing.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

TFindFrm *FindFrm = nullptr;

namespace {

constexpr int HelpTopic = 7;
constexpr int OpenColumnWidth = 16;
const QColor ReportGrey(0xF4, 0xF4, 0xF4);

// A sheet of paper for a hit and an arrow for the mark that opens it.
QIcon paintedImage(bool arrow)
{
    // The transparent fill matters: a new pixmap has undefined content, which would show around
    // the drawing.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (arrow) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2E, 0x7D, 0x32));
        const QPointF points[] = {{5, 3}, {12, 8}, {5, 13}};
        painter.drawPolygon(points, 3);
    } else {
        painter.setPen(QColor(0x60, 0x60, 0x60));
        painter.setBrush(Qt::white);
        // The half-pixel offsets center a one-pixel line on a pixel row or column, so antialiasing
        // does not smear it over two. The text lines below follow suit: y runs 5, 8, 11 and draws
        // at 5.5, 8.5 and 11.5.
        painter.drawRect(QRectF(3.5, 1.5, 9, 13));
        for (int y = 5; y <= 11; y += 3)
            painter.drawLine(QPointF(5.5, y + 0.5), QPointF(10.5, y + 0.5));
    }
    painter.end();
    return QIcon(pixmap);
}

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

// Centers the window over the visible main window, or over the primary screen when there is none.
// With an area starting at 100 and 1000 wide, a window 520 wide gets left = 100 + (1000 - 520) / 2
// = 340. Without a valid area the window stays where it is.
void placeOverMainWindow(QWidget *window)
{
    const QWidget *over = vcl::Application() ? vcl::Application()->mainWindow() : nullptr;
    QRect area;
    if (over && over->isVisible())
        area = over->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (!area.isValid())
        return;
    const QSize size = window->frameGeometry().size();
    window->move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}

} // namespace

TFindResultsModel::TFindResultsModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

int TFindResultsModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows have no children here. Returning the full count for it
    // would make the tree view see the list nested in itself.
    return parent.isValid() ? 0 : int(m_hits.size());
}

int TFindResultsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

// Column 0 carries the title and the sheet icon, column 1 only the arrow. The entry's ID is given
// under Qt::UserRole for either column, so that role is answered before the columns are told
// apart.
QVariant TFindResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_hits.size())
        return {};
    const SearchHit &hit = m_hits.at(index.row());
    if (role == Qt::UserRole)
        return hit.ID;
    if (index.column() == 0) {
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return ShownTitle(hit.Caption);
        if (role == Qt::DecorationRole)
            return hitImage;
    } else if (role == Qt::DecorationRole) {
        return openImage;
    }
    return {};
}

void TFindResultsModel::clear()
{
    beginResetModel();
    m_hits.clear();
    endResetModel();
}

// Both the rows held and the batch must already be sorted by HitBefore, since neither path sorts.
// The order is tested on one pair: the batch's first hit against the last row. With rows 1, 3 in
// order, a batch 4, 5 is appended, while 2, 4 starts before 3 and is merged to 1, 2, 3, 4.
void TFindResultsModel::merge(const QList<SearchHit> &batch)
{
    if (batch.isEmpty())
        return;
    // Rows arrive in the engine's order; the list keeps date order, so a
    // batch that belongs after every row so far is only appended.
    if (m_hits.isEmpty() || !HitBefore(batch.first(), m_hits.last())) {
        // The last index is inclusive: 5 rows and a batch of 3 announce rows 5 to 7.
        beginInsertRows({}, int(m_hits.size()), int(m_hits.size() + batch.size() - 1));
        m_hits.append(batch);
        endInsertRows();
        return;
    }
    QList<SearchHit> merged;
    merged.reserve(m_hits.size() + batch.size());
    // For equal hits std::merge takes the rows already listed first, so they keep their place
    // ahead of the newcomers.
    std::merge(m_hits.cbegin(), m_hits.cend(), batch.cbegin(), batch.cend(), std::back_inserter(merged), HitBefore);
    // New rows may land anywhere, so the view is told to start over. This drops the current row,
    // which is why findEntries selects one only after the search.
    beginResetModel();
    m_hits = std::move(merged);
    endResetModel();
}

TFindFrm::TFindFrm()
    : QWidget(nullptr, Qt::Window)
    , resultsModel(new TFindResultsModel(this))
{
    // The color callback below goes through FindFrm, so the pointer is set before anything is
    // registered.
    FindFrm = this;
    setObjectName(QStringLiteral("FindFrm"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing the main window ends the program also while this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Find"));
    // The controls must exist before the size is taken, as sizeHint comes from their layout.
    createControls();
    resize(sizeHint().expandedTo(QSize(520, 420)));
    // The window may grow, never shrink below its first size.
    setMinimumSize(size());
    RegisterFormColor(
        QStringLiteral("TFindFrm"), [] { return static_cast<QWidget *>(FindFrm); }, [] { FindFrm->ApplyFormColor(); });
    RegisterLanguageClient(LanguageSlot::FindFrm, this, [this] { ApplyLanguage(); });
    FormCreate();
}

TFindFrm::~TFindFrm()
{
    // The language client is registered under this object, so it is removed unconditionally. The
    // color entry goes by name and may already belong to a newer window; it is touched only while
    // FindFrm still points here.
    UnregisterLanguageClient(this);
    if (FindFrm == this) {
        UnregisterFormColor(QStringLiteral("TFindFrm"));
        FindFrm = nullptr;
    }
}

void TFindFrm::createControls()
{
    textToFindLabel = new QLabel(QStringLiteral("Text to find:"), this);
    textComboBox = new QComboBox(this);
    textComboBox->setObjectName(QStringLiteral("cxComboBox3"));
    textComboBox->setEditable(true);
    // The text stays as typed: the box's own completer matches the history
    // without regard to case and would put "STRASSE" in place of "strasse"
    // when the edit ends, even for a case-sensitive search.
    textComboBox->setCompleter(nullptr);
    // Entries are added by UpdateHistoryCombo when a search starts, so the box must not insert
    // typed text by itself on Enter.
    textComboBox->setInsertPolicy(QComboBox::NoInsert);
    textComboBox->setMaxCount(SearchHistoryLimit);
    searchInLabel = new QLabel(QStringLiteral("Search in:"), this);
    searchInComboBox = new QComboBox(this);
    searchInComboBox->setObjectName(QStringLiteral("cxComboBox2"));
    searchInComboBox->addItems({QStringLiteral("Selected folder"), QStringLiteral("All folders")});
    wholeWordsCheckBox = checkBox(this, "cxCheckBox3", QStringLiteral("Whole words only"));
    caseSensitiveCheckBox = checkBox(this, "cxCheckBox4", QStringLiteral("Case sensitive"));
    filterByCategoryCheckBox = checkBox(this, "cxCheckBox6", QStringLiteral("Filter by Category"));
    regularExpressionsCheckBox = checkBox(this, "cxCheckBox1", QStringLiteral("Use regular expressions"));
    findButton = button(this, "cxButton1", QStringLiteral("Find"));
    findButton->setDefault(true);
    findButton->setEnabled(false);
    printButton = button(this, "cxButton3", QStringLiteral("Print"));
    printButton->setEnabled(false);
    closeButton = button(this, "cxButton2", QStringLiteral("Close"));
    resultsLabel = new QLabel(ResultsLabelText, this);
    resultsLabel->setObjectName(QStringLiteral("Label1"));
    searchProgressBar = new QProgressBar(this);
    searchProgressBar->setObjectName(QStringLiteral("cxProgressBar1"));
    searchProgressBar->setTextVisible(false);
    searchProgressBar->setRange(0, 0);
    searchProgressBar->setMaximumHeight(12);
    searchProgressBar->setRange(0, 1);
    searchProgressBar->setValue(0);
    resultsModel->hitImage = paintedImage(false);
    resultsModel->openImage = paintedImage(true);
    resultsListView = new QTreeView(this);
    resultsListView->setObjectName(QStringLiteral("cxListView1"));
    resultsListView->setModel(resultsModel);
    resultsListView->setHeaderHidden(true);
    resultsListView->setRootIsDecorated(false);
    resultsListView->setItemsExpandable(false);
    resultsListView->setUniformRowHeights(true);
    resultsListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    resultsListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    resultsListView->setSelectionMode(QAbstractItemView::SingleSelection);
    resultsListView->setIconSize(QSize(16, 16));
    // A tree view's header stretches its last column by default, which would widen the arrow
    // column instead of the titles.
    resultsListView->header()->setStretchLastSection(false);
    resultsListView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    resultsListView->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    resultsListView->header()->resizeSection(1, OpenColumnWidth);
    // The filter sits on two objects because the list gets the focus and key events while its
    // viewport gets the mouse events.
    resultsListView->installEventFilter(this);
    resultsListView->viewport()->installEventFilter(this);
    // Without tracking, moves arrive only while a button is held, and the hand cursor over the
    // arrows would not appear.
    resultsListView->viewport()->setMouseTracking(true);

    auto *options = new QGridLayout;
    options->addWidget(textToFindLabel, 0, 0);
    options->addWidget(textComboBox, 0, 1);
    options->addWidget(searchInLabel, 1, 0);
    options->addWidget(searchInComboBox, 1, 1);
    options->addWidget(wholeWordsCheckBox, 2, 0, 1, 2);
    options->addWidget(caseSensitiveCheckBox, 3, 0, 1, 2);
    options->addWidget(filterByCategoryCheckBox, 4, 0, 1, 2);
    options->addWidget(regularExpressionsCheckBox, 5, 0, 1, 2);
    options->setColumnStretch(1, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(findButton);
    buttons->addWidget(printButton);
    buttons->addWidget(closeButton);
    buttons->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addLayout(options, 1);
    top->addLayout(buttons);
    auto *bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    auto *heading = new QHBoxLayout;
    heading->addWidget(resultsLabel);
    heading->addWidget(searchProgressBar, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(bevel);
    layout->addLayout(heading);
    layout->addWidget(resultsListView, 1);

    connect(textComboBox, &QComboBox::editTextChanged, this,
            [this](const QString &text) { findButton->setEnabled(!text.trimmed().isEmpty()); });
    connect(findButton, &QPushButton::clicked, this, &TFindFrm::findEntries);
    connect(printButton, &QPushButton::clicked, this, &TFindFrm::printHits);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(resultsListView, &QAbstractItemView::doubleClicked, this, [this] {
        const QModelIndex current = resultsListView->currentIndex();
        if (current.isValid())
            openHit(current.row());
    });
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [] { ShowHelp(HelpTopic); });
}

// Takes over the texts and options of the last search from the shared module. It needs the
// finished controls, so the constructor calls it last.
void TFindFrm::FormCreate()
{
    setWindowIcon(resultsModel->hitImage);
    ApplyFormColor();
    if (RichTextActionsDM) {
        const TRichTextActionsDM &module = *RichTextActionsDM;
        if (!module.SearchHistory.isEmpty())
            textComboBox->addItems(module.SearchHistory);
        // Has to follow addItems: filling an empty box selects its first item and puts that text
        // into the edit field.
        textComboBox->setEditText(module.FindText);
        searchInComboBox->setCurrentIndex(module.AllFolders ? 1 : 0);
        wholeWordsCheckBox->setChecked(module.WholeWords);
        caseSensitiveCheckBox->setChecked(module.CaseSensitive);
        regularExpressionsCheckBox->setChecked(module.RegularExpressions);
    }
    // Set directly as well, since editTextChanged does not fire when the stored text equals what
    // the box already shows.
    findButton->setEnabled(!textComboBox->currentText().trimmed().isEmpty());
    followCategoryFilter();
    ApplyLanguage();
}

void TFindFrm::ApplyFormColor()
{
    ApplyWindowColor(this);
}

void TFindFrm::ApplyLanguage()
{
    // These three texts are used after this method returns, when a search starts and ends or a
    // report is built, so they are reset to English before a translation is looked up.
    ResultsLabelText = QStringLiteral("Search results:");
    FoundCountText = QStringLiteral("Found %s record(s)");
    SearchingText = QStringLiteral("Search...");
    if (!LanguageFile()) {
        setWindowTitle(QStringLiteral("Find"));
        return;
    }
    const QString toolbars = QStringLiteral("Toolbars");
    const QString findAndReplace = QStringLiteral("Find and Replace");
    // The English caption serves both as the key and as the fallback for a missing translation.
    const auto text = [](const QString &section, const char *key) {
        return GetLanguageString(section, QLatin1String(key), QLatin1String(key));
    };
    setWindowTitle(text(toolbars, "Find"));
    findButton->setText(text(toolbars, "Find"));
    printButton->setText(text(toolbars, "Print"));
    closeButton->setText(text(QStringLiteral("Buttons"), "Close"));
    textToFindLabel->setText(AddColon(text(findAndReplace, "Text to find")));
    searchInLabel->setText(AddColon(text(findAndReplace, "Search in")));
    searchInComboBox->setItemText(0, text(QStringLiteral("Import and Export"), "Selected folder"));
    searchInComboBox->setItemText(1, text(findAndReplace, "All folders"));
    wholeWordsCheckBox->setText(text(findAndReplace, "Whole words only"));
    caseSensitiveCheckBox->setText(text(findAndReplace, "Case sensitive"));
    // The caption is borrowed from the main window's command so that both read alike; without a
    // main window the box keeps its present text.
    if (DiaryView)
        if (const QAction *filter = DiaryView->Command(QStringLiteral("dxBarButtonFilterByCategory")))
            filterByCategoryCheckBox->setText(filter->toolTip());
    regularExpressionsCheckBox->setText(text(findAndReplace, "Use regular expressions"));
    ResultsLabelText = AddColon(text(findAndReplace, "Search results"));
    const QString found = GetMessageString(QStringLiteral("Application message6"), FoundCountText);
    // A translation without the placeholder is turned down, because findEntries would have nowhere
    // to put the count.
    if (found.contains(QLatin1String("%s")))
        FoundCountText = found;
    SearchingText = AddEllipsis(text(toolbars, "Search"));
    resultsLabel->setText(ResultsLabelText);
}

// Brings the box in line with the stored filter: usable and ticked with a filter, disabled and
// unticked without one. A choice the user made in the box is overwritten by each call.
void TFindFrm::followCategoryFilter()
{
    const bool filtered = DatabasesDM && !DatabasesDM->categories.filter.isEmpty();
    filterByCategoryCheckBox->setEnabled(filtered);
    filterByCategoryCheckBox->setChecked(filtered);
}

// Collects all of the request but the folders, which FindInFolder adds. The text goes in
// untrimmed, so blanks around a word are part of the search even though the emptiness test ignores
// them.
SearchRequest TFindFrm::searchRequest() const
{
    SearchRequest request;
    request.Text = textComboBox->currentText();
    request.CaseSensitive = caseSensitiveCheckBox->isChecked();
    request.WholeWords = wholeWordsCheckBox->isChecked();
    request.RegularExpressions = regularExpressionsCheckBox->isChecked();
    if (DatabasesDM) {
        request.CanSeeAllUsersData = DatabasesDM->rights.CanSeeAllUsersData;
        request.CurrentUserID = DatabasesDM->rights.CurrentUserID;
        // Unticked, the request keeps its own CategoryFilter untouched and the stored filter is
        // left out.
        if (filterByCategoryCheckBox->isChecked())
            request.CategoryFilter = DatabasesDM->categories.filter;
    }
    return request;
}

// Called by the running search for each batch. User input is held back while the events are
// processed, so the options cannot be changed halfway; it is not lost, but delivered later.
void TFindFrm::addBatch(QList<SearchHit> &batch)
{
    resultsModel->merge(batch);
    // The rows found so far show while the search goes on.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFindFrm::findEntries()
{
    // The Enter key and the button both lead here, so the conditions are checked again rather than
    // left to the button's enabled state.
    if (m_searching || textComboBox->currentText().trimmed().isEmpty())
        return;
    // The options go to the shared module so that the next find window starts with them and
    // openHit can find the text in the editor. The history is updated before saving, so the saved
    // settings include this text.
    if (RichTextActionsDM) {
        TRichTextActionsDM &module = *RichTextActionsDM;
        module.FindText = textComboBox->currentText();
        UpdateHistoryCombo(module.SearchHistory, textComboBox);
        module.AllFolders = searchInComboBox->currentIndex() == 1;
        module.CaseSensitive = caseSensitiveCheckBox->isChecked();
        module.WholeWords = wholeWordsCheckBox->isChecked();
        module.RegularExpressions = regularExpressionsCheckBox->isChecked();
        module.SaveSearchSettings(SettingsInRegistry());
    }
    resultsModel->clear();
    printButton->setEnabled(false);
    resultsLabel->setText(SearchingText);
    // A range of 0 to 0 turns the bar into a busy indicator, as the number of hits is not known
    // beforehand.
    searchProgressBar->setRange(0, 0);
    searchProgressBar->repaint();
    QCoreApplication::processEvents();
    m_searching = true;
    findButton->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The pair 0 and -1 is what a search in all folders passes. It also serves for "Selected
    // folder" when there is no current folder or its ID is 0; a folder with ID 12 gives just "12".
    QStringList folders{QStringLiteral("0"), QStringLiteral("-1")};
    if (searchInComboBox->currentIndex() == 0) {
        const TDiaryTreeNode *folder = GetCurrentFolderNode();
        if (folder && folder->Data.ID != 0)
            folders = QStringList{QString::number(folder->Data.ID)};
    }
    const bool done = FindInFolder(folders);
    // Restored before a message can appear, so that the user does not answer it under a wait
    // cursor.
    QGuiApplication::restoreOverrideCursor();
    if (!done) {
        // The guard lives to the end of this block and so covers the whole time the message is
        // open.
        const vcl::GuardedMessageShowing showing;
        vcl::MessageBox::show(
            GetMessageString(QStringLiteral("Application message12"), QStringLiteral("Incorrect search string.")),
            vcl::MsgIcon::Warning);
    }
    m_searching = false;
    const int rows = resultsModel->rowCount();
    QString heading = FoundCountText;
    // The two characters of the placeholder are replaced by the count: "Found %s record(s)" with 3
    // rows becomes "Found 3 record(s)".
    const qsizetype at = heading.indexOf(QLatin1String("%s"));
    if (at >= 0)
        heading.replace(at, 2, QString::number(rows));
    resultsLabel->setText(heading);
    // At least 1 as the upper end, because 0 to 0 for an empty result would start the busy
    // animation again.
    searchProgressBar->setRange(0, std::max(rows, 1));
    searchProgressBar->setValue(0);
    findButton->setEnabled(!textComboBox->currentText().trimmed().isEmpty());
    printButton->setEnabled(rows > 0);
    if (rows > 0) {
        // Focus in the list takes the default mark off the Find button through eventFilter, so the
        // next Enter opens the first hit instead of repeating the search.
        const QModelIndex first = resultsModel->index(0, 0);
        resultsListView->setCurrentIndex(first);
        resultsListView->setFocus();
    }
}

// Returns false only when the search itself reports failure, which findEntries shows as an
// incorrect search string. A missing connection counts as done with no hits, so it ends with a
// count of 0 and no message.
bool TFindFrm::FindInFolder(const QStringList &folderIds)
{
    if (!DatabasesDM || !DatabasesDM->connection.diary.isConnected())
        return true;
    SearchRequest request = searchRequest();
    for (const QString &id : folderIds)
        request.FolderIds.append(id.toLongLong());
    EntrySearch search(DatabasesDM->connection.readTransaction, std::move(request));
    return search.run([this](QList<SearchHit> &batch) { addBatch(batch); });
}

// Shared end of a click on the arrow, a double click and Enter in the list. Rows outside the list
// are ignored.
void TFindFrm::openHit(int row)
{
    if (row < 0 || row >= resultsModel->rowCount())
        return;
    resultsListView->setCurrentIndex(resultsModel->index(row, 0));
    GoToRecord(QString::number(resultsModel->hits().at(row).ID));
    if (!DiaryView)
        return;
    richtext::RichEditor *editor = DiaryView->entryEditor;
    // Marks left in the editor by an earlier search are removed before the new hit is looked for.
    if (editor->tag() == SearchMarksTag)
        ClearRectMarks(editor);
    // Looks for the text kept in the module, not the one in the box, which may have been edited
    // since the search. A regular expression is skipped: the entry is opened without moving to a
    // match.
    if (!regularExpressionsCheckBox->isChecked() && RichTextActionsDM)
        FindNextInEditor(editor, RichTextActionsDM->FindText, false);
}

// Gives the row only for a point in the arrow column, else -1. With a title column 480 wide, x =
// 300 gives -1 and x = 485 gives the row under it, so a click on a title merely selects.
int TFindFrm::hitRowAt(const QPoint &viewportPos) const
{
    const QModelIndex index = resultsListView->indexAt(viewportPos);
    if (!index.isValid() || viewportPos.x() < resultsListView->header()->sectionSize(0))
        return -1;
    return index.row();
}

bool TFindFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == resultsListView) {
        // While the list has the focus, Enter belongs to the hits, so the Find button gives up its
        // default mark and gets it back when the focus leaves.
        if (event->type() == QEvent::FocusIn)
            findButton->setDefault(false);
        else if (event->type() == QEvent::FocusOut)
            findButton->setDefault(true);
        else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (resultsListView->currentIndex().isValid())
                    openHit(resultsListView->currentIndex().row());
                // Swallowed even without a current row, so that Enter in the list does not travel
                // on to the window.
                return true;
            }
        }
    } else if (watched == resultsListView->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const int row = mouse->button() == Qt::LeftButton ? hitRowAt(mouse->position().toPoint()) : -1;
            if (row >= 0) {
                openHit(row);
                // The view does not get this press; openHit has already made the row current.
                return true;
            }
        } else if (event->type() == QEvent::MouseMove) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (hitRowAt(mouse->position().toPoint()) >= 0)
                SetHandCursor(resultsListView->viewport());
            else
                resultsListView->viewport()->unsetCursor();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The window is a plain widget, and only a dialog presses its default button on Enter by itself,
// so that is done here. The default mark is off while the results list has the focus.
void TFindFrm::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (findButton->isDefault() && findButton->isEnabled()) {
            findEntries();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void TFindFrm::closeEvent(QCloseEvent *event)
{
    // A search in progress finishes first.
    if (m_searching) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    // Gone for the program from now on, though released only later.
    if (FindFrm == this) {
        // From here on ShowFindWindow can create a new window although this one still awaits
        // deletion. The destructor then sees that FindFrm is not this window and leaves the new
        // registration alone.
        UnregisterFormColor(QStringLiteral("TFindFrm"));
        FindFrm = nullptr;
    }
}

void TFindFrm::showEvent(QShowEvent *event)
{
    printButton->setEnabled(resultsModel->rowCount() > 0);
    QWidget::showEvent(event);
}

void TFindFrm::printHits()
{
    // With the report window busy nothing is built, and the hits stay listed for another try.
    if (ReportWindowBusy())
        return;
    QStringList captions;
    for (const SearchHit &hit : resultsModel->hits())
        captions.append(hit.Caption);
    richtext::RichDocument report(richtext::StyleSheet::standard());
    BuildFindReport(report, ResultsLabelText,
                    GetLanguageString(QStringLiteral("Toolbars"), QStringLiteral("Title"), QStringLiteral("Title")),
                    captions, resultsModel->hitImage.pixmap(16, 16).toImage());
    FillReportWindow(report);
}

// Writes the heading, an empty line and a table with one title row plus a row for each caption. It
// uses nothing of the find window but its arguments, so the window need not be open. Without
// captions the table consists of the title row alone.
void BuildFindReport(richtext::RichDocument &report, const QString &resultsLabelText, const QString &titleText,
                     const QStringList &captions, const QImage &hitImage)
{
    using namespace richtext;
    // Indexes into the style sheet of the report passed in, so that sheet must have styles at 2
    // and 3, besides 0 for the captions.
    constexpr int KeywordsStyle = 3;
    constexpr int SubheadingStyle = 2;
    report.addText(resultsLabelText, KeywordsStyle, 0, report.isEmpty());
    report.addText(QString(), KeywordsStyle, 0, true);
    Table table(int(captions.size()) + 1, 2);
    TableProperties &properties = table.properties();
    properties.color = Qt::white;
    properties.borderStyle = TableBorderStyle::Color;
    properties.cellBorderStyle = TableBorderStyle::Color;
    properties.borderColor = ReportGrey;
    properties.cellBorderColor = ReportGrey;
    properties.bestWidth = -100;
    properties.borderWidth = 1;
    properties.cellBorderWidth = 1;
    properties.cellPadding = 2;
    properties.borderHSpacing = properties.borderVSpacing = 0;
    properties.cellHSpacing = properties.cellVSpacing = 0;
    // Room for the 16 wide picture with a cell padding of 2 on either side: 16 + 2 * 2 = 20.
    table.cell(0, 0)->bestWidth = 20;
    const auto textCell = [](TableCell *cell, const QString &text, int style) {
        Item item = Item::makeText(text, style);
        item.newParagraph = true;
        cell->items = {item};
        cell->vAlign = CellVAlign::Middle;
    };
    textCell(table.cell(0, 1), titleText, SubheadingStyle);
    table.cell(0, 0)->color = ReportGrey;
    table.cell(0, 1)->color = ReportGrey;
    // Converted once and shared by the rows below.
    const Picture picture = Picture::fromImage(hitImage);
    // Row 0 holds the titles, so row 1 takes caption 0 and the last row takes the last caption.
    for (int row = 1; row <= captions.size(); ++row) {
        Item image = Item::makePicture(picture, hitImage.width(), hitImage.height(), VAlign::Baseline);
        image.newParagraph = true;
        table.cell(row, 0)->items = {image};
        textCell(table.cell(row, 1), captions.at(row - 1), 0);
    }
    report.addItem(Item::makeTable(table), true, 0);
}

// Opens the window, or raises the one already open. It needs a focused node in the diary tree,
// otherwise it does nothing.
void ShowFindWindow()
{
    if (!DiaryView || !DiaryView->dxTreeDiary->FocusedNode())
        return;
    if (FindFrm) {
        RaiseFindWindow();
        return;
    }
    // Nobody keeps this pointer: the constructor sets FindFrm, and the window deletes itself when
    // closed.
    auto *window = new TFindFrm;
    placeOverMainWindow(window);
    window->show();
    window->raise();
    window->activateWindow();
}

// To be called after the stored category filter changes, so that an open find window does not go
// on showing the old state. Without a window there is nothing to do, as a new one reads the filter
// itself.
void FollowCategoryFilterInFindWindow()
{
    if (FindFrm)
        FindFrm->followCategoryFilter();
}

// Returns whether there was a window to raise.
bool RaiseFindWindow()
{
    if (!FindFrm)
        return false;
    // Only the minimized bit is cleared, so a maximized window comes back maximized.
    FindFrm->setWindowState(FindFrm->windowState() & ~Qt::WindowMinimized);
    FindFrm->show();
    FindFrm->raise();
    FindFrm->activateWindow();
    return true;
}
