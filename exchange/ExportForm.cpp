/*
 * The modal export dialog: it gathers format, path and range, checks them, and runs the export
 * with a progress bar. It keeps two paths, a folder for entry files and a file for a new diary,
 * and the path box shows the one that fits the format. exportButtonClick makes the checks and then
 * calls ExportRecords, which sets the bar's range and either builds a new diary or writes one file
 * per entry. The position in the format list selects the exporter, so the order of that list
 * matters.
 */
#include "exchange/ExportForm.h"
#include "exchange/EntryPrefetch.h"

#include "database/Databases.h"
#include "exchange/SelectedEntries.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "records/DiaryTree.h"
#include "records/DiaryTreeNode.h"
#include "records/DiaryView.h"
#include "records/RecordCounts.h"
#include "shell/ColorScheme.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"
#include "platform/vcl/LocalZone.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

// The dialog now in existence, or null. The constructor sets it and the destructor clears it.
TExportFrm *ExportFrm = nullptr;

namespace {

// Returns the widget with its own type, so that it can be named right inside the constructor's
// initializer list.
template<class W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QDateEdit *dateBox(const char *name)
{
    auto *edit = named(new QDateEdit, name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    return edit;
}

const QString NewDiaryName = QStringLiteral("new_diary.qlrn");
const QString DiaryExtension = QStringLiteral(".qlrn");

// An empty path stays empty; adding a separator would turn it into the root folder.
QString withSeparator(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

// The folder part of a path, with a trailing separator; empty without one.
QString folderOf(const QString &path)
{
    // "/home/a/new.qlrn" gives "/home/a/", and a bare "new.qlrn" gives an empty string, which
    // exportButtonClick refuses as a path not found.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString text(const char *section, const char *key, const char *english)
{
    return GetLanguageString(QLatin1String(section), QLatin1String(key), QLatin1String(english));
}

void warn(const char *key, const char *english)
{
    const vcl::GuardedMessageShowing showing;
    vcl::MessageBox::show(GetMessageString(QLatin1String(key), QLatin1String(english)), vcl::MsgIcon::Warning);
}

} // namespace

// The result ends with a separator, as folderOf()'s does, so exportButtonClick can recognise this
// folder by comparing strings. The folder is not created here.
QString DefaultExportFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return withSeparator(QDir(documents).filePath(QStringLiteral("Quillora/Export")));
}

TExportFrm::TExportFrm(QWidget *parent)
    : QDialog(parent)
    , formatLabel(named(new QLabel(QStringLiteral("Data format:")), "Label1"))
    , formatComboBox(named(new QComboBox, "cxComboBox1"))
    , pathLabel(named(new QLabel(QStringLiteral("Path:")), "Label2"))
    , pathButtonEdit(named(new QLineEdit, "cxButtonEdit1"))
    , browseButton(new QToolButton)
    , whatLabel(named(new QLabel(QStringLiteral("What to export:")), "Label3"))
    , selectedRecordsRadioButton(named(new QRadioButton(QStringLiteral("Selected records")), "cxRadioButton1"))
    , selectedFolderRadioButton(named(new QRadioButton(QStringLiteral("Selected folder")), "cxRadioButton2"))
    , includeSubfoldersCheckBox(named(new QCheckBox(QStringLiteral("Include subfolders")), "cxCheckBox1"))
    , exportRangeCheckBox(named(new QCheckBox(QStringLiteral("Export range:")), "cxCheckBox3"))
    , startLabel(named(new QLabel(QStringLiteral("Start:")), "Label4"))
    , startDateEdit(dateBox("cxDateEdit1"))
    , endLabel(named(new QLabel(QStringLiteral("End:")), "Label5"))
    , endDateEdit(dateBox("cxDateEdit2"))
    , progressLabel(named(new QLabel(QStringLiteral("Export:")), "Label6"))
    , exportProgressBar(named(new QProgressBar, "cxProgressBar1"))
    , exportButton(named(new QPushButton(QStringLiteral("Export")), "cxButton1"))
    , cancelButton(named(new QPushButton(QStringLiteral("Cancel")), "cxButton2"))
{
    ExportFrm = this;
    setObjectName(QStringLiteral("ExportFrm"));
    // The dialog is deleted once it has been closed, so its state lasts for one showing, and no
    // pointer to it may be kept.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Export"));
    // The first three stand in the order of ExportFileFormat, to which ExportRecords casts the
    // index; the fourth, at index 3, is the new diary.
    formatComboBox->addItems({QStringLiteral("RTF files (*.RTF)"), QStringLiteral("HTML files (*.HTM)"),
                              QStringLiteral("Text files (*.TXT)"), QStringLiteral("Quillora databases (*.QLRN)")});
    formatComboBox->setCurrentIndex(0);
    browseButton->setObjectName(QStringLiteral("cxButtonEdit1Button"));
    browseButton->setText(QStringLiteral("..."));
    includeSubfoldersCheckBox->setChecked(true);
    const QDate day = DiaryView ? DiaryView->SelectedDate : QDate::currentDate();
    startDateEdit->setDate(day);
    endDateEdit->setDate(day);
    exportProgressBar->setTextVisible(false);
    // A range of 0 to 0 would make Qt show a moving busy bar; 0 to 1 with the value 0 shows an
    // empty one.
    exportProgressBar->setRange(0, 1);
    exportProgressBar->setValue(0);
    exportButton->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->addWidget(formatLabel, 0, 0);
    grid->addWidget(formatComboBox, 0, 1);
    grid->addWidget(pathLabel, 1, 0);
    auto *path = new QHBoxLayout;
    path->addWidget(pathButtonEdit, 1);
    path->addWidget(browseButton);
    grid->addLayout(path, 1, 1);
    layout->addLayout(grid);
    layout->addWidget(whatLabel);
    layout->addWidget(selectedRecordsRadioButton);
    layout->addWidget(selectedFolderRadioButton);
    layout->addWidget(includeSubfoldersCheckBox);
    auto *range = new QHBoxLayout;
    range->addWidget(exportRangeCheckBox);
    range->addWidget(startLabel);
    range->addWidget(startDateEdit);
    range->addWidget(endLabel);
    range->addWidget(endDateEdit);
    layout->addLayout(range);
    auto *progress = new QHBoxLayout;
    progress->addWidget(progressLabel);
    progress->addWidget(exportProgressBar, 1);
    layout->addLayout(progress);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(exportButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    pathButtonEdit->setMinimumWidth(360);

    connect(formatComboBox, &QComboBox::currentIndexChanged, this, &TExportFrm::formatChanged);
    // textEdited is sent for the user's typing and not for setText(), so filling the box from
    // formatChanged does not come back as an edit.
    connect(pathButtonEdit, &QLineEdit::textEdited, this, &TExportFrm::pathEdited);
    connect(browseButton, &QToolButton::clicked, this, &TExportFrm::browseButtonClick);
    // clicked is not sent when code checks a button, so code that changes the choice calls
    // radioButtonClick itself.
    connect(selectedRecordsRadioButton, &QRadioButton::clicked, this, &TExportFrm::radioButtonClick);
    connect(selectedFolderRadioButton, &QRadioButton::clicked, this, &TExportFrm::radioButtonClick);
    connect(exportRangeCheckBox, &QCheckBox::clicked, this, &TExportFrm::rangeBoxClick);
    connect(startDateEdit, &QDateEdit::dateChanged, this, [this] { dateChanged(startDateEdit); });
    connect(endDateEdit, &QDateEdit::dateChanged, this, [this] { dateChanged(endDateEdit); });
    connect(exportButton, &QPushButton::clicked, this, &TExportFrm::exportButtonClick);
    connect(cancelButton, &QPushButton::clicked, this, &TExportFrm::reject);

    // FormCreate
    ExportFolder = LastExportImportFolder.isEmpty() ? DefaultExportFolder() : withSeparator(LastExportImportFolder);
    // Both paths start in the same folder, the one last used or the default.
    NewDiaryPath = ExportFolder + NewDiaryName;
    ApplyFormColor();
}

TExportFrm::~TExportFrm()
{
    // Cleared only if it still points here, so a dialog created later keeps its place.
    if (ExportFrm == this)
        ExportFrm = nullptr;
}

void TExportFrm::ApplyFormColor()
{
    ApplyWindowColor(this);
}

void TExportFrm::ApplyLanguage()
{
    setWindowTitle(text("Toolbars", "Export", "Export"));
    exportButton->setText(text("Toolbars", "Export", "Export"));
    cancelButton->setText(text("Buttons", "Cancel", "Cancel"));
    formatLabel->setText(AddColon(text("Import and Export", "Data format", "Data format")));
    pathLabel->setText(AddColon(text("Import and Export", "Path", "Path")));
    const int index = formatComboBox->currentIndex();
    // Keeps the relabelling from running formatChanged, which would refill the path box.
    const QSignalBlocker blocker(formatComboBox);
    // The numbers in the language keys do not follow the list: positions 0 to 3 use Format4,
    // Format5, Format1 and Format6.
    formatComboBox->setItemText(0, text("Import and Export", "Format4", "RTF files") + QStringLiteral(" (*.RTF)"));
    formatComboBox->setItemText(1, text("Import and Export", "Format5", "HTML files") + QStringLiteral(" (*.HTM)"));
    formatComboBox->setItemText(2, text("Import and Export", "Format1", "Text files") + QStringLiteral(" (*.TXT)"));
    formatComboBox->setItemText(
        3, text("Import and Export", "Format6", "Quillora databases") + QStringLiteral(" (*.QLRN)"));
    formatComboBox->setCurrentIndex(index);
    whatLabel->setText(AddColon(text("Import and Export", "What to export", "What to export")));
    selectedRecordsRadioButton->setText(text("Import and Export", "Selected records", "Selected records"));
    selectedFolderRadioButton->setText(text("Import and Export", "Selected folder", "Selected folder"));
    includeSubfoldersCheckBox->setText(text("Print", "Include subfolders", "Include subfolders"));
    exportRangeCheckBox->setText(AddColon(text("Import and Export", "Export range", "Export range")));
    startLabel->setText(AddColon(text("Common", "Start", "Start")));
    endLabel->setText(AddColon(text("Common", "End", "End")));
    progressLabel->setText(AddColon(text("Toolbars", "Export", "Export")));
}

void TExportFrm::showEvent(QShowEvent *event)
{
    // Stays set until done(), for as long as the dialog is up.
    vcl::MessageShowing = true;
    ApplyLanguage();
    InitExportChoice();
    // Called directly because no index change has happened since the constructor, and the path box
    // is still empty at this point.
    formatChanged();
    QDialog::showEvent(event);
}

// accept(), reject() and closing the window all end here, so the flag set in showEvent is cleared
// whichever way the dialog is left.
void TExportFrm::done(int result)
{
    vcl::MessageShowing = false;
    QDialog::done(result);
}

void TExportFrm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp(9);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Index 3 is the diary entry of the format list. It lies past the last value of ExportFileFormat,
// so it must be handled before an index is cast to that type.
bool TExportFrm::isNewDiaryFormat() const
{
    return formatComboBox->currentIndex() == 3;
}

// Proposes the selected records if an entry has the focus in the tree, otherwise the folder, and
// sets both dates to the day shown in the diary. Without a diary view it takes the folder and
// today.
void TExportFrm::InitExportChoice()
{
    const TDiaryTreeNode *focused = DiaryView ? DiaryView->dxTreeDiary->FocusedNode() : nullptr;
    if (focused && focused->IsEntry())
        selectedRecordsRadioButton->setChecked(true);
    else
        selectedFolderRadioButton->setChecked(true);
    const QDate day = DiaryView ? DiaryView->SelectedDate : QDate::currentDate();
    startDateEdit->setDate(day);
    endDateEdit->setDate(day);
    // Checking a button in code sends no clicked signal, so the dependent boxes are brought up to
    // date here.
    radioButtonClick();
}

void TExportFrm::radioButtonClick()
{
    const bool folder = selectedFolderRadioButton->isChecked();
    // Subfolders and the date range have a meaning for a folder only.
    includeSubfoldersCheckBox->setEnabled(folder);
    exportRangeCheckBox->setEnabled(folder);
    rangeBoxClick();
    // With no record to export the choice falls back to the folder, and a second pass enables the
    // folder's boxes. It goes no deeper, because the records button is unchecked by then.
    if (selectedRecordsRadioButton->isChecked() && !CheckRecordsChoice()) {
        selectedFolderRadioButton->setChecked(true);
        radioButtonClick();
    }
}

void TExportFrm::rangeBoxClick()
{
    // The dates open only if the range box is both usable and checked, so choosing the records
    // greys them out even though the check mark remains.
    const bool range = exportRangeCheckBox->isEnabled() && exportRangeCheckBox->isChecked();
    startDateEdit->setEnabled(range);
    endDateEdit->setEnabled(range);
}

// setDate() sends the same signal and leads back here once; today's date passes the test and ends
// it.
void TExportFrm::dateChanged(QDateEdit *edit)
{
    // A box never stays without a date: an emptied one shows today.
    if (!edit->date().isValid() || edit->date() <= QDate(1899, 12, 31))
        edit->setDate(QDate::currentDate());
}

bool TExportFrm::CheckRecordsChoice()
{
    if (!selectedRecordsRadioButton->isChecked() || !DiaryView)
        return true;
    const TDiaryTreeNode *focused = DiaryView->dxTreeDiary->FocusedNode();
    // The choice is refused in one case only: a folder has the focus and no entry is current.
    // Without a focused node it is let through.
    if (!focused || !focused->IsFolder() || !DiaryView->CurrentEntryID.isEmpty())
        return true;
    warn("Export message3", "Please select a record to export or export all records in the selected folder.");
    selectedRecordsRadioButton->setFocus();
    return false;
}

void TExportFrm::formatChanged()
{
    pathButtonEdit->setText(isNewDiaryFormat() ? NewDiaryPath : ExportFolder);
}

void TExportFrm::pathEdited(const QString &path)
{
    // A typed diary path also moves the export folder, so "/d/x.qlrn" makes it "/d/" and a later
    // change to a file format starts there. In the other direction the diary path is left alone.
    if (isNewDiaryFormat()) {
        NewDiaryPath = path;
        ExportFolder = folderOf(path);
    } else {
        ExportFolder = path;
    }
    // Stored at each edit and not on export, so the folder is remembered even if the dialog is
    // cancelled.
    LastExportImportFolder = ExportFolder;
}

void TExportFrm::browseButtonClick()
{
    const vcl::GuardedMessageShowing showing;
    if (isNewDiaryFormat()) {
        if (NewDiaryPath.isEmpty())
            NewDiaryPath = DefaultExportFolder() + NewDiaryName;
        QFileDialog dialog(this, QString(), NewDiaryPath, formatComboBox->itemText(3) + QStringLiteral(" (*.qlrn)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.selectFile(NewDiaryPath);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            QString chosen = dialog.selectedFiles().constFirst();
            const QFileInfo info(chosen);
            // "diary" becomes "diary.qlrn" and "diary.txt" too: 9 characters less the 3 of the
            // suffix and its dot leave "diary". The comparison minds case, so "diary.QLRN" is
            // rewritten in lower case and, being a changed name, is not taken as confirmed.
            if (!chosen.endsWith(DiaryExtension))
                chosen = info.suffix().isEmpty()
                    ? chosen + DiaryExtension
                    : chosen.left(chosen.size() - info.suffix().size() - 1) + DiaryExtension;
            // The dialog asked about replacing the name it gave.
            if (chosen == dialog.selectedFiles().constFirst())
                m_replaceConfirmed = chosen;
            NewDiaryPath = chosen;
            pathButtonEdit->setText(NewDiaryPath);
            ExportFolder = folderOf(NewDiaryPath);
        }
    } else {
        if (ExportFolder.isEmpty())
            ExportFolder = DefaultExportFolder();
        const QString chosen
            = QFileDialog::getExistingDirectory(nullptr, QStringLiteral("Browse for Folder"), ExportFolder);
        // Empty when the user cancelled: the folder and the box stay as they are.
        if (!chosen.isEmpty()) {
            ExportFolder = withSeparator(chosen);
            pathButtonEdit->setText(ExportFolder);
        }
    }
    LastExportImportFolder = ExportFolder;
}

bool TExportFrm::isOpenDiary(const QString &path) const
{
    // With no diary open there is nothing the target could collide with.
    if (!DatabasesDM || DatabasesDM->CurrentDatabasePath.isEmpty())
        return false;
    const QString open = DatabasesDM->CurrentDatabasePath;
    if (path == open)
        return true;
    // Another spelling of the same file: a link, "..", a second hard link.
    std::error_code error;
    // Asks the file system whether both paths lead to the same file. If that cannot be answered,
    // for instance because the target does not exist yet, the target counts as another file.
    return std::filesystem::equivalent(std::filesystem::path(path.toStdString()),
                                       std::filesystem::path(open.toStdString()), error)
        && !error;
}

bool TExportFrm::confirmReplace(const QString &path)
{
    // No question for a new name, nor for exactly the path already confirmed in the save dialog. A
    // path changed by typing afterwards no longer matches and is asked about.
    if (!QFileInfo::exists(path) || path == m_replaceConfirmed)
        return true;
    QString question = GetMessageString(QStringLiteral("Database message8"),
                                        QStringLiteral("File %s already exists.\n\rDo you want to replace it?"));
    // A translation without the placeholder would not say which file is meant, so the English text
    // takes over.
    if (!question.contains(QLatin1String("%s")))
        question = QStringLiteral("File %s already exists.\n\rDo you want to replace it?");
    question.replace(QStringLiteral("%s"), QDir::toNativeSeparators(path));
    const vcl::GuardedMessageShowing showing;
    return vcl::MessageBox::show(question, vcl::MsgIcon::Warning, vcl::MsgButtons::YesNo) == vcl::MsgResult::Yes;
}

// Runs the checks in order, stops at the first that fails, and leaves the dialog open then. It
// closes only after an export that reports full success.
void TExportFrm::exportButtonClick()
{
    // Export can be started with the Enter key while a date is still being typed; interpretText()
    // takes the typed text over before the dates are read.
    for (QDateEdit *edit : {startDateEdit, endDateEdit})
        if (edit->isEnabled() && edit->hasFocus())
            edit->interpretText();
    // An empty path opens the browse dialog instead of a warning. The export does not go on by
    // itself; the user presses the button again.
    if (pathButtonEdit->text().isEmpty()) {
        browseButtonClick();
        return;
    }
    // For a new diary it is the folder that must exist, as the file itself usually does not yet.
    const QString target = isNewDiaryFormat() ? folderOf(NewDiaryPath) : ExportFolder;
    // The per-user default folder is made on its first use.
    if (target == DefaultExportFolder())
        QDir().mkpath(target);
    if (target.isEmpty() || !QFileInfo(target).isDir()) {
        warn("Export message1", "Cannot find specified path.");
        pathButtonEdit->setFocus();
        return;
    }
    if (isNewDiaryFormat()) {
        // The path ends with a separator and names a folder only, so the user is asked for a file,
        // starting from the default one.
        if (QFileInfo(NewDiaryPath).fileName().isEmpty()) {
            NewDiaryPath = DefaultExportFolder() + NewDiaryName;
            browseButtonClick();
            return;
        }
        // Comes before the question about replacing: the finished file is renamed over the target,
        // which must not be the diary being read.
        if (isOpenDiary(NewDiaryPath)) {
            warn("Export message2", "Cannot export database to itself.");
            pathButtonEdit->setFocus();
            return;
        }
        if (!confirmReplace(NewDiaryPath))
            return;
    }
    // The dates matter only for a folder with the range box checked. A false result from
    // ShowDateRangeError stops the export.
    if (selectedFolderRadioButton->isChecked() && exportRangeCheckBox->isChecked()
        && !ShowDateRangeError(startDateEdit->date().startOfDay(), endDateEdit->date().startOfDay()))
        return;
    if (!ExportRecords())
        return;
    {
        // The inner block ends the guard before accept(), which reaches done() and clears the same
        // flag.
        const vcl::GuardedMessageShowing showing;
        vcl::MessageBox::show(GetMessageString(QStringLiteral("Application message7"),
                                               QStringLiteral("Operation completed successfully.")),
                              vcl::MsgIcon::Information);
    }
    accept();
}

void TExportFrm::stepProgress(int steps)
{
    // The bar moves on by a thousandth of its range at least: each change
    // is weighed against the bar's width, which costs more than copying a
    // small row, and a thousandth is less than a pixel of it.
    m_pendingSteps += steps;
    // With a range of 20000 the bar moves after every 20 steps. Below 2000 the division gives 1 or
    // 0, so each step shows.
    if (m_pendingSteps >= qMax(1, (exportProgressBar->maximum() - exportProgressBar->minimum()) / 1000))
        flushProgress();
}

// Shows the steps still held back. ExportRecords calls it after a diary export, since the last few
// may not have reached the threshold.
void TExportFrm::flushProgress()
{
    if (m_pendingSteps == 0)
        return;
    // setValue() repaints at once whenever what the bar shows changes.
    exportProgressBar->setValue(qMin(exportProgressBar->value() + m_pendingSteps, exportProgressBar->maximum()));
    m_pendingSteps = 0;
}

bool TExportFrm::inRange(const TDiaryTreeNode *entry) const
{
    if (!exportRangeCheckBox->isChecked())
        return true;
    return entry->Data.Date >= vcl::LocalDayStart(startDateEdit->date())
        && entry->Data.Date <= vcl::LocalDayStart(endDateEdit->date());
}

// Returns true only for a complete export. Failures noted for single files make it false even
// though the other files were written.
bool TExportFrm::ExportRecords()
{
    m_failures.clear();
    if (!DiaryView || !DatabasesDM)
        return false;
    TDiaryTree &tree = *DiaryView->dxTreeDiary;
    TDiaryTreeNode *node = nullptr;
    int maximum = 1;
    if (selectedRecordsRadioButton->isChecked()) {
        maximum = qMax(1, int(tree.SelectedNodes().size()));
    } else {
        node = tree.FocusedNode();
        // If an entry has the focus, its folder is the one meant by "Selected folder".
        if (node && node->IsEntry())
            node = node->Parent();
        if (!node)
            return false;
        maximum = CountEntriesUnderNode(node, includeSubfoldersCheckBox->isChecked(), exportRangeCheckBox->isChecked(),
                                        startDateEdit->date().startOfDay(), endDateEdit->date().startOfDay());
    }
    // A new diary takes two steps for each entry, one for the copy and one in the link pass, so 40
    // entries make a range of 80. At least 1 keeps Qt from showing a busy bar when there is
    // nothing to export.
    exportProgressBar->setRange(0, qMax(1, isNewDiaryFormat() ? 2 * maximum : maximum));
    exportProgressBar->setValue(0);
    // An earlier export from the same dialog may have left steps that were never shown.
    m_pendingSteps = 0;
    if (isNewDiaryFormat()) {
        const bool done = ExportToNewDatabase(node);
        flushProgress();
        return done;
    }

    // The diary format has returned above, so the index is 0, 1 or 2 and fits the enumeration.
    const auto format = ExportFileFormat(formatComboBox->currentIndex());
    try {
        if (selectedRecordsRadioButton->isChecked())
            ExportRecordsToFiles(SelectedEntryIds(), format);
        else
            CollectFolderExportIds(node, format);
    } catch (const vcl::Exception &e) {
        if (auto *app = vcl::Application())
            app->handleException(this, e.message());
        else
            vcl::MessageBox::show(e.message(), vcl::MsgIcon::Error);
        return false;
    }
    // Fills the bar even if steps were held back or an entry on the list brought no row.
    exportProgressBar->setValue(exportProgressBar->maximum());
    // Painted at once, because a message box may follow before the next paint event is handled.
    exportProgressBar->repaint();
    if (!m_failures.isEmpty()) {
        showFailures();
        return false;
    }
    return true;
}

// Writes the entries of each folder as it reaches it; no overall list is built. The files of all
// subfolders land side by side in the one export folder, where entries of the same date are told
// apart by the number in the name.
void TExportFrm::CollectFolderExportIds(TDiaryTreeNode *folder, ExportFileFormat format)
{
    QStringList ids;
    for (int i = 0; i < folder->Count(); ++i) {
        const TDiaryTreeNode *child = folder->Item(i);
        if (child->IsEntry() && inRange(child))
            ids.append(QString::number(child->Data.ID));
    }
    if (!ids.isEmpty())
        ExportRecordsToFiles(ids, format);
    if (!includeSubfoldersCheckBox->isChecked())
        return;
    // A folder's subfolders come before its entries.
    for (int i = 0; i < folder->Count() && folder->Item(i)->IsFolder(); ++i)
        CollectFolderExportIds(folder->Item(i), format);
}

// Called once per folder, so the failures are added to those already noted; ExportRecords empties
// the list at the start.
void TExportFrm::ExportRecordsToFiles(const QStringList &ids, ExportFileFormat format)
{
    m_failures += ExportEntriesToFiles(DatabasesDM->connection.readTransaction, ids, format, ExportFolder,
                                       [this] { stepProgress(); });
}

void TExportFrm::showFailures()
{
    QStringList lines;
    for (const ExportFailure &failure : std::as_const(m_failures))
        lines.append(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(failure.file), failure.reason));
    const vcl::GuardedMessageShowing showing;
    vcl::MessageBox::show(GetMessageString(QStringLiteral("Export message4"),
                                           QStringLiteral("The export is not complete. These files could not be "
                                                          "written:"))
                              + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')),
                          vcl::MsgIcon::Warning);
}

// Shows the dialog and returns when it is closed.
void ShowExportDialog(QWidget *parent)
{
    // The constructor stores the new dialog in ExportFrm, which is why the result of new is not
    // kept here.
    if (!ExportFrm)
        new TExportFrm(parent);
    // Puts the middle of the dialog on the middle of the parent; without a visible parent the
    // position is left to Qt.
    if (parent && parent->isVisible())
        ExportFrm->move(parent->geometry().center() - ExportFrm->rect().center());
    // exec() deletes the dialog on its way out because of WA_DeleteOnClose, and the destructor
    // sets ExportFrm back to null. Nothing may use the dialog after this line.
    ExportFrm->exec();
}
