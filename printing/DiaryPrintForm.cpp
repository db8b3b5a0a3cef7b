/*
 * Runs the diary's print dialog, from the choice of records, dates and template to the filled
 * report window. PrintCommand() opens the template store, runs the dialog and compacts the store
 * afterwards. Showing the dialog presets its choices from the focused tree node and loads the
 * template list; the click and change handlers then keep the enabled controls in step. OK passes
 * the checks in accept() and reaches BuildReport(), which combines the choices with the three
 * parts of a template. The template editor uses the same BuildReport() for its preview, with its
 * own texts in place of the stored ones.
 */
#include "printing/DiaryPrintForm.h"

#include "database/Databases.h"
#include "platform/jet/TemplateStore.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "printing/PrintTemplates.h"
#include "printing/PrintTemplatesForm.h"
#include "printing/ReportFill.h"
#include "records/DiaryTree.h"
#include "records/DiaryTreeNode.h"
#include "records/DiaryView.h"
#include "records/RecordCounts.h"
#include "shell/ColorScheme.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Set by the constructor and cleared by the destructor; the preview hook finds the open dialog
// through it.
TDiaryPrintFrm *DiaryPrintFrm = nullptr;

namespace {
// Hands the widget back with its own type, so the constructor can create and name it within a
// single initializer.
template<class W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Today's date is set before the constructor connects dateChanged, so no handler runs for it.
QDateEdit *dateBox(const char *name)
{
    auto *edit = named(new QDateEdit, name);
    edit->setCalendarPopup(true);
    edit->setDate(QDate::currentDate());
    return edit;
}

// Empty bytes give an empty document without going through the stream loader.
richtext::RichDocument partFromStream(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    return richtext::NativeStream::load(bytes);
}
} // namespace

// The widgets are created without a parent; they become children of the dialog when their layouts
// are added to its main layout, and are deleted with it.
TDiaryPrintFrm::TDiaryPrintFrm(QWidget *parent)
    : QDialog(parent)
    , whatLabel(named(new QLabel(QStringLiteral("What do you want to print:")), "Label1"))
    , selectedRecordsRadioButton(named(new QRadioButton(QStringLiteral("Print selected records")), "cxRadioButton1"))
    , selectedFolderRadioButton(named(new QRadioButton(QStringLiteral("Print selected folder")), "cxRadioButton2"))
    , includeSubfoldersCheckBox(named(new QCheckBox(QStringLiteral("Include subfolders")), "cxCheckBox1"))
    , printFolderNameCheckBox(named(new QCheckBox(QStringLiteral("Print folder name")), "cxCheckBox2"))
    , printFromCheckBox(named(new QCheckBox(QStringLiteral("Print From:")), "cxCheckBox3"))
    , startDateEdit(dateBox("cxDateEdit1"))
    , toLabel(named(new QLabel(QStringLiteral("To:")), "Label3"))
    , endDateEdit(dateBox("cxDateEdit2"))
    , templateLabel(named(new QLabel(QStringLiteral("Report template:")), "Label4"))
    , templateComboBox(named(new QComboBox, "cxComboBox1"))
    , addButton(named(new QPushButton(QStringLiteral("Add")), "cxButton3"))
    , editButton(named(new QPushButton(QStringLiteral("Edit")), "cxButton4"))
    , deleteButton(named(new QPushButton(QStringLiteral("Delete")), "cxButton5"))
    , progressLabel(named(new QLabel(QStringLiteral("Print:")), "Label5"))
    , printProgressBar(named(new QProgressBar, "cxProgressBar1"))
    , okButton(named(new QPushButton(QStringLiteral("OK")), "cxButton1"))
    , cancelButton(named(new QPushButton(QStringLiteral("Cancel")), "cxButton2"))
{
    DiaryPrintFrm = this;
    setObjectName(QStringLiteral("DiaryPrintFrm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Print"));
    selectedRecordsRadioButton->setChecked(true);
    includeSubfoldersCheckBox->setChecked(true);
    printFolderNameCheckBox->setChecked(true);
    printProgressBar->setTextVisible(false);
    okButton->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(whatLabel);
    layout->addWidget(selectedRecordsRadioButton);
    layout->addWidget(selectedFolderRadioButton);
    layout->addWidget(includeSubfoldersCheckBox);
    layout->addWidget(printFolderNameCheckBox);
    auto *range = new QHBoxLayout;
    range->addWidget(printFromCheckBox);
    range->addWidget(startDateEdit);
    range->addWidget(toLabel);
    range->addWidget(endDateEdit);
    layout->addLayout(range);
    layout->addWidget(templateLabel);
    auto *templates = new QHBoxLayout;
    templates->addWidget(templateComboBox, 1);
    templates->addWidget(addButton);
    templates->addWidget(editButton);
    templates->addWidget(deleteButton);
    layout->addLayout(templates);
    auto *progress = new QHBoxLayout;
    progress->addWidget(progressLabel);
    progress->addWidget(printProgressBar, 1);
    layout->addLayout(progress);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    // Ties the dialog to its size hint: it cannot be resized by hand, and follows the captions
    // when ApplyLanguage() makes them longer or shorter.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // clicked comes from the user only, not from setChecked(). Code that checks a button therefore
    // has to call radioButtonClick() itself.
    connect(selectedRecordsRadioButton, &QRadioButton::clicked, this, &TDiaryPrintFrm::radioButtonClick);
    connect(selectedFolderRadioButton, &QRadioButton::clicked, this, &TDiaryPrintFrm::radioButtonClick);
    connect(printFromCheckBox, &QCheckBox::clicked, this, &TDiaryPrintFrm::radioButtonClick);
    connect(startDateEdit, &QDateEdit::dateChanged, this, [this] { dateChanged(startDateEdit); });
    connect(endDateEdit, &QDateEdit::dateChanged, this, [this] { dateChanged(endDateEdit); });
    connect(templateComboBox, &QComboBox::currentIndexChanged, this, &TDiaryPrintFrm::templateChanged);
    connect(addButton, &QPushButton::clicked, this, &TDiaryPrintFrm::addTemplate);
    connect(editButton, &QPushButton::clicked, this, &TDiaryPrintFrm::editTemplate);
    connect(deleteButton, &QPushButton::clicked, this, &TDiaryPrintFrm::deleteTemplate);
    connect(okButton, &QPushButton::clicked, this, &TDiaryPrintFrm::accept);
    connect(cancelButton, &QPushButton::clicked, this, &TDiaryPrintFrm::reject);
    ApplyFormColor();
    // The template editor opened from here previews through this dialog.
    TemplateReportPreview = [](TPrintTemplatesFrm &) {
        // Looks the dialog up through the global pointer instead of capturing it, so a late call
        // finds null and does nothing. The editor passed in is not used, as BuildReport() reads
        // PrintTemplatesFrm.
        if (DiaryPrintFrm)
            DiaryPrintFrm->BuildReport(true);
    };
}

