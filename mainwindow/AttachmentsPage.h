#pragma once

#include <QObject>
#include <QSplitter>
#include <QStringList>

class QDropEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TMainFrm;
class TMyDrawPanel;

// The splitter between the attachment list and the details panel. It moves
// only when the drag ends, so that the panel's rules see one new size.
class TDetailsSplitter final : public QSplitter
{
    Q_OBJECT

public:
    explicit TDetailsSplitter(QWidget *parent = nullptr);
    // Moves the handle to `pos` as a drag that ends there does.
    void moveHandle(int pos) { moveSplitter(pos, 1); }
};

// The attachments page of the main window: the open entry's files with the
// Attach File, Open, Save As and Delete buttons, the Insert and Delete keys,
// the double click and files dropped from the desktop, and below the list
// the collapsible details panel with the selected file's name and
// description.
class TAttachmentsPage final : public QObject
{
    Q_OBJECT

public:
    // Lays the page out on the window's attachments sheet, around the list
    // and the boxes the window already holds.
    explicit TAttachmentsPage(TMainFrm &window);

    QPushButton *attachFileButton;
    QPushButton *openButton;
    QPushButton *saveAsButton;
    QPushButton *deleteButton;
    // The area below the buttons: the list panel, the splitter and the details panel.
    TMyDrawPanel *listAreaDrawPanel;
    TMyDrawPanel *listDrawPanel;
    TDetailsSplitter *detailsSplitter;
    TMyDrawPanel *detailsDrawPanel;
    QLabel *nameLabel;
    QLabel *descriptionLabel;

    // The buttons follow the selection and the user's rights; the boxes are
    // read-only without the right, and the details show only with a selection.
    void UpdateAttachmentButtons();

    // The four commands. Attach File first stores a changed or new entry.
    void attachFile();
    void openAttachment();
    void saveAttachmentAs();
    void deleteAttachment();
    // Files dropped on the list, in the order given; the first that cannot
    // be stored ends the drop.
    void attachDroppedFiles(const QStringList &paths);

    // A click on the details header folds the panel up or opens it again.
    void detailsHeaderClick();
    // The handle was dragged: the panel folds up, opens or keeps its new height.
    void detailsSplitterMoved();
    // The window's remembered state (folded up, height when open) takes effect.
    void applyDetailsState();
    // The details panel's height as the page keeps it.
    [[nodiscard]] int detailsHeight() const { return m_detailsHeight; }

    // A new name or description typed on this page (or, with `recordings`,
    // on the voice/video page) is stored for the selected item; an empty
    // name becomes "Untitled".
    void attachmentInfoChanged(bool recordings);
    // Stores a pending name or description when its box loses the focus,
    // and before a command of its page acts.
    void postPendingInfo(QObject *box);

    static constexpr int HeaderHeight = 20;
    static constexpr int ListMinHeight = 100;
    static constexpr int SplitterHeight = 2;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createButtons(QWidget *sheet);
    void createDetailsPanel();
    void connectList();
    void connectInfoBoxes(QLineEdit *name, QPlainTextEdit *description);
    [[nodiscard]] bool canChangeData() const;
    [[nodiscard]] bool hasSelection() const;
    [[nodiscard]] qint64 selectedId() const;
    bool listEvent(QEvent *event);
    bool listViewportEvent(QEvent *event);
    bool dragEvent(QDropEvent *event);
    void expandDetails();
    void collapseDetails();
    void setDetailsHeight(int height);
    // The height of the area the list and the panel share; 0 while it is not laid out.
    [[nodiscard]] int areaHeight() const;

    TMainFrm &m_window;
    int m_detailsHeight;
};
