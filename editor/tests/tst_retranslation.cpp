/*
 * Checks that windows and actions take new texts when the language changes while they exist, that
 * those created later start out translated, and what is shown where a language file has no entry.
 * Language files lie in the Language folder of a test profile: init copies a German one there and
 * writeLanguage adds small ones for single cases. The tests load a file through the language menu
 * or directly and compare the texts shown with tables of expected ones. The loaded language
 * belongs to the process and not to a test object, so cleanup releases it each time.
 */
#include "editor/RichTextActions.h"
#include "platform/widgets/DrawGrid.h"
#include "settings/OptionsForm.h"
#include "shell/Localization_functions.h"
#include "shell/PopupMenuControlsForm.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QTest>

#include <functional>
#include <memory>

// A change of language reaches every long-lived window: the options dialog,
// the hidden panels form and the editing actions take their texts again.
class TestRetranslation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        const QString folder = m_dir->programDir() + QStringLiteral("/Language");
        // QFile::copy does not create folders, so this one has to exist first.
        QVERIFY(QDir().mkpath(folder));
        // The path is joined from adjacent string literals, so the build must define
        // QUILLORA_TEST_DATA as a quoted string.
        QVERIFY(QFile::copy(QStringLiteral(QUILLORA_TEST_DATA "/Language/Deutsch.qlrk"),
                            folder + QStringLiteral("/Deutsch.qlrk")));
    }

    void cleanup()
    {
        // The language is let go while the profile holding its file still exists, and the next
        // test starts without it.
        ReleaseLanguageFile();
        m_dir.reset();
    }

    void languageMenuTranslatesTheLongLivedWindows()
    {
        // The windows and actions are built before the language changes, so German texts can reach
        // them only through the change and not through their construction.
        TOptionsFrm options;
        TPopupMenuControlsFrm panels;
        TRichTextActionsDM actions;
        QMenu languageMenu;
        FillLanguageMenu(&languageMenu, true);

        // Finds a control by its object name and reads it at the time of the call. The name must
        // belong to a button type, or there is nothing to read from.
        auto text = [&options](const char *name) { return options.findChild<QAbstractButton *>(name)->text(); };
        // A row's label is not reached through the field itself, so it is looked up in the form
        // layout of the field's parent. The field must therefore sit directly in a QFormLayout
        // row.
        auto formLabel = [](QWidget *field) {
            auto *form = qobject_cast<QFormLayout *>(field->parentWidget()->layout());
            return qobject_cast<QLabel *>(form->labelForField(field))->text();
        };
        auto *pageTree = options.findChild<QTreeWidget *>("dxTreeOptions");
        auto *positions = options.findChild<QComboBox *>("cxComboBox4");
        auto *days = options.findChild<QSpinBox *>("cxSpinEdit2");
        // shown is a function and not a text because the same row is read three times: before the
        // change, in German and back in English.
        struct Case
        {
            const char *what;
            std::function<QString()> shown;
            QString english;
            QString translated;
        };
        // The lambdas refer to the locals above, so the list is good only within this test.
        // Entries missing from the German file behave in two ways: the button "Default" reads the
        // same before and after, while the action "&Copy" becomes "Copy", as its key has no
        // accelerator.
        const QList<Case> cases = {
            {"options caption", [&] { return options.windowTitle(); }, "Options - Quillora",
             "Einstellungen - Quillora"},
            {"options page", [&] { return pageTree->topLevelItem(0)->child(0)->text(0); }, "General", "Allgemein"},
            {"options check box", [&] { return text("cxCheckBox2"); }, "Show splash screen at startup",
             "Startbild zeigen"},
            {"product name spliced in", [&] { return text("cxCheckBox1"); }, "Run Quillora at Windows startup",
             "Quillora beim Start ausfuehren"},
            {"colon put back", [&] { return text("cxCheckBox18"); }, "Picture:", "Bild:"},
            {"label of a row", [&] { return formLabel(options.hotkeyTextEdit); },
             "Hotkeys to call up the program:", "Tastenkuerzel:"},
            {"OK button", [&] { return text("cxButton1"); }, "OK", "Gut"},
            {"untranslated button", [&] { return text("cxButton3"); }, "Default", "Default"},
            {"picture position", [&] { return positions->itemText(1); }, "Stretched", "Gestreckt"},
            {"days", [&] { return days->suffix(); }, " day(s)", " Tag(e)"},
            {"colour panel header", [&] { return panels.ColorsHeaderPB->Hint; }, "Colors", "Farben"},
            {"standard colours header", [&] { return panels.StandardColorsHeaderPB->Hint; }, "Standard Colors",
             "Standardfarben"},
            {"folder panel header", [&] { return panels.FolderPicturesPB->Hint; }, "Folder Pictures", "Ordnerbilder"},
            {"table panel caption", [&] { return panels.TableHeaderPB->Hint; }, "Insert Table", "Tabelle einfuegen"},
            {"table size prefix", [&] { return panels.TableSizePrefix; }, "Table", "Tabelle"},
            {"editing action", [&] { return actions.Action("rvActionFontBold1")->text(); }, "&Bold", "Fett"},
            {"editing action hint", [&] { return actions.Action("rvActionFontBold1")->toolTip(); }, "Bold", "Fett"},
            {"ellipsis put back", [&] { return actions.Action("rvActionInsertPicture1")->text(); }, "&Picture...",
             "Bild..."},
            // A key the file lacks gives the key, without the accelerator.
            {"untranslated action", [&] { return actions.Action("rvActionCopy1")->text(); }, "&Copy", "Copy"},
        };
        // Pins the English texts first; without this a window that was German from the start would
        // pass the second round. The message names the row, which a plain comparison in a loop
        // would not.
        for (const Case &c : cases)
            QVERIFY2(c.shown() == c.english, qPrintable(QStringLiteral("%1 before: %2").arg(c.what, c.shown())));

        QAction *deutsch = nullptr;
        for (QAction *item : languageMenu.actions())
            if (item->text() == QLatin1String("Deutsch"))
                deutsch = item;
        // Without Deutsch.qlrk in the menu there is no entry to trigger, so this has to hold
        // before the pointer is used.
        QVERIFY(deutsch);
        // Goes through the menu entry as a user would, which covers the entry's connection as well
        // as the change itself.
        deutsch->trigger();
        QCOMPARE(LanguageName(), QStringLiteral("Deutsch"));
        for (const Case &c : cases)
            QVERIFY2(c.shown() == c.translated, qPrintable(QStringLiteral("%1: %2").arg(c.what, c.shown())));

        // Back to English (no file of its own): every text is the built-in one again.
        LanguageItemClick(QStringLiteral("English"));
        for (const Case &c : cases)
            QVERIFY2(c.shown() == c.english, qPrintable(QStringLiteral("%1 after: %2").arg(c.what, c.shown())));
    }

    void aWindowCreatedAfterTheChangeTranslatesItself()
    {
        // The order is the reverse of the test above: the language is there first, so the
        // constructors have to pick it up without any change being announced.
        QVERIFY(LoadLanguageFile(m_dir->programDir() + QStringLiteral("/Language/Deutsch.qlrk")));
        TOptionsFrm options;
        TRichTextActionsDM actions;
        QCOMPARE(options.windowTitle(), QStringLiteral("Einstellungen - Quillora"));
        QCOMPARE(actions.Action("rvActionFontBold1")->text(), QStringLiteral("Fett"));
    }

    // An empty language file: every translated action shows its key as
    // caption and hint, without accelerator, the caption with "..." where
    // the English one has it; the ruler's tab commands get no hint, and the
    // actions no menu translates keep their English definition.
    void emptyLanguageFileGivesTheKeys()
    {
        TRichTextActionsDM actions;
        QVERIFY(LoadLanguageFile(writeLanguage("Leer", "")));
        // Traced for Paste Special: the English caption is "Paste &Special...", the key "Paste
        // Special" becomes the hint, and the caption is that key with "..." added again.
        // "Hypertext &Link..." keeps its accelerator because that action stays at its definition.
        const QList<ActionText> cases = {
            {"rvActionPasteSpecial1", "Paste Special...", "Paste Special"},
            {"rvActionFontBold1", "Bold", "Bold"},
            {"rvActionFontStrikeout1", "Strike out", "Strike out"},
            {"rvActionTableCellVAlignTop1", "Align Top", "Align Top"},
            {"rvActionCheckBox1", "Checkbox", "Checkbox"},
            {"rvActionPrint1", "Print...", "Print"},
            {"rvActionSpellChecking1", "Spell Checking...", "Spell Checking"},
            {"ActionPrintPreview1", "Print Preview...", "Print Preview"},
            {"rvActionFindNext1", "Find Next", "Find Next"},
            {"ActionRulerWordBar1", "Word Bar align", ""},
            {"ActionRulerDelete1", "Delete", ""},
            {"rvActionLineSpacing150", "1.5", "1.5"},
            {"rvActionAddDictionary1", "Add Dictionary...", "Add Dictionary"},
            {"rvActionInsertHyperlink2", "Hypertext &Link...", ""},
        };
        compareTexts(actions, cases);
        // These fall back to their English texts and not always to a key: the link hint is stored
        // under "Text Editor Hint", but "CTRL + Click to follow link" is what has to appear.
        compareKeptTexts(actions, {"Untitled", "Ready", "Modified", "Print Preview", "CTRL + Click to follow link"});

        // No translated caption keeps an accelerator of its definition.
        const QStringList untranslated
            = {"rvActionLineSpacing100", "rvActionLineSpacing150",   "rvActionLineSpacing200",
               "rvActionAddDictionary1", "rvActionInsertHyperlink2", "rvActionEventToGetRVE1"};
        // Counts the actions that were really checked, so the loop cannot pass by skipping too
        // many of them.
        int translated = 0;
        for (const TEditingActionInfo &info : TRichTextActionsDM::ActionTable()) {
            if (untranslated.contains(QLatin1String(info.name)))
                continue;
            ++translated;
            // A caption that still has "&" comes from the English definition, so the action was
            // not given its key. The action's name serves as the message.
            QVERIFY2(!actions.Action(QLatin1String(info.name))->text().contains(QLatin1Char('&')), info.name);
        }
        // With the six names left out above this makes 87, the size tst_richtextactions.cpp
        // expects of the action list. A misspelt name in the exceptions would show up here as 82;
        // a new action in the table changes the number too.
        QCOMPARE(translated, 81);
    }

    // Each text is read from its own section, used as read: a translation's
    // own accelerator and ellipsis stay, an empty one leaves "..." alone on
    // the caption. English without a file of its own brings back the
    // definitions and the English kept texts.
    void translationsComeFromTheirSections()
    {
        TRichTextActionsDM actions;
        // The entries reading "Falsch" are decoys in sections that the action of that name must
        // not use. Print, for example, stands in two sections, and only "&Drucken" from [Toolbars]
        // may appear.
        QVERIFY(LoadLanguageFile(writeLanguage("Probe",
                                               "[Text Editor Toolbars]\nPaste Special=Inhalte einfuegen\n"
                                               "Paragraph=Absatz...\nFont=\nPrint=Falsch\nFind=Falsch\n"
                                               "Print Preview=Vorschau\nFind Next=Weitersuchen\nDelete=Falsch\n"
                                               "[Toolbars]\nPrint=&Drucken\nFind=Suchen\nDelete=Loeschen\n"
                                               "[Spelling]\nSpell Checking=Rechtschreibung\n"
                                               "[Text Editor Ruler]\nLeft align=Links\n"
                                               "[Common]\nUntitled=Unbenannt\nReady=Bereit\nModified=Geaendert\n"
                                               "[Hyperlinks]\nText Editor Hint=Strg und Klick\n")));
        // "Inhalte einfuegen" has no ellipsis, so the caption gains one; "Absatz..." has its own
        // and gets no second. The empty Font entry leaves "..." as caption and an empty hint. A
        // hint is the text as read, which is why "&Drucken" keeps its "&" there.
        compareTexts(actions,
                     {
                         {"rvActionPasteSpecial1", "Inhalte einfuegen...", "Inhalte einfuegen"},
                         {"rvActionParagraph1", "Absatz...", "Absatz..."},
                         {"rvActionFonts1", "...", ""},
                         {"rvActionPrint1", "&Drucken...", "&Drucken"},
                         {"ActionPrintPreview1", "Vorschau...", "Vorschau"},
                         {"rvActionFind1", "Suchen...", "Suchen"},
                         {"rvActionFindNext1", "Weitersuchen", "Weitersuchen"},
                         {"rvActionSpellChecking1", "Rechtschreibung...", "Rechtschreibung"},
                         {"ActionRulerLeft1", "Links", ""},
                         {"ActionRulerDelete1", "Loeschen", ""},
                     });
        // The fourth text comes from the same [Text Editor Toolbars] entry as the Print Preview
        // action, as [Common] has none.
        compareKeptTexts(actions, {"Unbenannt", "Bereit", "Geaendert", "Vorschau", "Strg und Klick"});

        LanguageItemClick(QStringLiteral("English"));
        // Print has no hint in its English definition, so the German one must be cleared and not
        // left standing.
        compareTexts(actions,
                     {
                         {"rvActionPasteSpecial1", "Paste &Special...", "Paste Special"},
                         {"rvActionPrint1", "&Print...", ""},
                         {"ActionRulerLeft1", "Left align", ""},
                     });
        compareKeptTexts(actions, {"Untitled", "Ready", "Modified", "Print Preview", "CTRL + Click to follow link"});
    }