TDiaryPrintFrm::~TDiaryPrintFrm()
{
    // If another dialog has taken over the pointer, it and the preview hook are left to that one.
    if (DiaryPrintFrm == this) {
        DiaryPrintFrm = nullptr;
        TemplateReportPreview = nullptr;
    }
}

void TDiaryPrintFrm::ApplyFormColor()
{
    ApplyWindowColor(this);
}

void TDiaryPrintFrm::ApplyLanguage()
{
    ReportCaptions = EnglishReportCaptions();
    const auto text = [](const char *section, const char *key) {
        return GetLanguageString(QLatin1String(section), QLatin1String(key), QLatin1String(key));
    };
    setWindowTitle(text("Toolbars", "Print"));
    okButton->setText(text("Buttons", "OK"));
    cancelButton->setText(text("Buttons", "Cancel"));
    addButton->setText(text("Buttons", "Add"));
    editButton->setText(text("Toolbars", "Edit"));
    deleteButton->setText(text("Toolbars", "Delete"));
    whatLabel->setText(AddColon(text("Print", "What do you want to print")));
    selectedRecordsRadioButton->setText(text("Print", "Print selected records"));
    selectedFolderRadioButton->setText(text("Print", "Print selected folder"));
    includeSubfoldersCheckBox->setText(text("Print", "Include subfolders"));
    printFolderNameCheckBox->setText(text("Print", "Print folder name"));
    printFromCheckBox->setText(AddColon(text("Print", "Print From")));
    toLabel->setText(AddColon(text("Print", "To")));
    templateLabel->setText(AddColon(text("Print", "Report template")));
    progressLabel->setText(AddColon(text("Toolbars", "Print")));
    ReportCaptions = ReportCaptionList();
    // Entries 0 and 2 take the diary's own caption. This has to follow the assignment above, which
    // replaces the whole list.
    if (DiaryView) {
        ReportCaptions[0] = DiaryView->DiaryCaption;
        ReportCaptions[2] = DiaryView->DiaryCaption;
    }
}

// The choices are preset at showing, not in the constructor, so they follow the focus and date
// that the diary view has at that moment.
void TDiaryPrintFrm::showEvent(QShowEvent *event)
{
    vcl::MessageShowing = true;
    ApplyLanguage();
    PresetPrintSelection();
    QDialog::showEvent(event);
}

