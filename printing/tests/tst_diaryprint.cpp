#include "../../records/tests/RecordsTestEnv.h"

#include "platform/jet/TemplateStore.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/RichEditor.h"
#include "platform/richtext/RichPrint.h"
#include "platform/vcl/MessageBox.h"
#include "printing/DiaryPrintForm.h"
#include "printing/PrintPreviewForm.h"
#include "printing/PrintTemplatesForm.h"
#include "printing/PrintTemplates.h"
#include "printing/TemplateFields.h"
#include "records/DiaryTree.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QLineEdit>

namespace {

using richtext::Item;
using richtext::RichDocument;

QByteArray part(const QList<Item> &items)
{
    RichDocument document(TemplateStyleSheet());
    for (const Item &item : items)
        document.addItem(item, item.newParagraph);
    return richtext::NativeStream::save(document);
}

Item continued(Item item)
{
    item.newParagraph = false;
    return item;
}

// Header: "REPORT HEAD" and the report title; details: "<Title caption>: "
// then the entry's title; footer: "REPORT FOOT".
jet::TemplateRow plainTemplate()
{
    jet::TemplateRow row;
    row.TemplateName = QStringLiteral("Plain");
    row.Header = part({Item::makeText(QStringLiteral("REPORT HEAD ")),
                       continued(Item::makeText(QStringLiteral("Report Title"), 1, QLatin1String(ReportTitleTag)))});
    row.Details = part({Item::makeText(QStringLiteral("Title"), 2, QLatin1String(FieldNameTag)),
                        continued(Item::makeText(QStringLiteral(": "))),
                        continued(Item::makeText(QStringLiteral("Title"), 3, QLatin1String(FieldValueTag)))});
    row.Footer = part({Item::makeText(QStringLiteral("REPORT FOOT"))});
    return row;
}

QString pdfText(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The texts of the report's items, in order.
QStringList reportTexts(const RichDocument &document)
{
    QStringList texts;
    document.visitItems([&](const Item &item) {
        if (item.kind == richtext::ItemKind::Text && !item.text.isEmpty())
            texts.append(item.text);
    });
    return texts;
}

} // namespace

class TestDiaryPrint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m = std::make_unique<RecordsTestEnv>();
        m->add({10, 0, 0, QStringLiteral("trip")});
        m->add({11, 10, 1, QStringLiteral("gamma"), {}, false, {}, {}, MarchDay(3)});
        m->add({12, 10, 1, QStringLiteral("alpha"), {}, false, {}, {}, MarchDay(1)});
        m->add({13, 10, 1, QStringLiteral("beta"), {}, false, {}, {}, MarchDay(2)});
        m->reload(QStringLiteral("10"));
        QVERIFY(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("PrintTemplates.prt"));
        jet::TemplateStore::create(path);
        PrintTemplatesStore().open(path);
        PrintTemplatesStore().insert(plainTemplate());
    }
    void cleanupTestCase()
    {
        delete PrintPreviewFrm1;
        PrintTemplatesStore().close();
        m.reset();
    }
    void cleanup()
    {
        delete PrintPreviewFrm1;
        vcl::MessageBox::clearNextAnswer();
    }

    // The folder printed through the dialog's OK into the report window,
    // then through QPrinter into a PDF: the header once, the details once
    // per entry in date order, the footer once, placeholders filled.
    void threeEntriesToPdf()
    {
        m->view.dxTreeDiary->SelectOnly(TreeNode(10));
        auto *dialog = new TDiaryPrintFrm;
        dialog->show();
        QVERIFY(dialog->selectedFolderRadioButton->isChecked());
        QCOMPARE(dialog->templateComboBox->currentText(), QStringLiteral("Plain"));
        dialog->printFolderNameCheckBox->setChecked(false);
        dialog->okButton->click();
        QVERIFY(PrintPreviewFrm1);
        QTRY_VERIFY(!DiaryPrintFrm);

        const RichDocument report = PrintPreviewFrm1->GetInnerEditor()->richDocument();
        richtext::RichPrint print;
        print.setDocument(report);
        const QString pdf = m_dir.filePath(QStringLiteral("three.pdf"));
        print.printToPdf(pdf);
        const QString text = pdfText(pdf).simplified();
        const QStringList expected
            = {QStringLiteral("REPORT HEAD Diary"), QStringLiteral("Title: alpha"), QStringLiteral("Title: beta"),
               QStringLiteral("Title: gamma"), QStringLiteral("REPORT FOOT")};
        qsizetype at = 0;
        for (const QString &piece : expected) {
            const qsizetype found = text.indexOf(piece, at);
            QVERIFY2(found >= 0, qPrintable(piece + QStringLiteral(" in order in: ") + text));
            at = found + piece.size();
        }
        QCOMPARE(text.count(QStringLiteral("REPORT HEAD")), 1);
        QCOMPARE(text.count(QStringLiteral("Title: ")), 3);
        QCOMPARE(text.count(QStringLiteral("REPORT FOOT")), 1);
        QVERIFY(!text.contains(QStringLiteral("Report Title")));
    }

    // Add opens the template editor; a saved template comes back selected,
    // its Print Preview builds the report through the dialog, shown
    // modally over the editor; Delete takes the template away again.
    void addPreviewAndDelete()
    {
        m->view.dxTreeDiary->SelectOnly(TreeNode(10));
        auto *dialog = new TDiaryPrintFrm;
        dialog->show();
        dialog->printFolderNameCheckBox->setChecked(false);
        QStringList previewed;
        bool previewModal = false;
        QTimer::singleShot(0, [&] {
            QVERIFY(PrintTemplatesFrm);
            PrintTemplatesFrm->nameTextEdit->setText(QStringLiteral("Second"));
            const jet::TemplateRow row = plainTemplate();
            PrintTemplatesFrm->detailsRichEditor->setRichDocument(richtext::NativeStream::load(row.Details));
            QVERIFY(PrintTemplatesFrm->Save());
            QTimer::singleShot(0, [&] {
                QVERIFY(PrintPreviewFrm1);
                previewModal = PrintPreviewFrm1->windowModality() != Qt::NonModal;
                previewed = reportTexts(PrintPreviewFrm1->GetInnerEditor()->richDocument());
                PrintPreviewFrm1->close();
            });
            PrintTemplatesFrm->PrintPreview();
            PrintTemplatesFrm->close();
        });
        dialog->addButton->click();
        QVERIFY(!PrintTemplatesFrm);
        QCOMPARE(dialog->templateComboBox->currentText(), QStringLiteral("Second"));
        QVERIFY(previewModal);
        QCOMPARE(previewed.join(QLatin1Char('|')), QStringLiteral("Title|: |alpha|Title|: |beta|Title|: |gamma"));

        const int count = dialog->templateComboBox->count();
        dialog->deleteButton->click();
        QCOMPARE(dialog->templateComboBox->count(), count - 1);
        QCOMPARE(dialog->templateComboBox->findText(QStringLiteral("Second")), -1);
        QCOMPARE(PrintTemplatesStore().list(0).size(), qsizetype(count - 1));
        dialog->close();
        QTRY_VERIFY(!DiaryPrintFrm);
    }

    // More than one batch of IDs, given in an order unlike the dates: the
    // report follows the dates across the batches, not only within each.
    void datesOrderAcrossBatches()
    {
        const int count = 2500;
        m->add({100, 0, 0, QStringLiteral("many")});
        QList<qint64> ids;
        for (int i = 0; i < count; ++i) {
            const int id = 1000 + i;
            // Dates fall as the IDs rise.
            m->add({id,
                    100,
                    1,
                    QStringLiteral("e%1").arg(count - i, 4, 10, QLatin1Char('0')),
                    {},
                    false,
                    {},
                    {},
                    MarchDay(1).addSecs(qint64(count - i) * 60)});
            ids.append(id);
        }
        ReportBuilder builder(EnglishReportCaptions());
        builder.Choices.recordIds = ids;
        builder.ReadRecords = ReadPrintRecords;
        builder.OrderRecords = [](const QList<qint64> &list) { return ReadPrintOrder(list, false); };
        const jet::TemplateRow row = plainTemplate();
        builder.BuildReport(richtext::NativeStream::load(row.Header), richtext::NativeStream::load(row.Details),
                            richtext::NativeStream::load(row.Footer));
        QCOMPARE(builder.RecordsAdded(), count);
        QStringList titles;
        for (const QString &text : reportTexts(builder.Report))
            if (text.startsWith(QLatin1Char('e')) && text.size() == 5)
                titles.append(text);
        QCOMPARE(titles.size(), count);
        QStringList sorted = titles;
        sorted.sort();
        QCOMPARE(titles, sorted);
    }

    // "Print selected records" is refused only with a folder focused and no
    // stored entry open; the radio button then falls back to the folder.
    void checkPrintSelection_data()
    {
        QTest::addColumn<int>("focused");
        QTest::addColumn<QString>("openEntry");
        QTest::addColumn<bool>("records");
        QTest::addColumn<bool>("agrees");
        QTest::newRow("folder, nothing open") << 10 << QString() << true << false;
        QTest::newRow("folder, an entry open") << 10 << QStringLiteral("12") << true << true;
        QTest::newRow("entry focused") << 12 << QString() << true << true;
        QTest::newRow("printing the folder") << 10 << QString() << false << true;
    }
    void checkPrintSelection()
    {
        QFETCH(int, focused);
        QFETCH(QString, openEntry);
        QFETCH(bool, records);
        QFETCH(bool, agrees);
        m->view.dxTreeDiary->SelectOnly(TreeNode(focused));
        m->view.CurrentEntryID = openEntry;
        TDiaryPrintFrm dialog;
        dialog.selectedRecordsRadioButton->setChecked(records);
        dialog.selectedFolderRadioButton->setChecked(!records);
        const int shown = vcl::MessageBox::shownCount();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QCOMPARE(dialog.CheckPrintSelection(), agrees);
        QCOMPARE(vcl::MessageBox::shownCount() > shown || !agrees, !agrees);
        if (!agrees) {
            QVERIFY(vcl::MessageBox::lastText().startsWith(QStringLiteral("Please select a record to print")));
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
            dialog.selectedRecordsRadioButton->click();
            QVERIFY(dialog.selectedFolderRadioButton->isChecked());
        }
        m->view.CurrentEntryID.clear();
    }

private:
    std::unique_ptr<RecordsTestEnv> m;
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestDiaryPrint)
#include "tst_diaryprint.moc"
