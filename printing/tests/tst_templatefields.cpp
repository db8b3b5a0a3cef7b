/*
 * Tests how the placeholders of print templates are translated, validated and styled. Small
 * helpers build documents out of tagged text items and tables and flatten them back to their
 * texts, so a case states its input and expected output in one line. Conversion is checked over a
 * whole document with a German language file, and over single placeholders with made-up captions.
 * Each test function and each data row runs between init and cleanup with a profile of its own,
 * which also holds the language file.
 */
#include "platform/richtext/RichDocument.h"
#include "printing/TemplateFields.h"
#include "shell/Localization_functions.h"
#include "tests/support/TestProfile.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

using richtext::Item;
using richtext::RichDocument;
using richtext::Table;

namespace {

// The tag is what makes an item a placeholder; with the default empty tag it is plain text that
// conversion and validation leave alone.
Item text(const QString &text, const char *tag = "")
{
    return Item::makeText(text, 0, QString::fromLatin1(tag));
}

// A one-row table whose cells hold the items given, one item per cell.
Item table(const QList<Item> &cells)
{
    Table t(1, int(cells.size()));
    for (int i = 0; i < cells.size(); ++i)
        t.cell(0, i)->items = {cells.at(i)};
    return Item::makeTable(t);
}

RichDocument document(const QList<Item> &items)
{
    RichDocument doc;
    for (const Item &item : items)
        doc.addItem(item);
    return doc;
}

// The texts of every item in document order, table cells included.
QStringList texts(const RichDocument &doc)
{
    QStringList all;
    doc.visitItems([&](const Item &item) {
        if (item.kind == richtext::ItemKind::Text)
            all.append(item.text);
    });
    return all;
}

} // namespace

