/*
 * Drives the print preview window and the page setup dialog through their own widgets and checks
 * zoom, paging, margins, fonts and alignment. Each test starts from a fresh profile, a data module
 * and a long report on A4, and ends with the forms deleted before the data module and the profile
 * they were opened on. The zoom and paging tests swap in a report with a known number of pages and
 * open the preview directly. The dialog tests issue a command that blocks until its window closes,
 * so their checks are queued beforehand and run inside that window's event loop. The forms are
 * reached through global pointers shared with the printing code.
 */
#include "editor/RichTextActions.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/MessageBox.h"
#include "printing/PagePreviewForm.h"
#include "printing/PageSetupForm.h"
#include "printing/PrintPreviewForm.h"
#include "printing/ReportFill.h"
#include "printing/ReportSave.h"
#include "settings/PrintSettings.h"
#include "settings/Registry_functions.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using vcl::MessageBox;
using vcl::MsgResult;

namespace {

// Only pages after the first ask for a break, so the item count equals the page count: 3 gives
// breaks before "Page 2" and "Page 3", and three pages. With 0 the document stays empty.
richtext::RichDocument pagesReport(int pages)
{
    richtext::RichDocument document;
    for (int page = 1; page <= pages; ++page) {
        richtext::Item item = richtext::Item::makeText(QStringLiteral("Page %1").arg(page));
        item.pageBreakBefore = page > 1;
        document.addItem(item);
    }
    return document;
}

// 150 lines need at least two A4 pages, which the margin test relies on when it requires a count
// of 2 or more before the change.
richtext::RichDocument longReport()
{
    richtext::RichDocument document;
    for (int line = 0; line < 150; ++line)
        document.addText(QStringLiteral("Line %1 of a long report").arg(line));
    return document;
}

// Runs the function once the next modal window has opened.
void whenModal(std::function<void()> function)
{
    // A zero timer fires when an event loop next runs, so this must be called before the command
    // that opens the window; the window's own loop then runs the function. Nothing here checks
    // that a window did open, so the functions verify that themselves.
    QTimer::singleShot(0, [function = std::move(function)] { function(); });
}

} // namespace

// The page preview's zoom and paging, and the page setup dialog.
class TestPagePreview : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProfile> m_profile;
    std::unique_ptr<TRichTextActionsDM> m_dm;

    // The document has to be in the report window before the pages are formatted, and formatted
    // before the preview reads them. First() then puts every test on page 1. The tests do not
    // delete the returned window.
    TPrintPreviewFrm2 *openPreview(int pages)
    {
        PrintPreviewFrm1->GetInnerEditor()->setRichDocument(pagesReport(pages));
        auto *preview = new TPrintPreviewFrm2(PrintPreviewFrm1);
        FormatReportPages();
        preview->show();
        preview->RefreshPages();
        preview->First();
        return preview;
    }

