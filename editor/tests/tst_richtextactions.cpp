/*
 * Exercises the shared editing module without the application around it: the settings it loads,
 * the captions, hints and shortcuts of its actions, how their state follows the focused editor,
 * and its helpers for styles, links, sizes, spelling and colour swatches. Tests that need a module
 * create their own, and those about editing bind editors to it before triggering actions or
 * calling it, so no module state passes from one test to the next. The storage mode source, the
 * desktop opener and the prompts are set for the whole process instead, so the test that replaces
 * them also puts them back.
 */
#include "editor/RichTextActions.h"
#include "platform/richtext/RichEditor.h"
#include "platform/shell/ShellOpen.h"
#include "platform/spell/SpellChecker.h"
#include "settings/DialogSettings.h"
#include "settings/PrintSettings.h"
#include "settings/Registry_functions.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>

#include <memory>

using richtext::RichEditor;

// The shared editing actions: their list, and the state that follows the
// focused editor among the windows.
class TestRichTextActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The module's creation takes the search request, the page setup and the
    // table type from the store; the current texts start empty.
    void creationLoadsTheStoredGroups_data()
    {
        QTest::addColumn<bool>("useRegistry");
        QTest::newRow("registry") << true;
        QTest::newRow("portable") << false;
    }
    void creationLoadsTheStoredGroups()
    {
        QFETCH(bool, useRegistry);
        const TestProfile profile(TestProfile::ProgramFolder::Bin);
        // The module asks this source which store to read. It must agree with the flag given to
        // the Save functions below, or the module would look in the other store.
        SetStorageModeSource([useRegistry] { return useRegistry; });
        settings::SearchSettings search;
        search.WholeWords = true;
        search.AllFolders = true;
        search.SearchHistory = {QStringLiteral("rain"), QStringLiteral("sun")};
        search.ReplaceHistory = {QStringLiteral("snow")};
        SaveSearchSettings(useRegistry, search);
        settings::PrintSettings print;
        print.LeftMargin = 35;
        print.HeaderText = QStringLiteral("&p of &P");
        print.FooterAlignment = QStringLiteral("Left");
        print.HeaderOnFirstPage = false;
        print.HeaderFont.name = QStringLiteral("Serif");
        print.HeaderFont.size = 14;
        SavePrintSettings(useRegistry, print);
        SaveDefaultTableType(useRegistry, 2);

        TRichTextActionsDM dm;
        // Left in place on purpose before the call, so that the empty text checked below has to
        // come from DataModuleCreate.
        dm.FindText = QStringLiteral("left over");
        dm.DataModuleCreate(nullptr);
        // Reset before the first comparison, because a failing QCOMPARE leaves the function at
        // once and the source would stay set for later tests.
        SetStorageModeSource({});
        QCOMPARE(dm.SearchHistory, search.SearchHistory);
        QCOMPARE(dm.ReplaceHistory, search.ReplaceHistory);
        // Two of the four flags were saved as true and two left alone, so a mix-up between them
        // would show.
        QVERIFY(dm.WholeWords && dm.AllFolders && !dm.CaseSensitive && !dm.RegularExpressions);
        QVERIFY(dm.FindText.isEmpty());
        QCOMPARE(dm.PageMargins.Left, 35);
        // The top margin was not set above, nor was the footer text further down: these check that
        // defaults come through next to stored values.
        QCOMPARE(dm.PageMargins.Top, 20);
        QCOMPARE(dm.HeaderText, QStringLiteral("&p of &P"));
        QCOMPARE(dm.FooterAlignment, QStringLiteral("Left"));
        QVERIFY(!dm.HeaderOnFirstPage);
        QCOMPARE(dm.HeaderFont.name, QStringLiteral("Serif"));
        QCOMPARE(dm.HeaderFont.size, 14);
        QCOMPARE(dm.FooterText, QStringLiteral("&d"));
        QCOMPARE(dm.DefaultTableType, 2);
    }
    void actionListGivesCaptionsHintsAndShortcuts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("shortcut");
        QTest::newRow("plain") << "rvActionFontBold1"
                               << "&Bold"
                               << "Bold"
                               << "Ctrl+B";
        QTest::newRow("ellipsis") << "rvActionInsertPicture1"
                                  << "&Picture..."
                                  << "Picture"
                                  << "Ctrl+Shift+I";
        // The caption keeps its leading blank while the hint has none, so the two texts are not
        // simply derived from each other by dropping "&".
        QTest::newRow("leading blank") << "rvActionTableCellVAlignTop1"
                                       << " Align &Top"
                                       << "Align Top"
                                       << "";
        QTest::newRow("no hint") << "ActionRulerLeft1"
                                 << "Left align"
                                 << ""
                                 << "";
        QTest::newRow("page break") << "rvActionInsertPageBreak1"
                                    << "&Insert Page Break"
                                    << "Insert Page Break"
                                    << "Ctrl+Return";
    }
    void actionListGivesCaptionsHintsAndShortcuts()
    {
        QFETCH(QString, name);
        TRichTextActionsDM dm;
        // Changes whenever an action is added or removed, together with the count of translated
        // captions in tst_retranslation.cpp.
        QCOMPARE(dm.RVEActionList.size(), 87);
        QAction *action = dm.Action(name);
        QVERIFY(action);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(QString, shortcut);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->statusTip(), hint);
        // An empty text gives an empty key sequence, which equals that of an action without a
        // shortcut.
        QCOMPARE(action->shortcut(), QKeySequence(shortcut));
    }

    void formatPainterHasItsSecondShortcut()
    {
        TRichTextActionsDM dm;
        // The order counts in this comparison: the first sequence is the primary one, which
        // shortcut() returns and menus show.
        const QList<QKeySequence> keys = dm.Action(QStringLiteral("rvActionFormatPainter1"))->shortcuts();
        QCOMPARE(keys,
                 (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Shift+C")),
                                      QKeySequence(QStringLiteral("Shift+Ctrl+V"))}));
    }

    // Two windows with a bound editor each: the actions follow the one that
    // has the focus, and dialog actions stay off until a dialog is there.
    void stateFollowsTheFocusedEditor()
    {
        // Declared before the windows, so it is destroyed after them and outlives the editors
        // bound to it.
        TRichTextActionsDM dm;
        // Hands over the window together with a plain pointer to its editor. The editor is the
        // window's child, so the pointer is good only while the window is kept.
        auto makeWindow = [&dm](const QString &text) {
            auto window = std::make_unique<QWidget>();
            auto *layout = new QVBoxLayout(window.get());
            auto *editor = new RichEditor(window.get());
            layout->addWidget(editor);
            editor->setPlainText(text);
            dm.BindEditor(editor, TEditorWindowControls{});
            window->show();
            return std::pair{std::move(window), editor};
        };
        auto [first, entry] = makeWindow(QStringLiteral("hello world"));
        auto [second, report] = makeWindow(QStringLiteral("report"));
        // A read-only editor separates the actions: those that change text must go off, while
        // Select All stays on.
        report->setReadOnly(true);

        // Selects positions 0 to 5, the word "hello", so that Bold has text to work on and Cut has
        // something to cut.
        QTextCursor selection = entry->textCursor();
        selection.setPosition(0);
        selection.setPosition(5, QTextCursor::KeepAnchor);
        entry->setTextCursor(selection);
        // Names the target directly, since neither window has been given the focus yet when Bold
        // is triggered.
        dm.SetTargetEditor(entry);
        dm.Action(QStringLiteral("rvActionFontBold1"))->trigger();

        // An editor gets the focus only in an active window, and both changes arrive as events.
        // QTRY_COMPARE keeps the event loop running until the module has followed or the time is
        // up.
        QApplication::setActiveWindow(second.get());
        report->setFocus();
        QTRY_COMPARE(dm.TargetEditor(), report);
        QVERIFY(!dm.Action(QStringLiteral("rvActionCut1"))->isEnabled());
        QVERIFY(!dm.Action(QStringLiteral("rvActionFontBold1"))->isEnabled());
        // The bold state belongs to the other editor's text and must not be carried over.
        QVERIFY(!dm.Action(QStringLiteral("rvActionFontBold1"))->isChecked());
        QVERIFY(dm.Action(QStringLiteral("rvActionSelectAll1"))->isEnabled());

        QApplication::setActiveWindow(first.get());
        entry->setFocus();
        QTRY_COMPARE(dm.TargetEditor(), entry);
        // The selection in this editor outlasted the change of focus, so Cut and the bold state
        // come back with it.
        QVERIFY(dm.Action(QStringLiteral("rvActionCut1"))->isEnabled());
        QVERIFY(dm.Action(QStringLiteral("rvActionFontBold1"))->isChecked());
        QVERIFY(!dm.Action(QStringLiteral("rvActionTableInsertRowsBelow1"))->isEnabled());
        // The module brings its own Paragraph dialog; without it the command is off.
        QVERIFY(dm.Action(QStringLiteral("rvActionParagraph1"))->isEnabled());
        dm.SetDialogOpener(QStringLiteral("rvActionParagraph1"), {});
        QVERIFY(!dm.Action(QStringLiteral("rvActionParagraph1"))->isEnabled());

        // The caret ends up inside the new table, which turns the table commands on without the
        // test asking for an update.
        dm.InsertDefaultTable(entry, 2, 2, 0, 0);
        QVERIFY(entry->isInTable());
        QVERIFY(dm.Action(QStringLiteral("rvActionTableInsertRowsBelow1"))->isEnabled());
        QVERIFY(dm.Action(QStringLiteral("rvActionCellColor1"))->isEnabled());

        // The opener does nothing and is not run here; its presence alone turns the command on.
        dm.SetDialogOpener(QStringLiteral("rvActionParagraph1"), [](RichEditor *, QAction *) {});
        QVERIFY(dm.Action(QStringLiteral("rvActionParagraph1"))->isEnabled());
    }

    // Applying a format twice adds a style once; the same colour again adds none.
    void conversionsReuseEqualStyles()
    {
        TRichTextActionsDM dm;
        RichEditor editor;
        editor.setPlainText(QStringLiteral("one two"));
        // A TColor holds red in its lowest byte, so 0x0000FF is red and appears below as
        // QColor(255, 0, 0).
        vcl::TColor button = 0x0000FF;
        TEditorWindowControls controls;
        // Reads the variable at each call, so a later assignment to button is what the module sees
        // as the window's current colour.
        controls.TextColor = [&button] { return button; };
        dm.BindEditor(&editor, controls);
        editor.selectAll();
        const int before = editor.styles().textStyles.count();
        dm.ApplyTextColor(&editor, button);
        dm.ApplyTextColor(&editor, button);
        // The first call adds the red style and the second finds it, which makes one new style and
        // not two.
        QCOMPARE(editor.styles().textStyles.count(), before + 1);
        QCOMPARE(editor.textCursor().charFormat().foreground().color(), QColor(255, 0, 0));
        // Going back to the window text colour needs no new style either, as the text had an equal
        // one before it was made red; the count stays at before + 1.
        button = vcl::clWindowText;
        dm.ApplyTextColor(&editor, button);
        QCOMPARE(editor.styles().textStyles.count(), before + 1);
    }

    // A link clicked in an entry goes through the desktop helper: a web
    // address opens, a script link never does, a local file asks first.
    void clickedLinksGoThroughTheOpenHelper()
    {
        QList<QUrl> opened;
        QStringList asked;
        QStringList refused;
        // Takes the place of the desktop, so that nothing is really opened; returning true reports
        // success.
        shell::SetDesktopOpenerForTesting([&](const QUrl &url) {
            opened.append(url);
            return true;
        });
        // The first prompt answers no, so the local file is asked about but must not appear among
        // the opened addresses. The second only notes what was refused.
        shell::SetOpenPrompts({[&](const QString &target) {
                                   asked.append(target);
                                   return false;
                               },
                               [&](const QString &target, const QString &) { refused.append(target); }});
        TRichTextActionsDM dm;
        RichEditor editor;
        dm.BindEditor(&editor, TEditorWindowControls{});
        // Emitting the signal stands for a click, so the test needs neither a visible window nor a
        // link in the text.
        Q_EMIT editor.jumped(QStringLiteral("https://example.org/"), {});
        Q_EMIT editor.jumped(QStringLiteral("javascript:alert(1)"), {});
        Q_EMIT editor.jumped(QStringLiteral("/home/anna/My notes.txt"), {});
        // Both hooks refer to local lists, so they are removed before the checks, which may leave
        // the function early.
        shell::SetDesktopOpenerForTesting({});
        shell::SetOpenPrompts({});
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/"))});
        QCOMPARE(refused, QStringList{QStringLiteral("javascript:alert(1)")});
        QCOMPARE(asked, QStringList{QStringLiteral("/home/anna/My notes.txt")});
    }

    void sizeTextAndWebAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("target");
        QTest::newRow("number") << "14" << 14 << "";
        // Text that is not a number gives 10, which is why the address rows expect that size as
        // well.
        QTest::newRow("letters") << "abc" << 10 << "";
        QTest::newRow("www") << "www.example.com" << 10 << "http://www.example.com";
        QTest::newRow("scheme") << "https://example.org/a" << 10 << "https://example.org/a";
        QTest::newRow("mail") << "anna@example.com" << 10 << "mailto:anna@example.com";
        QTest::newRow("bare word") << "example.com" << 10 << "";
    }
    void sizeTextAndWebAddresses()
    {
        QFETCH(QString, text);
        QFETCH(int, size);
        QFETCH(QString, target);
        QCOMPARE(TRichTextActionsDM::SizeFromText(text), size);
        QCOMPARE(TRichTextActionsDM::WebAddressTarget(text), target);
    }

    void liveSpellingSkipsWhatTheOptionsSay_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("misspelled");
        QTest::newRow("unknown") << "qwxzv" << true;
        QTest::newRow("address") << "www.example.com" << false;
        QTest::newRow("mail") << "anna@example.com" << false;
        QTest::newRow("digits") << "qw2x" << false;
        // The same letters as in the first row, so the capitals alone make the difference.
        QTest::newRow("capitals") << "QWXZV" << false;
    }
    void liveSpellingSkipsWhatTheOptionsSay()
    {
        QFETCH(QString, word);
        QFETCH(bool, misspelled);
        spell::SpellChecker checker;
        QCOMPARE(TRichTextActionsDM::IsMisspelled(checker, word), misspelled);
    }

    // The strip covers the bottom four rows across the whole icon.
    void colorSwatchCoversTheBottomRows()
    {
        QAction button;
        TRichTextActionsDM::PaintColorSwatch(&button, 0x0000FF);
        const QImage image = button.icon().pixmap(16, 16).toImage();
        // Columns 0 and 15 are the two edges of the 16 pixel icon. Rows 12 and 15 are the first
        // and last of the strip, 15 - 12 + 1 = 4 rows, and row 11 just above must not have its
        // colour.
        for (int x : {0, 15}) {
            QCOMPARE(image.pixelColor(x, 12), QColor(255, 0, 0));
            QCOMPARE(image.pixelColor(x, 15), QColor(255, 0, 0));
            QVERIFY(image.pixelColor(x, 11) != QColor(255, 0, 0));
        }
    }
};

// Supplies main with the QApplication that the editors and icons need. The moc file is included
// below it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestRichTextActions)
#include "tst_richtextactions.moc"