class TestTemplateFields : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        profile = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        // loadGerman writes into this folder; opening a QFile creates the file but not the folders
        // above it.
        QDir().mkpath(profile->programDir() + QStringLiteral("/Language"));
    }
    void cleanup()
    {
        // The language is let go before the profile that holds its file, and the next test starts
        // from the English captions again.
        ReleaseLanguageFile();
        profile.reset();
    }

    void captionsFollowTheLanguageAndNamesStayEnglish()
    {
        // Taken before a language is loaded. Even in English the captions differ from the stored
        // names in three rows: Categories for Category, Attachments for Attachment and Multimedia
        // Diary for Voice Diary.
        const TemplateFieldContext english = DiaryReportFieldContext();
        QCOMPARE(english.ReportTitleCaption, QStringLiteral("Diary"));
        QCOMPARE(english.FieldCaptions,
                 QStringList({"Title", "Diary", "Date", "Modified", "Categories", "Attachments", "Multimedia Diary"}));

        loadGerman();
        const TemplateFieldContext german = DiaryReportFieldContext();
        // Stored as the file holds it, shown in the language, and back.
        const QList<Item> stored = {
            text("Diary", ReportTitleTag),
            text("Category", FieldNameTag),
            text("Voice Diary", FieldValueTag),
            table({text("Title", FieldNameTag), table({text("Attachment", FieldValueTag), text("Diary", "x")})}),
            text("Unknown", FieldNameTag),
            text("Category", "Category"),
            text("", ReportTitleTag),
        };
        RichDocument doc = document(stored);
        // Tag and text decide together: "Diary" tagged x stays although it is a known name,
        // "Unknown" stays because no row has it, and the empty report title stays empty. Tables
        // are followed down to the inner one, where Attachment becomes Anhaenge.
        LocalizeTemplateFields(german, doc);
        QCOMPARE(texts(doc),
                 QStringList({"Tagebuch", "Kategorien", "Multimedia-Tagebuch", "Titel", "Anhaenge", "Diary", "Unknown",
                              "Category", ""}));
        NeutralizeTemplateFields(german, doc);
        QCOMPARE(doc, document(stored));

        // A report of another owner is left as it stands.
        TemplateFieldContext other = german;
        // Only the owner differs from the context that has just converted this document, so the
        // unchanged result can come from nothing else.
        other.TemplateOwnerID = 2;
        LocalizeTemplateFields(other, doc);
        QCOMPARE(doc, document(stored));
    }

    // Every row sends one text both ways: `neutral` is the result when it is read as a caption,
    // `shown` the result when it is read as a stored name.
    void conversionOfSinglePlaceholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("neutral");
        QTest::addColumn<QString>("shown");
        // Captions: "Title", "Same", "Same", ...: the earlier row wins when
        // two captions are equal.
        QTest::newRow("report title whatever its text") << "edited" << ReportTitleTag << "Diary"
                                                        << "Report";
        QTest::newRow("field name") << "Title" << FieldNameTag << "Title"
                                    << "Title";
        // As a caption, Same fits the second and third rows and gives the name of the second,
        // Diary. As a name it fits none and comes back unchanged.
        QTest::newRow("equal captions take the earlier row") << "Same" << FieldValueTag << "Diary"
                                                             << "Same";
        QTest::newRow("neutral name shown") << "Voice Diary" << FieldValueTag << "Voice Diary"
                                            << "Seventh";
        QTest::newRow("other letter case is no caption") << "title" << FieldNameTag << "title"
                                                         << "title";
        QTest::newRow("other tag") << "Title"
                                   << "Jump"
                                   << "Title"
                                   << "Title";
    }
    void conversionOfSinglePlaceholders()
    {
        QFETCH(QString, text);
        QFETCH(QString, tag);
        QFETCH(QString, neutral);
        QFETCH(QString, shown);
        // Captions belong to names by position, so the list needs all seven in the order of the
        // names. A caption such as Seventh shows which position was used.
        const TemplateFieldContext context{
            0, QStringLiteral("Report"), {"Title", "Same", "Same", "Modified", "Cat", "Att", "Seventh"}};
        QCOMPARE(FieldCaptionToName(context, text, tag), neutral);
        QCOMPARE(FieldNameToCaption(context, text, tag), shown);
    }

    void validation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<RichDocument>("header");
        QTest::addColumn<RichDocument>("details");
        QTest::addColumn<RichDocument>("footer");
        QTest::addColumn<int>("fault"); // -1: none
        QTest::addColumn<QString>("message");
        const RichDocument empty;
        const int none = -1;
        const int name = TemplateFault::EmptyName;
        const int value = TemplateFault::FieldValueInHeaderOrFooter;
        const int invalid = TemplateFault::InvalidValue;
        const QString valueMessage = QStringLiteral("You cannot put Field Value into the Report Header or Footer.");

        QTest::newRow("empty name") << "" << empty << empty << empty << name << "Template Name cannot be empty.";
        QTest::newRow("blank name passes") << "  " << empty << empty << empty << none << "";
        QTest::newRow("field value at the top of the header")
            << "T" << document({text("Title", FieldValueTag)}) << empty << empty << value << valueMessage;
        QTest::newRow("field value at the top of the footer")
            << "T" << empty << empty << document({text("Title", FieldValueTag)}) << value << valueMessage;
        // The ban on field values looks at the top level of header and footer only, while unknown
        // names are also found inside nested tables, as the Weather row shows.
        QTest::newRow("field value in a header table")
            << "T" << document({table({text("Title", FieldValueTag)})}) << empty << empty << none << "";
        QTest::newRow("hyperlink starting with V in the header")
            << "T" << document({text("Visit", "Vacation.html"), text("x", "V")}) << empty << empty << none << "";
        QTest::newRow("field value in the details")
            << "T" << empty << document({text("Date", FieldValueTag)}) << empty << none << "";
        // Validation ignores letter case here, unlike the conversion, which does not take title
        // for Title.
        QTest::newRow("field caption in other letter case passes")
            << "T" << empty << document({text("tItLe", FieldNameTag)}) << empty << none << "";
        // Conversion replaces a report title whatever it says, but validation wants the known text
        // and reports an edited one.
        QTest::newRow("edited report title") << "T" << document({text("My Diary", ReportTitleTag)}) << empty << empty
                                             << invalid << "Invalid value: My Diary";
        QTest::newRow("unknown field in a nested table of the footer")
            << "T" << empty << empty << document({table({text("x"), table({text("Weather", FieldNameTag)})})})
            << invalid << "Invalid value: Weather";
        QTest::newRow("empty tagged text is no placeholder")
            << "T" << document({text("", FieldValueTag)}) << document({text("", ReportTitleTag)}) << empty << none
            << "";
        QTest::newRow("header checked before the details")
            << "T" << document({text("Title", FieldValueTag)}) << document({text("Nope", FieldNameTag)}) << empty
            << value << valueMessage;
    }
    void validation()
    {
        QFETCH(QString, name);
        QFETCH(RichDocument, header);
        QFETCH(RichDocument, details);
        QFETCH(RichDocument, footer);
        QFETCH(int, fault);
        QFETCH(QString, message);
        const auto result = ValidatePrintTemplate(DiaryReportFieldContext(), {name, &header, &details, &footer});
        // No result becomes -1, which no fault in the table uses. The message is then not
        // compared, so those rows leave it empty.
        QCOMPARE(result ? int(result->kind) : -1, fault);
        if (result)
            QCOMPARE(result->message(), message);
    }

    void styleSheetOfTemplates()
    {
        const richtext::StyleSheet sheet = TemplateStyleSheet();
        QCOMPARE(sheet.textStyles.count(), 6);
        QStringList names;
        for (const richtext::TextStyle &style : sheet.textStyles.all())
            names.append(style.name);
        // The order counts as much as the names, because a text style is picked by index: the last
        // check expects 3, Keywords, for a field value.
        QCOMPARE(names, QStringList({"Normal text", "Report Title", "Field Name", "Keywords", "Jump 1", "Jump 2"}));
        const richtext::TextStyle &title = sheet.textStyles.at(1);
        QVERIFY(title.bold && title.italic);
        QCOMPARE(title.size, 14.0);
        QCOMPARE(title.color, QColor(3, 126, 226));
        QCOMPARE(title.backColor, QColor(255, 215, 215));
        QVERIFY(sheet.textStyles.at(4).hyperlink && sheet.textStyles.at(5).hyperlink);
        QCOMPARE(sheet.paraStyles.at(1).name, QStringLiteral("Centered"));
        QCOMPARE(TemplateFieldTextStyle(QString::fromLatin1(FieldValueTag)), 3);
    }

private:
    void loadGerman()
    {
        const QString path = profile->programDir() + QStringLiteral("/Language/Deutsch.qlrk");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Common]\nDiary=Tagebuch\nModified=Geaendert\nCategories=Kategorien\nAttachments=Anhaenge\n"
                   "Multimedia Diary=Multimedia-Tagebuch\n[Toolbars]\nTitle=Titel\n"
                   "[Text Editor Toolbars]\nDate=Datum\n");
        // Closed before loading, so that the buffered text is in the file when LoadLanguageFile
        // gets its path.
        file.close();
        QVERIFY(LoadLanguageFile(path));
    }

    std::unique_ptr<TestProfile> profile;
};

QTEST_MAIN(TestTemplateFields)
#include "tst_templatefields.moc"
