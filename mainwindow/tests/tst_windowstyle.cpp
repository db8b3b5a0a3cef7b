#include "EditorTestEnv.h"
#include "editor/RichTextActions.h"
#include "mainwindow/EntryEditorPage.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/NavigationPanel.h"
#include "mainwindow/WindowStyle.h"
#include "platform/richtext/Picture.h"
#include "platform/richtext/RichEditor.h"
#include "platform/spell/SpellChecker.h"
#include "platform/vcl/ProgramDir.h"
#include "shell/PopupMenuControlsForm.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDir>
#include <QFontComboBox>
#include <QLinearGradient>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>

#include <memory>

// The switch between the classic bars and the ribbon.
class TestWindowStyle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<EditorTestEnv>();
        m_dm = m_env->dm.get();
        m_panels = m_env->panels.get();
        m_window = std::make_unique<TMainFrm>();
        m_window->resize(1100, 720);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        m_window.reset();
        m_env.reset();
    }

    // The ribbon hides the menu and every toolbar; back in the classic style
    // the toolbars the user had hidden stay hidden; the caption never changes.
    void switchKeepsCaptionAndBarVisibility()
    {
        TWindowBars *bars = m_window->WindowBars;
        m_window->setWindowTitle(QStringLiteral("My diary - Quillora"));
        QToolBar *hidden = bars->Bars.at(2);
        hidden->hide();

        bars->dxBarButtonRibbon->trigger();
        QVERIFY(!bars->IsClassic());
        QVERIFY(bars->dxBarLargeButtonRibbon->isChecked());
        QVERIFY(!m_window->menuBar()->isVisible());
        for (QToolBar *bar : std::as_const(bars->Bars))
            QVERIFY2(!bar->isVisible(), qPrintable(bar->objectName()));
        QVERIFY(bars->ribbonHostToolBar->isVisible());
        QCOMPARE(bars->ribbonTabWidget->currentIndex(), 0);
        QVERIFY(m_window->EntryEditorPage->cxBarEditItemFont->isVisible());
        QCOMPARE(m_window->EntryEditorPage->dxBarButtonFontColor->menu(),
                 m_window->EntryEditorPage->dxRibbonPopupMenuFontColor);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("My diary - Quillora"));
        grab(QStringLiteral("ribbon.png"));

        bars->dxBarLargeButtonStandard->trigger();
        QVERIFY(bars->IsClassic());
        QVERIFY(bars->dxBarButtonStandard->isChecked());
        QVERIFY(m_window->menuBar()->isVisible());
        QVERIFY(!bars->ribbonHostToolBar->isVisible());
        for (QToolBar *bar : std::as_const(bars->Bars))
            QCOMPARE(bar->isVisible(), bar != hidden);
        QVERIFY(m_window->EntryEditorPage->cxBarEditItemFont->isVisible());
        QCOMPARE(m_window->EntryEditorPage->dxBarButtonFontColor->menu(),
                 m_window->EntryEditorPage->dxBarPopupMenuFontColor);
        QCOMPARE(m_window->EntryEditorPage->dxBarButtonLineSpacing->menu(),
                 m_window->EntryEditorPage->dxBarPopupMenuLineSpacing);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("My diary - Quillora"));
        hidden->show();
        grab(QStringLiteral("classic.png"));
    }

    // Minimising hides the tab groups; the quick-access bar moves below.
    void ribbonMinimisesAndMovesTheQuickAccessBar()
    {
        TWindowBars *bars = m_window->WindowBars;
        bars->dxBarButtonRibbon->trigger();
        const int full = bars->ribbonTabWidget->height();
        bars->dxBarLargeButtonMinimizedRibbon->trigger();
        QVERIFY(bars->RibbonMinimized());
        QVERIFY(bars->dxBarLargeButtonMinimizedRibbon->isChecked());
        QTRY_VERIFY(bars->ribbonTabWidget->height() < full);
        bars->dxBarButtonBelowRibbon->trigger();
        QTRY_VERIFY(bars->quickAccessToolBar->y() > bars->ribbonTabWidget->y());
        bars->dxBarButtonVisible->trigger();
        QVERIFY(!bars->quickAccessToolBar->isVisible());
        QVERIFY(!bars->dxBarButtonAboveRibbon->isEnabled());
    }

    // The rights code reaches the editor by name and makes it read-only;
    // the editing commands follow.
    void editorIsReachedByNameForRights()
    {
        QObject *control = m_window->FindControl(QStringLiteral("cxRichViewEdit1"));
        QCOMPARE(control, static_cast<QObject *>(m_window->entryEditor));
        m_dm->SetTargetEditor(m_window->entryEditor);
        QVERIFY(m_window->EntryEditorPage->BarItem(QStringLiteral("dxBarButtonBold"))->isEnabled());
        QVERIFY(control->setProperty("readOnly", true));
        QVERIFY(!m_window->EntryEditorPage->BarItem(QStringLiteral("dxBarButtonBold"))->isEnabled());
    }

    // The date text selects today; the rest of the box folds the calendar.
    void todayBoxSelectsTodayOrFoldsTheCalendar()
    {
        TNavigationPanel *nav = m_window->NavigationPanel;
        QWidget *box = nav->todayPaintBox;
        const QRect text = nav->TodayTextRect();
        QVERIFY(text.width() > 0);
        m_window->navigatorCalendar->setSelectedDate(QDate::currentDate().addDays(-40));
        nav->PaintBox2Click(QPoint(box->width() - 3, box->height() / 2));
        QVERIFY(!m_window->navigatorCalendar->isVisible());
        nav->PaintBox2Click(QPoint(box->width() - 3, box->height() / 2));
        QVERIFY(m_window->navigatorCalendar->isVisible());
        nav->PaintBox2Click(text.center());
        QCOMPARE(nav->TodayTag, 1);
        QCOMPARE(m_window->navigatorCalendar->selectedDate(), QDate::currentDate());
        QCOMPARE(m_window->SelectedDate, QDate::currentDate());
    }

    // Docking at the right and back keeps the panel's width; the pin hides it.
    void panelDocksLeftOrRightAndHides()
    {
        TNavigationPanel *nav = m_window->NavigationPanel;
        auto *site = qobject_cast<QSplitter *>(m_window->centralWidget());
        QVERIFY(site);
        QWidget *panel = m_window->dxTreeDiary->parentWidget();
        const int width = panel->width();
        nav->dxBarButtonRightAlign->trigger();
        QVERIFY(!nav->DockedLeft());
        QCOMPARE(site->widget(site->count() - 1), panel);
        QTRY_COMPARE(panel->width(), width);
        nav->dxBarButtonLeftAlign->trigger();
        QVERIFY(nav->DockedLeft());
        QTRY_COMPARE(panel->width(), width);

        nav->MyDrawPanelButton->click();
        QVERIFY(nav->AutoHides());
        QVERIFY(nav->dxBarButtonFloatingPanel->isChecked());
        QVERIFY(!panel->isVisible());
        nav->dxBarButtonFloatingPanel->trigger();
        QVERIFY(panel->isVisible());

        // The main area never gets narrower than 300 pixels.
        site->setSizes({site->width() - 50, 50});
        QTRY_VERIFY(m_window->EntryEditorPage->width() >= TNavigationPanel::MainAreaMinimum - 20);
        QVERIFY(panel->width() >= m_window->navigatorCalendar->minimumSizeHint().width());
    }

