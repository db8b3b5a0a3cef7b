#include "editor/RichTextActions.h"
#include "platform/richtext/RichEditor.h"
#include "platform/richtext/Rtf.h"
#include "platform/vcl/MessageBox.h"
#include "printing/PrintPreviewForm.h"
#include "printing/ReportFill.h"
#include "printing/ReportSave.h"
#include "tests/support/TestProfile.h"

#include <QApplication>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>

using vcl::MessageBox;
using vcl::MsgResult;

namespace {

richtext::RichDocument threeLineReport()
{
    richtext::RichDocument document;
    document.addText(QStringLiteral("Report title"), 1, 1);
    document.addText(QStringLiteral("An entry"), 2);
    document.addText(QStringLiteral("keywords"), 3);
    return document;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString editorText(TPrintPreviewFrm1 *window)
{
    return window->GetInnerEditor()->toPlainText();
}

// Answers the next save dialog with the name and filter, or cancels it.
void answerSaveDialog(const QString &fileName, int filterIndex)
{
    QTimer::singleShot(0, [fileName, filterIndex] {
        QFileDialog *dialog = RVSaveDialog();
        if (filterIndex <= 0) {
            static_cast<QDialog *>(dialog)->reject();
            return;
        }
        dialog->selectNameFilter(dialog->nameFilters().at(filterIndex - 1));
        dialog->setDirectory(QFileInfo(fileName).absolutePath());
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            edit->setText(QFileInfo(fileName).fileName());
        static_cast<QDialog *>(dialog)->accept();
    });
}

} // namespace

// The report window: its filling, its closing question and Save.
class TestReportWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProfile> m_profile;
    std::unique_ptr<TRichTextActionsDM> m_dm;

private Q_SLOTS:
    void init()
    {
        m_profile = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        m_dm = std::make_unique<TRichTextActionsDM>();
        m_dm->DataModuleCreate(nullptr);
        InstallReportCommands();
        MessageBox::clearNextAnswer();
    }
    void cleanup()
    {
        if (PrintPreviewFrm1) {
            PrintPreviewFrm1->GetInnerEditor()->setModified(false);
            delete PrintPreviewFrm1;
        }
        QVERIFY(!PrintPreviewFrm1);
        m_dm.reset();
        m_profile.reset();
    }

    // A filling shows the document by the report's style numbers, unmodified
    // and "Ready"; a second filling while it is open is refused with the
    // warning and changes nothing.
    void fillingShowsTheDocumentOnceAtATime()
    {
        TPrintPreviewFrm1 *window = FillReportWindow(threeLineReport(), {QStringLiteral("Diary")});
        QVERIFY(window);
        QCOMPARE(PrintPreviewFrm1, window);
        QVERIFY(window->isVisible());
        QCOMPARE(editorText(window), QStringLiteral("Report title\nAn entry\nkeywords"));
        const richtext::RichDocument shown = window->GetInnerEditor()->richDocument();
        QCOMPARE(shown.items().at(0).textStyle, 1);
        QCOMPARE(shown.items().at(2).textStyle, 3);
        QCOMPARE(shown.styles().textStyles.at(3).name, QStringLiteral("Keywords"));
        QVERIFY(!window->GetInnerEditor()->isModified());
        QCOMPARE(window->StatusText(), QStringLiteral("Ready"));

        window->GetInnerEditor()->insertText(QStringLiteral("x"));
        QCOMPARE(window->StatusText(), QStringLiteral("Modified"));

        richtext::RichDocument other;
        other.addText(QStringLiteral("Search hits"));
        MessageBox::setNextAnswer(MsgResult::Ok);
        QVERIFY(!FillReportWindow(other));
        QCOMPARE(MessageBox::lastText(), QStringLiteral("Please close the print preview window."));
        QCOMPARE(PrintPreviewFrm1, window);
        QVERIFY(editorText(window).contains(QStringLiteral("Report title")));
    }

    // Closing a modified report asks whether to save it, a report that has
    // never been saved too; Yes saves (Save As without a file) and closes
    // only when the report was written.
    void closingAsksForEveryModifiedReport_data()
    {
        QTest::addColumn<bool>("hasFile");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("saveDialogFilter");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("written");
        const int yes = int(MsgResult::Yes), no = int(MsgResult::No), cancel = int(MsgResult::Cancel);
        QTest::newRow("unchanged, no file") << false << false << yes << 0 << false << true << false;
        QTest::newRow("unchanged, with file") << true << false << yes << 0 << false << true << false;
        QTest::newRow("never saved, No") << false << true << no << 0 << true << true << false;
        QTest::newRow("never saved, Cancel") << false << true << cancel << 0 << true << false << false;
        QTest::newRow("never saved, Yes, Save As cancelled") << false << true << yes << 0 << true << false << false;
        QTest::newRow("never saved, Yes, Save As as RTF") << false << true << yes << 1 << true << true << true;
        QTest::newRow("with file, Yes") << true << true << yes << 0 << true << true << true;
        QTest::newRow("with file, No") << true << true << no << 0 << true << true << false;
        QTest::newRow("with file, Cancel") << true << true << cancel << 0 << true << false << false;
    }
    void closingAsksForEveryModifiedReport()
    {
        QFETCH(bool, hasFile);
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(int, saveDialogFilter);
        QFETCH(bool, asked);
        QFETCH(bool, closes);
        QFETCH(bool, written);
        const QString path = m_profile->filePath(QStringLiteral("report.rtf"));
        QPointer<TPrintPreviewFrm1> window = FillReportWindow(threeLineReport());
        QVERIFY(window);
        if (hasFile) {
            window->ReportFileName = path;
            window->ReportFileFormat = 1;
        }
        if (modified)
            window->GetInnerEditor()->insertText(QStringLiteral("changed "));
        MessageBox::setNextAnswer(MsgResult(answer));
        if (!hasFile && answer == int(MsgResult::Yes))
            answerSaveDialog(m_profile->filePath(QStringLiteral("report")), saveDialogFilter);
        const int before = MessageBox::shownCount();
        const bool closed = window->close();
        MessageBox::clearNextAnswer();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(MessageBox::shownCount() - before, asked ? 1 : 0);
        if (asked)
            QCOMPARE(MessageBox::lastText(), QStringLiteral("The document was modified. Save changes?"));
        QCOMPARE(closed, closes);
        QCOMPARE(window.isNull(), closes);
        QCOMPARE(QFileInfo::exists(path), written);
        if (written)
            QVERIFY(richtext::Rtf::read(readAll(path)).items().size() >= 3);
    }
};

QTEST_MAIN(TestReportWindow)
#include "tst_reportwindow.moc"
