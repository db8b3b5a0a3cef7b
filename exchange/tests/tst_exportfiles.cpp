// Export of entries to RTF, HTML and text files through the Export dialog on
// an open diary: what the files hold when read back, their date names, the
// folder choice, and a file that cannot be written.

#include "../../records/tests/RecordsTestEnv.h"
#include "ExportTestData.h"

#include "exchange/ExportForm.h"
#include "platform/richtext/Html.h"
#include "platform/richtext/PlainText.h"
#include "platform/richtext/Rtf.h"
#include "platform/vcl/MessageBox.h"
#include "records/DiaryTree.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

namespace {

const QString Success = QStringLiteral("Operation completed successfully.");

// Midnight on a day of 2020: Qt turns an invalid time beside a valid date into 00:00. day(5, 1) is
// 2020-05-01, the date from which the entry's file name is made.
QDateTime day(int month, int d)
{
    return QDateTime(QDate(2020, month, d), QTime());
}

// A file that cannot be opened gives "<missing>", so a comparison tells it from an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// What a document read back holds: its non-empty texts, its link tags and its pictures' sizes.
struct Contents
{
    QStringList texts;
    QStringList links;
    QList<QSize> pictures;
};

// Walks the items once. A link's words go to texts and its tag to links, so one line of text and
// two links give three texts. Blank items are dropped and the rest trimmed, so spacing at the ends
// of a text does not count.
Contents contentsOf(const richtext::RichDocument &document)
{
    Contents c;
    document.visitItems([&](const richtext::Item &item) {
        if (item.kind == richtext::ItemKind::Text && !item.text.trimmed().isEmpty())
            c.texts.append(item.text.trimmed());
        if (item.kind == richtext::ItemKind::Text && !item.tag.isEmpty())
            c.links.append(item.tag);
        if (item.isPicture())
            c.pictures.append(item.picture.size());
    });
    return c;
}

} // namespace

