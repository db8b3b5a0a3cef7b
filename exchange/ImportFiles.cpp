/*
 * Imports the files of one folder as diary entries, one entry per file. ImportFiles walks the
 * folder by name, takes a date from the file name, lets the loader for the chosen format fill
 * LoadedDocument, and has storeEntry write that document to the database in a transaction of its
 * own. The loaders share loadFile, which reads the bytes, runs the format's reader and turns
 * exceptions into a false result with a text in m_failReason. Progress of one file runs on a
 * single scale from 0 to 1000 through fileStep, which also notices a cancel and remembers it in
 * m_cancelled. Callbacks that have no result to return throw ImportCancelled instead.
 */
#include "exchange/ImportFiles.h"

#include "database/Databases.h"
#include "editor/DocumentDefaults.h"
#include "exchange/ImportForm.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/Html.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/PlainText.h"
#include "platform/richtext/RichEditor.h"
#include "platform/richtext/Rtf.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/RunBeside.h"
#include "records/RecordQueries.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTableWidget>

#include <algorithm>
#include <cstring>
#include <exception>

#include <langinfo.h>

namespace {

// A run of characters in the trimmed file name. In "2024-03-15 notes" the part {6, 2} covers the
// sixth and seventh characters, "03".
struct DatePart
{
    int start; // from 1
    int length;
};

// The position of an entry in the table is its number: DateLayoutNames lists the names in this
// order, and the index of the combo box picks the entry. Reordering one side alone would read
// dates with the wrong layout.
struct DateLayout
{
    const char *name;
    DatePart year;
    DatePart month;
    DatePart day;
};

// Item 0 reads no date at all.
const DateLayout Layouts[DateLayoutCount] = {
    {"Do not detect date", {0, 0}, {0, 0}, {0, 0}},
    {"YYYY-MM-DD", {1, 4}, {6, 2}, {9, 2}},
    {"DD-MM-YYYY", {7, 4}, {4, 2}, {1, 2}},
    {"MM-DD-YYYY", {7, 4}, {1, 2}, {4, 2}},
    {"YY-MM-DD", {1, 2}, {4, 2}, {7, 2}},
    {"DD-MM-YY", {7, 2}, {4, 2}, {1, 2}},
    {"MM-DD-YY", {7, 2}, {1, 2}, {4, 2}},
    {"YYYYMMDD", {1, 4}, {5, 2}, {7, 2}},
    {"DDMMYYYY", {5, 4}, {3, 2}, {1, 2}},
    {"MMDDYYYY", {5, 4}, {1, 2}, {3, 2}},
    {"YYMMDD", {1, 2}, {3, 2}, {5, 2}},
    {"DDMMYY", {5, 2}, {3, 2}, {1, 2}},
    {"MMDDYY", {5, 2}, {1, 2}, {3, 2}},
};

// Blanks and control characters at both ends go.
QString trimName(const QString &name)
{
    qsizetype first = 0;
    qsizetype last = name.size();
    // Stopping at last keeps a name made up of blanks from running past its end; it comes out
    // empty.
    while (first < last && name.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && name.at(last - 1).unicode() <= 0x20)
        --last;
    return name.mid(first, last - first);
}

// The part's digits as a number; -1 when the part is empty or holds anything else.
int readPart(const QString &name, const DatePart &part)
{
    // A name that ends before the part gives an empty string and so -1. One that ends inside it
    // gives the digits that are there: "2024-03-1" reads as day 1.
    const QString digits = name.mid(part.start - 1, part.length);
    if (digits.isEmpty())
        return -1;
    int value = 0;
    for (const QChar c : digits) {
        // The plain range check admits ASCII digits only, since the sum below relies on the
        // distance from '0'. The longest part in the table has four digits, so the value cannot
        // overflow.
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Tells the encoding by the byte order mark and decodes what follows it. The flag is needed beside
// the text because a file holding nothing but a mark also gives an empty string.
QString decodeWithBom(const QByteArray &bytes, bool &found)
{
    found = true;
    if (bytes.startsWith("\xef\xbb\xbf"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xff\xfe"))
        return QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xfe\xff"))
        return QStringDecoder(QStringConverter::Utf16BE).decode(bytes.mid(2));
    found = false;
    return {};
}

} // namespace

QStringList DateLayoutNames()
{
    QStringList names;
    for (const DateLayout &layout : Layouts)
        names << QString::fromLatin1(layout.name);
    return names;
}

// Takes the date from fixed positions at the start of the trimmed name. The characters between the
// parts are not looked at, so "2024_03_15" also fits the layout YYYY-MM-DD. today is the result
// for layout 0 and the reference point for short years; what cannot be read gives NoDateMarker.
QDate DateFromFileName(const QString &fileName, int layout, const QDate &today)
{
    if (layout == 0)
        return today;
    // A combo box without a selection has the index -1, which must not reach the table.
    if (layout < 0 || layout >= DateLayoutCount)
        return NoDateMarker;
    const QString name = trimName(fileName);
    const DateLayout &parts = Layouts[layout];
    int year = readPart(name, parts.year);
    const int month = readPart(name, parts.month);
    const int day = readPart(name, parts.day);
    if (year < 0 || month < 0 || day < 0)
        return NoDateMarker;
    // Short years fall in the hundred years that end ten years after today. With today in 2025, 35
    // becomes 2035 and stays, while 36 becomes 2036 and drops to 1936.
    if (year < 100) {
        year += 2000;
        if (year > today.year() + 10)
            year -= 100;
    }
    // QDate does the calendar check, so month 13 or 30 February ends as NoDateMarker.
    const QDate date(year, month, day);
    return date.isValid() ? date : NoDateMarker;
}

// A byte order mark wins over a charset named in the text, and UTF-8 is the fallback when neither
// settles it.
QString DecodeHtmlFile(const QByteArray &bytes)
{
    bool hasBom = false;
    const QString text = decodeWithBom(bytes, hasBom);
    if (hasBom)
        return text;
    // The charset of a meta tag (or an XML declaration's encoding) near the start.
    static const QRegularExpression charset(QStringLiteral("(?:charset|encoding)\\s*=\\s*[\"']?([A-Za-z0-9._:-]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Latin-1 maps every byte to one character, so the search works before the real encoding is
    // known. The first match counts, and a declaration beyond the first 4096 bytes is not seen.
    const QRegularExpressionMatch match = charset.match(QString::fromLatin1(bytes.left(4096)));
    if (match.hasMatch()) {
        // A charset name that Qt does not know makes an invalid decoder, and the text is then read
        // as UTF-8.
        QStringDecoder decoder(match.captured(1).toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

// The name is copied because the buffer behind nl_langinfo may be overwritten by later calls. It
// reflects the locale the process has set; without one, the C locale's plain ASCII name comes
// back.
QByteArray LocaleCodeset()
{
    const char *codeset = nl_langinfo(CODESET);
    return codeset ? QByteArray(codeset) : QByteArray();
}

// Decides the encoding in steps: byte order mark, valid UTF-8, the locale's code page, then
// Windows-1252. Text already known as Unicode goes to PlainText::read with a UTF-8 mark in front,
// so that it is not taken for 8-bit text. assumed may be null; it is written only when the
// encoding was a guess.
richtext::RichDocument ReadTextFile(const QByteArray &bytes,
                                    const std::function<void(qsizetype done, qsizetype total)> &progress,
                                    const QByteArray &localeCodeset, QString *assumed)
{
    // Only the flag is wanted here, so three bytes are decoded instead of the whole file. The
    // minimum keeps first() within a file shorter than that.
    bool hasBom = false;
    (void)decodeWithBom(bytes.first(std::min<qsizetype>(bytes.size(), 3)), hasBom);
    if (hasBom)
        return richtext::PlainText::read(bytes, progress);
    // A sequence broken off at the end makes the text no UTF-8.
    if (bytes.isValidUtf8())
        return richtext::PlainText::read(QByteArrayLiteral("\xef\xbb\xbf") + bytes, progress);
    // An 8-bit text of this computer is most likely in its locale's code
    // page; a UTF-8 or plain ASCII locale names none, and the Windows
    // code page of Western Europe is taken, saying so.
    const QByteArray codeset = localeCodeset.toUpper();
    // The comparison is made on the upper-cased name, so "utf-8" and "UTF-8" count alike.
    // ANSI_X3.4-1968 is the name glibc gives for ASCII.
    const bool eightBit = !codeset.isEmpty() && codeset != "UTF-8" && codeset != "UTF8" && codeset != "ANSI_X3.4-1968"
        && codeset != "ASCII" && codeset != "US-ASCII";
    if (eightBit) {
        QStringDecoder decoder(localeCodeset.constData());
        if (decoder.isValid()) {
            const QString text = decoder.decode(bytes);
            // One byte sequence that the code page does not define rejects it for the whole file,
            // and the Windows-1252 reading below takes over.
            if (!decoder.hasError()) {
                if (assumed)
                    *assumed
                        = GetMessageString(QStringLiteral("Import message10"),
                                           QStringLiteral("Not UTF-8: read in the code page of this computer, %1."))
                              .arg(QString::fromLatin1(localeCodeset));
                // The decoded text is encoded again as UTF-8, so the progress counts these bytes
                // and not those of the file.
                return richtext::PlainText::read(QByteArrayLiteral("\xef\xbb\xbf") + text.toUtf8(), progress);
            }
        }
    }
    if (assumed)
        *assumed = GetMessageString(QStringLiteral("Import message11"),
                                    QStringLiteral("Not UTF-8: read as Windows-1252 (Western European)."));
    return richtext::PlainText::read(bytes, progress);
}

// The leading :: reaches the free function; without it the name would find this member, which
// takes a single argument.
QDate TImportFrm::DateFromFileName(const QString &fileName) const
{
    return ::DateFromFileName(fileName, dateFormatComboBox->currentIndex(), QDate::currentDate());
}

namespace {

// Thrown by the progress of a reader when the import was cancelled.
struct ImportCancelled
{};

// The share of a file's work (per mille) that reading, converting and
// storing it take up to.
constexpr int ReadDone = 300;
constexpr int ConvertDone = 600;
constexpr int SaveDone = 700;
// Also the maximum of the progress window, so the two scales must stay the same.
constexpr int StoreDone = 1000;

// Maps done out of total onto the stretch from..to: 512 of 1024 between 300 and 600 gives 450. An
// empty total counts as finished, which avoids a division by zero, and done is capped because a
// file may grow while it is read. The product is computed in 64 bits.
int permilleOf(qint64 done, qint64 total, int from, int to)
{
    return total <= 0 ? to : from + int((to - from) * std::min(done, total) / total);
}

// A stored value handed to the engine chunk by chunk; after each chunk the
// progress may stop the store, which then fails.
class ChunkedSource final : public QIODevice
{
public:
    ChunkedSource(const QByteArray &bytes, std::function<bool(qint64 done)> chunkDone)
        : m_bytes(bytes)
        , m_chunkDone(std::move(chunkDone))
    {
        // Unbuffered keeps QIODevice from reading ahead into a buffer of its own, so m_at and the
        // progress follow what the engine has really asked for.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    [[nodiscard]] bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_stopped)
            return -1;
        // A read never crosses a chunk boundary, however much is asked for, so the callback runs
        // at every boundary. At m_at 0 the end is ImportChunk; once m_at stands there, the next
        // end is twice that. A shorter last chunk makes no call, and storeEntry checks for a
        // cancel itself after the insert.
        const qint64 chunkEnd = (m_at / ImportChunk + 1) * ImportChunk;
        const qint64 length = std::min({maxSize, qint64(m_bytes.size()) - m_at, chunkEnd - m_at});
        std::memcpy(data, m_bytes.constData() + m_at, size_t(length));
        m_at += length;
        // Returning -1 reports an error although the bytes were already copied. m_stopped makes
        // later reads fail too, so the value cannot be continued after a cancel.
        if (m_at == chunkEnd && !m_chunkDone(m_at)) {
            m_stopped = true;
            setErrorString(QStringLiteral("cancelled"));
            return -1;
        }
        return length;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // Held by reference: the byte array must outlive this object.
    const QByteArray &m_bytes;
    std::function<bool(qint64 done)> m_chunkDone;
    qint64 m_at = 0;
    bool m_stopped = false;
};

} // namespace

// Fills LoadedDocument by way of read, which may throw. A cancel returns false with m_failReason
// empty. When it is noticed at the last step the document is already in place, and ImportFiles
// empties it.
bool TImportFrm::loadFile(const QString &path,
                          const std::function<richtext::RichDocument(const QByteArray &bytes)> &read)
{
    LoadedDocument = richtext::RichDocument();
    m_failReason.clear();
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            m_failReason = file.errorString();
            return false;
        }
        // Read in chunks into one buffer: the window stays alive meanwhile.
        QByteArray bytes;
        // The size serves the reservation and the progress only; the loop ends when a read brings
        // no more bytes.
        const qint64 size = file.size();
        bytes.reserve(qsizetype(std::min(size, MaxFileSize) + 1));
        for (;;) {
            const qint64 at = bytes.size();
            // The buffer grows by a whole chunk so that read has room to write, then shrinks to
            // what arrived. An error gives -1, which is raised to 0 for the resize and handled
            // after it.
            bytes.resize(qsizetype(at + ImportChunk));
            const qint64 got = file.read(bytes.data() + at, ImportChunk);
            bytes.resize(qsizetype(at + std::max<qint64>(got, 0)));
            if (got < 0) {
                m_failReason = file.errorString();
                return false;
            }
            if (got == 0)
                break;
            // A file that grew past the limit while it was read.
            if (bytes.size() > MaxFileSize) {
                warnTooLarge(QFileInfo(path).fileName());
                m_failReason = tooLargeReason();
                return false;
            }
            if (!fileStep(permilleOf(bytes.size(), size, 0, ReadDone)))
                return false;
        }
        richtext::RichDocument document = read(bytes);
        // Lets go of the raw file before the pictures are converted, so that both do not take up
        // memory together.
        bytes = QByteArray();
        ConvertPicturesToJpeg(document);
        LoadedDocument = std::move(document);
        return fileStep(ConvertDone);
    } catch (const ImportCancelled &) {
        return false;
    } catch (const vcl::Exception &error) {
        m_failReason = error.message();
        return false;
    } catch (const std::bad_alloc &) {
        // std::bad_alloc derives from std::exception and has to be caught before it, or running
        // out of memory would not be reported as a file too large.
        m_failReason = tooLargeReason();
        return false;
    } catch (const std::exception &error) {
        m_failReason = QString::fromLocal8Bit(error.what());
        return false;
    }
}

bool TImportFrm::LoadRtfFile(const QString &path)
{
    return loadFile(path, [this](const QByteArray &bytes) {
        richtext::RtfReadOptions options = hiddenEditor->rtfReadOptions();
        // The callback returns nothing, so an exception is its way to break off the reader;
        // loadFile catches it.
        options.progress = [this](qsizetype done, qsizetype total) {
            if (!fileStep(permilleOf(done, total, ReadDone, ConvertDone)))
                throw ImportCancelled();
        };
        return richtext::Rtf::read(bytes, options);
    });
}

bool TImportFrm::LoadHtmlFile(const QString &path)
{
    return loadFile(path, [this, &path](const QByteArray &bytes) {
        // The toolkit's HTML reader has no steps to report: it runs beside
        // the window, which keeps the progress moving and Cancel answering.
        int permille = ReadDone;
        // The bytes and the folder are captured by value, so the work beside the window shares no
        // local variable with this function.
        richtext::RichDocument document = vcl::RunBeside<richtext::RichDocument>(
            [bytes, folder = QFileInfo(path).absolutePath()] {
                return richtext::Html::read(DecodeHtmlFile(bytes), folder);
            },
            [this, &permille] {
                // Creeps towards the end of the conversion without reaching it.
                permille = std::min(ConvertDone - 1, permille + 2);
                if (!fileStep(permille))
                    throw ImportCancelled();
            });
        // Done after RunBeside has returned, which keeps hiddenEditor out of the work running
        // beside the window.
        hiddenEditor->readLinkTargets(document);
        return document;
    });
}

bool TImportFrm::LoadTextFile(const QString &path)
{
    return loadFile(path, [this](const QByteArray &bytes) {
        // m_readNote receives the remark about a guessed encoding, which ImportFiles shows in the
        // row of a file that succeeded.
        return ReadTextFile(
            bytes,
            [this](qsizetype done, qsizetype total) {
                if (!fileStep(permilleOf(done, total, ReadDone, ConvertDone)))
                    throw ImportCancelled();
            },
            LocaleCodeset(), &m_readNote);
    });
}

namespace {

// The database draws the ID from its generator; the other columns are named parameters, and
// storeEntry sets every one before it executes the statement.
const QString ImportedEntryInsert = QStringLiteral(
    "INSERT into Diary (ID, Owner_ID, Users, Created, Modified, Deleted, Created_By, Modified_By, Deleted_By, "
    "Sort_No, Type, Has_Attachment, Has_Multimedia, Diary_Data, Diary_Text, Diary_Date, Category) VALUES (NEXT "
    "VALUE FOR G_DIARY_ID, :Owner_ID, :Users, :Created,:Modified, :Deleted, :Created_By, :Modified_By, "
    ":Deleted_By, :Sort_No, :Type, :Has_Attachment, :Has_Multimedia, :Diary_Data, :Diary_Text, :Diary_Date, "
    ":Category) RETURNING ID");

} // namespace

QString TImportFrm::tooLargeReason()
{
    return GetMessageString(QStringLiteral("Import message9"),
                            QStringLiteral("The file is too large: a file must "
                                           "be smaller than 2 GB."));
}

// Tells the user at once and by file name, while tooLargeReason gives the shorter text for the
// result row.
void TImportFrm::warnTooLarge(const QString &name)
{
    vcl::MessageBox::show(GetMessageString(QStringLiteral("Import message4"),
                                           QStringLiteral("The file \"%1\" is too large to be imported as one entry. "
                                                          "A file must be smaller than 2 GB."))
                              .arg(name),
                          vcl::MsgIcon::Warning);
}

// Turns LoadedDocument into its stored form and its plain text, then inserts both as one entry.
// True means the entry is committed. LoadedDocument is used up on the way, so a second call needs
// a new load.
bool TImportFrm::storeEntry(const QString &name, const QDate &date, bool inRecycleBin, qint64 sortNo)
{
    DiaryConnection &connection = DatabasesDM->connection;
    const qlonglong user = DatabasesDM->rights.CurrentUserID.toLongLong();
    try {
        const QDateTime now = QDateTime::currentDateTime();
        richtext::RichDocument &document = LoadedDocument;
        document.deleteUnusedStyles();
        // A document without content still becomes an entry with its date, but both of its content
        // columns are NULL.
        const bool hasContent = DocumentHasContent(document);
        const QByteArray data = hasContent
            ? richtext::NativeStream::save(document,
                                           [this](qsizetype done, qsizetype total) {
                                               if (!fileStep(permilleOf(done, total, ConvertDone, SaveDone)))
                                                   throw ImportCancelled();
                                           })
            : QByteArray();
        const QByteArray text = hasContent ? richtext::PlainText::text(document).toUtf8() : QByteArray();
        // Frees the document now that both stored forms exist. document refers to the same object
        // and is empty from here on.
        LoadedDocument = richtext::RichDocument();
        // The stored form can be larger than the file it came from, so the size check made before
        // loading is not enough.
        if (data.size() > MaxEntryBlobSize || text.size() > MaxEntryBlobSize) {
            warnTooLarge(name);
            return false;
        }
        if (!fileStep(SaveDone))
            return false;
        const qint64 total = data.size() + text.size();
        // Both values share the stretch from 700 to 1000. With 6 MB of data and 2 MB of text, the
        // data ends at 925 and the text goes on from there, which is why its callback adds
        // data.size(). The sources are declared before the statement and so outlive it.
        ChunkedSource dataSource(data,
                                 [&](qint64 done) { return fileStep(permilleOf(done, total, SaveDone, StoreDone)); });
        ChunkedSource textSource(
            text, [&](qint64 done) { return fileStep(permilleOf(data.size() + done, total, SaveDone, StoreDone)); });
        fb::Transaction &transaction = connection.diaryTransaction;
        // Started only after the slow conversion, so the transaction stays short and a cancel up
        // to this point has nothing to roll back.
        transaction.start();
        fb::Statement insert(transaction, ImportedEntryInsert);
        insert.setParam(QStringLiteral("Owner_ID"), DestinationFolderID);
        insert.setParam(QStringLiteral("Users"), QString());
        insert.setParam(QStringLiteral("Created"), now);
        insert.setParam(QStringLiteral("Modified"), now);
        insert.setParam(QStringLiteral("Created_By"), user);
        insert.setParam(QStringLiteral("Modified_By"), user);
        // Deleted and Deleted_By go together: both are set for an entry bound for the recycle bin,
        // and both are NULL otherwise.
        insert.setParam(QStringLiteral("Deleted"), inRecycleBin ? QVariant(now) : QVariant());
        insert.setParam(QStringLiteral("Deleted_By"), inRecycleBin ? QVariant(user) : QVariant());
        insert.setParam(QStringLiteral("Sort_No"), sortNo);
        insert.setParam(QStringLiteral("Type"), 1);
        insert.setParam(QStringLiteral("Has_Attachment"), false);
        insert.setParam(QStringLiteral("Has_Multimedia"), false);
        if (hasContent) {
            insert.setBlobParam(QStringLiteral("Diary_Data"), &dataSource);
            insert.setBlobParam(QStringLiteral("Diary_Text"), &textSource);
        } else {
            insert.setParam(QStringLiteral("Diary_Data"), QVariant());
            insert.setParam(QStringLiteral("Diary_Text"), QVariant());
        }
        insert.setParam(QStringLiteral("Diary_Date"), QDateTime(date, QTime(0, 0)));
        insert.setParam(QStringLiteral("Category"), QString());
        insert.execute();
        // The last look at Cancel: a cancelled file leaves nothing.
        if (!fileStep(StoreDone)) {
            transaction.rollback();
            return false;
        }
        transaction.commit();
        return true;
    } catch (const ImportCancelled &) {
        // Thrown only by the save callback, which runs before the transaction starts, so no
        // rollback is needed.
        return false;
    } catch (const vcl::Exception &error) {
        // The exception may come from before the start or from the start itself, so the
        // transaction is rolled back only if it is active.
        if (connection.diaryTransaction.isActive())
            connection.diaryTransaction.rollback();
        m_failReason = error.message();
        return false;
    }
}

void TImportFrm::ImportFiles(bool inRecycleBin)
{
    // Indexed by the chosen format, so the order must match RtfFiles, HtmlFiles and TextFiles.
    // QDir matches the masks without regard to case, and "*.htm*" takes in both .htm and .html.
    static const char *const masks[] = {"*.rtf", "*.htm*", "*.txt"};
    const int format = sourceFormatComboBox->currentIndex();
    if (format < RtfFiles || format > TextFiles)
        return;
    const QStringList names
        = QDir(SourceFolder)
              .entryList({QString::fromLatin1(masks[format])}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    progressBar->setRange(0, int(names.size()));
    progressBar->setValue(0);
    // fileStep refuses all work while this is set, so a cancel from an earlier run has to be
    // cleared first.
    m_cancelled = false;
    qint64 sortNo = GetMaxSortNo(QString::number(DestinationFolderID), 1);
    for (const QString &name : names) {
        const QDate date = DateFromFileName(name);
        const QString path = QDir(SourceFolder).filePath(name);
        const qint64 size = QFileInfo(path).size();
        const int row = AddResultRow(name);
        bool success = false;
        m_failReason.clear();
        m_readNote.clear();
        // Checked before the file is opened: a name without a date costs no reading.
        if (!date.isValid()) {
            m_failReason = GetMessageString(QStringLiteral("Import message8"),
                                            QStringLiteral("The file name gives no date in the chosen format."));
        } else if (size > MaxFileSize) {
            warnTooLarge(name);
            m_failReason = tooLargeReason();
        } else {
            startFileProgress(name, size);
            success = format == RtfFiles ? LoadRtfFile(path)
                : format == HtmlFiles    ? LoadHtmlFile(path)
                                         : LoadTextFile(path);
            // An entry is stored only after a successful load; otherwise LoadedDocument could be
            // empty and make a blank entry.
            success = success && storeEntry(name, date, inRecycleBin, sortNo);
            endFileProgress();
            LoadedDocument = richtext::RichDocument();
        }
        // A failed file uses up no number: if the second of three files fails, the first gets n
        // and the third n + 1.
        if (success)
            ++sortNo;
        // A cancel belongs to the file just handled, which was not stored. It is listed as failed
        // and the files after it get no row, while entries committed earlier stay.
        if (m_cancelled) {
            tvResults->item(row, 1)->setText(CancelledText);
            m_failedItems << name;
            break;
        }
        SetResultState(row, success, success ? m_readNote : m_failReason);
        StepProgress();
    }
}

// Files of up to one chunk get no window unless always is set. fileStep then handles no events and
// can be stopped only by the application ending.
void TImportFrm::startFileProgress(const QString &name, qint64 size, bool always)
{
    if (size <= ImportChunk && !always)
        return;
    m_fileProgress = std::make_unique<QProgressDialog>(
        FormatTwoValues(GetLanguageString(QStringLiteral("Import and Export"), QStringLiteral("Importing file"),
                                          QStringLiteral("Importing <%v1> (<%v2>)...")),
                        QStringLiteral("Importing <%v1> (<%v2>)..."), name, FormatFileSize(size)),
        GetLanguageString(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")), 0, StoreDone,
        this);
    m_fileProgress->setObjectName(QStringLiteral("ImportProgressDialog"));
    m_fileProgress->setWindowTitle(windowTitle());
    m_fileProgress->setWindowModality(Qt::ApplicationModal);
    // With these two left on, QProgressDialog would reset and hide itself on reaching StoreDone,
    // which is reported before the commit.
    m_fileProgress->setAutoClose(false);
    m_fileProgress->setAutoReset(false);
    // A file finished within 400 milliseconds shows no window, which avoids flicker.
    m_fileProgress->setMinimumDuration(400);
    m_fileProgress->setValue(0);
}

// Reports progress and asks whether to go on. Once it has returned false it keeps doing so,
// without touching the window, until ImportFiles clears m_cancelled.
bool TImportFrm::fileStep(int permille)
{
    if (m_cancelled)
        return false;
    if (m_fileProgress) {
        m_fileProgress->setValue(permille);
        // The progress window is modal: only it takes input meanwhile.
        QCoreApplication::processEvents();
        // Read after the events have run, so that a click on Cancel still waiting in the queue
        // counts at this step.
        m_cancelled = m_fileProgress->wasCanceled();
    }
    // Closing the application counts as a cancel, even for a small file without a progress window.
    if (vcl::Application() && vcl::Application()->terminated())
        m_cancelled = true;
    return !m_cancelled;
}

// Deletes the window ahead of its parent form; for a file that had none this does nothing.
void TImportFrm::endFileProgress()
{
    m_fileProgress.reset();
}
