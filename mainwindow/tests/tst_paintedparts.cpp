/*
 * Drives a real main window and checks that its painted controls follow its state: page buttons,
 * category strip, pin, record buttons and status line. init() builds the environment, the data
 * module and the window for each test, and cleanup() takes them down in reverse. Tests change
 * fields of the window or call its handlers, then compare geometry, tags and pictures; changes
 * that may need the event loop are awaited with QTRY_COMPARE. The last test saves pictures of the
 * window and checks no pixels.
 */
#include "EditorTestEnv.h"
#include "database/Databases.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/VoicePage.h"
#include "mainwindow/MainWindowPainting.h"
#include "mainwindow/NavigationPanel.h"
#include "mainwindow/WindowStyle.h"
#include "platform/widgets/DrawGrid.h"
#include "platform/widgets/DrawPanel.h"
#include "platform/widgets/PictureBox.h"
#include "platform/widgets/Skins.h"
#include "shell/ColorScheme.h"

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QPainter>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

// The painted parts as the main window places and drives them.
class TestPaintedParts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The steps build on one another: the module and its categories are there, and the skin is
    // chosen, before the window is built. Host is set before the first show, since the module
    // reaches the window through it. Waiting for exposure lets the window appear on screen before
    // sizes and pictures are compared.
    void init()
    {
        m_env = std::make_unique<EditorTestEnv>();
        m_dm = std::make_unique<TDatabasesDM>();
        // The two lists are parallel: the record at an index belongs to the ID at the same index.
        m_dm->categories.ids = {QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30")};
        m_dm->categories.records = {{QStringLiteral("Work"), 0x3030E0},
                                    {QStringLiteral("Family"), 0x40C040},
                                    {QStringLiteral("Travel"), 0xE0A040}};
        widgets::RootLookAndFeel() = {QStringLiteral("Office2007Blue"), false};
        m_window = std::make_unique<TMainFrm>();
        m_dm->Host = m_window.get();
        m_window->resize(1100, 720);
        m_window->WindowBars->SetWindowColor(false);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        // The window goes first, while the module and the environment still exist. The look is
        // global, so it is reset for the next test.
        m_window.reset();
        m_dm.reset();
        m_env.reset();
        widgets::RootLookAndFeel() = {};
    }

    // Each page button is as wide as its icon and caption need, the next one
    // follows at once; a longer caption pushes the ones to its right.
    void pageButtonsFitTheirCaptions()
    {
        TMainFrm &w = *m_window;
        const QList<widgets::PaintBox *> buttons = {w.PBTextButton, w.PBAttachmentsButton, w.PBVoiceButton};
        const QList<widgets::PictureBox *> images = {w.ImTextButton, w.ImAttachmentsButton, w.ImVoiceButton};
        const QFontMetrics metrics = w.CategoriesImage->fontMetrics();
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(buttons.at(i)->width(), PageButtonWidth(metrics, buttons.at(i)->Hint));
            QCOMPARE(images.at(i)->geometry(), buttons.at(i)->geometry());
            QCOMPARE(images.at(i)->Picture().size(), images.at(i)->size());
            // QRect::right() is the last column inside, so + 1 puts the next button right against
            // it.
            if (i > 0)
                QCOMPARE(buttons.at(i)->x(), buttons.at(i - 1)->geometry().right() + 1);
        }
        const int voiceX = w.PBVoiceButton->x();
        const QString longer = QStringLiteral("Attachments (12)");
        w.PBAttachmentsButton->Hint = longer;
        w.PBAttachmentsButton->update();
        // Icon and margins stay the same, so the neighbour moves by the difference in text width
        // alone. The move need not have happened when update() returns, hence the polling compare
        // below.
        const int grown = metrics.horizontalAdvance(longer) - metrics.horizontalAdvance(QStringLiteral("Attachments"));
        QTRY_COMPARE(w.PBVoiceButton->x(), voiceX + grown);
        QCOMPARE(w.ImVoiceButton->x(), w.PBVoiceButton->x());
        // The page control must stay wide enough for the three page buttons, the four record
        // buttons and 20 pixels more.
        QCOMPARE(w.entryPageControl->minimumWidth(),
                 w.ImVoiceButton->x() + w.ImVoiceButton->width() + 4 * w.cxButtonFirst->width() + 20);
    }

    // A click selects the page; hover marks a button at rest hot in skin style only.
    void pageButtonsSwitchPages()
    {
        TMainFrm &w = *m_window;
        auto tags = [&w] { return QList<int>{w.ImTextButton->Tag, w.ImAttachmentsButton->Tag, w.ImVoiceButton->Tag}; };
        QCOMPARE(tags(), (QList<int>{1, 0, 0}));
        QCOMPARE(w.entryPageControl->currentIndex(), 0);
        QTest::mouseClick(w.PBVoiceButton, Qt::LeftButton, {}, w.PBVoiceButton->rect().center());
        QCOMPARE(w.entryPageControl->currentWidget(), w.voiceTabSheet);
        QCOMPARE(tags(), (QList<int>{0, 0, 1}));
        const QImage selected = w.ImVoiceButton->Picture();
        QTest::mouseClick(w.PBVoiceButton, Qt::LeftButton, {}, w.PBVoiceButton->rect().center());
        QCOMPARE(tags(), (QList<int>{0, 0, 1}));

        // The handlers are called directly, so the result does not depend on where the mouse
        // pointer is.
        w.PBTextButtonMouseEnter(w.PBAttachmentsButton);
        QCOMPARE(w.ImAttachmentsButton->Tag, 2);
        QVERIFY(w.ImAttachmentsButton->Picture() != selected);
        // Hover turns 0 into 2 but must leave the selected button's 1 alone.
        w.PBTextButtonMouseEnter(w.PBVoiceButton);
        QCOMPARE(w.ImVoiceButton->Tag, 1);
        w.PBTextButtonMouseLeave(w.PBAttachmentsButton);
        QCOMPARE(w.ImAttachmentsButton->Tag, 0);
        w.PBTextButtonClick(w.PBAttachmentsButton);
        QCOMPARE(tags(), (QList<int>{0, 1, 0}));
        QCOMPARE(w.entryPageControl->currentIndex(), 1);

        widgets::RootLookAndFeel().NativeStyle = true;
        w.PBTextButtonMouseEnter(w.PBTextButton);
        QCOMPARE(w.ImTextButton->Tag, 0);
    }

    // The strip follows the open entry's categories, also through the data
    // module's refresh, and keeps the size of its control.
    void categoryStripFollowsTheEntry()
    {
        TMainFrm &w = *m_window;
        w.EntryCategories = {QStringLiteral("30"), QStringLiteral("10")};
        m_dm->RedrawEntryCategories();
        const QImage strip = w.CategoriesImage->Picture();
        QCOMPARE(strip.size(), w.CategoriesImage->size());
        // Two categories split the strip in halves. They are sampled at their middles, three rows
        // up from the bottom, to stay clear of the names. Setting the alpha byte makes a pixel
        // comparable with QColor::rgb(), which is opaque.
        const int half = strip.width() / 2;
        // Common order: Work before Travel.
        QCOMPARE(strip.pixel(half / 2, strip.height() - 3) | 0xFF000000, vcl::ToQColor(0x3030E0).rgb());
        QCOMPARE(strip.pixel(half + half / 2, strip.height() - 3) | 0xFF000000, vcl::ToQColor(0xE0A040).rgb());

        // Dropping the last and the first record leaves just "20", which the entry does not have,
        // so the strip shows its hint on white. IDs and records are removed in step to stay
        // aligned.
        m_dm->categories.records.removeLast();
        m_dm->categories.ids.removeLast();
        m_dm->categories.records.removeFirst();
        m_dm->categories.ids.removeFirst();
        m_dm->RedrawEntryCategories();
        QCOMPARE(w.CategoriesImage->Picture().pixel(3, strip.height() / 2), qRgb(255, 255, 255));

        w.resize(900, 720);
        QTRY_COMPARE(w.CategoriesImage->Picture().size(), w.CategoriesImage->size());
    }

    // The pin sits in the caption strip; clicking it hides the panel, turns
    // the pin and repaints the category strip.
    void pinButtonSwitchesAutoHide()
    {
        TMainFrm &w = *m_window;
        TNavigationPanel *nav = w.NavigationPanel;
        QCOMPARE(nav->MyDrawPanelButton->parentWidget(), static_cast<QWidget *>(nav->captionPaintBox));
        QCOMPARE(nav->MyDrawPanelButton->geometry(), NavPanePinButtonRect(nav->captionPaintBox->size(), false));
        QCOMPARE(nav->MyDrawPanelButton->y(), 5);
        const QImage upright = nav->MyDrawPanelButton->grab().toImage();
        // Set without a repaint, so the picture taken next is still the old one, and the change
        // after the click shows that the click repainted the strip.
        w.EntryCategories = {QStringLiteral("20")};
        const QImage before = w.CategoriesImage->Picture();
        nav->MyDrawPanelButton->click();
        QVERIFY(nav->AutoHides());
        QVERIFY(w.CategoriesImage->Picture() != before);
        QVERIFY(nav->MyDrawPanelButton->grab().toImage() != upright);
        // A wider strip keeps the pin at its right end.
        nav->MyDrawPanelButtonClick();
        // The position is compared straight after the resize, with no wait, so the pin has to be
        // moved while the resize is handled.
        nav->captionPaintBox->resize(nav->captionPaintBox->width() + 40, nav->captionPaintBox->height());
        QCOMPARE(nav->MyDrawPanelButton->geometry(), NavPanePinButtonRect(nav->captionPaintBox->size(), false));
    }

    // The record buttons carry the navigator glyphs and run the record commands.
    void recordButtons()
    {
        TMainFrm &w = *m_window;
        for (QToolButton *button : {w.cxButtonFirst, w.cxButtonPrev, w.cxButtonNext, w.cxButtonLast})
            QVERIFY(!button->icon().isNull());
        QVERIFY(w.cxButtonFirst->icon().pixmap(16).toImage() != w.cxButtonLast->icon().pixmap(16).toImage());
        QAction *next = w.Command(QStringLiteral("cxButtonNext"));
        // click() does nothing on a disabled button, so the action is enabled first; the button
        // takes its enabled state from the action.
        next->setEnabled(true);
        QVERIFY(w.cxButtonNext->isEnabled());
        QSignalSpy triggered(next, &QAction::triggered);
        w.cxButtonNext->click();
        QCOMPARE(triggered.count(), 1);
        next->setEnabled(false);
        QVERIFY(!w.cxButtonNext->isEnabled());
    }

    // The status line reads the window's recording state and the selected recording.
    void statusLineState()
    {
        TMainFrm &w = *m_window;
        QListWidget *recordings = w.recordingsListView;
        recordings->addItems({QStringLiteral("morning.ogg"), QStringLiteral("evening.ogg")});
        QCOMPARE(MediaStatusText(w.CurrentMediaStatus()), QStringLiteral("File:"));
        recordings->setCurrentRow(1);
        QCOMPARE(MediaStatusText(w.CurrentMediaStatus()), QStringLiteral("File: evening.ogg"));
        // Recording hides the file name although a recording is still selected.
        w.IsRecording = true;
        w.VoicePage->RecordTimerTag = 3;
        QCOMPARE(MediaStatusText(w.CurrentMediaStatus()), QStringLiteral("Recording..."));
    }

    // Pictures of the window for the record: a skin, the native style, the voice page.
    void screenshots()
    {
        const QByteArray bin = qgetenv("QUILLORA_BIN_DIR");
        // Without the variable the test is skipped; with it, the pictures go into a screenshots
        // folder next to the given one.
        if (bin.isEmpty())
            QSKIP("QUILLORA_BIN_DIR is not set");
        const QString folder = QDir(QString::fromLocal8Bit(bin)).absoluteFilePath(QStringLiteral("../screenshots"));
        QVERIFY(QDir().mkpath(folder));
        TMainFrm &w = *m_window;
        w.EntryDate = QDateTime(QDate(2026, 12, 15), QTime());
        w.EntryCategories = {QStringLiteral("20"), QStringLiteral("10"), QStringLiteral("30")};
        w.PaintEntryCategories();
        w.dateHeaderPaintBox->update();
        QVERIFY(w.grab().save(folder + QStringLiteral("/painted-parts-skin.png")));

        widgets::RootLookAndFeel().NativeStyle = true;
        w.WindowBars->SetWindowColor(false);
        w.NavigationPanel->todayPaintBox->update();
        QVERIFY(w.grab().save(folder + QStringLiteral("/painted-parts-native.png")));

        // Assigning both fields also ends native style, which would otherwise outrank the skin
        // name.
        widgets::RootLookAndFeel() = {QStringLiteral("Sharp"), false};
        w.WindowBars->SetWindowColor(false);
        w.EntryCategories.clear();
        w.PaintEntryCategories();
        w.IsRecording = true;
        w.VoicePage->RecordTimerTag = 3;
        w.VoicePage->MediaElapsedMs = 65000;
        w.PBTextButtonClick(w.PBVoiceButton);
        QVERIFY(w.grab().save(folder + QStringLiteral("/painted-parts-voice-sharp.png")));
    }

private:
    // Declared in the order of creation; members are destroyed backwards, so the window would go
    // first here too.
    std::unique_ptr<EditorTestEnv> m_env;
    std::unique_ptr<TDatabasesDM> m_dm;
    std::unique_ptr<TMainFrm> m_window;
};

QTEST_MAIN(TestPaintedParts)
#include "tst_paintedparts.moc"
