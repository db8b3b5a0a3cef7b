/*
 * Lets the user pick a diary entry from a tree, previews its document and hands back the entry's
 * title and a link made of a prefix and its ID. ShowDatabaseEntryLinkDialog builds the dialog,
 * whose constructor fills the tree through the function given to SetDiaryTreeCopier, so that has
 * to be set beforehand or the dialog shows no data. Each change of the current node refreshes the
 * title, SelectedLink and the preview together. OK passes the result to the open hyperlink dialog
 * if there is one, else to the receiver given by the opener.
 */
#include "editor/DatabaseEntryLinkForm.h"

#include "database/Databases.h"
#include "editor/CommandPictures.h"
#include "editor/HyperlinkForm.h"
#include "editor/RichTextActions.h"
#include "editor/ViewerCommands.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/DocumentViewer.h"
#include "platform/richtext/Error.h"
#include "platform/richtext/NativeStream.h"
#include "platform/vcl/MessageBox.h"
#include "settings/DialogSettings.h"
#include "settings/Registry_functions.h"
#include "shell/ColorScheme.h"
#include "shell/Drawing.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedLayout>
#include <QTreeWidget>
#include <QVBoxLayout>

// The one open dialog, or null. The constructor sets it and the destructor clears it, and the
// colour callbacks reach the dialog through it.
TDatabaseEntryLinkFrm *DatabaseEntryLinkFrm = nullptr;

namespace {

constexpr int HelpTopicEntryLink = 5;
// The roles keep the node's own data on column 0 of its item, so later steps need only the current
// item and not the TEntryLinkNode it came from.
constexpr int IdRole = Qt::UserRole;
constexpr int KindRole = Qt::UserRole + 1;
// The title as stored; the node shows it isolated (ShownTitle).
constexpr int TitleRole = Qt::UserRole + 2;

// Doubles as the lookup key in ApplyLanguage, so rewording it also changes which translation is
// found.
const QString NoDataText = QStringLiteral("No data to display");

// Kept inside a function so that it exists from the first use, whatever the order in which other
// files' statics are set up. fillTree tests it before the call, as it may not have been set.
DiaryTreeCopier &treeCopier()
{
    static DiaryTreeCopier copier;
    return copier;
}

QString caption(const char *section, const char *key)
{
    return GetLanguageCaption(QLatin1String(section), QLatin1String(key));
}

// Adds the node and, by calling itself, everything below it in the given order. A null parent
// makes a top-level item. The tree owns the items.
QTreeWidgetItem *addNode(QTreeWidget *tree, QTreeWidgetItem *parent, const TEntryLinkNode &node)
{
    const QStringList shown{ShownTitle(node.Caption)};
    auto *item = parent ? new QTreeWidgetItem(parent, shown) : new QTreeWidgetItem(tree, shown);
    item->setData(0, TitleRole, node.Caption);
    item->setData(0, IdRole, node.ID);
    item->setData(0, KindRole, node.Kind);
    // An index from 0 up wins over the node's own Picture; 0 is a real picture, the root's. A
    // negative index sends Picture to the item under NodePictureRole instead, and with neither the
    // node has no picture.
    if (node.ImageIndex >= 0)
        item->setIcon(0, pictures::TreePicture(node.ImageIndex));
    else if (!node.Picture.isNull())
        item->setData(0, NodePictureRole, node.Picture);
    for (const TEntryLinkNode &child : node.Children)
        addNode(tree, item, child);
    return item;
}

// The record's stored document when the current user may see it: rows with
// an access list that names other users only are read as users who see all
// data read them.
QByteArray readVisibleDocument(qint64 id)
{
    // The module pointer is tested first because the connection is reached through it. Without a
    // connection the result is empty, like that of an entry without a document.
    if (!DatabasesDM || !DatabasesDM->connection.diary.isConnected())
        return {};
    TDatabasesDM &dm = *DatabasesDM;
    const bool all = dm.rights.CanSeeAllUsersData;
    QString sql = QStringLiteral("Select Diary_Data from Diary where ID = :ID");
    // Rows without an access list stay visible to everybody. The marker's leading "u" and closing
    // ";" keep IDs apart: "u5;" is not found within "u15;" or "u51;". The parameter exists only in
    // this form of the statement, so it is bound under the same condition.
    if (!all)
        sql += QStringLiteral(" and (Users IS NULL or Users = '' or Users CONTAINING :UserMarker)");
    fb::Statement query(dm.connection.readTransaction, sql);
    query.setParam(QStringLiteral("ID"), id);
    // An access list holds one "u<user ID>;" line per user.
    if (!all)
        query.setParam(QStringLiteral("UserMarker"),
                       QString(QLatin1Char('u') + dm.rights.CurrentUserID + QLatin1Char(';')));
    query.open();
    QByteArray data;
    // No row, whether the ID is unknown or the user may not see it, leaves data empty. The caller
    // cannot tell these cases from an empty document and treats them alike.
    if (query.next())
        data = query.value(0).toByteArray();
    query.close();
    return data;
}

QFrame *framedPanel(QWidget *parent, const char *name)
{
    auto *panel = Named(new QFrame(parent), name);
    panel->setFrameShape(QFrame::Box);
    return panel;
}

} // namespace

