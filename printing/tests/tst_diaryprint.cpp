/*
 * Tests how diary entries become a report, from the choice of folder or entries through filling a
 * template to the printed PDF. One environment with a small tree of folders and dated entries, and
 * one template store in a temporary folder, are set up once and shared by the tests, so a test
 * that changes them has to put them back or leave additions that later tests can bear. Some tests
 * drive ReportBuilder directly with the database reading functions, others click through the
 * dialog and the template editor. Results are compared as item texts of the report or as text
 * lines read back from the PDF.
 */
#include "../../records/tests/RecordsTestEnv.h"

#include "platform/jet/TemplateStore.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/RichEditor.h"
#include "platform/richtext/RichPrint.h"
#include "platform/vcl/MessageBox.h"
#include "printing/DiaryPrintForm.h"
#include "printing/PrintPreviewForm.h"
#include "printing/PrintTemplatesForm.h"
#include "printing/PrintTemplates.h"
#include "printing/TemplateFields.h"
#include "records/DiaryTree.h"
#include "settings/ProgramOptions.h"
#include "platform/vcl/Color.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRectF>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QLineEdit>

#include <algorithm>

namespace {

using richtext::Item;
using richtext::RichDocument;

// Saves the items as one template part, in the byte form a template row holds and
// NativeStream::load reads back. The document starts from the template style sheet so that the
// style numbers 1 to 3 used by the items exist.
QByteArray part(const QList<Item> &items)
{
    RichDocument document(TemplateStyleSheet());
    for (const Item &item : items)
        document.addItem(item, item.newParagraph);
    return richtext::NativeStream::save(document);
}

// Makes an item follow the one before it in the same paragraph. It changes its own copy, so it can
// wrap a freshly made item in a list.
Item continued(Item item)
{
    item.newParagraph = false;
    return item;
}

// Header: "REPORT HEAD" and the report title; details: "<Title caption>: "
// then the entry's title; footer: "REPORT FOOT".
jet::TemplateRow plainTemplate()
{
    jet::TemplateRow row;
    row.TemplateName = QStringLiteral("Plain");
    // The literal text ends in a blank because the title follows it directly; with the title
    // filled in the line reads "REPORT HEAD Diary".
    row.Header = part({Item::makeText(QStringLiteral("REPORT HEAD ")),
                       continued(Item::makeText(QStringLiteral("Report Title"), 1, QLatin1String(ReportTitleTag)))});
    // Three items in one paragraph: the tag makes the first a caption and the last a value, while
    // the untagged ": " is copied as it stands. An entry called alpha gives "Title: alpha".
    row.Details = part({Item::makeText(QStringLiteral("Title"), 2, QLatin1String(FieldNameTag)),
                        continued(Item::makeText(QStringLiteral(": "))),
                        continued(Item::makeText(QStringLiteral("Title"), 3, QLatin1String(FieldValueTag)))});
    row.Footer = part({Item::makeText(QStringLiteral("REPORT FOOT"))});
    return row;
}

// A word as it stands on the page. Pages count from 1, and y grows downwards, so a smaller top is
// higher on the page.
struct PdfWord
{
    int page;
    QRectF box;
    QString text;
};

// The words of the PDF with their boxes, as poppler's pdftotext -bbox gives them.
QList<PdfWord> pdfWords(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // A missing tool, a timeout or a failed run gives no words at all, and a test then fails on
    // the first line it looks for.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    // One expression finds both page starts and words, so matches come in document order and each
    // word belongs to the last page start seen. For a page start the five groups stay empty.
    static const QRegularExpression tag(QStringLiteral(
        "<page |<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    QList<PdfWord> words;
    int page = 0;
    for (const QRegularExpressionMatch &match : tag.globalMatch(html)) {
        // Both groups are tested because a word may have an empty text but still has its
        // coordinates; only a page start has neither.
        if (match.captured(5).isEmpty() && match.captured(1).isEmpty()) {
            ++page;
            continue;
        }
        const QPointF topLeft(match.captured(1).toDouble(), match.captured(2).toDouble());
        const QPointF bottomRight(match.captured(3).toDouble(), match.captured(4).toDouble());
        QString text = match.captured(5);
        // The ampersand is replaced last. Done first, "&amp;lt;" would become "&lt;" and then "<",
        // although the page shows "&lt;".
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.append({page, QRectF(topLeft, bottomRight), text});
    }
    return words;
}

// The lines of text as the pages show them: words whose boxes share most of
// their height stand on one line, read from left to right; lines from the
// top of each page down. A word in a larger or other font on the same line
// stays on it, whatever order the tool extracts the words in.
QStringList pdfLines(const QString &pdf)
{
    QList<PdfWord> words = pdfWords(pdf);
    // Sorts by the middle of the box and not its top, so words of different heights on one line
    // come close together. The grouping below relies on this order, as it compares a word only
    // with the last line.
    std::stable_sort(words.begin(), words.end(), [](const PdfWord &a, const PdfWord &b) {
        return a.page != b.page ? a.page < b.page : a.box.center().y() < b.box.center().y();
    });
    // A line being gathered, with the vertical band its words cover so far.
    struct Line
    {
        int page;
        double top, bottom;
        QList<PdfWord> words;
    };
    QList<Line> lines;
    for (const PdfWord &word : std::as_const(words)) {
        if (!lines.isEmpty()) {
            Line &line = lines.last();
            const double overlap = std::min(line.bottom, word.box.bottom()) - std::max(line.top, word.box.top());
            const double smaller = std::min(line.bottom - line.top, word.box.height());
            // More than half of the smaller height must be shared. A word from 102 to 110 shares 8
            // with a line from 100 to 112 and joins it; a word from 114 to 126 shares -2 and
            // starts a new line.
            if (line.page == word.page && overlap > smaller / 2) {
                // The band grows to take in a taller word, so the next words are measured against
                // the whole line.
                line.top = std::min(line.top, word.box.top());
                line.bottom = std::max(line.bottom, word.box.bottom());
                line.words.append(word);
                continue;
            }
        }
        lines.append({word.page, word.box.top(), word.box.bottom(), {word}});
    }
    QStringList texts;
    for (Line &line : lines) {
        std::stable_sort(line.words.begin(), line.words.end(),
                         [](const PdfWord &a, const PdfWord &b) { return a.box.left() < b.box.left(); });
        // Words drawn one against the other (a change of font inside a word
        // or before a colon) are one; a gap of a blank or more parts them.
        QString text;
        const double blank = (line.bottom - line.top) / 8;
        for (qsizetype i = 0; i < line.words.size(); ++i) {
            if (i > 0 && line.words.at(i).box.left() - line.words.at(i - 1).box.right() > blank)
                text += QLatin1Char(' ');
            text += line.words.at(i).text;
        }
        texts.append(text);
    }
    return texts;
}

// The texts of the report's items, in order.
QStringList reportTexts(const RichDocument &document)
{
    QStringList texts;
    // The visit has to reach into table cells, since folder names stand in heading tables.
    // Pictures, tables themselves and empty texts add nothing to the list.
    document.visitItems([&](const Item &item) {
        if (item.kind == richtext::ItemKind::Text && !item.text.isEmpty())
            texts.append(item.text);
    });
    return texts;
}

} // namespace

// Qt Test runs the slots in the order declared, with initTestCase before and cleanupTestCase after
// them, and cleanup after each test and each data row. A slot ending in _data supplies the rows
// for the test of the same name.
class TestDiaryPrint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m = std::make_unique<RecordsTestEnv>();
        // IDs 11, 12 and 13 carry the dates March 3, 1 and 2, so a report in date order cannot
        // come about by keeping the order of the IDs. Entry 21 sits one folder deeper, and entry
        // 30 lies under -1, outside folder 10 and the root 0.
        m->add({10, 0, 0, QStringLiteral("trip")});
        m->add({11, 10, 1, QStringLiteral("gamma"), {}, false, {}, {}, MarchDay(3)});
        m->add({12, 10, 1, QStringLiteral("alpha"), {}, false, {}, {}, MarchDay(1)});
        m->add({13, 10, 1, QStringLiteral("beta"), {}, false, {}, {}, MarchDay(2)});
        m->add({20, 10, 0, QStringLiteral("sub")});
        m->add({21, 20, 1, QStringLiteral("delta"), {}, false, {}, {}, MarchDay(5)});
        m->add({30, -1, 1, QStringLiteral("binned"), {}, true, {}, {}, MarchDay(2)});
        m->reload(QStringLiteral("10"));
        QVERIFY(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("PrintTemplates.prt"));
        // The store is created as a file first and then opened. It holds just the Plain template,
        // which the dialog tests expect to find selected.
        jet::TemplateStore::create(path);
        PrintTemplatesStore().open(path);
        PrintTemplatesStore().insert(plainTemplate());
    }
    void cleanupTestCase()
    {
        // The window goes first and the environment last. The store is closed here because its
        // file lies in m_dir, which is removed only when the test object is destroyed.
        delete PrintPreviewFrm1;
        PrintTemplatesStore().close();
        m.reset();
    }
    void cleanup()
    {
        // Runs after tests that opened no report window too, so the pointer must be null whenever
        // there is no window; deleting null does nothing.
        delete PrintPreviewFrm1;
        // An answer that was prepared but not used, as in the agreeing rows of
        // checkPrintSelection, must not answer a message of the next test.
        vcl::MessageBox::clearNextAnswer();
    }