// One diary serves all the tests, while the output folder is new for each. A test that adds rows
// has to take them out again, or the file lists that others expect would change.
class TestExportFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m = std::make_unique<RecordsTestEnv>();
        // Folder 10 holds entries 11 and 12 of 1 May, 13 of 2 May and folder 20, which holds 21 of
        // 3 May. Entry 30 of 4 May lies in the recycle bin. The dates let a list of files tell
        // which entries were written.
        m->add({10, 0, 0, QStringLiteral("trip")});
        m->add({11, 10, 1, QStringLiteral("first"), {}, false, {}, {}, day(5, 1)});
        m->add({12, 10, 1, QString(), {}, false, {}, {}, day(5, 1)});
        m->add({13, 10, 1, QStringLiteral("third"), {}, false, {}, {}, day(5, 2)});
        m->add({20, 10, 0, QStringLiteral("sub")});
        m->add({21, 20, 1, QStringLiteral("below"), {}, false, {}, {}, day(5, 3)});
        m->add({30, -1, 1, QStringLiteral("binned"), {}, true, {}, {}, day(5, 4)});
        // The second line is in the plain text but not in the document, whose other texts are
        // those of its links. A text export that holds "second line" has thus written the stored
        // plain text and not a converted document.
        StoreDocument(m->dm.connection.diary, 11, LinkedDocument(QStringLiteral("Hello export"), 12),
                      QStringLiteral("Hello export\nsecond line"));
        richtext::RichDocument plain;
        plain.addText(QStringLiteral("twelve"));
        StoreDocument(m->dm.connection.diary, 12, plain, QStringLiteral("twelve"));
    }
    void cleanupTestCase() { m.reset(); }
    void init()
    {
        vcl::MessageBox::clearNextAnswer();
        out = std::make_unique<QTemporaryDir>();
        QVERIFY(out->isValid());
    }
    void cleanup()
    {
        // The QPointer is null, and harmless to delete, when the dialog is already gone; otherwise
        // this frees a dialog that a refused or failed export left open.
        delete form;
        vcl::MessageBox::clearNextAnswer();
    }

    // Each format read back by our own readers: the text, both links with
    // their targets as stored, and the picture.
    void formatsReadBack_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("extension");
        QTest::newRow("RTF") << 0 << ".rtf";
        QTest::newRow("HTML") << 1 << ".htm";
        QTest::newRow("text") << 2 << ".txt";
    }
    void formatsReadBack()
    {
        QFETCH(int, format);
        QFETCH(QString, extension);
        m->reload(QStringLiteral("11"));
        open(format, out->path());
        form->selectedRecordsRadioButton->click();
        QCOMPARE(run(), Success);
        const QString file = out->filePath(QStringLiteral("2020-05-01") + extension);
        // One entry, one file. QDir::Files leaves folders out, so the Images folder of an HTML
        // export does not count here.
        QCOMPARE(QDir(out->path()).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
        if (format == 2) {
            // CR LF after every line, the last one included, no byte-order mark.
            QCOMPARE(readAll(file), QByteArray("Hello export\r\nsecond line\r\n"));
            QCOMPARE(contentsOf(richtext::PlainText::read(readAll(file))).texts,
                     QStringList({"Hello export", "second line"}));
            return;
        }
        // HTML is read by its path and not from bytes, because its picture lies in a file of its
        // own in a folder beside it.
        const Contents c
            = contentsOf(format == 0 ? richtext::Rtf::read(readAll(file)) : richtext::Html::readFile(file));
        QCOMPARE(c.texts, QStringList({"Hello export", "see the other entry", "the web"}));
        // The link to entry 12 keeps its target although that entry is not exported here.
        QCOMPARE(c.links, QStringList({"ZedovAR-12", "https://example.org/page"}));
        QCOMPARE(c.pictures, QList<QSize>{QSize(8, 6)});
        if (format == 1)
            QCOMPARE(QDir(out->filePath(QStringLiteral("Images"))).entryList(QDir::Files), QStringList{"img1.png"});
    }

    // A long entry is converted with the event loop running (painting,
    // timers), and its file holds all of it.
    void aLongEntryIsWrittenWithTheLoopRunning_data() { formatsReadBack_data(); }
    void aLongEntryIsWrittenWithTheLoopRunning()
    {
        QFETCH(int, format);
        QFETCH(QString, extension);
        richtext::RichDocument document;
        QStringList lines;
        // Each line carries its number, so the final comparison would show one that was lost,
        // doubled or moved.
        for (int line = 0; line < 40'000; ++line)
            lines.append(QStringLiteral("Line %1 of an entry that is long enough to be converted aside").arg(line));
        for (const QString &line : std::as_const(lines))
            document.addText(line, 0, 0, true);
        m->add({40, 0, 0, QStringLiteral("long")});
        m->add({41, 40, 1, QStringLiteral("long entry"), {}, false, {}, {}, day(6, 1)});
        StoreDocument(m->dm.connection.diary, 41, document, lines.join(QLatin1Char('\n')));
        // A failed check returns early, so the rows are removed by a scope guard. Left in the
        // shared diary, entry 41 would add 2020-06-01.txt to the export of the root in
        // folderChoice.
        const auto removed = qScopeGuard([this] { m->exec(QStringLiteral("DELETE from Diary where ID IN (40, 41)")); });
        m->reload(QStringLiteral("41"));
        open(format, out->path());
        form->selectedRecordsRadioButton->click();
        // The timer lives on the test's thread and fires when events are processed there. Its
        // ticks are counted from just before the click on Export until run has returned, so a tick
        // means the loop ran in between.
        int ticks = 0;
        QTimer timer;
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start();
        QCOMPARE(run(), Success);
        timer.stop();
        // The text needs no conversion worth a pause.
        if (format != 2)
            QVERIFY2(ticks > 0, "the loop did not run during the export");
        const QString file = out->filePath(QStringLiteral("2020-06-01") + extension);
        const richtext::RichDocument back = format == 0 ? richtext::Rtf::read(readAll(file))
            : format == 1                               ? richtext::Html::readFile(file)
                                                        : richtext::PlainText::read(readAll(file));
        QCOMPARE(contentsOf(back).texts, lines);
    }

    // Entries of one day share the date with "(n)" added; a file already
    // there, and those of an earlier run, are never overwritten.
    void dateNamesNeverOverwrite()
    {
        QFile existing(out->filePath(QStringLiteral("2020-05-02.txt")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("keep me");
        existing.close();
        // In the first pass entries 11 and 12 take 2020-05-01 and 2020-05-01(1) between them; 13
        // finds 2020-05-02 taken and becomes 2020-05-02(1). The second pass goes on with (2) and
        // (3) for 1 May and (2) for 2 May, seven files in all.
        for (int pass = 0; pass < 2; ++pass) {
            m->reload(QStringLiteral("10"));
            open(2, out->path());
            form->selectedFolderRadioButton->click();
            form->includeSubfoldersCheckBox->setChecked(false);
            QCOMPARE(run(), Success);
        }
        // In name order "(" comes before ".", so the numbered files stand ahead of the plain one.
        QCOMPARE(QDir(out->path()).entryList(QDir::Files, QDir::Name),
                 QStringList({"2020-05-01(1).txt", "2020-05-01(2).txt", "2020-05-01(3).txt", "2020-05-01.txt",
                              "2020-05-02(1).txt", "2020-05-02(2).txt", "2020-05-02.txt"}));
        QCOMPARE(readAll(existing.fileName()), QByteArray("keep me"));
    }

    // Which entries a folder export writes: its own, its subfolders', the
    // range with both ends, and the recycle bin below the root.
    void folderChoice_data()
    {
        // The first column is the ID of the node to focus. A pair of invalid dates leaves the
        // range box unticked; the last column is the exact list expected, in name order.
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("subfolders");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("files");
        const QDate none;
        QTest::newRow("own entries") << "10" << false << none << none
                                     << QStringList{"2020-05-01(1).txt", "2020-05-01.txt", "2020-05-02.txt"};
        QTest::newRow("with subfolders") << "10" << true << none << none
                                         << QStringList{"2020-05-01(1).txt", "2020-05-01.txt", "2020-05-02.txt",
                                                        "2020-05-03.txt"};
        // Both limits fall on a day that has an entry, 13 on 2 May and 21 on 3 May, so a limit
        // treated as excluded would drop a file.
        QTest::newRow("a range, both ends included") << "10" << true << QDate(2020, 5, 2) << QDate(2020, 5, 3)
                                                     << QStringList{"2020-05-02.txt", "2020-05-03.txt"};
        QTest::newRow("the root reaches the recycle bin")
            << "0" << true << none << none
            << QStringList{"2020-05-01(1).txt", "2020-05-01.txt", "2020-05-02.txt", "2020-05-03.txt", "2020-05-04.txt"};
        // Entry 21 is the single entry of folder 20, so one file comes out and not the four of
        // folder 10 with its subfolder.
        QTest::newRow("a focused entry stands for its folder")
            << "21" << true << none << none << QStringList{"2020-05-03.txt"};
        QTest::newRow("nothing in the range")
            << "10" << true << QDate(2021, 1, 1) << QDate(2021, 1, 2) << QStringList{};
    }
    void folderChoice()
    {
        QFETCH(QString, focus);
        QFETCH(bool, subfolders);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, files);
        m->reload(focus);
        open(2, out->path());
        form->selectedFolderRadioButton->click();
        form->includeSubfoldersCheckBox->setChecked(subfolders);
        // The box is clicked before the dates are set, as the date fields have to be enabled by
        // it.
        if (from.isValid()) {
            form->exportRangeCheckBox->click();
            QVERIFY(form->startDateEdit->isEnabled());
            form->startDateEdit->setDate(from);
            form->endDateEdit->setDate(to);
        }
        // An empty selection counts as success too: the last data row expects this message and no
        // file.
        QCOMPARE(run(), Success);
        QCOMPARE(QDir(out->path()).entryList(QDir::Files, QDir::Name), files);
    }

    // A file that cannot be written is named in a failure message, leaves
    // nothing under its name, and the dialog stays open; the others are written.
    void failedFileEndsWithFailure()
    {
        // The pictures folder cannot be made where a file of that name is.
        QFile blocker(out->filePath(QStringLiteral("Images")));
        // Entry 11 has a picture and needs that folder; 12 and 13 have none and are written all
        // the same.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        m->reload(QStringLiteral("10"));
        open(1, out->path());
        form->selectedFolderRadioButton->click();
        form->includeSubfoldersCheckBox->setChecked(false);
        const QString message = run();
        QVERIFY2(message.startsWith(QStringLiteral("The export is not complete.")), qPrintable(message));
        QVERIFY(!message.contains(Success));
        QVERIFY2(message.contains(QStringLiteral("2020-05-01")), qPrintable(message));
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QCOMPARE(form->Failures().size(), 1);
        // The two other entries are written; nothing of the failed one is.
        const QStringList written = QDir(out->path()).entryList({QStringLiteral("*.htm")}, QDir::Files);
        QCOMPARE(written.size(), 2);
        // Looks into the files and not just at their names, as a partly written entry 11 could
        // also have ended up under a numbered name.
        for (const QString &name : written)
            QVERIFY2(!readAll(out->filePath(name)).contains("Hello export"), qPrintable(name));
    }

    // "Selected records" with a folder focused and no stored entry open is refused.
    void recordsChoiceNeedsAnEntry()
    {
        m->reload(QStringLiteral("10"));
        // reload focuses the folder, but an entry opened earlier might still be current, and then
        // the choice would have something to export.
        m->view.CurrentEntryID.clear();
        open(0, out->path());
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        form->selectedRecordsRadioButton->click();
        QCOMPARE(vcl::MessageBox::lastText(),
                 QStringLiteral("Please select a record to export or export all records in the selected folder."));
        QVERIFY(form->selectedFolderRadioButton->isChecked());
    }

    // Needs LibreOffice (soffice): another program reads our RTF file.
    void rtfOpensInSoffice()
    {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QSKIP("soffice (LibreOffice) is not installed: the RTF file is not checked by another reader");
        m->reload(QStringLiteral("11"));
        open(0, out->path());
        form->selectedRecordsRadioButton->click();
        QCOMPARE(run(), Success);
        // A profile of its own keeps this run apart from a soffice that is already open and from
        // the user's settings.
        QTemporaryDir profile;
        QDir().mkpath(out->filePath(QStringLiteral("txt")));
        QProcess process;
        process.start(soffice,
                      {QStringLiteral("-env:UserInstallation=file://") + profile.path(), QStringLiteral("--headless"),
                       QStringLiteral("--convert-to"), QStringLiteral("txt"), QStringLiteral("--outdir"),
                       out->filePath(QStringLiteral("txt")), out->filePath(QStringLiteral("2020-05-01.rtf"))});
        QVERIFY(process.waitForFinished(180000));
        QCOMPARE(process.exitCode(), 0);
        // A byte-order mark and CRs are removed, so the split below gets bare lines whichever way
        // the converter writes them.
        const QString text = QString::fromUtf8(readAll(out->filePath(QStringLiteral("txt/2020-05-01.txt"))))
                                 .remove(QChar(0xfeff))
                                 .remove(QLatin1Char('\r'));
        // Just the first three non-empty lines are compared; whatever the converter writes after
        // them is left open.
        QCOMPARE(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(0, 3),
                 QStringList({"Hello export", "see the other entry", "the web"}));
    }

private:
    void open(int format, const QString &folder)
    {
        // The dialog has no parent, so cleanup has to delete it unless it is gone by then. It is
        // shown and not executed, so control returns here and the test can work its controls
        // directly.
        form = new TExportFrm;
        form->show();
        form->formatComboBox->setCurrentIndex(format);
        form->pathButtonEdit->clear();
        QTest::keyClicks(form->pathButtonEdit, folder);
    }
    // Presses Export and returns the text of the message it ended with.
    QString run()
    {
        // Set before the click, as the export runs inside it and ends with its message there. If
        // several messages come up, the text of the last one is returned.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QTest::mouseClick(form->exportButton, Qt::LeftButton);
        return vcl::MessageBox::lastText();
    }

    std::unique_ptr<RecordsTestEnv> m;
    std::unique_ptr<QTemporaryDir> out;
    // Turns null by itself when the dialog is deleted, which lets failedFileEndsWithFailure check
    // that it still exists.
    QPointer<TExportFrm> form;
};

QTEST_MAIN(TestExportFiles)
#include "tst_exportfiles.moc"
