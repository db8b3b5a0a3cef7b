#pragma once

#include "platform/richtext/Styles.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace richtext {
class RichDocument;
class Table;
} // namespace richtext

// The tags that make a text item a placeholder of a print template.
inline constexpr const char *ReportTitleTag = "Report Title";
inline constexpr const char *FieldNameTag = "Field Name";
inline constexpr const char *FieldValueTag = "Field Value";

// What the placeholder conversions and checks read of the template editor:
// the owner the template belongs to (0, the diary report, is the only one
// whose placeholders are converted), the report-title caption and the seven
// field captions of the current language.
struct TemplateFieldContext
{
    int TemplateOwnerID = 0;
    QString ReportTitleCaption;
    QStringList FieldCaptions;
};

// The stored, language-neutral names of the seven fields, in field order.
[[nodiscard]] const QStringList &TemplateFieldNames();
// The report's eight captions in the current language: the report title,
// then the seven fields.
[[nodiscard]] QStringList ReportCaptionList();
// The context of the diary report under the current language.
[[nodiscard]] TemplateFieldContext DiaryReportFieldContext();

[[nodiscard]] QString FieldCaptionToName(const TemplateFieldContext &context, const QString &text, const QString &tag);
[[nodiscard]] QString FieldNameToCaption(const TemplateFieldContext &context, const QString &text, const QString &tag);

// Every placeholder of the document, in table cells at any depth too, takes
// its stored (neutral) or its shown (localized) text.
void NeutralizeTemplateFields(const TemplateFieldContext &context, richtext::RichDocument &document);
void LocalizeTemplateFields(const TemplateFieldContext &context, richtext::RichDocument &document);
void NeutralizeTableTemplateFields(const TemplateFieldContext &context, richtext::Table &table);
void LocalizeTableTemplateFields(const TemplateFieldContext &context, richtext::Table &table);

// Why a template cannot be saved or previewed.
struct TemplateFault
{
    enum Kind { EmptyName, FieldValueInHeaderOrFooter, InvalidValue };
    Kind kind;
    // The placeholder's text for InvalidValue.
    QString text;

    // The message in the current language, and whether it is a warning
    // (else an error).
    [[nodiscard]] QString message() const;
    [[nodiscard]] bool isWarning() const { return kind == EmptyName; }

    friend bool operator==(const TemplateFault &, const TemplateFault &) = default;
};

struct TemplateParts
{
    QString name;
    const richtext::RichDocument *header = nullptr;
    const richtext::RichDocument *details = nullptr;
    const richtext::RichDocument *footer = nullptr;
};

// The first fault of the template: its name, then the header, the details
// and the footer in document order; nullopt when it may be saved.
[[nodiscard]] std::optional<TemplateFault> ValidatePrintTemplate(const TemplateFieldContext &context,
                                                                 const TemplateParts &parts);
[[nodiscard]] std::optional<TemplateFault> ValidateTemplateField(const TemplateFieldContext &context,
                                                                 const QString &text, const QString &tag);
// Every placeholder in the cells of the table and of the tables inside it.
[[nodiscard]] std::optional<TemplateFault> ValidateTemplateTable(const TemplateFieldContext &context,
                                                                 const richtext::Table &table);

// The text styles every template document starts with: 0 "Normal text",
// 1 "Report Title", 2 "Field Name", 3 "Keywords", 4 "Jump 1", 5 "Jump 2";
// paragraph styles 0 and 1 "Centered".
[[nodiscard]] richtext::StyleSheet TemplateStyleSheet();
// The style number a placeholder of that tag is inserted with.
[[nodiscard]] int TemplateFieldTextStyle(const QString &tag);
