/*
 * Lets the user pick a source and a destination folder, then runs the import inside the button's
 * own handler and reports on a second page. The options page keeps the choices in SourceFolder,
 * SourceDiaryPath and DestinationFolderID, and the run reads those members, so every change of the
 * path field or the tree has to reach them. runImport checks the path, opens a diary source before
 * it leaves the options page, and hands over to the copy for the chosen format. Rows marked failed
 * collect their titles in m_failedItems, from which finishImport, together with m_cancelled, picks
 * the closing message. RunImportCommand wraps the modal dialog, pausing server events around it.
 */
#include "exchange/ImportForm.h"

#include "database/CryptKey.h"
#include "database/Databases.h"
#include "editor/Hyperlinks.h"
#include "exchange/ExportForm.h"
#include "exchange/ImportFiles.h"
#include "exchange/OldFormatImport.h"
#include "exchange/SelectedEntries.h"
#include "platform/jet/OldFormatSource.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/Color.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/Application.h"
#include "records/DiaryTree.h"
#include "records/DiaryView.h"
#include "records/Navigation.h"
#include "records/TreeLoading.h"
#include "shell/ColorScheme.h"
#include "shell/Drawing.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

// Set by the constructor and cleared by done() or the destructor, whichever comes first. The
// colour callbacks and RunImportCommand find the dialog through it.
TImportFrm *ImportFrm = nullptr;

// When set, these hooks replace the built-in handling of an old-format diary; while they are
// empty, OpenOldDatabase and ImportOldDatabase go through DatabasesDM. An opener installed alone
// must leave DatabasesDM->OldDatabase filled, because the built-in importer dereferences it.
std::function<bool(TImportFrm &dialog, const QString &path)> TImportFrm::OldDatabaseOpener;
std::function<void(TImportFrm &dialog)> TImportFrm::OldDatabaseImporter;

namespace {

// Data carried by each item of the destination tree. IdRole holds the folder's ID, which
// selectDestination and destinationChosen read back into DestinationFolderID.
constexpr int IdRole = Qt::UserRole;
constexpr int SortNoRole = Qt::UserRole + 1;
constexpr int KindRole = Qt::UserRole + 2;

// Indexed by SourceFormat, so the order must stay that of the enum: the combo box index is
// compared with DiaryFile (3) to tell a diary from a folder of files.
const char *const FormatNames[]
    = {"RTF files (*.RTF)", "HTML files (*.HTM)", "Text files (*.TXT)", "Quillora databases"};

QString message(const char *key, const char *english)
{
    return GetMessageString(QString::fromLatin1(key), QString::fromUtf8(english));
}

// The text of a language key, the English default without a language file.
QString text(const char *section, const char *key, const char *english)
{
    if (!LanguageFile())
        return QString::fromUtf8(english);
    return GetLanguageString(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromUtf8(english));
}

// The cells of the results grid: the scheme's grid or selection colours, the
// text on one line, cut with "..." to the cell's width.
class ResultCellDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the whole cell without calling the base class, so only the background and the display
    // text appear: no focus frame, icon or check mark.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect,
                          vcl::ToQColor(selected ? SchemeColors.SelectionColor : SchemeColors.GridContentColor));
        const QString text = index.data().toString();
        // State and reason cells start out empty and get their background only.
        if (text.isEmpty())
            return;
        // The text is fitted to the reduced width, not the cell's: a cell 100 pixels wide leaves
        // 94 for the text, with 3 free on each side.
        const QRect area = option.rect.adjusted(3, 0, -3, 0);
        painter->setPen(vcl::ToQColor(selected ? SchemeColors.SelectionTextColor : SchemeColors.GridContentTextColor));
        painter->setFont(option.font);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          FitTextToWidth(text, option.fontMetrics, area.width()));
    }
};

// The open local diary itself, under any spelling of its path.
bool isOpenDiary(const QString &path)
{
    // With a server connection, or with no path known, there is no local file to compare against.
    if (!DatabasesDM || DatabasesDM->IsServerConnection || DatabasesDM->CurrentDatabasePath.isEmpty())
        return false;
    // Compares the files themselves, so a symbolic link or a relative spelling of the open diary
    // still matches. The overload with an error code does not throw for a path that cannot be
    // examined; the result is then false.
    std::error_code error;
    return std::filesystem::equivalent(path.toStdString(), DatabasesDM->CurrentDatabasePath.toStdString(), error);
}

// The most names the failure message lists.
constexpr int ListedFailures = 20;

} // namespace

