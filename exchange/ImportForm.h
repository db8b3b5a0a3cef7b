#pragma once

#include "exchange/ImportFiles.h"
#include "platform/richtext/RichDocument.h"
#include "shell/DialogForms.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IdMap;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QProgressDialog;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDiaryTreeNode;
namespace richtext {
class RichEditor;
}

// The Import dialog: the RTF, HTML or text files of a folder become entries
// of a folder of the open diary, or a whole diary file is copied into it.
// The work runs inside the Import button's handler; the second page shows a
// row per file or step and a progress bar.
class TImportFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TImportFrm(QWidget *parent = nullptr);
    ~TImportFrm() override;

    enum SourceFormat { RtfFiles = 0, HtmlFiles = 1, TextFiles = 2, DiaryFile = 3 };

    void ApplyFormColor();
    void ApplyLanguage();
    // The first page with the options, as the main window shows the dialog.
    void ActivateFirstPage();

    // Handlers of the controls.
    void sourceFormatChanged();
    void browseSource();
    void pathEdited();
    void openDestinationTree();
    void destinationChosen(QTreeWidgetItem *item);
    // The Import button: checks the path, then runs the import of the chosen kind.
    void runImport();

    // The date of a file of the folder by the chosen layout; invalid when
    // the name holds none.
    [[nodiscard]] QDate DateFromFileName(const QString &fileName) const;
    // Imports every file of SourceFolder that has the chosen format. A file
    // larger than MaxFileSize is refused with a message naming it; a file
    // that takes a while shows its progress in a window of its own whose
    // Cancel stores nothing of it and ends the import.
    void ImportFiles(bool inRecycleBin);
    // The loaders leave the document read in LoadedDocument.
    [[nodiscard]] bool LoadRtfFile(const QString &path);
    [[nodiscard]] bool LoadHtmlFile(const QString &path);
    [[nodiscard]] bool LoadTextFile(const QString &path);

    // A diary file: the second connection attaches to it (asking for its
    // password while the engine refuses the key) and the copy runs.
    [[nodiscard]] bool OpenSourceDatabase(const QString &path);
    void ImportDiaryDatabase();
    void ImportCategoriesFromDatabase(IdMap &categoryMap);
    // The IDs the copied records will have, taken from the receiving diary's
    // generator before the first row is written: every document is stored
    // with its links already naming the copies, so an import stopped at any
    // point (killed, or ended by an error) leaves no link that names an
    // unrelated record. A reserved ID whose record was not copied names no
    // row, ever: the generator has passed it.
    [[nodiscard]] IdMap ReserveRecordIds();
    // `reserved` gives the ID of each record and rewrites the links of its
    // document; `recordMap` notes the records copied.
    void ImportTreeFromDatabase(const QString &oldParentId, const QString &newParentId, const IdMap &categoryMap,
                                const IdMap &reserved, IdMap &recordMap);
    void ImportAttachmentsFromDatabase(const QString &oldOwnerId, qint64 newOwnerId);
    // The entry-link pass over the copied records, with its results row; an
    // entry whose rewritten document could not be stored gets a row of its own.
    void RemapCopiedLinks(const IdMap &recordMap);
    // The same over documents whose links already name the copies: a link to
    // a record that was not copied (a reserved ID left unused) becomes text.
    void UnlinkUncopiedRecords(const IdMap &recordMap);
    // Diaries of the old format are opened and copied by the old-format
    // reader; until one is installed such a file is refused with a message.
    [[nodiscard]] bool OpenOldDatabase(const QString &path);
    void ImportOldDatabase();
    static std::function<bool(TImportFrm &dialog, const QString &path)> OldDatabaseOpener;
    static std::function<void(TImportFrm &dialog)> OldDatabaseImporter;

    // A results row; its index.
    int AddResultRow(const QString &title);
    // A failed row's reason goes in its third column, in the reader's words
    // (a file too large, nested too deeply, damaged); a row done may carry a
    // note there (the code page a text was read in).
    void SetResultState(int row, bool done, const QString &reason = {});
    void StepProgress();
    // The titles of the rows that failed in this run.
    [[nodiscard]] const QStringList &FailedItems() const { return m_failedItems; }

    QString CloseText = QStringLiteral("Close");
    QString DoneText = QStringLiteral("Done");
    QString FailedText = QStringLiteral("Failed");
    QString AnalysingHyperlinksText = QStringLiteral("Analysing hyperlinks");
    // State of the results row of a file whose import was cancelled.
    QString CancelledText = QStringLiteral("Cancelled");
    QString SourceFolder;
    QString SourceDiaryPath;
    qint64 DestinationFolderID = 0;
    // The largest file imported as one entry (tests take a smaller one).
    qint64 MaxFileSize = MaxImportFileSize;
    richtext::RichDocument LoadedDocument;

    QStackedWidget *pageControl;
    QWidget *optionsTabSheet;
    QWidget *resultsTabSheet;
    QLabel *headingLabel;
    QLabel *infoLabel;
    QLabel *sourceOptionsLabel;
    QLabel *sourceFormatLabel;
    QComboBox *sourceFormatComboBox;
    QLabel *pathLabel;
    QLineEdit *pathButtonEdit;
    QToolButton *pathEllipsisButton;
    QLabel *dateFormatLabel;
    QComboBox *dateFormatComboBox;
    QLabel *destinationOptionsLabel;
    QLabel *destinationLabel;
    QLineEdit *destinationPopupEdit;
    QToolButton *destinationDropButton;
    QTreeWidget *dxTreeImport;
    QLabel *progressLabel;
    QProgressBar *progressBar;
    QLabel *resultsLabel;
    QTableWidget *tvResults;
    QPushButton *importButton;
    QPushButton *cancelButton;
    richtext::RichEditor *hiddenEditor;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void createControls();
    void fillDestinationTree();
    void CopyNodeBranch(QTreeWidgetItem *parent, const TDiaryTreeNode *source);
    // The order of the destination tree's folders: the main tree's, with
    // "Deleted Items" last.
    [[nodiscard]] static int CompareImportFolders(const TDiaryTreeNode *node1, const TDiaryTreeNode *node2);
    void selectDestination(QTreeWidgetItem *item);
    void showResultsPage();
    // The end of every run: the tree reloaded with the destination selected,
    // then the success message, or the failure message naming what failed.
    void finishImport();
    [[nodiscard]] QString sourceFolderWithSlash() const;
    [[nodiscard]] QString DiaryPathFolder(const QString &path) const;

    // What the loaders share: the file read in chunks, the document handed
    // to LoadedDocument; false when reading failed or was cancelled.
    bool loadFile(const QString &path, const std::function<richtext::RichDocument(const QByteArray &bytes)> &read);
    // The entry of one file in a transaction of its own; false when it was
    // not stored (too large, an error, or cancelled).
    bool storeEntry(const QString &name, const QDate &date, bool inRecycleBin, qint64 sortNo);
    void warnTooLarge(const QString &name);
    [[nodiscard]] static QString tooLargeReason();
    // The progress window of one file, shown when it takes a while;
    // fileStep() sets its position (per mille of the file's work), lets the
    // windows repaint and gives false, marking the run cancelled, once
    // Cancel was pressed or the program is ending.
    // A file of at most one chunk shows none unless `always` says so.
    void startFileProgress(const QString &name, qint64 size, bool always = false);
    [[nodiscard]] bool fileStep(int permille);
    void endFileProgress();
    // One record of a diary import done, before its commit; false once the
    // import is cancelled.
    [[nodiscard]] bool recordStep();

    QStringList m_failedItems;
    // Why the last file could not be read or stored; empty for a cancel.
    QString m_failReason;
    // What the reader assumed about the last file, for its row.
    QString m_readNote;
    std::unique_ptr<QProgressDialog> m_fileProgress;
    bool m_cancelled = false;
    int m_recordsDone = 0;
    int m_recordsTotal = 0;
    // The tree's drop-down is open.
    bool m_destinationOpen = false;
};

extern TImportFrm *ImportFrm;

// The main window's Import command once its checks have passed (a changed
// entry saved, a server diary's warning confirmed, the diary open alone): on
// a server diary the change events pause while the dialog shows modally over
// the window; afterwards the client gets the open diary's key back (the
// import handed it the source's) and the events are followed again.
void RunImportCommand(QWidget *mainWindow);
