/*
 * Feeds key events to CaptureShortcut and compares the text it gives for the shortcut box. The
 * rows of capture try single combinations with a preset text in the box; a second test sends each
 * default shortcut of the command table through the text converters and then through the capture.
 * No window is shown and no event is posted: the events are built by hand and passed straight in.
 */
#include "settings/CommandTable.h"
#include "settings/DialogSettings.h"
#include "settings/ShortcutCapture.h"

#include <QKeyEvent>
#include <QTest>

using namespace settings;

class TestShortcutCapture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void capture_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<quint32>("virtualKey");
        QTest::addColumn<QString>("expected");
        // Held as int because the key and modifier columns are int; capture turns them back into
        // Qt::KeyboardModifiers.
        const int shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier, alt = Qt::AltModifier;
        const int keypad = Qt::KeypadModifier;
        // The box holds "Ctrl+Q" before each key; a refused key leaves it.
        auto row = [](const char *name, int key, int modifiers, const char *expected, quint32 scan = 0,
                      quint32 virtualKey = 0) {
            QTest::newRow(name) << key << modifiers << scan << virtualKey << QString::fromLatin1(expected);
        };
        // Backspace and Delete alone give an empty text, which is not a refusal: a refusal returns
        // the text already in the box.
        row("Backspace alone", Qt::Key_Backspace, 0, "");
        row("Ctrl+Backspace empties", Qt::Key_Backspace, ctrl, "");
        row("Delete alone empties", Qt::Key_Delete, 0, "");
        row("Shift+Del", Qt::Key_Delete, shift, "Shift+Del");
        row("Ctrl+Ins", Qt::Key_Insert, ctrl, "Ctrl+Ins");
        row("Insert alone refused", Qt::Key_Insert, 0, "Ctrl+Q");
        row("F5", Qt::Key_F5, 0, "F5");
        row("Alt+F5", Qt::Key_F5, alt, "Alt+F5");
        row("Shift+Ctrl+Alt+F5", Qt::Key_F5, shift | ctrl | alt, "Shift+Ctrl+Alt+F5");
        row("F13 refused", Qt::Key_F13, 0, "Ctrl+Q");
        row("Ctrl+F13 refused", Qt::Key_F13, ctrl, "Ctrl+Q");
        row("Ctrl+A", Qt::Key_A, ctrl, "Ctrl+A");
        row("Shift+Ctrl+A", Qt::Key_A, shift | ctrl, "Shift+Ctrl+A");
        row("Alt+A refused", Qt::Key_A, alt, "Ctrl+Q");
        row("Shift+A refused", Qt::Key_A, shift, "Ctrl+Q");
        row("A alone refused", Qt::Key_A, 0, "Ctrl+Q");
        row("Ctrl+Alt+7", Qt::Key_7, ctrl | alt, "Ctrl+Alt+7");
        // With Shift held the event carries the typed sign, here an exclamation mark, so the text
        // must go back to the unshifted key, 1.
        row("Shift+Ctrl+1 as typed", Qt::Key_Exclam, shift | ctrl, "Shift+Ctrl+1");
        row("Ctrl+=", Qt::Key_Equal, ctrl, "Ctrl+=");
        row("Alt+= accepted", Qt::Key_Equal, alt, "Alt+=");
        row("Shift+Ctrl+= as typed", Qt::Key_Plus, shift | ctrl, "Shift+Ctrl+=");
        row("Ctrl+-", Qt::Key_Minus, ctrl, "Ctrl+-");
        row("Alt+- refused", Qt::Key_Minus, alt, "Ctrl+Q");
        row("Enter alone refused", Qt::Key_Return, 0, "Ctrl+Q");
        row("Ctrl+Enter", Qt::Key_Return, ctrl, "Ctrl+Enter");
        row("Ctrl+Space", Qt::Key_Space, ctrl, "Ctrl+Space");
        row("Alt+Space refused", Qt::Key_Space, alt, "Ctrl+Q");
        row("Ctrl alone refused", Qt::Key_Control, ctrl, "Ctrl+Q");
        row("Ctrl+Tab refused", Qt::Key_Tab, ctrl, "Ctrl+Q");
        row("Ctrl+Left refused", Qt::Key_Left, ctrl, "Ctrl+Q");
        row("Ctrl+Escape refused", Qt::Key_Escape, ctrl, "Ctrl+Q");
        // Keypad keys share their key codes with the main keys; the modifier alone sets them
        // apart, as Ctrl+- above is accepted.
        row("Ctrl+keypad 5 refused", Qt::Key_5, ctrl | keypad, "Ctrl+Q");
        row("Ctrl+keypad minus refused", Qt::Key_Minus, ctrl | keypad, "Ctrl+Q");
        // Cyrillic ef on the A key: Qt gives the Cyrillic letter, the key's
        // code and its keysym tell the Latin letter.
        row("Ctrl+A on a Cyrillic layout", 0x0424, ctrl, "Ctrl+A", 38, 0x06c6);
        // 0x039c is a Greek capital, so the M has to come from scan code 58 and keysym 0x07cc.
        row("Ctrl+M on a Greek layout", 0x039c, ctrl, "Ctrl+M", 58, 0x07cc);
    }
    void capture()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(quint32, scanCode);
        QFETCH(quint32, virtualKey);
        QFETCH(QString, expected);
        const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), scanCode, virtualKey, 0);
        QCOMPARE(CaptureShortcut(QStringLiteral("Ctrl+Q"), event), expected);
    }

    // Pressing the combination a default names gives that text again, and
    // the stored text survives the way to a key sequence and back.
    void everyDefaultSurvivesCaptureAndConverter()
    {
        int checked = 0;
        for (const CommandEntry &command : Commands()) {
            const QString text = QString::fromLatin1(command.defaultShortcut);
            if (text.isEmpty())
                continue;
            const QKeySequence shortcut = TextToShortcut(text);
            QVERIFY2(!shortcut.isEmpty(), command.name);
            QCOMPARE(ShortcutToText(shortcut), text);
            // Element 0 exists, because an empty sequence has already failed above.
            const QKeyCombination combination = shortcut[0];
            const QKeyEvent event(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
            // The box starts empty, so a refused combination would give an empty text and fail
            // here.
            QCOMPARE(CaptureShortcut(QString(), event), text);
            ++checked;
        }
        // Commands without a default are skipped, so a table that had lost its defaults would pass
        // the loop unnoticed without this count.
        QCOMPARE(checked, 50);
    }
};

QTEST_MAIN(TestShortcutCapture)
#include "tst_shortcutcapture.moc"
