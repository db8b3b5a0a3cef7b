/*
 * Passes the diary password to the client library as key bytes and clears those bytes from memory
 * when they are replaced or dropped. HandCryptKeyToClient works out the byte count, FCollbackFunc
 * stores the password in the one main callback object and registers it, and the engine later
 * fetches the bytes through callback(). The key must therefore be handed over before the attach
 * that needs it. A mutex guards the stored bytes, since the engine calls from its own threads.
 */
#include "database/CryptKey.h"

#include "platform/fb/Fb.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <string.h>

namespace {

void wipeBytes(std::vector<unsigned char> &bytes)
{
    // A plain memset before clear() could be optimized away; explicit_bzero is not.
    if (!bytes.empty())
        explicit_bzero(bytes.data(), bytes.size());
    bytes.clear();
}

} // namespace

TCallbackInterface::~TCallbackInterface()
{
    wipe();
}

void TCallbackInterface::setPassword(const QString &password, unsigned length)
{
    std::vector<unsigned char> bytes;
    // Reserving the full size keeps the vector from reallocating, which would leave unwiped pieces
    // of the password in freed memory.
    bytes.reserve(std::size_t(password.size()) * 2);
    for (const QChar c : password) {
        const char16_t unit = c.unicode();
        // Low byte first: "A" (U+0041) gives 41 00.
        bytes.push_back(static_cast<unsigned char>(unit & 0xff));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    const std::lock_guard lock(m_mutex);
    // The old bytes are wiped before the swap, so the local vector carries away only an emptied
    // buffer.
    wipeBytes(FPass);
    FPass.swap(bytes);
    // For "abc" FPass has 6 bytes: a length of 10 is cut to 6, a length of 4 stays 4.
    FPassLength = std::min<unsigned>(length, unsigned(FPass.size()));
}

void TCallbackInterface::wipe()
{
    const std::lock_guard lock(m_mutex);
    wipeBytes(FPass);
    FPassLength = 0;
}

unsigned TCallbackInterface::callback(unsigned, const void *, unsigned bufferLength, void *buffer)
{
    const std::lock_guard lock(m_mutex);
    // A smaller buffer gets the first bytes only; the return value tells how many were copied, 0
    // without a buffer.
    const unsigned count = std::min(FPassLength, bufferLength);
    if (count != 0 && buffer)
        std::memcpy(buffer, FPass.data(), count);
    return buffer ? count : 0;
}

unsigned TCallbackInterface::keyLength() const
{
    const std::lock_guard lock(m_mutex);
    return FPassLength;
}

TCallbackInterface &MainCryptCallback()
{
    static TCallbackInterface callback;
    return callback;
}

void FCollbackFunc(const QString &libraryPath, const QString &password, unsigned length)
{
    // The data-access layer loads its one configured client library; the
    // path is the same one and only documents which library is meant.
    Q_UNUSED(libraryPath);
    TCallbackInterface &callback = MainCryptCallback();
    callback.setPassword(password, length);
    try {
        fb::Client &client = fb::Client::instance();
        // The client keeps working with this address, which is why the callback is a static object
        // and not a local one.
        client.setCryptKeyCallback(&callback);
        using TCryptCallback = ISC_STATUS (*)(ISC_STATUS *, void *);
        // A library without this entry point yields null and the call is skipped. The cast to the
        // interface comes first because the argument is a void pointer, which loses the type.
        if (const auto legacy = reinterpret_cast<TCryptCallback>(client.symbol("fb_database_crypt_callback")))
            (void)legacy(nullptr, static_cast<Firebird::ICryptKeyCallback *>(&callback));
    } catch (const fb::Error &) {
        // No client library: the attach itself reports it.
    }
}

void HandCryptKeyToClient(const QString &key)
{
    const QString library = fb::Client::isLoaded() ? fb::Client::instance().libraryPath() : QString();
    FCollbackFunc(library, key, CryptKeyLength(key));
}

unsigned CryptKeyLength(const QString &password)
{
    return unsigned(password.size()) * 2;
}

bool IsCryptKeyError(const fb::Error &error)
{
    if (error.hasCode(fb::gds::bad_crypt_key))
        return true;
    // "Missing correct crypt key" and a crypt plug-in's "Crypt key not set"
    // come as the engine's general code with the text as its argument.
    if (!error.hasCode(fb::gds::random))
        return false;
    static const char *const texts[] = {"Crypt key not set", "Invalid crypt key", "Missing correct crypt key"};
    return std::any_of(std::begin(texts), std::end(texts), [&error](const char *text) {
        return error.message().contains(QLatin1String(text), Qt::CaseInsensitive);
    });
}

void WipeText(QString &text)
{
    // data() on a shared string would detach, and only the fresh copy would be overwritten; shared
    // text is therefore just released.
    if (!text.isEmpty() && !text.data_ptr().isShared()) {
        QChar *data = text.data();
        explicit_bzero(data, std::size_t(text.size()) * sizeof(QChar));
    }
    text.clear();
}
