// A read-only viewer with the viewer commands of the editing module: its
// menu's save commands, its keys and its links; and the small editing
// commands of the editors (format painter, spell check from the caret).

#include "editor/RichTextActions.h"
#include "editor/ViewerCommands.h"
#include "platform/richtext/DocumentViewer.h"
#include "platform/richtext/RichEditor.h"
#include "platform/spell/SpellChecker.h"
#include "platform/vcl/MessageBox.h"
#include "tests/support/FileDialogs.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

using richtext::DocumentViewer;
using richtext::RichEditor;

namespace {

// The bytes are unsigned because values such as 0xFF do not fit a signed char inside braces. The
// array also holds zero bytes, so its size has to go along with it.
QByteArray gifBytes()
{
    // Qt writes no GIF: a 1×1 one of one colour, made by hand.
    static const unsigned char gif[]
        = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00,
           0xFF, 0xFF, 0xFF, 0xFF, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
           0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    // Without the explicit length QByteArray would stop at the first zero byte and hand over a
    // truncated picture. The constructor copies the data.
    return QByteArray(reinterpret_cast<const char *>(gif), sizeof gif);
}

// Encodes a small green image in memory, so the picture tests need no file on disk. It stands for
// every picture that is not a GIF.
QByteArray pngBytes()
{
    QImage image(8, 4, QImage::Format_RGB32);
    // A QImage made from a size alone starts with undefined pixels, so it is filled before it is
    // encoded.
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A file that cannot be opened gives the same empty result as an empty file. The save tests
// therefore check which files exist before they look at the content.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs each private slot as a test and pairs a slot with the one of the same name ending
// in _data, whose rows it then runs one by one. The init and cleanup slots surround every row, so
// each row gets a new profile, module, window and viewer. Modal dialogs block the call that opens
// them, so the tests queue a zero timer first and let the dialog's own event loop run the answer.
class TestViewerCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The prepared answers are static state of MessageBox and outlive a test. They are dropped
        // before and after each one, so that an unused answer cannot reply to a message of the
        // next test.
        vcl::MessageBox::clearNextAnswer();
        m_profile = std::make_unique<TestProfile>();
        // The module is made before the window, because the viewer commands take it by reference.
        m_module = std::make_unique<TRichTextActionsDM>();
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        m_viewer = new DocumentViewer(m_window.get());
        layout->addWidget(m_viewer);
        m_commands = new TViewerCommands(*m_module, m_viewer, m_window.get());
        m_window->resize(400, 300);
        m_window->show();
        // The tests send real mouse clicks to positions worked out from the layout, so the window
        // has to be on screen before they start.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        // Teardown runs in the reverse order of init. The window takes the viewer with it while
        // the module that the commands refer to still exists, and the profile goes last.
        m_window.reset();
        m_module.reset();
        m_profile.reset();
        vcl::MessageBox::clearNextAnswer();
    }

    // Save Picture of the picture right-clicked: a GIF is offered as GIF
    // first, anything else only as a bitmap; the extension follows the
    // filter, compared with letter case.
    void savePictureNames_data()
    {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QByteArray>("magic");
        // The order counts, since the whole list is compared with the filters of the dialog: for a
        // GIF its own format has to stand first.
        const QStringList both = {QStringLiteral("GIF (*.gif)"), QStringLiteral("Bitmap (*.bmp)")};
        const QStringList bitmap = {QStringLiteral("Bitmap (*.bmp)")};
        // The chosen filter decides the extension, and a typed one that differs from it is
        // replaced: PICTURE.BMP becomes PICTURE.bmp, differing only in letter case.
        QTest::newRow("capital extension") << pngBytes() << "Bitmap (*.bmp)"
                                           << "PICTURE.BMP" << bitmap << "PICTURE.bmp" << QByteArray("BM");
        QTest::newRow("no extension") << pngBytes() << "Bitmap (*.bmp)"
                                      << "picture" << bitmap << "picture.bmp" << QByteArray("BM");
        // The typed extension does not choose the format. With the bitmap filter picture.png is
        // saved as picture.bmp, and the content has to start with BM, so renaming the PNG data
        // would not pass.
        QTest::newRow("PNG as bitmap") << pngBytes() << "Bitmap (*.bmp)"
                                       << "picture.png" << bitmap << "picture.bmp" << QByteArray("BM");
        QTest::newRow("GIF as GIF") << gifBytes() << "GIF (*.gif)"
                                    << "anim" << both << "anim.gif" << QByteArray("GIF89a");
        // Even a GIF is converted when the bitmap filter is chosen: anim.gif turns into anim.bmp
        // with bitmap content.
        QTest::newRow("GIF as bitmap") << gifBytes() << "Bitmap (*.bmp)"
                                       << "anim.gif" << both << "anim.bmp" << QByteArray("BM");
    }
    void savePictureNames()
    {
        QFETCH(QByteArray, picture);
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QStringList, offered);
        QFETCH(QString, saved);
        QFETCH(QByteArray, magic);
        richtext::RichDocument document;
        document.addText(QStringLiteral("look: "));
        document.addItem(richtext::Item::makePicture(richtext::Picture::fromData(picture), 80, 40), false);
        m_viewer->setRichDocument(document);
        QTextCursor at(m_viewer->document());
        // The text "look: " has six characters, so position 6 lies just before the picture. The
        // offset of 20 to the right and 8 down then aims inside its 80 by 40 area.
        at.setPosition(6);
        const QPoint point = m_viewer->cursorRect(at).topLeft() + QPoint(20, 8);
        // The right click comes before the save command, because the command works on the picture
        // that was clicked.
        QTest::mouseClick(m_viewer->viewport(), Qt::RightButton, {}, point);
        QMenu *menu = m_commands->barMenu;
        // The menu may open only after further events have run, so its visibility is polled
        // instead of tested once.
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(m_commands->savePictureButton->isEnabled());
        menu->close();

