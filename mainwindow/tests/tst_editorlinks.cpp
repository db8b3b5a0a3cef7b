// Typing and following links in the entry editor of the main window: the
// keys that end a word (autocorrection, typed addresses) and what a Ctrl and
// click on a link does; and its small commands (check boxes, F7).

#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "editor/RichTextActions.h"
#include "mainwindow/EntryEditorPage.h"
#include "mainwindow/MainForm.h"
#include "platform/richtext/RichEditor.h"
#include "platform/shell/ShellOpen.h"
#include "platform/spell/SpellChecker.h"
#include "platform/vcl/MessageBox.h"
#include "records/TreeLoading.h"
#include "settings/ProgramOptions.h"
#include "tests/support/RecordRows.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTextBlock>
#include <QTextCursor>

using richtext::RichEditor;

class TestEditorLinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        vcl::MessageBox::clearNextAnswer();
        env = std::make_unique<DiaryTestEnv>();
        actions = std::make_unique<TRichTextActionsDM>();
        window = std::make_unique<TMainFrm>();
        TDatabasesDM &dm = *env->dm;
        env->openNewDiary(QStringLiteral("links.qlrn"), window.get());
        QVERIFY(dm.connection.diary.isConnected());
        dm.rights.CanChangeData = true;
        fb::Connection &db = dm.connection.diary;
        InsertRecord(db, {10, 0, 0, QStringLiteral("Notes")});
        InsertRecord(db, {11, 10, 1, QStringLiteral("open")});
        InsertRecord(db, {123, 10, 1, QStringLiteral("linked")});
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("0"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("11")));
        QCOMPARE(window->CurrentEntryID, QStringLiteral("11"));
        editor = window->EntryEditorPage->entryRichEditor;
        QVERIFY(!editor->isReadOnly());
    }
    void cleanup()
    {
        vcl::MessageBox::clearNextAnswer();
        shell::SetDesktopOpenerForTesting({});
        shell::SetOpenPrompts({});
        env->dm->Host = nullptr;
        window.reset();
        actions.reset();
        env.reset();
    }

    // With "teh" → "the" in the list, the keys whose codes are word
    // delimiters replace the word before their own character goes in, and
    // Ctrl+Z takes the replacement back; the full stop and comma keys do not
    // end a word. A typed address becomes a link on the same keys.
    void wordEndKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("endsWord");
        QTest::newRow("Space") << int(Qt::Key_Space) << " " << true;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << "\t" << true;
        QTest::newRow("Enter") << int(Qt::Key_Return) << "\n" << true;
        QTest::newRow("Down") << int(Qt::Key_Down) << "" << true;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << "" << true;
        QTest::newRow("full stop") << int(Qt::Key_Period) << "." << false;
        QTest::newRow("comma") << int(Qt::Key_Comma) << "," << false;
    }
    void wordEndKeys()
    {
        QFETCH(int, key);
        QFETCH(QString, after);
        QFETCH(bool, endsWord);
        spell::SpellChecker *checker = window->EntryEditorPage->entrySpellChecker;
        checker->AutoCorrect.Active = true;
        checker->AutoCorrect.ReplaceTextAsYouType = true;
        checker->AutoCorrect.CorrectSentenceCaps = false;
        checker->AutoCorrect.AutomaticallyUseSuggestions = false;
        checker->AutoCorrect.Replacements = {{QStringLiteral("teh"), QStringLiteral("the")}};

        typeInto(QStringLiteral("a teh"), key);
        QCOMPARE(editor->toPlainText(), QStringLiteral("a ") + (endsWord ? "the" : "teh") + after);
        if (endsWord) {
            QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY2(editor->toPlainText().startsWith(QStringLiteral("a teh")), qPrintable(editor->toPlainText()));
        }

        typeInto(QStringLiteral("see www.example.com"), key);
        const richtext::Item link = editor->item({{}, 1, 1});
        if (endsWord) {
            QCOMPARE(link.text, QStringLiteral("www.example.com"));
            QCOMPARE(link.tag, QStringLiteral("http://www.example.com"));
            QVERIFY(editor->styles().textStyles.at(link.textStyle).hyperlink);
            QCOMPARE(editor->styles().textStyles.at(link.textStyle).color, QColor(43, 94, 196));
        } else {
            QVERIFY(link.tag.isEmpty());
        }
        // What is typed after the link is no part of it.
        QTest::keyClicks(editor, QStringLiteral("x"));
        QVERIFY(!editor->textCursor().charFormat().isAnchor());
    }

    // A Ctrl and click on a link in the entry editor: an entry link selects
    // its record, or says it is not there; other targets go to the desktop,
    // web addresses at once, everything else after the question.
    void ctrlClickFollowsTheLink_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<bool>("notFound");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("opened");
        QTest::newRow("entry link") << "ZedovAR-123"
                                    << "123" << false << ""
                                    << "";
        QTest::newRow("lower-case prefix") << "zedovar-123"
                                           << "11" << false << "/zedovar-123"
                                           << "";
        QTest::newRow("no ID") << "ZedovAR-"
                               << "11" << true << ""
                               << "";
        QTest::newRow("not a number") << "ZedovAR-12x"
                                      << "11" << true << ""
                                      << "";
        QTest::newRow("file") << "/tmp/notes.txt"
                              << "11" << false << "/tmp/notes.txt"
                              << "";
        QTest::newRow("web") << "https://example.org/"
                             << "11" << false << ""
                             << "https://example.org/";
    }
    void ctrlClickFollowsTheLink()
    {
        QFETCH(QString, target);
        QFETCH(QString, focused);
        QFETCH(bool, notFound);
        QFETCH(QString, asked);
        QFETCH(QString, opened);
        QStringList questions;
        QList<QUrl> desktop;
        shell::SetDesktopOpenerForTesting([&](const QUrl &url) {
            desktop.append(url);
            return true;
        });
        shell::SetOpenPrompts({[&](const QString &shown) {
                                   questions.append(shown);
                                   return false;
                               },
                               {}});
        editor->clear();
        editor->insertText(QStringLiteral("go "));
        editor->insertTextWithTag(QStringLiteral("there"), linkStyle(0), target);
        // The changed entry is saved without a question on the way.
        settings::Options().saveConfirmation = false;
        const int shown = vcl::MessageBox::shownCount();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);

        QTextCursor onLink(editor->document());
        onLink.setPosition(5);
        const QPoint point = editor->cursorRect(onLink).center();
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::ControlModifier, point);

        QCOMPARE(vcl::MessageBox::shownCount() - shown, notFound ? 1 : 0);
        if (notFound)
            QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Record not found."));
        QCOMPARE(window->CurrentEntryID, focused);
        QCOMPARE(questions.size(), asked.isEmpty() ? 0 : 1);
        if (!asked.isEmpty())
            QVERIFY2(questions.first().endsWith(asked), qPrintable(questions.first()));
        QCOMPARE(desktop, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    }

    // A click on a check box of the entry changes the document: the entry
    // has unsaved changes again, and the tick is what gets stored.
    void checkBoxClickChangesTheEntry()
    {
        editor->clear();
        editor->setFocus();
        window->EntryEditorPage->BarItem(QStringLiteral("dxBarButtonCheckBox"))->trigger();
        QCOMPARE(editor->item({{}, 0, 0}).kind, richtext::ItemKind::CheckBox);
        QAction *save = window->Command(QStringLiteral("dxBarButtonSave"));
        save->trigger();
        QVERIFY(!save->isEnabled());
        QTextCursor box(editor->document());
        box.setPosition(0);
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, editor->cursorRect(box).topRight() + QPoint(4, 4));
        QVERIFY(editor->item({{}, 0, 0}).checked);
        QVERIFY(save->isEnabled());
    }

    // The entry editor's Spell Checking command starts at the caret and
    // goes round to where it began.
    void spellCheckingCommandStartsAtTheCaret()
    {
        spell::SpellChecker *checker = window->EntryEditorPage->entrySpellChecker;
        checker->clearDictionaries();
        const QString folder = qEnvironmentVariable("QUILLORA_BIN_DIR") + QStringLiteral("/Dictionaries/");
        checker->addHunspellDictionary(folder + QStringLiteral("en_US.aff"), folder + QStringLiteral("en_US.dic"),
                                       spell::LanguageEnglishUS, true);
        QVERIFY(checker->loadDictionary(0));
        editor->setPlainText(QStringLiteral("one wrod and anothr"));
        QTextCursor caret(editor->document());
        caret.setPosition(9);
        editor->setTextCursor(caret);
        QStringList asked;
        std::function<void()> answer = [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != QLatin1String("SpellingDialog"))
                return;
            asked.append(editor->textCursor().selectedText());
            dialog->findChild<QPushButton *>(QStringLiteral("ignoreButton"))->click();
            QTimer::singleShot(0, this, answer);
        };
        QTimer::singleShot(0, this, answer);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        window->EntryEditorPage->BarItem(QStringLiteral("dxBarButtonSpellChecking"))->trigger();
        QCOMPARE(asked.join(QLatin1Char('|')), QStringLiteral("anothr|wrod"));
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("The spelling check is complete."));
    }

private:
    // Types the text into an emptied editor, then the key.
    void typeInto(const QString &text, int key)
    {
        editor->clear();
        editor->setFocus();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key(key));
    }

    int linkStyle(int base)
    {
        richtext::TextStyle link = editor->styles().textStyles.at(base);
        link.hyperlink = true;
        return editor->styles().textStyles.findOrAppend(link, base);
    }

    std::unique_ptr<DiaryTestEnv> env;
    std::unique_ptr<TRichTextActionsDM> actions;
    std::unique_ptr<TMainFrm> window;
    RichEditor *editor = nullptr;
};

QTEST_MAIN(TestEditorLinks)
#include "tst_editorlinks.moc"