private:
    // With QUILLORA_SCREENSHOTS set, a sample entry is written and the
    // window saved there as a picture.
    void grab(const QString &name)
    {
        const QString folder = qEnvironmentVariable("QUILLORA_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        fillSample();
        QTest::qWait(50);
        QDir().mkpath(folder);
        QVERIFY(m_window->grab().save(folder + QLatin1Char('/') + name));
    }

    void fillSample()
    {
        richtext::RichEditor *editor = m_window->entryEditor;
        TEntryEditorPage *page = m_window->EntryEditorPage;
        editor->clear();
        editor->setFocus();
        m_dm->SetTargetEditor(editor);
        auto run = [this](const char *name) { m_dm->Action(QLatin1String(name))->trigger(); };
        auto typed = [editor](const QString &text) { QTest::keyClicks(editor, text); };
        run("rvActionAlignCenter1");
        page->dxBarComboSize->setCurrentText(QStringLiteral("16"));
        page->dxBarComboSizeChange();
        run("rvActionFontBold1");
        typed(QStringLiteral("A walk by the river"));
        QTest::keyClick(editor, Qt::Key_Return);
        run("rvActionFontBold1");
        page->dxBarComboSize->setCurrentText(QStringLiteral("10"));
        page->dxBarComboSizeChange();
        run("rvActionAlignLeft1");
        typed(QStringLiteral("The morning was "));
        run("rvActionFontItalic1");
        typed(QStringLiteral("cold and bright"));
        run("rvActionFontItalic1");
        typed(QStringLiteral(", the water "));
        TEntryEditorPage::SetColorTag(page->dxBarButtonFontColor, 0x2020C0);
        m_dm->ApplyTextColor(editor, 0x2020C0, page->dxBarButtonFontColor);
        typed(QStringLiteral("loud"));
        TEntryEditorPage::SetColorTag(page->dxBarButtonFontColor, vcl::clWindowText);
        m_dm->ApplyTextColor(editor, vcl::clWindowText, page->dxBarButtonFontColor);
        typed(QStringLiteral(" after the rain. Notes at www.example.com"));
        QTest::keyClick(editor, Qt::Key_Return);
        run("rvActionParaBullets1");
        typed(QStringLiteral("herons near the bridge"));
        QTest::keyClick(editor, Qt::Key_Return);
        typed(QStringLiteral("a speling mistake"));
        QTest::keyClick(editor, Qt::Key_Return);
        run("rvActionParaBullets1");
        m_dm->InsertDefaultTable(editor, 3, 2, 0, 0);
        typed(QStringLiteral("Time"));
        QImage image(120, 60, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 120, 60);
        gradient.setColorAt(0, QColor(80, 140, 220));
        gradient.setColorAt(1, QColor(250, 220, 120));
        painter.fillRect(image.rect(), gradient);
        painter.end();
        QTextCursor end = editor->textCursor();
        end.movePosition(QTextCursor::End);
        editor->setTextCursor(end);
        editor->insertPicture(richtext::Picture::fromImage(image));
        spell::SpellChecker *checker = page->entrySpellChecker;
        const QString dictionaries = qEnvironmentVariable("QUILLORA_BIN_DIR") + QStringLiteral("/Dictionaries/en_US");
        checker->loadDictionary(checker->addHunspellDictionary(dictionaries + QStringLiteral(".aff"),
                                                               dictionaries + QStringLiteral(".dic"), 1033, true));
        m_dm->StartLiveSpelling(editor);
    }

    std::unique_ptr<EditorTestEnv> m_env;
    TRichTextActionsDM *m_dm = nullptr;
    TPopupMenuControlsFrm *m_panels = nullptr;
    std::unique_ptr<TMainFrm> m_window;
};

QTEST_MAIN(TestWindowStyle)
#include "tst_windowstyle.moc"