void TDiaryPrintFrm::closeEvent(QCloseEvent *event)
{
    vcl::MessageShowing = false;
    QDialog::closeEvent(event);
}

// OK and Cancel end here, while closing the window arrives at closeEvent() first. Both clear the
// flag that showEvent() set, or it would stay set after the dialog is gone.
void TDiaryPrintFrm::done(int result)
{
    vcl::MessageShowing = false;
    QDialog::done(result);
}

void TDiaryPrintFrm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp(4);
        return;
    }
    // Other keys have to reach QDialog, which turns Enter into the default button and Escape into
    // a rejection.
    QDialog::keyPressEvent(event);
}

// A focused entry presets printing of selected records; a folder, or no focus at all, presets
// printing of the folder.
void TDiaryPrintFrm::PresetPrintSelection()
{
    const TDiaryTreeNode *focused = DiaryView ? DiaryView->dxTreeDiary->FocusedNode() : nullptr;
    if (focused && focused->IsEntry())
        selectedRecordsRadioButton->setChecked(true);
    else
        selectedFolderRadioButton->setChecked(true);
    // Both ends get the same day, so the range starts out as a single date, say 5 March to 5
    // March.
    const QDate day = DiaryView ? DiaryView->SelectedDate : QDate::currentDate();
    startDateEdit->setDate(day);
    endDateEdit->setDate(day);
    // Needed because setChecked() above raises no clicked signal; without it the folder options
    // would keep their earlier enabled state.
    radioButtonClick();
    FillTemplateList(0);
}

// Reloads the list and selects the template with the given ID, or the first one when it is not
// there. With IDs 3, 7 and 9, selectId 7 gives index 1 and selectId 0 gives index 0. Each item
// carries its ID as data, which the other methods read back.
void TDiaryPrintFrm::FillTemplateList(int selectId)
{
    templateComboBox->clear();
    int select = 0;
    const jet::TemplateStore &store = PrintTemplatesStore();
    if (store.isOpen()) {
        const QList<jet::TemplateListEntry> rows = store.list(0);
        for (int i = 0; i < rows.size(); ++i) {
            templateComboBox->addItem(rows.at(i).TemplateName, rows.at(i).ID);
            if (rows.at(i).ID == selectId)
                select = i;
        }
    }
    if (templateComboBox->count() > 0)
        templateComboBox->setCurrentIndex(select);
    // Called directly as well, since a list that was empty and stays empty changes no index and so
    // sends no signal.
    templateChanged();
}

// Index -1 means that there is no template: Edit, Delete and OK go off, while Add stays usable.
void TDiaryPrintFrm::templateChanged()
{
    const bool selected = templateComboBox->currentIndex() >= 0;
    editButton->setEnabled(selected);
    deleteButton->setEnabled(selected);
    okButton->setEnabled(selected);
}

// Works out every enabled state afresh from the buttons. The two dates need both the folder choice
// and the ticked range box.
void TDiaryPrintFrm::radioButtonClick()
{
    const bool folder = selectedFolderRadioButton->isChecked();
    includeSubfoldersCheckBox->setEnabled(folder);
    printFolderNameCheckBox->setEnabled(folder);
    printFromCheckBox->setEnabled(folder);
    const bool range = folder && printFromCheckBox->isChecked();
    startDateEdit->setEnabled(range);
    endDateEdit->setEnabled(range);
    // With no record to print, the choice falls back to the folder. The nested call refreshes the
    // states for it and goes no deeper, as the records button is then unchecked.
    if (selectedRecordsRadioButton->isChecked() && !CheckPrintSelection()) {
        selectedFolderRadioButton->setChecked(true);
        radioButtonClick();
    }
}

// setDate() raises the signal again, but today passes the test, so the second call ends the chain.
void TDiaryPrintFrm::dateChanged(QDateEdit *edit)
{
    // A cleared box, or one at the very start of the calendar, means today.
    if (!edit->date().isValid() || edit->date() <= QDate(1899, 12, 31))
        edit->setDate(QDate::currentDate());
}

