#pragma once

#include "platform/vcl/Exception.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace vcl {

enum class IniEncoding { Utf8Bom, Utf16LE, Utf16BE, Ansi };

// An INI file with the semantics of the Windows profile functions: section and
// key names compare case-insensitively, values are kept as written (only the
// blanks around them are dropped), nothing is escaped. A file with a UTF-8 or
// UTF-16 byte-order mark is read in that encoding, any other file as the ANSI
// code page Windows-1252. In ReadWrite mode every write goes to disk at once
// (written to a temporary file and renamed over the old one), holding the lock
// file "<name>.lock" beside it and reading the file again first, so writes of
// other processes are kept; the file is written back as UTF-8 with a
// byte-order mark, readable and writable by its owner only (0600).
// A file that is no text (control characters, a broken UTF-8 or UTF-16
// sequence), that cannot be read (a folder in its place) or that we wrote and
// that was cut short (no line end at its end) reads as empty; in ReadWrite
// mode it is moved aside with vcl::KeepDamagedFile, which reports it.
class IniFile final
{
public:
    enum class Mode { ReadWrite, ReadOnly };

    // Reads the file now; a missing or damaged file is an empty INI file.
    explicit IniFile(QString path, Mode mode = Mode::ReadWrite);
    ~IniFile();
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    [[nodiscard]] QString fileName() const;
    [[nodiscard]] IniEncoding encoding() const;

    [[nodiscard]] bool sectionExists(const QString &section) const;
    [[nodiscard]] bool valueExists(const QString &section, const QString &key) const;
    [[nodiscard]] QStringList readSections() const;
    // Key names of a section in file order.
    [[nodiscard]] QStringList readSection(const QString &section) const;
    [[nodiscard]] QList<QPair<QString, QString>> readSectionValues(const QString &section) const;

    [[nodiscard]] QString readString(const QString &section, const QString &key,
                                     const QString &defaultValue = {}) const;
    // A value that is not a whole 32-bit number gives the default.
    [[nodiscard]] int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // Any non-zero integer is true; a value that is no number gives the default.
    [[nodiscard]] bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    // Read with the decimal separator of the user's locale; no number gives the default.
    [[nodiscard]] double readFloat(const QString &section, const QString &key, double defaultValue) const;

    // Writes throw vcl::Exception when the file cannot be written or was opened ReadOnly.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    // Up to 15 significant digits, with the decimal separator of the user's locale.
    void writeFloat(const QString &section, const QString &key, double value);
    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);

    // Between the two the writes of the process to any INI file are kept in
    // memory (every IniFile of the process reads them) and each changed file
    // is written once, when the last hold ends; a file whose content came
    // back to what it holds is not written. Holds nest. releaseWrites throws
    // vcl::Exception naming the files that could not be written.
    static void holdWrites();
    static void releaseWrites();

    // The integer rule of readInteger: optional blanks and sign, decimal digits or
    // hexadecimal after "$" or "0x", the whole text, within 32 bits.
    [[nodiscard]] static std::optional<int> parseInteger(const QString &text);

private:
    struct Data;
    Data *d;
};

} // namespace vcl
