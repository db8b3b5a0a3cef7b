#pragma once

#include "platform/richtext/RichDocument.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>

class TDiaryTreeNode;

// The English captions of the report: the title, then the fields "Title",
// "Diary", "Date", "Modified", "Category", "Attachment", "Voice Diary".
[[nodiscard]] QStringList EnglishReportCaptions();

// One record of a report, as the print query reads it.
struct ReportRecord
{
    QString Title;
    QDateTime Diary_Date;
    bool Has_Attachment = false;
    bool Has_Multimedia = false;
    QByteArray Diary_Data;
    QString Category;
    QDateTime Modified;
};

// What the report is made of and how its records are chosen.
struct ReportChoices
{
    bool selectedRecords = true;
    // Print selected records: the entries in print order.
    QList<qint64> recordIds;
    // Print selected folder.
    const TDiaryTreeNode *folder = nullptr;
    bool includeSubfolders = true;
    bool printFolderName = true;
    bool useRange = false;
    QDateTime startDate;
    QDateTime endDate;
    // The tree is sorted by hand (Sort_No), else by date.
    bool manualSort = false;
};

// Builds a report from the three parts of a template: the header once, the
// details once per record and the footer once, their placeholders filled.
class ReportBuilder
{
public:
    explicit ReportBuilder(QStringList captions);

    ReportChoices Choices;
    QStringList ReportCaptions;
    // The pictures that stand for attachments and recordings.
    QImage AttachmentImage;
    QImage MultimediaImage;
    // The folder heading's picture of a node.
    std::function<QImage(const TDiaryTreeNode *)> FolderImage;
    // Called after every record added; the argument counts them.
    std::function<void(int)> Progress;
    // Reads the records of one batch of IDs, in the order given.
    std::function<QList<ReportRecord>(const QList<qint64> &ids)> ReadRecords;
    // Puts the IDs of one AddRecordsToReport into print order before the
    // batches are read; unset keeps the order given.
    std::function<QList<qint64>(const QList<qint64> &ids)> OrderRecords;

    richtext::RichDocument Report;

    // The whole report from the parts.
    void BuildReport(const richtext::RichDocument &header, const richtext::RichDocument &details,
                     const richtext::RichDocument &footer);

    void AddReportHeader(const richtext::RichDocument &part);
    void CollectPrintRecords(const richtext::RichDocument &part);
    void AddFolderToReport(const TDiaryTreeNode *node, const richtext::RichDocument &part);
    void AddRecordsToReport(const QList<qint64> &ids, const richtext::RichDocument &part);
    void AddReportDetails(const richtext::RichDocument &part, const ReportRecord &record);
    void AddReportFooter(const richtext::RichDocument &part);
    // Fills the placeholder at itemNo of items; returns how many items now
    // stand in its place.
    int FillTemplateField(QList<richtext::Item> &items, int itemNo, bool allowValues, const ReportRecord *record);
    void FillTableTemplateFields(richtext::Table &table, bool allowValues, const ReportRecord *record);

    [[nodiscard]] int RecordsAdded() const { return m_added; }

private:
    // The part's items with their style numbers moved into the report's.
    [[nodiscard]] QList<richtext::Item> importItems(const richtext::RichDocument &part);
    void fillItems(QList<richtext::Item> &items, int from, bool allowValues, const ReportRecord *record);
    void addPart(const richtext::RichDocument &part, bool allowValues, const ReportRecord *record);
    [[nodiscard]] QString fieldCaption(const QString &name) const;
    void clearHighlight(int textStyle);
    int fillCategories(QList<richtext::Item> &items, int itemNo, const QString &markers);

    int m_added = 0;
};

// The IDs in print order: by Sort_No (manual sort) or Diary_Date, then ID,
// across the whole set. sortKeys gives every ID its key.
[[nodiscard]] QList<qint64> OrderPrintRecords(const QList<qint64> &ids, const QHash<qint64, QVariant> &sortKeys);

// Reads the records from the open diary: every value bound as a parameter,
// at most 1000 IDs a statement, the whole set ordered before the batches.
[[nodiscard]] QList<qint64> ReadPrintOrder(const QList<qint64> &ids, bool manualSort);
[[nodiscard]] QList<ReportRecord> ReadPrintRecords(const QList<qint64> &ids);

inline constexpr int PrintBatchSize = 1000;
