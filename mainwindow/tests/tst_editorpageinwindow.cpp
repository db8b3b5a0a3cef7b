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
#include "platform/spell/SpellChecker.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/OptionsForm.h"
#include "settings/SettingsGroup.h"
#include "settings/SmallGroups.h"
#include "shell/PopupMenuControlsForm.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>
#include <QSplitter>
#include <QToolButton>
#include <QToolTip>

using richtext::RichEditor;

class TestEditorPageInWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        m_dir->linkFirebirdClient();
    }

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
        startRun();
        TEntryEditorPage *page = MainFrm->EntryEditorPage;
        RichTextActionsDM->FontColor = 0x0000FF;
        RichTextActionsDM->HighlightColor = 0x00FF00;
        RichTextActionsDM->CellColor = 0xFF0000;
        showWindow();

        QWidget *editor = page->entryRichEditor;
        QCOMPARE(MainFrm->cxButtonLast->mapTo(MainFrm, QPoint(MainFrm->cxButtonLast->width(), 0)).x(),
                 editor->mapTo(MainFrm, QPoint(editor->width(), 0)).x());
        checkColors(page, {0x0000FF, 0x00FF00, 0xFF0000});
        QCOMPARE(page->dxBarButtonFontColor->menu(), page->dxRibbonPopupMenuFontColor);
        QCOMPARE(page->dxBarButtonLineSpacing->menu(), page->dxRibbonPopupMenuLineSpacing);
        QCOMPARE(MainFrm->focusWidget(), editor);

        // Shown again from the tray after another window chose colours,
        // with the attachments page in front: the editor keeps out of the way.
        MainFrm->hide();
        RichTextActionsDM->FontColor = 0x008000;
        RichTextActionsDM->HighlightColor = vcl::clNone;
        MainFrm->WindowBars->dxBarButtonStandard->trigger();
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
        writeLanguage(QStringLiteral("Ruler"),
                      "[Text Editor Ruler]\nFirst Indent=Retrait 1\nLeft Indent=Retrait gauche\n"
                      "Right Indent=Retrait droit\nLeft margin=Marge gauche\n"
                      "Center aligned tab=Tab centre\n");
        writeLanguage(QStringLiteral("English"), "[Toolbars]\nFile=File\n");
        SaveLanguage(QStringLiteral("Ruler"), true);
        startRun();
        showWindow();
        TRuler *ruler = MainFrm->EntryEditorPage->entryRuler;
        richtext::RichDocument document;
        richtext::ParaStyle para;
        para.leftIndent = 30;
        para.firstIndent = 20;
        para.tabs = {{120, richtext::TabAlign::Center, {}}};
        document.addText(QStringLiteral("a\tb"), 0, document.styles().paraStyles.append(para));
        MainFrm->EntryEditorPage->entryRichEditor->setRichDocument(document);
        MainFrm->EntryEditorPage->entryRichEditor->setCaret({{}, 0, 1});

        QCOMPARE(hintsAlong(ruler, 2), QStringList({"Marge gauche", "Retrait 1", "Right margin"}));
        QCOMPARE(hintsAlong(ruler, ruler->height() - 2),
                 QStringList({"Marge gauche", "Retrait gauche", "Tab centre", "Retrait droit"}));
        const int tab = ruler->TabPositions().value(0);
        QHelpEvent help(QEvent::ToolTip, QPoint(tab + 1, ruler->height() - 2),
                        ruler->mapToGlobal(QPoint(tab + 1, ruler->height() - 2)));
        QCoreApplication::sendEvent(ruler, &help);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Tab centre"));

        const QList<QAction *> languages = MainFrm->dxBarSubItemLanguage->actions();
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
            settings::SettingsGroup form(true, QStringLiteral("MainForm"));
            form.writeBool(QStringLiteral("EmotionsVisible"), true);
            form.writeInteger(QStringLiteral("EmotionsHeight"), 150);
        }
        startRun();
        showWindow();
        TEntryEditorPage *page = MainFrm->EntryEditorPage;
        QVERIFY(page->dxBarButtonEmotions->isChecked());
        QVERIFY(page->emoticonPanel->isVisible());
        QTRY_COMPARE(page->emoticonPanel->height(), 150);

        const QList<int> sizes = page->editorSplitter->sizes();
        page->editorSplitter->setSizes({sizes.at(0) + sizes.at(1) - 120, 120});
        page->dxBarButtonEmotions->trigger();
        QVERIFY(!page->emoticonPanel->isVisible());
        page->dxBarButtonEmotions->trigger();
        QTRY_COMPARE(page->emoticonPanel->height(), 120);
        page->dxBarButtonEmotions->trigger();
        MainFrm->close();
        const settings::SettingsGroup form(true, QStringLiteral("MainForm"));
        QCOMPARE(form.readInteger(QStringLiteral("EmotionsHeight"), 0), 120);
        QVERIFY(!form.readBool(QStringLiteral("EmotionsVisible"), true));
    }

    // Each switch of the AutoCorrect Options and the Spelling Options, set
    // alone in its dialog and confirmed, changes what typing in the entry
    // editor does: the corrected text, or whether the word is marked.
    void switchesChangeTheEditor_data()
    {
        QTest::addColumn<bool>("autocorrect");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("whenOn");
        QTest::addColumn<QString>("whenOff");
        QTest::newRow("two initial capitals") << true << "CorrectInitialCaps"
                                              << "so THis "
                                              << "so This "
                                              << "so THis ";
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
        QTest::newRow("checker unsure") << true << "AutomaticallyUseSuggestions"
                                        << "a recieve "
                                        << "a recieve "
                                        << "a recieve ";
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
        QVERIFY(checker->isCorrect(QStringLiteral("government")));
        checker->AutoCorrect.Replacements = {{QStringLiteral("dog"), QStringLiteral("cat")}};
        if (page->dxBarButtonAutoCorrect->isChecked() != autocorrect)
            page->dxBarButtonAutoCorrect->trigger();
        QCOMPARE(checker->AutoCorrect.Active, autocorrect);
        QAction *options = autocorrect ? page->dxBarButtonAutoCorrectOptions : page->dxBarButtonSpellingOptions;
        RichEditor *editor = page->entryRichEditor;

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

private:
    // Answers the dialog the command opens: only that box checked, then OK.
    static void setOnlySwitch(QAction *command, const QString &box)
    {
        bool answered = false;
        QTimer::singleShot(0, command, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            const QList<QCheckBox *> boxes = dialog->findChildren<QCheckBox *>();
            QVERIFY(boxes.size() >= 3);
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
        InstallDatabaseUi();
        (new TDatabasesDM)->DataModuleCreate();
        (new TMainFrm)->FormCreate();
        QVERIFY(MainFrm->SettingsLoaded);
        new TRichTextActionsDM;
        new TPopupMenuControlsFrm;
    }

    void showWindow()
    {
        MainFrm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainFrm));
    }

    static void checkColors(TEntryEditorPage *page, const QList<vcl::TColor> &colors)
    {
        const QAction *buttons[] = {page->dxBarButtonFontColor, page->dxBarButtonHighlight, page->dxBarButtonCellColor};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(TEntryEditorPage::ColorTag(buttons[i]), colors.at(i));
            const QImage glyph = buttons[i]->icon().pixmap(16, 16).toImage();
            const QColor swatch = colors.at(i) == vcl::clNone ? QColor(Qt::transparent) : vcl::ToQColor(colors.at(i));
            QCOMPARE(glyph.pixelColor(8, 15).rgba(), swatch.rgba());
        }
    }

    static void writeLanguage(const QString &name, const char *text)
    {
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
            if (!hint.isEmpty() && hints.value(hints.size() - 1) != hint)
                hints.append(hint);
        }
        return hints;
    }

    std::unique_ptr<TestProfile> m_dir;
};

int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestEditorPageInWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_editorpageinwindow.moc"
