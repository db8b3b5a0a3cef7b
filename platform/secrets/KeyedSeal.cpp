/*
 * Seals byte arrays under a 32-byte key and opens them again, using OpenSSL. SealWithKey writes
 * the header first, derives a key for this one blob from the salt in it, and then encrypts with
 * header and context authenticated. OpenWithKey takes the same salt and nonce back out of the
 * blob, repeats the derivation and gives out the text only once the tag has matched.
 * DeriveKeyFromPassword makes a key of the length both of them demand.
 */
#include "platform/secrets/KeyedSeal.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace secrets {

namespace {

constexpr char Magic[] = "QLS1";
constexpr qsizetype MagicSize = 4;
constexpr int SaltSize = 16;
constexpr int NonceSize = 12;
constexpr int TagSize = 16;
// 4 + 16 + 12 = 32 bytes. With the tag, sealing an empty text gives 48 bytes, the least that
// OpenWithKey accepts.
constexpr qsizetype HeaderSize = MagicSize + SaltSize + NonceSize;
// This count and HkdfInfo below both shape the derived keys. Changing either gives other keys, and
// blobs sealed before no longer open.
constexpr int PasswordIterations = 100000;
constexpr char HkdfInfo[] = "Quillora sealed blob v1";

struct CipherContextDeleter
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

struct KeyContextDeleter
{
    void operator()(EVP_PKEY_CTX *context) const { EVP_PKEY_CTX_free(context); }
};

// Wiped when it goes.
struct BlobKey
{
    unsigned char bytes[SealKeyBytes] = {};
    // OPENSSL_cleanse is used because a compiler may drop a plain memset on memory about to die.
    // Being in the destructor, it also covers each early return.
    ~BlobKey() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// The non-const overload detaches a shared array before handing out the pointer, so writing
// through it leaves other copies alone.
unsigned char *bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

// The key of one blob: HKDF-SHA256 of the caller's key with the blob's salt.
bool blobKey(const QByteArray &key, const unsigned char *salt, BlobKey &out)
{
    const std::unique_ptr<EVP_PKEY_CTX, KeyContextDeleter> context(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
    size_t length = sizeof out.bytes;
    // The chain stops at the first call that fails. The info text goes in without its terminating
    // null, and the length is checked at the end because the derive call overwrites it with the
    // number of bytes produced.
    return context && EVP_PKEY_derive_init(context.get()) == 1
        && EVP_PKEY_CTX_set_hkdf_md(context.get(), EVP_sha256()) == 1
        && EVP_PKEY_CTX_set1_hkdf_salt(context.get(), salt, SaltSize) == 1
        && EVP_PKEY_CTX_set1_hkdf_key(context.get(), bytes(key), int(key.size())) == 1
        && EVP_PKEY_CTX_add1_hkdf_info(context.get(), reinterpret_cast<const unsigned char *>(HkdfInfo),
                                       int(sizeof HkdfInfo - 1))
        == 1
        && EVP_PKEY_derive(context.get(), out.bytes, &length) == 1 && length == sizeof out.bytes;
}

// The header is bound too, so that no part of it can be swapped.
QByteArray associatedData(const QByteArray &sealed, const QByteArray &context)
{
    // Salt and nonce must already be in the blob when this is called. The header has a fixed size,
    // so header and context cannot run into each other ambiguously.
    return sealed.left(HeaderSize) + context;
}

} // namespace

QByteArray DeriveKeyFromPassword(const QByteArray &password, const QByteArray &purpose)
{
    QByteArray key(SealKeyBytes, Qt::Uninitialized);
    // The salt is fixed by the purpose, so the same password and purpose give the same key each
    // time without anything being stored, while another purpose gives another key.
    const QByteArray salt = QByteArrayLiteral("Quillora key of ") + purpose;
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), bytes(salt), int(salt.size()), PasswordIterations,
                          EVP_sha256(), SealKeyBytes, bytes(key))
        != 1)
        return {};
    return key;
}

bool LooksSealed(const QByteArray &head)
{
    return head.startsWith(QByteArrayView(Magic, MagicSize));
}

