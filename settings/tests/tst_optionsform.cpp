/*
 * Drives the options dialog through its own widgets and checks what the user would see and what
 * ends up in the INI files or the registry store. The tests run between init, which sets up a new
 * profile, and cleanup, which takes the form and the profile down again. A test builds the form
 * with createForm or showForm, changes controls, and presses Default, OK or Cancel with
 * clickButton. Answers to message boxes must be queued before the click that raises them. The
 * form's hooks are filled with lambdas, so help requests and the backup time can be recorded and
 * compared.
 */
#include "editor/EntryTemplates.h"
#include "platform/registry/Registry.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/ProgramDir.h"
#include "platform/widgets/ColorComboBox.h"
#include "settings/OptionsForm.h"
#include "settings/Registry_functions.h"
#include "settings/SettingsGroup.h"
#include "settings/SmallGroups.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTimeEdit>
#include <QTreeWidget>

namespace {

// Replaces an existing file and writes the bytes unchanged, so "\r\n" in a test's text stays as it
// is. A failed QVERIFY leaves just this helper: the failure is recorded, but the calling test
// carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A missing file and an empty one both give an empty array, so tests that care about existence ask
// QFile::exists as well.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString programFile(const char *name)
{
    return vcl::ProgramPath(QLatin1String(name));
}

// Keys that are no modifiers give NoModifier, which makes both the OR and the clearing in
// pressAndRelease do nothing for them.
Qt::KeyboardModifier modifierOf(int key)
{
    switch (key) {
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    default:
        return Qt::NoModifier;
    }
}

// Presses the keys in order and releases them in reverse order, with the
// modifiers held as a keyboard would report them.
void pressAndRelease(QWidget *widget, const QList<int> &keys, Qt::KeyboardModifiers extra)
{
    // The extra modifier, such as the keypad one, stays on the events from the first press to the
    // last release.
    Qt::KeyboardModifiers held = extra;
    for (int key : keys) {
        // Added before the press is sent, so the press of Ctrl already carries ControlModifier.
        // For Ctrl, Alt, A the presses carry Ctrl, then Ctrl+Alt, then Ctrl+Alt.
        held |= modifierOf(key);
        QTest::keyPress(widget, Qt::Key(key), held);
    }
    for (auto it = keys.crbegin(); it != keys.crend(); ++it) {
        // The release is sent before its modifier is cleared. For Ctrl, Alt, A the releases of A
        // and Alt carry Ctrl+Alt and that of Ctrl still carries Ctrl.
        QTest::keyRelease(widget, Qt::Key(*it), held);
        held &= ~Qt::KeyboardModifiers(modifierOf(*it));
    }
}

// Every control of the pages that holds an option, by its name.
QMap<QString, QVariant> controlValues(const QWidget *form)
{
    QMap<QString, QVariant> values;
    // The search is recursive, so controls on pages that are not showing are found too.
    const QList<QWidget *> children = form->findChildren<QWidget *>();
    for (QWidget *child : children) {
        const QString name = child->objectName();
        // Leaves out the page tree, whose name starts with "dx", and the inner line edits that Qt
        // puts into spin boxes, which would otherwise be recorded a second time.
        if (!name.startsWith(QLatin1String("cx")))
            continue;
        // The colour box is asked for before QComboBox, so it is recorded by its colour and not by
        // an index. Push buttons such as cxButton1 are not checkable, pass through the whole chain
        // and are left out of the map.
        if (auto *color = qobject_cast<widgets::ColorComboBox *>(child))
            values.insert(name, color->colorValue());
        else if (auto *combo = qobject_cast<QComboBox *>(child))
            values.insert(name, combo->currentIndex());
        else if (auto *button = qobject_cast<QAbstractButton *>(child); button && button->isCheckable())
            values.insert(name, button->isChecked());
        else if (auto *spin = qobject_cast<QSpinBox *>(child))
            values.insert(name, spin->value());
        else if (auto *time = qobject_cast<QTimeEdit *>(child))
            values.insert(name, time->time());
        else if (auto *edit = qobject_cast<QLineEdit *>(child))
            values.insert(name, edit->text());
    }
    return values;
}

// A different value in every control of the pages.
void changeEveryControl(QWidget *form)
{
    const QList<QWidget *> children = form->findChildren<QWidget *>();
    for (QWidget *child : children) {
        const QString name = child->objectName();
        if (!name.startsWith(QLatin1String("cx")))
            continue;
        // The casts follow the order used in controlValues. Combos with fewer than two items are
        // left as they are. Checking the radio buttons one after another leaves the last of an
        // exclusive group checked. A spin box at its maximum goes down by one, because a step up
        // would be clamped and change nothing. A time wraps at midnight: 23:30 becomes 00:30.
        if (auto *color = qobject_cast<widgets::ColorComboBox *>(child))
            color->setColorValue(0x00123456);
        else if (auto *combo = qobject_cast<QComboBox *>(child); combo && combo->count() > 1)
            // Not the last item: "Custom..." of the sticker list asks for a colour.
            combo->setCurrentIndex(combo->currentIndex() == 2 ? 3 : 2);
        else if (auto *radio = qobject_cast<QRadioButton *>(child))
            radio->setChecked(true);
        else if (auto *box = qobject_cast<QCheckBox *>(child))
            box->setChecked(!box->isChecked());
        else if (auto *spin = qobject_cast<QSpinBox *>(child))
            spin->setValue(spin->value() == spin->maximum() ? spin->value() - 1 : spin->value() + 1);
        else if (auto *time = qobject_cast<QTimeEdit *>(child))
            time->setTime(time->time().addSecs(3600));
        else if (auto *edit = qobject_cast<QLineEdit *>(child))
            edit->setText(edit->text() + QStringLiteral("x"));
    }
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. Where a slot has a partner
// ending in _data, it runs once for each row of that partner, with init and cleanup around each
// row.
class TestOptionsForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One test object serves the whole run, so the recorded help topics have to be emptied here or
    // they would count towards the next test.
    void init()
    {
        m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        m_helpTopics.clear();
        // Not a user's first start: that would store the defaults over what a test stores.
        reg::Registry registry;
        QVERIFY(registry.openKey(QString::fromLatin1(settings::RegistryRoot) + QStringLiteral("\\MainForm"), true));
    }

    // The form is destroyed before the profile it works in. The application object is made once in
    // main, so handlers left on it, or an answer that no message box has used, would reach the
    // next test.
    void cleanup()
    {
        m_form.reset();
        m_dir.reset();
        auto *app = vcl::Application();
        app->OnMessage = nullptr;
        app->OnException = nullptr;
        app->OnModalBegin = nullptr;
        vcl::MessageBox::clearNextAnswer();
    }

    // Node 0 is the root and nodes 1 to 5 are its children in order. The root shares page 0 and
    // topic 3 with "General", so from there on the page is the node less one.
    void pageTreeShowsEachPageWithItsHelp_data()
    {
        QTest::addColumn<int>("node");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("topic");
        QTest::newRow("Options") << 0 << 0 << 3;
        QTest::newRow("General") << 1 << 0 << 3;
        QTest::newRow("Additional") << 2 << 1 << 25;
        QTest::newRow("Backup") << 3 << 2 << 14;
        QTest::newRow("Text Editor") << 4 << 3 << 16;
        QTest::newRow("Fonts") << 5 << 4 << 15;
    }

    void pageTreeShowsEachPageWithItsHelp()
    {
        QFETCH(int, node);
        QFETCH(int, page);
        QFETCH(int, topic);
        showForm();
        auto *tree = m_form->findChild<QTreeWidget *>(QStringLiteral("dxTreeOptions"));
        QVERIFY(tree);
        QTreeWidgetItem *root = tree->topLevelItem(0);
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(root->childCount(), 5);
        QVERIFY(root->isExpanded());
        // The starting state is checked before the tree is touched: the first child is current,
        // not the root, and page 0 shows.
        QCOMPARE(tree->currentItem(), root->child(0));
        QCOMPARE(m_form->pageControl->currentIndex(), 0);

        // Shifts the node number to a child index: node 3, "Backup", is child 2.
        tree->setCurrentItem(node == 0 ? root : root->child(node - 1));
        QCOMPARE(m_form->pageControl->currentIndex(), page);
        QTest::keyClick(tree, Qt::Key_F1);
        // Comparing the whole list also proves that one key press asks for help exactly once.
        QCOMPARE(m_helpTopics, QList<int>{topic});
    }

    // The rows fix the rules of the edit. A letter or digit becomes Ctrl+Alt plus that key,
    // whether or not the modifiers are held. F5 and F12 stand alone, so Ctrl+F12 gives "F12". A
    // modifier alone, F13, Delete, Backspace, a keypad digit or a symbol empties the edit. Those
    // rows start from "Ctrl+Alt+K", since from an empty edit the clearing could not be seen.
    void hotkeyEdit_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<QString>("after");
        const QString k = QStringLiteral("Ctrl+Alt+K");
        QTest::newRow("Ctrl alone") << k << QList<int>{Qt::Key_Control} << false << QString();
        QTest::newRow("Shift alone") << k << QList<int>{Qt::Key_Shift} << false << QString();
        QTest::newRow("Ctrl+Alt+A") << QString() << QList<int>{Qt::Key_Control, Qt::Key_Alt, Qt::Key_A} << false
                                    << QStringLiteral("Ctrl+Alt+A");
        QTest::newRow("A alone") << QString() << QList<int>{Qt::Key_A} << false << QStringLiteral("Ctrl+Alt+A");
        QTest::newRow("Ctrl+Alt+7") << QString() << QList<int>{Qt::Key_Control, Qt::Key_Alt, Qt::Key_7} << false
                                    << QStringLiteral("Ctrl+Alt+7");
        QTest::newRow("F5") << k << QList<int>{Qt::Key_F5} << false << QStringLiteral("F5");
        QTest::newRow("Ctrl+F12") << k << QList<int>{Qt::Key_Control, Qt::Key_F12} << false << QStringLiteral("F12");
        QTest::newRow("F13 is no hot key") << k << QList<int>{Qt::Key_F13} << false << QString();
        QTest::newRow("Delete") << k << QList<int>{Qt::Key_Delete} << false << QString();
        QTest::newRow("Backspace") << k << QList<int>{Qt::Key_Backspace} << false << QString();
        QTest::newRow("keypad digit") << k << QList<int>{Qt::Key_5} << true << QString();
        QTest::newRow("a symbol") << k << QList<int>{Qt::Key_Comma} << false << QString();
    }

