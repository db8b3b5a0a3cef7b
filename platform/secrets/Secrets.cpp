/*
 * Encrypts strings and byte arrays with AES-256-GCM under one random key, kept in a file in the
 * user's configuration folder. The string functions convert to UTF-16 bytes and Base64 around
 * Protect and Unprotect, which do the encryption. The key file is read anew on each call and wiped
 * from memory afterwards. Only Protect may create or replace it; Unprotect just reads. A blob is a
 * version byte, the nonce, the cipher text and the tag.
 */
#include "platform/secrets/Secrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QtEndian>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>

#include <unistd.h>

namespace secrets {

namespace {

constexpr char kVersion = 1;
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
// 1 + 12 = 13 bytes, so with the tag the shortest valid blob, that of an empty array, has 29.
constexpr qsizetype kHeaderSize = 1 + kNonceSize;

struct Key
{
    std::array<unsigned char, kKeySize> bytes{};
    ~Key() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

struct CipherContextDeleter
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

unsigned char *bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

// Binds every blob to this user: a blob copied from another account fails.
QByteArray associatedData()
{
    // The user id is appended in decimal: for user 1000 the text ends in "v11000". Changing the
    // text or the id makes existing blobs fail to open.
    return QByteArrayLiteral("Quillora-secrets-v1") + QByteArray::number(qulonglong(::getuid()));
}

// loadOrCreateKey acts on these: Missing creates a key, WrongSize replaces the file, and Failed
// gives up without touching it.
enum class KeyRead { Read, Missing, WrongSize, Failed };

// Only a missing file or a regular file of the wrong size is plainly no key;
// any other failure (no access, an I/O error, no regular file) is reported and
// the file is left alone, since replacing it would lose every stored password.
KeyRead readKey(Key &key)
{
    const QString path = KeyFilePath();
    const QFileInfo info(path);
    // exists() follows links, so a dangling link looks absent. The second test keeps it from
    // counting as Missing, and it ends as Failed below.
    if (!info.exists() && !info.isSymLink())
        return KeyRead::Missing;
    if (info.isFile() && info.size() != kKeySize)
        return KeyRead::WrongSize;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        qWarning("Cannot read the key file %s: %s", qPrintable(path),
                 qPrintable(info.isFile() ? file.errorString() : QStringLiteral("not a regular file")));
        return KeyRead::Failed;
    }
    // The size was right a moment ago, but the file may have changed since. A short read therefore
    // counts as Failed and not as WrongSize, which would replace the file.
    const qint64 read = file.read(reinterpret_cast<char *>(key.bytes.data()), kKeySize);
    if (read == kKeySize)
        return KeyRead::Read;
    qWarning("Cannot read the key file %s: %s", qPrintable(path),
             qPrintable(read < 0 ? file.errorString() : QStringLiteral("the file was cut while reading")));
    return KeyRead::Failed;
}

bool ensureFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    // The parents get default permissions and only the last folder is made for the owner alone. An
    // existing folder keeps the permissions it has.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    // mkdir also fails when another process has just made the folder, hence the second look.
    return QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) || QFileInfo(folder).isDir();
}

// A missing key file is created only if still missing (link fails on an
// existing name), so two processes starting at once agree on one key; a file
// of the wrong size is replaced.
bool createKey(Key &key, bool replace)
{
    const QString path = KeyFilePath();
    if (!ensureFolder(QFileInfo(path).absolutePath()) || RAND_bytes(key.bytes.data(), kKeySize) != 1)
        return false;
    // QTemporaryFile creates the file with mode 0600.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    // The key must be complete on disk before it gets its real name: flush empties Qt's buffer and
    // fsync the system's. Otherwise a crash could leave a broken key under which blobs were
    // already sealed.
    if (!file.open() || file.write(reinterpret_cast<const char *>(key.bytes.data()), kKeySize) != kKeySize
        || !file.flush() || ::fsync(file.handle()) != 0)
        return false;
    // The temporary file lies in the same folder as the target, which link and rename need, as
    // neither works across file systems.
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = QFile::encodeName(file.fileName());
    if (!replace) {
        // After link the file has two names. The destructor of the temporary file removes the
        // first, and the key stays under the second.
        if (::link(temporary.constData(), target.constData()) == 0)
            return true;
        // Another process got there first. Its key is read over the one generated here, so both go
        // on with the same key.
        return errno == EEXIST && readKey(key) == KeyRead::Read;
    }
    if (std::rename(temporary.constData(), target.constData()) != 0)
        return false;
    // After the rename the temporary name is gone, so there is nothing left to remove.
    file.setAutoRemove(false);
    return true;
}

bool loadOrCreateKey(Key &key)
{
    switch (readKey(key)) {
    case KeyRead::Read:
        return true;
    case KeyRead::Missing:
        return createKey(key, false);
    case KeyRead::WrongSize:
        return createKey(key, true);
    case KeyRead::Failed:
        break;
    }
    return false;
}

} // namespace

