// Times a one-word search over "All folders" in the real Find window on a
// filled diary, in turn with its literal statement and as the same text
// escaped in pattern mode (SIMILAR TO on the lower-cased columns), checking
// that both list the same hits; beside them the pattern's condition run as
// one statement by isql-fb and grep -c over the entries' plain text
// exported to a file.
//
//   bench_search <diary file made by bench_diary> [word] [runs]

#include "database/Databases.h"
#include "database/ui/InstallDatabaseUi.h"
#include "organize/EntrySearch.h"
#include "organize/FindForm.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/Application.h"
#include "settings/OptionsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeView>

#include <algorithm>

namespace {

// Shared by the usage texts and the report; main() flushes it before it returns.
QTextStream out(stdout);

// Sorts its own copy, as the list comes by value, and takes the element at size / 2: the middle
// one of 5 values (index 2), the upper of the two middle ones of 4 (also index 2). An empty list
// has no such element, so main() makes at least one run.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Seconds from the Find button to the first painted rows and to the end of
// the search, and the IDs of the hits listed.
struct WindowRun
{
    double firstShown = 0;
    double allListed = 0;
    QList<qint64> hits;
};

// Reads the clock at the first paint event that finds rows in the list's model. The clock is held
// by reference and has to outlive this object; it may still be stopped when the object is made, as
// searchInWindow() does it.
class FirstPaint final : public QObject
{
public:
    FirstPaint(QTreeView *list, const QElapsedTimer &clock)
        : m_list(list)
        , m_clock(clock)
    {
        list->viewport()->installEventFilter(this);
    }
    // -1 until a paint with rows came; the filter tests the same value so that later paints do not
    // overwrite the first reading.
    double seconds = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window may paint its list while it is still empty, so the event alone is not enough.
        // The filter sees the event before the viewport does, which makes this the moment the
        // painting begins.
        if (event->type() == QEvent::Paint && seconds < 0 && m_list->model()->rowCount() > 0)
            seconds = m_clock.nsecsElapsed() / 1e9;
        return QObject::eventFilter(watched, event);
    }

private:
    QTreeView *m_list;
    const QElapsedTimer &m_clock;
};

// Runs one search in a window of its own, so nothing of an earlier run is still listed. Both times
// come from one clock started just before the click; the time for all hits is read when click()
// returns and so covers what the button's handler does until then.
WindowRun searchInWindow(const QString &text, bool pattern)
{
    auto *window = new TFindFrm;
    window->show();
    window->regularExpressionsCheckBox->setChecked(pattern);
    window->textComboBox->setEditText(text);
    window->searchInComboBox->setCurrentIndex(1);
    QElapsedTimer clock;
    FirstPaint paint(window->resultsListView, clock);
    clock.start();
    window->findButton->click();
    WindowRun run;
    run.allListed = clock.nsecsElapsed() / 1e9;
    // Without a paint during the click, as with a word that has no hits, the first time falls back
    // to the full one, so the medians get no -1 from here.
    run.firstShown = paint.seconds < 0 ? run.allListed : paint.seconds;
    for (const SearchHit &hit : window->resultsModel->hits())
        run.hits.append(hit.ID);
    delete window;
    return run;
}

// Lower-cases the word because the columns are lower-cased too: "Diary" becomes '%diary%'. Both
// places marked %1 take the same pattern.
QString rawStatement(const QString &word)
{
    const QString pattern = QStringLiteral("%") + word.toLower() + QStringLiteral("%");
    return QStringLiteral("Select ID, Title, Diary_Date from Diary where Type = 1 and "
                          "(Lower(Diary_Text) SIMILAR TO '%1' ESCAPE '$' or Lower(Title) SIMILAR TO '%1' ESCAPE '$') "
                          "order by Diary_Date, ID;\n")
        .arg(pattern);
}

// The whole isql-fb process, and the statement's own time as isql reports it.
std::pair<double, double> runIsql(const QString &path, const QString &script)
{
    // The clock starts before the process does, so the first figure includes starting isql-fb and
    // connecting, which the second leaves out.
    QElapsedTimer clock;
    clock.start();
    QProcess isql;
    isql.start(
        QStringLiteral("isql-fb"),
        {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-i"), script, path});
    // -1 waits without a time limit; the default of QProcess would give up after 30 seconds, too
    // short for a large diary.
    isql.waitForFinished(-1);
    const double whole = clock.nsecsElapsed() / 1e9;
    const QString output = QString::fromLocal8Bit(isql.readAllStandardOutput());
    // The script's SET STATS ON makes isql print this line. The first match is taken, and -1
    // stands for an output without one.
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("Elapsed time\\s*=\\s*([0-9.]+)")).match(output);
    return {whole, match.hasMatch() ? match.captured(1).toDouble() : -1};
}

// One line per entry: its plain text with the line breaks made blanks.
int exportPlainText(fb::Connection &connection, const QString &file)
{
    QFile text(file);
    // A count of 0 tells the caller that nothing was exported.
    if (!text.open(QIODevice::WriteOnly))
        return 0;
    fb::Transaction t(connection, fb::TransactionKind::ReadCommittedReadOnly);
    fb::Statement query(t, QStringLiteral("Select Title, Diary_Text from Diary where Type = 1"));
    query.open();
    int entries = 0;
    while (query.next()) {
        QString line = query.value(0).toString() + QLatin1Char(' ') + query.value(1).toString();
        // A run of line breaks turns into one blank, so "a\r\n\r\nb" is written as "a b". An entry
        // must fill exactly one line, since grep -c counts lines and its figure is set beside a
        // number of entries.
        line.replace(QRegularExpression(QStringLiteral("[\r\n]+")), QStringLiteral(" "));
        text.write(line.toUtf8() + '\n');
        ++entries;
    }
    t.commit();
    return entries;
}

// Searches for the word as fixed text (-F) without regard to case (-i), to come near the
// lower-cased comparison of the statement. The count is 0 when the output holds no number.
double runGrep(const QString &word, const QString &file, int &count)
{
    QElapsedTimer clock;
    clock.start();
    QProcess grep;
    grep.start(QStringLiteral("grep"), {QStringLiteral("-c"), QStringLiteral("-i"), QStringLiteral("-F"), word, file});
    grep.waitForFinished(-1);
    const double seconds = clock.nsecsElapsed() / 1e9;
    count = QString::fromLocal8Bit(grep.readAllStandardOutput()).trimmed().toInt();
    return seconds;
}

} // namespace

