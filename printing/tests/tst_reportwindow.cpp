/*
 * Drives the report window as a user would, by filling, typing, saving, closing and switching its
 * bars, then checks the window, the written files and the last message shown. Apart from the Print
 * Description test, which triggers the action, the tests open the window with FillReportWindow,
 * and the global PrintPreviewFrm1 points to it while it exists. Message boxes and the save dialog
 * would wait for a user, so their answers are queued before the call that opens them. Each test or
 * data row gets its own profile and actions module, and cleanup removes the window before both.
 */
#include "editor/RichTextActions.h"
#include "platform/richtext/RichEditor.h"
#include "platform/richtext/Rtf.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "printing/PrintPreviewForm.h"
#include "printing/ReportFill.h"
#include "printing/ReportSave.h"
#include "settings/Registry_functions.h"
#include "settings/SettingsGroup.h"
#include "shell/ColorScheme.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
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

// The numbers 1, 2 and 3 are text style indexes that the window resolves in its own style list.
// The plain text is "Report title\nAn entry\nkeywords", which several tests compare with.
richtext::RichDocument threeLineReport()
{
    richtext::RichDocument document;
    document.addText(QStringLiteral("Report title"), 1, 1);
    document.addText(QStringLiteral("An entry"), 2);
    document.addText(QStringLiteral("keywords"), 3);
    return document;
}

