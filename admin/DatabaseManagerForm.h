#pragma once

// The folder admin/: diary administration: backup, restore, the database
// manager (here), the copy and optimise windows, the Users Manager with its
// account dialog and the users selection (admin); the conversion window of
// old-format diaries (admin_convert, which uses exchange).

#include "shell/DialogForms.h"

#include <QString>
#include <QStringList>

class QFontMetrics;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
class QTreeWidget;
class TDatabaseConnectionFrm;
struct TDatabaseObject;

// The list of known diaries: which of them is open and which are missing,
// opening another one, packing the open one and its statistics. The grid is
// a working copy of the data module's list, written back when the window
// closes while a diary is connected.
class TDatabaseManagerFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TDatabaseManagerFrm(QWidget *parent = nullptr);
    ~TDatabaseManagerFrm() override;

    // The cells of one grid record, in column order.
    enum Column {
        ProtocolColumn, // "0" local, "1" server, "-1" local file without a type
        FileColumn,
        StateColumn,
        ServerColumn,
        PortColumn,
        UserNameColumn,
        PasswordColumn,
        DropboxColumn,
        GoogleDriveColumn,
        OneDriveColumn,
        ColumnCount
    };

    void ApplyLanguage();
    void ApplyFormColor();
    void FillDatabaseGrid();
    void ShowDatabaseStatistics();
    [[nodiscard]] QString GetDatabaseSize() const;
    void UpdateDatabaseButtons();

    // The commands of the buttons.
    void openDatabase();   // Open, also a double click on a row and the end of New
    void removeDatabase(); // Remove
    void packDatabase();   // Pack
    void newDatabase();    // New
    void addDatabase();    // Add
    void editDatabase();   // Edit

    // The grid's records in the order they were appended (not the sorted
    // order shown) and one cell of them.
    [[nodiscard]] int recordCount() const;
    [[nodiscard]] QString cell(int record, Column column) const;
    // An old-format diary was converted: the first untyped record of the old
    // file (letter case ignored) names the new diary as a local one.
    void takeConvertedDiary(const QString &oldPath, const QString &newPath);

    // The record of the focused row, -1 without one.
    [[nodiscard]] int focusedRecord() const;
    void focusRecord(int record);

    QStandardItemModel *databasesModel;
    QSortFilterProxyModel *sortedDatabases;
    QTableView *databasesTableView; // tvDatabases
    QPushButton *newButton;
    QPushButton *addButton;
    QPushButton *editButton;
    QPushButton *removeButton;
    QPushButton *openButton;
    QPushButton *packButton;
    QPushButton *okButton;
    QLabel *informationLabel;
    QLabel *fileLabel;
    QLineEdit *fileTextEdit;
    QLabel *sizeCaptionLabel;
    QLabel *sizeLabel;
    QTreeWidget *statisticsListView;

    // The words the window keeps for its cells and statistics.
    QString NotFoundText;
    QString ActiveText;
    QStringList StatisticsCaptions; // records, deleted items, attachments, audio, video
    QString RecordsText;
    QString FoldersText;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] bool FormCloseQuery();
    void FormClose();
    void appendRecord(const TDatabaseObject &db, const QString &state);
    [[nodiscard]] TDatabaseObject recordObject(int record) const;
    void setCell(int record, Column column, const QString &value);
    void clearNotFound(int record);
    // "Active" on the record of the connected diary (`opened` when it is
    // that one) and on no other.
    void showConnectedRecord(int opened);
    // The record with that code, path and (for a server) server; -1 when none.
    [[nodiscard]] int findRecord(const QString &code, const QString &server, const QString &path,
                                 Qt::CaseSensitivity sensitivity) const;
    // The connection dialog centred over this window.
    [[nodiscard]] TDatabaseConnectionFrm *createConnectionDialog();
    void fitStatisticsColumns();
    [[nodiscard]] bool packWithListEntry();
    bool m_closing = false;
};

extern TDatabaseManagerFrm *DatabaseManagerFrm;

// Shows the manager modally over `over` (on the screen while that is hidden);
// it is released when it closes.
void ShowDatabaseManager(QWidget *over);

// What the file cell of a record shows in `width` pixels: for a server
// record the server name and a colon before the path, the path shortened
// from the left keeping its root and file name.
[[nodiscard]] QString DatabaseFileCellText(const QString &code, const QString &server, const QString &path,
                                           const QFontMetrics &metrics, int width);