    // The folder walk: a heading table per folder when asked, the folder's
    // own entries, then its subfolders; the recycle bin is never entered.
    void folderWalk_data()
    {
        QTest::addColumn<int>("folder");
        QTest::addColumn<bool>("subfolders");
        QTest::addColumn<bool>("names");
        QTest::addColumn<bool>("range");
        QTest::addColumn<QString>("texts");
        QTest::newRow("names and subfolders") << 10 << true << true << false << "trip|alpha|beta|gamma|sub|delta";
        QTest::newRow("own entries only") << 10 << false << true << false << "trip|alpha|beta|gamma";
        QTest::newRow("without names") << 10 << true << false << false << "alpha|beta|gamma|delta";
        // The range is March 1 to 2, so gamma on March 3 and delta on March 5 drop out. The
        // heading of sub stays although none of its entries is left.
        QTest::newRow("a range, ends included") << 10 << true << true << true << "trip|alpha|beta|sub";
        QTest::newRow("the root leaves the recycle bin out") << 0 << true << false << false << "alpha|beta|gamma|delta";
    }
    void folderWalk()
    {
        QFETCH(int, folder);
        QFETCH(bool, subfolders);
        QFETCH(bool, names);
        QFETCH(bool, range);
        QFETCH(QString, texts);
        // Fixed English captions keep the expected texts independent of the language the program
        // runs in.
        ReportBuilder builder(EnglishReportCaptions());
        builder.Choices.selectedRecords = false;
        builder.Choices.folder = TreeNode(folder);
        QVERIFY(builder.Choices.folder);
        builder.Choices.includeSubfolders = subfolders;
        builder.Choices.printFolderName = names;
        builder.Choices.useRange = range;
        // The dates are set in every row; useRange alone decides whether they count.
        builder.Choices.startDate = MarchDay(1);
        builder.Choices.endDate = MarchDay(2);
        // The builder gets its data through these two functions: one reads the records, the other
        // puts a list of IDs in order.
        builder.ReadRecords = ReadPrintRecords;
        builder.OrderRecords = [](const QList<qint64> &list) { return ReadPrintOrder(list, false); };
        // With a single value as the details and no header or footer, each entry adds exactly one
        // text, its title; whatever else appears is a folder heading.
        const Item title = Item::makeText(QStringLiteral("Title"), 3, QLatin1String(FieldValueTag));
        builder.BuildReport({}, richtext::NativeStream::load(part({title})), {});
        QCOMPARE(reportTexts(builder.Report).join(QLatin1Char('|')), texts);
        int tables = 0;
        for (const Item &item : builder.Report.items())
            tables += item.kind == richtext::ItemKind::Table;
        // Texts that are not entries are headings, and each has its own table.
        // "trip|alpha|beta|gamma|sub|delta" has 5 separators, so 6 texts, less 4 records makes 2
        // tables.
        QCOMPARE(tables, names ? int(texts.count(QLatin1Char('|')) + 1 - builder.RecordsAdded()) : 0);
    }