    void hotkeyEdit()
    {
        QFETCH(QString, before);
        QFETCH(QList<int>, keys);
        QFETCH(bool, keypad);
        QFETCH(QString, after);
        showForm();
        auto *edit = m_form->findChild<QLineEdit *>(QStringLiteral("cxTextEdit1"));
        edit->setText(before);
        pressAndRelease(edit, keys, keypad ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(edit->text(), after);
        // The keys of these rows must not ask for help; F1, which does, has its own test below.
        QVERIFY(m_helpTopics.isEmpty());
    }

    // What X11 reports besides the Qt key: a shifted digit or a letter of
    // another layout still names the key by its place on the keyboard.
    void hotkeyByKeyCode_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<QString>("text");
        QTest::newRow("Shift+7") << int(Qt::Key_Ampersand) << int(Qt::ShiftModifier) << 16u
                                 << QStringLiteral("Ctrl+Alt+7");
        QTest::newRow("Cyrillic ef on A") << 0x0424 << 0 << 38u << QStringLiteral("Ctrl+Alt+A");
        QTest::newRow("Cyrillic soft sign on M") << 0x042C << 0 << 58u << QStringLiteral("Ctrl+Alt+M");
        // This is the text right after the key goes down. With no usable key the prefix stands
        // alone, while the "a symbol" row of hotkeyEdit shows the edit empty once the key is
        // released.
        QTest::newRow("comma") << int(Qt::Key_Comma) << 0 << 59u << QStringLiteral("Ctrl+Alt+");
        // The keypad modifier rules the digit out, although the Qt key is the same Key_5 as in the
        // upper row of the keyboard.
        QTest::newRow("keypad 5") << int(Qt::Key_5) << int(Qt::KeypadModifier) << 84u << QStringLiteral("Ctrl+Alt+");
        // Code 38 gives "A" in the Cyrillic row above. Here the Qt key is already a Latin letter,
        // so the code is not used.
        QTest::newRow("the Qt key wins") << int(Qt::Key_B) << 0 << 38u << QStringLiteral("Ctrl+Alt+B");
    }

