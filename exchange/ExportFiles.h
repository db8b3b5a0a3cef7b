#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QFile;

namespace fb {
class Transaction;
}

// Entries written out as files, one file per entry, named after the entry's
// date: "yyyy-mm-dd" and the extension, or with "(1)", "(2)" ... before the
// extension while that name is taken. An existing file is never overwritten.

// In the order of the Export dialog's format list.
enum class ExportFileFormat { Rtf = 0, Html = 1, Text = 2 };

// ".rtf", ".htm", ".txt".
[[nodiscard]] QString ExportExtension(ExportFileFormat format);

// Creates the first free file of the date's name in the folder, opened for
// writing; false with the reason when none can be made.
bool CreateDateNamedFile(const QString &folder, const QDate &date, const QString &extension, QFile &file,
                         QString &error);

// A file that could not be written, and why.
struct ExportFailure
{
    QString file;
    QString reason;
};

// The bytes of one entry's file. `document` is the stored document stream;
// HTML pictures go into `pictureFolder` beside the file; the title of an
// HTML page is the entry's title, or its date when that is empty.
[[nodiscard]] QByteArray RtfExportBytes(const QByteArray &document);
[[nodiscard]] QByteArray HtmlExportBytes(const QByteArray &document, const QString &title, const QDateTime &date,
                                         const QString &htmlFolder, const QString &pictureFolder);
// Each line of the entry's plain text followed by CR LF, in the system's
// encoding, without a byte-order mark.
[[nodiscard]] QByteArray TextExportBytes(const QString &text);

// Writes one file per entry of the list into the folder, reading the
// entries in batches of at most ExportBatchSize IDs. `step` runs after each
// entry. A file that cannot be made or written is noted and the next entry
// follows; a failing query throws.
// At most 1000 IDs a query; the engine checks each row it reads against the
// whole IN list, and a batch of 1000 costs about 80 times one of 100 (0.16 s
// against 2 ms on the embedded engine 3.0.11).
inline constexpr int ExportBatchSize = 100;
QList<ExportFailure> ExportEntriesToFiles(fb::Transaction &read, const QStringList &ids, ExportFileFormat format,
                                          const QString &folder, const std::function<void()> &step);

// The IDs as batches of at most `size`, with "ID IN (?, ?, ...)" SQL for each:
// the IDs are bound as parameters, never written into the text.
[[nodiscard]] QList<QList<qint64>> IdBatches(const QStringList &ids, int size);
[[nodiscard]] QString IdListPlaceholders(qsizetype count);
