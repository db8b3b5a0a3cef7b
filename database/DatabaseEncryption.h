#pragma once

#include <QtGlobal>

#include <functional>

class DiaryConnection;
class QString;
class TDatabasesDM;
namespace fb {
class Connection;
}

// Where the engine's background encryption or decryption of the open diary
// stands: the page it works on (MON$CRYPT_PAGE, 0 when idle, also before it
// has begun) and the fb_info_crypt_state flags.
struct CryptProgress
{
    qint64 page = 0;
    qint64 pages = 0;
    int state = 0;

    static constexpr int Encrypted = 0x01; // fb_info_crypt_encrypted
    static constexpr int Running = 0x02;   // fb_info_crypt_process

    [[nodiscard]] bool running() const { return (state & Running) != 0 || page > 0; }
    [[nodiscard]] bool encrypted() const { return (state & Encrypted) != 0; }
};

// The fb_info_crypt_state flags of the connection's database.
[[nodiscard]] int ReadCryptState(const fb::Connection &connection);

// Reads the progress of the main connection's diary; each read in a
// transaction of its own, so that the monitoring tables are fresh.
[[nodiscard]] CryptProgress ReadCryptProgress(DiaryConnection &connection);

// The work is over only when the engine reports it idle with the database in
// the state asked for: a page counter of 0 alone also means "not begun yet".
[[nodiscard]] bool CryptWorkFinished(const CryptProgress &progress, bool encrypting);

// Encrypts the diary open on the main connection with the key and returns
// once the engine has finished, reporting the progress on the way; nothing
// for an empty key. The fresh file of a rebuild is encrypted this way while
// it is still empty, before the content of the original is copied into it.
void EncryptRebuiltDatabase(TDatabasesDM &dm, const QString &key,
                            const std::function<void(const CryptProgress &progress)> &onProgress);
