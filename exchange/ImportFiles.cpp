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
#include "records/RecordQueries.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

struct DatePart
{
    int start; // from 1
    int length;
};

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
    while (first < last && name.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && name.at(last - 1).unicode() <= 0x20)
        --last;
    return name.mid(first, last - first);
}

// The part's digits as a number; -1 when the part is empty or holds anything else.
int readPart(const QString &name, const DatePart &part)
{
    const QString digits = name.mid(part.start - 1, part.length);
    if (digits.isEmpty())
        return -1;
    int value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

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

QDate DateFromFileName(const QString &fileName, int layout, const QDate &today)
{
    if (layout == 0)
        return today;
    if (layout < 0 || layout >= DateLayoutCount)
        return NoDateMarker;
    const QString name = trimName(fileName);
    const DateLayout &parts = Layouts[layout];
    int year = readPart(name, parts.year);
    const int month = readPart(name, parts.month);
    const int day = readPart(name, parts.day);
    if (year < 0 || month < 0 || day < 0)
        return NoDateMarker;
    if (year < 100) {
        year += 2000;
        if (year > today.year() + 10)
            year -= 100;
    }
    const QDate date(year, month, day);
    return date.isValid() ? date : NoDateMarker;
}

QString DecodeHtmlFile(const QByteArray &bytes)
{
    bool hasBom = false;
    const QString text = decodeWithBom(bytes, hasBom);
    if (hasBom)
        return text;
    // The charset of a meta tag (or an XML declaration's encoding) near the start.
    static const QRegularExpression charset(QStringLiteral("(?:charset|encoding)\\s*=\\s*[\"']?([A-Za-z0-9._:-]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charset.match(QString::fromLatin1(bytes.left(4096)));
    if (match.hasMatch()) {
        QStringDecoder decoder(match.captured(1).toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

richtext::RichDocument ReadTextFile(const QByteArray &bytes)
{
    bool hasBom = false;
    (void)decodeWithBom(bytes, hasBom);
    if (hasBom)
        return richtext::PlainText::read(bytes);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The decoder only runs when its result is taken; stateless, a sequence
    // broken off at the end counts as an error.
    const QString decoded = utf8.decode(bytes);
    if (!utf8.hasError())
        return richtext::PlainText::read(QByteArrayLiteral("\xef\xbb\xbf") + bytes);
    return richtext::PlainText::read(bytes);
}

QDate TImportFrm::DateFromFileName(const QString &fileName) const
{
    return ::DateFromFileName(fileName, dateFormatComboBox->currentIndex(), QDate::currentDate());
}

namespace {

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw vcl::Exception(file.errorString());
    return file.readAll();
}

// The editor takes the document read, its pictures in one of the formats a
// diary keeps; false when reading failed.
bool loadInto(richtext::RichEditor &editor, const std::function<richtext::RichDocument()> &read)
{
    editor.setRichDocument(richtext::RichDocument());
    editor.deleteUnusedStyles();
    try {
        richtext::RichDocument document = read();
        ConvertPicturesToJpeg(document);
        editor.setRichDocument(document);
        return true;
    } catch (const vcl::Exception &) {
        return false;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

bool TImportFrm::LoadRtfFile(const QString &path)
{
    return loadInto(*hiddenEditor,
                    [&] { return richtext::Rtf::read(readWholeFile(path), hiddenEditor->rtfReadOptions()); });
}

bool TImportFrm::LoadHtmlFile(const QString &path)
{
    return loadInto(*hiddenEditor, [&] {
        richtext::RichDocument document
            = richtext::Html::read(DecodeHtmlFile(readWholeFile(path)), QFileInfo(path).absolutePath());
        hiddenEditor->readLinkTargets(document);
        return document;
    });
}

bool TImportFrm::LoadTextFile(const QString &path)
{
    return loadInto(*hiddenEditor, [&] { return ReadTextFile(readWholeFile(path)); });
}

namespace {

const QString ImportedEntryInsert = QStringLiteral(
    "INSERT into Diary (ID, Owner_ID, Users, Created, Modified, Deleted, Created_By, Modified_By, Deleted_By, "
    "Sort_No, Type, Has_Attachment, Has_Multimedia, Diary_Data, Diary_Text, Diary_Date, Category) VALUES (NEXT "
    "VALUE FOR G_DIARY_ID, :Owner_ID, :Users, :Created,:Modified, :Deleted, :Created_By, :Modified_By, "
    ":Deleted_By, :Sort_No, :Type, :Has_Attachment, :Has_Multimedia, :Diary_Data, :Diary_Text, :Diary_Date, "
    ":Category) RETURNING ID");

} // namespace

void TImportFrm::ImportFiles(bool inRecycleBin)
{
    static const char *const masks[] = {"*.rtf", "*.htm*", "*.txt"};
    const int format = sourceFormatComboBox->currentIndex();
    if (format < RtfFiles || format > TextFiles)
        return;
    const QStringList names
        = QDir(SourceFolder)
              .entryList({QString::fromLatin1(masks[format])}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    progressBar->setRange(0, int(names.size()));
    progressBar->setValue(0);
    qint64 sortNo = GetMaxSortNo(QString::number(DestinationFolderID), 1);
    DiaryConnection &connection = DatabasesDM->connection;
    const qlonglong user = DatabasesDM->rights.CurrentUserID.toLongLong();
    for (const QString &name : names) {
        const QDate date = DateFromFileName(name);
        bool success = false;
        if (date.isValid()) {
            const QString path = QDir(SourceFolder).filePath(name);
            success = format == RtfFiles ? LoadRtfFile(path)
                : format == HtmlFiles    ? LoadHtmlFile(path)
                                         : LoadTextFile(path);
        }
        if (success) {
            try {
                const QDateTime now = QDateTime::currentDateTime();
                hiddenEditor->deleteUnusedStyles();
                richtext::RichDocument document = hiddenEditor->richDocument();
                fb::Transaction &transaction = connection.diaryTransaction;
                transaction.start();
                fb::Statement insert(transaction, ImportedEntryInsert);
                insert.setParam(QStringLiteral("Owner_ID"), DestinationFolderID);
                insert.setParam(QStringLiteral("Users"), QString());
                insert.setParam(QStringLiteral("Created"), now);
                insert.setParam(QStringLiteral("Modified"), now);
                insert.setParam(QStringLiteral("Created_By"), user);
                insert.setParam(QStringLiteral("Modified_By"), user);
                insert.setParam(QStringLiteral("Deleted"), inRecycleBin ? QVariant(now) : QVariant());
                insert.setParam(QStringLiteral("Deleted_By"), inRecycleBin ? QVariant(user) : QVariant());
                insert.setParam(QStringLiteral("Sort_No"), sortNo);
                insert.setParam(QStringLiteral("Type"), 1);
                insert.setParam(QStringLiteral("Has_Attachment"), false);
                insert.setParam(QStringLiteral("Has_Multimedia"), false);
                const bool hasContent = DocumentHasContent(document);
                insert.setParam(QStringLiteral("Diary_Data"),
                                hasContent ? QVariant(richtext::NativeStream::save(document)) : QVariant());
                insert.setParam(QStringLiteral("Diary_Text"),
                                hasContent ? QVariant(richtext::PlainText::text(document)) : QVariant());
                insert.setParam(QStringLiteral("Diary_Date"), QDateTime(date, QTime(0, 0)));
                insert.setParam(QStringLiteral("Category"), QString());
                insert.execute();
                transaction.commit();
                ++sortNo;
            } catch (const vcl::Exception &) {
                if (connection.diaryTransaction.isActive())
                    connection.diaryTransaction.rollback();
                success = false;
            }
        }
        SetResultState(AddResultRow(name), success);
        StepProgress();
    }
}