// Takes effect when a dialog next fills its tree; one already open keeps the nodes it has.
void SetDiaryTreeCopier(DiaryTreeCopier copier)
{
    treeCopier() = std::move(copier);
}

// Members are initialised in the order the class declares them, not the order written here, so
// each panel must be declared ahead of the widgets that take it as parent.
TDatabaseEntryLinkFrm::TDatabaseEntryLinkFrm(QWidget *parent)
    : TDialogForm(parent, HelpTopicEntryLink, false)
    , treePanel(framedPanel(this, "MyDrawPanel3"))
    , diaryTree(Named(new QTreeWidget(treePanel), "dxTreeDataLink"))
    , previewPanel(framedPanel(this, "MyDrawPanel4"))
    , previewRichView(Named(new richtext::DocumentViewer(previewPanel), "cxRichView1"))
    , noDataPanel(Named(new QLabel(QStringLiteral("< ") + NoDataText + QStringLiteral(" >"), previewPanel), "Panel2"))
    , bottomPanel(Named(new QWidget(this), "MyDrawPanel2"))
    , titleLabel(Named(new QLabel(QStringLiteral("Title:"), bottomPanel), "Label2"))
    , titleTextEdit(Named(new QLineEdit(bottomPanel), "cxTextEdit1"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), bottomPanel), "cxButton1"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), bottomPanel), "cxButton2"))
{
    DatabaseEntryLinkFrm = this;
    setObjectName(QStringLiteral("DatabaseEntryLinkFrm"));
    setWindowTitle(QStringLiteral("Database Entry"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setWindowIcon(pictures::CommandPicture(QStringLiteral("dxBarButtonDatabaseEntryLink")));

    diaryTree->setHeaderHidden(true);
    diaryTree->setRootIsDecorated(false);
    // Several rows can be selected, but the title, the link and the preview follow the current
    // item alone.
    diaryTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    diaryTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    diaryTree->setItemDelegate(new NodePictureDelegate(diaryTree));
    diaryTree->setIconSize(FolderPictureSize);
    diaryTree->setFrameShape(QFrame::NoFrame);
    // The selection stays visible while another control has the focus.
    QPalette treeColors = diaryTree->palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        treeColors.setColor(QPalette::Inactive, role, treeColors.color(QPalette::Active, role));
    diaryTree->setPalette(treeColors);
    treePanel->setMinimumWidth(150);
    auto *treeLayout = new QVBoxLayout(treePanel);
    treeLayout->setContentsMargins(1, 1, 1, 1);
    treeLayout->addWidget(diaryTree);

    previewRichView->setLinksNeedControl(true);
    previewRichView->setFrameShape(QFrame::NoFrame);
    previewRichView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    previewRichView->setTabChangesFocus(false);
    noDataPanel->setAlignment(Qt::AlignCenter);
    noDataPanel->setAutoFillBackground(true);
    // Shows one of its two pages at a time, the viewer or the "no data" label; showNoData switches
    // between them.
    m_previewStack = new QStackedLayout(previewPanel);
    m_previewStack->setContentsMargins(1, 1, 1, 1);
    m_previewStack->addWidget(previewRichView);
    m_previewStack->addWidget(noDataPanel);
    if (RichTextActionsDM)
        viewerCommands = new TViewerCommands(*RichTextActionsDM, previewRichView, this);

    auto *splitter = Named(new QSplitter(Qt::Horizontal, this), "cxSplitter1");
    splitter->addWidget(treePanel);
    splitter->addWidget(previewPanel);
    // Index 1 is the preview, so it takes the extra width when the window grows while the tree
    // keeps its own.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 400});
    splitter->setChildrenCollapsible(false);
    auto *previewMargins = new QVBoxLayout;
    previewMargins->addWidget(splitter);

    okButton->setDefault(true);
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);
    titleLabel->setBuddy(titleTextEdit);
    auto *strip = new QGridLayout(bottomPanel);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(titleLabel, 0, 0);
    strip->addWidget(titleTextEdit, 0, 1);
    strip->addWidget(DialogBevel(bottomPanel, "Bevel1"), 1, 0, 1, 2);
    strip->addLayout(DialogButtonRow({okButton, cancelButton}), 2, 0, 1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(previewMargins, 1);
    layout->addWidget(bottomPanel);

    // Connected before fillTree runs, so the first setCurrentItem already goes through this slot.
    connect(diaryTree, &QTreeWidget::currentItemChanged, this, &TDatabaseEntryLinkFrm::focusedNodeChanged);
    // The root never collapses: its children are the whole diary.
    connect(diaryTree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        if (diaryTree->indexOfTopLevelItem(item) == 0)
            diaryTree->expandItem(item);
    });
    connect(okButton, &QPushButton::clicked, this, &TDatabaseEntryLinkFrm::okClick);
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // The callbacks read the global pointer and capture nothing, so they do not hold on to a
    // deleted dialog: the first then returns null. The second needs a living dialog.
    RegisterFormColor(
        QStringLiteral("TDatabaseEntryLinkFrm"), [] { return static_cast<QWidget *>(DatabaseEntryLinkFrm); },
        [] { DatabaseEntryLinkFrm->ApplyFormColor(); });

    ApplyFormColor();
    titleTextEdit->clear();
    // Cleared before the tree is filled, since fillTree leaves it untouched when there is no diary
    // to show.
    SelectedLink.clear();
    fillTree();
    ApplyLanguage();
    resize(640, 440);
    // Taken after the resize, so 640 by 440 is both the opening size and the smallest one.
    setMinimumSize(size());
}

TDatabaseEntryLinkFrm::~TDatabaseEntryLinkFrm()
{
    // The check keeps a dialog from clearing the pointer when it already refers to another one.
    if (DatabaseEntryLinkFrm == this)
        DatabaseEntryLinkFrm = nullptr;
}

void TDatabaseEntryLinkFrm::fillTree()
{
    diaryTree->clear();
    // A copier that was never set and one that returns nothing end the same way: an empty tree,
    // the "no data" page and no link, so OK can only show its message.
    const std::optional<TEntryLinkNode> root = treeCopier() ? treeCopier()() : std::nullopt;
    if (!root) {
        showNoData(true);
        return;
    }
    QTreeWidgetItem *top = addNode(diaryTree, nullptr, *root);
    // One level open: the root's children show, deeper folders stay closed.
    diaryTree->expandItem(top);
    diaryTree->setCurrentItem(top);
    // setCurrentItem emits no signal if the item is already current, so the direct call makes sure
    // the title, link and preview match the root.
    focusedNodeChanged();
}

void TDatabaseEntryLinkFrm::ApplyFormColor()
{
    TDialogForm::ApplyFormColor();
    const QColor window = vcl::ToQColor(SchemeColors.WindowColor);
    for (QWidget *panel : {static_cast<QWidget *>(treePanel), static_cast<QWidget *>(previewPanel), bottomPanel}) {
        QPalette colors = panel->palette();
        colors.setColor(QPalette::Window, window);
        panel->setPalette(colors);
        // Without this a plain child widget does not paint its palette's window colour.
        panel->setAutoFillBackground(true);
    }
    QPalette noData = noDataPanel->palette();
    noData.setColor(QPalette::Window, vcl::ToQColor(SchemeColors.EditorBackgroundColor));
    noData.setColor(QPalette::WindowText, vcl::ToQColor(SchemeColors.HeaderTextColor));
    noDataPanel->setPalette(noData);
    const QString frame = vcl::ToQColor(SchemeColors.ShapeColor).name();
    for (QFrame *panel : {treePanel, previewPanel}) {
        // The selector names the panel because the tree and the label inside are QFrames as well
        // and would otherwise get a border of their own.
        panel->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; }").arg(panel->objectName(), frame));
    }
}