TImportFrm::TImportFrm(QWidget *parent)
    : TDialogForm(parent, 10, true)
{
    // Has to be set before the colour callbacks are registered below, since they reach the dialog
    // only through this global.
    ImportFrm = this;
    // The object is deleted once the dialog has closed, so a caller must not touch its pointer
    // after exec() returns.
    setAttribute(Qt::WA_DeleteOnClose);
    // Comes before all else that touches the dialog's widgets: ApplyFormColor, fillDestinationTree
    // and ApplyLanguage use pointers that are assigned only here.
    createControls();
    ApplyFormColor();
    SourceFolder = LastExportImportFolder.isEmpty() ? DefaultExportFolder() : LastExportImportFolder;
    SourceDiaryPath.clear();
    fillDestinationTree();
    // The second callback dereferences ImportFrm without a check, so the registration must end
    // wherever the global is cleared, as done() and the destructor do.
    RegisterFormColor(
        QStringLiteral("TImportFrm"), [] { return static_cast<QWidget *>(ImportFrm); },
        [] { ImportFrm->ApplyFormColor(); });
    ApplyLanguage();
    // The combo box was filled before its signal was connected, so the first format has not run
    // this handler yet. The call fills the path field and selects the default date layout.
    sourceFormatChanged();
}

TImportFrm::~TImportFrm()
{
    // False when done() has already cleared the global, or when a newer dialog has taken it over;
    // the newer dialog's registration then stays untouched.
    if (ImportFrm == this) {
        ImportFrm = nullptr;
        UnregisterFormColor(QStringLiteral("TImportFrm"));
    }
}

