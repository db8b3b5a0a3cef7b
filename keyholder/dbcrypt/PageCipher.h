#pragma once

#include <atomic>
#include <cstddef>
#include <string>

// The page transform of the database-crypt plug-in: AES-256 in CBC mode over
// the page forwards, then with a second key over its blocks in reverse order,
// so that a change anywhere in a page changes every encrypted byte of it. The
// engine hands over no page number, so the transform cannot vary by page.
namespace qzcrypt {

inline constexpr std::size_t BlockSize = 16;
inline constexpr std::size_t KeyBytes = 32;

class PageCipher final
{
public:
    PageCipher() = default;
    ~PageCipher();
    PageCipher(const PageCipher &) = delete;
    PageCipher &operator=(const PageCipher &) = delete;

    // Derives both AES keys from the key holder's bytes (PBKDF2-HMAC-SHA256).
    // False with a reason when OpenSSL fails.
    bool setKey(const unsigned char *secret, std::size_t length, std::string &error);
    [[nodiscard]] bool hasKey() const { return m_hasKey; }

    // length must be a whole number of blocks; false with a reason otherwise.
    bool encrypt(const void *from, void *to, std::size_t length, std::string &error) const;
    bool decrypt(const void *from, void *to, std::size_t length, std::string &error) const;

private:
    unsigned char m_forward[KeyBytes] = {};
    unsigned char m_backward[KeyBytes] = {};
    std::atomic<bool> m_hasKey = false;
};

} // namespace qzcrypt