        QTemporaryDir folder;
        QStringList shown;
        // The answer has to be queued before the trigger below, which returns only after the
        // dialog has closed. By then the list of offered filters is filled.
        answerSaveDialog(folder.filePath(typed), filter, &shown);
        m_commands->savePictureButton->trigger();
        QCOMPARE(shown, offered);
        QVERIFY(QFileInfo::exists(folder.filePath(saved)));
        QVERIFY(fileBytes(folder.filePath(saved)).startsWith(magic));
        // The listing shows that exactly one file was made, none under the typed name. It also
        // compares letter case, which the existence test cannot do on a file system that treats
        // PICTURE.BMP and PICTURE.bmp as the same file.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{saved});
    }

    // Save To File by its filter; a write that fails says so and leaves no
    // file and no part of one behind.
    void saveText_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("RTF") << "RTF Files (*.rtf)"
                             << "notes.RTF"
                             << "notes.rtf" << QByteArray("{\\rtf1");
        // In the ANSI file ü is the single byte FC and ß is DF, so UTF-8 output would fail here.
        // The expected start ends before the final e of the text, which is also a hex digit and
        // would be read as part of the last escape.
        QTest::newRow("ANSI text") << "Text Files (*.txt)"
                                   << "notes"
                                   << "notes.txt" << QByteArray("Gr\xfc\xdf");
        // Two bytes of byte order mark come first, then each letter with its low byte first: G and
        // a zero, r and a zero. The length 6 is given because the zeros would otherwise end the
        // array early. The typed .rtf gives way to .txt, as the filter asks.
        QTest::newRow("UTF-16 text") << "Text Files - Unicode (*.txt)"
                                     << "notes.rtf"
                                     << "notes.txt" << QByteArray("\xff\xfeG\0r\0", 6);
        // The test puts an ordinary file named blocker into the folder, so no path below it can be
        // created. An empty saved name marks the row where the save has to fail.
        QTest::newRow("folder is a file") << "RTF Files (*.rtf)"
                                          << "blocker/notes.rtf"
                                          << "" << QByteArray();
    }
    void saveText()
    {
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QFETCH(QByteArray, start);
        richtext::RichDocument document;
        document.addText(QStringLiteral("Grüße"));
        m_viewer->setRichDocument(document);
        QTemporaryDir folder;
        QFile blocker(folder.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The count runs on through the whole process, so the test compares the difference and not
        // the number itself.
        const int shown = vcl::MessageBox::shownCount();
        // Set for every row, although only the failing one is expected to need it. An answer left
        // over is dropped in cleanup.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);

        answerSaveDialog(folder.filePath(typed), filter, nullptr);
        QCOMPARE(SaveViewerText(*m_module, m_viewer), !saved.isEmpty());

        QStringList files = QDir(folder.path()).entryList(QDir::Files);
        // The blocker belongs to the test. Once it is taken out, the list holds just what the save
        // left behind, so a leftover partial file would show up.
        files.removeOne(QStringLiteral("blocker"));
        QCOMPARE(files, saved.isEmpty() ? QStringList() : QStringList{saved});
        if (saved.isEmpty()) {
            QCOMPARE(vcl::MessageBox::shownCount() - shown, 1);
            QVERIFY(vcl::MessageBox::lastText().contains(QStringLiteral("cannot be written")));
            // The failed save must not have written into the file that stood in its way.
            QCOMPARE(fileBytes(blocker.fileName()), QByteArray());
        } else {
            QVERIFY2(fileBytes(folder.filePath(saved)).startsWith(start), fileBytes(folder.filePath(saved)).left(12));
        }
    }

    // The window's bar buttons by shortcut: only plain bar buttons, with
    // exactly that Shift, Ctrl and Alt state, and never for Ctrl+C, X, V.
    void barItemsByShortcut_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("found");
        QTest::newRow("F5") << int(Qt::Key_F5) << 0 << "dxBarButtonRefresh";
        QTest::newRow("Shift+F5") << int(Qt::Key_F5) << int(Qt::ShiftModifier) << "dxBarButtonRefreshAll";
        // F5 and Shift+F5 both have a button, yet this combination finds neither, because no
        // modifier may be left over.
        QTest::newRow("Ctrl+Shift+F5") << int(Qt::Key_F5) << int(Qt::ShiftModifier | Qt::ControlModifier) << "";
        // A button with Ctrl+C does exist in the window, so the empty result comes from the
        // exclusion of that key and not from a missing button.
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << "";
        QTest::newRow("Ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier) << "";
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier) << "dxBarButtonSelectAll";
        // F6 belongs to dxBarLargeButtonPrint, which has a shortcut like the others but is not a
        // plain bar button and so is passed over.
        QTest::newRow("large button") << int(Qt::Key_F6) << 0 << "";
        QTest::newRow("no such") << int(Qt::Key_F9) << 0 << "";
    }
    void barItemsByShortcut()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, found);
        addButtons();
        const QAction *item = FindBarItemByShortcut(m_window.get(), key, Qt::KeyboardModifiers(modifiers));
        // No match is a null pointer, which is turned into an empty name so that it can be
        // compared with the empty string in the row.
        QCOMPARE(item ? item->objectName() : QString(), found);
    }

    // In the viewer F5 clicks the window's F5 button; Ctrl+C copies the
    // viewer's selection although a button has that shortcut; a link is
    // followed with a plain click.
    void viewerKeysAndLinks()
    {
        addButtons();
        int refreshed = 0;
        int copied = 0;
        connect(m_window->findChild<QAction *>(QStringLiteral("dxBarButtonRefresh")), &QAction::triggered, this,
                [&] { ++refreshed; });
        connect(m_window->findChild<QAction *>(QStringLiteral("dxBarButtonCopyRecords")), &QAction::triggered, this,
                [&] { ++copied; });
        QStringList followed;
        m_module->OpenEntryLink = [&](const QString &id) { followed.append(id); };
        richtext::RichDocument document;
        document.addText(QStringLiteral("see "));
        // The false keeps the link in the paragraph of the text before it. The last argument is
        // the tag of the link, from which the handler is expected to get only the part after the
        // hyphen: 42.
        document.addText(QStringLiteral("entry"), 4, 0, false, QStringLiteral("ZedovAR-42"));
        m_viewer->setRichDocument(document);
        m_viewer->setFocus();
        QTest::keyClick(m_viewer, Qt::Key_F5);
        QCOMPARE(refreshed, 1);
        m_viewer->selectAll();
        // Emptied first, so that the text found afterwards can only come from this key press.
        QApplication::clipboard()->clear();
        QTest::keyClick(m_viewer, Qt::Key_C, Qt::ControlModifier);
        // The button for Ctrl+C must stay untouched while the viewer copies its own selection,
        // which spans both pieces of text.
        QCOMPARE(copied, 0);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("see entry"));

        QTextCursor at(m_viewer->document());
        // "see " takes positions 0 to 3 and "entry" starts at 4, so position 6 lies in the middle
        // of the link.
        at.setPosition(6);
        // A new cursor at the start removes the selection left by selectAll, so the click falls on
        // unselected text.
        m_viewer->setTextCursor(QTextCursor(m_viewer->document()));
        QTest::mouseClick(m_viewer->viewport(), Qt::LeftButton, {}, m_viewer->cursorRect(at).center());
        QCOMPARE(followed, QStringList{QStringLiteral("42")});
    }

    // The second press of the format painter gives the copied style to the
    // word at the caret; the button stays ticked in between.
    void formatPainterPaintsTheWordAtTheCaret()
    {
        RichEditor editor;
        m_module->BindEditor(&editor, TEditorWindowControls{});
        richtext::RichDocument document;
        // This is a copy of style 0 with only the bold flag changed, so boldness is the one
        // difference the painter can carry over.
        richtext::TextStyle bold = document.styles().textStyles.at(0);
        bold.bold = true;
        const int boldStyle = document.styles().textStyles.append(bold);
        document.addText(QStringLiteral("strong"), boldStyle);
        // The leading space separates the words and the false keeps them in one paragraph. The
        // text reads "strong plain words", with "plain" at positions 7 to 11.
        document.addText(QStringLiteral(" plain words"), 0, 0, false);
        editor.setRichDocument(document);
        m_module->SetTargetEditor(&editor);
        QAction *painter = m_module->Action(QStringLiteral("rvActionFormatPainter1"));
        QTextCursor caret(editor.document());
        // Position 2 lies inside "strong", so the first press picks up the bold style without a
        // selection.
        caret.setPosition(2);
        editor.setTextCursor(caret);
        painter->trigger();
        QVERIFY(painter->isChecked());
        // Position 9 lies inside "plain". Moving the caret alone must neither paint nor untick the
        // button.
        caret.setPosition(9);
        editor.setTextCursor(caret);
        QVERIFY(painter->isChecked());
        painter->trigger();
        QVERIFY(!painter->isChecked());
        // Painting one word splits the text into items: "strong", a space, "plain" and " words".
        // The painted word is therefore item 2, and item 3 after it has to stay as it was.
        const richtext::Item painted = editor.item({{}, 2, 1});
        QCOMPARE(painted.text, QStringLiteral("plain"));
        QVERIFY(editor.styles().textStyles.at(painted.textStyle).bold);
        QVERIFY(!editor.styles().textStyles.at(editor.item({{}, 3, 1}).textStyle).bold);
    }

    // Clear Format on a heading leaves the selection in the editor font of
    // the options: no bold, no colour of its own.
    void clearFormatGivesTheEditorFont()
    {
        RichEditor editor;
        m_module->BindEditor(&editor, TEditorWindowControls{});
        richtext::RichDocument document;
        // The text starts in style 1, the heading style, so there is formatting for the command to
        // remove.
        document.addText(QStringLiteral("Title"), 1);
        editor.setRichDocument(document);
        m_module->SetTargetEditor(&editor);
        editor.selectAll();
        m_module->Action(QStringLiteral("rvActionClearTextFormat1"))->trigger();
        const richtext::TextStyle &cleared = editor.styles().textStyles.at(editor.item({{}, 0, 1}).textStyle);
        // A default constructed font supplies the expected name and size, so the test does not
        // repeat them as literals.
        const vcl::TFont font;
        QCOMPARE(cleared.fontName, font.name);
        QCOMPARE(cleared.size, double(font.size));
        QVERIFY(!cleared.bold);
        QVERIFY(!cleared.color.isValid());
    }

    // F7 checks from the caret to the end, then from the start up to the
    // caret; Change puts the chosen word in.
    void spellCheckStartsAtTheCaret()
    {
        spell::SpellChecker checker;
        // The module loads the stored dictionary list first.
        m_module->DataModuleCreate(&checker);
        // Clearing leaves the dictionary added next at index 0, the index that is loaded below.
        checker.clearDictionaries();
        const QString folder = qEnvironmentVariable("QUILLORA_BIN_DIR") + QStringLiteral("/Dictionaries/");
        checker.addHunspellDictionary(folder + QStringLiteral("en_US.aff"), folder + QStringLiteral("en_US.dic"),
                                      spell::LanguageEnglishUS, true);
        QVERIFY(checker.loadDictionary(0));
        RichEditor editor;
        m_module->BindEditor(&editor, TEditorWindowControls{});
        editor.setPlainText(QStringLiteral("a goverment said they recieve"));
        QTextCursor caret(editor.document());
        // Position 14 lies inside "said", after "goverment" and before "recieve". The later
        // mistake therefore comes up first, and the earlier one only once the check has wrapped
        // round to the start.
        caret.setPosition(14);
        editor.setTextCursor(caret);
        m_module->SetTargetEditor(&editor);
        QStringList asked;
        // A named std::function lets the lambda queue itself again for the next word. The test for
        // a dialog comes first, so a call left over after the check has ended returns without
        // using the captured locals.
        std::function<void()> answer = [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto *word = dialog->findChild<QLineEdit *>();
            // The check selects the doubtful word in the editor, so the selection tells which word
            // the dialog is asking about.
            asked.append(editor.textCursor().selectedText());
            // The replacement depends on the order expected: the first question gets "receive",
            // the second "government". A check that began at the start of the text would mix them
            // up.
            word->setText(asked.size() == 1 ? QStringLiteral("receive") : QStringLiteral("government"));
            dialog->findChild<QPushButton *>(QStringLiteral("changeButton"))->click();
            QTimer::singleShot(0, this, answer);
        };
        // Queued before the trigger, which blocks in the modal dialog until the check has
        // finished.
        QTimer::singleShot(0, this, answer);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        m_module->Action(QStringLiteral("rvActionSpellChecking1"))->trigger();
        QCOMPARE(asked.join(QLatin1Char('|')), QStringLiteral("recieve|goverment"));
        QCOMPARE(editor.toPlainText(), QStringLiteral("a government said they receive"));
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("The spelling check is complete."));
        m_module->UnbindEditor(&editor);
    }

    // What each answer of the spelling dialog does to the document and to
    // where the check goes: a script of buttons (with the word typed into
    // "Change to" after "=", or "sentence=" and the sentence as the user
    // edits it in the "Not in Dictionary" box), the answers to the messages on the way, the
    // words the dialog showed ("repeated" for a repeat), the text after, the
    // last message and the words of the user dictionary.
    void spellingDialogAnswers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("added");
        const QString complete = QStringLiteral("The spelling check is complete.");
        const QString selectionDone
            = QStringLiteral("Selection check is finished. Do you want to continue checking the remainder of the "
                             "document?");
        // Closing the dialog ends the check early, so no completion message is expected. The
        // second "teh" is shown but stays in the text.
        QTest::newRow("change puts in one")
            << "teh cat teh dog" << 0 << 0 << QStringList{"changeButton=the", "closeButton"} << QStringList{}
            << QStringList{"teh", "teh"} << "the cat teh dog" << QString() << QStringList{};
        // The caret is at 8, on the second of three occurrences. One answer changes all of them,
        // including the one before the caret, and the word is not asked about again.
        QTest::newRow("change all puts in every one")
            << "teh cat teh dog teh" << 8 << 8 << QStringList{"changeAllButton=the"} << QStringList{"Ok"}
            << QStringList{"teh"} << "the cat the dog the" << complete << QStringList{};
        QTest::newRow("ignore stops again")
            << "teh cat teh" << 0 << 0 << QStringList{"ignoreButton", "ignoreButton"} << QStringList{"Ok"}
            << QStringList{"teh", "teh"} << "teh cat teh" << complete << QStringList{};
        QTest::newRow("ignore all does not")
            << "teh cat teh" << 0 << 0 << QStringList{"ignoreAllButton"} << QStringList{"Ok"} << QStringList{"teh"}
            << "teh cat teh" << complete << QStringList{};
        QTest::newRow("add keeps the word")
            << "qzxv cat qzxv" << 0 << 0 << QStringList{"addButton"} << QStringList{"Ok"} << QStringList{"qzxv"}
            << "qzxv cat qzxv" << complete << QStringList{"qzxv"};
        // After the change the dialog moves on to "wrod". Undo restores the text and goes back
        // too, so "teh" is shown a second time.
        QTest::newRow("undo last goes back to the word")
            << "teh cat wrod" << 0 << 0 << QStringList{"changeButton=the", "undoLastButton", "closeButton"}
            << QStringList{} << QStringList{"teh", "wrod", "teh"} << "teh cat wrod" << QString() << QStringList{};
        // Undo has to take back every place that Change All touched, here one in each of two
        // sentences, and not just the word that was shown.
        QTest::newRow("undo last of change all")
            << "teh cat. wrod teh" << 0 << 0 << QStringList{"changeAllButton=the", "undoLastButton", "closeButton"}
            << QStringList{} << QStringList{"teh", "wrod", "teh"} << "teh cat. wrod teh" << QString() << QStringList{};
        // No word is given after the button name, so the field stays as the dialog filled it. For
        // a repeat the button removes the second "the" together with one space.
        QTest::newRow("repeated word deleted")
            << "so the the cat" << 0 << 0 << QStringList{"changeButton"} << QStringList{"Ok"}
            << QStringList{"repeated the"} << "so the cat" << complete << QStringList{};
        // An equals sign with nothing after it empties the field. The space before the word goes
        // with it, so "so teh, cat" becomes "so, cat" without a gap before the comma.
        QTest::newRow("changed to nothing")
            << "so teh, cat" << 0 << 0 << QStringList{"changeButton="} << QStringList{"Ok"} << QStringList{"teh"}
            << "so, cat" << complete << QStringList{};
        // At the start there is no space before the word, so the one after it goes and the text
        // begins with "cat".
        QTest::newRow("changed to nothing, first")
            << "teh cat" << 0 << 0 << QStringList{"changeButton="} << QStringList{"Ok"} << QStringList{"teh"} << "cat"
            << complete << QStringList{};
        QTest::newRow("unknown replacement taken")
            << "teh cat" << 0 << 0 << QStringList{"changeButton=qzxv"} << QStringList{"Yes", "Ok"} << QStringList{"teh"}
            << "qzxv cat" << complete << QStringList{};
        // Refusing leaves the text alone and shows the same word again. The last message is
        // therefore the question itself.
        QTest::newRow("unknown replacement refused")
            << "teh cat" << 0 << 0 << QStringList{"changeButton=qzxv", "closeButton"} << QStringList{"No"}
            << QStringList{"teh", "teh"} << "teh cat"
            << "You have chosen a word that is not found in the main or custom dictionaries. Do you want to use "
               "this word and continue checking?"
            << QStringList{};
        // The selection from 5 to 12 covers "teh cat". After Yes the check goes on behind it to
        // "anothr" and then wraps round to "wrod" at the start.
        QTest::newRow("selection, then the rest")
            << "wrod teh cat anothr" << 5 << 12 << QStringList{"ignoreButton", "ignoreButton", "ignoreButton"}
            << QStringList{"Yes", "Ok"} << QStringList{"teh", "anothr", "wrod"} << "wrod teh cat anothr" << complete
            << QStringList{};
        const QString refused = QStringLiteral(
            "Change All option is not available because you modified text other than the actual spelling error. "
            "Choose Change to modify only this sentence, or Undo Edit to restore original sentence.");
        // The edited sentence replaces the old one as a whole. The second "teh" shown is the one
        // in the next sentence, which is unchanged.
        QTest::newRow("edited sentence changes that sentence only")
            << "A cat teh mat. Then teh dog" << 0 << 0
            << QStringList{"sentence=A cat on the mat!", "changeButton", "closeButton"} << QStringList{}
            << QStringList{"teh", "teh"} << "A cat on the mat! Then teh dog" << QString() << QStringList{};
        // The refusal keeps the dialog on the same word, so both entries shown are the first "teh"
        // and the document stays as it was.
        QTest::newRow("edited sentence refuses change all")
            << "A cat teh mat. Then teh dog" << 0 << 0
            << QStringList{"sentence=A dog teh mat.", "changeAllButton", "closeButton"} << QStringList{"Ok"}
            << QStringList{"teh", "teh"} << "A cat teh mat. Then teh dog" << refused << QStringList{};
        QTest::newRow("words typed beside the word edit the sentence")
            << "A cat teh mat. Then teh dog" << 0 << 0
            << QStringList{"sentence=A cat on teh mat.", "changeAllButton", "closeButton"} << QStringList{"Ok"}
            << QStringList{"teh", "teh"} << "A cat teh mat. Then teh dog" << refused << QStringList{};
        // Both entries shown are the same word, once when the edit is undone and once when Change
        // All is pressed. That then works on both sentences.
        QTest::newRow("undo edit offers change all again")
            << "A cat teh mat. Then teh dog" << 0 << 0
            << QStringList{"sentence=A dog teh mat.", "undoEditButton", "changeAllButton=the"} << QStringList{"Ok"}
            << QStringList{"teh", "teh"} << "A cat the mat. Then the dog" << complete << QStringList{};
        // Only the misspelled word differs from the original sentence, so the edit counts as its
        // replacement although the "Change to" field is not typed in.
        QTest::newRow("word edited in the sentence is the word to change to")
            << "A cat teh mat. Then teh dog" << 0 << 0
            << QStringList{"sentence=A cat the mat.", "changeButton", "closeButton"} << QStringList{}
            << QStringList{"teh", "teh"} << "A cat the mat. Then teh dog" << QString() << QStringList{};
        // The new sentence still contains "teh", so the check stops in it again before it can
        // complete.
        QTest::newRow("edited sentence still misspelled is checked again")
            << "A cat teh mat." << 0 << 0
            << QStringList{"sentence=The cat teh mat.", "changeButton", "changeButton=the"} << QStringList{"Ok"}
            << QStringList{"teh", "teh"} << "The cat the mat." << complete << QStringList{};
        // Declining to go on ends the check without a completion message, and "anothr" and "wrod"
        // are not asked about.
        QTest::newRow("selection only") << "wrod teh cat anothr" << 5 << 12 << QStringList{"ignoreButton"}
                                        << QStringList{"No"} << QStringList{"teh"} << "wrod teh cat anothr"
                                        << selectionDone << QStringList{};
    }
    void spellingDialogAnswers()
    {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, script);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, shown);
        QFETCH(QString, after);
        QFETCH(QString, message);
        QFETCH(QStringList, added);
        spell::SpellChecker checker;
        m_module->DataModuleCreate(&checker);
        QTemporaryDir folder;
        const QString words = folder.filePath(QStringLiteral("User.dic"));
        // Opening the temporary object for writing creates the empty file, and its destructor
        // closes it at the end of the statement.
        QFile(words).open(QIODevice::WriteOnly);
        loadEnglish(checker);
        // The user dictionary is added after loadEnglish, which clears the list first and would
        // remove it again.
        QVERIFY(checker.loadDictionary(checker.addUserDictionary(words, true)));
        RichEditor editor;
        m_module->BindEditor(&editor, TEditorWindowControls{});
        editor.setPlainText(text);
        QTextCursor caret(editor.document());
        caret.setPosition(from);
        // When both positions are equal this leaves a plain caret, and the check starts there.
        // When they differ it makes the selection that is checked first.
        caret.setPosition(to, QTextCursor::KeepAnchor);
        editor.setTextCursor(caret);
        m_module->SetTargetEditor(&editor);
        // The answers are handed over in the order of the row, before the check starts. Every word
        // other than Yes and No counts as Ok.
        for (const QString &each : answers)
            vcl::MessageBox::setNextAnswer(each == QLatin1String("Yes")      ? vcl::MsgResult::Yes
                                               : each == QLatin1String("No") ? vcl::MsgResult::No
                                                                             : vcl::MsgResult::Ok);
        const int messages = vcl::MessageBox::shownCount();
        QStringList seen;
        qsizetype step = 0;
        std::function<void()> answer = [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // If the dialog is still open when the script has run out, it is rejected. The trigger
            // then returns and the comparisons report the difference, where the test would
            // otherwise wait for ever.
            if (!dialog || step >= script.size()) {
                if (dialog)
                    dialog->reject();
                return;
            }
            // An edit of the sentence presses no button and is not recorded as a word shown. The
            // script goes on in the next turn of the event loop with the same dialog.
            if (script.at(step).startsWith(QLatin1String("sentence="))) {
                auto *sentence = dialog->findChild<QTextEdit *>(QStringLiteral("notInDictionaryEdit"));
                QVERIFY(sentence && !sentence->isReadOnly());
                // Takes everything after the first equals sign, so the sentence itself may contain
                // others.
                sentence->setPlainText(script.at(step++).section(QLatin1Char('='), 1));
                QTimer::singleShot(0, this, answer);
                return;
            }
            // A repeated word has no window of its own. It is recognised by the caption of the
            // change button, which reads Delete in that case.
            const bool repeat
                = dialog->findChild<QPushButton *>(QStringLiteral("changeButton"))->text() == QLatin1String("&Delete");
            seen.append((repeat ? QStringLiteral("repeated ") : QString())
                        + dialog->findChild<QLabel *>(QStringLiteral("wordLabel"))->text());
            // Empty parts are kept: "changeButton=" gives two parts and empties the field, while
            // "changeButton" gives one and leaves the field as the dialog filled it.
            const QStringList button = script.at(step++).split(QLatin1Char('='));
            if (button.size() > 1)
                dialog->findChild<QLineEdit *>(QStringLiteral("changeToEdit"))->setText(button.at(1));
            dialog->findChild<QPushButton *>(button.at(0))->click();
            QTimer::singleShot(0, this, answer);
        };
        QTimer::singleShot(0, this, answer);
        m_module->Action(QStringLiteral("rvActionSpellChecking1"))->trigger();
        QCOMPARE(seen, shown);
        // A check that ended too soon would leave steps unused even if the words seen so far were
        // right.
        QCOMPARE(step, script.size());
        QCOMPARE(editor.toPlainText(), after);
        // An empty message means that no message at all may have appeared, which the last text
        // could not show.
        if (message.isEmpty())
            QCOMPARE(vcl::MessageBox::shownCount(), messages);
        else
            QCOMPARE(vcl::MessageBox::lastText(), message);
        // Read from the file on disk, so an added word counts only once it has been written there.
        // Most rows expect the file to be still empty.
        QCOMPARE(QString::fromUtf8(fileBytes(words)).split(QLatin1Char('\n'), Qt::SkipEmptyParts), added);
        m_module->UnbindEditor(&editor);
    }

    // Without a dictionary the check says so and shows no dialog.
    void spellingWithoutDictionaries()
    {
        spell::SpellChecker checker;
        m_module->DataModuleCreate(&checker);
        checker.clearDictionaries();
        RichEditor editor;
        m_module->BindEditor(&editor, TEditorWindowControls{});
        editor.setPlainText(QStringLiteral("teh cat"));
        m_module->SetTargetEditor(&editor);
        bool dialogShown = false;
        // Watches for a dialog that should not come. If one opens it is noted and closed, so the
        // test fails instead of hanging.
        QTimer::singleShot(0, this, [&] {
            if (QWidget *dialog = QApplication::activeModalWidget()) {
                dialogShown = true;
                dialog->close();
            }
        });
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        m_module->Action(QStringLiteral("rvActionSpellChecking1"))->trigger();
        QVERIFY(!dialogShown);
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Dictionaries are not available."));
        m_module->UnbindEditor(&editor);
    }