void TImportFrm::createControls()
{
    auto *layout = new QVBoxLayout(this);
    pageControl = Named(new QStackedWidget(this), "cxPageControl1");
    layout->addWidget(pageControl);
    optionsTabSheet = Named(new QWidget(pageControl), "cxTabSheet1");
    resultsTabSheet = Named(new QWidget(pageControl), "cxTabSheet2");
    pageControl->addWidget(optionsTabSheet);
    pageControl->addWidget(resultsTabSheet);

    auto *options = new QGridLayout(optionsTabSheet);
    headingLabel = new QLabel(QStringLiteral("Import"), optionsTabSheet);
    QFont heading = headingLabel->font();
    heading.setBold(true);
    headingLabel->setFont(heading);
    infoLabel = new QLabel(optionsTabSheet);
    infoLabel->setWordWrap(true);
    infoLabel->setMargin(6);
    sourceOptionsLabel = new QLabel(optionsTabSheet);
    sourceFormatLabel = new QLabel(optionsTabSheet);
    sourceFormatComboBox = Named(new QComboBox(optionsTabSheet), "cxComboBox1");
    pathLabel = new QLabel(optionsTabSheet);
    pathButtonEdit = Named(new QLineEdit(optionsTabSheet), "cxButtonEdit1");
    pathEllipsisButton = new QToolButton(optionsTabSheet);
    pathEllipsisButton->setText(QStringLiteral("..."));
    dateFormatLabel = new QLabel(optionsTabSheet);
    dateFormatComboBox = Named(new QComboBox(optionsTabSheet), "cxComboBox2");
    dateFormatComboBox->addItems(DateLayoutNames());
    destinationOptionsLabel = new QLabel(optionsTabSheet);
    destinationLabel = new QLabel(optionsTabSheet);
    destinationPopupEdit = Named(new QLineEdit(optionsTabSheet), "cxPopupEdit1");
    destinationPopupEdit->setReadOnly(true);
    destinationDropButton = new QToolButton(optionsTabSheet);
    destinationDropButton->setArrowType(Qt::DownArrow);

    // A popup window closes by itself when the user clicks outside it. The event filter installed
    // on it below notices every such closing and resets m_destinationOpen.
    auto *popup = new QFrame(this, Qt::Popup);
    popup->setFrameShape(QFrame::Box);
    auto *popupLayout = new QVBoxLayout(popup);
    popupLayout->setContentsMargins(1, 1, 1, 1);
    dxTreeImport = Named(new QTreeWidget(popup), "dxTreeImport");
    dxTreeImport->setHeaderHidden(true);
    dxTreeImport->setRootIsDecorated(false);
    dxTreeImport->setEditTriggers(QAbstractItemView::NoEditTriggers);
    popupLayout->addWidget(dxTreeImport);
    popup->installEventFilter(this);

    // Widgets that share a line use the same row, and the last of them advances it. The fields
    // fill rows 0 to 7, so row ends at 8, an empty row that takes the spare height.
    int row = 0;
    options->addWidget(headingLabel, row++, 0, 1, 3);
    options->addWidget(infoLabel, row++, 0, 1, 3);
    options->addWidget(sourceOptionsLabel, row++, 0, 1, 3);
    options->addWidget(sourceFormatLabel, row, 0);
    options->addWidget(sourceFormatComboBox, row++, 1, 1, 2);
    options->addWidget(pathLabel, row, 0);
    options->addWidget(pathButtonEdit, row, 1);
    options->addWidget(pathEllipsisButton, row++, 2);
    options->addWidget(dateFormatLabel, row, 0);
    options->addWidget(dateFormatComboBox, row++, 1, 1, 2);
    options->addWidget(destinationOptionsLabel, row++, 0, 1, 3);
    options->addWidget(destinationLabel, row, 0);
    options->addWidget(destinationPopupEdit, row, 1);
    options->addWidget(destinationDropButton, row++, 2);
    options->setRowStretch(row, 1);
    options->setColumnStretch(1, 1);

    auto *results = new QVBoxLayout(resultsTabSheet);
    progressLabel = new QLabel(resultsTabSheet);
    progressBar = Named(new QProgressBar(resultsTabSheet), "cxProgressBar1");
    progressBar->setTextVisible(false);
    resultsLabel = new QLabel(resultsTabSheet);
    tvResults = Named(new QTableWidget(0, 3, resultsTabSheet), "tvResults");
    tvResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvResults->setSelectionMode(QAbstractItemView::SingleSelection);
    // Row numbers returned by AddResultRow are kept and passed to SetResultState later; sorting
    // would move the rows under them.
    tvResults->setSortingEnabled(false);
    tvResults->setWordWrap(false);
    tvResults->setTextElideMode(Qt::ElideRight);
    tvResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tvResults->verticalHeader()->hide();
    tvResults->horizontalHeader()->setSectionsMovable(false);
    tvResults->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    tvResults->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    tvResults->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    tvResults->setHorizontalHeaderLabels({QStringLiteral("Title"), QStringLiteral("State"), QStringLiteral("Reason")});
    tvResults->setItemDelegate(new ResultCellDelegate(tvResults));
    for (QWidget *w : std::initializer_list<QWidget *>{progressLabel, progressBar, resultsLabel, tvResults})
        results->addWidget(w);

    importButton = Named(new QPushButton(QStringLiteral("Import"), this), "cxButton1");
    importButton->setDefault(true);
    cancelButton = Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2");
    layout->addLayout(DialogButtonRow({importButton, cancelButton}));

    hiddenEditor = Named(new richtext::RichEditor(this), "RichViewEdit1");
    hiddenEditor->hide();
    BindHyperlinks(hiddenEditor);

    // Filled before the connection below, so adding the first item does not call
    // sourceFormatChanged while the dialog is still being built.
    for (int i = 0; i < 4; ++i)
        sourceFormatComboBox->addItem(QString::fromLatin1(FormatNames[i]));
    connect(sourceFormatComboBox, &QComboBox::currentIndexChanged, this, [this] { sourceFormatChanged(); });
    connect(pathEllipsisButton, &QToolButton::clicked, this, [this] { browseSource(); });
    // textEdited fires for the user's typing but not for setText. With textChanged, each time the
    // program fills the field, pathEdited would run and overwrite SourceFolder and
    // LastExportImportFolder.
    connect(pathButtonEdit, &QLineEdit::textEdited, this, [this] { pathEdited(); });
    connect(destinationDropButton, &QToolButton::clicked, this, [this] { openDestinationTree(); });
    // This signal also comes when the program moves the current item; destinationChosen tells the
    // two apart by the open popup.
    connect(dxTreeImport, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { destinationChosen(item); });
    connect(importButton, &QPushButton::clicked, this, [this] { runImport(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { close(); });
    resize(520, 420);
}

// Runs from the constructor and again through the registered colour callback. The style sheet
// holds the colours as fixed text, so it has to be rebuilt for a changed scheme.
void TImportFrm::ApplyFormColor()
{
    TDialogForm::ApplyFormColor();
    const QColor frame = vcl::ToQColor(SchemeColors.ShapeColor);
    const QColor fill = vcl::ToQColor(SchemeColors.EditorBackgroundColor);
    infoLabel->setStyleSheet(
        QStringLiteral("QLabel { border: 1px solid %1; background: %2; }").arg(frame.name(), fill.name()));
    AdjustGridRowHeight(tvResults);
}

// Sets the English texts first and then replaces them from the language file, so the early return
// without such a file still leaves the labels filled.
void TImportFrm::ApplyLanguage()
{
    CloseText = QStringLiteral("Close");
    DoneText = QStringLiteral("Done");
    FailedText = QStringLiteral("Failed");
    AnalysingHyperlinksText = QStringLiteral("Analysing hyperlinks");
    CancelledText = QStringLiteral("Cancelled");
    infoLabel->setText(QStringLiteral("Please select source format, source path and date format in the File names "
                                      "(if you import RTF, HTML or TXT files)."));
    sourceOptionsLabel->setText(QStringLiteral("Source options:"));
    sourceFormatLabel->setText(QStringLiteral("Source format:"));
    pathLabel->setText(QStringLiteral("Path:"));
    dateFormatLabel->setText(QStringLiteral("Date Format in the File names:"));
    destinationOptionsLabel->setText(QStringLiteral("Destination options:"));
    destinationLabel->setText(QStringLiteral("Import into folder:"));
    progressLabel->setText(QStringLiteral("Import:"));
    resultsLabel->setText(QStringLiteral("Results:"));
    if (!LanguageFile())
        return;
    // One translated word serves the window title, the button and the heading, and with a colon
    // the progress label.
    const QString import = text("Toolbars", "Import", "Import");
    setWindowTitle(import);
    importButton->setText(import);
    headingLabel->setText(import);
    progressLabel->setText(AddColon(import));
    cancelButton->setText(text("Buttons", "Cancel", "Cancel"));
    CloseText = text("Buttons", "Close", "Close");
    DoneText = text("Import and Export", "Done", "Done");
    FailedText = text("Import and Export", "Failed", "Failed");
    AnalysingHyperlinksText = text("Import and Export", "Analysing hyperlinks", "Analysing hyperlinks");
    CancelledText = text("Import and Export", "Cancelled", "Cancelled");
    sourceOptionsLabel->setText(AddColon(text("Import and Export", "Source options", "Source options")));
    sourceFormatLabel->setText(AddColon(text("Import and Export", "Source format", "Source format")));
    pathLabel->setText(AddColon(text("Import and Export", "Path", "Path")));
    dateFormatLabel->setText(
        AddColon(text("Import and Export", "Date Format in the File names", "Date Format in the File names")));
    destinationOptionsLabel->setText(AddColon(text("Import and Export", "Destination options", "Destination options")));
    destinationLabel->setText(AddColon(text("Import and Export", "Import into folder", "Import into folder")));
    infoLabel->setText(text("Import and Export", "Import text",
                            "Please select source format, source path and date format in the File names (if you "
                            "import RTF, HTML or TXT files)."));
    resultsLabel->setText(AddColon(text("Import and Export", "Results", "Results")));
    // Relabelling must not look like a change of format: sourceFormatChanged would put the date
    // layout back to its default and refill the path field. Hence the blocked signals and the
    // restored index.
    const int format = sourceFormatComboBox->currentIndex();
    const QSignalBlocker blocker(sourceFormatComboBox);
    sourceFormatComboBox->setItemText(0,
                                      text("Import and Export", "Format4", "RTF files") + QStringLiteral(" (*.RTF)"));
    sourceFormatComboBox->setItemText(1,
                                      text("Import and Export", "Format5", "HTML files") + QStringLiteral(" (*.HTM)"));
    // The number in a language key is not the combo box index: text files sit at index 2 but use
    // Format1.
    sourceFormatComboBox->setItemText(2,
                                      text("Import and Export", "Format1", "Text files") + QStringLiteral(" (*.TXT)"));
    sourceFormatComboBox->setItemText(3, text("Import and Export", "Format6", "Quillora databases"));
    sourceFormatComboBox->setCurrentIndex(format);
    tvResults->setHorizontalHeaderLabels(
        {text("Toolbars", "Title", "Title"), text("Databases", "State", "State"), text("Common", "Reason", "Reason")});
}

void TImportFrm::ActivateFirstPage()
{
    pageControl->setCurrentWidget(optionsTabSheet);
}

void TImportFrm::showEvent(QShowEvent *event)
{
    vcl::MessageShowing = true;
    TDialogForm::showEvent(event);
}

// Closing by button, Escape or window frame ends up here, ahead of the destructor. Clearing the
// global at this point means a dialog that is closed but not yet destroyed is not found again.
void TImportFrm::done(int result)
{
    if (ImportFrm == this) {
        ImportFrm = nullptr;
        UnregisterFormColor(QStringLiteral("TImportFrm"));
    }
    TDialogForm::done(result);
}

// Without a loaded diary tree the list stays empty, selectDestination gets null and
// DestinationFolderID keeps its value, 0 in a new dialog. Otherwise the root becomes the default
// destination.
void TImportFrm::fillDestinationTree()
{
    dxTreeImport->clear();
    if (DiaryView && DiaryView->dxTreeDiary->Root())
        CopyNodeBranch(nullptr, DiaryView->dxTreeDiary->Root());
    dxTreeImport->expandAll();
    selectDestination(dxTreeImport->topLevelItem(0));
}

// Copies the node and then, by recursion, the folders below it. A null parent makes a top-level
// item, which fillDestinationTree uses for the root.
void TImportFrm::CopyNodeBranch(QTreeWidgetItem *parent, const TDiaryTreeNode *source)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(dxTreeImport);
    item->setText(0, ShownTitle(source->Caption));
    // A folder's own picture is used only when its image index is negative and a picture exists;
    // in the other cases the icon comes from the main tree's images.
    if (DiaryView)
        item->setIcon(0,
                      source->ImageIndex >= 0 || !source->Data.Picture
                          ? DiaryView->TreeImage(source->ImageIndex)
                          : QIcon(QPixmap::fromImage(*source->Data.Picture)));
    item->setData(0, IdRole, source->Data.ID);
    item->setData(0, SortNoRole, source->Data.SortNo);
    item->setData(0, KindRole, source->Data.Kind);
    // Folders only: the main tree lists a folder's subfolders before its
    // entries, and in the order its sort buttons give ("Deleted Items" last).
    QList<const TDiaryTreeNode *> folders;
    // Ends at the first child that is not a folder. This relies on folders standing first: one
    // placed after an entry would be left out with its whole branch.
    for (int i = 0; i < source->Count() && source->Item(i)->IsFolder(); ++i)
        folders << source->Item(i);
    // Stable, so folders that compare as equal keep the order they have in the main tree.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const TDiaryTreeNode *a, const TDiaryTreeNode *b) { return CompareImportFolders(a, b) < 0; });
    for (const TDiaryTreeNode *folder : std::as_const(folders))
        CopyNodeBranch(item, folder);
}

int TImportFrm::CompareImportFolders(const TDiaryTreeNode *node1, const TDiaryTreeNode *node2)
{
    if (!node1 || !node2 || node1->IsEntry() || node2->IsEntry())
        return 0;
    // A negative ID sorts behind the others: IDs 5 and -1 give -1, the same pair swapped gives 1.
    // Two negative IDs give 1 either way, which the sort's "< 0" test reads as "not before", so
    // they keep their order.
    if (node1->Data.ID < 0 || node2->Data.ID < 0)
        return node1->Data.ID >= 0 ? -1 : 1;
    return DiaryView ? DiaryView->CompareDiaryNodes(node1, node2) : 0;
}

// Sets the current item, DestinationFolderID and the shown text together, for choices made by the
// program. Signals are blocked because destinationChosen handles only picks made in the open
// popup. A null item changes nothing.
void TImportFrm::selectDestination(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QSignalBlocker blocker(dxTreeImport);
    dxTreeImport->setCurrentItem(item);
    DestinationFolderID = item->data(0, IdRole).toLongLong();
    destinationPopupEdit->setText(item->text(0));
}

// Enables the fields that apply to the format and refills the path field from the matching member.
// Choosing a diary also moves the destination to the root, and it stays there when the user
// switches back to files.
void TImportFrm::sourceFormatChanged()
{
    const bool diary = sourceFormatComboBox->currentIndex() == DiaryFile;
    for (QWidget *w : std::initializer_list<QWidget *>{dateFormatLabel, dateFormatComboBox, destinationLabel,
                                                       destinationPopupEdit, destinationDropButton})
        w->setEnabled(!diary);
    if (diary) {
        dateFormatComboBox->setCurrentIndex(-1);
        selectDestination(dxTreeImport->topLevelItem(0));
        pathButtonEdit->setText(SourceDiaryPath);
    } else {
        // Layout 1 is "YYYY-MM-DD". A switch between RTF, HTML and text passes here too and so
        // drops a layout the user chose before.
        dateFormatComboBox->setCurrentIndex(1);
        pathButtonEdit->setText(SourceFolder);
    }
}

// Gives the folder with a trailing slash: "/data/old.qlrv" becomes "/data/". A relative path is
// resolved against the current directory.
QString TImportFrm::DiaryPathFolder(const QString &path) const
{
    return QFileInfo(path).absolutePath() + QLatin1Char('/');
}

// Keeps the members in step with each keystroke, as runImport reads them and not the field. A
// typed diary path moves SourceFolder as well, so the file formats then start from that diary's
// folder.
void TImportFrm::pathEdited()
{
    if (sourceFormatComboBox->currentIndex() == DiaryFile) {
        SourceDiaryPath = pathButtonEdit->text();
        SourceFolder = DiaryPathFolder(SourceDiaryPath);
    } else {
        SourceFolder = pathButtonEdit->text();
    }
    // Shared beyond this dialog: the next one starts from this folder.
    LastExportImportFolder = SourceFolder;
}

// A cancelled file dialog returns an empty string and leaves the earlier choice in place. The
// members are set here directly because setText does not trigger pathEdited.
void TImportFrm::browseSource()
{
    if (sourceFormatComboBox->currentIndex() == DiaryFile) {
        const QString filter = QString::fromLatin1(FormatNames[DiaryFile]) + QStringLiteral(" (*.qlrv *.qlrn)");
        const QString chosen = QFileDialog::getOpenFileName(this, windowTitle(), SourceDiaryPath, filter);
        if (!chosen.isEmpty()) {
            SourceDiaryPath = chosen;
            pathButtonEdit->setText(chosen);
            SourceFolder = DiaryPathFolder(chosen);
        }
    } else {
        if (SourceFolder.isEmpty())
            SourceFolder = DefaultExportFolder();
        const QString chosen
            = QFileDialog::getExistingDirectory(this, QStringLiteral("Browse for Folder"), SourceFolder);
        if (!chosen.isEmpty()) {
            SourceFolder = chosen;
            pathButtonEdit->setText(chosen);
        }
    }
    LastExportImportFolder = SourceFolder;
}

void TImportFrm::openDestinationTree()
{
    QWidget *popup = dxTreeImport->parentWidget();
    popup->resize(std::max(destinationPopupEdit->width(), 200), 240);
    // The popup is a window of its own, so the point just below the edit field has to be converted
    // to screen coordinates.
    popup->move(destinationPopupEdit->mapToGlobal(QPoint(0, destinationPopupEdit->height())));
    // From here until the popup hides, a change of the current tree item counts as the user's
    // choice.
    m_destinationOpen = true;
    popup->show();
}

// Only observes the event and passes it on. Hide arrives both when a folder was picked and when
// the popup was dismissed, so the flag cannot stay set.
bool TImportFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == dxTreeImport->parentWidget() && event->type() == QEvent::Hide)
        m_destinationOpen = false;
    return TDialogForm::eventFilter(watched, event);
}

