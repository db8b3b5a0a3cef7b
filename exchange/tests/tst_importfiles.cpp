// The Import dialog over a small diary: the files of a folder become entries
// of the chosen folder, dated from their names and numbered after the
// entries already there; files that cannot be read or dated are listed as
// failed and the run ends with a failure message.

#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "editor/RichTextActions.h"
#include "exchange/ExportForm.h"
#include "exchange/ImportFiles.h"
#include "exchange/ImportForm.h"
#include "exchange/SelectedEntries.h"
#include "mainwindow/MainForm.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/Html.h"
#include "platform/richtext/Item.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/RichDocument.h"
#include "platform/richtext/Rtf.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/ProgramDir.h"
#include "records/DiaryTree.h"
#include "records/TreeLoading.h"
#include "tests/support/RecordRows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

struct ImportedRow
{
    QString text;
    QDate date;
    qlonglong sortNo;
    bool hasData;
    bool deleted;
};

const QString Cyrillic = QStringLiteral("Привет, мир");
const QString Greek = QStringLiteral("καλημέρα κόσμε");

// Lines of about 60 characters up to the size, the first and the last
// marked; CR LF between them, none after the last.
QByteArray largeText(qsizetype size)
{
    QByteArray text = QStringLiteral("First line: %1\r\n").arg(Greek).toUtf8();
    const QByteArray line = QByteArrayLiteral("a line of the long text that fills the file to its size.\r\n");
    while (text.size() + line.size() < size)
        text += line;
    return text + QByteArrayLiteral("Last line");
}

QByteArray rtfWithLink()
{
    richtext::RichDocument document;
    document.addText(QStringLiteral("Rich ") + Greek);
    document.addText(QStringLiteral("see the other entry"), 0, 0, true, QStringLiteral("ZedovAR-57"));
    return richtext::Rtf::write(document);
}

} // namespace

class TestImportFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        vcl::MessageBox::clearNextAnswer();
        env = std::make_unique<DiaryTestEnv>();
        actions = std::make_unique<TRichTextActionsDM>();
        window = std::make_unique<TMainFrm>();
        env->openNewDiary(QStringLiteral("import.qlrn"), window.get());
        QVERIFY(env->dm->connection.diary.isConnected());
        fb::Connection &db = env->dm->connection.diary;
        InsertRecord(db, {10, 0, 0, QStringLiteral("Notes")});
        InsertRecord(db, {11, 10, 1, QStringLiteral("Old"), {}, false, {}, {}, {}, 9});
        InsertRecord(db, {20, -1, 0, QStringLiteral("Binned"), {}, true});
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("0"));
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("0")));
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }

    void cleanup()
    {
        vcl::MessageBox::clearNextAnswer();
        delete ImportFrm;
        env->dm->Host = nullptr;
        window.reset();
        actions.reset();
        env.reset();
        m_folder.reset();
    }

    // RTF into a folder: the two files that fail (no such day, no RTF) are
    // listed, take no sort number, and the run ends with the failure message.
    void rtfFilesWithFailures()
    {
        writeFile(QStringLiteral("2021-03-07 notes.rtf"), rtfWithLink());
        writeFile(QStringLiteral("2021-02-30.rtf"), rtfWithLink());
        writeFile(QStringLiteral("2021-03-08.rtf"), QByteArrayLiteral("this is no RTF"));
        writeFile(QStringLiteral("2021-03-09.RTF"), rtfWithLink());
        writeFile(QStringLiteral("2021-03-10.txt"), QByteArrayLiteral("not of this format"));

        const QString shown = runImport(TImportFrm::RtfFiles, QStringLiteral("Notes"));
        QCOMPARE(shown,
                 QStringLiteral("The import did not complete. These items failed:\n2021-02-30.rtf\n2021-03-08.rtf"));
        QCOMPARE(results(),
                 (QStringList{QStringLiteral("2021-02-30.rtf|Failed"), QStringLiteral("2021-03-07 notes.rtf|Done"),
                              QStringLiteral("2021-03-08.rtf|Failed"), QStringLiteral("2021-03-09.RTF|Done")}));
        const QList<ImportedRow> rows = imported(10);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).date, QDate(2021, 3, 7));
        QCOMPARE(rows.at(0).sortNo, 10);
        QCOMPARE(rows.at(1).date, QDate(2021, 3, 9));
        QCOMPARE(rows.at(1).sortNo, 11);
        QVERIFY2(rows.at(0).text.contains(Greek), qPrintable(rows.at(0).text));
        QVERIFY(!rows.at(0).deleted);
        QVERIFY(Scalar(env->dm->connection.diary,
                       QStringLiteral("Select COUNT(*) from Diary where Owner_ID = 10 and "
                                      "Sort_No >= 10 and Title is not null"))
                    .toInt()
                == 0);
        // The link keeps its target as the item's tag.
        const richtext::RichDocument document = richtext::NativeStream::load(
            Scalar(env->dm->connection.diary,
                   QStringLiteral("Select Diary_Data from Diary where Owner_ID = 10 and Sort_No = 10"))
                .toByteArray());
        bool linked = false;
        document.visitItems(
            [&linked](const richtext::Item &item) { linked = linked || item.tag == QLatin1String("ZedovAR-57"); });
        QVERIFY(linked);
        QCOMPARE(ImportFrm->pageControl->currentWidget(), ImportFrm->resultsTabSheet);
        QVERIFY(ImportFrm->importButton->isHidden());
        QCOMPARE(ImportFrm->cancelButton->text(), QStringLiteral("Close"));
        // The destination is selected in the reloaded tree.
        QCOMPARE(window->dxTreeDiary->FocusedNode()->Data.ID, 10);
    }

    // A refused file names its reason in the results, in the reader's words:
    // nested too deeply, damaged, no date in its name; the files that came
    // in have none.
    void refusedFilesNameTheirReasons()
    {
        writeFile(QStringLiteral("2021-03-07.rtf"),
                  QByteArrayLiteral("{\\rtf1 ") + QByteArray(5000, '{') + QByteArray(5001, '}'));
        writeFile(QStringLiteral("2021-03-08.rtf"), QByteArrayLiteral("this is no RTF"));
        writeFile(QStringLiteral("2021-03-09.rtf"), QByteArrayLiteral("{\\rtf1 cut short"));
        writeFile(QStringLiteral("2021-02-30.rtf"), rtfWithLink());
        writeFile(QStringLiteral("2021-03-10.rtf"), rtfWithLink());
        (void)runImport(TImportFrm::RtfFiles, QStringLiteral("Notes"));
        QStringList reasons;
        for (int row = 0; row < ImportFrm->tvResults->rowCount(); ++row)
            reasons << ImportFrm->tvResults->item(row, 0)->text() + QLatin1Char('|')
                    + ImportFrm->tvResults->item(row, 2)->text();
        QCOMPARE(reasons,
                 (QStringList{QStringLiteral("2021-02-30.rtf|The file name gives no date in the chosen format."),
                              QStringLiteral("2021-03-07.rtf|The RTF file nests its groups too deeply."),
                              QStringLiteral("2021-03-08.rtf|This is not an RTF file."),
                              QStringLiteral("2021-03-09.rtf|The RTF file is broken off: 1 groups are not closed."),
                              QStringLiteral("2021-03-10.rtf|")}));
        QCOMPARE(ImportFrm->tvResults->item(1, 1)->toolTip(),
                 QStringLiteral("The RTF file nests its groups too deeply."));
    }

    // HTML in UTF-8 without any mark, with a byte-order mark, and in another
    // code page named by its meta charset: the text arrives in Unicode.
    void htmlEncodings()
    {
        const QByteArray body = QStringLiteral("<html><body><p>%1</p></body></html>").arg(Cyrillic).toUtf8();
        writeFile(QStringLiteral("2021-03-07.htm"), body);
        writeFile(QStringLiteral("2021-03-08.html"), QByteArrayLiteral("\xef\xbb\xbf") + body);
        QStringEncoder cp1251("windows-1251");
        QVERIFY(cp1251.isValid());
        const QByteArray legacy = QByteArrayLiteral("<html><head><meta http-equiv=\"Content-Type\" "
                                                    "content=\"text/html; charset=windows-1251\"></head><body><p>")
            + QByteArray(cp1251.encode(Cyrillic)) + QByteArrayLiteral("</p></body></html>");
        writeFile(QStringLiteral("2021-03-09.htm"), legacy);

        QCOMPARE(runImport(TImportFrm::HtmlFiles, QStringLiteral("Diary")),
                 QStringLiteral("Operation completed successfully."));
        const QList<ImportedRow> rows = imported(0);
        QCOMPARE(rows.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(rows.at(i).text.contains(Cyrillic), qPrintable(rows.at(i).text));
            QCOMPARE(rows.at(i).date, QDate(2021, 3, 7 + i));
            QCOMPARE(rows.at(i).sortNo, i + 1);
        }
    }

    // Headings take the sizes a browser gives them in a body of the editor's
    // size, bold, as text styles of the document: the RTF export writes them
    // so. The paragraph after stays body text.
    void htmlHeadingSizes_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("size");
        QTest::newRow("h1") << 1 << 20.0;
        QTest::newRow("h2") << 2 << 15.0;
        QTest::newRow("h3") << 3 << 11.5;
        QTest::newRow("h4") << 4 << 10.0;
        QTest::newRow("h5") << 5 << 8.5;
        QTest::newRow("h6") << 6 << 6.5;
    }

    void htmlHeadingSizes()
    {
        QFETCH(int, level);
        QFETCH(double, size);
        writeFile(
            QStringLiteral("2021-03-07.htm"),
            QStringLiteral("<html><body><h%1>The heading</h%1><p>The body</p></body></html>").arg(level).toUtf8());
        QCOMPARE(runImport(TImportFrm::HtmlFiles, QStringLiteral("Diary")),
                 QStringLiteral("Operation completed successfully."));
        const richtext::RichDocument stored = storedUntitledEntry();
        // The same after the document has gone through RTF, as the export writes it.
        const richtext::RichDocument exported = richtext::Rtf::read(richtext::Rtf::write(stored));
        for (const richtext::RichDocument *document : {&stored, &exported}) {
            const richtext::TextStyle heading = styleOf(*document, QStringLiteral("The heading"));
            QCOMPARE(heading.size, size);
            QVERIFY(heading.bold);
            const richtext::TextStyle body = styleOf(*document, QStringLiteral("The body"));
            QCOMPARE(body.size, 10.0);
            QVERIFY(!body.bold);
        }
    }

    // Deleted and struck-out text keeps its line through it, and a picture
    // given one side of its size keeps its proportions (the picture is 40 x 20).
    void htmlStrikeAndPictureSize_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("strike");
        QTest::addColumn<QSize>("picture");
        QTest::newRow("del") << "<del>The text</del>" << true << QSize();
        QTest::newRow("s") << "<s>The text</s>" << true << QSize();
        QTest::newRow("strike") << "<strike>The text</strike>" << true << QSize();
        QTest::newRow("line-through") << "<span style=\"text-decoration: line-through\">The text</span>" << true
                                      << QSize();
        QTest::newRow("plain") << "The text" << false << QSize();
        QTest::newRow("img, width only") << "The text<img src=\"pic.png\" width=\"100\">" << false << QSize(100, 50);
        QTest::newRow("img, height only") << "The text<img src=\"pic.png\" height=\"40\">" << false << QSize(80, 40);
        QTest::newRow("img, both sides") << "The text<img src=\"pic.png\" width=\"30\" height=\"30\">" << false
                                         << QSize(30, 30);
        QTest::newRow("img, no size") << "The text<img src=\"pic.png\">" << false << QSize(0, 0);
    }
    void htmlStrikeAndPictureSize()
    {
        QFETCH(QString, body);
        QFETCH(bool, strike);
        QFETCH(QSize, picture);
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(m_folder->filePath(QStringLiteral("pic.png"))));
        writeFile(QStringLiteral("2021-03-07.htm"),
                  QStringLiteral("<html><body><p>%1</p></body></html>").arg(body).toUtf8());
        QCOMPARE(runImport(TImportFrm::HtmlFiles, QStringLiteral("Diary")),
                 QStringLiteral("Operation completed successfully."));
        const richtext::RichDocument stored = storedUntitledEntry();
        QCOMPARE(styleOf(stored, QStringLiteral("The text")).strikeOut, strike);
        QList<QSize> sizes;
        stored.visitItems([&](const richtext::Item &item) {
            if (item.isPicture())
                sizes.append(QSize(item.width, item.height));
        });
        QCOMPARE(sizes, picture.isValid() ? QList<QSize>{picture} : QList<QSize>{});
    }

    // Text files into a folder of "Deleted Items": UTF-8 without a mark, code
    // page 1252, and an empty file, which gives an entry without document.
    void textIntoDeletedItems()
    {
        writeFile(QStringLiteral("17-05-03.txt"), (Greek + QStringLiteral("\r\nsecond line")).toUtf8());
        writeFile(QStringLiteral("95-05-03.txt"), QByteArrayLiteral("caf\xe9"));
        writeFile(QStringLiteral("96-05-03.txt"), QByteArray());
        ImportFrm = new TImportFrm(window.get());
        ImportFrm->sourceFormatComboBox->setCurrentIndex(TImportFrm::TextFiles);
        ImportFrm->dateFormatComboBox->setCurrentIndex(4);
        QCOMPARE(runPrepared(QStringLiteral("Binned")), QStringLiteral("Operation completed successfully."));
        const QList<ImportedRow> rows = imported(20);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).date, QDate(2017, 5, 3));
        QCOMPARE(rows.at(0).text, Greek + QStringLiteral("\r\nsecond line"));
        QCOMPARE(rows.at(1).date, QDate(1995, 5, 3));
        QCOMPARE(rows.at(1).text, QStringLiteral("café"));
        // The run's locale (C.UTF-8) names no 8-bit code page: the row says
        // which one the text was taken in; a UTF-8 text gets no note.
        QCOMPARE(ImportFrm->tvResults->item(1, 2)->text(),
                 QStringLiteral("Not UTF-8: read as Windows-1252 (Western European)."));
        QCOMPARE(ImportFrm->tvResults->item(0, 2)->text(), QString());
        QVERIFY(!rows.at(2).hasData);
        QVERIFY(rows.at(2).text.isNull());
        for (const ImportedRow &row : rows)
            QVERIFY(row.deleted);
        QCOMPARE(Scalar(env->dm->connection.diary,
                        QStringLiteral("Select COUNT(*) from Diary where Owner_ID = 20 and Deleted_By = 1"))
                     .toInt(),
                 3);
    }

    // 8-bit text without a mark that is no UTF-8: in the locale's code page
    // when the locale has one, else as Windows-1252; the note names the one
    // taken. UTF-8 and marked texts get no note.
    void textCodePages_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("note");
        QStringEncoder koi8("KOI8-R");
        QStringEncoder latin5("ISO-8859-5");
        QTest::newRow("KOI8-R locale") << QByteArray(koi8.encode(Cyrillic)) << QByteArray("KOI8-R") << Cyrillic
                                       << "Not UTF-8: read in the code page of this computer, KOI8-R.";
        QTest::newRow("ISO-8859-5 locale")
            << QByteArray(latin5.encode(Cyrillic)) << QByteArray("ISO-8859-5") << Cyrillic
            << "Not UTF-8: read in the code page of this computer, ISO-8859-5.";
        QTest::newRow("UTF-8 locale") << QByteArray("caf\xe9") << QByteArray("UTF-8") << QStringLiteral("café")
                                      << "Not UTF-8: read as Windows-1252 (Western European).";
        QTest::newRow("C locale") << QByteArray("caf\xe9") << QByteArray("ANSI_X3.4-1968") << QStringLiteral("café")
                                  << "Not UTF-8: read as Windows-1252 (Western European).";
        QTest::newRow("UTF-8 text") << Cyrillic.toUtf8() << QByteArray("KOI8-R") << Cyrillic << QString();
        QTest::newRow("marked text") << QByteArray("\xef\xbb\xbf") + Greek.toUtf8() << QByteArray("KOI8-R") << Greek
                                     << QString();
    }
    void textCodePages()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, locale);
        QFETCH(QString, text);
        QFETCH(QString, note);
        QString assumed;
        const richtext::RichDocument document = ReadTextFile(bytes, {}, locale, &assumed);
        QCOMPARE(document.items().value(0).text, text);
        QCOMPARE(assumed, note);
    }

    // A text of several MB goes into one entry whole, one paragraph a line,
    // and the window has its turns while the file is read and stored.
    void largeTextFile()
    {
        const QByteArray text = largeText(4 * ImportChunk + 1000);
        writeFile(QStringLiteral("2021-03-07.txt"), text);
        bool sawProgress = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&sawProgress] {
            sawProgress = sawProgress
                || (ImportFrm && ImportFrm->findChild<QProgressDialog *>(QStringLiteral("ImportProgressDialog")));
        });
        watch.start(0);
        QCOMPARE(runImport(TImportFrm::TextFiles, QStringLiteral("Diary")),
                 QStringLiteral("Operation completed successfully."));
        QVERIFY(sawProgress);
        QVERIFY(!ImportFrm->findChild<QProgressDialog *>(QStringLiteral("ImportProgressDialog")));
        const QList<ImportedRow> rows = imported(0);
        QCOMPARE(rows.size(), 1);
        const QString stored = rows.first().text;
        QCOMPARE(stored.size(), QString::fromUtf8(text).size());
        QVERIFY(stored.startsWith(QStringLiteral("First line: ") + Greek + QStringLiteral("\r\na line")));
        QVERIFY(stored.endsWith(QStringLiteral("size.\r\nLast line")));
        const richtext::RichDocument document
            = richtext::NativeStream::load(Scalar(env->dm->connection.diary,
                                                  QStringLiteral("Select Diary_Data from Diary where Title is null and "
                                                                 "Type = 1"))
                                               .toByteArray());
        QCOMPARE(document.itemCount(), text.count("\r\n") + 1);
        QCOMPARE(document.items().last().text, QStringLiteral("Last line"));
    }

    // Cancel in any step of a large file, whatever its kind, stores nothing
    // of it and ends the run; the file before it stays imported, the one
    // after is not read.
    void cancelStoresNothing_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("cancelAt");
        QTest::newRow("text, reading") << int(TImportFrm::TextFiles) << 1;
        QTest::newRow("text, converting") << int(TImportFrm::TextFiles) << 400;
        QTest::newRow("text, saving") << int(TImportFrm::TextFiles) << 650;
        QTest::newRow("text, storing") << int(TImportFrm::TextFiles) << 800;
        QTest::newRow("text, stored, not committed") << int(TImportFrm::TextFiles) << 1000;
        QTest::newRow("RTF, converting") << int(TImportFrm::RtfFiles) << 301;
        QTest::newRow("RTF, storing") << int(TImportFrm::RtfFiles) << 800;
        QTest::newRow("HTML, converting") << int(TImportFrm::HtmlFiles) << 301;
        QTest::newRow("HTML, storing") << int(TImportFrm::HtmlFiles) << 800;
    }

    void cancelStoresNothing()
    {
        QFETCH(int, format);
        QFETCH(int, cancelAt);
        const QString extension = format == TImportFrm::RtfFiles ? QStringLiteral(".rtf")
            : format == TImportFrm::HtmlFiles                    ? QStringLiteral(".html")
                                                                 : QStringLiteral(".txt");
        const auto file = [format](const QByteArray &text) {
            if (format == TImportFrm::TextFiles)
                return text;
            richtext::RichDocument document;
            for (const QByteArray &line : text.split('\n'))
                document.addText(QString::fromUtf8(line.trimmed()));
            return format == TImportFrm::RtfFiles
                ? richtext::Rtf::write(document)
                : richtext::Html::write(document, richtext::HtmlWriteOptions{}).toUtf8();
        };
        writeFile(QStringLiteral("2021-03-06") + extension, file(QByteArrayLiteral("before")));
        writeFile(QStringLiteral("2021-03-07") + extension, file(largeText(3 * ImportChunk)));
        writeFile(QStringLiteral("2021-03-08") + extension, file(QByteArrayLiteral("after")));
        int cancelledAt = -1;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            auto *progress
                = ImportFrm ? ImportFrm->findChild<QProgressDialog *>(QStringLiteral("ImportProgressDialog")) : nullptr;
            if (progress && cancelledAt < 0 && progress->value() >= cancelAt) {
                cancelledAt = progress->value();
                // The window as the user sees it, kept for a look.
                const QString folder = QStringLiteral(IMPORT_SCREENSHOT_DIR);
                if (QDir().mkpath(folder))
                    progress->grab().save(folder + QStringLiteral("/import-progress-%1.png").arg(extension.mid(1)));
                progress->cancel();
            }
        });
        watch.start(0);
        const QString shown = runImport(format, QStringLiteral("Diary"));
        QVERIFY2(cancelledAt >= cancelAt, qPrintable(QString::number(cancelledAt)));
        // Cancel answers while the reader converts, not once it is done.
        if (cancelAt == 301)
            QVERIFY2(cancelledAt < 600, qPrintable(QString::number(cancelledAt)));
        QCOMPARE(shown,
                 QStringLiteral("The import was cancelled. Nothing of \"2021-03-07%1\" was stored; the "
                                "files before it were imported.")
                     .arg(extension));
        QCOMPARE(results(),
                 (QStringList{QStringLiteral("2021-03-06%1|Done").arg(extension),
                              QStringLiteral("2021-03-07%1|Cancelled").arg(extension)}));
        const QList<ImportedRow> rows = imported(0);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().text.trimmed(), QStringLiteral("before"));
        QVERIFY(!env->dm->connection.diaryTransaction.isActive());
    }

    // A file larger than one entry takes is refused before it is read, with
    // a warning naming it; the files beside it are imported.
    void tooLargeFileIsRefused()
    {
        writeFile(QStringLiteral("2021-03-07.txt"), QByteArray(2001, 'x'));
        writeFile(QStringLiteral("2021-03-08.txt"), QByteArray(2000, 'y'));
        ImportFrm = new TImportFrm(window.get());
        QCOMPARE(ImportFrm->MaxFileSize, MaxImportFileSize);
        ImportFrm->MaxFileSize = 2000;
        ImportFrm->sourceFormatComboBox->setCurrentIndex(TImportFrm::TextFiles);
        ImportFrm->pathButtonEdit->setText(m_folder->path());
        ImportFrm->pathEdited();
        ImportFrm->show();
        // Both boxes are shown and answered as they come up.
        QStringList shown;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&shown] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown << box->text();
                box->accept();
            }
        });
        answer.start(0);
        ImportFrm->runImport();
        QCOMPARE(shown,
                 (QStringList{QStringLiteral("The file \"2021-03-07.txt\" is too large to be imported as one "
                                             "entry. A file must be smaller than 2 GB."),
                              QStringLiteral("The import did not complete. These items failed:\n2021-03-07.txt")}));
        QCOMPARE(results(),
                 (QStringList{QStringLiteral("2021-03-07.txt|Failed"), QStringLiteral("2021-03-08.txt|Done")}));
        const QList<ImportedRow> rows = imported(0);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().text, QString(2000, u'y'));
    }

    // Without a folder of this run the import starts where the export
    // writes, in the user's documents, not beside the program.
    void defaultFolderIsTheExportFolder()
    {
        LastExportImportFolder.clear();
        ImportFrm = new TImportFrm(window.get());
        QCOMPARE(ImportFrm->SourceFolder, DefaultExportFolder());
        QCOMPARE(ImportFrm->pathButtonEdit->text(), DefaultExportFolder());
        QVERIFY2(!ImportFrm->SourceFolder.startsWith(vcl::ProgramDir()), qPrintable(ImportFrm->SourceFolder));
        TExportFrm exportForm(window.get());
        QCOMPARE(exportForm.ExportFolder, ImportFrm->SourceFolder);
    }

    // A folder that is missing is refused before anything runs; the dialog
    // stays on its options.
    void missingFolderIsRefused()
    {
        ImportFrm = new TImportFrm(window.get());
        ImportFrm->pathButtonEdit->setText(m_folder->filePath(QStringLiteral("nowhere")));
        ImportFrm->pathEdited();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        ImportFrm->runImport();
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Cannot find specified path."));
        QCOMPARE(ImportFrm->pageControl->currentWidget(), ImportFrm->optionsTabSheet);
        QCOMPARE(LastExportImportFolder, m_folder->filePath(QStringLiteral("nowhere")));
    }

    // Choosing a diary file puts the destination back to the root, even
    // after another folder was picked, and switches the date layout off.
    void diaryFormatResetsTheDestination()
    {
        ImportFrm = new TImportFrm(window.get());
        ImportFrm->show();
        ImportFrm->openDestinationTree();
        ImportFrm->dxTreeImport->setCurrentItem(
            ImportFrm->dxTreeImport->findItems(QStringLiteral("Notes"), Qt::MatchExactly | Qt::MatchRecursive)
                .value(0));
        QCOMPARE(ImportFrm->DestinationFolderID, 10);
        // "Deleted Items" comes last among the root's folders.
        QTreeWidgetItem *root = ImportFrm->dxTreeImport->topLevelItem(0);
        QCOMPARE(root->child(root->childCount() - 1)->text(0), QStringLiteral("Deleted Items"));
        ImportFrm->sourceFormatComboBox->setCurrentIndex(TImportFrm::DiaryFile);
        QCOMPARE(ImportFrm->DestinationFolderID, 0);
        QCOMPARE(ImportFrm->destinationPopupEdit->text(), QStringLiteral("Diary"));
        QCOMPARE(ImportFrm->dateFormatComboBox->currentIndex(), -1);
        QVERIFY(!ImportFrm->dateFormatComboBox->isEnabled());
        QVERIFY(ImportFrm->pathButtonEdit->text().isEmpty());
        ImportFrm->sourceFormatComboBox->setCurrentIndex(TImportFrm::TextFiles);
        QCOMPARE(ImportFrm->dateFormatComboBox->currentIndex(), 1);
        QCOMPARE(ImportFrm->pathButtonEdit->text(), ImportFrm->SourceFolder);
    }

    // A folder without files of the format imports nothing and succeeds.
    void folderWithoutMatchingFiles()
    {
        writeFile(QStringLiteral("2021-03-07.txt"), QByteArrayLiteral("text, not RTF"));
        QCOMPARE(runImport(TImportFrm::RtfFiles, QStringLiteral("Diary")),
                 QStringLiteral("Operation completed successfully."));
        QCOMPARE(ImportFrm->tvResults->rowCount(), 0);
        QVERIFY(imported(0).isEmpty());
    }

    // The File menu's command shows the dialog modally over the window on its
    // first page; closing releases it.
    void importCommandShowsTheDialog()
    {
        QAction *command = window->Command(QStringLiteral("dxBarButtonImport"));
        QVERIFY(command);
        bool seen = false;
        QTimer::singleShot(0, this, [&seen] {
            QTRY_VERIFY(ImportFrm && ImportFrm->isVisible());
            seen = ImportFrm->pageControl->currentWidget() == ImportFrm->optionsTabSheet
                && ImportFrm->destinationPopupEdit->text() == QLatin1String("Diary");
            ImportFrm->cancelButton->click();
        });
        command->trigger();
        QVERIFY(seen);
        QTRY_VERIFY(!ImportFrm);
    }

