#pragma once

#include "platform/vcl/Exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace reg {

enum class ValueKind { None, Dword, String, Binary };

class RegistryError : public vcl::Exception
{
public:
    using vcl::Exception::Exception;
};

// The current user's hive (HKEY_CURRENT_USER) kept in one store file of ours,
// mode 0600, rewritten whole and atomically. The changes made through one
// object are seen at once by every object of the process and go to the file
// together, in one rewrite, when the object closes its key, opens another one,
// is flushed or is destroyed. A store file that cannot be read is moved aside
// under a name of its own (vcl::KeepDamagedFile) and the store starts empty.
// Key paths use
// backslashes; a path with a leading backslash is absolute, any other path is
// relative to the open key. Key and value names compare case-insensitively and
// keep the spelling they were created with; values enumerate in the order they
// were first written.
class Registry final
{
public:
    Registry();
    ~Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    // Opens the key; with canCreate the key and its parents are created. False
    // when the key does not exist and may not be created.
    bool openKey(const QString &key, bool canCreate);
    void closeKey();
    [[nodiscard]] QString currentPath() const;

    [[nodiscard]] bool keyExists(const QString &key) const;
    [[nodiscard]] bool valueExists(const QString &name) const;
    [[nodiscard]] ValueKind valueKind(const QString &name) const;
    [[nodiscard]] QStringList getValueNames() const;
    [[nodiscard]] QStringList getKeyNames() const;

    // Reading a missing value or a value of another kind throws RegistryError,
    // except readString, which gives the empty text for a missing value.
    [[nodiscard]] int readInteger(const QString &name) const;
    [[nodiscard]] bool readBool(const QString &name) const;
    [[nodiscard]] QString readString(const QString &name) const;
    [[nodiscard]] QByteArray readBinaryData(const QString &name) const;
    // An 8-byte binary value holding an IEEE-754 double.
    [[nodiscard]] double readFloat(const QString &name) const;

    // Writing needs an open key; throws RegistryError otherwise.
    void writeInteger(const QString &name, int value);
    void writeBool(const QString &name, bool value);
    void writeString(const QString &name, const QString &value);
    void writeBinaryData(const QString &name, const QByteArray &value);
    void writeFloat(const QString &name, double value);
    bool deleteValue(const QString &name);
    // Deletes the key with all its subkeys and values.
    bool deleteKey(const QString &key);

    // Writes the changes of this process not yet in the file; throws
    // RegistryError when the store file cannot be written. openKey and
    // closeKey flush first; the destructor flushes and, when that fails,
    // leaves the changes for the next write of the process.
    void flush();
    // Writes every change of the process not yet in the file, whichever
    // object made it; throws RegistryError when the file cannot be written.
    static void flushAll();
    // Between the two every change of the process stays in memory (seen at
    // once by every object of the process) and the file is written once, when
    // the last hold is released; a write of the same value is no change.
    // Holds nest. releaseWrites throws RegistryError like flushAll.
    static void holdWrites();
    static void releaseWrites();

    // The store file: $XDG_CONFIG_HOME (or ~/.config) /Quillora/registry.json.
    [[nodiscard]] static QString storeFilePath();

private:
    QString m_current;
    bool m_changed = false;
};

} // namespace reg