    // A details part that is one table gives one table of a row per entry;
    // a value placeholder in the header stays as it is.
    void detailsTableJoinsAndHeaderValuesStay()
    {
        // One row with the caption on the left and the value on the right. As this table is the
        // whole details part, the rows of successive entries can be joined.
        richtext::Table row(1, 2);
        row.cell(0, 0)->items = {Item::makeText(QStringLiteral("Title"), 2, QLatin1String(FieldNameTag))};
        row.cell(0, 1)->items = {Item::makeText(QStringLiteral("Title"), 3, QLatin1String(FieldValueTag))};
        ReportBuilder builder(EnglishReportCaptions());
        builder.Choices.selectedRecords = false;
        builder.Choices.folder = TreeNode(10);
        builder.Choices.includeSubfolders = false;
        builder.Choices.printFolderName = false;
        builder.ReadRecords = ReadPrintRecords;
        builder.OrderRecords = [](const QList<qint64> &list) { return ReadPrintOrder(list, false); };
        const RichDocument header = richtext::NativeStream::load(
            part({Item::makeText(QStringLiteral("Title"), 3, QLatin1String(FieldValueTag))}));
        builder.BuildReport(header, richtext::NativeStream::load(part({Item::makeTable(row)})), {});
        const QList<Item> &items = builder.Report.items();
        // A header belongs to no entry, so the value placeholder keeps both its text and its tag.
        QCOMPARE(items.first().text, QStringLiteral("Title"));
        QCOMPARE(items.first().tag, QLatin1String(FieldValueTag));
        QList<const richtext::Table *> tables;
        for (const Item &item : items)
            if (item.kind == richtext::ItemKind::Table)
                tables.append(item.table());
        QCOMPARE(tables.size(), 1);
        // One row for each of the three entries directly in folder 10; delta is left out with the
        // subfolders. Row 2, counted from 0, is the latest entry, gamma.
        QCOMPARE(tables.first()->rowCount(), 3);
        QCOMPARE(tables.first()->cell(2, 1)->items.first().text, QStringLiteral("gamma"));
    }