    void hotkeyByKeyCode()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(quint32, keyCode);
        QFETCH(QString, text);
        // The function is called directly because QTest::keyPress has no parameter for a key code.
        QCOMPARE(HotkeyTextAfterKeyDown(key, Qt::KeyboardModifiers(modifiers), keyCode), text);
    }

    void f1InTheHotkeyEditOpensHelpAndSetsF1()
    {
        showForm();
        auto *edit = m_form->findChild<QLineEdit *>(QStringLiteral("cxTextEdit1"));
        edit->setText(QStringLiteral("Ctrl+Alt+K"));
        pressAndRelease(edit, {Qt::Key_F1}, Qt::NoModifier);
        QCOMPARE(edit->text(), QStringLiteral("F1"));
        // Topic 3 belongs to the page showing, "General". One press both asks for help and sets
        // the key, and the release must not ask again.
        QCOMPARE(m_helpTopics, QList<int>{3});
    }

    // Two texts in the path column are signs: "-" turns the backup off and "=" means the profile's
    // own folder, which exists. The rows are built before init makes a profile, so its path cannot
    // be written here. An empty message means that OK is accepted, and the page is then not looked
    // at.
    void validationOrder_data()
    {
        QTest::addColumn<bool>("loadTemplate");
        QTest::addColumn<QString>("backupPath");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("page");
        const QString none = QStringLiteral("-");
        QTest::newRow("all four: the template first")
            << true << QString() << true << QStringLiteral("Please select a template name to load.") << 3;
        QTest::newRow("empty backup folder before the picture")
            << false << QString() << true << QStringLiteral("Please select the backup file destination.") << 2;
        QTest::newRow("missing backup folder") << false << QStringLiteral("/nonexistent/backups") << true
                                               << QStringLiteral("Cannot find specified path for Backup.") << 2;
        QTest::newRow("picture") << false << QStringLiteral("=") << true
                                 << QStringLiteral("Please select a picture file for Background.") << 3;
        QTest::newRow("backup off, nothing checked") << false << none << false << QString() << -1;
    }

    void validationOrder()
    {
        QFETCH(bool, loadTemplate);
        QFETCH(QString, backupPath);
        QFETCH(bool, picture);
        QFETCH(QString, message);
        QFETCH(int, page);
        showForm();
        m_form->loadTemplateCheckBox->setChecked(loadTemplate);
        // No selection is what makes a checked template box fail the validation.
        m_form->templateComboBox->setCurrentIndex(-1);
        m_form->autoBackupCheckBox->setChecked(backupPath != QLatin1String("-"));
        m_form->autoBackupPathButtonEdit->setText(backupPath == QLatin1String("=") ? m_dir->path() : backupPath);
        m_form->addBackgroundCheckBox->setChecked(true);
        m_form->backgroundPictureCheckBox->setChecked(picture);
        m_form->backgroundPictureButtonEdit->clear();
        // Set again on purpose. While the form is shown, a change of the picture path checks this
        // box by itself, as picturePathChecksPictureWhileShown proves, so clearing the path could
        // undo the line before it.
        m_form->backgroundPictureCheckBox->setChecked(picture);
        // Queued in every row; if OK raises no message, cleanup removes the answer.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        clickButton("cxButton1");
        if (message.isEmpty()) {
            QVERIFY(!m_form->isVisible());
            QCOMPARE(m_form->result(), int(QDialog::Accepted));
            return;
        }
        QCOMPARE(vcl::MessageBox::lastText(), message);
        QVERIFY(m_form->isVisible());
        // A refused OK keeps the form open and turns to the page with the control at fault,
        // whichever page was showing.
        QCOMPARE(m_form->pageControl->currentIndex(), page);
    }

    void cancelRestoresEveryControl()
    {
        settings::ProgramOptions &o = settings::Options();
        createForm();
        o.paddingTop = 42;
        o.hotkey = QStringLiteral("F7");
        o.proxyAddress = QStringLiteral("proxy.example");
        o.autoBackupMode = 1;
        o.backgroundColor = 0x00FF8000;
        // Sends the values through the store and back, so the form built by showForm starts from
        // values that differ from the built-in ones. A Cancel that merely put the defaults back
        // would then fail the comparison.
        SaveOptions(true);
        LoadOptions(true);
        showForm();
        const QMap<QString, QVariant> before = controlValues(m_form.get());
        // Proves that the stored values reached the controls, 42 being the top padding set above.
        QCOMPARE(before.value(QStringLiteral("cxSpinEdit8")), QVariant(42));
        changeEveryControl(m_form.get());
        const QMap<QString, QVariant> changed = controlValues(m_form.get());
        // Every control changed, but the radio buttons that stay unchecked
        // and the template list, which has no templates to choose from.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            // The map's keys are object names, so the control can be found again. The cast is
            // needed because an unchecked check box also has the value false, and that one must
            // have changed.
            const bool uncheckedRadio
                = it.value() == QVariant(false) && qobject_cast<QRadioButton *>(m_form->findChild<QWidget *>(it.key()));
            if (it.key() != QLatin1String("cxComboBox1") && !uncheckedRadio)
                QVERIFY2(changed.value(it.key()) != it.value(), qPrintable(it.key()));
        }
        clickButton("cxButton2");
        QVERIFY(!m_form->isVisible());
        // The same form is shown again, not a new one, so this checks that showing fills the
        // controls afresh after a Cancel.
        m_form->show();
        QCOMPARE(controlValues(m_form.get()), before);
        // Neither the changes nor Cancel may create the INI file, whose presence would make the
        // set-up portable.
        QVERIFY(!QFile::exists(programFile("diary.ini")));
    }

    void defaultCommandGivesTheBuiltInValues()
    {
        writeFile(programFile("diary.ini"), "");
        showForm();
        // Read after the form is shown, so that anything written while it starts belongs to the
        // baseline and not to Default.
        const QByteArray stored = readFile(programFile("diary.ini"));
        changeEveryControl(m_form.get());
        // These three values are fields of the form and not controls named "cx", so
        // changeEveryControl does not reach them and they are changed by hand.
        m_form->HidePassword = false;
        m_form->CustomStickerColor = 0x00445566;
        m_form->CalendarFont.name = QStringLiteral("Verdana");
        clickButton("cxButton3");
        const QMap<QString, QVariant> values = controlValues(m_form.get());
        const QList<std::pair<const char *, QVariant>> expected = {
            {"cxCheckBox1", false},
            {"cxCheckBox2", true},
            {"cxCheckBox3", true},
            {"cxCheckBox12", false},
            {"cxCheckBox4", false},
            {"cxTextEdit1", QString()},
            {"cxCheckBox11", true},
            {"cxCheckBox6", true},
            {"cxRadioButton1", true},
            {"cxRadioButton2", false},
            {"cxRadioButton3", true},
            {"cxComboBox3", 0},
            {"cxCheckBox78", false},
            {"cxTextEdit7", QString()},
            {"cxSpinEdit14", 0},
            {"cxCheckBox79", false},
            {"cxTextEdit8", QString()},
            {"cxTextEdit9", QString()},
            {"cxCheckBox8", false},
            {"cxSpinEdit2", 1},
            {"cxButtonEdit1", QString()},
            {"cxCheckBox80", false},
            {"cxSpinEdit15", 3},
            {"cxCheckBox10", true},
            {"cxRadioButton5", true},
            {"cxCheckBox5", false},
            {"cxSpinEdit13", 5},
            {"cxCheckBox9", true},
            {"cxCheckBox7", false},
            {"cxCheckBox16", false},
            {"cxCheckBox17", false},
            {"cxColorComboBox1", vcl::clNone},
            {"cxButtonEdit7", QString()},
            {"cxCheckBox18", false},
            {"cxComboBox4", 0},
            {"cxSpinEdit8", 5},
            {"cxSpinEdit9", 5},
            {"cxSpinEdit10", 5},
            {"cxSpinEdit11", 5},
            {"cxButtonEdit6", QStringLiteral("Tahoma, 8")},
            {"cxButtonEdit8", QStringLiteral("Tahoma, 8")},
            {"cxButtonEdit10", QStringLiteral("Tahoma, 8")},
        };
        // A failure names the control and the value found, since the loop would otherwise report
        // the same line for the whole list.
        for (const auto &[name, value] : expected)
            QVERIFY2(values.value(QLatin1String(name)) == value,
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name),
                                                             values.value(QLatin1String(name)).toString())));
        QVERIFY(m_form->HidePassword);
        QCOMPARE(m_form->CustomStickerColor, vcl::clNone);
        QVERIFY(m_form->CalendarFont == vcl::TFont{});
        // Nothing is stored by Default.
        QCOMPARE(readFile(programFile("diary.ini")), stored);
    }

    // The fault of a portable set-up: Default checks the registry, and OK
    // used to move the settings and delete the INI files without asking.
    void defaultThenOkInPortableModeAsksAndNoKeepsThePortableSetup()
    {
        // The shortcut does not belong to the options pages. It is here to show that writing the
        // options leaves other sections of the same file alone.
        writeFile(programFile("diary.ini"), "[Options]\r\nPTop=42\r\n[Shortcuts]\r\ndxBarButtonSave=Ctrl+S\r\n");
        writeFile(programFile("toolbars.ini"), "[Bars]\r\n");
        writeFile(programFile("SpellCheck.ini"), "[Options]\r\n");
        showForm();
        // Shows that the form took its values from the INI file, as the built-in padding is 5.
        QCOMPARE(m_form->paddingTopSpinEdit->value(), 42);
        clickButton("cxButton3");
        // Answers the question whether to move the settings. It has to be queued before OK is
        // clicked.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::No);
        clickButton("cxButton1");
        QVERIFY(!m_form->isVisible());
        for (const char *name : {"diary.ini", "toolbars.ini", "SpellCheck.ini"})
            QVERIFY2(QFile::exists(programFile(name)), name);
        QVERIFY(m_form->portableRadioButton->isChecked());
        const vcl::IniFile ini(programFile("diary.ini"), vcl::IniFile::Mode::ReadOnly);
        // The answer No refuses the move but not the new values: 42 has become the default 5 in
        // the INI file. The fallback 0 differs from both, so a missing entry would show.
        QCOMPARE(ini.readInteger(QStringLiteral("Options"), QStringLiteral("PTop"), 0), 5);
        QCOMPARE(ini.readString(QStringLiteral("Shortcuts"), QStringLiteral("dxBarButtonSave")),
                 QStringLiteral("Ctrl+S"));
        // Not a single padding value may have slipped into the registry before the question was
        // answered.
        QVERIFY(!settings::SettingsGroup(true, QStringLiteral("Options")).exists(QStringLiteral("PTop")));
    }

    // The INI files go only once the registry holds every group: a store that
    // cannot be written leaves the portable set-up as it was.
    void failedWriteToTheRegistryKeepsTheIniFiles()
    {
        writeFile(programFile("diary.ini"), "[Options]\r\nPTop=42\r\n[Shortcuts]\r\ndxBarButtonSave=Ctrl+S\r\n");
        writeFile(programFile("toolbars.ini"), "[Bars]\r\n");
        showForm();
        // A value that is in neither the file nor the defaults, so it can be traced after the
        // failure.
        m_form->paddingBottomSpinEdit->setValue(44);
        m_form->registryRadioButton->setChecked(true);
        // A plain file where the store's folder should be.
        const QString folder = QFileInfo(reg::Registry::storeFilePath()).absolutePath();
        QVERIFY(QDir(folder).removeRecursively());
        // With a file in the folder's place the store can be neither created nor opened. Unlike
        // read-only permissions, this also works when the tests run as root.
        writeFile(folder, "not a folder");
        // Two boxes are expected: the question about moving, answered with Yes, then the message
        // that the move failed, closed with Ok. The text checked below is that of the second.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Yes);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        clickButton("cxButton1");
        QVERIFY2(vcl::MessageBox::lastText().contains(QStringLiteral("stay where they were")),
                 qPrintable(vcl::MessageBox::lastText()));
        for (const char *name : {"diary.ini", "toolbars.ini"})
            QVERIFY2(QFile::exists(programFile(name)), name);
        // The form itself has to go back to the portable choice, because the test had checked the
        // registry one.
        QVERIFY(m_form->portableRadioButton->isChecked());
        const vcl::IniFile ini(programFile("diary.ini"), vcl::IniFile::Mode::ReadOnly);
        // The change made before the failed move is saved in the INI file, so the user does not
        // lose it.
        QCOMPARE(ini.readInteger(QStringLiteral("Options"), QStringLiteral("PBottom"), 0), 44);
        QCOMPARE(ini.readString(QStringLiteral("Shortcuts"), QStringLiteral("dxBarButtonSave")),
                 QStringLiteral("Ctrl+S"));
        QFile::remove(folder);
    }

    // The proxy is switched off on OK only if the address is blank and the port is 0. Either one
    // filled in is enough to keep it.
    void proxyCleanUp_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("stored");
        QTest::newRow("blanks and port 0") << QStringLiteral("   ") << 0 << false;
        QTest::newRow("empty and port 0") << QString() << 0 << false;
        QTest::newRow("blanks with a port") << QStringLiteral("  ") << 8080 << true;
        QTest::newRow("an address with port 0") << QStringLiteral("proxy.example") << 0 << true;
    }

    void proxyCleanUp()
    {
        QFETCH(QString, address);
        QFETCH(int, port);
        QFETCH(bool, stored);
        showForm();
        m_form->useProxyCheckBox->setChecked(true);
        m_form->proxyAddressTextEdit->setText(address);
        m_form->proxyPortSpinEdit->setValue(port);
        clickButton("cxButton1");
        QVERIFY(!m_form->isVisible());
        // The fallback is the opposite of the expected value, so a value that was never written
        // fails the test instead of passing by chance.
        QCOMPARE(settings::SettingsGroup(true, QStringLiteral("Options")).readBool(QStringLiteral("UseProxy"), !stored),
                 stored);
        // The check box has to follow the stored value, so the form does not keep a proxy that was
        // dropped.
        QCOMPARE(m_form->useProxyCheckBox->isChecked(), stored);
    }

    void okWritesTheTemplateName()
    {
        QVERIFY(QDir().mkpath(TemplatesFolder()));
        // The files must exist before the form is shown, as the list is filled from the template
        // folder.
        for (const char *name : {"Travel.rtf", "Diary.rtf"})
            writeFile(TemplatesFolder() + QLatin1Char('/') + QLatin1String(name), "{\\rtf1 }");
        showForm();
        QCOMPARE(m_form->templateComboBox->count(), 2);
        // With no template name stored, nothing may be chosen for the user.
        QCOMPARE(m_form->templateComboBox->currentIndex(), -1);
        m_form->loadTemplateCheckBox->setChecked(true);
        // Looked up by its text, which has no ".rtf", so the test does not depend on the order of
        // the list.
        m_form->templateComboBox->setCurrentIndex(m_form->templateComboBox->findText(QStringLiteral("Travel")));
        clickButton("cxButton1");
        QVERIFY(!m_form->isVisible());
        const settings::SettingsGroup group(true, QStringLiteral("Options"));
        QCOMPARE(group.readString(QStringLiteral("LoadTemplateName")), QStringLiteral("Travel"));
        m_form->show();
        QCOMPARE(m_form->templateComboBox->currentText(), QStringLiteral("Travel"));

        // A template that is gone is no longer named.
        m_form->hide();
        QVERIFY(QFile::remove(TemplatesFolder() + QStringLiteral("/Travel.rtf")));
        m_form->show();
        QCOMPARE(m_form->templateComboBox->currentIndex(), -1);
        QVERIFY(m_form->LoadTemplateName.isEmpty());
        // Without this OK would be refused, since a checked box with no template selected fails
        // the validation.
        m_form->loadTemplateCheckBox->setChecked(false);
        clickButton("cxButton1");
        // The group was opened before this second OK, so it has to read the store at the time of
        // the call to see the emptied name.
        QVERIFY(group.readString(QStringLiteral("LoadTemplateName")).isEmpty());
    }

    void okRegistersTheHotkeyOnlyWithTheTrayIcon()
    {
        {
            // The inner scope ends the Registry object before the form is built and reads the hot
            // key.
            reg::Registry registry;
            QVERIFY(registry.openKey(QString::fromLatin1(settings::RegistryRoot) + QStringLiteral("\\Options"), true));
            registry.writeString(QStringLiteral("Hotkey"), QStringLiteral("F5"));
        }
        showForm();
        QVERIFY(m_form->HotkeyAtom != 0);
        m_form->trayIconCheckBox->setChecked(false);
        clickButton("cxButton1");
        // Zero means that no hot key is registered. The next check shows that its text is kept all
        // the same, ready for when the icon is switched on again.
        QCOMPARE(m_form->HotkeyAtom, quint16(0));
        m_form->show();
        QCOMPARE(m_form->hotkeyTextEdit->text(), QStringLiteral("F5"));
        m_form->trayIconCheckBox->setChecked(true);
        m_form->hotkeyTextEdit->setText(QStringLiteral("Ctrl+Alt+K"));
        clickButton("cxButton1");
        QVERIFY(m_form->HotkeyAtom != 0);
    }

    void okSchedulesTheNextBackup()
    {
        // Uses createForm and then show, because showForm would build another form and the hook
        // set below would be lost with the first.
        createForm();
        SaveLastBackupDate(true, QDate(2026, 3, 14));
        QDateTime due;
        m_form->Hooks.setNextBackupTime = [&due](const QDateTime &when) { due = when; };
        m_form->show();
        m_form->backupIntervalSpinEdit->setValue(3);
        m_form->autoBackupTimeEdit->setTime(QTime(21, 45));
        clickButton("cxButton1");
        // The due time is the last backup plus the interval at the chosen time: 14 March and 3
        // days give 17 March, 21:45.
        QCOMPARE(due, QDateTime(QDate(2026, 3, 17), QTime(21, 45)));
    }

    void backgroundColorMenu()
    {
        showForm();
        m_form->backgroundColorComboBox->setColorValue(0x00FF0000);
        // Setting the colour from code leaves the check box alone. A choice from the menu or the
        // colour grid checks it, even when the choice is "none".
        QVERIFY(!m_form->backgroundColorCheckBox->isChecked());
        auto *none = m_form->ribbonColorMenu->findChild<QAction *>(QStringLiteral("dxBarButtonColorNone"));
        QVERIFY(none);
        none->trigger();
        QCOMPARE(m_form->backgroundColorComboBox->colorValue(), vcl::clNone);
        QVERIFY(m_form->backgroundColorCheckBox->isChecked());
        m_form->backgroundColorCheckBox->setChecked(false);
        m_form->ColorGridCellClick(0x0000FF00);
        QCOMPARE(m_form->backgroundColorComboBox->colorValue(), 0x0000FF00);
        QVERIFY(m_form->backgroundColorCheckBox->isChecked());
    }

    // The colours hold red in the lowest byte: 0x00332211 is red 0x11, green 0x22, blue 0x33, the
    // colour the test picks in the dialog.
    void stickerCustomColor_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint32>("custom");
        QTest::newRow("chosen") << true << qint32(0x00332211);
        QTest::newRow("cancelled keeps the old colour") << false << qint32(0x00445566);
    }

    void stickerCustomColor()
    {
        QFETCH(bool, accepted);
        QFETCH(qint32, custom);
        showForm();
        m_form->CustomStickerColor = 0x00445566;
        m_form->randomStickerColorRadioButton->setChecked(true);
        // Must be set up before the index changes, as that call does not return until the colour
        // dialog closes. The timer fires inside the dialog's own event loop and finishes it from
        // there.
        QTimer::singleShot(0, this, [accepted] {
            auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // The dialog has to open with the present custom colour: 0x00445566 is red 0x66, green
            // 0x55, blue 0x44.
            QCOMPARE(dialog->currentColor(), QColor(0x66, 0x55, 0x44));
            dialog->setCurrentColor(QColor(0x11, 0x22, 0x33));
            accepted ? dialog->accept() : dialog->reject();
        });
        m_form->stickerColorComboBox->setCurrentIndex(15);
        QCOMPARE(m_form->CustomStickerColor, custom);
        // The list stays on the custom entry after a cancelled dialog as well, and choosing it has
        // switched from a random colour to the selected one.
        QCOMPARE(m_form->stickerColorComboBox->currentIndex(), 15);
        QVERIFY(m_form->selectedStickerColorRadioButton->isChecked());
    }

    // Before the form is shown a new path leaves the check box alone, so filling the controls from
    // the settings cannot switch the picture on.
    void picturePathChecksPictureWhileShown()
    {
        createForm();
        m_form->backgroundPictureButtonEdit->setText(QStringLiteral("/tmp/a.png"));
        QVERIFY(!m_form->backgroundPictureCheckBox->isChecked());
        m_form->show();
        m_form->backgroundPictureButtonEdit->setText(QStringLiteral("/tmp/b.png"));
        QVERIFY(m_form->backgroundPictureCheckBox->isChecked());
        clickButton("cxButton3");
        // Default empties the path while the form is shown, which counts as a change of the path,
        // yet the box must end up unchecked.
        QVERIFY(!m_form->backgroundPictureCheckBox->isChecked());
        QVERIFY(m_form->backgroundPictureButtonEdit->text().isEmpty());
    }

private:
    // Destroys the old form first; a plain assignment would build the new one while the old one is
    // still alive. The hooks belong to the form, so each call sets them again, after FormCreate
    // has run.
    void createForm()
    {
        m_form.reset();
        m_form = std::make_unique<TOptionsFrm>();
        m_form->FormCreate();
        m_form->Hooks.showHelp = [this](int topic) { m_helpTopics.append(topic); };
        m_form->Hooks.templateNames = [] { return TemplateNames(); };
    }

    // A failed wait is recorded here but does not stop the calling test. The same holds for
    // clickButton when it finds no button.
    void showForm()
    {
        createForm();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    void clickButton(const char *name)
    {
        auto *button = m_form->findChild<QPushButton *>(QLatin1String(name));
        QVERIFY(button);
        button->click();
    }

    // Declared before the form, so that the form is destroyed first if the test object goes
    // without cleanup, which keeps the order cleanup uses.
    std::unique_ptr<TestProfile> m_dir;
    std::unique_ptr<TOptionsFrm> m_form;
    QList<int> m_helpTopics;
};

// The application has to exist before the first widget is made. The exit code is the result of
// qExec, which is zero if no test failed.
int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestOptionsForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_optionsform.moc"
