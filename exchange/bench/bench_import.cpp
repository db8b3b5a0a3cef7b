// Times the import of one large text file through the Import dialog, from
// its Import button to the end of the run, for text files of 1, 8 and 50 MB
// (or the sizes given, in MB), in rounds that take each size in turn. Prints
// the median of the rounds for each size, its time per MB, and the median
// of the rounds' ratios of the largest size's time per MB to the smallest's.
// Beside them, in the same rounds, the 1 MB document laid out in a hidden
// editor, as the import did before it wrote the document model itself.
//
//   bench_import [rounds] [size in MB ...]
//
// The diary, the settings and the files live in a temporary folder of their own.

#include "database/Databases.h"
#include "database/ui/InstallDatabaseUi.h"
#include "editor/RichTextActions.h"
#include "exchange/ImportFiles.h"
#include "exchange/ImportForm.h"
#include "mainwindow/MainForm.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "records/DiaryView.h"
#include "settings/OptionsForm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

QTextStream out(stdout);

// Lines of ordinary words, about 70 characters each, as a file holds them.
QByteArray textOfSize(qint64 bytes)
{
    static const char *const words[] = {"diary", "morning", "walked", "river",   "through", "the",
                                        "quiet", "town",    "and",    "thought", "about",   "letters"};
    QByteArray text;
    text.reserve(qsizetype(bytes + 100));
    int word = 0;
    int line = 0;
    while (text.size() < bytes) {
        const QByteArray next(words[word++ % std::size(words)]);
        text += next;
        line += int(next.size()) + 1;
        if (line > 70) {
            text += "\r\n";
            line = 0;
        } else {
            text += ' ';
        }
    }
    return text;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

bool createDiary(const QString &path)
{
    TDatabasesDM dm;
    dm.DataModuleCreate();
    TDiaryView view;
    dm.Host = &view;
    return dm.CreateDatabase(QString(), QString(), path, false);
}

// Length of the text stored by the last import, and the import's seconds;
// negative when it did not complete.
double importFolder(QWidget *window, const QString &folder, qint64 &storedLength)
{
    auto *dialog = new TImportFrm(window);
    dialog->sourceFormatComboBox->setCurrentIndex(TImportFrm::TextFiles);
    dialog->pathButtonEdit->setText(folder);
    dialog->pathEdited();
    dialog->show();
    QCoreApplication::processEvents();
    vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
    QElapsedTimer timer;
    timer.start();
    dialog->runImport();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const bool done = vcl::MessageBox::lastText() == QLatin1String("Operation completed successfully.");
    delete ImportFrm;
    fb::Connection &diary = DatabasesDM->connection.diary;
    fb::Transaction read(diary, fb::TransactionKind::ReadCommittedReadOnly);
    read.start();
    fb::Statement length(read,
                         QStringLiteral("Select MAX(CHAR_LENGTH(Diary_Text)) from Diary where Title is null "
                                        "and Type = 1 and Diary_Date = '2021-03-07'"));
    length.open();
    storedLength = length.next() ? length.value(0).toLongLong() : 0;
    read.commit();
    fb::Transaction write(diary, fb::TransactionKind::Snapshot);
    write.start();
    fb::Statement remove(write,
                         QStringLiteral("DELETE from Diary where Title is null and Type = 1 and "
                                        "Diary_Date = '2021-03-07'"));
    remove.execute();
    write.commit();
    return done ? seconds : -1.0;
}

// The document of the text laid out in a hidden editor, as the import did before.
double layOutInHiddenEditor(const QByteArray &text)
{
    richtext::RichEditor editor;
    editor.hide();
    QElapsedTimer timer;
    timer.start();
    editor.setRichDocument(ReadTextFile(text));
    const richtext::RichDocument back = editor.richDocument();
    return back.isEmpty() ? -1.0 : timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath(QStringLiteral("config"))));
    vcl::TApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    QList<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {1, 8, 50};

    auto *options = new TOptionsFrm;
    options->FormCreate();
    settings::Options().saveConfirmation = false;
    InstallDatabaseUi();
    const QString path = folder.filePath(QStringLiteral("bench-import.qlrn"));
    if (!createDiary(path)) {
        out << "the diary could not be created\n";
        return 1;
    }
    auto *dm = new TDatabasesDM;
    dm->DataModuleCreate();
    auto *window = new TMainFrm;
    window->FormCreate(path);
    new TRichTextActionsDM;
    window->show();
    QCoreApplication::processEvents();
    if (!dm->connection.diary.isConnected()) {
        out << "the diary did not open\n";
        return 1;
    }

    QList<QString> folders;
    QList<qint64> lengths;
    for (const int size : std::as_const(sizes)) {
        const QString files = folder.filePath(QStringLiteral("%1MB").arg(size));
        QDir().mkpath(files);
        // Dated away from the calendar's day: the window does not open the
        // new entry in its editor when the tree is reloaded.
        QFile file(QDir(files).filePath(QStringLiteral("2021-03-07.txt")));
        const QByteArray text = textOfSize(qint64(size) * 1024 * 1024);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
            out << "cannot write " << file.fileName() << "\n";
            return 1;
        }
        folders << files;
        // Every character is one byte; CR LF ends a paragraph and comes back as CR LF.
        lengths << text.size();
    }
    const QByteArray smallest = textOfSize(qint64(sizes.first()) * 1024 * 1024);

    QList<QList<double>> times(sizes.size());
    QList<double> ratios;
    QList<double> before;
    for (int round = 0; round < rounds; ++round) {
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            qint64 stored = 0;
            const double seconds = importFolder(window, folders.at(i), stored);
            if (seconds < 0 || stored < lengths.at(i) - 2) {
                out << "the import of " << sizes.at(i) << " MB failed (" << stored << " of " << lengths.at(i)
                    << " characters stored): " << vcl::MessageBox::lastText() << "\n";
                return 1;
            }
            times[i] << seconds;
            out << "round " << round + 1 << ", " << sizes.at(i) << " MB: " << seconds << " s\n";
            out.flush();
        }
        ratios << (times.last().last() / sizes.last()) / (times.first().last() / sizes.first());
        before << layOutInHiddenEditor(smallest);
        out << "round " << round + 1 << ", " << sizes.first() << " MB laid out in a hidden editor: " << before.last()
            << " s\n";
        out.flush();
    }
    out << "\nimport of one text file, median of " << rounds << " rounds:\n";
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const double seconds = median(times.at(i));
        out << sizes.at(i) << " MB: " << seconds << " s, " << seconds / sizes.at(i) << " s/MB\n";
    }
    out << "per-MB time, " << sizes.last() << " MB over " << sizes.first() << " MB: " << median(ratios) << "\n";
    out << sizes.first() << " MB laid out in a hidden editor (before): " << median(before) << " s\n";
    delete window;
    delete dm;
    delete options;
    return 0;
}
