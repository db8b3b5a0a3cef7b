/*
 * Starts the engine's encryption or decryption of the open diary and follows it until it is done.
 * The ALTER DATABASE statement only sets the work going; ReadCryptProgress then polls the page
 * counter and the state flags, and CryptWorkFinished judges them. The interactive path returns at
 * once and leaves the polling to CryptTimerTimer, while EncryptRebuiltDatabase polls in a loop of
 * its own. CryptKey holds the key in force, and whether it is empty tells the timer which end
 * state to wait for.
 */
#include "database/DatabaseEncryption.h"

#include "database/CryptKey.h"
#include "database/DatabaseUi.h"
#include "database/Databases.h"

#include "shell/FileReplace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <limits>

namespace {

// The engine refuses a plug-in name that is not quoted: SQL upper-cases it.
const QString EncryptStatement = QStringLiteral("ALTER DATABASE ENCRYPT WITH \"QzCrypt\"");
const QString DecryptStatement = QStringLiteral("ALTER DATABASE DECRYPT");

// Runs one statement in a transaction of its own. A failure rolls back and is thrown on, so the
// transaction is free for the next start().
void runAndCommit(fb::Transaction &transaction, const QString &sql)
{
    transaction.start();
    try {
        fb::Statement(transaction, sql).execute();
        transaction.commit();
    } catch (...) {
        transaction.rollback();
        throw;
    }
}

void setUpBar(DiaryConnection &connection, QProgressBar *bar)
{
    if (!bar)
        return;
    const CryptProgress progress = ReadCryptProgress(connection);
    // The page count is 64-bit but the bar takes an int, so larger counts are capped at the int
    // maximum.
    DatabaseUi().ResetCryptProgressBar(bar,
                                       int(qBound(qint64(0), progress.pages, qint64(std::numeric_limits<int>::max()))));
}

} // namespace

CryptProgress ReadCryptProgress(DiaryConnection &connection)
{
    CryptProgress progress;
    fb::Transaction &transaction = connection.commonTransaction;
    transaction.start();
    try {
        fb::Statement query(transaction, QStringLiteral("select MON$CRYPT_PAGE, MON$PAGES from mon$database"));
        query.open();
        if (query.next()) {
            progress.page = query.value(0).toLongLong();
            progress.pages = query.value(1).toLongLong();
        }
        query.close();
        transaction.commit();
    } catch (...) {
        transaction.rollback();
        throw;
    }
    progress.state = ReadCryptState(connection.diary);
    return progress;
}

int ReadCryptState(const fb::Connection &connection)
{
    const QByteArray answer = connection.info(QByteArray(1, char(fb_info_crypt_state)));
    int value = 0;
    // The answer is an item byte, a two-byte length with the low byte first, then the value, also
    // low byte first. Length bytes 01 00 and a value byte 03 give 3: encrypted and still running.
    // An answer that is too short or has another item byte gives 0.
    if (answer.size() >= 3 && quint8(answer.at(0)) == fb_info_crypt_state) {
        const int length = quint8(answer.at(1)) | (quint8(answer.at(2)) << 8);
        for (int i = 0; i < length && 3 + i < answer.size() && i < 4; ++i)
            value |= quint8(answer.at(3 + i)) << (8 * i);
    }
    return value;
}

bool CryptWorkFinished(const CryptProgress &progress, bool encrypting)
{
    // With encrypting true, state 0 on page 0 is not finished (not begun yet), state 3 is still
    // running, and state 1 on page 0 is finished.
    return !progress.running() && progress.encrypted() == encrypting;
}

void TDatabasesDM::EncryptDatabase(const QString &key, QProgressBar *bar, QTimer *timer)
{
    // The diary is attached anew so that the engine asks for the key again and gets the new one.
    disconnectMain();
    HandCryptKeyToClient(key);
    try {
        connection.diary.open(connection.diaryParams);
        connection.readTransaction.start();
        runAndCommit(connection.commonTransaction, EncryptStatement);
        setUpBar(connection, bar);
    } catch (...) {
        // The diary keeps its state, and the key in force stays the one it has.
        HandCryptKeyToClient(CryptKey);
        throw;
    }
    // CryptKey changes only after the statement has succeeded; the handler above relies on it
    // still holding the previous key.
    WipeText(CryptKey);
    CryptKey = key;
    if (timer)
        timer->start();
}

void TDatabasesDM::DecryptDatabase(const QString &key, QProgressBar *bar, QTimer *timer)
{
    Q_UNUSED(key);
    runAndCommit(connection.commonTransaction, DecryptStatement);
    setUpBar(connection, bar);
    // The emptied key also makes CryptTimerTimer wait for the unencrypted state.
    WipeText(CryptKey);
    if (timer)
        timer->start();
}

void TDatabasesDM::CryptTimerTimer()
{
    try {
        if (CryptWorkFinished(ReadCryptProgress(connection), !CryptKey.isEmpty()))
            CryptTimer->stop();
    } catch (const vcl::Exception &) {
        // The connection is gone: nothing is left to wait for.
        CryptTimer->stop();
    }
}

void EncryptRebuiltDatabase(TDatabasesDM &dm, const QString &key,
                            const std::function<void(const CryptProgress &progress)> &onProgress)
{
    if (key.isEmpty())
        return;
    FileStep(QStringLiteral("rebuild.encrypt"));
    dm.EncryptDatabase(key, nullptr, nullptr);
    // The engine works in the background; a page counter that stands still
    // for a minute means it has given up.
    constexpr qint64 StallMs = 60000;
    QElapsedTimer sinceChange;
    sinceChange.start();
    // No real page is -1, so the first reading counts as a change and starts the minute afresh.
    qint64 lastPage = -1;
    for (;;) {
        const CryptProgress progress = ReadCryptProgress(dm.connection);
        if (onProgress)
            onProgress(progress);
        if (CryptWorkFinished(progress, true))
            return;
        if (progress.page != lastPage) {
            lastPage = progress.page;
            sinceChange.restart();
        } else if (sinceChange.elapsed() > StallMs) {
            throw vcl::Exception(QStringLiteral("The encryption of the rebuilt database does not finish."));
        }
        // Keeps the windows responsive during the wait; the short sleep limits the polling to
        // about 50 reads a second.
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
}
