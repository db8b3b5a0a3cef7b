/*
 * Times saving and loading one generated document in the native format, RTF and Qt's HTML, and
 * also by way of the editor's document. The inputs for loading are prepared once before any
 * timing, so each measurement covers its own operation alone. Results go to standard output as a
 * table, and the exit code tells whether the native round trip beat the HTML one.
 */
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/bench/BenchDocument.h"
#include "platform/richtext/RichPrint.h"
#include "platform/richtext/Rtf.h"
#include "platform/richtext/TextDocument.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace richtext;

namespace {

// Runs the function repeats times and returns the median in milliseconds, which a single slow run
// hardly moves. At least one run is needed for there to be a value.
double median(const std::function<void()> &function, int repeats)
{
    QList<double> times;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        function();
        times.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    // Five runs give index 2, the middle one; four also give index 2, the larger of the two middle
    // times.
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    // Must exist before the document is built, since drawing text into the pictures and laying out
    // pages need Qt's font system.
    QGuiApplication application(argc, argv);
    const int wantedPages = argc > 1 ? QByteArray(argv[1]).toInt() : 300;
    const int repeats = argc > 2 ? QByteArray(argv[2]).toInt() : 5;
    QTextStream out(stdout);

    int pages = 0;
    const RichDocument model = bench::pagesDocument(wantedPages, pages);

    const QByteArray native = NativeStream::save(model);
    const QByteArray rtf = Rtf::write(model);
    // Filled once and then shared by the editor save and HTML export timings, so neither includes
    // the cost of filling it.
    TextDocument textDocument;
    textDocument.setRichDocument(model);
    const QString html = textDocument.toHtml();

    int tables = 0;
    for (const Item &item : model.items())
        tables += item.kind == ItemKind::Table;
    out << "Document: " << pages << " A4 pages, " << model.itemCount() << " items, " << tables
        << " tables, 50 pictures; native " << native.size() / 1024 << " KiB, RTF " << rtf.size() / 1024
        << " KiB, Qt HTML " << html.toUtf8().size() / 1024 << " KiB; median of " << repeats << " runs, ms\n";

    const double nativeSave = median([&] { (void)NativeStream::save(model); }, repeats);
    const double nativeLoad = median([&] { (void)NativeStream::load(native); }, repeats);
    const double rtfSave = median([&] { (void)Rtf::write(model); }, repeats);
    const double rtfLoad = median([&] { (void)Rtf::read(rtf); }, repeats);
    // Includes parsing the native stream as well as filling a new document, whose construction and
    // destruction are timed too. The reverse timing likewise includes writing the stream, so the
    // two add up to a full round trip.
    const double toEditor = median(
        [&] {
            TextDocument target;
            target.setRichDocument(NativeStream::load(native));
        },
        repeats);
    const double fromEditor = median([&] { (void)NativeStream::save(textDocument.toRichDocument()); }, repeats);
    const double htmlSave = median([&] { (void)textDocument.toHtml(); }, repeats);
    const double htmlLoad = median(
        [&] {
            // A plain QTextDocument is used here, so the HTML import is measured without the
            // editor's own class.
            QTextDocument target;
            target.setHtml(html);
        },
        repeats);

    out << "| operation | ms |\n|---|---|\n";
    out << "| native save (document to stream) | " << QString::number(nativeSave, 'f', 1) << " |\n";
    out << "| native load (stream to document) | " << QString::number(nativeLoad, 'f', 1) << " |\n";
    out << "| native stream into the editor's QTextDocument | " << QString::number(toEditor, 'f', 1) << " |\n";
    out << "| editor's QTextDocument to native stream | " << QString::number(fromEditor, 'f', 1) << " |\n";
    out << "| RTF save | " << QString::number(rtfSave, 'f', 1) << " |\n";
    out << "| RTF load | " << QString::number(rtfLoad, 'f', 1) << " |\n";
    out << "| Qt HTML export (QTextDocument::toHtml) | " << QString::number(htmlSave, 'f', 1) << " |\n";
    out << "| Qt HTML import (QTextDocument::setHtml) | " << QString::number(htmlLoad, 'f', 1) << " |\n";
    out << "native load + save " << QString::number(nativeLoad + nativeSave, 'f', 1) << " ms; through the editor "
        << QString::number(toEditor + fromEditor, 'f', 1) << " ms; Qt HTML round trip "
        << QString::number(htmlSave + htmlLoad, 'f', 1) << " ms\n";
    // Exits with 0 when native load plus save is strictly faster than HTML export plus import,
    // otherwise with 1, so a script can use the outcome. The RTF and editor times have no
    // influence on it.
    return nativeLoad + nativeSave < htmlSave + htmlLoad ? 0 : 1;
}
