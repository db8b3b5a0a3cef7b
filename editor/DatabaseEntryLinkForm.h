#pragma once

#include "shell/DialogForms.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QTreeWidget;
class QTreeWidgetItem;
class TViewerCommands;

namespace richtext {
class DocumentViewer;
}

// One node of the entry-link dialog's own copy of the diary tree: what the
// main tree's node shows and the record it stands for. The copy holds its
// values itself, so a rebuild of the main tree while the dialog is open
// leaves it whole.
struct TEntryLinkNode
{
    QString Caption;
    int ImageIndex = -1;
    qint64 ID = 0;
    int Kind = 0;   // 0 folder (the root and "Deleted Items" too), 1 entry
    QImage Picture; // a folder's own picture; null without one
    std::vector<TEntryLinkNode> Children;
};

// The main window's diary tree from its root node, copied node by node, the
// children of every node in the order CompareDiaryNodes gives by the main
// window's sort buttons; nothing without a tree.
using DiaryTreeCopier = std::function<std::optional<TEntryLinkNode>()>;
void SetDiaryTreeCopier(DiaryTreeCopier copier);

// Takes the title and the entry link of OK when no Hyperlink dialog is open.
using EntryLinkReceiver = std::function<void(const QString &title, const QString &link)>;

// The "Database Entry" dialog: a record of the open diary is picked as the
// target of a link from a copy of the diary tree, with a read-only preview of
// the focused entry as the user may see it, and a title. OK hands the title
// and the entry link to the Hyperlink dialog when that is open, otherwise to
// the receiver its opener gave.
class TDatabaseEntryLinkFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TDatabaseEntryLinkFrm(QWidget *parent = nullptr);
    ~TDatabaseEntryLinkFrm() override;

    void ApplyFormColor();
    void ApplyLanguage();

    // The entry link of the focused node; empty while the root or nothing is.
    QString SelectedLink;
    EntryLinkReceiver FavoriteLinkReceiver;

    // The title, the link and the preview follow the focused node.
    void focusedNodeChanged();
    void BuildEntryLink();
    // The focused entry's document as the current user may see it, or
    // "< No data to display >".
    void ShowEntryPreview();
    void okClick();

    QFrame *treePanel;
    QTreeWidget *diaryTree;
    QFrame *previewPanel;
    richtext::DocumentViewer *previewRichView;
    QLabel *noDataPanel;
    QWidget *bottomPanel;
    QLabel *titleLabel;
    QLineEdit *titleTextEdit;
    QPushButton *okButton;
    QPushButton *cancelButton;
    // The preview's menu; null without the editing module.
    TViewerCommands *viewerCommands = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillTree();
    void showNoData(bool show);

    QStackedLayout *m_previewStack;
    bool m_shown = false;
};

// The open dialog, null while there is none.
extern TDatabaseEntryLinkFrm *DatabaseEntryLinkFrm;

// Opens the dialog centred over the opener and runs it modally; it is
// released when it closes, so every opening copies the tree afresh.
void ShowDatabaseEntryLinkDialog(QWidget *opener, EntryLinkReceiver favoriteReceiver = {});