// Fails only when selected records are wanted, the focus is on a folder and the view has no
// current entry. A focused folder passes if CurrentEntryID is set, because choices() can fall back
// on that entry.
bool TDiaryPrintFrm::CheckPrintSelection()
{
    if (!selectedRecordsRadioButton->isChecked() || !DiaryView)
        return true;
    const TDiaryTreeNode *focused = DiaryView->dxTreeDiary->FocusedNode();
    if (!focused || !focused->IsFolder() || !DiaryView->CurrentEntryID.isEmpty())
        return true;
    {
        const vcl::GuardedMessageShowing showing;
        vcl::MessageBox::show(
            GetMessageString(
                QStringLiteral("Print message1"),
                QStringLiteral("Please select a record to print or print all records in the selected folder.")),
            vcl::MsgIcon::Warning);
    }
    selectedRecordsRadioButton->setFocus();
    return false;
}

bool TDiaryPrintFrm::rangeAgrees() const
{
    if (!printFromCheckBox->isChecked())
        return true;
    // The answer is handed on unchanged, so despite the function's name, true means that the dates
    // may be used.
    return ShowDateRangeError(startDateEdit->date().startOfDay(), endDateEdit->date().startOfDay());
}

// Runs the editor modally and returns once it has closed. An ID of 0, as addTemplate() passes,
// stands for a new template.
void TDiaryPrintFrm::openTemplateEditor(int templateId)
{
    if (!CheckPrintSelection() || !rangeAgrees())
        return;
    // The result of new is not kept: the constructor is relied on to put the editor in
    // PrintTemplatesFrm, which is read next.
    if (!PrintTemplatesFrm)
        new TPrintTemplatesFrm(this);
    TPrintTemplatesFrm *editor = PrintTemplatesFrm;
    editor->ClearTemplateEditor();
    editor->TemplateOwnerID = 0;
    editor->TemplateID = templateId;
    editor->setWindowModality(Qt::ApplicationModal);
    // The editor has to outlive its closing, as TemplateSaved and TemplateID are read after the
    // loop; it is deleted by hand below.
    editor->setAttribute(Qt::WA_DeleteOnClose, false);
    editor->show();
    QEventLoop loop;
    // Sleeps until events arrive and looks again after each batch, so the method goes on as soon
    // as the editor is hidden.
    while (editor->isVisible())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    if (editor->TemplateSaved)
        FillTemplateList(editor->TemplateID);
    delete editor;
    // BuildReport() takes a non-null pointer as an open editor and then leaves the progress bar
    // alone, so it must not keep its old value.
    PrintTemplatesFrm = nullptr;
}

void TDiaryPrintFrm::addTemplate()
{
    openTemplateEditor(0);
}

void TDiaryPrintFrm::editTemplate()
{
    if (templateComboBox->currentIndex() >= 0)
        openTemplateEditor(templateComboBox->currentData().toInt());
}

// A store error is shown and leaves the list as it was. After a removal the list is reloaded and
// its first template selected.
void TDiaryPrintFrm::deleteTemplate()
{
    if (templateComboBox->currentIndex() < 0)
        return;
    jet::TemplateStore &store = PrintTemplatesStore();
    const qint64 id = templateComboBox->currentData().toLongLong();
    if (!store.find(id))
        return;
    try {
        store.remove(id);
    } catch (const jet::StoreError &error) {
        ShowPrintTemplatesError(error.message());
        return;
    }
    FillTemplateList(0);
}

// Each failed test returns before QDialog::accept(), which keeps the dialog open. The template is
// looked up again because the list may hold one that the store no longer has.
void TDiaryPrintFrm::accept()
{
    if (templateComboBox->currentIndex() < 0 || !CheckPrintSelection() || !rangeAgrees())
        return;
    if (!PrintTemplatesStore().isOpen() || !PrintTemplatesStore().find(templateComboBox->currentData().toLongLong()))
        return;
    // Comes before the dialog closes, since building reads its controls and moves its progress
    // bar.
    BuildReport(false);
    QDialog::accept();
}

// Takes a snapshot of the controls and the tree. Without a diary view, no records and no folder
// are filled in.
ReportChoices TDiaryPrintFrm::choices() const
{
    ReportChoices c;
    c.selectedRecords = selectedRecordsRadioButton->isChecked();
    c.includeSubfolders = includeSubfoldersCheckBox->isChecked();
    c.printFolderName = printFolderNameCheckBox->isChecked();
    c.useRange = printFromCheckBox->isChecked();
    c.startDate = startDateEdit->date().startOfDay();
    c.endDate = endDateEdit->date().startOfDay();
    if (!DiaryView)
        return c;
    if (QAction *manual = DiaryView->Command(QStringLiteral("dxBarButtonFManual")))
        c.manualSort = manual->isChecked();
    const TDiaryTreeNode *focused = DiaryView->dxTreeDiary->FocusedNode();
    if (c.selectedRecords) {
        // last() is thus the node selected first, and it decides. Selecting entry 12, a folder and
        // entry 15 gives 15, folder, 12: the first pick is an entry, so 15 and 12 are taken and
        // the folder is skipped. Had the folder been picked first, only the current entry would be
        // printed.
        const QList<TDiaryTreeNode *> selected = DiaryView->dxTreeDiary->SelectedNodes();
        // The selection comes last selected first.
        if (!selected.isEmpty() && !selected.last()->IsFolder()) {
            for (const TDiaryTreeNode *node : selected)
                if (!node->IsFolder())
                    c.recordIds.append(node->Data.ID);
        } else if (!DiaryView->CurrentEntryID.isEmpty()) {
            c.recordIds.append(DiaryView->CurrentEntryID.toLongLong());
        }
    } else {
        // A focused entry stands for the folder it lies in; without focus the folder is null.
        c.folder = focused && focused->IsEntry() ? focused->Parent() : focused;
    }
    return c;
}