// Takes over the folder and closes the popup. Any change of the current item does this, by mouse
// or by arrow key.
void TImportFrm::destinationChosen(QTreeWidgetItem *item)
{
    if (!m_destinationOpen || !item || !dxTreeImport->isVisible())
        return;
    DestinationFolderID = item->data(0, IdRole).toLongLong();
    destinationPopupEdit->setText(item->text(0));
    dxTreeImport->parentWidget()->hide();
}

int TImportFrm::AddResultRow(const QString &title)
{
    const int row = tvResults->rowCount();
    tvResults->insertRow(row);
    tvResults->setItem(row, 0, new QTableWidgetItem(title));
    // The state and reason cells are created at once, since SetResultState writes to the state
    // cell without checking for null.
    tvResults->setItem(row, 1, new QTableWidgetItem());
    tvResults->setItem(row, 2, new QTableWidgetItem());
    tvResults->setCurrentCell(row, 0);
    tvResults->scrollToItem(tvResults->item(row, 0));
    // The import occupies the button's handler, so the event loop is not free to draw; repaint()
    // shows the row immediately instead of queuing an update.
    tvResults->repaint();
    return row;
}

// Writes the state, and puts the reason in the third column and in every cell's tooltip, where a
// text cut to the column width can be read in full. An index outside the table is ignored.
void TImportFrm::SetResultState(int row, bool done, const QString &reason)
{
    if (row < 0 || row >= tvResults->rowCount())
        return;
    tvResults->item(row, 1)->setText(done ? DoneText : FailedText);
    const QString &shown = reason;
    for (int column = 0; column < tvResults->columnCount(); ++column)
        if (QTableWidgetItem *cell = tvResults->item(row, column))
            cell->setToolTip(shown);
    if (QTableWidgetItem *cell = tvResults->item(row, 2))
        cell->setText(shown);
    // The title goes into the list finishImport shows, once per call: marking the same row failed
    // twice would list it twice.
    if (!done)
        m_failedItems << tvResults->item(row, 0)->text();
    tvResults->repaint();
}

