#pragma once

#include "database/DatabaseList.h"
#include "platform/fb/Fb.h"

#include <QString>
#include <QTimer>

// The connection to the open diary with a transaction for each of its
// tables, and a second connection for creating or filling another diary file.
class DiaryConnection final
{
public:
    DiaryConnection();
    DiaryConnection(const DiaryConnection &) = delete;
    DiaryConnection &operator=(const DiaryConnection &) = delete;

    // The parameters of a known diary as the diary connection uses them.
    [[nodiscard]] fb::ConnectionParams ParamsFor(const TDatabaseObject &db) const;
    // The parameters of a local file as the administrator.
    [[nodiscard]] fb::ConnectionParams LocalParams(const QString &path) const;
    // The diary connection was last opened on this known diary.
    [[nodiscard]] bool isOpenedOn(const TDatabaseObject &db) const;
    // Commits the read transaction and closes the diary connection; never
    // throws (a lost or refused connection is let go of all the same).
    void closeDiary() noexcept;
    // While a server diary is open the engine is asked every few seconds
    // whether it still answers, so that a lost connection is noticed while
    // the user only reads (lost() otherwise comes only from a failing call).
    void startPing();
    void stopPing();
    static constexpr int PingIntervalMs = 4000;
    QTimer pingTimer;

    fb::Connection diary;      // FDConnection1
    fb::Connection otherDiary; // FDConnectionNew

    fb::Transaction readTransaction;           // FDTransactionRead
    fb::Transaction diaryTransaction;          // FDTransactionDiary
    fb::Transaction stickersTransaction;       // FDTransactionStickers
    fb::Transaction selectedItemsTransaction;  // FDTransactionSelectedItems
    fb::Transaction categoriesTransaction;     // FDTransactionCategories
    fb::Transaction favoritesTransaction;      // FDTransactionFavorites
    fb::Transaction attachmentsTransaction;    // FDTransactionAttachments
    fb::Transaction usersTransaction;          // FDTransactionUsers
    fb::Transaction commonTransaction;         // FDTransactionCommon
    fb::Transaction otherDiaryTransaction;     // FDTransactionNew
    fb::Transaction otherDiaryReadTransaction; // FDTransactionReadNew

    // What the diary connection was last opened with; empty when no diary is open.
    fb::ConnectionParams diaryParams;
    // The password of the administrator account on every connection the
    // program makes as SYSDBA; the embedded engine ignores it.
    QString administratorPassword;
};
