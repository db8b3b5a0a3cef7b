/*
 * Runs the attachments sheet of the main window: it lays out the list, the command buttons and a
 * folding details panel, and turns clicks, keys, drops and lost focus into calls of the record
 * functions. Input arrives through signals or through eventFilter, which passes it on according to
 * the widget it came from. The commands work on the list's selection, and those that change data
 * first ask canChangeData. The panel's state is shared with the window: the header's Tag is 1
 * while folded, AttachmentsHeight holds the open height, and m_detailsHeight the height asked for
 * now.
 */
#include "mainwindow/AttachmentsPage.h"

#include "database/Databases.h"
#include "editor/RichTextActions.h"
#include "mainwindow/MainForm.h"
#include "platform/widgets/DrawGrid.h"
#include "platform/widgets/DrawPanel.h"
#include "records/AttachmentLists.h"
#include "records/AttachmentStore.h"
#include "records/OpenEntry.h"

#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The parent owns the button, so the page keeps only a pointer to it. Name and caption are read as
// Latin-1.
QPushButton *button(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(QLatin1String(caption), parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Without a parent the panel has no owner yet; the list and details panels get theirs when the
// constructor adds them to the splitter.
TMyDrawPanel *drawPanel(const char *name, QWidget *parent = nullptr)
{
    auto *panel = new TMyDrawPanel(parent);
    panel->setObjectName(QLatin1String(name));
    panel->SetBorders(false);
    return panel;
}

// The local files among what was dragged, with their whole paths.
QStringList droppedPaths(const QMimeData *data)
{
    QStringList paths;
    // Null data and drags without URLs, such as plain text, give an empty list, which dragEvent
    // takes as a refusal.
    if (!data || !data->hasUrls())
        return paths;
    // Each URL is tested by itself, so a drag that mixes web addresses and files still yields its
    // local files.
    for (const QUrl &url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(url.toLocalFile());
    return paths;
}

// The memo's lines as a list: none for an empty memo, and a last line
// break starts no line of its own.
QStringList memoLines(const QPlainTextEdit *memo)
{
    const QString text = memo->toPlainText();
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    // A text of two lines that ends with a break splits into three strings, and the empty third is
    // dropped. A memo holding just one line break splits into two empty strings and keeps one, so
    // it still differs from an empty memo.
    if (lines.size() > 1 && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

TDetailsSplitter::TDetailsSplitter(QWidget *parent)
    : QSplitter(Qt::Vertical, parent)
{
    // With opaque resizing splitterMoved would come at each mouse step, and detailsSplitterMoved
    // could fold the panel in the middle of a drag.
    setOpaqueResize(false);
    setChildrenCollapsible(false);
    setHandleWidth(TAttachmentsPage::SplitterHeight);
}

// The order of the steps matters. The sheet's layout must exist before createButtons adds its row
// to it, both panels before the splitter takes them, and the buttons and panels before
// UpdateAttachmentButtons touches them. The page is a child of the window and holds a reference to
// it, so it cannot outlive it.
TAttachmentsPage::TAttachmentsPage(TMainFrm &window)
    : QObject(&window)
    , m_window(window)
    , m_detailsHeight(window.AttachmentsHeight)
{
    QWidget *sheet = m_window.attachmentsTabSheet;
    auto *page = new QVBoxLayout(sheet);
    page->setContentsMargins(4, 4, 4, 4);
    page->setSpacing(4);
    createButtons(sheet);
    listAreaDrawPanel = drawPanel("MyDrawPanel13", sheet);
    listDrawPanel = drawPanel("MyDrawPanel17");
    listDrawPanel->setMinimumHeight(ListMinHeight);
    auto *list = new QVBoxLayout(listDrawPanel);
    list->setContentsMargins(0, 0, 0, 0);
    list->addWidget(m_window.attachmentsListView);
    createDetailsPanel();
    detailsSplitter = new TDetailsSplitter(listAreaDrawPanel);
    detailsSplitter->setObjectName(QStringLiteral("Splitter4"));
    detailsSplitter->addWidget(listDrawPanel);
    detailsSplitter->addWidget(detailsDrawPanel);
    // All extra height goes to the list when the window grows; the panel keeps its own.
    detailsSplitter->setStretchFactor(0, 1);
    detailsSplitter->setStretchFactor(1, 0);
    auto *area = new QVBoxLayout(listAreaDrawPanel);
    area->setContentsMargins(0, 0, 0, 0);
    area->addWidget(detailsSplitter);
    page->addWidget(listAreaDrawPanel, 1);
    listAreaDrawPanel->installEventFilter(this);
    connect(detailsSplitter, &QSplitter::splitterMoved, this, [this] { detailsSplitterMoved(); });
    connectList();
    connectInfoBoxes(m_window.attachmentNameEdit, m_window.attachmentDescriptionMemo);
    connectInfoBoxes(m_window.recordingNameEdit, m_window.recordingDescriptionMemo);
    // Hidden explicitly, so that isHidden() tells the panel's own state from the start;
    // UpdateAttachmentButtons compares it with the selection.
    detailsDrawPanel->hide();
    UpdateAttachmentButtons();
}

void TAttachmentsPage::createButtons(QWidget *sheet)
{
    attachFileButton = button(sheet, "cxButton7", "Attach File");
    openButton = button(sheet, "cxButton8", "Open");
    saveAsButton = button(sheet, "cxButton9", "Save As");
    deleteButton = button(sheet, "cxButton10", "Delete");
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton *b : {attachFileButton, openButton, saveAsButton, deleteButton})
        row->addWidget(b);
    // The cast relies on the constructor having given the sheet a QVBoxLayout.
    static_cast<QVBoxLayout *>(sheet->layout())->addLayout(row);
    connect(attachFileButton, &QPushButton::clicked, this, [this] { attachFile(); });
    connect(openButton, &QPushButton::clicked, this, [this] { openAttachment(); });
    connect(saveAsButton, &QPushButton::clicked, this, [this] { saveAttachmentAs(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { deleteAttachment(); });
}

// The header across the top, below it the name and the description; the
// memo keeps the same margin below as at its right.
void TAttachmentsPage::createDetailsPanel()
{
    detailsDrawPanel = drawPanel("MyDrawPanel16");
    // The minimum is the header alone, which lets the panel shrink to its folded height.
    detailsDrawPanel->setMinimumHeight(HeaderHeight);
    widgets::PaintBox *header = m_window.attachmentDetailsPaintBox;
    header->setParent(detailsDrawPanel);
    header->OnClick = [this](widgets::PaintBox *) { detailsHeaderClick(); };
    // The record functions write the selected file's details line into the
    // header's tool tip; the header paints it as its caption.
    header->installEventFilter(this);
    nameLabel = new QLabel(QStringLiteral("Name:"), detailsDrawPanel);
    nameLabel->setObjectName(QStringLiteral("cxLabel2"));
    descriptionLabel = new QLabel(QStringLiteral("Description:"), detailsDrawPanel);
    descriptionLabel->setObjectName(QStringLiteral("cxLabel3"));
    QLineEdit *name = m_window.attachmentNameEdit;
    QPlainTextEdit *memo = m_window.attachmentDescriptionMemo;
    // The window made these boxes; the panel takes them over as children, so they show and hide
    // with it.
    name->setParent(detailsDrawPanel);
    memo->setParent(detailsDrawPanel);
    nameLabel->setBuddy(name);
    descriptionLabel->setBuddy(memo);
    auto *panel = new QVBoxLayout(detailsDrawPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    panel->addWidget(header);
    auto *boxes = new QGridLayout;
    constexpr int Margin = 8;
    boxes->setContentsMargins(Margin, 6, Margin, Margin);
    boxes->setHorizontalSpacing(6);
    boxes->setVerticalSpacing(4);
    boxes->addWidget(nameLabel, 0, 0);
    boxes->addWidget(name, 0, 1);
    boxes->addWidget(descriptionLabel, 1, 0, Qt::AlignTop);
    boxes->addWidget(memo, 1, 1);
    boxes->setRowStretch(1, 1);
    boxes->setColumnStretch(1, 1);
    panel->addLayout(boxes, 1);
    panel->addStretch(0);
}

void TAttachmentsPage::connectList()
{
    QListWidget *list = m_window.attachmentsListView;
    // Both objects need the filter: key presses go to the list itself, while mouse and drag events
    // over the items go to its viewport.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    connect(list, &QListWidget::itemSelectionChanged, this, [this] { UpdateAttachmentButtons(); });
    // A click on an item that is selected already changes no selection, so the state is refreshed
    // on clicks as well.
    connect(list, &QListWidget::itemClicked, this, [this] { UpdateAttachmentButtons(); });
}

void TAttachmentsPage::connectInfoBoxes(QLineEdit *name, QPlainTextEdit *description)
{
    // Each posts its value when it loses the focus; the name also on Return.
    name->installEventFilter(this);
    description->installEventFilter(this);
    connect(name, &QLineEdit::returnPressed, this, [this, name] { postPendingInfo(name); });
}

bool TAttachmentsPage::canChangeData() const
{
    // While there is no database module the answer is no, which leaves the page read-only.
    return DatabasesDM && DatabasesDM->rights.CanChangeData;
}

bool TAttachmentsPage::hasSelection() const
{
    return !m_window.attachmentsListView->selectedItems().isEmpty();
}

qint64 TAttachmentsPage::selectedId() const
{
    // 0 stands for "nothing selected"; the callers test for it before they act.
    return hasSelection() ? SelectedAttachmentId(m_window.attachmentsListView) : 0;
}

void TAttachmentsPage::UpdateAttachmentButtons()
{
    const bool selected = hasSelection();
    const bool mayChange = canChangeData();
    openButton->setEnabled(selected);
    saveAsButton->setEnabled(selected);
    deleteButton->setEnabled(mayChange && selected);
    attachFileButton->setEnabled(mayChange);
    m_window.attachmentNameEdit->setReadOnly(!mayChange);
    m_window.attachmentDescriptionMemo->setReadOnly(!mayChange);
    // The two are equal just when the panel's state does not fit the selection: hidden with a
    // selection, or shown without one. Otherwise the panel is left alone, so moving from one file
    // to another does not lay it out again.
    if (detailsDrawPanel->isHidden() == selected) {
        detailsDrawPanel->setVisible(selected);
        // The handle shows and hides with the panel now, not at the next layout pass.
        detailsSplitter->refresh();
        // While the panel was hidden setDetailsHeight only remembered the height, so the sizes are
        // applied now.
        if (selected)
            setDetailsHeight(m_detailsHeight);
    }
}

void TAttachmentsPage::attachFile()
{
    // The right is tested here as well as on the button, because the Insert key and the double
    // click lead here too.
    if (!canChangeData())
        return;
    // A changed entry is stored first (asking as the options say), and a
    // new one must be stored before anything can be attached to it.
    if (EntryHasUnsavedChanges() && !SaveCurrentEntry(QString(), true, true))
        return;
    // This catches a new entry that has no changes to save, which the test above lets through. A
    // failed or refused save ends the command, as there is no stored entry to attach to.
    if (m_window.IsNewEntry && !SaveCurrentEntry(QString(), false, true))
        return;
    AddAttachmentFiles();
    UpdateAttachmentButtons();
}

void TAttachmentsPage::openAttachment()
{
    if (const qint64 id = selectedId())
        OpenAttachment(id);
}

void TAttachmentsPage::saveAttachmentAs()
{
    if (const qint64 id = selectedId()) {
        QString path;
        ExtractAttachment(id, path, true);
    }
}

void TAttachmentsPage::deleteAttachment()
{
    const qint64 id = selectedId();
    if (id == 0 || !canChangeData())
        return;
    DeleteAttachments(m_window.CurrentEntryID, QString::number(id), AttachmentType::File);
    UpdateAttachmentButtons();
}

void TAttachmentsPage::attachDroppedFiles(const QStringList &paths)
{
    if (!canChangeData())
        return;
    AddDroppedAttachments(paths);
    UpdateAttachmentButtons();
}

bool TAttachmentsPage::eventFilter(QObject *watched, QEvent *event)
{
    // Order decides the meaning: the list, its viewport, the area and the header are told apart
    // first, so the focus test at the end is reached just for the name and description boxes.
    if (watched == m_window.attachmentsListView)
        return listEvent(event);
    if (watched == m_window.attachmentsListView->viewport())
        return listViewportEvent(event);
    if (watched == listAreaDrawPanel) {
        // The height asked for is applied anew at each resize, so a panel squeezed by a small
        // window gets its height back when the window grows.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            setDetailsHeight(m_detailsHeight);
        return false;
    }
    if (watched == m_window.attachmentDetailsPaintBox) {
        if (event->type() == QEvent::ToolTipChange) {
            widgets::PaintBox *header = m_window.attachmentDetailsPaintBox;
            // An emptied tool tip leaves the previous Hint in place; the header is repainted in
            // both cases.
            if (!header->toolTip().isEmpty())
                header->Hint = header->toolTip();
            header->update();
        }
        return false;
    }
    if (event->type() == QEvent::FocusOut)
        postPendingInfo(watched);
    // The box must still see its own FocusOut, for instance to stop its cursor, so the event is
    // never swallowed.
    return false;
}

// Insert attaches, Delete deletes; both only with the right to change data.
// Files dragged over the view's frame count as dragged over the list.
bool TAttachmentsPage::listEvent(QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop)
        return dragEvent(static_cast<QDropEvent *>(event));
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    // Shift is not in the mask, so Shift+Delete counts as the plain key; with Ctrl, Alt or Meta
    // the key is left to others.
    const int key = keyEvent->key();
    if ((key != Qt::Key_Insert && key != Qt::Key_Delete)
        || (keyEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    // The plain keys belong to the list, whatever shortcut the window gives them.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt send the key as an ordinary KeyPress, which comes back
        // here and runs the command.
        event->accept();
        return true;
    }
    if (key == Qt::Key_Insert) {
        if (canChangeData())
            attachFile();
        // The key is used up even without the right to change data, so the list does nothing of
        // its own with it.
        return true;
    }
    if (canChangeData() && hasSelection())
        deleteAttachment();
    return true;
}

// A double click opens the file under the mouse, or attaches on an empty
// spot; local files dragged from the desktop are attached.
bool TAttachmentsPage::listViewportEvent(QEvent *event)
{
    QListWidget *list = m_window.attachmentsListView;
    switch (event->type()) {
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (QListWidgetItem *item = list->itemAt(mouse->position().toPoint())) {
            // openAttachment works on the selection, so the item under the mouse has to become the
            // current one first.
            list->setCurrentItem(item);
            openAttachment();
        } else if (canChangeData()) {
            attachFile();
        }
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return dragEvent(static_cast<QDropEvent *>(event));
    default:
        return false;
    }
}

// Local files dragged from the desktop are taken while the user may change
// data; what the list holds never moves.
bool TAttachmentsPage::dragEvent(QDropEvent *event)
{
    // Enter, move and drop events all derive from QDropEvent, so one test of right and paths
    // serves the whole drag.
    const QStringList paths = canChangeData() ? droppedPaths(event->mimeData()) : QStringList();
    if (paths.isEmpty()) {
        event->ignore();
        // Returning true even for a refused drag keeps the list's own drop handling from seeing
        // it.
        return true;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (event->type() == QEvent::Drop)
        attachDroppedFiles(paths);
    return true;
}

void TAttachmentsPage::postPendingInfo(QObject *box)
{
    if (auto *name = qobject_cast<QLineEdit *>(box)) {
        if (!name->isModified())
            return;
        // The flag is cleared before the value is stored, so a focus change during the call does
        // not post it again. Return followed by leaving the box likewise stores once.
        name->setModified(false);
        attachmentInfoChanged(name == m_window.recordingNameEdit);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(box)) {
        if (!memo->document()->isModified())
            return;
        memo->document()->setModified(false);
        attachmentInfoChanged(memo == m_window.recordingDescriptionMemo);
    }
}

void TAttachmentsPage::attachmentInfoChanged(bool recordings)
{
    QListWidget *list = recordings ? m_window.recordingsListView : m_window.attachmentsListView;
    QLineEdit *nameBox = recordings ? m_window.recordingNameEdit : m_window.attachmentNameEdit;
    QPlainTextEdit *memo = recordings ? m_window.recordingDescriptionMemo : m_window.attachmentDescriptionMemo;
    if (list->selectedItems().isEmpty() || !canChangeData())
        return;
    const qint64 id = SelectedAttachmentId(list);
    QString name = nameBox->text();
    if (name.isEmpty()) {
        name = RichTextActionsDM ? RichTextActionsDM->UntitledText : QStringLiteral("Untitled");
        // The box's signals are blocked so that filling in the default name does not look like
        // typing.
        const QSignalBlocker blocker(nameBox);
        nameBox->setText(name);
    }
    if (id != 0)
        EditAttachmentInfo(QString::number(id), name, memoLines(memo));
}

int TAttachmentsPage::areaHeight() const
{
    return listAreaDrawPanel->isVisible() ? detailsSplitter->height() : 0;
}

// The list keeps its minimum height; the panel keeps the height asked for
// as long as that leaves room, and at least its header.
void TAttachmentsPage::setDetailsHeight(int height)
{
    // The wish is remembered unclamped, even when nothing can be laid out yet; a later resize or
    // show applies it.
    m_detailsHeight = height;
    const int area = areaHeight();
    if (area <= 0 || detailsDrawPanel->isHidden())
        return;
    const int room = area - SplitterHeight;
    // With an area of 200 and a height of 150 the room is 198, so the panel gets 98 and the list
    // its 100. With an area of 400 the panel gets the full 150. The header's 20 wins over the
    // list's minimum in a very small area.
    const int details = qMax(HeaderHeight, qMin(height, room - ListMinHeight));
    detailsSplitter->setSizes({room - details, details});
}

void TAttachmentsPage::detailsHeaderClick()
{
    widgets::PaintBox *header = m_window.attachmentDetailsPaintBox;
    if (header->Tag == 1) {
        expandDetails();
    } else {
        // Saved before folding, because collapseDetails overwrites m_detailsHeight with the
        // header's height.
        m_window.AttachmentsHeight = m_detailsHeight;
        collapseDetails();
    }
    m_window.AttachmentsMinimized = header->Tag == 1;
    header->update();
}

void TAttachmentsPage::expandDetails()
{
    m_window.attachmentDetailsPaintBox->Tag = 0;
    int height = m_window.AttachmentsHeight;
    // Within the area that is there, the list keeps its minimum height.
    const int area = areaHeight();
    const int reserved = ListMinHeight + SplitterHeight;
    // For example, an area of 250 and a remembered height of 200 need 302, so the height becomes
    // 148 and is remembered as such. While the page is not visible the area is 0 and the height
    // stays as it was.
    if (area > 0 && area < reserved + height) {
        height = qMax(HeaderHeight, area - reserved);
        m_window.AttachmentsHeight = height;
    }
    for (QWidget *w : {static_cast<QWidget *>(nameLabel), static_cast<QWidget *>(descriptionLabel),
                       static_cast<QWidget *>(m_window.attachmentNameEdit),
                       static_cast<QWidget *>(m_window.attachmentDescriptionMemo)})
        w->show();
    setDetailsHeight(height);
}

void TAttachmentsPage::collapseDetails()
{
    m_window.attachmentDetailsPaintBox->Tag = 1;
    for (QWidget *w : {static_cast<QWidget *>(nameLabel), static_cast<QWidget *>(descriptionLabel),
                       static_cast<QWidget *>(m_window.attachmentNameEdit),
                       static_cast<QWidget *>(m_window.attachmentDescriptionMemo)})
        w->hide();
    setDetailsHeight(HeaderHeight);
}

void TAttachmentsPage::detailsSplitterMoved()
{
    const int moved = detailsSplitter->sizes().value(1);
    widgets::PaintBox *header = m_window.attachmentDetailsPaintBox;
    if (header->Tag == 1) {
        // A folded panel that was not pulled beyond its header snaps back to the header's height.
        if (moved <= HeaderHeight) {
            setDetailsHeight(HeaderHeight);
            return;
        }
        // Pulling a folded panel to 60 opens it at 100, since the list's minimum height also
        // serves as the least height for opening this way; the click then unfolds it.
        m_window.AttachmentsHeight = qMax(moved, ListMinHeight);
        detailsHeaderClick();
        return;
    }
    if (moved == m_window.AttachmentsHeight) {
        m_detailsHeight = moved;
        return;
    }
    // Dragging from 150 down to 80 folds the panel, and the next click opens it at 100. Dragging
    // upwards never folds: a panel squeezed to 60 and pulled to 90 just keeps 90.
    if (moved < m_window.AttachmentsHeight && moved <= ListMinHeight) {
        // Folding up remembers the smallest open height.
        m_detailsHeight = ListMinHeight;
        detailsHeaderClick();
        return;
    }
    m_window.AttachmentsHeight = moved;
    m_detailsHeight = moved;
}

void TAttachmentsPage::applyDetailsState()
{
    // Must come first: when the panel is to be folded, detailsHeaderClick copies m_detailsHeight
    // back into AttachmentsHeight.
    m_detailsHeight = m_window.AttachmentsHeight;
    // A click on the header from the other state brings the remembered one.
    m_window.attachmentDetailsPaintBox->Tag = m_window.AttachmentsMinimized ? 0 : 1;
    detailsHeaderClick();
}
