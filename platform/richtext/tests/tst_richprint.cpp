/*
 * Builds small documents in memory, hands them to a RichPrint and judges the result from outside:
 * by page count, by dark pixels in a rendered page, or by page objects in a written PDF. The same
 * RichPrint is reused within a test, so its document and page setup stay in force until the next
 * set call. Pages are numbered from 1. Slots ending in _data supply the rows for the slot of the
 * same name.
 */
#include "SampleDocument.h"

#include "platform/richtext/Error.h"
#include "platform/richtext/RichPrint.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

using namespace richtext;
using namespace richtext::testing;

class TestRichPrint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placeholders_data();
    void placeholders();
    void pagination();
    void headerAndFooterBands_data();
    void headerAndFooterBands();
    void pdfAndPrinter();
    void unwritablePdf();
};

// The rows are expanded for page 2 of 5. &p and &P are two different placeholders, while &D and &T
// are none and stay as typed, so matching must respect letter case.
void TestRichPrint::placeholders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expanded");

    QTest::newRow("page number") << "- &p -"
                                 << "- 2 -";
    QTest::newRow("page count") << "&p of &P"
                                << "2 of 5";
    QTest::newRow("every occurrence") << "&p&p"
                                      << "22";
    QTest::newRow("date") << "&d"
                          << "3/5/24";
    QTest::newRow("time") << "at &t"
                          << "at 9:07:05 AM UTC";
    QTest::newRow("letter case counts") << "&D &T"
                                        << "&D &T";
}

void TestRichPrint::placeholders()
{
    QFETCH(QString, text);
    QFETCH(QString, expanded);
    // A fixed UTC time and an explicit locale keep the expected date and time independent of the
    // machine's settings.
    const QDateTime now(QDate(2024, 3, 5), QTime(9, 7, 5), Qt::UTC);
    QCOMPARE(RichPrint::expandHeaderFooterText(text, 2, 5, now, QLocale(QLocale::English, QLocale::UnitedStates)),
             expanded);
}

// Each addText call adds one item, so items()[i] is the line numbered i + 1. The tests that set
// page breaks by index rely on this.
static RichDocument lines(int count)
{
    RichDocument document;
    for (int i = 0; i < count; ++i)
        document.addText(QStringLiteral("Line %1 of the long document.").arg(i + 1));
    return document;
}

void TestRichPrint::pagination()
{
    RichPrint print;
    // A document without items has no pages at all, not one blank page.
    print.setDocument(RichDocument());
    QCOMPARE(print.pageCount(), 0);

    print.setDocument(lines(200));
    const int pages = print.pageCount();
    QVERIFY(pages >= 3);
    // Copied from the current setup so that just the margins differ. Top and bottom take 140 mm
    // together, so fewer lines fit on a page.
    PageSetup narrow = print.pageSetup();
    narrow.marginsMm = QMarginsF(20, 70, 20, 70);
    print.setPageSetup(narrow);
    QVERIFY2(print.pageCount() > pages, qPrintable(QString::number(print.pageCount())));
    // Starts from default margins again. The lines are too short to gain from the wider page, so
    // the lower height must raise the count.
    PageSetup landscape;
    landscape.orientation = QPageLayout::Landscape;
    print.setPageSetup(landscape);
    QVERIFY(print.pageCount() > pages);

    // Three lines would fit on one page, so a count of 3 comes from the two forced breaks alone.
    RichDocument breaks = lines(3);
    breaks.items()[1].pageBreakBefore = true;
    breaks.items()[2].pageBreakBefore = true;
    print.setDocument(breaks);
    QCOMPARE(print.pageCount(), 3);

    print.setPageSetup(PageSetup());
    print.setDocument(sampleDocument());
    QCOMPARE(print.pageCount(), 2);
    // At 72 dpi a pixel is one point. A4 measures 595.28 by 841.89 points, and both are rounded up
    // to whole pixels.
    const QImage first = print.renderPage(1, 72);
    QCOMPARE(first.size(), QSize(596, 842));
}

// Dark pixels in a horizontal strip of a rendered page.
static int inkBetween(const QImage &page, int top, int bottom)
{
    int ink = 0;
    // The strip is clamped to the image and excludes its bottom row, so 800 to 842 on a page 842
    // high reads rows 800 to 841.
    for (int y = qMax(0, top); y < qMin(page.height(), bottom); ++y) {
        for (int x = 0; x < page.width(); ++x)
            ink += qGray(page.pixel(x, y)) < 128;
    }
    return ink;
}

void TestRichPrint::headerAndFooterBands_data()
{
    QTest::addColumn<QString>("alignment");
    QTest::addColumn<bool>("onFirstPage");
    QTest::addColumn<bool>("firstHasHeader");
    QTest::addColumn<bool>("secondHasHeader");

    QTest::newRow("on every page") << "Center" << true << true << true;
    QTest::newRow("not on the first page") << "Left" << false << false << true;
    QTest::newRow("unknown alignment paints nothing") << "Middle" << true << false << false;
}

void TestRichPrint::headerAndFooterBands()
{
    QFETCH(QString, alignment);
    QFETCH(bool, onFirstPage);
    QFETCH(bool, firstHasHeader);
    QFETCH(bool, secondHasHeader);

    RichPrint print;
    RichDocument breaks = lines(2);
    breaks.items()[1].pageBreakBefore = true;
    print.setDocument(breaks);
    PageBand header;
    header.text = QStringLiteral("- &p -");
    header.font = QFont(QStringLiteral("DejaVu Sans"), 14);
    header.alignment = alignment;
    header.onFirstPage = onFirstPage;
    print.setHeader(header);
    // A footer with empty text must leave the bottom strip blank even though it is enabled on the
    // first page.
    print.setFooter(PageBand{QString(), QFont(), QStringLiteral("Right"), true});
    // The 20 mm top margin is 57 pixels at 72 dpi; the header sits just above it.
    const QImage first = print.renderPage(1, 72);
    const QImage second = print.renderPage(2, 72);
    // Stopping at row 56 keeps the body text, which starts below the margin, out of the count.
    QCOMPARE(inkBetween(first, 10, 56) > 0, firstHasHeader);
    QCOMPARE(inkBetween(second, 10, 56) > 0, secondHasHeader);
    QCOMPARE(inkBetween(first, 800, 842), 0);
}

// Returns -1 for a file that is missing or not a PDF, which cannot be mistaken for a page count.
static int pdfPages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("%PDF"))
        return -1;
    // The character after "Page" is part of the pattern, so that the "/Type /Pages" node of the
    // page tree is not counted.
    return int(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "));
}

void TestRichPrint::pdfAndPrinter()
{
    QTemporaryDir dir;
    RichPrint print;
    print.setDocument(sampleDocument());
    const QString pdf = dir.filePath(QStringLiteral("entry.pdf"));
    print.printToPdf(pdf);
    QCOMPARE(pdfPages(pdf), 2);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(printed);
    // The sample has two pages; a range from 2 to 2 must leave one page in the file.
    printer.setFromTo(2, 2);
    print.print(&printer);
    QCOMPARE(pdfPages(printed), 1);
}

void TestRichPrint::unwritablePdf()
{
    RichPrint print;
    print.setDocument(lines(3));
    // The folder does not exist, so the file cannot be created, and this must surface as an
    // exception instead of a silent return.
    QVERIFY_THROWS_EXCEPTION(FormatError, print.printToPdf(QStringLiteral("/nonexistent-folder/x/entry.pdf")));
}

QTEST_MAIN(TestRichPrint)
#include "tst_richprint.moc"
