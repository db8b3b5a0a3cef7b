#pragma once

#include "platform/vcl/Color.h"

#include <QDateTime>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

class TStickerFrm;

// The open sticker windows, in the order they were opened. The windows
// belong to the application; the list only names them.
extern QList<TStickerFrm *> StickerWindows;

// Shows the entry as a sticker of the current user; with save the new
// window's state is stored at once.
void ShowEntryAsSticker(const QString &entryId, bool save);
// The entry changed: its open sticker shows it afresh; when it is gone the
// window closes and every user's row of the entry goes.
void RefreshSticker(const QString &entryId, bool gone);
// After a diary opened: drops the user's rows of entries he may not see and
// reopens his visible stickers.
void RestoreStickers();
// After a server event: every open sticker shows its entry afresh or closes
// when the entry is gone or hidden.
void RefreshAllStickers();
// Writes the window's row; closing marks it not visible. Never reports an
// error; the window's StickerChanged is cleared in every case.
void SaveStickerState(TStickerFrm *window, bool closing);
// Releases every sticker window without its close handling (another diary
// opens, the program ends): the rows keep saying visible.
void ReleaseStickerWindows();

// "Hide/Show all Stickers" and "Close all Stickers" are enabled exactly while
// stickers are open; a disabled toggle is raised.
void UpdateStickerCommands();
void HideShowStickersCommand();
void CloseStickersCommand();

// The title, then the date in brackets; the date alone without a title.
[[nodiscard]] QString StickerTitleText(const QString &title, const QDateTime &date);
// The colour of a sticker without a stored one, by the options.
[[nodiscard]] vcl::TColor NewStickerColor();
// A stored position left of or above the screen, or beyond its width or
// height, starts at 0 on that axis only.
[[nodiscard]] QPoint KeepStickerReachable(const QPoint &position, const QSize &screen);
