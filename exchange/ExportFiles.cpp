/*
 * Converts diary entries to RTF, HTML or plain text and writes each to a file named after its
 * date. ExportEntriesToFiles reads the entries in batches of IDs, reserves a free name for each,
 * has entryBytes convert the row and writes the result. Large entries are converted on another
 * thread while the window goes on painting. A file that fails is removed and reported in the
 * returned list, and the work goes on with the next entry.
 */
#include "exchange/ExportFiles.h"

#include "platform/fb/Fb.h"
#include "platform/richtext/Error.h"
#include "platform/richtext/Html.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/Rtf.h"
#include "platform/vcl/MessageShowing.h"
#include "platform/vcl/RunBeside.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringEncoder>

// Text leaves the switch for the last return, so a value outside the enumeration also gets an
// extension.
QString ExportExtension(ExportFileFormat format)
{
    switch (format) {
    case ExportFileFormat::Rtf:
        return QStringLiteral(".rtf");
    case ExportFileFormat::Html:
        return QStringLiteral(".htm");
    case ExportFileFormat::Text:
        break;
    }
    return QStringLiteral(".txt");
}

bool CreateDateNamedFile(const QString &folder, const QDate &date, const QString &extension, QFile &file,
                         QString &error)
{
    const QString base = QDir(folder).filePath(date.toString(QStringLiteral("yyyy-MM-dd")));
    // Three entries of 5 March 2024 become "2024-03-05.txt", "2024-03-05(1).txt" and
    // "2024-03-05(2).txt".
    for (int n = 0;; ++n) {
        const QString name = n == 0 ? base + extension : QStringLiteral("%1(%2)%3").arg(base).arg(n).arg(extension);
        // A link whose destination is missing does not count as existing, so it is tested by
        // itself.
        if (QFileInfo::exists(name) || QFileInfo(name).isSymLink())
            continue;
        file.setFileName(name);
        // NewOnly: a file made by someone else since the check is never overwritten.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        // The name was taken between the check and the open: try the next number. Another cause,
        // such as a folder that cannot be written to, would fail for every number, so it is
        // reported and ends the loop.
        if (QFileInfo::exists(name))
            continue;
        error = file.errorString();
        return false;
    }
}

namespace {

richtext::RichDocument loadDocument(const QByteArray &bytes)
{
    // An entry without a stored document becomes an empty one; the loader is not given an empty
    // stream.
    if (bytes.isEmpty())
        return {};
    richtext::RichDocument document = richtext::NativeStream::load(bytes);
    document.deleteUnusedStyles();
    return document;
}

} // namespace

QByteArray RtfExportBytes(const QByteArray &document)
{
    return richtext::Rtf::write(loadDocument(document));
}

QByteArray HtmlExportBytes(const QByteArray &document, const QString &title, const QDateTime &date,
                           const QString &htmlFolder, const QString &pictureFolder)
{
    richtext::HtmlWriteOptions options;
    // The date is written in the short form of the user's locale.
    options.title = title.isEmpty() ? QLocale().toString(date.date(), QLocale::ShortFormat) : title;
    options.htmlFolder = htmlFolder;
    options.pictureFolder = pictureFolder;
    options.picturePrefix = QStringLiteral("img");
    options.pictureSizes = true;
    return richtext::Html::write(loadDocument(document), options).toUtf8();
}

QByteArray TextExportBytes(const QString &text)
{
    // Lines as a string list splits them: a final line break adds no empty line.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString out;
    for (const QString &line : std::as_const(lines))
        out += line + QStringLiteral("\r\n");
    QStringEncoder encoder(QStringConverter::System);
    return encoder.encode(out);
}

// Keeps the order and any duplicates, and skips texts that are not whole numbers. 250 IDs with a
// size of 100 give batches of 100, 100 and 50; an empty list gives none, and no batch is ever
// empty.
QList<QList<qint64>> IdBatches(const QStringList &ids, int size)
{
    QList<QList<qint64>> batches;
    for (const QString &text : ids) {
        bool ok = false;
        const qint64 id = text.toLongLong(&ok);
        if (!ok)
            continue;
        if (batches.isEmpty() || batches.last().size() >= size)
            batches.append(QList<qint64>());
        batches.last().append(id);
    }
    return batches;
}