void TImportFrm::StepProgress()
{
    // QProgressBar ignores a value above its maximum, so the step is capped; further steps simply
    // leave a full bar.
    progressBar->setValue(std::min(progressBar->value() + 1, progressBar->maximum()));
    progressBar->repaint();
}

void TImportFrm::showResultsPage()
{
    pageControl->setCurrentWidget(resultsTabSheet);
    importButton->hide();
    cancelButton->setText(CloseText);
    // Lets the changed page and buttons be drawn before the long work starts in this same handler.
    QApplication::processEvents();
}

// A vcl::Exception from the built-in opener becomes a message and false. runImport then returns
// while the options page is still showing, so another path can be tried.
bool TImportFrm::OpenOldDatabase(const QString &path)
{
    if (OldDatabaseOpener)
        return OldDatabaseOpener(*this, path);
    try {
        return DatabasesDM->OpenOldDatabase(path);
    } catch (const vcl::Exception &e) {
        vcl::MessageBox::show(e.message(), vcl::MsgIcon::Error);
        return false;
    }
}

void TImportFrm::ImportOldDatabase()
{
    // The hook takes over everything below, including the closing of the old database, because the
    // function returns before CloseOldDatabase.
    if (OldDatabaseImporter) {
        OldDatabaseImporter(*this);
        return;
    }
    // Index of the row for the step in progress. The callback below captures it by reference and
    // changes it, so the later state calls and the error handler mark whichever step is current.
    int row = AddResultRow(QFileInfo(SourceDiaryPath).fileName());
    try {
        jet::OldFormatSource &source = *DatabasesDM->OldDatabase;
        const OldFormatInfo info = ProbeOldDatabase(source);
        // Twice the probed row count: 150 rows give a range of 0 to 300, and each progress call
        // advances it by one.
        progressBar->setRange(0, 2 * info.RowCount);
        progressBar->setValue(0);
        OldDatabaseCopy copy;
        copy.appendToExisting = true;
        copy.progress = [this] { StepProgress(); };
        // Marks the first row done and opens a second for the link pass. An error after this point
        // fails the link row and leaves the file's row as done.
        copy.linksStarted = [&] {
            SetResultState(row, true);
            row = AddResultRow(AnalysingHyperlinksText);
        };
        const OldCopyResult result = CopyOldDatabase(source, info, copy);
        // The step counts as done only without link failures. Two failures in the link pass give
        // three failed rows: the step's own and one for each entry.
        SetResultState(row, result.linkFailures.isEmpty());
        for (const EntryLinkFailure &failure : result.linkFailures)
            SetResultState(AddResultRow(EntryLinkFailureCaption(failure)), false);
    } catch (const vcl::Exception &e) {
        SetResultState(row, false);
        // Undoes what is still uncommitted in the receiving diary. This happens before the message
        // box, so no transaction stays open while it waits for the user.
        DiaryConnection &c = DatabasesDM->connection;
        for (fb::Transaction *t : {&c.diaryTransaction, &c.attachmentsTransaction})
            if (t->isActive())
                t->rollback();
        vcl::MessageBox::show(e.message(), vcl::MsgIcon::Error);
    }
    // Reached after success and after a handled vcl::Exception alike, so the source does not stay
    // attached after either.
    DatabasesDM->CloseOldDatabase();
}

