// The shortcut editor opened from the running main window: a key given to
// another command works at once, in the window and in the entry editor.

#include "database/Databases.h"
#include "database/ui/InstallDatabaseUi.h"
#include "editor/RichTextActions.h"
#include "editor/CommandPictures.h"
#include "mainwindow/EntryEditorPage.h"
#include "mainwindow/MainForm.h"
#include "organize/StickerForm.h"
#include "organize/Stickers.h"
#include "platform/richtext/RichEditor.h"
#include "printing/PrintPreviewForm.h"
#include "settings/CommandTable.h"
#include "settings/DialogSettings.h"
#include "settings/OptionsForm.h"
#include "settings/SettingsGroup.h"
#include "settings/ShortcutsForm.h"
#include "shell/ColorScheme.h"
#include "shell/PopupMenuControlsForm.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

// Every test calls startRun itself, so that one which needs a stored setting can write it first.
// The forms are then reached through their global pointers, such as MainFrm and ShortcutsFrm,
// which means one run must be torn down by cleanup before the next is built.
class TestShortcutsInWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and again for every data row, so a key reassigned in one
    // test cannot reach the next.
    void init()
    {
        m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        m_dir->linkFirebirdClient();
    }

    // Runs after a failed test too, which may have stopped before some windows were opened.
    // Deleting a null pointer does nothing, so a report window that was not opened needs no check
    // here.
    void cleanup()
    {
        ReleaseStickerWindows();
        delete PrintPreviewFrm1;
        delete PopupMenuControlsFrm;
        delete RichTextActionsDM;
        delete MainFrm;
        delete DatabasesDM;
        delete OptionsFrm;
        // The profile goes last, so it is still there while the forms above are being destroyed.
        m_dir.reset();
    }

    // Follows one key through two reassignments by counting both actions after each press. Bold
    // and Go To Today stand at 1 and 0 at first, at 1 and 1 once the key has moved, and at 2 and 1
    // after it has moved back.
    void reassignedKeyFiresItsNewCommand()
    {
        startRun();
        MainFrm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainFrm));
        MainFrm->activateWindow();
        // A window's shortcuts fire only while it is the active one, so keys sent before this wait
        // has succeeded could go nowhere.
        QVERIFY(QTest::qWaitForWindowActive(MainFrm));

        richtext::RichEditor *editor = MainFrm->EntryEditorPage->entryRichEditor;
        QAction *goToToday = MainFrm->findChild<QAction *>(QStringLiteral("dxBarButtonGoToToday"));
        // Bold has two names here: the editing action rvActionFontBold1, which fires, and the bar
        // item dxBarButtonBold, under which the key is stored.
        QAction *bold = RichTextActionsDM->Action(QStringLiteral("rvActionFontBold1"));
        QVERIFY(goToToday && bold);
        // A spy counts from its construction on, so both are set up before the first key press.
        QSignalSpy today(goToToday, &QAction::triggered);
        QSignalSpy bolded(bold, &QAction::triggered);
        // The focus is set again at each press, because the shortcut dialog has been open in
        // between.
        auto pressCtrlB = [&] {
            editor->setFocus();
            QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier);
        };
        pressCtrlB();
        QCOMPARE(bolded.count(), 1);

        // Ctrl+B for "Go To Today": Bold loses it.
        QCOMPARE(assign("Go To Today", Qt::Key_B, Qt::ControlModifier),
                 QStringLiteral("Current assignment:  Text Editor - Format - Bold"));
        // A command that lost its key is stored with an empty text, which is not the same as
        // having no stored value. The default "missing" tells the two apart.
        QCOMPARE(settings::SettingsGroup(true, QStringLiteral("Shortcuts"))
                     .readString(QStringLiteral("dxBarButtonBold"), QStringLiteral("missing")),
                 QString());
        pressCtrlB();
        QCOMPARE(today.count(), 1);
        QCOMPARE(bolded.count(), 1);

        // And back to Bold, in the entry editor.
        QCOMPARE(assign("Bold", Qt::Key_B, Qt::ControlModifier),
                 QStringLiteral("Current assignment:  General - View - Go To Today"));
        // The same press must now leave Go To Today at 1 and raise Bold to 2, which shows that the
        // key was moved and not shared.
        pressCtrlB();
        QCOMPARE(today.count(), 1);
        QCOMPARE(bolded.count(), 2);
        QCOMPARE(MainFrm->EntryEditorPage->BarItem(QStringLiteral("dxBarButtonBold"))->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl+B")));
    }

    // The editing commands' keys work in the entry editor of the main
    // window, whatever bar item also shows the command; a dialog they open
    // is closed again at once.
    void editorKeysReachTheirCommands_data()
    {
        // Key and modifiers travel as plain int columns and are cast back to their Qt types when
        // the key is sent.
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        const int ctrl = int(Qt::ControlModifier);
        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("Redo") << "rvActionRedo1" << int(Qt::Key_Y) << ctrl;
        QTest::newRow("Date") << "rvActionInsertDate1" << int(Qt::Key_D) << ctrl;
        QTest::newRow("Find") << "rvActionFind1" << int(Qt::Key_F) << ctrl;
        QTest::newRow("Paste Special") << "rvActionPasteSpecial1" << int(Qt::Key_V)
                                       << int(Qt::ControlModifier | Qt::AltModifier);
        QTest::newRow("Insert Table") << "rvActionInsertTable1" << int(Qt::Key_T) << ctrlShift;
        QTest::newRow("Horizontal Line") << "rvActionHorizontalLine1" << int(Qt::Key_L) << ctrlShift;
        QTest::newRow("Bold") << "rvActionFontBold1" << int(Qt::Key_B) << ctrl;
    }
    // Brings the editor into a state where the command is enabled, sends the key and expects
    // exactly one trigger. The same preparation serves all rows, though a single row needs only
    // part of it.
    void editorKeysReachTheirCommands()
    {
        QFETCH(QString, action);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        startRun();
        MainFrm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainFrm));
        MainFrm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(MainFrm));
        richtext::RichEditor *editor = MainFrm->EntryEditorPage->entryRichEditor;
        editor->setFocus();
        // Typing a word and undoing it leaves something to redo. Without this the Redo row would
        // wait for an action that stays disabled.
        QTest::keyClicks(editor, QStringLiteral("word"));
        editor->undo();
        // Something to paste, so that Paste Special is offered.
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        QAction *command = RichTextActionsDM->Action(action);
        QVERIFY(command);
        // A disabled action ignores its key, and the enabled state may follow the typing and the
        // clipboard only after some events, so it is polled.
        QTRY_VERIFY(command->isEnabled());
        QSignalSpy fired(command, &QAction::triggered);
        // A modal dialog runs its own event loop inside keyClick, which would not return until the
        // dialog closes. The timer still ticks in that loop and closes the dialog from within. It
        // repeats, as the dialog may not be up at the first tick.
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        closer.start();
        QTest::keyClick(editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(fired.count(), 1);
        closer.stop();
        // A dialog that is not modal is not reported by activeModalWidget, so the timer leaves it
        // open. It is closed here, before cleanup deletes the forms.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window != MainFrm && window->isVisible() && window->inherits("QDialog"))
                window->close();
    }

    // OK gives the new keys to every open window that carries the commands:
    // the report window (its own Close and the editing module's Print it
    // carries) and an open sticker, not only the main window.
    void okReachesTheOpenWindows()
    {
        startRun();
        MainFrm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainFrm));
        MainFrm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(MainFrm));
        richtext::RichEditor *editor = MainFrm->EntryEditorPage->entryRichEditor;
        editor->setFocus();
        // The typed text enables Save, and Save going back to disabled shows that the entry has
        // been stored. Only then is its ID handed on to open the sticker.
        QTest::keyClicks(editor, QStringLiteral("a sticker and a report"));
        QAction *save = MainFrm->Command(QStringLiteral("dxBarButtonSave"));
        QVERIFY(save);
        QTRY_VERIFY(save->isEnabled());
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(!save->isEnabled());
        ShowEntryAsSticker(MainFrm->CurrentEntryID, false);
        QCOMPARE(StickerWindows.size(), 1);
        // A QPointer turns null when its window is destroyed. The checks below use this both to
        // see that the windows outlive the shortcut dialog and to see the report go away at the
        // end.
        QPointer<TStickerFrm> sticker = StickerWindows.first();
        // The print action works on the target editor, so that is set before the action is
        // triggered.
        RichTextActionsDM->SetTargetEditor(editor);
        RichTextActionsDM->Action(QStringLiteral("rvActionPrintDescription1"))->trigger();
        QPointer<TPrintPreviewFrm1> report = PrintPreviewFrm1;
        QVERIFY(report);
        QAction *reportPrint = RichTextActionsDM->Action(QStringLiteral("rvActionPrint1"));
        // The report window carries the very action object of the editing module and not a copy,
        // so one change of its shortcut counts in both places.
        QVERIFY(reportPrint && report->actions().contains(reportPrint));
        // The starting key is checked so that the comparison with Shift+Ctrl+P further down proves
        // a change.
        QCOMPARE(reportPrint->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));

        // The returned assignment line is not needed here. If the dialog failed to open, the
        // shortcut comparisons below would fail instead.
        assign("Print", Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        assign("Exit", Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
        // The order of the modifiers in the text does not matter: Shift+Ctrl+P and Ctrl+Shift+P
        // parse to equal sequences.
        const QKeySequence print(QStringLiteral("Shift+Ctrl+P"));
        const QKeySequence exit(QStringLiteral("Shift+Ctrl+F11"));
        QVERIFY(report && sticker);
        QCOMPARE(reportPrint->shortcut(), print);
        QCOMPARE(report->dxBarButtonClose->shortcut(), exit);
        QCOMPARE(sticker->printButton->shortcut(), print);
        QCOMPARE(sticker->closeButton->shortcut(), exit);
        QAction *mainPrint = MainFrm->Command(QStringLiteral("dxBarButtonPrint"));
        // Command does not have to know every bar item, so the action is looked up by object name
        // when it returns null.
        if (!mainPrint)
            mainPrint = MainFrm->findChild<QAction *>(QStringLiteral("dxBarButtonPrint"));
        QVERIFY(mainPrint);
        QCOMPARE(mainPrint->shortcut(), print);

        // The key works in the report window: Exit closes it.
        report->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(report));
        report->GetInnerEditor()->setFocus();
        QTest::keyClick(report->GetInnerEditor(), Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
        // Waits for the window object to be destroyed and not merely hidden, since the QPointer
        // turns null only then.
        QTRY_VERIFY(!report);
    }

    // A key taken from another command for a moment goes back to it when
    // another key is typed: after OK both keep working in the window.
    void takenKeyGoesBackInTheWindow()
    {
        startRun();
        MainFrm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainFrm));
        MainFrm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(MainFrm));
        // Both texts are copied out while the dialog is alive, because it is released before they
        // are compared.
        QString report;
        QString nobody;
        QTimer::singleShot(0, this, [&] {
            TShortcutsFrm *form = ShortcutsFrm;
            if (!form)
                return;
            for (QTreeWidgetItem *node : form->NodesInTreeOrder())
                if (node->text(TShortcutsFrm::ColumnTitle) == QLatin1String("Go To Today"))
                    form->shortcutsTreeList->setCurrentItem(node);
            // Ctrl+B is taken from Bold first, then the second key replaces it in the same edit.
            // The label read afterwards therefore speaks of Shift+Ctrl+F12, which no command
            // holds.
            QTest::keyClick(form->shortcutTextEdit, Qt::Key_B, Qt::ControlModifier);
            QTest::keyClick(form->shortcutTextEdit, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
            report = form->assignmentLabel->text();
            // The expected line is put together from the form's own texts, so the test does not
            // depend on their wording.
            nobody = form->CurrentAssignmentPrefix + form->NoneText;
            QTest::mouseClick(form->okButton, Qt::LeftButton);
        });
        MainFrm->dxBarButtonShortcuts->trigger();
        // An object given to deleteLater is destroyed only when control returns to the event loop.
        // Sending the deferred deletions by hand releases the dialog now, while the test function
        // is still running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // If the timer function had returned early, both texts would be empty and the next
        // comparison would pass for nothing.
        QVERIFY(!nobody.isEmpty());
        QCOMPARE(report, nobody);
        MainFrm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(MainFrm));

        // Bold must be stored with its key again after OK. An empty text here would mean that the
        // brief loss had been saved.
        QCOMPARE(settings::SettingsGroup(true, QStringLiteral("Shortcuts"))
                     .readString(QStringLiteral("dxBarButtonBold"), QStringLiteral("missing")),
                 QStringLiteral("Ctrl+B"));
        richtext::RichEditor *editor = MainFrm->EntryEditorPage->entryRichEditor;
        QSignalSpy bolded(RichTextActionsDM->Action(QStringLiteral("rvActionFontBold1")), &QAction::triggered);
        QSignalSpy today(MainFrm->findChild<QAction *>(QStringLiteral("dxBarButtonGoToToday")), &QAction::triggered);
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(bolded.count(), 1);
        QCOMPARE(today.count(), 1);
    }

    // The tree shows each command's picture, categories an open folder, and
    // commands without a picture of their own a generic one.
    void treeShowsTheCommandsPictures()
    {
        startRun();
        QList<std::pair<QString, QImage>> seen;
        // The dialog is modal, so it has to be read from inside its own event loop. The pictures
        // are taken as plain images, which remain valid after the form is gone.
        QTimer::singleShot(0, this, [&] {
            TShortcutsFrm *form = ShortcutsFrm;
            if (!form)
                return;
            for (QTreeWidgetItem *node : form->NodesInTreeOrder()) {
                const QString title = node->text(TShortcutsFrm::ColumnTitle);
                // The sample holds one category, two commands with pictures of their own and one
                // command that falls back to the generic picture.
                if (title == QLatin1String("General") || title == QLatin1String("Bold")
                    || title == QLatin1String("Undo") || title == QLatin1String("Next Year"))
                    seen.append({title, node->icon(TShortcutsFrm::ColumnTitle).pixmap(16, 16).toImage()});
            }
            // Leaves without OK, which also ends the modal loop so that the trigger below can
            // return.
            form->reject();
        });
        MainFrm->dxBarButtonShortcuts->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A dialog that did not open gives 0 and a title that occurs twice gives more than 4, so
        // both cases stop here.
        QCOMPARE(seen.size(), 4);
        QSet<QByteArray> distinct;
        for (const auto &[title, image] : std::as_const(seen)) {
            QVERIFY2(!image.isNull(), qPrintable(title));
            // The pixel bytes are copied into the set, so equal pictures collapse to one element.
            // Four distinct elements rule out that all nodes share one fallback picture.
            distinct.insert(QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));
        }
        QCOMPARE(distinct.size(), 4);
        auto imageOf = [&seen](const char *title) {
            for (const auto &[t, image] : std::as_const(seen))
                if (t == QLatin1String(title))
                    return image;
            return QImage();
        };
        QCOMPARE(imageOf("Bold"), pictures::CommandPicture(QStringLiteral("dxBarButtonBold")).pixmap(16, 16).toImage());
        QCOMPARE(imageOf("Undo"), pictures::CommandPicture(QStringLiteral("dxBarButtonUndo")).pixmap(16, 16).toImage());
        QCOMPARE(imageOf("General"), QIcon::fromTheme(QStringLiteral("folder-open")).pixmap(16, 16).toImage());
        QCOMPARE(imageOf("Next Year"), QIcon::fromTheme(QStringLiteral("system-run")).pixmap(16, 16).toImage());
    }

    // No two commands the main window carries share a key, so each key
    // fires: Ctrl+S in the entry editor saves the entry.
    void everyKeyOfTheWindowFires()
    {
        startRun();
        MainFrm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainFrm));
        MainFrm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(MainFrm));

        // Maps each key to the name of the action that holds it. When a second named action brings
        // the same key, the message shows the key and both names.
        QHash<QKeySequence, QString> holders;
        for (QAction *action : MainFrm->actions()) {
            // An action with widget context reacts only when its own widget has the focus, so it
            // may share a key without making it ambiguous in the window.
            if (action->shortcutContext() == Qt::WidgetShortcut)
                continue;
            // An action can have several shortcuts, and an alternative key can clash just as the
            // first one can.
            for (const QKeySequence &key : action->shortcuts()) {
                const QString earlier = holders.value(key);
                QVERIFY2(earlier.isEmpty(),
                         qPrintable(key.toString() + QLatin1String(": ") + earlier + QLatin1String(", ")
                                    + action->objectName()));
                holders.insert(key, action->objectName());
            }
        }

        QAction *save = MainFrm->findChild<QAction *>(QStringLiteral("dxBarButtonSave"));
        if (!save)
            save = MainFrm->Command(QStringLiteral("dxBarButtonSave"));
        QVERIFY(save);
        richtext::RichEditor *editor = MainFrm->EntryEditorPage->entryRichEditor;
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("saved by key"));
        QTRY_VERIFY(save->isEnabled());
        QSignalSpy saved(save, &QAction::triggered);
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        // The key click is handled before keyClick returns, so the count can be compared at once,
        // while the enabled state of Save is polled.
        QCOMPARE(saved.count(), 1);
        QTRY_VERIFY(!save->isEnabled());
    }

    // The commands only the main window carries take their default keys from
    // the command table; a stored text replaces the default at the showing.
    void mainWindowKeysComeFromTheTable()
    {
        // Written before startRun so that the text is already stored when the main window is
        // built. Rename is left out of the loop below because its key is meant to differ from the
        // table.
        settings::SettingsGroup(true, QStringLiteral("Shortcuts"))
            .writeString(QStringLiteral("dxBarButtonRename"), QStringLiteral("Shift+Ctrl+R"));
        startRun();
        QStringList checked;
        for (const settings::CommandEntry &command : settings::Commands()) {
            const QString name = QLatin1String(command.name);
            QAction *button = MainFrm->Command(name);
            if (!button)
                button = MainFrm->findChild<QAction *>(name);
            // The comparison is for equality, so a command that belongs to the main window and to
            // another window as well is skipped, as is one the window has no action for.
            if (!button || command.windows != settings::InMain || name == QLatin1String("dxBarButtonRename"))
                continue;
            // An empty default is compared too, so a command without a key in the table must have
            // none in the window.
            QCOMPARE(ShortcutToText(button->shortcut()), QLatin1String(command.defaultShortcut));
            if (*command.defaultShortcut)
                checked << name;
        }
        // Guards against a loop that skipped too much: these commands must have been compared and
        // must have a default that is not empty.
        for (const char *name : {"dxBarButtonNew", "dxBarButtonDelete", "dxBarButtonNewFolder", "dxBarButtonGoToDate",
                                 "dxBarButtonOptions"})
            QVERIFY2(checked.contains(QLatin1String(name)), name);
        // The window is not shown in this test, so the stored keys are applied by a direct call.
        ApplySavedShortcuts(MainFrm, true);
        QCOMPARE(MainFrm->Command(QStringLiteral("dxBarButtonRename"))->shortcut(),
                 QKeySequence(QStringLiteral("Shift+Ctrl+R")));
    }

    // The tree is painted in the scheme's colours: cells in the grid content
    // colour or, selected, the selection colour; the indent and the empty
    // background in the grid content colour.
    void treeIsPaintedInTheSchemeColors()
    {
        startRun();
        // The colours are global and would leak into later tests. They are put back before the
        // first check, because a failing check leaves the function at once.
        const TSchemeColors saved = SchemeColors;
        const QColor content(0x12, 0x80, 0x34);
        const QColor selection(0xA0, 0x20, 0x60);
        // The colours are set before the dialog is opened, so its first painting already uses
        // them.
        SchemeColors.GridContentColor = vcl::FromQColor(content);
        SchemeColors.SelectionColor = vcl::FromQColor(selection);
        struct Probe
        {
            const char *what;
            QColor seen;
        };
        QList<Probe> probes;
        QTimer::singleShot(0, this, [&] {
            TShortcutsFrm *form = ShortcutsFrm;
            if (!form)
                return;
            QTreeWidget *tree = form->shortcutsTreeList;
            QTreeWidgetItem *selected = nullptr;
            QTreeWidgetItem *other = nullptr;
            for (QTreeWidgetItem *node : form->NodesInTreeOrder()) {
                // Category nodes have no value in the name column. Skipping them leaves two
                // command rows, one to select and one to compare it with.
                if (node->data(TShortcutsFrm::ColumnName, Qt::DisplayRole).isNull())
                    continue;
                if (!selected)
                    selected = node;
                else if (!other)
                    other = node;
            }
            // With fewer than two commands the dialog still has to be closed, or the trigger would
            // not return. The probe list stays empty and the count check reports it.
            if (!selected || !other) {
                form->reject();
                return;
            }
            tree->setCurrentItem(selected);
            // The viewport is grabbed and not the whole tree, so the image has the same origin as
            // the item rectangles and section positions used below.
            QImage image = tree->viewport()->grab().toImage();
            // The right end of the shortcut cells, clear of their texts.
            const int shortcutRight = std::min(tree->header()->sectionViewportPosition(TShortcutsFrm::ColumnShortcut)
                                                   + tree->header()->sectionSize(TShortcutsFrm::ColumnShortcut),
                                               image.width() / int(image.devicePixelRatio()))
                - 3;
            const QRect selectedRow = tree->visualItemRect(selected);
            const QRect otherRow = tree->visualItemRect(other);
            const qreal ratio = image.devicePixelRatio();
            // Positions are in logical pixels while the image holds device pixels. At a ratio of 2
            // the point (1, 10) is read from pixel (2, 20).
            auto at = [&](int x, int y) { return image.pixelColor(QPoint(x, y) * ratio); };
            probes << Probe{"selected cell", at(shortcutRight, selectedRow.top() + 1)}
                   << Probe{"cell", at(shortcutRight, otherRow.top() + 1)}
                   << Probe{"indent of the selected node", at(1, selectedRow.top() + 1)};
            // Collapsing leaves only the top nodes, which frees the lower end of the viewport so
            // that the last probe meets empty background.
            tree->collapseAll();
            image = tree->viewport()->grab().toImage();
            probes << Probe{"background", at(1, tree->viewport()->height() - 2)};
            form->reject();
        });
        MainFrm->dxBarButtonShortcuts->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SchemeColors = saved;
        // Has to come before the loop, which uses the probe's index in an array of four. The
        // expected colours stand in the order in which the probes were taken.
        QCOMPARE(probes.size(), 4);
        const QColor expected[] = {selection, content, content, content};
        for (int i = 0; i < probes.size(); ++i)
            QVERIFY2(probes[i].seen == expected[i],
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(probes[i].what), probes[i].seen.name())));
    }