QString ProtectToBase64(const QString &plain)
{
    // Empty text stays empty without touching the key, and UnprotectFromBase64 maps it back. An
    // empty result for text that was not empty means that Protect failed.
    if (plain.isEmpty())
        return {};
    // Two bytes for each UTF-16 unit, in little-endian order on any machine. "abc" gives 6 bytes,
    // a blob of 13 + 6 + 16 = 35 and 48 Base64 characters.
    QByteArray utf16(plain.size() * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(plain.utf16(), plain.size(), utf16.data());
    const QByteArray blob = Protect(utf16);
    OPENSSL_cleanse(utf16.data(), size_t(utf16.size()));
    return QString::fromLatin1(blob.toBase64());
}

std::optional<QString> UnprotectFromBase64(const QString &base64)
{
    if (base64.isEmpty())
        return QString();
    // Without this option Qt skips invalid characters silently; with it, damaged input is reported
    // as a failure.
    const auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    std::optional<QByteArray> utf16 = Unprotect(*decoded);
    // An odd number of bytes cannot be UTF-16 text, so such a blob was not made by
    // ProtectToBase64.
    if (!utf16 || utf16->size() % 2 != 0)
        return std::nullopt;
    QString plain(utf16->size() / 2, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(utf16->constData(), plain.size(), plain.data());
    // The intermediate copy is wiped; the returned string is the caller's to look after.
    OPENSSL_cleanse(utf16->data(), size_t(utf16->size()));
    return plain;
}

QByteArray Protect(const QByteArray &plain)
{
    Key key;
    // The size is tested first, so input that is too large does not cause a key file to be
    // created.
    if (plain.size() > INT_MAX - kHeaderSize - kTagSize || !loadOrCreateKey(key))
        return {};
    const QByteArray aad = associatedData();
    QByteArray blob(kHeaderSize + plain.size() + kTagSize, Qt::Uninitialized);
    blob[0] = kVersion;
    unsigned char *nonce = bytes(blob) + 1;
    unsigned char *cipher = nonce + kNonceSize;
    // One key serves all blobs here, and GCM breaks down if a nonce repeats under the same key.
    // Each blob therefore needs a fresh one.
    if (RAND_bytes(nonce, kNonceSize) != 1)
        return {};

    const CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0;
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1
        || EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.bytes.data(), nonce) != 1
        || EVP_EncryptUpdate(context.get(), nullptr, &length, bytes(aad), int(aad.size())) != 1)
        return {};
    int written = 0;
    // An empty array skips this step but still gets a tag, which Unprotect checks like any other.
    if (!plain.isEmpty()) {
        if (EVP_EncryptUpdate(context.get(), cipher, &length, bytes(plain), int(plain.size())) != 1)
            return {};
        written = length;
    }
    if (EVP_EncryptFinal_ex(context.get(), cipher + written, &length) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, cipher + plain.size()) != 1)
        return {};
    return blob;
}

std::optional<QByteArray> Unprotect(const QByteArray &blob)
{
    // The length test comes before the first byte is looked at, and it also keeps cipherSize below
    // from going negative.
    if (blob.size() < kHeaderSize + kTagSize || blob.size() > INT_MAX || blob.at(0) != kVersion)
        return std::nullopt;
    Key key;
    // This calls readKey and not loadOrCreateKey, since a newly made key could not open an
    // existing blob anyway.
    if (readKey(key) != KeyRead::Read)
        return std::nullopt;
    const QByteArray aad = associatedData();
    const auto *nonce = bytes(blob) + 1;
    const auto *cipher = nonce + kNonceSize;
    const int cipherSize = int(blob.size() - kHeaderSize - kTagSize);
    QByteArray tag = blob.right(kTagSize);
    QByteArray plain(cipherSize, Qt::Uninitialized);

    const CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0;
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1
        || EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.bytes.data(), nonce) != 1
        || EVP_DecryptUpdate(context.get(), nullptr, &length, bytes(aad), int(aad.size())) != 1)
        return std::nullopt;
    int written = 0;
    if (cipherSize > 0) {
        if (EVP_DecryptUpdate(context.get(), bytes(plain), &length, cipher, cipherSize) != 1)
            return std::nullopt;
        written = length;
    }
    // The tag has to be set before the final call, which does the comparison. A wrong key, another
    // user id or a changed byte all end here with no text returned.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, bytes(tag)) != 1
        || EVP_DecryptFinal_ex(context.get(), bytes(plain) + written, &length) != 1) {
        OPENSSL_cleanse(plain.data(), size_t(plain.size()));
        return std::nullopt;
    }
    return plain;
}

QString KeyFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG rules say that a relative path in this variable is to be ignored, so it is treated
    // like an unset one.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Quillora/secrets.key");
}

} // namespace secrets