void TImportFrm::runImport()
{
    const int format = sourceFormatComboBox->currentIndex();
    // An empty path opens the file or folder dialog and ends the click; the import starts only
    // when the button is pressed again.
    if (pathButtonEdit->text().isEmpty()) {
        browseSource();
        return;
    }
    // isFile() is false for a missing path and for a directory. Returning here keeps the options
    // page open with the focus on the path.
    if (format == DiaryFile && !QFileInfo(SourceDiaryPath).isFile()) {
        vcl::MessageBox::show(message("Application message2", "File not found."), vcl::MsgIcon::Warning);
        pathButtonEdit->setFocus();
        return;
    }
    if (format != DiaryFile && !QFileInfo(SourceFolder).isDir()) {
        vcl::MessageBox::show(message("Export message1", "Cannot find specified path."), vcl::MsgIcon::Warning);
        pathButtonEdit->setFocus();
        return;
    }
    // Results of an earlier run must not reach the closing message of this one.
    m_failedItems.clear();
    m_cancelled = false;
    if (format == DiaryFile) {
        // The old format by its extension exactly as written.
        const bool oldFormat = SourceDiaryPath.endsWith(QLatin1String(".qlrv"));
        // Copying a diary into itself would read back the rows it writes.
        if (!oldFormat && isOpenDiary(SourceDiaryPath)) {
            vcl::MessageBox::show(message("Import message3",
                                          "This diary is open in the program. Choose another "
                                          "diary to import."),
                                  vcl::MsgIcon::Warning);
            pathButtonEdit->setFocus();
            return;
        }
        // Opened before the results page appears, so a refused source leaves the options as they
        // were and finishImport is not called.
        if (!(oldFormat ? OpenOldDatabase(SourceDiaryPath) : OpenSourceDatabase(SourceDiaryPath)))
            return;
        showResultsPage();
        if (oldFormat)
            ImportOldDatabase();
        else
            ImportDiaryDatabase();
    } else {
        showResultsPage();
        // The recycle-bin state is looked up once from the destination folder and holds for all
        // files of the run.
        ImportFiles(IsInRecycleBin(FindTreeNodeById(QString::number(DestinationFolderID))));
        // The program is ending (its diary is closed already): nothing more to show.
        if (vcl::Application() && vcl::Application()->terminated())
            return;
    }
    // Success, failure and cancel all come through here; which message appears depends on
    // m_cancelled and m_failedItems.
    finishImport();
}