private:
    static void loadEnglish(spell::SpellChecker &checker)
    {
        // Starts from an empty list, so that the English dictionary gets index 0 whatever the
        // stored settings held.
        checker.clearDictionaries();
        const QString folder = qEnvironmentVariable("QUILLORA_BIN_DIR") + QStringLiteral("/Dictionaries/");
        checker.addHunspellDictionary(folder + QStringLiteral("en_US.aff"), folder + QStringLiteral("en_US.dic"),
                                      spell::LanguageEnglishUS, true);
        QVERIFY(checker.loadDictionary(0));
    }

    // Gives the window a small set of buttons that differ in name and shortcut. The actions are
    // children of the window, so a search by object name finds them.
    void addButtons()
    {
        const struct
        {
            const char *name;
            const char *keys;
        } buttons[] = {
            {"dxBarButtonCopyRecords", "Ctrl+C"},
            {"dxBarButtonRefresh", "F5"},
            {"dxBarButtonRefreshAll", "Shift+F5"},
            {"dxBarLargeButtonPrint", "F6"},
        };
        for (const auto &each : buttons) {
            auto *action = new QAction(QString::fromLatin1(each.name), m_window.get());
            action->setObjectName(QLatin1String(each.name));
            action->setShortcut(QKeySequence(QString::fromLatin1(each.keys)));
            // The actions are not added to any widget, and with this context Qt itself does not
            // fire them on a key press. A triggered button therefore shows that the viewer passed
            // the key on.
            action->setShortcutContext(Qt::WidgetShortcut);
        }
    }

    // Answers the save dialog that opens next: the filter, the name, Save.
    void answerSaveDialog(const QString &file, const QString &filter, QStringList *offered)
    {
        // The strings are captured by value because this function returns before the dialog opens.
        // The list behind the pointer belongs to the caller and has to live until the dialog has
        // closed.
        QTimer::singleShot(0, this, [file, filter, offered] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // The filters are read while the dialog is still open. A caller that does not care
            // about them passes null.
            if (offered)
                *offered = dialog->nameFilters();
            dialog->selectNameFilter(filter);
            ChooseInFileDialog(dialog, file);
        });
    }

    // Members are destroyed in reverse order of declaration, so the window goes before the module
    // and the module before the profile, as in cleanup.
    std::unique_ptr<TestProfile> m_profile;
    std::unique_ptr<TRichTextActionsDM> m_module;
    std::unique_ptr<QWidget> m_window;
    // Owned by the window through Qt's parent and child tree, so it is not deleted separately. It
    // is valid only between init and cleanup.
    DocumentViewer *m_viewer = nullptr;
    TViewerCommands *m_commands = nullptr;
};

// Creates the application object and runs the slots. The class with Q_OBJECT is declared in a
// source file, so the generated moc code has to be included after it.
QTEST_MAIN(TestViewerCommands)
#include "tst_viewercommands.moc"
