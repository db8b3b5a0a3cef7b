#pragma once

#include <QByteArray>

#include <optional>

namespace secrets {

// Sealing under a key of the caller's (the recovery copies of an encrypted
// diary): AES-256-GCM with a key derived by HKDF-SHA256 from the caller's
// key and a random salt of each blob, a random nonce, and the caller's
// context bound as associated data. Nothing falls back to clear text.

inline constexpr int SealKeyBytes = 32;

// The key of a purpose derived from a password's bytes: PBKDF2-HMAC-SHA256
// with a salt naming the purpose (slow on purpose: some tens of
// milliseconds). Empty when OpenSSL fails.
[[nodiscard]] QByteArray DeriveKeyFromPassword(const QByteArray &password, const QByteArray &purpose);

// "QLS1", salt, nonce, cipher text, tag; empty when the key is not
// SealKeyBytes long or OpenSSL fails.
[[nodiscard]] QByteArray SealWithKey(const QByteArray &plain, const QByteArray &key, const QByteArray &context);
// Empty optional when the blob is damaged or was sealed under another key or
// context.
[[nodiscard]] std::optional<QByteArray> OpenWithKey(const QByteArray &sealed, const QByteArray &key,
                                                    const QByteArray &context);
// Whether the bytes begin like a sealed blob.
[[nodiscard]] bool LooksSealed(const QByteArray &head);

} // namespace secrets
