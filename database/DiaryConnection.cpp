/*
 * Sets up the diary's two connections with their transactions, derives connection parameters from
 * list entries and lets the open diary go. A local entry goes through LocalParams, a server entry
 * gets its own address and login, and isOpenedOn later compares an entry with the stored
 * diaryParams. Callers fill and clear diaryParams themselves; closeDiary leaves it as it was.
 */
#include "database/DiaryConnection.h"

#include "database/DatabaseMessages.h"

using fb::TransactionKind;

// The header declares both connections before the transactions, and members are built in that
// order, so each transaction receives a finished connection. Moving a connection below them there
// would break this.
DiaryConnection::DiaryConnection()
    : readTransaction(diary, TransactionKind::ReadCommittedReadOnly)
    , diaryTransaction(diary, TransactionKind::Snapshot)
    , stickersTransaction(diary, TransactionKind::Snapshot)
    , selectedItemsTransaction(diary, TransactionKind::Snapshot)
    , categoriesTransaction(diary, TransactionKind::Snapshot)
    , favoritesTransaction(diary, TransactionKind::Snapshot)
    , attachmentsTransaction(diary, TransactionKind::Snapshot)
    , usersTransaction(diary, TransactionKind::Snapshot)
    , commonTransaction(diary, TransactionKind::ReadCommittedWrite)
    , otherDiaryTransaction(otherDiary, TransactionKind::Snapshot)
    , otherDiaryReadTransaction(otherDiary, TransactionKind::ReadCommittedReadOnly)
{
    pingTimer.setInterval(PingIntervalMs);
    // With the diary as context object, Qt drops this link when the diary is destroyed; the timer
    // is declared earlier and so outlives it.
    QObject::connect(&pingTimer, &QTimer::timeout, &diary, [this] {
        if (diary.isConnected())
            diary.ping();
    });
}

fb::ConnectionParams DiaryConnection::LocalParams(const QString &path) const
{
    fb::ConnectionParams params;
    params.protocol = fb::Protocol::Local;
    params.database = path;
    params.userName = QStringLiteral("SYSDBA");
    params.password = administratorPassword;
    return params;
}

fb::ConnectionParams DiaryConnection::ParamsFor(const TDatabaseObject &db) const
{
    if (!IsServerProtocol(db.Protocol))
        return LocalParams(db.Database);
    fb::ConnectionParams params;
    params.protocol = fb::Protocol::TCPIP;
    params.server = db.Server;
    bool ok = false;
    const int port = db.Port.toInt(&ok);
    // Text that is no number, zero or a negative port falls back: "" and "0" both give 3050, while
    // "3051" stays 3051.
    params.port = ok && port > 0 ? port : 3050;
    params.database = db.Database;
    params.userName = db.User_Name;
    params.password = db.Password;
    return params;
}

bool DiaryConnection::isOpenedOn(const TDatabaseObject &db) const
{
    if (diaryParams.database.isEmpty())
        return false;
    const bool connectionIsServer = diaryParams.protocol == fb::Protocol::TCPIP;
    const bool protocolsMatch = connectionIsServer ? db.Protocol == QLatin1String("TCPIP") : db.isLocal();
    // A local connection is compared with an empty server name, so a local entry that still
    // carries one does not match.
    const QString server = connectionIsServer ? diaryParams.server : QString();
    return protocolsMatch && db.Server == server && db.Database == diaryParams.database;
}

void DiaryConnection::startPing()
{
    pingTimer.start();
}

void DiaryConnection::stopPing()
{
    pingTimer.stop();
}

void DiaryConnection::closeDiary() noexcept
{
    // Comes before the early return, so the timer also ends when the connection is already gone.
    stopPing();
    if (!diary.isConnected())
        return;
    // Letting the diary go never fails: a connection the server ended has
    // nothing left to commit, and the attachment is let go of all the same.
    try {
        if (readTransaction.isActive())
            readTransaction.commit();
    } catch (...) {
        // The rollback needs its own try: an exception leaving a noexcept method would end the
        // program.
        try {
            if (readTransaction.isActive())
                readTransaction.rollback();
        } catch (...) {}
    }
    try {
        diary.close();
    } catch (...) {
        // The attachment is released even when its detach fails.
    }
}