    // The categories of an entry by the cache: unknown IDs skipped, in the
    // common order or the entry's own, a coloured one in its colour.
    void categoryNames_data()
    {
        QTest::addColumn<bool>("commonOrder");
        QTest::addColumn<QString>("texts");
        QTest::newRow("common order") << true << "Work|, |Home";
        QTest::newRow("the entry's order") << false << "Home|, |Work";
    }
    void categoryNames()
    {
        QFETCH(bool, commonOrder);
        QFETCH(QString, texts);
        CategoriesCache &cache = m->dm.categories;
        // A full copy, since cache refers to the environment the other tests share.
        const CategoriesCache saved = cache;
        // The two lists run in parallel: ID 1 is Work without a colour, ID 2 is Home. In 0x0000FF
        // the lowest byte is red, hence the red background expected below.
        cache.ids = {QStringLiteral("1"), QStringLiteral("2")};
        cache.records = {{QStringLiteral("Work"), vcl::clNone}, {QStringLiteral("Home"), 0x0000FF}};
        const bool savedOrder = settings::Options().commonCategoriesOrder;
        settings::Options().commonCategoriesOrder = commonOrder;
        ReportBuilder builder(EnglishReportCaptions());
        ReportRecord record;
        // Home, an unknown ID and Work, in the entry's own order. The unknown one must leave no
        // separator behind, so two names with a single ", " between them are expected.
        record.Category = QStringLiteral("c2;\nc9;\nc1;\n");
        const Item value = Item::makeText(QStringLiteral("Category"), 3, QLatin1String(FieldValueTag));
        // Fills the details for a record made by hand, so no entry has to be stored for it.
        builder.AddReportDetails(richtext::NativeStream::load(part({value})), record);
        // Restored before the first comparison, because a failing QCOMPARE leaves the function at
        // once and would otherwise hand the changed cache and option to the next test.
        cache = saved;
        settings::Options().commonCategoriesOrder = savedOrder;
        QCOMPARE(reportTexts(builder.Report).join(QLatin1Char('|')), texts);
        for (const Item &item : builder.Report.items())
            if (item.text == QLatin1String("Home")) {
                // The colour is kept in a text style and not in the item, so the item's style
                // number is looked up in the style sheet of the report.
                const richtext::TextStyle &style = builder.Report.styles().textStyles.at(item.textStyle);
                QCOMPARE(style.backColor, QColor(Qt::red));
                QCOMPARE(style.color, QColor(Qt::white));
            }
    }

