// Times pasting into the main window's entry editor: plain text and HTML
// with 20 pictures wider than the editor, of 50 KB, 200 KB and 1 MB each
// (or the sizes given, in KB), from the Paste command to the painted
// editor. Prints the median of the runs of each and its time per KB.
//
//   bench_paste [runs] [size in KB ...]
//
// The diary and the settings live in a temporary folder of their own.

#include "database/Databases.h"
#include "database/ui/InstallDatabaseUi.h"
#include "editor/RichTextActions.h"
#include "mainwindow/EntryEditorPage.h"
#include "mainwindow/MainForm.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/Application.h"
#include "records/DiaryView.h"
#include "settings/OptionsForm.h"

#include "bench/BenchText.h"
#include "bench/BenchWindow.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextStream>

#include <algorithm>

namespace {

QTextStream out(stdout);

const int PictureCount = 20;
const int NarrowestPicture = 1200;

QString pictureSource(int index)
{
    QImage image(NarrowestPicture + 10 * index, 300, QImage::Format_Indexed8);
    image.setColor(0, qRgb(40 + 5 * index, 120, 200));
    image.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// Paragraphs of the same words with 20 pictures spread among them; the
// pictures count towards the size.
QString htmlText(int bytes)
{
    QStringList pictures;
    qsizetype pictureBytes = 0;
    for (int i = 0; i < PictureCount; ++i) {
        pictures << QStringLiteral("<p><img src=\"%1\"></p>\n").arg(pictureSource(i));
        pictureBytes += pictures.last().size();
    }
    const QStringList lines
        = bench::plainText(int(std::max<qsizetype>(bytes - pictureBytes, 1000))).split(QLatin1Char('\n'));
    QString html = QStringLiteral("<html><body>\n");
    const qsizetype step = std::max<qsizetype>(1, lines.size() / PictureCount);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i % step == 0 && i / step < PictureCount)
            html += pictures.at(i / step);
        html += QStringLiteral("<p>") + lines.at(i).toHtmlEscaped() + QStringLiteral("</p>\n");
    }
    return html + QStringLiteral("</body></html>\n");
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The pictures of the document, and how many of them are shown narrower
// than the width (every pasted picture is wider).
std::pair<int, int> fittedPictures(const richtext::RichEditor &editor, int width)
{
    int count = 0;
    int fitted = 0;
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) {
                ++count;
                fitted += qRound(format.toImageFormat().width()) < width;
            }
        }
    return {count, fitted};
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath(QStringLiteral("config"))));
    vcl::TApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    QList<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {50, 200, 1024};

    const bench::MainWindowOnDiary diary(folder.filePath(QStringLiteral("bench-paste.qlrn")), out);
    if (!diary.ok())
        return 1;
    TMainFrm *window = diary.window;
    richtext::RichEditor *editor = window->EntryEditorPage->entryRichEditor;
    QAction *paste = RichTextActionsDM->Action(QStringLiteral("rvActionPaste1"));

    out << "paste into the entry editor (" << editor->viewport()->width() << " px wide), median of " << runs
        << " runs, command to painted editor\n";
    for (const bool html : {false, true}) {
        for (const int size : std::as_const(sizes)) {
            const QString content = html ? htmlText(size * 1024) : bench::plainText(size * 1024);
            auto *data = new QMimeData;
            if (html)
                data->setHtml(content);
            else
                data->setText(content);
            QGuiApplication::clipboard()->setMimeData(data);
            QList<double> times;
            std::pair<int, int> fitted;
            for (int run = 0; run < runs; ++run) {
                editor->setRichDocument(richtext::RichDocument());
                editor->setFocus();
                RichTextActionsDM->SetTargetEditor(editor);
                QCoreApplication::processEvents();
                QElapsedTimer timer;
                timer.start();
                paste->trigger();
                editor->viewport()->repaint();
                times << timer.nsecsElapsed() / 1e9;
                fitted = fittedPictures(*editor, NarrowestPicture);
            }
            const double seconds = median(times);
            const double kb = double(content.toUtf8().size()) / 1024.0;
            out << (html ? "HTML, " : "text, ") << qRound(kb) << " KB"
                << (html ? QStringLiteral(" (%1 of %2 pictures fitted)").arg(fitted.second).arg(fitted.first)
                         : QString())
                << ": " << seconds << " s, " << seconds / kb * 1000.0 << " ms/KB\n";
            out.flush();
        }
    }
    editor->setRichDocument(richtext::RichDocument());
    editor->setModified(false);
    return 0;
}
