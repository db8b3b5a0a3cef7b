/*
 * Checks what a printed report really contains by going through a PDF on disk. Before each test,
 * or each of its data rows, a fresh profile, the actions module and a report window with five
 * pages are set up. The tests put header, footer and margin settings on the module, print the
 * window's contents into the profile folder and read text and page count back with pdftotext and
 * pdfinfo, so both programs must be found when the tests run. The module and the global
 * PrintPreviewFrm1 are the state they share.
 */
#include "editor/RichTextActions.h"
#include "platform/richtext/RichEditor.h"
#include "platform/richtext/RichPrint.h"
#include "printing/PrintPreviewForm.h"
#include "printing/ReportFill.h"
#include "printing/ReportSave.h"
#include "tests/support/TestProfile.h"

#include <QApplication>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// Five pages, each starting with a page break and its own line.
richtext::RichDocument fivePageReport()
{
    richtext::RichDocument document;
    for (int page = 1; page <= 5; ++page) {
        richtext::Item item = richtext::Item::makeText(QStringLiteral("Body of page %1").arg(page), page % 4);
        // Page 1 gets no break, so five items with four breaks make exactly five pages.
        item.pageBreakBefore = page > 1;
        document.addItem(item);
    }
    return document;
}

// Gives the program's standard output, or a marker such as "<pdftotext failed>". The marker
// matches none of the texts the tests look for, and QVERIFY2 prints it, so a failed tool shows up
// as the reason.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The wait also ends with false when the program could not be started, not just after 30
    // seconds.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed>").arg(program);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The same number as first and last page limits the output to that page, and the final "-" sends
// it to standard output. With -layout the text keeps its order from top to bottom, which the
// position checks for header and footer rely on.
QString pageText(const QString &pdf, int page)
{
    const QString number = QString::number(page);
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-f"), number, QStringLiteral("-l"), number, QStringLiteral("-layout"), pdf,
                QStringLiteral("-")});
}

// Picks one line of the tool's output: "Pages" matches "Pages:   5" and gives "5". The field goes
// into the pattern unescaped, so it must be a plain word. Without a match the result is empty.
QString pdfInfo(const QString &pdf, const QString &field)
{
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(field), QRegularExpression::MultilineOption);
    return line.match(run(QStringLiteral("pdfinfo"), {pdf})).captured(1).trimmed();
}

} // namespace

