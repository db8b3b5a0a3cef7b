#pragma once

// The folder records/: the rows of a diary: tree, entries, folders, recycle
// bin, record clipboard, access lists, attachments and recordings (a
// recording in progress lives in the Recording folder inside the run's
// private attachment folder, out of reach of its emptying), and the notice of
// a missing program or media element (ProgramForm).

#include "database/DatabaseHost.h"
#include "editor/DatabaseEntryLinkForm.h"
#include "records/DiaryTree.h"
#include "records/SchedulerStorage.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QWidget;
namespace richtext {
class RichEditor;
}

// Which sort buttons are down.
struct DiarySortOrder
{
    bool Title = false;
    bool Date = false;
    bool Manual = false;
    bool Descending = false;
};

// The part of the main window that the record functions work on: the diary
// tree, the calendar's event store and selected day, the open entry, and the
// named commands whose state follows the focused node and the user's rights.
class TDiaryView : public TDatabaseHost
{
public:
    TDiaryView();
    ~TDiaryView() override;
    TDiaryView(const TDiaryView &) = delete;
    TDiaryView &operator=(const TDiaryView &) = delete;

    TDiaryTree *dxTreeDiary;
    TSchedulerStorage calendarStorage;
    // The calendar's selected day.
    QDate SelectedDate = QDate::currentDate();
    // Access combo of the open entry: Private, Public, Selected Users.
    QComboBox *accessComboBox;

    // The open entry.
    QString CurrentEntryID;
    QString CurrentEntryOwnerID;
    bool IsNewEntry = true;
    QDateTime EntryModifiedTime;
    QStringList EntryCategories;
    QStringList EntryUsers;
    QDateTime EntryDate = QDateTime(QDate::currentDate(), QTime());
    qint64 CurrentDiaryID = -1;

    // The entry editor, the "Modified:" label and the Entry Info button.
    richtext::RichEditor *entryEditor;
    QLabel *modifiedLabel;
    QWidget *entryInfoButton;
    // Saves the changed entry once, some minutes after its first change.
    QTimer AutoSaveTimer;
    // The open entry's attached files and recordings, with the details of
    // the selected one (name, description, the details line).
    QListWidget *attachmentsListView;
    QListWidget *recordingsListView;
    QLineEdit *attachmentNameEdit;
    QPlainTextEdit *attachmentDescriptionMemo;
    QWidget *attachmentDetailsPaintBox;
    QLineEdit *recordingNameEdit;
    QPlainTextEdit *recordingDescriptionMemo;
    QLabel *recordingDetailsLabel;
    // The voice/video page's state.
    bool IsRecording = false;
    bool IsPlaying = false;
    bool IsPaused = false;

    // TDatabaseHost: another copy changed the server diary.
    void RefreshTreeFromServer() override;
    void RefreshOpenEntryFromServer() override;
    // Writes the open entry's unsaved document beside the user's data as
    // the native stream and as RTF; the entry then counts as unchanged.
    QString WriteRecoveryFile() override;
    // After a diary opened: the newest recovery copy kept for it, not yet
    // offered, is offered as a new entry of the selected day (once; the
    // file stays). True when the editor took it.
    bool OfferRecoveryCopy();

    // Save: stores the open entry without the confirmation question.
    void dxBarButtonSaveClick();
    // Every change of the entry editor: Save follows the modified flag, and
    // the first unsaved change arms the auto-save.
    void entryEditorChanged();
    // The auto-save tick: stores the entry without asking; a conflict on a
    // server skips the save and keeps the changes.
    void AutoSaveTimerTimer();
    // Starts the auto-save timer when the options and the rights allow it.
    void ArmAutoSave();

