// The entry editor page inside the main window as the program starts it:
// what every showing does to it, the ruler's translated hints, and the
// spelling and autocorrect switches and the emoticon panel taking effect.

#include "database/Databases.h"
#include "database/ui/InstallDatabaseUi.h"
#include "editor/RichTextActions.h"
#include "mainwindow/EntryEditorPage.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/WindowStyle.h"
#include "platform/richtext/RichEditor.h"
#include "platform/richtext/TextDocument.h"
#include "platform/spell/SpellChecker.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/OptionsForm.h"
#include "settings/SettingsGroup.h"
#include "settings/SmallGroups.h"
#include "settings/SpellSettings.h"
#include "shell/PopupMenuControlsForm.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QHelpEvent>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QSplitter>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include <functional>

using richtext::RichEditor;

// Runs the main window with its data module and forms in a temporary program folder and checks
// what the entry editor page then shows, corrects and stores. A test first writes the files it
// needs (settings, language, dictionaries), since startRun reads them; it then builds the forms,
// calls showWindow and works the page through its actions and key presses. Dialogs opened on the
// way are modal and hold up the code that opens them, so their answers are queued beforehand with
// whenModal or setOnlySwitch. The forms are reached through global pointers, which cleanup deletes
// after each test so that the next one starts anew.
class TestEditorPageInWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so a row never
    // sees files or settings left by the row before it. The forms are not built here, because many
    // tests must first put files into the new folder.
    void init()
    {
        m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        m_dir->linkFirebirdClient();
    }

    // The forms go in the reverse of the order in which startRun makes them, so a form is gone
    // before the ones created ahead of it. The folder is released last, while nothing built on it
    // is left.
    void cleanup()
    {
        delete PopupMenuControlsFrm;
        delete RichTextActionsDM;
        delete MainFrm;
        delete DatabasesDM;
        delete OptionsFrm;
        m_dir.reset();
    }

    // Each showing aligns the record buttons with the editor, gives the
    // colour buttons the editing module's colours with their swatches and
    // the menus of the window style, and puts the focus into the editor.
    void everyShowingPreparesTheEditorPage()
    {
        // The colours are set between startRun and showWindow, so the buttons can only get them
        // from the showing itself. Setting them after showWindow would leave that step untested.
        startRun();
        TEntryEditorPage *page = MainFrm->EntryEditorPage;
        RichTextActionsDM->FontColor = 0x0000FF;
        RichTextActionsDM->HighlightColor = 0x00FF00;
        RichTextActionsDM->CellColor = 0xFF0000;
        showWindow();

        QWidget *editor = page->entryRichEditor;
        // The button and the editor have different positions in their own parents, so the right
        // edge of each, the point at x = width, is mapped into the main window before the two are
        // compared.
        QCOMPARE(MainFrm->cxButtonLast->mapTo(MainFrm, QPoint(MainFrm->cxButtonLast->width(), 0)).x(),
                 editor->mapTo(MainFrm, QPoint(editor->width(), 0)).x());
        checkColors(page, {0x0000FF, 0x00FF00, 0xFF0000});
        QCOMPARE(page->dxBarButtonFontColor->menu(), page->dxRibbonPopupMenuFontColor);
        QCOMPARE(page->dxBarButtonLineSpacing->menu(), page->dxRibbonPopupMenuLineSpacing);
        // The window's own focusWidget is asked, not the application's: it names the child that
        // has the focus within this window even when the desktop has not made the window active.
        QCOMPARE(MainFrm->focusWidget(), editor);

        // Shown again from the tray after another window chose colours,
        // with the attachments page in front: the editor keeps out of the way.
        MainFrm->hide();
        // CellColor is left as it was, so the second check still expects 0xFF0000 in third place
        // while the first two colours change.
        RichTextActionsDM->FontColor = 0x008000;
        RichTextActionsDM->HighlightColor = vcl::clNone;
        MainFrm->WindowBars->dxBarButtonStandard->trigger();
        // The attachments page is brought to the front and given the focus while the window is
        // hidden. If the next showing moved the focus into the editor regardless of the page in
        // front, the last check of this test would notice.
        MainFrm->PBTextButtonClick(MainFrm->PBAttachmentsButton);
        MainFrm->attachmentsTabSheet->setFocus();
        MainFrm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainFrm));
        checkColors(page, {0x008000, vcl::clNone, 0xFF0000});
        QCOMPARE(page->dxBarButtonFontColor->menu(), page->dxBarPopupMenuFontColor);
        QVERIFY(MainFrm->focusWidget() != editor);
    }

    // The ruler's marks and margins show the hints of the loaded language,
    // and a change of language in the menu gives them the new texts.
    void rulerHintsFollowTheLanguage()
    {
        // Right margin is left out of these texts on purpose of the check below: that hint has to
        // stay in English while the others are translated.
        writeLanguage(QStringLiteral("Ruler"),
                      "[Text Editor Ruler]\nFirst Indent=Retrait 1\nLeft Indent=Retrait gauche\n"
                      "Right Indent=Retrait droit\nLeft margin=Marge gauche\n"
                      "Center aligned tab=Tab centre\n");
        // This file holds no ruler section at all. Switching to it must therefore bring back the
        // built-in English hints and not leave the French ones standing.
        writeLanguage(QStringLiteral("English"), "[Toolbars]\nFile=File\n");
        // The language is stored before startRun, so the ruler gets its first hints from the start
        // of the program and not from a later change in the menu.
        SaveLanguage(QStringLiteral("Ruler"), true);
        startRun();
        showWindow();
        TRuler *ruler = MainFrm->EntryEditorPage->entryRuler;
        // The paragraph has a left indent, a different first-line indent and one centred tab,
        // which gives the ruler separate marks to name. The caret is then set into this paragraph,
        // since the ruler's marks are those of the paragraph being edited.
        richtext::RichDocument document;
        richtext::ParaStyle para;
        para.leftIndent = 30;
        para.firstIndent = 20;
        para.tabs = {{120, richtext::TabAlign::Center, {}}};
        document.addText(QStringLiteral("a\tb"), 0, document.styles().paraStyles.append(para));
        MainFrm->EntryEditorPage->entryRichEditor->setRichDocument(document);
        MainFrm->EntryEditorPage->entryRichEditor->setCaret({{}, 0, 1});

        // Two rows of the ruler are read because the marks lie at different heights: two pixels
        // from the top the scan meets the first-line indent, two pixels from the bottom the left
        // indent, the tab and the right indent.
        QCOMPARE(hintsAlong(ruler, 2), QStringList({"Marge gauche", "Retrait 1", "Right margin"}));
        QCOMPARE(hintsAlong(ruler, ruler->height() - 2),
                 QStringList({"Marge gauche", "Retrait gauche", "Tab centre", "Retrait droit"}));
        // A tooltip event is made by hand at one pixel right of the tab's position, so no mouse
        // has to rest there. The position is given twice, in the ruler's coordinates and in those
        // of the screen, as QHelpEvent requires.
        const int tab = ruler->TabPositions().value(0);
        QHelpEvent help(QEvent::ToolTip, QPoint(tab + 1, ruler->height() - 2),
                        ruler->mapToGlobal(QPoint(tab + 1, ruler->height() - 2)));
        QCoreApplication::sendEvent(ruler, &help);
        // The tooltip may need a turn of the event loop before its text is there, so the check is
        // repeated until it holds or its time runs out.
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Tab centre"));

        const QList<QAction *> languages = MainFrm->dxBarSubItemLanguage->actions();
        // The next step triggers the first entry of the menu, so this makes sure that it is
        // English and not the language already loaded.
        QCOMPARE(languages.value(0)->text(), QStringLiteral("English"));
        languages.value(0)->trigger();
        QCOMPARE(hintsAlong(ruler, ruler->height() - 2),
                 QStringList({"Left margin", "Left Indent", "Center aligned tab", "Right Indent"}));
    }

    // A stored emoticon panel shows at its stored height at the first
    // showing; hidden and shown again it keeps the height the user gave it,
    // which the session then stores.
    void emoticonPanelKeepsItsHeight()
    {
        {
            // The inner block ends the life of this settings group before startRun opens the
            // settings, so the values are in place when the main window reads them.
            settings::SettingsGroup form(true, QStringLiteral("MainForm"));
            form.writeBool(QStringLiteral("EmotionsVisible"), true);
            form.writeInteger(QStringLiteral("EmotionsHeight"), 150);
        }
        startRun();
        showWindow();
        TEntryEditorPage *page = MainFrm->EntryEditorPage;
        QVERIFY(page->dxBarButtonEmotions->isChecked());
        QVERIFY(page->emoticonPanel->isVisible());
        // The splitter gives the panel its height only when the layout has been worked out, so the
        // height is waited for and not read once.
        QTRY_COMPARE(page->emoticonPanel->height(), 150);

        const QList<int> sizes = page->editorSplitter->sizes();
        // The two sizes are changed with their sum kept, as when a user drags the handle. With
        // sizes of 450 and 150, for example, the call passes 480 and 120, so the splitter has no
        // reason to scale them.
        page->editorSplitter->setSizes({sizes.at(0) + sizes.at(1) - 120, 120});
        page->dxBarButtonEmotions->trigger();
        QVERIFY(!page->emoticonPanel->isVisible());
        page->dxBarButtonEmotions->trigger();
        QTRY_COMPARE(page->emoticonPanel->height(), 120);
        // The panel is hidden again before the window closes. The height stored must then be the
        // remembered 120, as a hidden panel has no height of its own in the splitter.
        page->dxBarButtonEmotions->trigger();
        MainFrm->close();
        const settings::SettingsGroup form(true, QStringLiteral("MainForm"));
        // Both defaults are the opposite of what is expected, 0 for the height and true for the
        // visibility, so a value that was never written fails the test.
        QCOMPARE(form.readInteger(QStringLiteral("EmotionsHeight"), 0), 120);
        QVERIFY(!form.readBool(QStringLiteral("EmotionsVisible"), true));
    }

    // Each switch of the AutoCorrect Options and the Spelling Options, set
    // alone in its dialog and confirmed, changes what typing in the entry
    // editor does: the corrected text, or whether the word is marked.
    void switchesChangeTheEditor_data()
    {
        QTest::addColumn<bool>("autocorrect");
        // The name is the object name of the check box in the dialog. The two expectations depend
        // on the kind of row: with autocorrect they are the editor's whole text, without it the
        // word marked as misspelled, which is empty when nothing is marked.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("whenOn");
        QTest::addColumn<QString>("whenOff");
        // The texts of the autocorrect rows end in a space because a word is corrected when it is
        // ended, not while it is being typed.
        QTest::newRow("two initial capitals") << true << "CorrectInitialCaps"
                                              << "so THis "
                                              << "so This "
                                              << "so THis ";
        // The start of the text counts as the start of a sentence too, so "one" gets its capital
        // as well as "two" after the full stop.
        QTest::newRow("sentence start") << true << "CorrectSentenceCaps"
                                        << "one. two "
                                        << "One. Two "
                                        << "one. two ";
        QTest::newRow("caps lock") << true << "CorrectCapsLock"
                                   << "so tHIS "
                                   << "so This "
                                   << "so tHIS ";
        QTest::newRow("replacement list") << true << "ReplaceTextAsYouType"
                                          << "a dog "
                                          << "a cat "
                                          << "a dog ";
        QTest::newRow("checker's one suggestion") << true << "AutomaticallyUseSuggestions"
                                                  << "a goverment "
                                                  << "a government "
                                                  << "a goverment ";
        // Both expectations are the same here: the word is misspelled, but even with the switch on
        // it has to stay as typed. The row above shows the case in which the switch does replace
        // the word.
        QTest::newRow("checker unsure") << true << "AutomaticallyUseSuggestions"
                                        << "a recieve "
                                        << "a recieve "
                                        << "a recieve ";
        // From here on the rows are about the Spelling Options. The switches say what to ignore,
        // so switching one on empties the expected mark, and switching it off brings the word back
        // without its trailing space.
        QTest::newRow("words in capitals") << false << "IgnoreUpperCaseWords"
                                           << "QWXZV "
                                           << ""
                                           << "QWXZV";
        QTest::newRow("words with digits") << false << "IgnoreWordsWithNumbers"
                                           << "qwx9zv "
                                           << ""
                                           << "qwx9zv";
        QTest::newRow("mixed case") << false << "IgnoreMixedCaseWords"
                                    << "qwXzv "
                                    << ""
                                    << "qwXzv";
        // Without the space that would make them links, which are never marked.
        QTest::newRow("web addresses") << false << "IgnoreUrls"
                                       << "www.qwxzv.com"
                                       << ""
                                       << "www.qwxzv.com";
        QTest::newRow("e-mail addresses") << false << "IgnoreEmails"
                                          << "qw@xzv.com"
                                          << ""
                                          << "qw@xzv.com";
        // Only the second "so" is a repeat. The marked word is looked up near the end of the text
        // for that reason: the first one is correct in both passes.
        QTest::newRow("repeated words") << false << "IgnoreRepeatedWords"
                                        << "so so "
                                        << ""
                                        << "so";
    }
    void switchesChangeTheEditor()
    {
        QFETCH(bool, autocorrect);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, whenOn);
        QFETCH(QString, whenOff);
        // The dictionary must lie in the program's folder before startRun, which is when the
        // checker loads it. QFile::copy does not overwrite, so the copy relies on the fresh folder
        // made by init.
        const QString dictionaries = vcl::ProgramPath(QStringLiteral("Dictionaries"));
        QDir().mkpath(dictionaries);
        for (const char *file : {"/en_US.aff", "/en_US.dic"})
            QVERIFY(QFile::copy(qEnvironmentVariable("QUILLORA_BIN_DIR") + QStringLiteral("/Dictionaries")
                                    + QLatin1String(file),
                                dictionaries + QLatin1String(file)));
        startRun();
        showWindow();
        TEntryEditorPage *page = MainFrm->EntryEditorPage;
        spell::SpellChecker *checker = page->entrySpellChecker;
        // Shows that the dictionary was loaded. Without this check, a missing dictionary would
        // turn up later as a puzzling result in the rows that depend on suggestions or marks.
        QVERIFY(checker->isCorrect(QStringLiteral("government")));
        // The list is replaced as a whole, so the result of the replacement row does not depend on
        // the entries the program starts with.
        checker->AutoCorrect.Replacements = {{QStringLiteral("dog"), QStringLiteral("cat")}};
        // The button is a toggle and is triggered only when its state differs from the one wanted.
        // The spelling rows need autocorrection off, since it could change the typed word before
        // the checker judges it.
        if (page->dxBarButtonAutoCorrect->isChecked() != autocorrect)
            page->dxBarButtonAutoCorrect->trigger();
        QCOMPARE(checker->AutoCorrect.Active, autocorrect);
        QAction *options = autocorrect ? page->dxBarButtonAutoCorrectOptions : page->dxBarButtonSpellingOptions;
        RichEditor *editor = page->entryRichEditor;

        // Both passes run in the same window, first with the row's box checked and then with it
        // cleared. The second pass also shows that confirming the dialog takes the effect of the
        // first one back.
        for (const bool on : {true, false}) {
            setOnlySwitch(options, on ? box : QString());
            editor->clear();
            editor->setFocus();
            QTest::keyClicks(editor, typed);
            const QString &expected = on ? whenOn : whenOff;
            if (autocorrect)
                QCOMPARE(editor->toPlainText(), expected);
            else
                // The last word typed, which is the repeat in a row of repeats.
                QCOMPARE(editor->misspelledWordAt(int(typed.size()) - 2), expected);
        }
    }

    // Enter right after a horizontal line keeps the line: a line just
    // inserted and one of a stored entry, with either Enter key and with the
    // line at the end or before text. What is typed then stands after it.
    void horizontalLineKeys_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("textAfter");
        QTest::addColumn<int>("key");
        // The loops make 2 x 2 x 3 = 12 rows, with names such as "stored line before text, keypad
        // Enter". A key of 0 means that no Enter is pressed.
        for (const bool stored : {false, true})
            for (const bool textAfter : {false, true})
                // No key: the text is typed on the line straight away.
                for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter), 0})
                    QTest::newRow(qPrintable(QStringLiteral("%1 line%2, %3")
                                                 .arg(stored ? u"stored" : u"new", textAfter ? u" before text" : u"",
                                                      key == Qt::Key_Return ? u"Return"
                                                          : key == 0        ? u"typed on"
                                                                            : u"keypad Enter")))
                        << stored << textAfter << key;
    }
    void horizontalLineKeys()
    {
        QFETCH(bool, stored);
        QFETCH(bool, textAfter);
        QFETCH(int, key);
        startRun();
        showWindow();
        RichEditor *editor = MainFrm->EntryEditorPage->entryRichEditor;
        editor->clear();
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("before"));
        // The second paragraph is written first and the caret then goes back to the end of
        // "before". The line is inserted there, so it comes between the two texts and "later"
        // stands behind it.
        if (textAfter) {
            QTest::keyClick(editor, Qt::Key_Return);
            QTest::keyClicks(editor, QStringLiteral("later"));
            QTextCursor up = editor->textCursor();
            up.movePosition(QTextCursor::PreviousBlock);
            up.movePosition(QTextCursor::EndOfBlock);
            editor->setTextCursor(up);
        }
        editor->insertLine(QColor(), 1);
        // Counts the lines in the document the editor would hand over for storing, not in the text
        // blocks on the screen. A line kept on the screen but lost from what is stored would
        // therefore be noticed. The document is held in a local so that its items last as long as
        // the loop.
        auto lines = [editor] {
            int count = 0;
            const richtext::RichDocument document = editor->richDocument();
            for (const richtext::Item &item : document.items())
                count += item.kind == richtext::ItemKind::Break ? 1 : 0;
            return count;
        };
        QCOMPARE(lines(), 1);
        if (stored) {
            // As a stored entry comes back: its document, the caret set after the line.
            const richtext::RichDocument document = editor->richDocument();
            // Setting the document builds the text anew, so a caret from before would say nothing
            // about a stored entry. The caret is placed again below by looking for the block whose
            // format carries the line marker; the count just checked says there is one line to
            // find.
            editor->setRichDocument(document);
            QCOMPARE(lines(), 1);
            QTextCursor after(editor->document());
            for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next())
                if (block.blockFormat().boolProperty(richtext::TextProperty::LineMarker)) {
                    after.setPosition(block.position());
                    after.movePosition(QTextCursor::EndOfBlock);
                }
            editor->setTextCursor(after);
        }
        // In the rows without a key the caret is still on the line's own block, and the first
        // letter of "after" has to open a place for itself behind the line.
        if (key)
            QTest::keyClick(editor, Qt::Key(key));
        // The count is checked here and again after the typing, so a failure tells whether the
        // Enter key or the text removed or doubled the line.
        QCOMPARE(lines(), 1);
        QTest::keyClicks(editor, QStringLiteral("after"));
        QCOMPARE(lines(), 1);
        // No text stands on the line, where it would be drawn through.
        for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next())
            if (block.blockFormat().boolProperty(richtext::TextProperty::LineMarker))
                QCOMPARE(block.text(), QString());
        // The document is reduced to its texts and lines in reading order, such as before, <line>,
        // after, later. Empty text items are skipped, so an empty paragraph does not count as a
        // difference.
        QStringList order;
        const richtext::RichDocument written = editor->richDocument();
        for (const richtext::Item &item : written.items())
            if (item.kind == richtext::ItemKind::Break)
                order << QStringLiteral("<line>");
            else if (item.isText() && !item.text.isEmpty())
                order << item.text;
        QStringList expected{QStringLiteral("before"), QStringLiteral("<line>"), QStringLiteral("after")};
        if (textAfter)
            expected << QStringLiteral("later");
        QCOMPARE(order, expected);
    }

    // The Custom Dictionary window of the Spelling Options: a script of
    // steps ("select=" a word of the list, "type=" into the word box, or a
    // button), then OK or Cancel. OK stores the words sorted, Cancel leaves
    // the file as it was; what is stored is what the checker knows.
    void customDictionaryWindow_data()
    {
        // A step without an equals sign is the object name of a button, apart from "ok" and
        // "cancel"; runScript carries the steps out. The stored words are compared in the order in
        // which they stand in the file.
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("add") << QStringList{"type=qzxv", "addButton", "ok"} << QStringList{"quaxil", "qzxv", "zorbel"};
        QTest::newRow("change") << QStringList{"select=zorbel", "type=zorbe", "changeButton", "ok"}
                                << QStringList{"quaxil", "zorbe"};
        QTest::newRow("delete") << QStringList{"select=quaxil", "deleteButton", "ok"} << QStringList{"zorbel"};
        QTest::newRow("delete all, undone")
            << QStringList{"deleteAllButton", "undoButton", "ok"} << QStringList{"quaxil", "zorbel"};
        // One undo brings back quaxil, deleted last, and leaves qzxv, added before it, in the
        // list. An undo that went back to the opening state would lose qzxv.
        QTest::newRow("undo takes back the last step")
            << QStringList{"type=qzxv", "addButton", "select=quaxil", "deleteButton", "undoButton", "ok"}
            << QStringList{"quaxil", "qzxv", "zorbel"};
        // The words are expected in the unsorted order of the original file. Had the file been
        // written again on Cancel, even with the same words, the sorting would show it.
        QTest::newRow("cancel stores nothing")
            << QStringList{"deleteAllButton", "cancel"} << QStringList{"zorbel", "quaxil"};
    }
    void customDictionaryWindow()
    {
        QFETCH(QStringList, script);
        QFETCH(QStringList, stored);
        installEnglish();
        // The word file is written after installEnglish, which creates the folder, and before
        // startRun, so that the checker reads it at the start. Its words are out of order on
        // purpose of the checks: zorbel comes before quaxil.
        const QString words = vcl::ProgramPath(QStringLiteral("Dictionaries/User.dic"));
        {
            QFile file(words);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("zorbel\nquaxil\n");
        }
        startRun();
        showWindow();
        TEntryEditorPage *page = MainFrm->EntryEditorPage;
        bool done = false;
        // The outer answer is queued before the command is triggered and the inner one before the
        // button is clicked. Each of these calls returns only when its dialog has closed, so an
        // answer queued after it would come too late.
        whenModal([&](QDialog *options) {
            whenModal([&](QDialog *dictionary) {
                QCOMPARE(dictionary->objectName(), QStringLiteral("CustomDictionaryDialog"));
                runScript(dictionary, script);
                done = true;
            });
            options->findChild<QPushButton *>(QStringLiteral("editDictionaryButton"))->click();
            // The options are left with Cancel, although the words are expected to be stored. The
            // dictionary window's own OK is what writes them, whatever becomes of the options
            // behind it.
            options->reject();
        });
        page->dxBarButtonSpellingOptions->trigger();
        // A check that fails inside an answer returns only from that lambda, so the flag tells the
        // test itself that the script was carried out to its end.
        QVERIFY(done);
        QFile file(words);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), stored);
        // Words that are no longer in the file are asked for too, as the checker must forget them.
        // After the "change" row, for example, zorbe is known and zorbel is not.
        for (const char *word : {"quaxil", "zorbel", "zorbe", "qzxv"})
            QCOMPARE(page->entrySpellChecker->isCorrect(QLatin1String(word)), stored.contains(QLatin1String(word)));
    }

    // The language of the Spelling Options: the dictionaries of the chosen
    // language are used, the others not, and the list is stored so.
    void languageChoosesTheDictionaries()
    {
        installEnglish();
        const QString folder = vcl::ProgramPath(QStringLiteral("Dictionaries/"));
        // The second dictionary is a copy of the first under another name. It knows the same
        // words, so "government" must still be correct after the change, and only the file names
        // tell which dictionary is in use.
        for (const char *suffix : {".aff", ".dic"})
            QVERIFY(QFile::copy(folder + QStringLiteral("en_US") + QLatin1String(suffix),
                                folder + QStringLiteral("en_GB") + QLatin1String(suffix)));
        startRun();
        showWindow();
        TEntryEditorPage *page = MainFrm->EntryEditorPage;
        spell::SpellChecker *checker = page->entrySpellChecker;
        // The call that adds a dictionary returns its index, which is what loadDictionary takes.
        // The dictionary is added before the dialog opens, so that its language can be offered
        // there.
        QVERIFY(checker->loadDictionary(checker->addHunspellDictionary(
            folder + QStringLiteral("en_GB.aff"), folder + QStringLiteral("en_GB.dic"), 2057, false)));
        QStringList offered;
        whenModal([&](QDialog *options) {
            auto *language = options->findChild<QComboBox *>(QStringLiteral("languageCombo"));
            for (int i = 0; i < language->count(); ++i)
                offered.append(language->itemText(i));
            // The language in use at the start is checked before another one is chosen; otherwise
            // a dialog that already stood on the second language would pass without having changed
            // anything.
            QCOMPARE(language->currentText(), QStringLiteral("English (United States)"));
            language->setCurrentIndex(language->findText(QStringLiteral("English (United Kingdom)")));
            options->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        page->dxBarButtonSpellingOptions->trigger();
        QCOMPARE(offered, QStringList({"English (United States)", "English (United Kingdom)"}));
        QStringList used;
        // The checker's list can hold other kinds of dictionary, such as the user's own words, so
        // only Hunspell dictionaries that are both enabled and loaded count as used.
        for (const spell::Dictionary &item : checker->dictionaries())
            if (item.Kind == spell::DictionaryKind::Hunspell && item.Enabled && item.Loaded)
                used.append(QFileInfo(item.DictionaryFile).fileName());
        QCOMPARE(used, QStringList{"en_GB.dic"});
        QVERIFY(checker->isCorrect(QStringLiteral("government")));
        // The list is loaded again from what the dialog stored, so the two checks below are about
        // the stored choice and not about the state the dialog left in the checker.
        LoadDictionaries(true, *checker);
        QCOMPARE(checker->dictionaries().value(0).Enabled, false);
        QCOMPARE(checker->dictionaries().value(1).Enabled, true);
    }

    // The replacement list of the AutoCorrect Options: Replace adds an
    // entry, or redefines one on the user's word; Delete takes it out; OK
    // stores the list.
    void replacementList_data()
    {
        // In these scripts "name=text" fills the edit of that name, "select=" picks an entry of
        // the list, and a bare name clicks a button. An empty answer means that no question may be
        // asked at all.
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("list");
        // The list starts with teh=the, and a new entry is expected behind it: entries keep their
        // order and are not sorted as the words of the custom dictionary are.
        QTest::newRow("new entry") << QStringList{"replaceEdit=adn", "withEdit=and", "replaceButton"} << ""
                                   << QStringList{"teh=the", "adn=and"};
        QTest::newRow("redefined on yes")
            << QStringList{"replaceEdit=teh", "withEdit=ten", "replaceButton"} << "Yes" << QStringList{"teh=ten"};
        QTest::newRow("kept on no") << QStringList{"replaceEdit=teh", "withEdit=ten", "replaceButton"} << "No"
                                    << QStringList{"teh=the"};
        QTest::newRow("deleted") << QStringList{"select=teh", "deleteButton"} << "" << QStringList{};
    }
    void replacementList()
    {
        QFETCH(QStringList, script);
        QFETCH(QString, answer);
        QFETCH(QStringList, list);
        startRun();
        showWindow();
        TEntryEditorPage *page = MainFrm->EntryEditorPage;
        spell::SpellChecker *checker = page->entrySpellChecker;
        // The list is set after startRun and before the dialog opens, so the dialog shows this one
        // entry, whatever the program started with.
        checker->AutoCorrect.Replacements = {{QStringLiteral("teh"), QStringLiteral("the")}};
        // The prepared answer and the count of messages belong to the process, not to the window,
        // and outlive a row. The old answer is therefore cleared first, and the count is compared
        // with its value before the dialog.
        vcl::MessageBox::clearNextAnswer();
        if (!answer.isEmpty())
            vcl::MessageBox::setNextAnswer(answer == QLatin1String("Yes") ? vcl::MsgResult::Yes : vcl::MsgResult::No);
        const int messages = vcl::MessageBox::shownCount();
        whenModal([&](QDialog *options) {
            auto *entries = options->findChild<QTreeWidget *>(QStringLiteral("replacementList"));
            // The steps are carried out in order on the open dialog. Where the row expects a
            // question, it comes up during the click on replaceButton and takes the answer
            // prepared above.
            for (const QString &step : script) {
                const QStringList parts = step.split(QLatin1Char('='));
                if (parts.at(0) == QLatin1String("select"))
                    entries->setCurrentItem(entries->findItems(parts.at(1), Qt::MatchExactly).value(0));
                else if (parts.size() > 1)
                    options->findChild<QLineEdit *>(parts.at(0))->setText(parts.at(1));
                else
                    options->findChild<QPushButton *>(parts.at(0))->click();
            }
            options->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        page->dxBarButtonAutoCorrectOptions->trigger();
        // Brings the pairs into the "teh=the" form of the data rows, so that the same expected
        // list serves for the checker and for the stored file.
        auto pairs = [](const QList<QPair<QString, QString>> &entries) {
            QStringList texts;
            for (const auto &[typed, replacement] : entries)
                texts.append(typed + QLatin1Char('=') + replacement);
            return texts;
        };
        QCOMPARE(pairs(checker->AutoCorrect.Replacements), list);
        // The file is read back on its own, because a list that is right in the checker does not
        // show that OK has written it.
        QList<QPair<QString, QString>> stored;
        QVERIFY(settings::ReadBlockList(vcl::ProgramPath(QStringLiteral("Dictionaries/User.lst")), stored));
        QCOMPARE(pairs(stored), list);
        if (answer.isEmpty())
            QCOMPARE(vcl::MessageBox::shownCount(), messages);
        else
            QCOMPARE(vcl::MessageBox::lastText(),
                     QStringLiteral("An AutoCorrect entry for teh already exists. Do you want to redefine it?"));
    }

    // An abbreviation added in the Exceptions window keeps the next word
    // small when typed; a word with two capitals added there keeps them.
    void exceptionsTakeEffect()
    {
        startRun();
        showWindow();
        TEntryEditorPage *page = MainFrm->EntryEditorPage;
        // The exceptions have an effect only while autocorrection is on. The test sets none of its
        // single switches, so it relies on sentence starts and initial capitals being corrected
        // from the start.
        if (!page->dxBarButtonAutoCorrect->isChecked())
            page->dxBarButtonAutoCorrect->trigger();
        whenModal([&](QDialog *options) {
            whenModal([&](QDialog *exceptions) {
                QCOMPARE(exceptions->objectName(), QStringLiteral("ExceptionsDialog"));
                for (const auto &[list, word] :
                     {std::pair{"abbreviations", "approx."}, std::pair{"initialCaps", "IDs"}}) {
                    // Both lists have an edit and a button with the same object names, so each is
                    // looked up within its own part of the window. A search from the dialog itself
                    // could find the other list's controls.
                    auto *words = exceptions->findChild<QWidget *>(QLatin1String(list));
                    words->findChild<QLineEdit *>(QStringLiteral("wordEdit"))->setText(QLatin1String(word));
                    words->findChild<QPushButton *>(QStringLiteral("addButton"))->click();
                }
                exceptions->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            });
            options->findChild<QPushButton *>(QStringLiteral("exceptionsButton"))->click();
            options->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        page->dxBarButtonAutoCorrectOptions->trigger();
        // The dialogs took the activation from the main window. It is asked for again and waited
        // for before typing, so that the editor has the focus for the keys.
        MainFrm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(MainFrm));
        RichEditor *editor = page->entryRichEditor;
        editor->clear();
        editor->setFocus();
        // Exceptions and rules are mixed in one text. "so" becomes "So" at the start, "ten" stays
        // small after "approx.", and "IDs" keeps its two capitals, while "THis" is still
        // corrected, which shows that the rule itself is at work.
        QTest::keyClicks(editor, QStringLiteral("so approx. ten IDs. THis "));
        QCOMPARE(editor->toPlainText(), QStringLiteral("So approx. ten IDs. This "));
    }

    // Options in the spelling dialog opens the Spelling Options; the word
    // shown is judged again by the options confirmed there.
    void spellingDialogOpensTheOptions()
    {
        installEnglish();
        startRun();
        showWindow();
        TEntryEditorPage *page = MainFrm->EntryEditorPage;
        // With words in capitals being checked, the dialog stops at QWXZV first. Otherwise it
        // would begin at "wrod" and there would be nothing for the options to change.
        page->entrySpellChecker->Options.IgnoreUpperCaseWords = false;
        RichEditor *editor = page->entryRichEditor;
        editor->setPlainText(QStringLiteral("QWXZV wrod"));
        QStringList shown;
        whenModal([&](QDialog *dialog) {
            shown.append(dialog->findChild<QLabel *>(QStringLiteral("wordLabel"))->text());
            whenModal([&](QDialog *options) {
                QCOMPARE(options->objectName(), QStringLiteral("SpellingOptionsDialog"));
                options->findChild<QCheckBox *>(QStringLiteral("IgnoreUpperCaseWords"))->setChecked(true);
                // Queued before OK is clicked, this runs once the options have closed and the
                // spelling dialog is the active modal window again. The same label must then show
                // "wrod", as the word in capitals is now ignored.
                whenModal([&](QDialog *again) {
                    shown.append(again->findChild<QLabel *>(QStringLiteral("wordLabel"))->text());
                    again->reject();
                });
                options->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            });
            dialog->findChild<QPushButton *>(QStringLiteral("optionsButton"))->click();
        });
        page->BarItem(QStringLiteral("dxBarButtonSpellChecking"))->trigger();
        QCOMPARE(shown, QStringList({"QWXZV", "wrod"}));
        QVERIFY(page->entrySpellChecker->Options.IgnoreUpperCaseWords);
    }

    // A language file's texts reach the controls of the spell checker's
    // dialogs.
    void spellingDialogsTakeTheLanguage()
    {
        // The texts come from three sections because the dialogs share some words with the
        // toolbars: Delete and Language are looked up under Toolbars, Replace under Text Editor
        // Toolbars. The three bytes in front are the UTF-8 byte order mark.
        writeLanguage(QStringLiteral("Spelling"),
                      "\xEF\xBB\xBF[Spelling]\nChange to=Remplacer par\nUndo Last=Annuler\nRepeated Word=Mot double\n"
                      "Edit custom dictionary=Dictionnaire personnel\nCustom Dictionary=Dictionnaire\n"
                      "Delete All=Tout supprimer\nCapitalize=Majuscules\nExceptions=Sauf\n"
                      "[Toolbars]\nLanguage=Langue\nDelete=Supprimer\n[Text Editor Toolbars]\nReplace=Remplacer\n");
        SaveLanguage(QStringLiteral("Spelling"), true);
        installEnglish();
        startRun();
        showWindow();
        TEntryEditorPage *page = MainFrm->EntryEditorPage;
        QStringList seen;
        // Adds the texts of the named controls in the order of the names. A control that is
        // missing or of another kind adds nothing, so the list comes out shorter and the
        // comparison fails.
        auto texts = [&seen](QDialog *dialog, const QStringList &names) {
            for (const QString &name : names) {
                QWidget *control = dialog->findChild<QWidget *>(name);
                if (auto *button = qobject_cast<QAbstractButton *>(control))
                    seen.append(button->text());
                else if (auto *label = qobject_cast<QLabel *>(control))
                    seen.append(label->text());
            }
        };
        // A label is found through the control it belongs to, its buddy, so the test needs no
        // object name for the label itself.
        auto buddyOf = [](QDialog *dialog, const char *name) {
            for (QLabel *label : dialog->findChildren<QLabel *>())
                if (label->buddy() && label->buddy()->objectName() == QLatin1String(name))
                    return label->text();
            return QString();
        };
        auto groups = [](QDialog *dialog) {
            QStringList titles;
            for (QGroupBox *box : dialog->findChildren<QGroupBox *>())
                titles.append(box->title());
            return titles;
        };

        RichEditor *editor = page->entryRichEditor;
        // The repeated word is what the dialog stops at. Its Change button then removes the
        // repeat, which is why the expected caption of changeButton is the translated Delete.
        editor->setPlainText(QStringLiteral("so the the"));
        whenModal([&](QDialog *dialog) {
            seen.append(dialog->findChild<QLabel *>(QStringLiteral("wordLabel"))->text());
            seen.append(buddyOf(dialog, "changeToEdit"));
            texts(dialog, {"changeButton", "undoLastButton"});
            dialog->reject();
        });
        page->BarItem(QStringLiteral("dxBarButtonSpellChecking"))->trigger();
        QCOMPARE(seen, QStringList({"the", "Remplacer par:", "Supprimer", "Annuler"}));

        seen.clear();
        whenModal([&](QDialog *options) {
            // Only the titles that contain the translated word are kept, so other groups of the
            // dialog may change without touching this test.
            seen.append(groups(options).filter(QStringLiteral("Dictionnaire")));
            seen.append(buddyOf(options, "languageCombo"));
            whenModal([&](QDialog *dictionary) {
                seen.append(dictionary->windowTitle());
                texts(dictionary, {"deleteAllButton"});
                dictionary->reject();
            });
            options->findChild<QPushButton *>(QStringLiteral("editDictionaryButton"))->click();
            options->reject();
        });
        page->dxBarButtonSpellingOptions->trigger();
        // The texts stand in the order in which the answers ran: group and label of the options
        // first, then the title and the button of the window opened from them.
        QCOMPARE(seen, QStringList({"Dictionnaire personnel", "Langue:", "Dictionnaire", "Tout supprimer"}));

        seen.clear();
        whenModal([&](QDialog *options) {
            seen.append(groups(options).filter(QStringLiteral("Majuscules")));
            seen.append(buddyOf(options, "replaceEdit"));
            texts(options, {"replaceButton", "exceptionsButton"});
            options->reject();
        });
        page->dxBarButtonAutoCorrectOptions->trigger();
        // The label and the button take the same translated word, and the label adds the colon
        // itself; the language file has none.
        QCOMPARE(seen, QStringList({"Majuscules", "Remplacer:", "Remplacer", "Sauf"}));
    }

    // The "Not in Dictionary" box of the spelling dialog shows the word's
    // sentence with the word marked, for the user to edit: Change All is
    // then refused with the translated message, Undo Edit brings the
    // sentence back, and Change puts the edited sentence in.
    void spellingDialogEditsTheSentence()
    {
        // The message contains an accented letter, given here as its two UTF-8 bytes, since
        // writeLanguage puts the bytes into the file as they are.
        writeLanguage(QStringLiteral("Spelling"),
                      "\xEF\xBB\xBF[Spelling]\nUndo Edit=Annuler la modification\n"
                      "Spelling message3=Tout remplacer est impossible : la phrase a chang\xC3\xA9.\n");
        SaveLanguage(QStringLiteral("Spelling"), true);
        installEnglish();
        startRun();
        showWindow();
        TEntryEditorPage *page = MainFrm->EntryEditorPage;
        RichEditor *editor = page->entryRichEditor;
        // The misspelling stands in both sentences. The box must show only the first sentence, and
        // the second "teh" must still be there at the end, as the edit concerns one sentence
        // alone.
        editor->setPlainText(QStringLiteral("A cat teh mat. Then teh dog"));
        QString undoCaption;
        QStringList marked;
        // Starts as true, the value that fails the check at the end, so the test cannot pass if
        // the answer never got as far as reading the button.
        bool undoEnabledAtFirst = true;
        whenModal([&](QDialog *dialog) {
            auto *sentence = dialog->findChild<QTextEdit *>(QStringLiteral("notInDictionaryEdit"));
            QVERIFY(sentence && !sentence->isReadOnly());
            QCOMPARE(sentence->toPlainText(), QStringLiteral("A cat teh mat."));
            // The sentence has 14 characters, and each is selected by itself to read its format.
            // Those in bold are collected: positions 6 to 8, which make up "teh".
            for (int at = 0; at < 14; ++at) {
                QTextCursor one(sentence->document());
                one.setPosition(at);
                one.setPosition(at + 1, QTextCursor::KeepAnchor);
                if (one.charFormat().fontWeight() == QFont::Bold)
                    marked.append(one.selectedText());
            }
            auto *undoEdit = dialog->findChild<QPushButton *>(QStringLiteral("undoEditButton"));
            undoCaption = undoEdit->text();
            undoEnabledAtFirst = undoEdit->isEnabled();
            // Typed as the user does it: "on" before the word.
            QTextCursor caret(sentence->document());
            // Position 6 is just in front of "teh", so the typing gives "A cat on teh mat." and
            // the sentence no longer matches the one in the entry.
            caret.setPosition(6);
            sentence->setTextCursor(caret);
            QTest::keyClicks(sentence, QStringLiteral("on "));
            // The answer to the message is prepared before the click, because the refusal comes up
            // during the click and waits to be closed.
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
            dialog->findChild<QPushButton *>(QStringLiteral("changeAllButton"))->click();
            QCOMPARE(vcl::MessageBox::lastText(),
                     QStringLiteral("Tout remplacer est impossible : la phrase a changé."));
            // The refusal must leave the spelling dialog open with the edit still in it, as the
            // undo that follows has to have something to take back.
            QVERIFY(dialog->isVisible());
            QVERIFY(undoEdit->isEnabled());
            undoEdit->click();
            QCOMPARE(sentence->toPlainText(), QStringLiteral("A cat teh mat."));
            QVERIFY(!undoEdit->isEnabled());
            sentence->setPlainText(QStringLiteral("A cat on the mat!"));
            // After Change the check goes on to the second "teh" and shows the dialog for it. This
            // answer is queued beforehand to close it there, which ends the check with that word
            // unchanged.
            whenModal([](QDialog *next) { next->reject(); });
            dialog->findChild<QPushButton *>(QStringLiteral("changeButton"))->click();
        });
        page->BarItem(QStringLiteral("dxBarButtonSpellChecking"))->trigger();
        QCOMPARE(marked.join(QString()), QStringLiteral("teh"));
        QCOMPARE(undoCaption, QStringLiteral("Annuler la modification"));
        QVERIFY(!undoEnabledAtFirst);
        QCOMPARE(editor->toPlainText(), QStringLiteral("A cat on the mat! Then teh dog"));
    }

private:
    // Runs answer on the modal dialog that shows next.
    void whenModal(std::function<void(QDialog *)> answer)
    {
        // A timer of zero fires when the event loop next runs, and that is the loop of the modal
        // dialog opened right after this call. The function is copied into the timer, but what it
        // captures by reference must still exist then; it does while the test waits in the call
        // that opened the dialog.
        QTimer::singleShot(0, this, [answer] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            answer(dialog);
        });
    }

    // The steps of a word list window, then "ok" or "cancel".
    static void runScript(QDialog *dialog, const QStringList &script)
    {
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("wordList"));
        for (const QString &step : script) {
            // "type=qzxv" becomes "type" and "qzxv". A step without an equals sign stays in one
            // part, and if it is neither "ok" nor "cancel" it is taken as the object name of a
            // button.
            const QStringList parts = step.split(QLatin1Char('='));
            if (parts.at(0) == QLatin1String("select"))
                list->setCurrentItem(list->findItems(parts.at(1), Qt::MatchExactly).value(0));
            else if (parts.at(0) == QLatin1String("type"))
                dialog->findChild<QLineEdit *>(QStringLiteral("wordEdit"))->setText(parts.at(1));
            else if (step == QLatin1String("ok"))
                dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            else if (step == QLatin1String("cancel"))
                dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
            else
                dialog->findChild<QPushButton *>(step)->click();
        }
    }

    // The English dictionary of the build in the program's dictionaries folder.
    static void installEnglish()
    {
        // To be called before startRun, and once for each folder, as QFile::copy refuses to
        // replace a file that is there. The environment variable QUILLORA_BIN_DIR has to name the
        // folder of the build that holds the dictionaries.
        const QString dictionaries = vcl::ProgramPath(QStringLiteral("Dictionaries"));
        QDir().mkpath(dictionaries);
        for (const char *file : {"/en_US.aff", "/en_US.dic"})
            QVERIFY(QFile::copy(qEnvironmentVariable("QUILLORA_BIN_DIR") + QStringLiteral("/Dictionaries")
                                    + QLatin1String(file),
                                dictionaries + QLatin1String(file)));
    }

    // Answers the dialog the command opens: only that box checked, then OK.
    static void setOnlySwitch(QAction *command, const QString &box)
    {
        bool answered = false;
        // The answer is queued before the command runs. It may refer to the locals of this
        // function, because trigger does not return until the dialog is closed.
        QTimer::singleShot(0, command, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            const QList<QCheckBox *> boxes = dialog->findChildren<QCheckBox *>();
            // A dialog with fewer boxes would not be one of the two options dialogs, and clearing
            // and confirming it would say nothing about the switch.
            QVERIFY(boxes.size() >= 3);
            // The other boxes are cleared along with setting the wanted one, so that a correction
            // or an ignored word can be put down to this switch alone.
            for (QCheckBox *each : boxes)
                each->setChecked(each->objectName() == box);
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            answered = true;
        });
        command->trigger();
        QVERIFY(answered);
        // The desktop gives the window back its activation.
        MainFrm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(MainFrm));
    }

    // The program's order: options, data module, main window, editing
    // actions, drop-down panels.
    void startRun()
    {
        (new TOptionsFrm)->FormCreate();
        // Installed before the data module is created, so that the module finds its user interface
        // in place from the beginning.
        InstallDatabaseUi();
        (new TDatabasesDM)->DataModuleCreate();
        (new TMainFrm)->FormCreate();
        // The results of new are not kept: the forms are used and later deleted through their
        // global pointers. Loaded settings are checked here because the tests that store values
        // beforehand depend on them.
        QVERIFY(MainFrm->SettingsLoaded);
        new TRichTextActionsDM;
        new TPopupMenuControlsFrm;
    }

    // Kept apart from startRun, so that a test can change the state of the forms after they are
    // built and before the first showing, as the colour test does.
    void showWindow()
    {
        MainFrm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainFrm));
    }

    static void checkColors(TEntryEditorPage *page, const QList<vcl::TColor> &colors)
    {
        // The order of the buttons is that of the expected colours: font, highlight, cell.
        const QAction *buttons[] = {page->dxBarButtonFontColor, page->dxBarButtonHighlight, page->dxBarButtonCellColor};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(TEntryEditorPage::ColorTag(buttons[i]), colors.at(i));
            // The swatch is read at the middle of the lowest row of the 16 x 16 icon. For clNone
            // that pixel must be transparent; comparing the rgba values includes the alpha, which
            // a comparison of the colours alone would miss.
            const QImage glyph = buttons[i]->icon().pixmap(16, 16).toImage();
            const QColor swatch = colors.at(i) == vcl::clNone ? QColor(Qt::transparent) : vcl::ToQColor(colors.at(i));
            QCOMPARE(glyph.pixelColor(8, 15).rgba(), swatch.rgba());
        }
    }

    static void writeLanguage(const QString &name, const char *text)
    {
        // The name becomes the file name and is the one to pass to SaveLanguage. The text is
        // written byte for byte up to its closing zero, so letters outside ASCII have to be given
        // in UTF-8.
        const QString folder = vcl::ProgramPath(QStringLiteral("Language"));
        QDir().mkpath(folder);
        QFile file(folder + QLatin1Char('/') + name + QStringLiteral(".qlrk"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // The distinct hints met from left to right along one row of the ruler.
    static QStringList hintsAlong(const TRuler *ruler, int y)
    {
        QStringList hints;
        for (int x = 0; x < ruler->width(); ++x) {
            const QString hint = ruler->HintAt(QPoint(x, y));
            // A hint is added only when it differs from the last one added, so the many pixels of
            // one mark count once, even with a gap between them. Met as A, A, nothing, A, B, A,
            // the hints give A, B, A. On the empty list, value(-1) yields an empty string, so the
            // first hint goes in.
            if (!hint.isEmpty() && hints.value(hints.size() - 1) != hint)
                hints.append(hint);
        }
        return hints;
    }

    // The folder of the current test, made in init and released in cleanup after the forms that
    // work in it.
    std::unique_ptr<TestProfile> m_dir;
};

// Written out in place of Qt Test's own macro because the program needs its own application class.
// The application object is made before the test object and outlives it, and it serves all tests
// of the run, while the forms are made anew for each.
int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestEditorPageInWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_editorpageinwindow.moc"
