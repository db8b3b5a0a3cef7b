#pragma once

#include "records/AttachmentStore.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class TMyDrawPanel;
namespace fb {
class Transaction;
}

// What a refill of the Attachments Manager lists: the kinds that are ticked,
// whether attachments of entries in the recycle bin count, and whether the
// user sees every user's data.
struct AttachmentsManagerFilter
{
    bool files = true;
    bool audio = true;
    bool video = true;
    bool showDeleted = false;
    bool seeAllUsersData = false;
};

// The statement of a refill. It names the thumbnail (Info_2), never the
// file bytes; a user who does not see all data gets the parameter
// :User_Marker (his marker, "u<id>;") for the access list of the owning
// entry. Empty when no kind is chosen.
[[nodiscard]] QString AttachmentsManagerSql(const AttachmentsManagerFilter &filter);

// One row of the manager's grid.
struct AttachmentsManagerRow
{
    // Files: the index of the row's picture in ImageListAttachments; -1 a
    // video recording, -2 an audio recording.
    int icon = 0;
    QString name;
    QString typeText;
    qint64 size = 0;
    QDateTime date;
    QString description;
    QString id;
    QString ownerId;
};

// The rows of the grid in the grid's order. Texts sort without regard to
// case; the go-to column does not sort.
class TAttachmentsManagerModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        IconColumn,
        NameColumn,
        TypeColumn,
        SizeColumn,
        DateColumn,
        DescriptionColumn,
        GoToColumn,
        IdColumn,
        OwnerIdColumn,
        ColumnCount
    };
    // The stored value of a cell (the icon index, the size in bytes, the
    // date-time, the ID text), as DisplayRole gives the text shown.
    static constexpr int ValueRole = Qt::UserRole;

    explicit TAttachmentsManagerModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Replaces every row; they take the current order.
    void setRows(QList<AttachmentsManagerRow> rows);
    // Puts one row at its place in the current order; returns its row number.
    int insertRow(const AttachmentsManagerRow &row);
    void removeRowAt(int row);
    void changeRow(int row, const QString &name, const QString &description);
    [[nodiscard]] const AttachmentsManagerRow &row(int row) const { return m_rows.at(row); }
    // The first row of that ID (compared as text), -1 when none.
    [[nodiscard]] int findId(const QString &id) const;
    [[nodiscard]] int sortColumn() const { return m_sortColumn; }
    [[nodiscard]] Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // The header titles; the picture columns have none.
    QStringList Titles;
    // The picture of an icon value and of the go-to column.
    std::function<QPixmap(int icon)> IconPicture;
    QPixmap IconHeaderPicture;
    QPixmap GoToPicture;

private:
    [[nodiscard]] bool before(const AttachmentsManagerRow &a, const AttachmentsManagerRow &b) const;

    QList<AttachmentsManagerRow> m_rows;
    int m_sortColumn = NameColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

// The Attachments Manager: every attached file and recording of the entries
// the user may see, in one grid, independent of the tree. A window of its
// own on the desktop (with its own taskbar entry), modeless; it releases
// itself when closed.
class TAttachmentsManagerFrm final : public QWidget
{
    Q_OBJECT

public:
    TAttachmentsManagerFrm();
    ~TAttachmentsManagerFrm() override;

    // Refills the grid from the diary through the read transaction; the
    // first row in the grid's order is focused and selected.
    void RefreshAttachments(fb::Transaction &read);
    // Refills the grid for a change another copy made, selecting again the
    // rows of the IDs that were selected; the first of them is focused.
    void RefreshKeepingSelection(fb::Transaction &read);
    // Adds the row of an attachment just stored, unless a row of that ID is
    // there already; the focus and the selection stay.
    void AddAttachmentListItem(const QString &name, AttachmentType type, const QImage &thumbnail,
                               const QString &attachmentId, const QString &ownerId, const QDateTime &date, qint64 size);
    // The first row of that ID goes, or shows a new name and description.
    void RemoveAttachmentListItem(const QString &attachmentId);
    void ChangeAttachmentListItem(const QString &attachmentId, const QString &name, const QString &description);

    void ApplyFormColor();
    void ApplyLanguage();

    // The type text of a row: the recording kinds, else the file's extension
    // in capitals in place of the first "%s" of FileTypeText.
    [[nodiscard]] QString TypeText(const QString &name, AttachmentType type) const;
    // The IDs of the selected rows, in the order they were selected.
    [[nodiscard]] QStringList SelectedIds() const;

    // The buttons act on the focused row.
    void openFocused();
    void saveFocusedAs();
    void deleteFocused();
    // Focuses the next row below the focused one whose name or description
    // holds the text of the find box, wrapping round to the first row.
    void findNext();
    // The go-to column: the owning entry is selected in the main window.
    void goToOwner();

    QString FileTypeText = QStringLiteral("%s file");
    QString AudioDiaryText = QStringLiteral("Audio diary");
    QString VideoDiaryText = QStringLiteral("Video diary");

    QCheckBox *filesCheckBox;
    QCheckBox *audioCheckBox;
    QCheckBox *videoCheckBox;
    QCheckBox *showDeletedCheckBox;
    QPushButton *openButton;
    QPushButton *saveAsButton;
    QPushButton *deleteButton;
    QComboBox *findComboBox;
    QPushButton *findButton;
    QLabel *findLabel;
    QLabel *kindLabel;
    QTableView *tvAttachments;
    TAttachmentsManagerModel *attachmentsModel;
    TMyDrawPanel *controlsDrawPanel;
    // 0 video recording, 1 audio recording, 2 the go-to arrow.
    QList<QPixmap> ImageListVoice;
    // One 16 x 16 picture per file row, made anew with every refill.
    QList<QPixmap> ImageListAttachments;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void setUpGrid();
    void connectHandlers();
    void FormCreate();
    void FormShow();
    // The window is closing: nothing reaches it any more.
    void detach();
    // Open and Save As follow the selection, Delete also the right to change data.
    void updateButtons();
    void setFindEnabled(bool enabled);
    void focusRow(int row);
    void gridKeyPressed(int key, bool &handled);
    [[nodiscard]] AttachmentsManagerFilter filter() const;
    [[nodiscard]] int focusedRow() const;
    [[nodiscard]] bool hasSelection() const;
    [[nodiscard]] int addPicture(const QImage &thumbnail);
};

// The window while it is open, else null.
extern TAttachmentsManagerFrm *AttachmentsManagerFrm;

// The Attachments Manager command: creates the window on first use, brings
// an open one back and to the front, centres it over the main window (or on
// the screen) and shows it without blocking the main window.
void ShowAttachmentsManager();
// Closes the window when it is open (the program ends).
void CloseAttachmentsManager();
