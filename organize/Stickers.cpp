/*
 * Shows diary entries as sticker windows and stores each user's sticker placement and look in the
 * Stickers table. Opening a sticker reads the user's row and the entry in the read transaction,
 * builds the window from both, and adds it to the shared list that the commands work on. Row
 * changes go through one helper with its own short transaction. RestoreStickers first drops rows
 * whose entry is no longer available, then reopens the visible ones through ShowEntryAsSticker.
 * The refresh functions reload open windows or close them, and ReleaseStickerWindows lets go of
 * them without touching the rows.
 */
#include "organize/Stickers.h"

#include "database/Databases.h"
#include "organize/StickerForm.h"
#include "platform/richtext/DocumentViewer.h"
#include "platform/richtext/NativeStream.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "records/DiaryView.h"
#include "records/MarkerList.h"
#include "records/RecordMessages.h"
#include "records/TreeLoading.h"
#include "settings/ProgramOptions.h"
#include "shell/Drawing.h"
#include "shell/Localization_functions.h"
#include "shell/Helpers.h"

#include <QAction>
#include <QGuiApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QScreen>

#include <functional>
#include <optional>

// The open stickers, shared by all functions here. Closing a window can change the list, so a loop
// that closes windows must not iterate over it directly.
QList<TStickerFrm *> StickerWindows;