// A file that cannot be opened gives empty bytes, so a missing file fails the content checks that
// follow.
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
    // The zero timer fires once an event loop runs, which is the dialog's own loop. So this must
    // be called before the code that opens the dialog. The values are captured by copy because
    // this function has returned by then.
    QTimer::singleShot(0, [fileName, filterIndex] {
        QFileDialog *dialog = RVSaveDialog();
        // Filter 0 stands for a user who cancels.
        if (filterIndex <= 0) {
            static_cast<QDialog *>(dialog)->reject();
            return;
        }
        // Filters count from 1 but the list from 0, so filter 3 takes the entry at index 2.
        dialog->selectNameFilter(dialog->nameFilters().at(filterIndex - 1));
        dialog->setDirectory(QFileInfo(fileName).absolutePath());
        // Puts the bare name into the dialog's line edit as if typed, so that the extension is
        // left to the code under test.
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            edit->setText(QFileInfo(fileName).fileName());
        // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual and still runs the file dialog's own version.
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
        // Drops an answer that an earlier test queued but did not use, which could otherwise reply
        // to a question in this one.
        MessageBox::clearNextAnswer();
    }
    void cleanup()
    {
        if (PrintPreviewFrm1) {
            // With the flag cleared there are no changes left to ask about when the window goes.
            PrintPreviewFrm1->GetInnerEditor()->setModified(false);
            delete PrintPreviewFrm1;
        }
        // Deleting the window must also clear the global pointer. A window still counted as open
        // would make the next test's filling be refused.
        QVERIFY(!PrintPreviewFrm1);
        // The module goes before the profile, the reverse of the order in init.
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
        // The document brought only the number 3; the name comes from the styles the window
        // supplies.
        QCOMPARE(shown.styles().textStyles.at(3).name, QStringLiteral("Keywords"));
        QVERIFY(!window->GetInnerEditor()->isModified());
        QCOMPARE(window->StatusText(), QStringLiteral("Ready"));
        // Never saved: Save is offered even unchanged.
        QVERIFY(m_dm->Action(QStringLiteral("rvActionPPSave1"))->isEnabled());

        // One typed character is enough to set the flag, and the status text follows without a
        // further call.
        window->GetInnerEditor()->insertText(QStringLiteral("x"));
        QCOMPARE(window->StatusText(), QStringLiteral("Modified"));

        richtext::RichDocument other;
        other.addText(QStringLiteral("Search hits"));
        // The refusal shows a message box, so its answer has to be ready before the call.
        MessageBox::setNextAnswer(MsgResult::Ok);
        QVERIFY(!FillReportWindow(other));
        QCOMPARE(MessageBox::lastText(), QStringLiteral("Please close the print preview window."));
        QCOMPARE(PrintPreviewFrm1, window);
        // Looks for the title only, since the "x" typed above has changed the full text.
        QVERIFY(editorText(window).contains(QStringLiteral("Report title")));
    }

    // Shown modally (the template editor's preview), the filling returns
    // once the window is closed and gone.
    void modalFillingWaitsForTheWindow()
    {
        bool wasModal = false;
        // Queued first, because the modal filling does not return until the window is closed. The
        // lambda runs inside that wait and is the only place where the open window can be
        // examined.
        QTimer::singleShot(0, [&wasModal] {
            QVERIFY(PrintPreviewFrm1);
            wasModal = PrintPreviewFrm1->isVisible() && PrintPreviewFrm1->isModal();
            QCOMPARE(editorText(PrintPreviewFrm1), QStringLiteral("Report title\nAn entry\nkeywords"));
            // The report is unchanged, so closing asks nothing and lets the filling return.
            PrintPreviewFrm1->close();
        });
        // The result is null because the window no longer exists when the call returns.
        QVERIFY(!FillReportWindow(threeLineReport(), {}, ReportShowing::Modal));
        // Stays false if the lambda never ran or stopped at its first check, so this also proves
        // that the window was seen open.
        QVERIFY(wasModal);
        QVERIFY(!PrintPreviewFrm1);
    }

    // Closing a modified report asks whether to save it, a report that has
    // never been saved too; Yes saves (Save As without a file) and closes
    // only when the report was written.
    void closingAsksForEveryModifiedReport_data()
    {
        QTest::addColumn<bool>("hasFile");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        // The filter number for answerSaveDialog, where 0 cancels. Rows that expect no save dialog
        // carry 0 too.
        QTest::addColumn<int>("saveDialogFilter");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("written");
        const int yes = int(MsgResult::Yes), no = int(MsgResult::No), cancel = int(MsgResult::Cancel);
        // The two unchanged rows queue a Yes that must not be used: no question may appear and no
        // file may be written.
        QTest::newRow("unchanged, no file") << false << false << yes << 0 << false << true << false;
        QTest::newRow("unchanged, with file") << true << false << yes << 0 << false << true << false;
        QTest::newRow("never saved, No") << false << true << no << 0 << true << true << false;
        QTest::newRow("never saved, Cancel") << false << true << cancel << 0 << true << false << false;
        // Yes alone is not enough. With Save As cancelled nothing is written, so the window has to
        // stay open.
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
        // Serves both cases: it is the file given to the window below, and also what Save As makes
        // of the typed name "report" with filter 1.
        const QString path = m_profile->filePath(QStringLiteral("report.rtf"));
        // The guarded pointer turns null when the window is deleted, which is how the test later
        // tells closed from still open.
        QPointer<TPrintPreviewFrm1> window = FillReportWindow(threeLineReport());
        QVERIFY(window);
        if (hasFile) {
            // Name and format make the report count as saved before, but no file is created here.
            // If one exists at the end, closing has written it.
            window->ReportFileName = path;
            window->ReportFileFormat = 1;
        }
        if (modified)
            window->GetInnerEditor()->insertText(QStringLiteral("changed "));
        MessageBox::setNextAnswer(MsgResult(answer));
        if (!hasFile && answer == int(MsgResult::Yes))
            answerSaveDialog(m_profile->filePath(QStringLiteral("report")), saveDialogFilter);
        // The counter keeps running across tests, so only the difference shows whether this close
        // asked once or not at all.
        const int before = MessageBox::shownCount();
        const bool closed = window->close();
        MessageBox::clearNextAnswer();
        // A closed window is deleted by a posted event that waits for the event loop. Delivering
        // it here lets the pointer be checked at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(MessageBox::shownCount() - before, asked ? 1 : 0);
        if (asked)
            QCOMPARE(MessageBox::lastText(), QStringLiteral("The document was modified. Save changes?"));
        QCOMPARE(closed, closes);
        QCOMPARE(window.isNull(), closes);
        QCOMPARE(QFileInfo::exists(path), written);
        // Reading the file back proves it is usable RTF. The typed text may form an item of its
        // own, so there are three items or more.
        if (written)
            QVERIFY(richtext::Rtf::read(readAll(path)).items().size() >= 3);
    }

    // Save As gives the name the chosen filter's extension unless it has
    // exactly that one, and Save writes that format; HTML puts its pictures
    // into "<name>.images" as "img..." files.
    void saveAsFixesTheExtensionAndWritesTheFormat_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("written");
        QTest::newRow("RTF, no extension") << "report" << 1 << "report.rtf";
        // The comparison respects case, so ".RTF" does not count as the right extension. It is
        // replaced, not followed by a second one.
        QTest::newRow("RTF, upper-case extension") << "report.RTF" << 1 << "report.rtf";
        QTest::newRow("RTF kept") << "report.rtf" << 1 << "report.rtf";
        QTest::newRow("HTML over .txt") << "report.txt" << 2 << "report.htm";
        QTest::newRow("HTML, .html is not .htm") << "report.html" << 2 << "report.htm";
        QTest::newRow("ANSI text over .rtf") << "report.rtf" << 3 << "report.txt";
        // Whatever follows the last dot is taken as the extension, so "my.report" loses "report"
        // and becomes "my.txt".
        QTest::newRow("Unicode text, dotted name") << "my.report" << 4 << "my.txt";
    }
    void saveAsFixesTheExtensionAndWritesTheFormat()
    {
        QFETCH(QString, typed);
        QFETCH(int, filter);
        QFETCH(QString, written);
        richtext::RichDocument document = threeLineReport();
        // The picture gives the HTML row something to store beside the page.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        document.addItem(richtext::Item::makePicture(richtext::Picture::fromImage(image)));
        // The two German letters exist in the ANSI code page but the smiley does not, which lets
        // the text rows tell the two encodings apart.
        document.addText(QStringLiteral("Gr\u00fc\u00dfe \u263A"));
        TPrintPreviewFrm1 *window = FillReportWindow(document);
        QVERIFY(window);

        answerSaveDialog(m_profile->filePath(typed), filter);
        // The report has no file yet, so Save opens the save dialog, which the queued timer then
        // answers.
        rvActionPPSave1Execute();
        const QString path = m_profile->filePath(written);
        QCOMPARE(window->ReportFileName, path);
        // Format numbers are the same as filter numbers, 1 to 4.
        QCOMPARE(window->ReportFileFormat, filter);
        QCOMPARE(window->windowTitle(), written + QStringLiteral(" - Print Preview"));
        QVERIFY(!window->GetInnerEditor()->isModified());
        // Saved and unchanged: Save is off, also after the caret moved;
        // a change turns it on.
        QAction *save = m_dm->Action(QStringLiteral("rvActionPPSave1"));
        // Moving the caret can refresh the actions, and that must not turn Save on again for an
        // unchanged report.
        window->GetInnerEditor()->moveCursor(QTextCursor::End);
        QVERIFY(!save->isEnabled());
        window->GetInnerEditor()->insertText(QStringLiteral("!"));
        QVERIFY(save->isEnabled());
        window->GetInnerEditor()->setModified(false);
        const QByteArray bytes = readAll(path);
        switch (filter) {
        case 1:
            QVERIFY(richtext::Rtf::looksLikeRtf(bytes));
            break;
        case 2: {
            // The title is the file name without its extension.
            QVERIFY(bytes.contains("<title>report</title>"));
            const QDir pictures(m_profile->filePath(QStringLiteral("report.images")));
            const QStringList files = pictures.entryList(QDir::Files);
            // One picture in the report must give exactly one file in the folder.
            QCOMPARE(files.size(), 1);
            QVERIFY(files.first().startsWith(QLatin1String("img")));
            // The page must refer to the picture by a path relative to itself. The name is read
            // from the folder because only its "img" start is fixed.
            QVERIFY(bytes.contains(QByteArray(QByteArray("report.images/") + files.first().toUtf8())));
            break;
        }
        case 3:
            // The letters are single bytes here and the smiley has become a question mark. The
            // literal is split because "\xdf" directly followed by "e" would be read as one longer
            // hex escape.
            QVERIFY(bytes.contains("Gr\xfc\xdf"
                                   "e ?"));
            break;
        case 4:
            // The two bytes are the byte order mark of little-endian UTF-16.
            QVERIFY(bytes.startsWith("\xff\xfe"));
            // Skips the two-byte mark and halves the remaining length, since each unit takes two
            // bytes: 20 bytes in the file give 9 units. Without the mark the text is read in the
            // machine's own byte order.
            QVERIFY(
                QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2)
                    .contains(QStringLiteral("Gr\u00fc\u00dfe \u263A")));
            break;
        }
    }

    // A write that fails is shown, and the report stays modified and keeps
    // its file for the next Save.
    void failedWriteKeepsTheReportModified_data()
    {
        QTest::addColumn<int>("format");
        for (int format = 1; format <= 4; ++format)
            QTest::newRow(qPrintable(QString::number(format))) << format;
    }
    void failedWriteKeepsTheReportModified()
    {
        QFETCH(int, format);
        TPrintPreviewFrm1 *window = FillReportWindow(threeLineReport());
        QVERIFY(window);
        // The folder does not exist yet, so the file cannot be created in any of the four formats.
        // Creating the folder later makes the very same path writable.
        const QString path = m_profile->filePath(QStringLiteral("missing/report") + ReportExtension(format));
        window->ReportFileName = path;
        window->ReportFileFormat = format;
        window->GetInnerEditor()->insertText(QStringLiteral("changed "));
        MessageBox::setNextAnswer(MsgResult::Ok);
        QVERIFY(!rvActionPPSave1Execute());
        // The message has to name the path, which is recognised by its folder.
        QVERIFY(MessageBox::lastText().contains(QStringLiteral("missing")));
        QVERIFY(window->GetInnerEditor()->isModified());
        QCOMPARE(window->StatusText(), QStringLiteral("Modified"));
        QCOMPARE(window->ReportFileName, path);

        QVERIFY(QDir(m_profile->path()).mkdir(QStringLiteral("missing")));
        // No dialog is answered here: the second Save must use the name and format kept from the
        // failed one.
        QVERIFY(rvActionPPSave1Execute());
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(window->StatusText(), QStringLiteral("Ready"));
    }

    // Print Description copies the focused editor's document into a new
    // report window; with one open it only warns. Ctrl+P is Print's alone.
    void printDescriptionCopiesTheTargetEditor()
    {
        QCOMPARE(m_dm->Action(QStringLiteral("rvActionPrint1"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
        QVERIFY(m_dm->Action(QStringLiteral("rvActionPrintDescription1"))->shortcut().isEmpty());

        richtext::RichEditor entry;
        richtext::RichDocument text;
        text.addText(QStringLiteral("The entry's own text"), 2);
        entry.setRichDocument(text);
        // The action works on the module's target editor, so the entry is bound and made the
        // target before the trigger.
        m_dm->BindEditor(&entry, {});
        m_dm->SetTargetEditor(&entry);
        QAction *description = m_dm->Action(QStringLiteral("rvActionPrintDescription1"));
        QVERIFY(description->isEnabled());
        description->trigger();
        TPrintPreviewFrm1 *window = PrintPreviewFrm1;
        QVERIFY(window && window->isVisible());
        QCOMPARE(editorText(window), QStringLiteral("The entry's own text"));
        QVERIFY(!window->GetInnerEditor()->isModified());
        QCOMPARE(window->StatusText(), QStringLiteral("Ready"));

        // Changing the entry after the copy shows two things at the end: the report does not
        // follow its source, and the refused second trigger does not refresh it.
        entry.insertText(QStringLiteral("More "));
        // The report window has opened in between, so the entry is named as the target again.
        m_dm->SetTargetEditor(&entry);
        MessageBox::setNextAnswer(MsgResult::Ok);
        description->trigger();
        QCOMPARE(MessageBox::lastText(), QStringLiteral("Please close the print preview window."));
        QCOMPARE(PrintPreviewFrm1, window);
        QCOMPARE(editorText(window), QStringLiteral("The entry's own text"));
        // The editor is a local object while the module lives until cleanup, so it has to be
        // released before it is destroyed.
        m_dm->UnbindEditor(&entry);
    }

    // The ruler stands above the report; Show Ruler (either button, the
    // other following) hides it, and the next report window starts as the
    // last one was left.
    void rulerStateOutlivesTheWindow()
    {
        // A new profile has no stored choice, and the ruler is then shown. The first window is
        // switched off with the small button, the second starts hidden and is switched on with the
        // large one, and the third is only opened, to see that it starts shown again.
        bool expected = true;
        for (const char *button :
             std::initializer_list<const char *>{"dxBarButtonShowRuler", "dxBarLargeButtonShowRuler", nullptr}) {
            TPrintPreviewFrm1 *window = FillReportWindow(threeLineReport());
            QVERIFY(window);
            auto *ruler = window->findChild<QWidget *>(QStringLiteral("RVRuler1"));
            auto *small = window->findChild<QAction *>(QStringLiteral("dxBarButtonShowRuler"));
            auto *large = window->findChild<QAction *>(QStringLiteral("dxBarLargeButtonShowRuler"));
            QVERIFY(ruler && small && large);
            QCOMPARE(ruler->isVisible(), expected);
            QCOMPARE(small->isChecked(), expected);
            QCOMPARE(large->isChecked(), expected);
            if (button) {
                window->findChild<QAction *>(QLatin1String(button))->trigger();
                expected = !expected;
                // Whichever button was triggered, both must show the new state, as must the ruler
                // itself.
                QCOMPARE(ruler->isVisible(), expected);
                QCOMPARE(small->isChecked(), expected);
                QCOMPARE(large->isChecked(), expected);
            }
            const QPointer<TPrintPreviewFrm1> closing = window;
            QVERIFY(window->close());
            // Runs the event loop until the deferred deletion is done, because the next round can
            // open a window only when this one is gone.
            QTRY_VERIFY(!closing);
            QVERIFY(!PrintPreviewFrm1);
            // The default is the opposite of the expected value, so a setting that was never
            // stored fails too.
            QCOMPARE(settings::SettingsGroup(SettingsInRegistry(), QStringLiteral("PrintPreview"))
                         .readBool(QStringLiteral("ShowRuler"), !expected),
                     expected);
        }
    }

    // The report window's keys reach the editing module: a typed address
    // becomes a link when the word ends, by a blank or by Enter.
    void typedAddressBecomesALink_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Enter") << int(Qt::Key_Return);
    }
    void typedAddressBecomesALink()
    {
        QFETCH(int, key);
        TPrintPreviewFrm1 *window = FillReportWindow(richtext::RichDocument());
        QVERIFY(window);
        // Typing needs a window that is on screen and an editor with the focus.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        richtext::RichEditor *editor = window->GetInnerEditor();
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("see www.example.com"));
        QTest::keyClick(editor, Qt::Key(key));
        const richtext::Item link = editor->item({{}, 1, 1});
        QCOMPARE(link.text, QStringLiteral("www.example.com"));
        QCOMPARE(link.tag, QStringLiteral("http://www.example.com"));
        QVERIFY(editor->styles().textStyles.at(link.textStyle).hyperlink);
        // The key that ended the word must still arrive in the text, as a blank or a line break.
        QCOMPARE(editor->toPlainText(), QStringLiteral("see www.example.com") + (key == Qt::Key_Space ? " " : "\n"));
    }

    // The ribbon's File menu, like the classic one, ends with Close.
    void ribbonFileMenuCloses()
    {
        TPrintPreviewFrm1 *window = FillReportWindow(threeLineReport());
        QVERIFY(window);
        auto *file = window->findChild<QMenu *>(QStringLiteral("dxRibbon1ApplicationMenu"));
        QVERIFY(file);
        // The menu must hold the window's own Close action, so triggering that action below is the
        // same as choosing the menu entry.
        QVERIFY(file->actions().contains(window->dxBarButtonClose));
        const QPointer<TPrintPreviewFrm1> closing = window;
        window->dxBarButtonClose->trigger();
        QTRY_VERIFY(!closing);
    }

    // The report window shows the classic menu, toolbars and status bar
    // while the main window's Standard Style is down, the ribbon otherwise,
    // and follows a switch through the colour-scheme pass.
    void barsFollowTheMainWindow()
    {
        // A bare window is enough as the main window, as the test gives it nothing but the
        // checkable action with the expected object name.
        QMainWindow main;
        auto *standard = new QAction(&main);
        standard->setObjectName(QStringLiteral("dxBarButtonStandard"));
        standard->setCheckable(true);
        standard->setChecked(true);
        // Registered before the report window is created, so that it can find the action from the
        // start.
        vcl::Application()->setMainWindow(&main);
        TPrintPreviewFrm1 *window = FillReportWindow(threeLineReport());
        QVERIFY(window);
        // Asks whether the part would show if its window did, so the answer does not depend on the
        // window being on screen.
        auto shows = [window](QWidget *part) { return part->isVisibleTo(window); };
        // Starts with the state the window was opened in, then switches to the ribbon and back, so
        // both directions are covered.
        for (const bool classic : {true, false, true}) {
            standard->setChecked(classic);
            // This pass carries the switch over to the open forms and returns the names of those
            // it handled, so the report window must be among them.
            QVERIFY(ApplyColorSchemeToForms().contains(QStringLiteral("TPrintPreviewFrm1")));
            QCOMPARE(shows(window->dxBarManagerRTFMainMenu), classic);
            QCOMPARE(shows(window->standardToolBar), classic);
            QCOMPARE(shows(window->formatToolBar), classic);
            QCOMPARE(shows(window->dxStatusBar1), classic);
            QCOMPARE(shows(window->ribbonHostToolBar), !classic);
            QCOMPARE(shows(window->dxRibbonStatusBar1), !classic);
            // The text must read the same whichever of the two status bars is showing.
            QCOMPARE(window->StatusText(), QStringLiteral("Ready"));
        }
        // The application must forget the main window before the local object is destroyed at the
        // end of this function.
        vcl::Application()->setMainWindow(nullptr);
    }
};

// Written out in place of QTEST_MAIN because the tests use vcl::Application(), so a
// vcl::TApplication has to exist before the first window. The result of qExec becomes the exit
// code and is not zero when a test fails.
int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestReportWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportwindow.moc"