    // The folder printed through the dialog's OK into the report window,
    // then through QPrinter into a PDF: the header once, the details once
    // per entry in date order, the footer once, placeholders filled.
    void threeEntriesToPdf()
    {
        // Selected before the dialog is made, as the dialog is expected to open with the folder
        // choice checked.
        m->view.dxTreeDiary->SelectOnly(TreeNode(10));
        auto *dialog = new TDiaryPrintFrm;
        dialog->show();
        QVERIFY(dialog->selectedFolderRadioButton->isChecked());
        QCOMPARE(dialog->templateComboBox->currentText(), QStringLiteral("Plain"));
        dialog->printFolderNameCheckBox->setChecked(false);
        dialog->okButton->click();
        QVERIFY(PrintPreviewFrm1);
        // The dialog is not deleted by the test. It goes away through the event loop, which
        // QTRY_VERIFY keeps running until the global pointer is null.
        QTRY_VERIFY(!DiaryPrintFrm);

        const RichDocument report = PrintPreviewFrm1->GetInnerEditor()->richDocument();
        richtext::RichPrint print;
        print.setDocument(report);
        const QString pdf = m_dir.filePath(QStringLiteral("three.pdf"));
        print.printToPdf(pdf);
        // Compared line by line as the page shows them: the report title is
        // drawn in a larger font than the text before it on the same line.
        const QStringList lines = pdfLines(pdf);
        const QString shown = lines.join(QLatin1Char('|'));
        const QStringList expected
            = {QStringLiteral("REPORT HEAD Diary"), QStringLiteral("Title: alpha"), QStringLiteral("Title: beta"),
               QStringLiteral("Title: gamma"), QStringLiteral("REPORT FOOT")};
        // Each line is searched for after the one found before, which proves the order but lets
        // other lines stand between, such as the one for delta.
        qsizetype at = 0;
        for (const QString &line : expected) {
            const qsizetype found = lines.indexOf(line, at);
            QVERIFY2(found >= 0, qPrintable(line + QStringLiteral(" in order in: ") + shown));
            at = found + 1;
        }
        QCOMPARE(shown.count(QStringLiteral("REPORT HEAD")), 1);
        // Three entries of folder 10 and delta from its subfolder: the dialog includes subfolders
        // unless told otherwise.
        QCOMPARE(shown.count(QStringLiteral("Title: ")), 4);
        QCOMPARE(shown.count(QStringLiteral("REPORT FOOT")), 1);
        QVERIFY(!shown.contains(QStringLiteral("Report Title")));
    }

