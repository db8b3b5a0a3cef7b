/*
 * Times Find Next and Replace All in a live editor against plain indexOf loops over the same text
 * and prints the figures as a Markdown table. One document is built and loaded into one editor,
 * and each word then goes through the same timings by way of median. The loops are both yardstick
 * and check, since their count and their replaced text have to equal the editor's. The exit code
 * is 0 while both operations stay within three times their loop for every word, else 1.
 */
#include "editor/FindReplace.h"
#include "platform/richtext/RichEditor.h"
#include "platform/richtext/bench/BenchDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextBlock>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <functional>

using namespace richtext;

namespace {

// Runs prepare before the timer starts, so loading or moving the caret is not counted. The result
// is in milliseconds: 2,500,000 ns gives 2.5.
double median(const std::function<void()> &prepare, const std::function<void()> &function, int repeats)
{
    QList<double> times;
    for (int i = 0; i < repeats; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        function();
        times.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    // Five runs give index 2, the middle one; four also give index 2, the slower of the two middle
    // ones. repeats has to be at least 1, as an empty list has no element to return.
    return times.at(times.size() / 2);
}

// Every occurrence, as the marks are found: without letter case, never
// overlapping.
int countOccurrences(const QString &text, const QString &word)
{
    int count = 0;
    // The word must not be empty: the search would then match at the same place again and again.
    for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(word, at + word.size(), Qt::CaseInsensitive))
        ++count;
    return count;
}

// The search goes on in the source text behind each match, so inserted text is never searched:
// "river" becomes "rivers" once.
QString replaced(const QString &text, const QString &word, const QString &replacement)
{
    QString result;
    result.reserve(text.size() + text.size() / 4);
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(word, from, Qt::CaseInsensitive)) {
        result.append(QStringView(text).mid(from, at - from));
        result.append(replacement);
        from = at + word.size();
    }
    // The rest after the last match; without a match, from is still 0 and the whole text is
    // copied.
    result.append(QStringView(text).mid(from));
    return result;
}

QString ms(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const int wantedPages = argc > 1 ? QByteArray(argv[1]).toInt() : 300;
    const int repeats = argc > 2 ? QByteArray(argv[2]).toInt() : 5;
    QTextStream out(stdout);

    int pages = 0;
    const RichDocument model = bench::pagesDocument(wantedPages, pages);
    RichEditor editor;
    editor.resize(800, 1000);
    editor.show();
    QTextDocument *document = editor.document();
    // As the user has it: loaded and laid out.
    auto load = [&] {
        editor.setRichDocument(model);
        (void)document->documentLayout()->blockBoundingRect(document->lastBlock());
    };
    load();
    // Taken before the first Replace All, so the loops of every word work on the text as loaded.
    const QString plain = editor.toPlainText();

    out << "Document: " << pages << " A4 pages, " << model.itemCount() << " items, " << plain.size()
        << " characters; median of " << repeats << " runs, ms\n";
    out << "| word | occurrences | operation | ms | `indexOf` loop, ms | ratio |\n|---|---|---|---|---|---|\n";
    bool withinTarget = true;
    QStringList words = {QStringLiteral("important"), QStringLiteral("river"), QStringLiteral("the")};
    if (argc > 3)
        words = {QString::fromLocal8Bit(argv[3])};
    for (const QString &word : std::as_const(words)) {
        const int occurrences = countOccurrences(plain, word);
        int counted = 0;
        const double loopFind = median([] {}, [&] { counted = countOccurrences(plain, word); }, repeats);
        const double find = median([&] { editor.moveCursor(QTextCursor::Start); },
                                   [&] { FindNextInEditor(&editor, word, false); }, repeats);
        // One paint of the editor's page with the marks shown.
        const double paint = median([] {}, [&] { (void)editor.viewport()->grab(); }, repeats);
        QString result;
        const double loopReplace
            = median([] {}, [&] { result = replaced(plain, word, word + QStringLiteral("s")); }, repeats);
        int count = 0;
        // Replace All changes the document, so load puts it back, untimed, before each run. The
        // last run's result stays in the editor for the layout timing, which runs once because a
        // second call would find the work done, and for the comparison of texts.
        const double replace = median(
            load, [&] { count = ReplaceAllInEditor(&editor, word, word + QStringLiteral("s"), ModuleSearchOptions()); },
            repeats);
        // What the event loop does afterwards, piece by piece, in one go.
        const double layout
            = median([] {}, [&] { (void)document->documentLayout()->blockBoundingRect(document->lastBlock()); }, 1);
        if (count != occurrences || counted != occurrences || editor.toPlainText() != result)
            out << "MISMATCH for " << word << ": " << count << " replaced, " << occurrences << " found\n";
        ClearRectMarks(&editor);
        out << "| " << word << " | " << occurrences << " | Find Next with every occurrence marked | " << ms(find)
            << " | " << ms(loopFind) << " | " << ms(find / loopFind) << " |\n";
        out << "| " << word << " | " << occurrences << " | one paint of the page with the marks | " << ms(paint)
            << " | | |\n";
        out << "| " << word << " | " << occurrences << " | Replace All (\"" << word << "s\") | " << ms(replace) << " | "
            << ms(loopReplace) << " | " << ms(replace / loopReplace) << " |\n";
        out << "| " << word << " | " << occurrences << " | the document laid out again after Replace All | "
            << ms(layout) << " | | |\n";
        // A loop of 2.0 ms allows the editor up to 6.0 ms. One word over the limit settles the
        // exit code; painting and layout are not held to a limit.
        withinTarget = withinTarget && find <= 3 * loopFind && replace <= 3 * loopReplace;
    }
    return withinTarget ? 0 : 1;
}