// A count of 3 gives "?,?,?". The count must be above zero, since "IN ()" is not valid SQL;
// batches from IdBatches meet that.
QString IdListPlaceholders(qsizetype count)
{
    QStringList marks;
    marks.fill(QStringLiteral("?"), count);
    return marks.join(QLatin1Char(','));
}

namespace {

QByteArray convertedEntry(const QByteArray &data, const QString &text, const QString &title, const QDateTime &date,
                          ExportFileFormat format, const QString &folder)
{
    switch (format) {
    case ExportFileFormat::Rtf:
        return RtfExportBytes(data);
    case ExportFileFormat::Html:
        return HtmlExportBytes(data, title, date, folder, QDir(folder).filePath(QStringLiteral("Images")));
    case ExportFileFormat::Text:
        break;
    }
    return TextExportBytes(text);
}

// Entries whose stored form is longer than this are converted on a thread
// of the pool while the window keeps painting.
constexpr qsizetype LongEntryBytes = 1024 * 1024;

// Reads just the columns that ExportEntriesToFiles selects for the format; the two choices have to
// be changed together.
QByteArray entryBytes(const fb::Statement &query, ExportFileFormat format, const QString &folder)
{
    const QDateTime date = query.value(QStringLiteral("Diary_Date")).toDateTime();
    QByteArray data;
    QString text;
    QString title;
    if (format == ExportFileFormat::Text) {
        text = query.value(QStringLiteral("Diary_Text")).toString();
    } else {
        data = query.value(QStringLiteral("Diary_Data")).toByteArray();
        title = query.value(QStringLiteral("Title")).toString();
    }
    // A QString holds two bytes per UTF-16 unit. A text of 524288 units is exactly the limit and
    // is converted here; one unit more goes to the pool.
    if (data.size() + text.size() * 2 <= LongEntryBytes)
        return convertedEntry(data, text, title, date, format, folder);
    // Nothing that waits for a free window starts meanwhile; input waits.
    const vcl::GuardedMessageShowing showing;
    // The values are captured by copy, so the other thread does not touch the query, which stays
    // with this one.
    return vcl::RunBeside<QByteArray>(
        [data, text, title, date, format, folder] { return convertedEntry(data, text, title, date, format, folder); },
        [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}

} // namespace

QList<ExportFailure> ExportEntriesToFiles(fb::Transaction &read, const QStringList &ids, ExportFileFormat format,
                                          const QString &folder, const std::function<void()> &step)
{
    QList<ExportFailure> failures;
    // The stored document is not read for a text export, which has no use for it.
    const QString columns = format == ExportFileFormat::Text ? QStringLiteral("Diary_Date, Diary_Text")
                                                             : QStringLiteral("Title, Diary_Date, Diary_Data");
    const QString extension = ExportExtension(format);
    for (const QList<qint64> &batch : IdBatches(ids, ExportBatchSize)) {
        // Made anew for each batch because the number of placeholders depends on the batch.
        // Without an ORDER BY the engine chooses the order, and with it which of two entries of
        // one date gets the plain name.
        fb::Statement query(
            read,
            QStringLiteral("Select %1 from Diary where ID IN (%2)").arg(columns, IdListPlaceholders(batch.size())));
        for (int i = 0; i < batch.size(); ++i)
            query.setParam(i, batch.at(i));
        query.open();
        while (query.next()) {
            const QDate date = query.value(QStringLiteral("Diary_Date")).toDateTime().date();
            QFile file;
            QString error;
            if (!CreateDateNamedFile(folder, date, extension, file, error)) {
                failures.append(
                    {QDir(folder).filePath(date.toString(QStringLiteral("yyyy-MM-dd")) + extension), error});
            } else {
                QString reason;
                try {
                    const QByteArray bytes = entryBytes(query, format, folder);
                    // QFile buffers what it is given, so a full disk may show up only in flush().
                    if (file.write(bytes) != bytes.size() || !file.flush())
                        reason = file.errorString();
                } catch (const richtext::FormatError &e) {
                    // A document that cannot be read costs its own file only.
                    reason = e.message();
                }
                file.close();
                // No part of a file stays behind under the entry's name.
                if (!reason.isEmpty()) {
                    failures.append({file.fileName(), reason});
                    file.remove();
                }
            }
            // Also runs for an entry that failed, so the caller's progress counts it.
            if (step)
                step();
        }
        query.close();
    }
    return failures;
}