private:
    // Builds the forms and data modules in a fixed order, with the options first and the database
    // module before the main window. The new objects are not kept here: they are reached through
    // their global pointers, and cleanup deletes them.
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

    // Opens the editor through the window's command, gives the command of a
    // title the key and presses OK; the current-assignment line it showed.
    QString assign(const char *title, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        // These two are filled by the timer function, which runs while the trigger below is still
        // waiting in the dialog.
        QString report;
        bool driven = false;
        // Must be queued before the trigger, because that call blocks until the dialog is closed.
        // A timer of 0 fires on the first pass of the dialog's own event loop, when the form
        // exists.
        QTimer::singleShot(0, this, [&] {
            TShortcutsFrm *form = ShortcutsFrm;
            if (!form)
                return;
            for (QTreeWidgetItem *node : form->NodesInTreeOrder())
                if (node->text(TShortcutsFrm::ColumnTitle) == QLatin1String(title))
                    form->shortcutsTreeList->setCurrentItem(node);
            QTest::keyClick(form->shortcutTextEdit, key, modifiers);
            // The label is read after the key is typed but before OK, so it names the command that
            // held the key until now.
            report = form->assignmentLabel->text();
            driven = true;
            QTest::mouseClick(form->okButton, Qt::LeftButton);
        });
        MainFrm->dxBarButtonShortcuts->trigger();
        // Failures come back as texts in angle brackets, so the caller's comparison fails and its
        // message shows the cause.
        if (!driven)
            return QStringLiteral("<the dialog did not open>");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A dialog that is still alive here could be mistaken for the new one by the next call,
        // which looks at the same global pointer.
        if (ShortcutsFrm)
            return QStringLiteral("<the dialog was not released>");
        // The window has to be active again, or the caller's next key press would not reach its
        // shortcuts.
        MainFrm->activateWindow();
        if (!QTest::qWaitForWindowActive(MainFrm))
            return QStringLiteral("<the window did not come back>");
        return report;
    }

    std::unique_ptr<TestProfile> m_dir;
};

// The tests show widgets and send keys to them, so the main function has to create a full
// QApplication.
QTEST_MAIN(TestShortcutsInWindow)
#include "tst_shortcutsinwindow.moc"