    // Whether the user may not change data (rights or a read-only diary).
    [[nodiscard]] bool IsDataReadOnly() const { return m_dataReadOnly; }
    // The entry's sticker window, if one is open, shows the stored text.
    virtual void RefreshSticker(const QString &entryId, bool closeWhenHidden)
    {
        Q_UNUSED(entryId);
        Q_UNUSED(closeWhenHidden);
    }
    // Both Save commands follow the editor's modified flag.
    void SetSaveEnabled(bool enabled);
    // The save confirmation: 6 Yes, 7 No, anything else Cancel.
    virtual int AskSaveConfirmation();
    // The edit conflict: false on Cancel; `createNew` tells a new record from an overwrite.
    virtual bool AskEditConflict(bool &createNew);
    // The header, the page buttons' hints, the attachment and recording
    // buttons and the category strip show the open entry afresh.
    virtual void EntryDisplayChanged() {}
    // The attachment page's buttons follow its selection and the rights; the
    // voice/video page's buttons and status line follow the media state.
    virtual void UpdateAttachmentButtons() {}
    virtual void UpdateMultimediaButtons() {}
    virtual void RepaintMediaStatus() {}
    // The recordings page's rename command: the name box takes the focus
    // with its whole text selected, so a name can be typed at once.
    virtual void StartRecordingRename();
    // Closes the full-screen player window when it is open.
    virtual void CloseFullScreenPlayer() {}
    // Stops the playback or the recording that runs, storing a recording.
    virtual void StopPlaybackAndRecording()
    {
        IsPlaying = false;
        IsPaused = false;
        IsRecording = false;
    }

    // Translated node captions.
    QString DiaryCaption = QStringLiteral("Diary");
    QString DeletedItemsCaption = QStringLiteral("Deleted Items");
    // Translated words the record functions join into what they show.
    QString NewFolderText = QStringLiteral("New Folder");
    QString ModifiedText = QStringLiteral("Modified:");
    QString AttachmentsText = QStringLiteral("Attachments");
    QString MultimediaDiaryText = QStringLiteral("Multimedia Diary");
    QString FileTypeText = QStringLiteral("%s file");
    QString AudioDiaryText = QStringLiteral("Audio diary");
    QString VideoDiaryText = QStringLiteral("Video diary");
    QString SizeLabelText = QStringLiteral("Size:");
    QString DateLabelText = QStringLiteral("Date:");

    [[nodiscard]] QAction *Command(const QString &name) const;
    // Controls of the window that the rights and record functions reach by name.
    void RegisterControl(QWidget *control);

    // The tree's focus handler: the folder of the calendar, the remembered
    // node and the command state follow the focused node.
    virtual void dxTreeDiaryFocusedNodeChanged();
    // The calendar's day handler.
    virtual void calendarSelectionChanged(const QDate &date);
    // The tree's one sort order by the sort buttons that are down: negative
    // when node1 goes first, positive when node2 does, 0 when equal.
    [[nodiscard]] int CompareDiaryNodes(const TDiaryTreeNode *node1, const TDiaryTreeNode *node2) const;
    // The same order as a function that keeps the buttons' state it was made with.
    [[nodiscard]] std::function<bool(const TDiaryTreeNode *, const TDiaryTreeNode *)> DiaryNodeOrder() const;
    // Sorts the whole tree by the sort buttons.
    void SortDiaryTree();
    // The tree from its root as copies of its nodes, each level sorted by the
    // sort buttons; what the entry-link dialog shows.
    [[nodiscard]] std::optional<TEntryLinkNode> CopyDiaryTree() const;
    // Moves the calendar to the day without running its day handler.
    virtual void SetCalendarDate(const QDate &date) { SelectedDate = date; }
    // The picture of a node by its image index.
    [[nodiscard]] virtual QIcon TreeImage(int imageIndex) const;

    // TDatabaseHost
    [[nodiscard]] QObject *FindControl(const QString &name) const override;
    void SetDataReadOnly(bool readOnly) override;
    void LoadDiaryTree(const QString &nodeId) override;
    void ReloadDiaryTree() override;
    void SetFilterByCategoryDown(bool down) override;

protected:
    // The calendar shows the days of the current folder.
    virtual void RefreshCalendar() {}

private:
    void createCommands();
    // A file or a recording selected in its list shows its details.
    void attachmentSelected(QListWidget *list, bool isRecording);
    [[nodiscard]] DiarySortOrder sortOrder() const;

    std::unique_ptr<QObject> m_commands;
    std::unique_ptr<QWidget> m_entryControls;
    QHash<QString, QAction *> m_commandByName;
    QHash<QString, QPointer<QWidget>> m_controls;
    qint64 m_lastFolderId = -2;
    bool m_dataReadOnly = false;
    QList<QMetaObject::Connection> m_listConnections;
};

[[nodiscard]] int CompareDiaryNodes(const TDiaryTreeNode *node1, const TDiaryTreeNode *node2,
                                    const DiarySortOrder &order);
// Captions unit by unit, only "a" to "z" folded to capitals; a prefix goes first.
[[nodiscard]] int CompareCaptions(const QString &caption1, const QString &caption2);

// The view the record functions work on (the main window); null without one.
extern TDiaryView *DiaryView;