QByteArray SealWithKey(const QByteArray &plain, const QByteArray &key, const QByteArray &context)
{
    // OpenSSL takes lengths as int, and the limit leaves room for header and tag, so that the
    // finished blob also stays within what OpenWithKey accepts.
    if (key.size() != SealKeyBytes || plain.size() > INT_MAX - HeaderSize - TagSize)
        return {};
    QByteArray sealed(HeaderSize + plain.size() + TagSize, Qt::Uninitialized);
    std::copy(Magic, Magic + MagicSize, sealed.begin());
    unsigned char *salt = bytes(sealed) + MagicSize;
    unsigned char *nonce = salt + SaltSize;
    unsigned char *cipher = nonce + NonceSize;
    BlobKey derived;
    // Salt and nonce lie next to each other, so one call fills all 28 bytes.
    if (RAND_bytes(salt, SaltSize + NonceSize) != 1 || !blobKey(key, salt, derived))
        return {};
    const QByteArray aad = associatedData(sealed, context);
    const CipherContext gcm(EVP_CIPHER_CTX_new());
    int length = 0;
    // The order matters: cipher, nonce length, then key and nonce, then the associated data. A
    // null output pointer marks the latter as authenticated only.
    if (!gcm || EVP_EncryptInit_ex(gcm.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(gcm.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1
        || EVP_EncryptInit_ex(gcm.get(), nullptr, nullptr, derived.bytes, nonce) != 1
        || EVP_EncryptUpdate(gcm.get(), nullptr, &length, bytes(aad), int(aad.size())) != 1)
        return {};
    int written = 0;
    if (!plain.isEmpty()) {
        if (EVP_EncryptUpdate(gcm.get(), cipher, &length, bytes(plain), int(plain.size())) != 1)
            return {};
        written = length;
    }
    // The tag exists only after the final call, which adds no bytes in GCM, so it goes right
    // behind the cipher text.
    if (EVP_EncryptFinal_ex(gcm.get(), cipher + written, &length) != 1
        || EVP_CIPHER_CTX_ctrl(gcm.get(), EVP_CTRL_GCM_GET_TAG, TagSize, cipher + plain.size()) != 1)
        return {};
    return sealed;
}

std::optional<QByteArray> OpenWithKey(const QByteArray &sealed, const QByteArray &key, const QByteArray &context)
{
    if (key.size() != SealKeyBytes || sealed.size() < HeaderSize + TagSize || sealed.size() > INT_MAX
        || !LooksSealed(sealed))
        return std::nullopt;
    const unsigned char *salt = bytes(sealed) + MagicSize;
    const unsigned char *nonce = salt + SaltSize;
    const unsigned char *cipher = nonce + NonceSize;
    const int cipherSize = int(sealed.size() - HeaderSize - TagSize);
    BlobKey derived;
    if (!blobKey(key, salt, derived))
        return std::nullopt;
    const QByteArray aad = associatedData(sealed, context);
    // This is a copy because the control call that sets the tag takes a non-const pointer.
    QByteArray tag = sealed.right(TagSize);
    QByteArray plain(cipherSize, Qt::Uninitialized);
    const CipherContext gcm(EVP_CIPHER_CTX_new());
    int length = 0;
    if (!gcm || EVP_DecryptInit_ex(gcm.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(gcm.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1
        || EVP_DecryptInit_ex(gcm.get(), nullptr, nullptr, derived.bytes, nonce) != 1
        || EVP_DecryptUpdate(gcm.get(), nullptr, &length, bytes(aad), int(aad.size())) != 1)
        return std::nullopt;
    int written = 0;
    if (cipherSize > 0) {
        if (EVP_DecryptUpdate(gcm.get(), bytes(plain), &length, cipher, cipherSize) != 1)
            return std::nullopt;
        written = length;
    }
    // The final call compares the tag. Until it succeeds the decrypted bytes are unverified, so on
    // failure they are wiped and not returned.
    if (EVP_CIPHER_CTX_ctrl(gcm.get(), EVP_CTRL_GCM_SET_TAG, TagSize, bytes(tag)) != 1
        || EVP_DecryptFinal_ex(gcm.get(), bytes(plain) + written, &length) != 1) {
        OPENSSL_cleanse(plain.data(), size_t(plain.size()));
        return std::nullopt;
    }
    return plain;
}

} // namespace secrets