// Ends with 2 when the arguments or the diary are missing, otherwise with the verdict of the last
// line.
int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    if (argc < 2) {
        out << "usage: bench_search <diary file made by bench_diary> [word] [runs]\n";
        return 2;
    }
    const QString path = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString word = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("diary");
    // Text that is no number reads as 0, and max() lifts it to 1, so "0" and "abc" both give one
    // run and median() has a value to take.
    const int runs = argc > 3 ? std::max(1, QString::fromLocal8Bit(argv[3]).toInt()) : 5;
    if (!QFileInfo::exists(path)) {
        out << "no diary at " << path << ": make it with bench_diary first\n";
        return 2;
    }

    TOptionsFrm options;
    options.FormCreate();
    InstallDatabaseUi();
    TDatabasesDM dm;
    dm.DataModuleCreate();
    QTemporaryDir folder;
    const QString script = folder.filePath(QStringLiteral("search.sql"));
    {
        // The enclosing block ends the file object's life, which writes out and closes the script
        // before isql reads it.
        QFile file(script);
        file.open(QIODevice::WriteOnly);
        file.write("SET HEADING OFF;\nSET STATS ON;\n" + rawStatement(word).toUtf8());
    }
    const QString plainText = folder.filePath(QStringLiteral("entries.txt"));

    QList<double> firstShown, allListed, patternListed, ratios, isqlWhole, isqlStatement, grepTimes;
    int rows = 0;
    bool sameHits = true;
    int grepCount = 0;
    int exported = 0;
    for (int i = 0; i < runs; ++i) {
        // The engine lets go of the file between the window's runs and isql's.
        dm.connection.diary.open(dm.connection.LocalParams(path));
        dm.LoadUserRights(QStringLiteral("SYSDBA"));
        // One export in the first round serves the grep of all rounds; it needs the connection, so
        // it comes before closeDiary().
        if (i == 0)
            exported = exportPlainText(dm.connection.diary, plainText);
        const WindowRun run = searchInWindow(word, false);
        // Escaping takes the special meaning from the word's pattern characters, so both searches
        // look for the same text and their hits can be compared.
        const WindowRun pattern = searchInWindow(EscapeSimilarTo(word), true);
        dm.connection.closeDiary();
        firstShown.append(run.firstShown);
        allListed.append(run.allListed);
        patternListed.append(pattern.allListed);
        // The ratio is formed within a round, where both searches met similar conditions; a round
        // that was slow as a whole hardly shifts it.
        ratios.append(run.allListed / pattern.allListed);
        rows = int(run.hits.size());
        // Compares the IDs and their order. One differing round keeps the flag false to the end.
        sameHits = sameHits && run.hits == pattern.hits;
        const auto [whole, statement] = runIsql(path, script);
        isqlWhole.append(whole);
        isqlStatement.append(statement);
        grepTimes.append(runGrep(word, plainText, grepCount));
    }
    out << "word \"" << word << "\", medians of " << runs << " runs\n";
    out << "rows listed by the Find window: " << rows << "; grep -c over " << exported << " entries: " << grepCount
        << "\n";
    out << "same hits with the literal text and as a pattern: " << (sameHits ? "yes" : "NO") << "\n";
    out << "first hits shown: " << median(firstShown) << " s\n";
    out << "all hits listed: " << median(allListed) << " s\n";
    out << "all hits listed, the text as a SIMILAR TO pattern: " << median(patternListed) << " s\n";
    out << "literal / pattern, median of the rounds' ratios: " << median(ratios) << "\n";
    out << "isql-fb, the statement alone (its own figure): " << median(isqlStatement) << " s\n";
    out << "isql-fb, whole process: " << median(isqlWhole) << " s\n";
    out << "all hits / isql-fb statement: " << median(allListed) / median(isqlStatement) << "\n";
    out << "grep -c, whole process: " << median(grepTimes) << " s\n";
    out.flush();
    // Succeeds when the hits agreed in every round and the window listed something, or grep found
    // nothing either. With 0 rows against 12 lines from grep the result is 1.
    return sameHits && (rows > 0 || grepCount == 0) ? 0 : 1;
}