void TDatabaseEntryLinkFrm::ApplyLanguage()
{
    // Without a language file the English texts set in the constructor stay.
    if (!LanguageFile())
        return;
    setWindowTitle(caption("Hyperlinks", "Database Entry"));
    okButton->setText(caption("Buttons", "OK"));
    cancelButton->setText(caption("Buttons", "Cancel"));
    noDataPanel->setText(QStringLiteral("< ") + GetLanguageCaption(QStringLiteral("Common"), NoDataText)
                         + QStringLiteral(" >"));
    titleLabel->setText(AddColon(caption("Toolbars", "Title")));
}

void TDatabaseEntryLinkFrm::showEvent(QShowEvent *event)
{
    TDialogForm::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window. The flag limits the shortcuts to the first real show.
    if (m_shown || event->spontaneous())
        return;
    m_shown = true;
    ApplySavedShortcuts(this, SettingsInRegistry());
}

void TDatabaseEntryLinkFrm::focusedNodeChanged()
{
    QTreeWidgetItem *node = diaryTree->currentItem();
    if (!node)
        return;
    // Only the first top-level item has index 0; a nested item gives -1. The root is therefore the
    // one node that cannot be linked to, and choosing it empties the link.
    if (diaryTree->indexOfTopLevelItem(node) == 0) {
        titleTextEdit->clear();
        SelectedLink.clear();
    } else {
        // Takes the stored title, not the item's text, which ShownTitle has altered for display.
        titleTextEdit->setText(node->data(0, TitleRole).toString());
        BuildEntryLink();
    }
    ShowEntryPreview();
}