private:
    // The hint is compared with the action's status tip. An empty hint is a real expectation,
    // meaning that there must be none.
    struct ActionText
    {
        const char *action;
        QString caption;
        QString hint;
    };

    // A failing check returns from this helper only. The test is marked as failed, but its
    // remaining steps still run.
    static void compareTexts(const TRichTextActionsDM &actions, const QList<ActionText> &cases)
    {
        for (const ActionText &c : cases) {
            const QAction *action = actions.Action(QLatin1String(c.action));
            // The name is looked up at run time, so the pointer is checked before the texts are
            // read through it.
            QVERIFY2(action, c.action);
            QVERIFY2(action->text() == c.caption, qPrintable(QStringLiteral("%1: %2").arg(c.action, action->text())));
            QVERIFY2(action->statusTip() == c.hint,
                     qPrintable(QStringLiteral("%1 hint: %2").arg(c.action, action->statusTip())));
        }
    }

    // Expects the texts in this order: untitled, ready, modified, print preview, link hint. They
    // are compared as one list, so a failure shows the first index that differs.
    static void compareKeptTexts(const TRichTextActionsDM &actions, const QStringList &expected)
    {
        QCOMPARE(QStringList({actions.UntitledText, actions.ReadyStatusText, actions.ModifiedStatusText,
                              actions.PrintPreviewText, actions.LinkHintText}),
                 expected);
    }

    // Builds the path from the name, so "Leer" gives Language/Leer.qlrk below the program folder,
    // which init has created. The text is written byte for byte. The local QFile closes on return,
    // so the content is on disk before the caller loads it.
    QString writeLanguage(const char *name, const char *text) const
    {
        const QString path
            = m_dir->programDir() + QStringLiteral("/Language/") + QLatin1String(name) + QStringLiteral(".qlrk");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
        return path;
    }

    // Made anew for each test, so files written by one are not in the way of the next.
    std::unique_ptr<TestProfile> m_dir;
};

QTEST_MAIN(TestRetranslation)
#include "tst_retranslation.moc"