void TImportFrm::finishImport()
{
    // Without a current folder the ID "0" is passed.
    const TDiaryTreeNode *current = GetCurrentFolderNode();
    LoadDiaryTree(current ? QString::number(current->Data.ID) : QStringLiteral("0"),
                  QString::number(DestinationFolderID));
    // The bar is filled even after a failure or a cancel, and goes back to 0 once the message has
    // been closed.
    progressBar->setValue(progressBar->maximum());
    progressBar->repaint();
    // Tested before the failures, and it takes the last title in m_failedItems as the cancelled
    // file. value() gives an empty string instead of reading out of range when the list is empty.
    if (m_cancelled) {
        vcl::MessageBox::show(message("Import message5",
                                      "The import was cancelled. Nothing of \"%1\" was stored; the files "
                                      "before it were imported.")
                                  .arg(m_failedItems.value(m_failedItems.size() - 1)),
                              vcl::MsgIcon::Information);
    } else if (m_failedItems.isEmpty()) {
        vcl::MessageBox::show(message("Application message7", "Operation completed successfully."),
                              vcl::MsgIcon::Information);
    } else {
        // With 25 failures the message lists 20 names and "..."; with exactly 20 it lists them all
        // without the dots.
        QStringList listed = m_failedItems.mid(0, ListedFailures);
        if (m_failedItems.size() > ListedFailures)
            listed << QStringLiteral("...");
        vcl::MessageBox::show(message("Import message1", "The import did not complete. These items failed:")
                                  + QLatin1Char('\n') + listed.join(QLatin1Char('\n')),
                              vcl::MsgIcon::Warning);
    }
    progressBar->setValue(0);
    progressBar->repaint();
}

void RunImportCommand(QWidget *mainWindow)
{
    if (!DatabasesDM || !DatabasesDM->connection.diary.isConnected())
        return;
    // Read once before the dialog opens, so the events are started again exactly when they were
    // stopped.
    const bool server = DatabasesDM->IsServerConnection;
    if (server)
        DatabasesDM->StopServerEvents();
    TImportFrm *dialog = ImportFrm ? ImportFrm : new TImportFrm(mainWindow);
    PlaceDialog(dialog, mainWindow);
    dialog->ActivateFirstPage();
    // Blocks until the dialog closes and, with WA_DeleteOnClose set, deletes it; the pointer is
    // not valid after this line.
    dialog->exec();
    // Also for a local diary: later attachments of the open diary (backups,
    // checks) need its key again.
    HandCryptKeyToClient(DatabasesDM->CryptKey);
    // Follows the return of the key, so event handling resumes only after the client has the open
    // diary's key again.
    if (server)
        DatabasesDM->StartServerEvents();
}