// Appends the ID in decimal, so ID 42 gives the prefix followed by "42". The link carries no
// title, and it is empty when there is no current item.
void TDatabaseEntryLinkFrm::BuildEntryLink()
{
    SelectedLink.clear();
    if (const QTreeWidgetItem *node = diaryTree->currentItem())
        SelectedLink
            = QLatin1String(TRichTextActionsDM::EntryLinkPrefix) + QString::number(node->data(0, IdRole).toLongLong());
}

void TDatabaseEntryLinkFrm::showNoData(bool show)
{
    m_previewStack->setCurrentWidget(show ? static_cast<QWidget *>(noDataPanel) : previewRichView);
}

void TDatabaseEntryLinkFrm::ShowEntryPreview()
{
    // Emptied first, so that none of the early returns below leaves the previous entry's document
    // in the viewer.
    previewRichView->setRichDocument(richtext::RichDocument());
    previewRichView->deleteUnusedStyles();
    const QTreeWidgetItem *node = diaryTree->currentItem();
    // Nodes of kind 0 have no preview, yet focusedNodeChanged has already given them a link, so
    // they can still be chosen.
    if (!node || node->data(0, KindRole).toInt() == 0) {
        showNoData(true);
        return;
    }
    const QByteArray data = readVisibleDocument(node->data(0, IdRole).toLongLong());
    if (data.isEmpty()) {
        showNoData(true);
        return;
    }
    // Only a format error is turned into "no data"; other exceptions pass on to the caller.
    try {
        previewRichView->setRichDocument(richtext::NativeStream::load(data));
    } catch (const richtext::FormatError &) {
        // A document that cannot be read shows as no data; the record can
        // still be chosen.
        showNoData(true);
        return;
    }
    showNoData(false);
}

void TDatabaseEntryLinkFrm::okClick()
{
    // Happens when the root is current or the tree is empty. The dialog stays open for another
    // choice.
    if (SelectedLink.isEmpty()) {
        vcl::MessageBox::show(
            GetMessageString(QStringLiteral("Hyperlink message2"), QStringLiteral("There are no entries selected.")),
            vcl::MsgIcon::Warning);
        return;
    }
    if (HyperlinkFrm) {
        // A text that still mirrors the link, or none, becomes the title;
        // a text of the user's own stays.
        const QString text = HyperlinkFrm->titleTextEdit->text();
        // Compares with the link still in the other dialog, so it has to run before that link is
        // replaced below. A text equal to the old link is overwritten with the entry's title,
        // while one such as "My day" is kept.
        if (text == HyperlinkFrm->linkButtonEdit->text() || text.isEmpty())
            HyperlinkFrm->titleTextEdit->setText(titleTextEdit->text());
        HyperlinkFrm->linkButtonEdit->setText(SelectedLink);
    } else if (FavoriteLinkReceiver) {
        FavoriteLinkReceiver(titleTextEdit->text(), SelectedLink);
    }
    done(mrOk);
}

// Runs the dialog from start to end and returns once the user has closed it. The receiver is
// called, if at all, before that return.
void ShowDatabaseEntryLinkDialog(QWidget *opener, EntryLinkReceiver favoriteReceiver)
{
    // The result of new is not kept because the constructor stores the dialog in
    // DatabaseEntryLinkFrm.
    if (!DatabaseEntryLinkFrm)
        new TDatabaseEntryLinkFrm(opener);
    TDatabaseEntryLinkFrm *dialog = DatabaseEntryLinkFrm;
    dialog->FavoriteLinkReceiver = std::move(favoriteReceiver);
    // Centres the dialog on the opener: an opener at x 100 and 800 wide puts a 640 wide dialog at
    // 100 + 80 = 180. Without an opener the position is left alone.
    if (opener)
        dialog->move(opener->x() + (opener->width() - dialog->width()) / 2,
                     opener->y() + (opener->height() - dialog->height()) / 2);
    dialog->exec();
    // The destructor clears the global pointer, so the next call builds a new dialog with a
    // freshly copied tree.
    delete dialog;
}
