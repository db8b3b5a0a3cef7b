#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace secrets {

// Per-user protection of stored passwords: AES-256-GCM with a random key kept
// in a 0600 file of the user's config folder, bound to the user's id. Nothing
// falls back to clear text.

// Protects the UTF-16 bytes of the text and returns Base64 text; the empty
// text stays empty.
[[nodiscard]] QString ProtectToBase64(const QString &plain);
// Empty optional when the text is damaged, was protected for another user or
// with another key; an empty text gives an empty string.
[[nodiscard]] std::optional<QString> UnprotectFromBase64(const QString &base64);

[[nodiscard]] QByteArray Protect(const QByteArray &plain);
[[nodiscard]] std::optional<QByteArray> Unprotect(const QByteArray &blob);

// $XDG_CONFIG_HOME (or ~/.config) /Quillora/secrets.key
[[nodiscard]] QString KeyFilePath();

} // namespace secrets