// Builds the report from the editor's present texts for a preview, otherwise from the stored
// template. If that template is gone, it returns without showing anything.
void TDiaryPrintFrm::BuildReport(bool fromEditor)
{
    richtext::RichDocument header;
    richtext::RichDocument details;
    richtext::RichDocument footer;
    if (fromEditor && PrintTemplatesFrm) {
        header = PrintTemplatesFrm->NeutralPart(PrintTemplatesFrm->headerRichEditor);
        details = PrintTemplatesFrm->NeutralPart(PrintTemplatesFrm->detailsRichEditor);
        footer = PrintTemplatesFrm->NeutralPart(PrintTemplatesFrm->footerRichEditor);
    } else {
        const std::optional<jet::TemplateRow> row
            = PrintTemplatesStore().find(templateComboBox->currentData().toLongLong());
        if (!row)
            return;
        header = partFromStream(row->Header);
        details = partFromStream(row->Details);
        footer = partFromStream(row->Footer);
    }
    ReportBuilder builder(ReportCaptions);
    builder.Choices = choices();
    builder.ReadRecords = ReadPrintRecords;
    // Copied to a local so that the lambda holds the value itself and needs no reference to the
    // builder.
    const bool manual = builder.Choices.manualSort;
    builder.OrderRecords = [manual](const QList<qint64> &ids) { return ReadPrintOrder(ids, manual); };
    if (DiaryView) {
        // A folder without a picture of its own gets tree image 1, at 16 by 16 pixels.
        builder.FolderImage = [](const TDiaryTreeNode *node) {
            if (node->Data.Picture)
                return *node->Data.Picture;
            return DiaryView->TreeImage(1).pixmap(16, 16).toImage();
        };
    }
    builder.AttachmentImage = AttachmentImage;
    builder.MultimediaImage = MultimediaImage;
    const bool moveProgress = !PrintTemplatesFrm;
    if (moveProgress) {
        int total = 0;
        if (builder.Choices.selectedRecords)
            total = int(builder.Choices.recordIds.size());
        else
            total = CountEntriesUnderNode(builder.Choices.folder, builder.Choices.includeSubfolders,
                                          builder.Choices.useRange, builder.Choices.startDate, builder.Choices.endDate);
        // The maximum is at least 1, because a QProgressBar with the range 0 to 0 shows a busy
        // indicator instead of a position.
        printProgressBar->setRange(0, qMax(total, 1));
        printProgressBar->setValue(0);
        builder.Progress = [this](int count) {
            printProgressBar->setValue(count);
            // Paints at once; an ordinary update would wait for the event loop, to which this
            // method returns only after the report is built.
            printProgressBar->repaint();
        };
    }
    builder.BuildReport(header, details, footer);
    if (moveProgress) {
        // Ends on a full bar even when no record was counted: the maximum is then 1 and no
        // progress may have been reported.
        printProgressBar->setValue(printProgressBar->maximum());
        printProgressBar->repaint();
    }
    FillReportWindow(builder.Report, ReportCaptions, fromEditor ? ReportShowing::Modal : ReportShowing::Modeless);
}

void PrintCommand(QWidget *parent, const QImage &attachmentImage, const QImage &multimediaImage)
{
    if (ReportWindowBusy())
        return;
    if (!OpenPrintTemplates())
        return;
    auto *dialog = new TDiaryPrintFrm(parent);
    // Both images have to be in place before exec(), since OK builds the report from within it.
    dialog->AttachmentImage = attachmentImage;
    dialog->MultimediaImage = multimediaImage;
    // With WA_DeleteOnClose set, the dialog is deleted by the time exec() returns, so the pointer
    // must not be used afterwards.
    dialog->exec();
    CompactPrintTemplates();
}