    // Add opens the template editor; a saved template comes back selected,
    // its Print Preview builds the report through the dialog, shown
    // modally over the editor; Delete takes the template away again.
    void addPreviewAndDelete()
    {
        m->view.dxTreeDiary->SelectOnly(TreeNode(10));
        auto *dialog = new TDiaryPrintFrm;
        dialog->show();
        dialog->printFolderNameCheckBox->setChecked(false);
        QStringList previewed;
        bool previewModal = false;
        // Queued before the click because addButton->click() returns only when the editor is
        // closed. The lambda runs inside the editor's event loop and must close it, or the click
        // would not come back.
        QTimer::singleShot(0, [&] {
            QVERIFY(PrintTemplatesFrm);
            PrintTemplatesFrm->nameTextEdit->setText(QStringLiteral("Second"));
            const jet::TemplateRow row = plainTemplate();
            // Only the details are filled, so the preview expected below has neither REPORT HEAD
            // nor REPORT FOOT.
            PrintTemplatesFrm->detailsRichEditor->setRichDocument(richtext::NativeStream::load(row.Details));
            QVERIFY(PrintTemplatesFrm->Save());
            // The same pattern one level deeper: PrintPreview() shows its window modally, so the
            // check is queued first and closes the window itself. Modality and texts are copied
            // out while the window is still open.
            QTimer::singleShot(0, [&] {
                QVERIFY(PrintPreviewFrm1);
                previewModal = PrintPreviewFrm1->windowModality() != Qt::NonModal;
                previewed = reportTexts(PrintPreviewFrm1->GetInnerEditor()->richDocument());
                PrintPreviewFrm1->close();
            });
            PrintTemplatesFrm->PrintPreview();
            PrintTemplatesFrm->close();
        });
        dialog->addButton->click();
        QVERIFY(!PrintTemplatesFrm);
        QCOMPARE(dialog->templateComboBox->currentText(), QStringLiteral("Second"));
        QVERIFY(previewModal);
        // These are the items and not printed lines, so each entry counts three texts: caption,
        // separator and title.
        QCOMPARE(previewed.join(QLatin1Char('|')),
                 QStringLiteral("Title|: |alpha|Title|: |beta|Title|: |gamma|Title|: |delta"));

        const int count = dialog->templateComboBox->count();
        dialog->deleteButton->click();
        QCOMPARE(dialog->templateComboBox->count(), count - 1);
        QCOMPARE(dialog->templateComboBox->findText(QStringLiteral("Second")), -1);
        // The dialog's list and the stored templates of owner 0, the diary report, must agree
        // after the deletion.
        QCOMPARE(PrintTemplatesStore().list(0).size(), qsizetype(count - 1));
        dialog->close();
        QTRY_VERIFY(!DiaryPrintFrm);
    }

