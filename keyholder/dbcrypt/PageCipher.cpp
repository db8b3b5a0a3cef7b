/*
 * Turns a secret into two AES keys and uses them to encrypt or decrypt whole pages. setKey must
 * succeed before pages are transformed, which callers can check with hasKey. encrypt runs CBC from
 * the first block to the last with one key, then from the last to the first with the other;
 * decrypt undoes the two passes in the opposite order. The static helpers work in place on the
 * output buffer.
 */
#include "keyholder/dbcrypt/PageCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace qzcrypt {

namespace {

// A diary has no place to keep a salt of its own that the engine would hand
// back, so the salt is fixed; the iterations slow down guessing.
constexpr unsigned char Salt[] = "Quillora database page key v1";
// Feeds the key derivation together with Salt: changing either gives other keys, and pages already
// encrypted could no longer be read.
constexpr int Iterations = 100000;

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};

// Swaps blocks from both ends inwards, leaving the bytes inside each block alone; a second call
// restores the order. With 48 bytes, blocks 0 and 2 change places, then low and high meet at 16
// and the middle block stays.
void reverseBlocks(unsigned char *data, std::size_t length)
{
    unsigned char block[BlockSize];
    for (std::size_t low = 0, high = length - BlockSize; low < high; low += BlockSize, high -= BlockSize) {
        std::memcpy(block, data + low, BlockSize);
        std::memcpy(data + low, data + high, BlockSize);
        std::memcpy(data + high, block, BlockSize);
    }
    OPENSSL_cleanse(block, sizeof block);
}

// One CBC pass with a zero IV, in place, no padding.
bool cbc(const unsigned char *key, unsigned char *data, std::size_t length, bool encrypting, std::string &error)
{
    const std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    const unsigned char iv[BlockSize] = {};
    int written = 0;
    int finalWritten = 0;
    const bool ok = context
        && EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key, iv, encrypting ? 1 : 0) == 1
        && EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1
        && EVP_CipherUpdate(context.get(), data, &written, data, int(length)) == 1
        && EVP_CipherFinal_ex(context.get(), data + written, &finalWritten) == 1
        && std::size_t(written + finalWritten) == length;
    if (!ok)
        error = "QzCrypt: the AES page transform failed";
    return ok;
}

// Zero is refused because reverseBlocks subtracts a block from the length, which would wrap
// around. The upper limit of 1 GiB keeps the int casts in cbc in range.
bool checkLength(std::size_t length, std::string &error)
{
    if (length != 0 && length % BlockSize == 0 && length <= std::size_t(1) << 30)
        return true;
    error = "QzCrypt: a page of " + std::to_string(length) + " bytes is not a whole number of AES blocks";
    return false;
}

} // namespace

PageCipher::~PageCipher()
{
    OPENSSL_cleanse(m_forward, sizeof m_forward);
    OPENSSL_cleanse(m_backward, sizeof m_backward);
}

bool PageCipher::setKey(const unsigned char *secret, std::size_t length, std::string &error)
{
    unsigned char derived[2 * KeyBytes];
    if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char *>(secret), int(length), Salt, sizeof Salt - 1, Iterations,
                          EVP_sha256(), sizeof derived, derived)
        != 1) {
        error = "QzCrypt: deriving the page key failed";
        return false;
    }
    // The 64 derived bytes are split in half: 0 to 31 key the forward pass, 32 to 63 the backward
    // one.
    std::memcpy(m_forward, derived, KeyBytes);
    std::memcpy(m_backward, derived + KeyBytes, KeyBytes);
    OPENSSL_cleanse(derived, sizeof derived);
    m_hasKey = true;
    return true;
}

bool PageCipher::encrypt(const void *from, void *to, std::size_t length, std::string &error) const
{
    if (!checkLength(length, error))
        return false;
    auto *data = static_cast<unsigned char *>(to);
    if (data != from)
        std::memmove(data, from, length);
    if (!cbc(m_forward, data, length, true, error))
        return false;
    // The first pass carries a change only towards the end of the page. If just the last of three
    // blocks differs, only that block differs so far; reversed, it comes first, and the second
    // pass carries the difference into the other two.
    reverseBlocks(data, length);
    const bool ok = cbc(m_backward, data, length, true, error);
    reverseBlocks(data, length);
    return ok;
}

bool PageCipher::decrypt(const void *from, void *to, std::size_t length, std::string &error) const
{
    if (!checkLength(length, error))
        return false;
    auto *data = static_cast<unsigned char *>(to);
    if (data != from)
        std::memmove(data, from, length);
    reverseBlocks(data, length);
    if (!cbc(m_backward, data, length, false, error))
        return false;
    reverseBlocks(data, length);
    return cbc(m_forward, data, length, false, error);
}

} // namespace qzcrypt