private:
    // The document of the one imported entry without a title in the root.
    richtext::RichDocument storedUntitledEntry() const
    {
        return richtext::NativeStream::load(
            Scalar(env->dm->connection.diary,
                   QStringLiteral("Select Diary_Data from Diary where Owner_ID = 0 and Title is null and Type = 1"))
                .toByteArray());
    }
    void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_folder->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QString runImport(int format, const QString &destination)
    {
        ImportFrm = new TImportFrm(window.get());
        ImportFrm->sourceFormatComboBox->setCurrentIndex(format);
        return runPrepared(destination);
    }

    // Types the folder, picks the destination in the drop-down tree, runs the import.
    QString runPrepared(const QString &destination)
    {
        ImportFrm->pathButtonEdit->setText(m_folder->path());
        ImportFrm->pathEdited();
        ImportFrm->show();
        ImportFrm->openDestinationTree();
        const QList<QTreeWidgetItem *> found
            = ImportFrm->dxTreeImport->findItems(destination, Qt::MatchExactly | Qt::MatchRecursive);
        if (found.size() != 1)
            return QStringLiteral("no destination ") + destination;
        ImportFrm->dxTreeImport->setCurrentItem(found.first());
        if (ImportFrm->destinationPopupEdit->text() != destination)
            return QStringLiteral("destination not taken");
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        ImportFrm->runImport();
        return vcl::MessageBox::lastText();
    }

    // The style of the text item that reads exactly this.
    static richtext::TextStyle styleOf(const richtext::RichDocument &document, const QString &text)
    {
        int style = -1;
        document.visitItems([&](const richtext::Item &item) {
            if (item.isText() && item.text == text)
                style = item.textStyle;
        });
        if (!document.styles().textStyles.isValid(style)) {
            qWarning() << "no text" << text;
            return {};
        }
        return document.styles().textStyles.at(style);
    }

    QStringList results() const
    {
        QStringList rows;
        for (int row = 0; row < ImportFrm->tvResults->rowCount(); ++row)
            rows << ImportFrm->tvResults->item(row, 0)->text() + QLatin1Char('|')
                    + ImportFrm->tvResults->item(row, 1)->text();
        return rows;
    }

    QList<ImportedRow> imported(int owner) const
    {
        fb::Transaction read(env->dm->connection.diary, fb::TransactionKind::ReadCommittedReadOnly);
        read.start();
        fb::Statement query(read,
                            QStringLiteral("Select Diary_Text, Diary_Date, Sort_No, Diary_Data, Deleted from "
                                           "Diary where Owner_ID = :Owner and Type = 1 and Title is null "
                                           "order by Sort_No"));
        query.setParam(QStringLiteral("Owner"), owner);
        query.open();
        QList<ImportedRow> rows;
        while (query.next())
            rows.append({query.value(0).toString(), query.value(1).toDateTime().date(), query.value(2).toLongLong(),
                         !query.value(3).isNull(), !query.value(4).isNull()});
        return rows;
    }

    std::unique_ptr<DiaryTestEnv> env;
    std::unique_ptr<TRichTextActionsDM> actions;
    std::unique_ptr<TMainFrm> window;
    std::unique_ptr<QTemporaryDir> m_folder;
};

QTEST_MAIN(TestImportFiles)
#include "tst_importfiles.moc"
