// Prints a generated report of about 300 A4 pages (text in the four report
// styles, tables, pictures) through QPrinter into a PDF file, the way the
// report window's Print does, and, when soffice is installed, times
// LibreOffice converting the same report saved as RTF to PDF.
//
//   bench_print [pages] [repeats] [folder]
//
// Medians of the repeats; LibreOffice's profile is made by one conversion
// before the timed ones.

#include "editor/RichTextActions.h"
#include "platform/richtext/RichEditor.h"
#include "platform/richtext/RichPrint.h"
#include "platform/richtext/bench/BenchDocument.h"
#include "printing/PrintPreviewForm.h"
#include "printing/ReportFill.h"
#include "printing/ReportSave.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// A report as the print dialog builds one: a heading per entry, a
// subheading line, keywords and the entry's text, a table every few entries
// and a picture every ten.
richtext::RichDocument report(int entries)
{
    richtext::RichDocument document;
    const QString sentence = QStringLiteral("Today I walked along the river and thought about the week that lies "
                                            "behind me, the people I met and the plans for the next days. ");
    // Counts the pictures made so far, so that successive pictures are drawn from different
    // indexes and not from one repeated image.
    int pictures = 0;
    for (int i = 0; i < entries; ++i) {
        document.addText(QStringLiteral("Entry %1").arg(i + 1), 1);
        document.addText(QStringLiteral("Diary / Travels / %1 March 2026").arg(i % 28 + 1), 2);
        document.addText(QStringLiteral("river, week, plans"), 3);
        document.addText(sentence + sentence + sentence, 0);
        document.addText(sentence + sentence, 0);
        // Entries 3, 9, 15 and so on get a table, while the pictures below go to entries 5, 15,
        // 25; entry 15 has both.
        if (i % 6 == 3) {
            richtext::Table table(4, 3);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c)
                    table.cell(r, c)->items
                        = {richtext::Item::makeText(QStringLiteral("cell %1.%2").arg(r).arg(c), r == 0 ? 1 : 0)};
            table.properties().bestWidth = -100;
            document.addItem(richtext::Item::makeTable(table));
        }
        if (i % 10 == 5)
            document.addItem(richtext::Item::makePicture(richtext::bench::picture(pictures++), 160, 100));
    }
    return document;
}

// Builds reports of growing length until RichPrint paginates one to at least the wanted pages, and
// hands the count back through pages. The result may be somewhat longer than asked, never shorter.
richtext::RichDocument reportOfPages(int wanted, int &pages)
{
    int entries = wanted * 2;
    for (;;) {
        richtext::RichDocument document = report(entries);
        richtext::RichPrint print;
        print.setDocument(document);
        pages = print.pageCount();
        if (pages >= wanted)
            return document;
        // Scales the entries by the pages still lacking: 600 entries that gave 200 of 300 pages
        // become 600 * 300 / 200 + 5 = 905. The added 5 makes every round larger even when the
        // division rounds down, and qMax keeps a count of 0 from dividing.
        entries = entries * wanted / qMax(1, pages) + 5;
    }
}

int pdfPages(const QString &pdf)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    // False also when pdfinfo cannot be started, so a missing tool shows as -1 pages and the
    // benchmark goes on.
    if (!info.waitForFinished(60000))
        return -1;
    for (const QString &line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// Takes the list by value because it sorts it. The list must not be empty; with an even count the
// upper of the two middle values is returned, for four runs the third smallest.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int wanted = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 300;
    // Must live until main returns, as the PDF and RTF files lie in it when no folder is given;
    // its destructor removes them. Files in a folder given as the third argument stay.
    QTemporaryDir temporary;
    // At least one run, so that median never gets an empty list.
    const int repeats = argc > 2 ? qMax(1, QString::fromLocal8Bit(argv[2]).toInt()) : 3;
    const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : temporary.path();
    QDir().mkpath(folder);

    TRichTextActionsDM dm;
    dm.HeaderText = QStringLiteral("- &p of &P -");
    int pages = 0;
    const richtext::RichDocument document = reportOfPages(wanted, pages);
    if (!FillReportWindow(document))
        return 2;

    const QString pdf = QDir(folder).filePath(QStringLiteral("report.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // The report's own printer is a separate object from the one above, so it needs the A4 size
    // set as well.
    ReportPrinter().setPageSize(QPageSize(QPageSize::A4));
    QList<double> runs;
    for (int run = 0; run < repeats; ++run) {
        QElapsedTimer timer;
        timer.start();
        // Only this call is timed; setting up the printer is left out. Each run writes the same
        // file name, so the page count and size printed below are those of the last run.
        PrintReport(&printer);
        runs << timer.nsecsElapsed() / 1e9;
    }
    const double ours = median(runs);
    std::printf("report: %d pages, %d items\n", pages, int(document.items().size()));
    std::printf("QPrinter to PDF (paginate and print): %.2f s, %d pages, %.0f KiB\n", ours, pdfPages(pdf),
                QFileInfo(pdf).size() / 1024.0);

    const QString rtf = QDir(folder).filePath(QStringLiteral("report.rtf"));
    // The save action takes no arguments: file name and format are read from the report window, so
    // both are set before it runs.
    PrintPreviewFrm1->ReportFileName = rtf;
    PrintPreviewFrm1->ReportFileFormat = 1;
    rvActionPPSave1Execute();
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        std::printf("soffice: not installed, not measured\n");
    } else {
        const QString out = QDir(folder).filePath(QStringLiteral("lo"));
        QDir().mkpath(out);
        // A profile inside the output folder keeps the conversion apart from the user's own
        // LibreOffice settings and from an instance already running on them.
        const QStringList arguments
            = {QStringLiteral("--headless"),
               QStringLiteral("-env:UserInstallation=file://") + out + QStringLiteral("/profile"),
               QStringLiteral("--convert-to"),
               QStringLiteral("pdf"),
               QStringLiteral("--outdir"),
               out,
               rtf};
        QList<double> theirRuns;
        // One run more than the repeats: with 3 repeats there are four conversions, and run 0,
        // which creates the profile, is not recorded.
        for (int run = 0; run <= repeats; ++run) {
            QProcess process;
            QElapsedTimer timer;
            timer.start();
            process.start(soffice, arguments);
            process.waitForFinished(-1);
            if (run > 0)
                theirRuns << timer.nsecsElapsed() / 1e9;
        }
        const double theirs = median(theirRuns);
        // LibreOffice names its output after the input, report.rtf giving report.pdf; the lo
        // subfolder keeps it from overwriting the PDF printed above.
        const QString theirPdf = QDir(out).filePath(QStringLiteral("report.pdf"));
        std::printf("soffice --headless --convert-to pdf (whole process): %.2f s, %d pages\n", theirs,
                    pdfPages(theirPdf));
        // Below 1 the program's own printing is the faster. The soffice time includes starting the
        // process, ours does not.
        std::printf("ours / soffice: %.2f\n", ours / theirs);
    }
    PrintPreviewFrm1->GetInnerEditor()->setModified(false);
    // The window is a widget and has to go before the QApplication, which is destroyed when main
    // returns.
    delete PrintPreviewFrm1;
    return 0;
}