    // More than one batch of IDs, given in an order unlike the dates: the
    // report follows the dates across the batches, not only within each.
    void datesOrderAcrossBatches()
    {
        const int count = 2500;
        m->add({100, 0, 0, QStringLiteral("many")});
        QList<qint64> ids;
        // For i = 0 the title is e2500 and the time 2500 minutes after March 1; for i = 2499 they
        // are e0001 and one minute. No two entries share a time, and the zero padding makes the
        // order of the titles the order of the dates.
        for (int i = 0; i < count; ++i) {
            const int id = 1000 + i;
            // Dates fall as the IDs rise.
            m->add({id,
                    100,
                    1,
                    QStringLiteral("e%1").arg(count - i, 4, 10, QLatin1Char('0')),
                    {},
                    false,
                    {},
                    {},
                    MarchDay(1).addSecs(qint64(count - i) * 60)});
            ids.append(id);
        }
        ReportBuilder builder(EnglishReportCaptions());
        // The entries are named by ID, with no folder set. The 2500 entries stay in the shared
        // environment; the one test declared after this prints no report.
        builder.Choices.recordIds = ids;
        builder.ReadRecords = ReadPrintRecords;
        builder.OrderRecords = [](const QList<qint64> &list) { return ReadPrintOrder(list, false); };
        const jet::TemplateRow row = plainTemplate();
        builder.BuildReport(richtext::NativeStream::load(row.Header), richtext::NativeStream::load(row.Details),
                            richtext::NativeStream::load(row.Footer));
        // Checked apart from the order, so that a lost or doubled batch is reported as such.
        QCOMPARE(builder.RecordsAdded(), count);
        QStringList titles;
        // Picks the titles out of the header, caption and footer texts. The caption "Title" is
        // five characters long too, but does not begin with e.
        for (const QString &text : reportTexts(builder.Report))
            if (text.startsWith(QLatin1Char('e')) && text.size() == 5)
                titles.append(text);
        QCOMPARE(titles.size(), count);
        QStringList sorted = titles;
        sorted.sort();
        QCOMPARE(titles, sorted);
    }

    // "Print selected records" is refused only with a folder focused and no
    // stored entry open; the radio button then falls back to the folder.
    void checkPrintSelection_data()
    {
        QTest::addColumn<int>("focused");
        QTest::addColumn<QString>("openEntry");
        QTest::addColumn<bool>("records");
        QTest::addColumn<bool>("agrees");
        // The only refused case: records are asked for, but neither the focus nor an open entry
        // supplies one. Each row after it changes one of these conditions.
        QTest::newRow("folder, nothing open") << 10 << QString() << true << false;
        QTest::newRow("folder, an entry open") << 10 << QStringLiteral("12") << true << true;
        QTest::newRow("entry focused") << 12 << QString() << true << true;
        QTest::newRow("printing the folder") << 10 << QString() << false << true;
    }
    void checkPrintSelection()
    {
        QFETCH(int, focused);
        QFETCH(QString, openEntry);
        QFETCH(bool, records);
        QFETCH(bool, agrees);
        m->view.dxTreeDiary->SelectOnly(TreeNode(focused));
        m->view.CurrentEntryID = openEntry;
        TDiaryPrintFrm dialog;
        // setChecked does not emit clicked, so choosing the buttons here does not set off the
        // check that a user's click does.
        dialog.selectedRecordsRadioButton->setChecked(records);
        dialog.selectedFolderRadioButton->setChecked(!records);
        // The counter runs on through all tests, so only its growth tells whether a message was
        // shown.
        const int shown = vcl::MessageBox::shownCount();
        // Prepared before the call so that the message is answered by itself and the test does not
        // wait for a user.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QCOMPARE(dialog.CheckPrintSelection(), agrees);
        // In an agreeing row this demands that no message appeared. In the refusing row the
        // message is checked by its text below.
        QCOMPARE(vcl::MessageBox::shownCount() > shown || !agrees, !agrees);
        if (!agrees) {
            QVERIFY(vcl::MessageBox::lastText().startsWith(QStringLiteral("Please select a record to print")));
            // The click makes the check run again with a message of its own, which needs its own
            // answer.
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
            dialog.selectedRecordsRadioButton->click();
            QVERIFY(dialog.selectedFolderRadioButton->isChecked());
        }
        // The open entry belongs to the shared view and must not carry over to another test.
        m->view.CurrentEntryID.clear();
    }

private:
    std::unique_ptr<RecordsTestEnv> m;
    // Holds the template store and the printed PDF, and removes them when the test object is
    // destroyed.
    QTemporaryDir m_dir;
};

// Supplies main with the application object the dialogs need. The moc output is included after it
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestDiaryPrint)
#include "tst_diaryprint.moc"
