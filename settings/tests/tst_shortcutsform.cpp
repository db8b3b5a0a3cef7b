/*
 * Drives the shortcut editor TShortcutsFrm mostly by key and mouse events and checks its tree, its
 * report label and what reaches the store. open() sets the form's callbacks, creates it and shows
 * it; node(), shortcutOf() and select() then find commands by their visible titles. Changes stay
 * in the tree until OK, which stores them and applies them to the window's actions, so the tests
 * look at both sides. One test needs no form and calls ApplySavedShortcuts on actions of its own.
 */
#include "platform/vcl/IniFile.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/DialogSettings.h"
#include "settings/Registry_functions.h"
#include "settings/SettingsGroup.h"
#include "settings/ShortcutsForm.h"
#include "shell/Localization_functions.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using settings::SettingsGroup;

// The shortcut editor over the real command table and settings store.
class TestShortcutsForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One test object serves all rows, so the recorded help topics have to be emptied here or they
    // would add up from test to test.
    void init()
    {
        m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        m_helpTopics.clear();
    }

    // The form goes first, while the storage mode and the profile it works with still exist. Tests
    // that never open a form leave m_form null, and deleting null does nothing. The empty source
    // then drops the lambda set by useMode.
    void cleanup()
    {
        delete m_form;
        SetStorageModeSource({});
        m_dir.reset();
    }

    void bothModes_data()
    {
        QTest::addColumn<bool>("useRegistry");
        QTest::newRow("registry") << true;
        QTest::newRow("portable") << false;
    }

    void treeOfDiaryKind_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<int>("nodes");
        // A server diary shows six nodes more than a local one, 177 against 171; Information and
        // Access are among them.
        QTest::newRow("server diary") << true << 177;
        QTest::newRow("local diary") << false << 171;
    }
    void treeOfDiaryKind()
    {
        QFETCH(bool, server);
        QFETCH(int, nodes);
        open(true, server);
        const QList<QTreeWidgetItem *> all = m_form->NodesInTreeOrder();
        QCOMPARE(all.size(), nodes);
        QCOMPARE(m_form->shortcutsTreeList->currentItem(), all.first());
        QCOMPARE(all.first()->text(TShortcutsFrm::ColumnTitle), QStringLiteral("General"));
        // The first node is a category, which has no shortcut of its own, so the box stays hidden
        // until a command is selected.
        QVERIFY(m_form->shortcutTextEdit->isHidden());
        // Nodes without children pass as they are; each node with children must be open from the
        // start.
        QVERIFY(std::all_of(all.begin(), all.end(),
                            [](QTreeWidgetItem *n) { return !n->childCount() || n->isExpanded(); }));
        QCOMPARE(node("Information") != nullptr, server);
        QCOMPARE(node("Access") != nullptr, server);
        // The hint of the main window's button, else the built-in one; splices.
        QCOMPARE(node("Save to Google Drive (hint)") != nullptr, true);
        // The stub in open() gives an empty hint for this button, so its title has to be the
        // built-in one.
        QVERIFY(node("Load from OneDrive"));
        // The built-in title has no place for a caption, so the "Deleted Things" of the stub does
        // not show up in it. The next test has such a place.
        QVERIFY(node("Empty Folder"));
    }

    // Titles and captions from a language file; "%s" takes the recycle
    // bin's caption or the product name.
    void titlesFromTheLanguageFile()
    {
        const QString path = vcl::ProgramPath(QStringLiteral("Test.qlrk"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Toolbars]\r\nShortcuts=Kurztasten\r\nEmpty Folder=%s leeren\r\nAbout=Info %s\r\n"
                   "Find Record=Eintrag suchen\r\nFile=Datei\r\n[Miscellaneous]\r\nCurrent assignment=Belegt\r\n"
                   "[Buttons]\r\nNone=Keine\r\n");
        // Closing flushes the text to disk before LoadLanguageFile reads it by path.
        file.close();
        QVERIFY(LoadLanguageFile(path));
        open(true, false);
        // Released as soon as the form is built. The report texts checked further down are still
        // translated, so the form must hold its own copies. Releasing before the first check also
        // keeps a failure from leaving the language loaded for later tests.
        ReleaseLanguageFile();
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Kurztasten"));
        QVERIFY(node("Deleted Things leeren"));
        QVERIFY(node("Info Quillora"));
        // The file has no entry for this title, so the built-in text stands, as it does for
        // General in the report below.
        QVERIFY(node("Visit Homepage"));
        select("Exit");
        QTest::keyClick(m_form->shortcutTextEdit, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
        // The report joins the caption, a colon with two blanks, and the holder's path from
        // category to command, parted by dashes.
        QCOMPARE(m_form->assignmentLabel->text(), QStringLiteral("Belegt:  General - Datei - Eintrag suchen"));
        QTest::keyClick(m_form->shortcutTextEdit, Qt::Key_K, Qt::ControlModifier);
        // Ctrl+K has no holder. The translated word for none comes in brackets, while the built-in
        // one, in the tests below, stands bare.
        QCOMPARE(m_form->assignmentLabel->text(), QStringLiteral("Belegt:  [ Keine ]"));
    }

    // A stored value wins over the default, a stored empty text stays empty,
    // a missing value shows the default; Default brings every default back.
    void storedEmptyAgainstMissing_data() { bothModes_data(); }
    void storedEmptyAgainstMissing()
    {
        QFETCH(bool, useRegistry);
        useMode(useRegistry);
        // This group lives until the test ends, so the form has to see its values without waiting
        // for the group to be destroyed.
        SettingsGroup group(useRegistry, QStringLiteral("Shortcuts"));
        group.writeString(QStringLiteral("dxBarButtonBold"), QString());
        group.writeString(QStringLiteral("dxBarButtonFindRecord"), QStringLiteral("Ctrl+Alt+Q"));
        // Written in capitals: the form must match stored names to commands without regard to
        // case.
        group.writeString(QStringLiteral("DXBARBUTTONUNDERLINE"), QStringLiteral("Shift+Ctrl+U"));
        open(useRegistry, false);
        QCOMPARE(shortcutOf("Underline"), QStringLiteral("Shift+Ctrl+U"));
        QCOMPARE(shortcutOf("Bold"), QString());
        QCOMPARE(shortcutOf("Italic"), QStringLiteral("Ctrl+I"));
        QCOMPARE(shortcutOf("Find Record"), QStringLiteral("Ctrl+Alt+Q"));
        // Puts back both kinds of change: Bold from a stored empty text to Ctrl+B, and Find Record
        // from Ctrl+Alt+Q to Ctrl+Alt+F.
        m_form->restoreDefaults();
        QCOMPARE(shortcutOf("Bold"), QStringLiteral("Ctrl+B"));
        QCOMPARE(shortcutOf("Find Record"), QStringLiteral("Ctrl+Alt+F"));
        // Nothing is stored before OK.
        QCOMPARE(SettingsGroup(useRegistry, QStringLiteral("Shortcuts"))
                     .readString(QStringLiteral("dxBarButtonBold"), QStringLiteral("missing")),
                 QString());
    }

    // Typing a combination that another command holds takes it from that
    // command and names it; a refused key afterwards keeps the report.
    void assignedKeyLeavesItsEarlierHolder()
    {
        open(true, false);
        select("Exit");
        QVERIFY(m_form->shortcutTextEdit->isVisible());
        QLineEdit *box = m_form->shortcutTextEdit;
        box->setFocus();
        QTest::keyPress(box, Qt::Key_Control, Qt::ControlModifier);
        QTest::keyPress(box, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
        // The report waits for the key to be released; after the press alone the label is still
        // hidden.
        QVERIFY(m_form->assignmentLabel->isHidden());
        QTest::keyRelease(box, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(m_form->assignmentLabel->text(), QStringLiteral("Current assignment:  General - File - Find Record"));
        QVERIFY(m_form->assignmentLabel->isVisible());
        QCOMPARE(shortcutOf("Exit"), QStringLiteral("Ctrl+Alt+F"));
        QCOMPARE(shortcutOf("Find Record"), QString());
        // Ctrl is let go last in a real key stroke, and that late release must not wipe the
        // report.
        QTest::keyRelease(box, Qt::Key_Control, Qt::NoModifier);
        QCOMPARE(m_form->assignmentLabel->text(), QStringLiteral("Current assignment:  General - File - Find Record"));
        // A combination nobody holds; a refused key leaves the box.
        QTest::keyClick(box, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_form->assignmentLabel->text(), QStringLiteral("Current assignment:  None"));
        // Alt with a letter is refused, so Shift+Ctrl+K from the line before stays both in the box
        // and in the tree.
        QTest::keyClick(box, Qt::Key_A, Qt::AltModifier);
        QCOMPARE(box->text(), QStringLiteral("Shift+Ctrl+K"));
        QCOMPARE(shortcutOf("Exit"), QStringLiteral("Shift+Ctrl+K"));
        // Backspace empties the command.
        QTest::keyClick(box, Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(shortcutOf("Exit"), QString());
    }

    // A combination taken from another command for a moment goes back to it
    // when the focused command is then given another key or none; a refused
    // key keeps the take, and moving to another command makes it final.
    void takenKeyGoesBack_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("exitKey");
        QTest::addColumn<QString>("findRecordKey");
        // Each row is the second key pressed after Exit has taken Ctrl+Alt+F from Find Record; the
        // columns give what both commands and the report then hold.
        QTest::addColumn<QString>("report");
        const QString findRecord = QStringLiteral("Current assignment:  General - File - Find Record");
        QTest::newRow("another key") << int(Qt::Key_K) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                     << QStringLiteral("Shift+Ctrl+K") << QStringLiteral("Ctrl+Alt+F")
                                     << QStringLiteral("Current assignment:  None");
        // One take is undone and another made in the same step: Find Record gets Ctrl+Alt+F back
        // while Bold loses Ctrl+B, and the report names Bold.
        QTest::newRow("a key another command holds")
            << int(Qt::Key_B) << int(Qt::ControlModifier) << QStringLiteral("Ctrl+B") << QStringLiteral("Ctrl+Alt+F")
            << QStringLiteral("Current assignment:  Text Editor - Format - Bold");
        // Emptying the box hides the label but does not change its text, so the expected report is
        // still the one of the first take.
        QTest::newRow("no key") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << QString()
                                << QStringLiteral("Ctrl+Alt+F") << findRecord;
        QTest::newRow("a refused key") << int(Qt::Key_A) << int(Qt::AltModifier) << QStringLiteral("Ctrl+Alt+F")
                                       << QString() << findRecord;
    }
    void takenKeyGoesBack()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, exitKey);
        QFETCH(QString, findRecordKey);
        QFETCH(QString, report);
        open(true, false);
        select("Exit");
        QLineEdit *box = m_form->shortcutTextEdit;
        QTest::keyClick(box, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
        // Confirms the take before the second key, or a Find Record that never lost its key would
        // look like one that got it back.
        QCOMPARE(shortcutOf("Find Record"), QString());
        QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(shortcutOf("Exit"), exitKey);
        QCOMPARE(shortcutOf("Find Record"), findRecordKey);
        QCOMPARE(m_form->assignmentLabel->text(), report);
        QCOMPARE(m_form->assignmentLabel->isVisible(), key != Qt::Key_Backspace);
        const bool tookBold = key == Qt::Key_B;
        QCOMPARE(shortcutOf("Bold"), tookBold ? QString() : QStringLiteral("Ctrl+B"));

        // Once another command has the focus, the last take stays.
        select("Print");
        // Coming back to Exit does not reopen the earlier take. In the Ctrl+B row Bold stays empty
        // when Exit moves on to Shift+Ctrl+J, although the same step without the detour would have
        // returned the key.
        select("Exit");
        QTest::keyClick(box, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(shortcutOf("Bold"), tookBold ? QString() : QStringLiteral("Ctrl+B"));
        QCOMPARE(shortcutOf("Find Record"), findRecordKey);
        QTest::mouseClick(m_form->okButton, Qt::LeftButton);
        const SettingsGroup stored(true, QStringLiteral("Shortcuts"));
        // The default "missing" tells a stored empty text from a value that was never written; in
        // the refused key row Find Record must be stored as empty.
        QCOMPARE(stored.readString(QStringLiteral("dxBarButtonFindRecord"), QStringLiteral("missing")), findRecordKey);
        QCOMPARE(stored.readString(QStringLiteral("dxBarButtonClose")), QStringLiteral("Shift+Ctrl+J"));
    }

    // "border" from "General": the category first, then its commands, and
    // round again after the last; no match says so and keeps the focus.
    void findWraps()
    {
        open(true, false);
        // Capitals against titles such as Left Border show that the search ignores case and
        // matches inside a title.
        m_form->findTextEdit->setText(QStringLiteral("BORDER"));
        // Seven matches in tree order, then the first again: the eighth Return has to wrap round
        // past the end.
        const QStringList expected = {"Cell Borders",  "Left Border", "Top Border", "Right Border",
                                      "Bottom Border", "All Borders", "No Borders", "Cell Borders"};
        for (const QString &title : expected) {
            QTest::keyClick(m_form->findTextEdit, Qt::Key_Return);
            QCOMPARE(m_form->shortcutsTreeList->currentItem()->text(TShortcutsFrm::ColumnTitle), title);
        }
        QTreeWidgetItem *before = m_form->shortcutsTreeList->currentItem();
        m_form->findTextEdit->setText(QStringLiteral("   "));
        // A text of blanks counts as no search at all, so the number of messages must not grow.
        const int shown = vcl::MessageBox::shownCount();
        m_form->cxButton4Click();
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        m_form->findTextEdit->setText(QStringLiteral("no such command"));
        // Set before the click, because the message is shown and answered inside that call.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        m_form->cxButton4Click();
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Record not found."));
        QCOMPARE(m_form->shortcutsTreeList->currentItem(), before);
    }

    // OK writes every listed command and applies the store to the bar
    // managers; commands left out on a local diary keep their stored texts.
    void okSavesEveryListedCommandAndApplies_data() { bothModes_data(); }
    void okSavesEveryListedCommandAndApplies()
    {
        QFETCH(bool, useRegistry);
        useMode(useRegistry);
        // The local tree does not list this command, so OK must leave the text alone. The group is
        // a temporary and is gone before the form opens.
        SettingsGroup(useRegistry, QStringLiteral("Shortcuts"))
            .writeString(QStringLiteral("dxBarButtonInfo"), QStringLiteral("Ctrl+Alt+W"));
        QMainWindow window;
        auto *exit = new QAction(&window);
        exit->setObjectName(QStringLiteral("dxBarButtonClose"));
        auto *find = new QAction(&window);
        find->setObjectName(QStringLiteral("dxBarButtonFindRecord"));
        // Find starts with the key and Exit without one, so the last two checks see it both
        // removed from one action and given to the other.
        find->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+F")));
        open(useRegistry, false);
        // Set after open() has built and shown the form, so the list of bar managers is needed
        // only when OK applies the shortcuts.
        m_form->BarManagers = [&window] { return QList<QObject *>{&window}; };
        select("Exit");
        QTest::keyClick(m_form->shortcutTextEdit, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
        QTest::mouseClick(m_form->okButton, Qt::LeftButton);
        QCOMPARE(m_form->result(), int(QDialog::Accepted));

        const SettingsGroup stored(useRegistry, QStringLiteral("Shortcuts"));
        // 147 values come from the commands listed for a local diary; the one more is the
        // dxBarButtonInfo entry written above.
        QCOMPARE(stored.valueNames().size(), 147 + 1);
        QCOMPARE(stored.readString(QStringLiteral("dxBarButtonInfo")), QStringLiteral("Ctrl+Alt+W"));
        QCOMPARE(stored.readString(QStringLiteral("dxBarButtonClose")), QStringLiteral("Ctrl+Alt+F"));
        QCOMPARE(stored.readString(QStringLiteral("dxBarButtonFindRecord"), QStringLiteral("missing")), QString());
        // Nobody touched this command: OK stores defaults too, not just changed keys.
        QCOMPARE(stored.readString(QStringLiteral("dxBarButtonInsertPageBreak")), QStringLiteral("Ctrl+Enter"));
        QCOMPARE(exit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+F")));
        QCOMPARE(find->shortcut(), QKeySequence());
    }

    void cancelStoresNothing()
    {
        open(true, false);
        m_form->restoreDefaults();
        QTest::keyClick(m_form, Qt::Key_Escape);
        QCOMPARE(m_form->result(), int(QDialog::Rejected));
        // No value means that nothing was stored at all, which differs from a stored set of empty
        // texts.
        QVERIFY(!ReadStoredShortcuts(true).has_value());
    }

    void f1OpensHelpOutsideTheShortcutBox()
    {
        open(true, false);
        select("Print");
        m_form->shortcutsTreeList->setFocus();
        QTest::keyClick(m_form->shortcutsTreeList, Qt::Key_F1);
        QCOMPARE(m_helpTopics, QList<int>{38});
        m_form->shortcutTextEdit->setFocus();
        QTest::keyClick(m_form->shortcutTextEdit, Qt::Key_F1);
        // Still one topic, so the second F1 was taken as a shortcut for Print and opened no help.
        QCOMPARE(m_helpTopics, QList<int>{38});
        QCOMPARE(shortcutOf("Print"), QStringLiteral("F1"));
    }

    // Keys stored twice by an earlier run, or stored for one command while
    // another keeps the same key from its design: the first command of the
    // table keeps it. Twins share one key; a linked action takes it too.
    void oneKeyReachesOneCommand_data() { bothModes_data(); }
    void oneKeyReachesOneCommand()
    {
        QFETCH(bool, useRegistry);
        QMainWindow window;
        // Makes an action that the apply step finds by its object name; the keys stand for the
        // shortcut it has from its design.
        auto button = [&window](const char *name, const char *keys = "") {
            auto *action = new QAction(&window);
            action->setObjectName(QLatin1String(name));
            action->setShortcut(QKeySequence(QLatin1String(keys)));
            return action;
        };
        QAction *bold = button("dxBarButtonBold", "Ctrl+B");
        QAction *boldAction = new QAction(&window);
        // Links a second action to the button: it has to receive the button's key and lose it
        // again along with the button.
        bold->setProperty("ShortcutAction", QVariant::fromValue<QObject *>(boldAction));
        QAction *find = button("dxBarButtonFindRecord");
        QAction *largeFind = button("dxBarLargeButtonFindRecord");
        QAction *italic = button("dxBarButtonItalic", "Ctrl+I");
        QAction *underline = button("dxBarButtonUnderline", "Ctrl+U");
        SettingsGroup stored(useRegistry, QStringLiteral("Shortcuts"));
        stored.writeString(QStringLiteral("dxBarButtonBold"), QStringLiteral("Ctrl+Alt+F"));
        stored.writeString(QStringLiteral("dxBarButtonFindRecord"), QStringLiteral("Ctrl+Alt+F"));
        stored.writeString(QStringLiteral("dxBarButtonUnderline"), QStringLiteral("Ctrl+I"));

        ApplySavedShortcuts(&window, useRegistry);
        const QKeySequence ctrlAltF(QStringLiteral("Ctrl+Alt+F"));
        QCOMPARE(find->shortcut(), ctrlAltF);
        // Twins show the same key, but Qt fires neither of two actions whose shortcuts match in
        // the same window. The widget context takes the large button out of that contest.
        QCOMPARE(largeFind->shortcut(), ctrlAltF);
        QCOMPARE(largeFind->shortcutContext(), Qt::WidgetShortcut);
        // Qt listens for an action's shortcut only once the action is added to a widget; being a
        // child of the window is not enough.
        QVERIFY(window.actions().contains(find));
        QCOMPARE(bold->shortcut(), QKeySequence());
        QCOMPARE(boldAction->shortcut(), QKeySequence());
        QCOMPARE(italic->shortcut(), QKeySequence(QStringLiteral("Ctrl+I")));
        QCOMPARE(underline->shortcut(), QKeySequence());

        // With a key of its own Bold no longer clashes, and applying a second time must give it to
        // the linked action.
        stored.writeString(QStringLiteral("dxBarButtonBold"), QStringLiteral("Shift+Ctrl+B"));
        ApplySavedShortcuts(&window, useRegistry);
        QCOMPARE(boldAction->shortcut(), QKeySequence(QStringLiteral("Shift+Ctrl+B")));
    }

private:
    void useMode(bool useRegistry)
    {
        // The flag is captured by value, as the lambda is called long after this function has
        // returned.
        SetStorageModeSource([useRegistry] { return useRegistry; });
    }

    // The callbacks are set before FormCreate, which builds the tree from them: which commands are
    // listed and how they are titled. The wait at the end matters to tests that check visibility
    // or set the focus.
    void open(bool useRegistry, bool server)
    {
        useMode(useRegistry);
        m_form = new TShortcutsFrm;
        m_form->IsServerConnection = [server] { return server; };
        m_form->DeletedItemsCaption = [] { return QStringLiteral("Deleted Things"); };
        m_form->ButtonHint = [](const QString &name) {
            return name == QLatin1String("dxBarButtonSaveGoogleDrive") ? QStringLiteral("Save to Google Drive (hint)")
                                                                       : QString();
        };
        m_form->ShowHelp = [this](int topic) { m_helpTopics.append(topic); };
        m_form->FormCreate();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
    }

    // Gives the first node in tree order whose title matches exactly, case included, or null. Some
    // tests use null to show that a command is not listed.
    QTreeWidgetItem *node(const char *title) const
    {
        for (QTreeWidgetItem *n : m_form->NodesInTreeOrder())
            if (n->text(TShortcutsFrm::ColumnTitle) == QLatin1String(title))
                return n;
        return nullptr;
    }

    // A missing node gives a text no shortcut can equal, so a mistyped title cannot pass for a
    // command without a key.
    QString shortcutOf(const char *title) const
    {
        QTreeWidgetItem *n = node(title);
        return n ? n->text(TShortcutsFrm::ColumnShortcut) : QStringLiteral("<no such node>");
    }

    void select(const char *title)
    {
        QTreeWidgetItem *n = node(title);
        // Stops here on an unknown title, as a null item would clear the current one instead of
        // selecting anything.
        QVERIFY(n);
        m_form->shortcutsTreeList->setCurrentItem(n);
    }

    std::unique_ptr<TestProfile> m_dir;
    // Turns null by itself when the form is deleted, so no later test can reach a form that is
    // gone.
    QPointer<TShortcutsFrm> m_form;
    QList<int> m_helpTopics;
};

QTEST_MAIN(TestShortcutsForm)
#include "tst_shortcutsform.moc"