namespace {

// The user's stored row of an entry.
struct StickerRow
{
    // Kept as variants because null has a meaning: a null color gives way to NewStickerColor, and
    // a null width makes placeSticker ignore the stored place.
    QVariant color;
    QVariant left;
    QVariant top;
    QVariant width;
    QVariant height;
    // The alpha value itself, with 0 or null meaning no blending.
    QVariant transparency;
    QVariant onTop;
};

struct StickerEntry
{
    // Already joined with the entry's date by StickerTitleText, not the bare title column.
    QString title;
    QByteArray data;
};

std::optional<qint64> recordId(const QString &text)
{
    // The whole text must be a number: "12" gives 12, while "12a" or an empty text gives no id.
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

qint64 currentUserId()
{
    // Read at each use, so a statement always runs for the user who is current at that moment.
    return DatabasesDM->rights.CurrentUserID.toLongLong();
}

// The condition that hides rows restricted away from the current user, with
// the user's marker as the parameter "Marker".
QString accessCondition()
{
    if (DatabasesDM->rights.CanSeeAllUsersData)
        return {};
    // Starts with " and", so it can only follow an existing condition. A statement that includes
    // it must also call bindMarker.
    return QStringLiteral(" and (Users IS NULL or Users = '' or Users CONTAINING :Marker)");
}

void bindMarker(fb::Statement &statement)
{
    // The same test as in accessCondition, so the parameter is set exactly when the statement
    // contains it.
    if (!DatabasesDM->rights.CanSeeAllUsersData)
        statement.setParam(QStringLiteral("Marker"), UserMarker(DatabasesDM->rights.CurrentUserID));
}

std::optional<StickerRow> readStickerRow(qint64 id)
{
    fb::Statement query(DatabasesDM->connection.readTransaction,
                        QStringLiteral("Select ID, S_Color, S_Left, S_Top, S_Width, S_Height, S_Transparency, "
                                       "S_On_Top from STICKERS where Record_ID = :Record_ID and User_ID = :User_ID"));
    query.setParam(QStringLiteral("Record_ID"), id);
    query.setParam(QStringLiteral("User_ID"), currentUserId());
    query.open();
    if (!query.next())
        return std::nullopt;
    // Column 0 is the ID and is skipped. The values follow the member order of StickerRow, so the
    // select list and the struct must change together.
    StickerRow row{query.value(1), query.value(2), query.value(3), query.value(4),
                   query.value(5), query.value(6), query.value(7)};
    query.close();
    return row;
}

// The entry's title text and document; withAccess hides what the user may not see.
std::optional<StickerEntry> readStickerEntry(qint64 id, bool withAccess)
{
    QString sql = QStringLiteral("Select Title, Diary_Date, Diary_Data from DIARY where ID = :ID");
    if (withAccess)
        sql += accessCondition();
    fb::Statement query(DatabasesDM->connection.readTransaction, sql);
    query.setParam(QStringLiteral("ID"), id);
    if (withAccess)
        bindMarker(query);
    query.open();
    if (!query.next())
        return std::nullopt;
    StickerEntry entry{StickerTitleText(query.value(0).toString(), query.value(1).toDateTime()),
                       query.value(2).toByteArray()};
    query.close();
    return entry;
}

// Runs one statement of the sticker rows in the sticker transaction.
void runStickerCommand(const QString &sql, const std::function<void(fb::Statement &)> &bind)
{
    // Each call is a whole transaction: start, bind, execute, commit. The bind function only sets
    // parameters.
    fb::Transaction &transaction = DatabasesDM->connection.stickersTransaction;
    transaction.start();
    try {
        fb::Statement command(transaction, sql);
        bind(command);
        command.execute();
        transaction.commit();
    } catch (...) {
        // A failure may come before or after the transaction has ended, so it is rolled back only
        // while still active. The exception goes on to the caller, who decides whether it matters.
        if (transaction.isActive())
            transaction.rollback();
        throw;
    }
}

// An unreadable stored text shows as an empty sticker; the row stays as it is.
void loadStickerDocument(TStickerFrm *window, const QByteArray &data)
{
    richtext::RichDocument document;
    // An entry without data skips the loader and shows the empty document.
    if (!data.isEmpty()) {
        try {
            document = richtext::NativeStream::load(data);
        } catch (const vcl::Exception &) {
            document = richtext::RichDocument();
        }
    }
    window->stickerRichView->setRichDocument(document);
    window->stickerRichView->deleteUnusedStyles();
}

void showStickerEntry(TStickerFrm *window, const StickerEntry &entry)
{
    // Set first, because the window caption below is built from it.
    window->StickerTitle = entry.title;
    loadStickerDocument(window, entry.data);
    window->setWindowTitle(ShownTitle(window->StickerTitle) + QStringLiteral(" - ")
                           + QLatin1String(vcl::MessageBox::Caption));
    window->ShowStickerTitle();
}

TStickerFrm *findSticker(const QString &entryId)
{
    // Ids are compared as text. ShowEntryAsSticker stores them as QString::number writes them, so
    // the argument must have that plain form to match.
    for (TStickerFrm *window : std::as_const(StickerWindows))
        if (window->StickerRecordID == entryId)
            return window;
    return nullptr;
}

QAction *command(const char *name)
{
    // Null while there is no diary view, so callers check the result before using it.
    return DiaryView ? DiaryView->Command(QLatin1String(name)) : nullptr;
}

// The placement of the stored row, or the designed one kept on top.
void placeSticker(TStickerFrm *window, const std::optional<StickerRow> &row)
{
    // The width alone tells whether a placement was stored. Without one the window keeps the size
    // and position it was created with.
    if (row && !row->width.isNull()) {
        window->setGeometry(row->left.toInt(), row->top.toInt(), row->width.toInt(), row->height.toInt());
        window->SetStaysOnTop(row->onTop.toBool());
    } else {
        window->SetStaysOnTop(true);
    }
    // Used only when no primary screen is reported.
    QSize screen(1024, 768);
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        screen = primary->size();
    // A stored size beyond the screen (a damaged or foreign row) is cut to it.
    window->resize(window->size().boundedTo(screen));
    window->move(KeepStickerReachable(window->pos(), screen));
    // SaveStickerState writes 0 for an opaque sticker, so only values above 0 turn blending on. A
    // stored 153 comes back as alpha 153, the 40 % level.
    if (row && row->transparency.toInt() > 0)
        window->SetAlphaBlend(true, row->transparency.toInt());
    else
        window->SetAlphaBlend(false, 255);
}

void deleteUserRow(qint64 id)
{
    // Limited to the current user; other users' stickers of the same entry stay.
    runStickerCommand(QStringLiteral("DELETE from Stickers where Record_ID = :Record_ID and User_ID = :User_ID"),
                      [id](fb::Statement &command) {
                          command.setParam(QStringLiteral("Record_ID"), id);
                          command.setParam(QStringLiteral("User_ID"), currentUserId());
                      });
}

} // namespace

QString StickerTitleText(const QString &title, const QDateTime &date)
{
    const QString dateText = EntryDateCaption(date);
    // An untitled entry is named by its date alone; a title "Trip" becomes "Trip (date)".
    if (title.isEmpty())
        return dateText;
    return title + QStringLiteral(" (") + dateText + QLatin1Char(')');
}

vcl::TColor NewStickerColor()
{
    const settings::ProgramOptions &options = settings::Options();
    if (options.randomStickerColor) {
        // Seeded once for the run, so stickers made in the same second differ.
        static QRandomGenerator generator(quint32(QDateTime::currentSecsSinceEpoch()));
        return StickerColors[size_t(generator.bounded(quint32(StickerColors.size())))];
    }
    // 15 selects the user's own color and is tested before the palette range. Any other number
    // outside the palette falls through to the first color.
    if (options.stickerColor == 15)
        return options.customStickerColor;
    if (options.stickerColor >= 0 && options.stickerColor < int(StickerColors.size()))
        return StickerColors[size_t(options.stickerColor)];
    return StickerColors[0];
}

QPoint KeepStickerReachable(const QPoint &position, const QSize &screen)
{
    // Each axis is corrected by itself: on a 1920 x 1080 screen (2500, 300) becomes (0, 300) and
    // (-40, 1200) becomes (0, 0).
    QPoint result = position;
    if (result.x() < 0 || result.x() > screen.width())
        result.setX(0);
    if (result.y() < 0 || result.y() > screen.height())
        result.setY(0);
    return result;
}

void UpdateStickerCommands()
{
    const bool any = !StickerWindows.isEmpty();
    QAction *hideShow = command("dxBarButtonHideShowStickers");
    if (hideShow) {
        hideShow->setEnabled(any);
        // With no stickers left nothing is hidden, so the check is cleared; otherwise the next
        // sticker would open visible while the command still says hidden.
        if (!any)
            hideShow->setChecked(false);
    }
    if (QAction *closeAll = command("dxBarButtonCloseStickers"))
        closeAll->setEnabled(any);
}

void HideShowStickersCommand()
{
    QAction *hideShow = command("dxBarButtonHideShowStickers");
    // Checked means hidden. Without the command the stickers are shown.
    const bool hidden = hideShow && hideShow->isChecked();
    for (TStickerFrm *window : std::as_const(StickerWindows))
        window->setVisible(!hidden);
    if (StickerWindows.isEmpty())
        UpdateStickerCommands();
}

void CloseStickersCommand()
{
    // The loop ends only if every pass shortens the list: a successful close has to take the
    // window out of it, and a refused one is taken out here.
    while (!StickerWindows.isEmpty()) {
        TStickerFrm *first = StickerWindows.first();
        if (!first->close())
            StickerWindows.removeOne(first);
    }
    UpdateStickerCommands();
}

void ShowEntryAsSticker(const QString &entryId, bool save)
{
    if (!DatabasesDM || !DatabasesDM->connection.diary.isConnected())
        return;
    QAction *hideShow = command("dxBarButtonHideShowStickers");
    // Hidden stickers are brought back through the command itself, so its check mark and the
    // windows stay in step.
    if (!StickerWindows.isEmpty() && hideShow && hideShow->isChecked())
        hideShow->trigger();
    // An entry has at most one sticker; asking again brings the open one to the front.
    if (TStickerFrm *open = findSticker(entryId)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    const std::optional<qint64> id = recordId(entryId);
    if (!id)
        return;
    const std::optional<StickerRow> row = readStickerRow(*id);
    const std::optional<StickerEntry> entry = readStickerEntry(*id, true);
    if (!entry) {
        // A row without a readable entry means the user had a sticker for it, so the row is
        // removed and the user told. Without a row the call ends silently.
        if (row) {
            deleteUserRow(*id);
            const vcl::GuardedMessageShowing showing;
            vcl::MessageBox::show(GetMessageString(RecordDeletedKey, RecordDeletedText), vcl::MsgIcon::Warning);
        }
        return;
    }
    auto *window = new TStickerFrm;
    StickerWindows.append(window);
    UpdateStickerCommands();
    window->StickerRecordID = QString::number(*id);
    // The stored color wins; a new sticker, or a row without a color, takes the one from the
    // options.
    window->SetColor(row && !row->color.isNull() ? vcl::TColor(row->color.toLongLong()) : NewStickerColor());
    placeSticker(window, row);
    showStickerEntry(window, *entry);
    // Stored as visible, so RestoreStickers will open it again. It comes after color and
    // placement, which are what gets written.
    if (save)
        SaveStickerState(window, false);
    window->show();
}

void RefreshSticker(const QString &entryId, bool gone)
{
    TStickerFrm *window = findSticker(entryId);
    if (!window)
        return;
    const std::optional<qint64> id = recordId(entryId);
    std::optional<StickerEntry> entry;
    if (!gone && id)
        entry = readStickerEntry(*id, false);
    if (entry) {
        showStickerEntry(window, *entry);
        return;
    }
    // Closed before the rows are deleted: SaveStickerState inserts a missing row, so a save made
    // during the close would bring a deleted one back.
    window->close();
    if (!id)
        return;
    // An entry that is gone takes every user's stickers with it; one only
    // hidden from this user keeps the others'.
    if (gone)
        runStickerCommand(QStringLiteral("DELETE from Stickers where Record_ID = :Record_ID"),
                          [&id](fb::Statement &command) { command.setParam(QStringLiteral("Record_ID"), *id); });
    else
        runStickerCommand(QStringLiteral("DELETE from Stickers where Record_ID = :Record_ID and User_ID = :User_ID"),
                          [&id](fb::Statement &command) {
                              command.setParam(QStringLiteral("Record_ID"), *id);
                              command.setParam(QStringLiteral("User_ID"), currentUserId());
                          });
}

void RestoreStickers()
{
    if (!DatabasesDM || !DatabasesDM->connection.diary.isConnected())
        return;
    // Entries in "Deleted Items" count as entries.
    runStickerCommand(QStringLiteral("DELETE from Stickers where User_ID = :User_ID and Record_ID not in "
                                     "(Select ID from DIARY where Type = 1")
                          + accessCondition() + QLatin1Char(')'),
                      [](fb::Statement &command) {
                          command.setParam(QStringLiteral("User_ID"), currentUserId());
                          // The access condition sits inside the subselect, so rows of entries now
                          // hidden from the user are deleted too.
                          bindMarker(command);
                      });
    // The ids are collected first and the query ends with its block, before ShowEntryAsSticker
    // runs statements of its own.
    QStringList ids;
    {
        fb::Statement query(DatabasesDM->connection.readTransaction,
                            QStringLiteral("Select Record_ID from Stickers where User_ID = :User_ID "
                                           "and S_Visible = true"));
        query.setParam(QStringLiteral("User_ID"), currentUserId());
        query.open();
        while (query.next())
            ids.append(QString::number(query.value(0).toLongLong()));
    }
    // Nothing is saved, since the windows are built from the rows just read.
    for (const QString &id : std::as_const(ids))
        ShowEntryAsSticker(id, false);
    UpdateStickerCommands();
}

void RefreshAllStickers()
{
    if (!DatabasesDM || !DatabasesDM->connection.diary.isConnected())
        return;
    // Works on a guarded copy, because closing a window can alter the list or destroy windows.
    // Those destroyed or no longer listed are skipped.
    QList<QPointer<TStickerFrm>> windows;
    for (TStickerFrm *window : std::as_const(StickerWindows))
        windows.append(window);
    for (const QPointer<TStickerFrm> &window : std::as_const(windows)) {
        if (!window || !StickerWindows.contains(window.data()))
            continue;
        const std::optional<qint64> id = recordId(window->StickerRecordID);
        std::optional<StickerEntry> entry;
        // Read with the access condition, so a sticker also closes when its entry has become
        // hidden from the user.
        if (id)
            entry = readStickerEntry(*id, true);
        if (entry)
            showStickerEntry(window, *entry);
        else
            window->close();
    }
}

void SaveStickerState(TStickerFrm *window, bool closing)
{
    if (!window)
        return;
    const std::optional<qint64> id = recordId(window->StickerRecordID);
    if (id && DatabasesDM && DatabasesDM->connection.diary.isConnected()) {
        const QPoint place = window->pos();
        try {
            runStickerCommand(
                QStringLiteral("UPDATE or INSERT into Stickers (User_ID, Record_ID, S_Visible, S_Color, S_Left, "
                               "S_Top, S_Width, S_Height, S_On_Top, S_Transparency) VALUES (:User_ID, "
                               ":Record_ID, :S_Visible, :S_Color, :S_Left, :S_Top, :S_Width, :S_Height, "
                               ":S_On_Top, :S_Transparency) MATCHING (Record_ID, User_ID)"),
                [&](fb::Statement &command) {
                    command.setParam(QStringLiteral("User_ID"), currentUserId());
                    command.setParam(QStringLiteral("Record_ID"), *id);
                    // A closed sticker keeps its row with color and place but is marked not
                    // visible, so RestoreStickers passes over it and a later opening finds its old
                    // look.
                    command.setParam(QStringLiteral("S_Visible"), !closing);
                    command.setParam(QStringLiteral("S_Color"), qint64(window->Color()));
                    command.setParam(QStringLiteral("S_Left"), place.x());
                    command.setParam(QStringLiteral("S_Top"), place.y());
                    command.setParam(QStringLiteral("S_Width"), window->width());
                    command.setParam(QStringLiteral("S_Height"), window->height());
                    command.setParam(QStringLiteral("S_On_Top"), window->StaysOnTop());
                    // 0 stands for no blending, matching the test in placeSticker.
                    command.setParam(QStringLiteral("S_Transparency"),
                                     window->AlphaBlend() ? window->AlphaBlendValue() : 0);
                });
        } catch (const std::exception &) {
            // The row may lag behind the window; nothing is said.
        }
    }
    // Cleared even when nothing could be written.
    window->StickerChanged = false;
}

void ReleaseStickerWindows()
{
    const QList<TStickerFrm *> windows = StickerWindows;
    // The list is emptied before the windows are released, so the loop runs over a copy and other
    // code no longer finds them. The rows keep their visible mark for the next RestoreStickers.
    StickerWindows.clear();
    for (TStickerFrm *window : windows)
        window->Release();
    UpdateStickerCommands();
}
