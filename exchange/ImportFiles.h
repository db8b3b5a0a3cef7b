#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace richtext {
class RichDocument;
}

// The layouts a file name may carry its date in, as the Import dialog lists
// them: 0 reads no date (today), 1 "YYYY-MM-DD" to 12 "MMDDYY".
inline constexpr int DateLayoutCount = 13;
[[nodiscard]] QStringList DateLayoutNames();

// A file name that holds no readable date gives this (an invalid date).
inline const QDate NoDateMarker{};

// The date at the digit positions of the layout, counted from the first
// character of the trimmed name; the separators between them are not looked
// at. A year below 100 is 20yy unless that lies more than ten years after
// today's year, then 19yy. NoDateMarker for a part that is no number, a day
// that does not exist or a layout outside the list.
[[nodiscard]] QDate DateFromFileName(const QString &fileName, int layout, const QDate &today);

// The text of an HTML file: by its byte-order mark, else by the charset its
// head declares, else UTF-8.
[[nodiscard]] QString DecodeHtmlFile(const QByteArray &bytes);
// The character set of the user's locale (nl_langinfo), as "UTF-8",
// "KOI8-R", "ISO-8859-5" or "ANSI_X3.4-1968" (the C locale's ASCII).
[[nodiscard]] QByteArray LocaleCodeset();

// A text file as paragraphs, one per line: by its byte-order mark, else as
// UTF-8 when it is valid UTF-8, else in the locale's 8-bit code page
// (localeCodeset) when the locale has one, else as code page 1252. When the
// text was read in a code page, `assumed` gets a note for the user naming it.
// A long text reports its progress as the rich-text reader does.
[[nodiscard]] richtext::RichDocument ReadTextFile(const QByteArray &bytes,
                                                  const std::function<void(qsizetype done, qsizetype total)> &progress
                                                  = {},
                                                  const QByteArray &localeCodeset = LocaleCodeset(),
                                                  QString *assumed = nullptr);

// The largest file imported as one entry. The entry editor addresses the
// characters of its document with 32-bit positions, and a file gives a
// document of at most as many characters as it has bytes.
inline constexpr qint64 MaxImportFileSize = 0x7fffffffLL;
// The engine counts the bytes of a blob in 32 bits: the stored document and
// its text each stay within that.
inline constexpr qint64 MaxEntryBlobSize = 0xffffffffLL;
// A file is read, and its entry written, in pieces of this size; after each
// the window repaints and the import may be cancelled.
inline constexpr qint64 ImportChunk = 1024 * 1024;
