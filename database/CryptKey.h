#pragma once

#include <firebird/Interface.h>

#include <QString>

#include <mutex>
#include <vector>

namespace fb {
class Error;
}

// The client side of a diary's encryption key: the object the client library
// hands to the engine's key holder at an attach. It holds the password as
// UTF-16LE bytes, two per character. One object serves one connection for
// the whole run; a new password replaces the old one in place and wipes its
// bytes, so no copy of an older password stays behind.
class TCallbackInterface final
    : public Firebird::ICryptKeyCallbackImpl<TCallbackInterface, Firebird::CheckStatusWrapper>
{
public:
    TCallbackInterface() = default;
    ~TCallbackInterface() override;
    TCallbackInterface(const TCallbackInterface &) = delete;
    TCallbackInterface &operator=(const TCallbackInterface &) = delete;

    // length: the key length in bytes as the caller counts it (2 per
    // character); never more than the password's own bytes are kept.
    void setPassword(const QString &password, unsigned length);
    void wipe();

    // Copies min(key length, bufferLength) bytes; the engine may call it from
    // any of its threads.
    unsigned callback(unsigned dataLength, const void *data, unsigned bufferLength, void *buffer) override;

    [[nodiscard]] unsigned keyLength() const;

private:
    mutable std::mutex m_mutex;
    std::vector<unsigned char> FPass;
    unsigned FPassLength = 0;
};

// The callback object of the main connection (FDConnection1 and the service
// manager); it lives until the program ends.
[[nodiscard]] TCallbackInterface &MainCryptCallback();

// Hands the key to the client library before an attach of the main
// connection: the main callback takes the password and is installed for the
// client's providers and for its legacy entry fb_database_crypt_callback.
// A library that cannot be loaded is not reported here: the attach then
// fails with a crypt-key error and the password is asked for.
void FCollbackFunc(const QString &libraryPath, const QString &password, unsigned length);

// FCollbackFunc with the client library in use and the key's byte count.
void HandCryptKeyToClient(const QString &key);

// The key length in bytes of a password: 2 per UTF-16 code unit.
[[nodiscard]] unsigned CryptKeyLength(const QString &password);

// The engine refused an attach for want of the right key ("Crypt key not
// set", "Invalid crypt key", "Missing correct crypt key"): the password is
// to be asked for and the attach tried again.
[[nodiscard]] bool IsCryptKeyError(const fb::Error &error);

// Overwrites the characters of a text that no other copy shares, then empties it.
void WipeText(QString &text);