// Printing the report window through QPrinter into a PDF file, read back
// with poppler's tools: pages, header and footer bands and the job name.
class TestReportPrint : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProfile> m_profile;
    std::unique_ptr<TRichTextActionsDM> m_dm;

    QString printToPdf()
    {
        const QString pdf = m_profile->filePath(QStringLiteral("report.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        // The report has a printer setting of its own besides the local object. Both get A4, so
        // the pages do not depend on a default paper size.
        ReportPrinter().setPageSize(QPageSize(QPageSize::A4));
        PrintReport(&printer);
        return pdf;
    }

private Q_SLOTS:
    void init()
    {
        m_profile = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        m_dm = std::make_unique<TRichTextActionsDM>();
        m_dm->DataModuleCreate(nullptr);
        QVERIFY(FillReportWindow(fivePageReport()));
    }
    void cleanup()
    {
        // The window goes first, while the module and the profile still exist. Deleting null is
        // harmless if the filling had failed.
        delete PrintPreviewFrm1;
        m_dm.reset();
        m_profile.reset();
    }

    void expandsThePlaceholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expanded");
        QTest::newRow("page of pages") << "&p of &P"
                                       << "2 of 5";
        QTest::newRow("repeated") << "&p&p/&P&P"
                                  << "22/55";
        // An ampersand before an unknown letter stays as typed.
        QTest::newRow("case matters") << "- &p - &x"
                                      << "- 2 - &x";
        // Doubling does not escape: the first ampersand is kept and the following "&p" still
        // becomes 2.
        QTest::newRow("doubled ampersand") << "&&p"
                                           << "&2";
        QTest::newRow("no placeholder") << "Diary"
                                        << "Diary";
    }
    void expandsThePlaceholders()
    {
        QFETCH(QString, text);
        QFETCH(QString, expanded);
        QCOMPARE(richtext::ExpandHeaderFooterText(text, 2, 5), expanded);
        // Date and time depend on the clock, so they are checked here and not in a fixed row. The
        // bar separates them again.
        const QString dated = richtext::ExpandHeaderFooterText(QStringLiteral("&d|&t"), 1, 1);
        QCOMPARE(dated.section(QLatin1Char('|'), 0, 0),
                 QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
        // Only the shape of the time is searched for, which leaves room for a locale's AM or PM.
        QVERIFY(dated.section(QLatin1Char('|'), 1).contains(QRegularExpression(QStringLiteral("\\d+:\\d\\d:\\d\\d"))));
    }

    // The header "&p of &P" on a report of five pages; the first-page flag,
    // the alignment and an empty text decide where it appears.
    void headerAndFooterOnEveryPrintedPage_data()
    {
        QTest::addColumn<QString>("headerText");
        QTest::addColumn<QString>("alignment");
        QTest::addColumn<bool>("onFirstPage");
        QTest::addColumn<QList<int>>("pagesWithHeader");
        QTest::newRow("not on the first page") << "Page &p of &P"
                                               << "Center" << false << QList<int>{2, 3, 4, 5};
        QTest::newRow("on the first page too") << "Page &p of &P"
                                               << "Left" << true << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("right-aligned") << "Page &p of &P"
                                       << "Right" << false << QList<int>{2, 3, 4, 5};
        // Text and first-page flag would both allow a header here, so only the alignment can
        // suppress it.
        QTest::newRow("unknown alignment") << "Page &p of &P"
                                           << "Middle" << true << QList<int>{};
        QTest::newRow("empty text") << ""
                                    << "Center" << true << QList<int>{};
    }
    void headerAndFooterOnEveryPrintedPage()
    {
        QFETCH(QString, headerText);
        QFETCH(QString, alignment);
        QFETCH(bool, onFirstPage);
        QFETCH(QList<int>, pagesWithHeader);
        m_dm->HeaderText = headerText;
        m_dm->HeaderAlignment = alignment;
        m_dm->HeaderOnFirstPage = onFirstPage;
        // The footer is the same in each row and expected on all five pages, whatever the header
        // settings are.
        m_dm->FooterText = QStringLiteral("Printed &d at &t");
        m_dm->FooterAlignment = QStringLiteral("Right");
        m_dm->FooterOnFirstPage = true;

        const QString pdf = printToPdf();
        QCOMPARE(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("5"));
        QCOMPARE(pdfInfo(pdf, QStringLiteral("Title")), QStringLiteral("Quillora"));
        const QString today = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
        // The date is escaped because a short date may contain dots, which would otherwise match
        // any character.
        const QRegularExpression footer(
            QStringLiteral("Printed %1 at \\d+:\\d\\d:\\d\\d").arg(QRegularExpression::escape(today)));
        for (int page = 1; page <= 5; ++page) {
            const QString text = pageText(pdf, page);
            QVERIFY2(text.contains(QStringLiteral("Body of page %1").arg(page)), qPrintable(text));
            // Compares two truth values, so a header on a page that is not listed fails as well as
            // a missing one.
            QCOMPARE(text.contains(QStringLiteral("Page %1 of 5").arg(page)), pagesWithHeader.contains(page));
            QVERIFY2(text.contains(footer), qPrintable(text));
            // The header sits above the body, the footer below it.
            if (pagesWithHeader.contains(page))
                QVERIFY(text.indexOf(QStringLiteral("Page %1 of 5").arg(page))
                        < text.indexOf(QStringLiteral("Body of page")));
            QVERIFY(text.indexOf(footer) > text.indexOf(QStringLiteral("Body of page")));
        }
    }

    // Wider margins give the same text more pages.
    void marginsChangeThePageCount()
    {
        richtext::RichDocument long_;
        for (int line = 0; line < 120; ++line)
            long_.addText(QStringLiteral("Line %1 of a long report").arg(line));
        // Replaces the five pages from init. This text has no page breaks of its own, so the
        // margins decide the count.
        PrintPreviewFrm1->GetInnerEditor()->setRichDocument(long_);
        m_dm->PageMargins = {20, 20, 20, 20};
        const int narrow = FormatReportPages();
        m_dm->PageMargins = {90, 90, 20, 20};
        // The pages must be laid out again after each change, as the count belongs to the margins
        // set at that moment.
        const int wide = FormatReportPages();
        QVERIFY2(wide > narrow, qPrintable(QStringLiteral("%1 / %2").arg(narrow).arg(wide)));
        const QString pdf = printToPdf();
        // The second margins are still set, so the PDF must have as many pages as the layout just
        // counted.
        QCOMPARE(pdfInfo(pdf, QStringLiteral("Pages")).toInt(), wide);
    }
};

// Creates the application object before the tests run, which the widgets need. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestReportPrint)
#include "tst_reportprint.moc"
