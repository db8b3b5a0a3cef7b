#pragma once

#include "exchange/EntryLinks.h"
#include "exchange/ExportFiles.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class EntryPrefetch;
class IdMap;
class NewDiaryWrites;
namespace fb {
class Connection;
class Statement;
class Transaction;
} // namespace fb
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;
class TDiaryTreeNode;

// The Export dialog: the chosen entries of the open diary written as RTF,
// HTML or text files, one per entry, or the chosen entries and folders
// copied into a new diary file.
class TExportFrm final : public QDialog
{
    Q_OBJECT

public:
    explicit TExportFrm(QWidget *parent = nullptr);
    ~TExportFrm() override;

    // The folder the file formats write into (with a trailing separator);
    // for a new diary the folder of NewDiaryPath.
    QString ExportFolder;
    // The new diary file of the fourth format.
    QString NewDiaryPath;

    void ApplyFormColor();
    void ApplyLanguage();
    void InitExportChoice();
    [[nodiscard]] bool CheckRecordsChoice();

    // The Export button.
    void exportButtonClick();
    // The path box's ellipsis button.
    void browseButtonClick();
    // Runs the export of the chosen format; false when it did not complete.
    bool ExportRecords();
    void CollectFolderExportIds(TDiaryTreeNode *folder, ExportFileFormat format);
    void ExportRecordsToFiles(const QStringList &ids, ExportFileFormat format);

    // The copy into a new diary: the new file is built beside NewDiaryPath
    // and takes its place only once complete.
    bool ExportToNewDatabase(TDiaryTreeNode *node);
    void ExportCategoriesToDatabase(IdMap &categoryMap);
    void ExportFolderToDatabase(TDiaryTreeNode *folder, qint64 newParentId, const IdMap &categoryMap, IdMap &recordMap,
                                int sortNo, bool includeSubfolders);
    void ExportRecordsToDatabase(qint64 newParentId, const QStringList &ids, const IdMap &categoryMap,
                                 IdMap &recordMap);
    void ExportAttachmentsToDatabase(const QString &oldEntryId, const QString &newEntryId);

    // The files of the last run that could not be written.
    [[nodiscard]] const QList<ExportFailure> &Failures() const { return m_failures; }

    QLabel *formatLabel;
    QComboBox *formatComboBox;
    QLabel *pathLabel;
    QLineEdit *pathButtonEdit;
    QToolButton *browseButton;
    QLabel *whatLabel;
    QRadioButton *selectedRecordsRadioButton;
    QRadioButton *selectedFolderRadioButton;
    QCheckBox *includeSubfoldersCheckBox;
    QCheckBox *exportRangeCheckBox;
    QLabel *startLabel;
    QDateEdit *startDateEdit;
    QLabel *endLabel;
    QDateEdit *endDateEdit;
    QLabel *progressLabel;
    QProgressBar *exportProgressBar;
    QPushButton *exportButton;
    QPushButton *cancelButton;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void formatChanged();
    void pathEdited(const QString &text);
    void radioButtonClick();
    void rangeBoxClick();
    void dateChanged(QDateEdit *edit);
    void stepProgress(int steps = 1);
    // Shows the steps not shown yet.
    void flushProgress();
    [[nodiscard]] bool inRange(const TDiaryTreeNode *entry) const;
    [[nodiscard]] bool isNewDiaryFormat() const;
    // The diary open in the program, by its path's text or as the same file.
    [[nodiscard]] bool isOpenDiary(const QString &path) const;
    [[nodiscard]] bool confirmReplace(const QString &path);
    void showFailures();
    // The link pass over the copied rows of the new diary.
    [[nodiscard]] QList<EntryLinkFailure> remapCopiedLinks(const IdMap &recordMap);

    // The statements of one copy into a new diary, each prepared once.
    fb::Statement &statement(fb::Transaction &transaction, const QString &sql);
    std::map<std::pair<fb::Transaction *, QString>, std::unique_ptr<fb::Statement>> m_statements;
    // The batches of the copy under way.
    NewDiaryWrites *m_writes = nullptr;
    // The entries of a folder that the copy takes, in the tree's order.
    [[nodiscard]] QStringList copiedEntryIds(const TDiaryTreeNode *folder) const;
    // The batches of entries the copy of the folder reads, in the order it reads them.
    void collectEntryBatches(const TDiaryTreeNode *folder, bool includeSubfolders, QList<QList<qint64>> &batches) const;
    // The entries of the copy under way, read ahead of the writes.
    std::unique_ptr<EntryPrefetch> m_prefetch;
    // The new IDs of the copied entries whose document may hold an entry link.
    QList<qint64> m_copiesWithLinks;
    // The entries of the last copy that could not be written into the new diary.
    QList<EntryLinkFailure> m_rowFailures;

    QList<ExportFailure> m_failures;
    int m_pendingSteps = 0;
    // The path the save dialog already asked about replacing.
    QString m_replaceConfirmed;
};

extern TExportFrm *ExportFrm;

// Runs on the new diary once it is attached, before anything is copied into it.
void SetNewDiaryOpenedHookForTesting(std::function<void(fb::Connection &newDiary)> hook);

// The per-user folder the file formats start in when none was used yet.
[[nodiscard]] QString DefaultExportFolder();
// The main window's Export: the dialog created through ExportFrm and shown modally.
void ShowExportDialog(QWidget *parent);