private Q_SLOTS:
    void init()
    {
        m_profile = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        m_dm = std::make_unique<TRichTextActionsDM>();
        m_dm->DataModuleCreate(nullptr);
        InstallReportCommands();
        // A fixed paper size keeps the page counts independent of the default printer of the
        // machine.
        ReportPrinter().setPageSize(QPageSize(QPageSize::A4));
        // openPreview uses PrintPreviewFrm1 without a check, so the report window has to exist
        // from here on.
        QVERIFY(FillReportWindow(longReport()));
        // An answer left over from an earlier test would otherwise be given to the first message
        // box of this one.
        MessageBox::clearNextAnswer();
    }
    void cleanup()
    {
        // The preview goes before the report window it was constructed with. Deleting a null
        // pointer does nothing, so a window that was not opened needs no special case.
        delete PrintPreviewFrm2;
        delete PageSetupFrm;
        delete PrintPreviewFrm1;
        m_dm.reset();
        m_profile.reset();
    }

    void zoomText_data()
    {
        QTest::addColumn<QString>("text");
        // Refused rows carry 0 here, which is not compared. The limits are inclusive: 10 and 500
        // are accepted, 501 and 5 are not.
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("refused");
        QTest::newRow("number") << "150" << 150 << false;
        QTest::newRow("a number not in the list") << "130" << 130 << false;
        QTest::newRow("far above") << "900" << 0 << true;
        QTest::newRow("no number") << "abc" << 0 << true;
        QTest::newRow("per cent") << "150%" << 150 << false;
        // Blanks at the ends and one sign are dropped, so "  75%  " gives 75, while the blank
        // inside "75 %" further down makes the entry invalid.
        QTest::newRow("blanks around") << "  75%  " << 75 << false;
        QTest::newRow("lowest") << "10%" << 10 << false;
        QTest::newRow("highest") << "500" << 500 << false;
        QTest::newRow("above") << "501" << 0 << true;
        QTest::newRow("below") << "5%" << 0 << true;
        QTest::newRow("letters") << "big" << 0 << true;
        QTest::newRow("blank before the sign") << "75 %" << 0 << true;
        QTest::newRow("empty") << "" << 0 << true;
    }
    void zoomText()
    {
        QFETCH(QString, text);
        QFETCH(int, percent);
        QFETCH(bool, refused);
        TPrintPreviewFrm2 *preview = openPreview(2);
        // Starts from a known 100%, so that a refused entry can be shown to leave the zoom alone.
        preview->zoomComboBox->setEditText(QStringLiteral("100%"));
        preview->ApplyZoomText();
        // Typed into the box and entered, as the user does: the keys reach
        // the box, which hands them to its text field.
        preview->zoomComboBox->lineEdit()->clear();
        QTest::keyClicks(preview->zoomComboBox, text);
        // Compared before Return is pressed, so text changed during typing fails here and not as a
        // wrong zoom.
        QCOMPARE(preview->zoomComboBox->currentText(), text);
        // The counter is not reset between rows, so only the difference tells whether this entry
        // brought up a box.
        const int shown = MessageBox::shownCount();
        MessageBox::setNextAnswer(MsgResult::Ok);
        QTest::keyClick(preview->zoomComboBox, Qt::Key_Return);
        // An accepted entry shows no box and leaves the answer unused; it must not reach a later
        // one.
        MessageBox::clearNextAnswer();
        QCOMPARE(MessageBox::shownCount() - shown, refused ? 1 : 0);
        if (refused) {
            QCOMPARE(MessageBox::lastText(),
                     QStringLiteral("Invalid input value. Please enter a value between 10 and 500."));
            QCOMPARE(qRound(preview->RVPrintPreview1->zoomFactor() * 100), 100);
            // The refused text stays in the box for correction, although the zoom is still 100%.
            QCOMPARE(preview->zoomComboBox->currentText(), text);
        } else {
            // The factor is a fraction, so it is rounded to whole per cent: 1.5 becomes 150, and
            // the box shows "150%" even when "150" was typed.
            QCOMPARE(qRound(preview->RVPrintPreview1->zoomFactor() * 100), percent);
            QCOMPARE(preview->zoomComboBox->currentText(), QStringLiteral("%1%").arg(percent));
        }
    }

    // The two fitting entries switch the view's mode; the box then shows the
    // percentage the view arrived at.
    void zoomFits_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("mode");
        // Entries count from 0, so 7 and 8 are the last two of the nine.
        QTest::newRow("page width") << 7 << int(QPrintPreviewWidget::FitToWidth);
        QTest::newRow("whole page") << 8 << int(QPrintPreviewWidget::FitInView);
    }
    void zoomFits()
    {
        QFETCH(int, entry);
        QFETCH(int, mode);
        TPrintPreviewFrm2 *preview = openPreview(2);
        QCOMPARE(preview->zoomComboBox->count(), 9);
        preview->zoomComboBox->setCurrentIndex(entry);
        // Setting the index from code does not emit textActivated, which Qt keeps for a choice by
        // the user, so the signal is sent by hand.
        Q_EMIT preview->zoomComboBox->textActivated(preview->zoomComboBox->itemText(entry));
        QCOMPARE(int(preview->RVPrintPreview1->zoomMode()), mode);
        QCOMPARE(preview->zoomComboBox->currentText(),
                 QStringLiteral("%1%").arg(qRound(preview->RVPrintPreview1->zoomFactor() * 100)));
    }

    // The label reads "<page> of <count>"; First and Previous are off on
    // page 1, Next and Last on the last page.
    void pageButtons_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("label");
        // One letter for each enabled button, in the order F, P, N, L.
        QTest::addColumn<QString>("enabled");
        // A single page is first and last at once, so all four buttons are off.
        QTest::newRow("one page") << 1 << ""
                                  << "1 of 1"
                                  << "";
        QTest::newRow("first of three") << 3 << ""
                                        << "1 of 3"
                                        << "NL";
        QTest::newRow("next") << 3 << "dxBarButtonNext"
                              << "2 of 3"
                              << "FPNL";
        QTest::newRow("last") << 3 << "dxBarButtonLast"
                              << "3 of 3"
                              << "FP";
    }
    void pageButtons()
    {
        QFETCH(int, pages);
        QFETCH(QString, command);
        QFETCH(QString, label);
        QFETCH(QString, enabled);
        TPrintPreviewFrm2 *preview = openPreview(pages);
        // An empty command leaves the preview on page 1, where openPreview put it.
        if (!command.isEmpty())
            preview->findChild<QAction *>(command)->trigger();
        QCOMPARE(preview->pageNumberLabel->text(), label);
        QString state;
        for (auto [button, letter] : {std::pair{preview->firstPageButton, 'F'},
                                      {preview->previousPageButton, 'P'},
                                      {preview->nextPageButton, 'N'},
                                      {preview->lastPageButton, 'L'}})
            if (button->isEnabled())
                state += QLatin1Char(letter);
        QCOMPARE(state, enabled);
    }

    // Print Preview of the report, then Page Setup from the preview with
    // wider margins: the preview shows more pages; OK stores the margins.
    void pageSetupMarginsChangeThePreview()
    {
        // The queued functions write to these by reference. That works because the trigger at the
        // end returns only after the preview has closed.
        int before = 0;
        int after = 0;
        QString label;
        whenModal([&] {
            TPrintPreviewFrm2 *preview = PrintPreviewFrm2;
            QVERIFY(preview && preview->isVisible());
            before = preview->RVPrintPreview1->pageCount();
            // Queued from inside the preview's loop, so it runs in the nested loop of the setup
            // dialog.
            whenModal([] {
                TPageSetupFrm *setup = PageSetupFrm;
                QVERIFY(setup && setup->isVisible());
                setup->findChild<QSpinBox *>(QStringLiteral("cxSpinEdit8"))->setValue(80);
                setup->findChild<QSpinBox *>(QStringLiteral("cxSpinEdit9"))->setValue(80);
                setup->findChild<QPushButton *>(QStringLiteral("cxButton3"))->click();
            });
            // Returns once cxButton3 has closed the dialog, so the count read next already
            // reflects the new margins.
            m_dm->Action(QStringLiteral("ActionPageSetup1"))->trigger();
            after = preview->RVPrintPreview1->pageCount();
            label = preview->pageNumberLabel->text();
            preview->closeButton->trigger();
        });
        m_dm->Action(QStringLiteral("ActionPrintPreview1"))->trigger();
        // Carries out deletions still pending from deleteLater, as the test does not return to an
        // event loop before the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!PrintPreviewFrm2);
        QVERIFY(before >= 2);
        QVERIFY2(after > before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
        QCOMPARE(label, QStringLiteral("1 of %1").arg(after));
        QCOMPARE(m_dm->PageMargins.Top, 80);
        // Read back from the registry settings, since the data module alone would not show that OK
        // stored the margin.
        QCOMPARE(LoadPrintSettings(SettingsInRegistry(), {}).TopMargin, 80);
    }

    // An empty report has no page: Print Preview shows nothing and the
    // preview waits, hidden, for the next one.
    void emptyReportShowsNoPreview()
    {
        PrintPreviewFrm1->GetInnerEditor()->setRichDocument(richtext::RichDocument());
        bool shown = false;
        // If a modal preview did open, this would run in its loop, record it and close it, so the
        // test fails instead of hanging.
        QTimer::singleShot(0, [&shown] {
            if (PrintPreviewFrm2 && PrintPreviewFrm2->isVisible()) {
                shown = true;
                PrintPreviewFrm2->close();
            }
        });
        ActionPrintPreview1Execute();
        QVERIFY(!shown);
        QVERIFY(PrintPreviewFrm2 && !PrintPreviewFrm2->isVisible());
    }

    // The dialog shows the fonts at 10 pt at most but keeps their size, and
    // an alignment it does not know as Left; Cancel writes nothing.
    void pageSetupKeepsFontsAndAlignments_data()
    {
        QTest::addColumn<int>("fontSize");
        // The smaller of fontSize and 10: 14 is shown as 10, 8 stays 8.
        QTest::addColumn<int>("shownSize");
        QTest::addColumn<QString>("alignment");
        QTest::addColumn<QString>("downButton");
        // The alignment after OK. After Cancel the original is still there, so "Middle" turns into
        // "Left" only in the second round.
        QTest::addColumn<QString>("stored");
        QTest::newRow("large font, centred") << 14 << 10 << "Center"
                                             << "BtnCenter"
                                             << "Center";
        QTest::newRow("small font, right") << 8 << 8 << "Right"
                                           << "BtnRight"
                                           << "Right";
        QTest::newRow("unknown alignment") << 10 << 10 << "Middle"
                                           << "BtnLeft"
                                           << "Left";
    }
    void pageSetupKeepsFontsAndAlignments()
    {
        QFETCH(int, fontSize);
        QFETCH(int, shownSize);
        QFETCH(QString, alignment);
        QFETCH(QString, downButton);
        QFETCH(QString, stored);
        m_dm->HeaderFont.size = fontSize;
        m_dm->HeaderAlignment = alignment;
        m_dm->HeaderText = QStringLiteral("&p of &P");

        // Cancel comes first because it must leave the starting values for the OK round; the other
        // way round, the second dialog would open on changed ones.
        for (const bool confirm : {false, true}) {
            whenModal([&, confirm] {
                TPageSetupFrm *setup = PageSetupFrm;
                QVERIFY(setup && setup->isVisible());
                QCOMPARE(setup->headerTextEdit->font().pointSize(), shownSize);
                QVERIFY(setup->findChild<QToolButton *>(downButton)->isChecked());
                // Edited in both rounds, so that Cancel has a change to discard.
                setup->headerTextEdit->setText(QStringLiteral("Page &p"));
                setup->findChild<QPushButton *>(confirm ? QStringLiteral("cxButton3") : QStringLiteral("cxButton4"))
                    ->click();
            });
            ActionPageSetup1Execute();
            QCOMPARE(m_dm->HeaderText, confirm ? QStringLiteral("Page &p") : QStringLiteral("&p of &P"));
            QCOMPARE(m_dm->HeaderAlignment, confirm ? stored : alignment);
            // A 14 pt font shown at 10 pt must still be 14 after OK, not the size on display.
            QCOMPARE(m_dm->HeaderFont.size, fontSize);
        }
    }
};

// The class is declared in a source file, so its generated meta-object code has to be included
// after it.
QTEST_MAIN(TestPagePreview)
#include "tst_pagepreview.moc"
