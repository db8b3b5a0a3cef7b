// Entry templates and emoticons in the main window as the program starts it:
// the template submenus read from the templates folder, the Save As Template
// dialog with its refusals and failures, a saved template inserted into a new
// entry, and an emoticon inserted at the caret.

#include "database/Databases.h"
#include "database/ui/InstallDatabaseUi.h"
#include "editor/RichTextActions.h"
#include "mainwindow/EntryEditorPage.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/NewEntryForm.h"
#include "mainwindow/SaveTemplateForm.h"
#include "platform/richtext/DocumentViewer.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/RichEditor.h"
#include "platform/richtext/Rtf.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/OptionsForm.h"
#include "settings/ProgramOptions.h"
#include "shell/PopupMenuControlsForm.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

using richtext::RichEditor;
using vcl::MsgResult;

namespace {

// The file name is appended as it stands, so its case and extension are the caller's: "Work.rtf"
// and "work.rvf" give two different paths.
QString templatePath(const QString &file)
{
    return vcl::ProgramPath(QStringLiteral("Templates/") + file);
}

// Missing parent folders are made first, so a test can write into Templates or Emotions before the
// program has run. True only when the file opened and took every byte; a failed mkpath() shows up
// as a failed open.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing file reads as an empty array, the same as an empty file. saveTemplateDialog() relies
// on this: in rows without a Trip.rtf, before and after are both empty and compare equal.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

richtext::RichDocument textDocument(const QString &text)
{
    richtext::RichDocument document;
    document.addText(text);
    return document;
}

// The encoded bytes serve as the picture's identity, because the emoticon test compares picture
// data byte for byte. Two pictures therefore need different colours or formats to be told apart.
QByteArray pictureBytes(const QColor &color, const char *format)
{
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

// Each test lays out its template or emoticon files first and then calls startRun(), which fills
// the global form pointers the tests work through. A modal dialog is driven by a zero timer set
// before the command that opens it, as the command returns only when the dialog is done.
class TestTemplatesAndEmoticons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        m_dir->linkFirebirdClient();
        // An answer left queued by an earlier test would be given to the first message box of this
        // one.
        vcl::MessageBox::clearNextAnswer();
    }

    // The forms go in the reverse order of startRun(), so none outlives what was created before
    // it. The profile is dropped last, which keeps its folders in place while the forms are being
    // destroyed.
    void cleanup()
    {
        vcl::MessageBox::clearNextAnswer();
        delete PopupMenuControlsFrm;
        delete RichTextActionsDM;
        delete MainFrm;
        delete DatabasesDM;
        delete OptionsFrm;
        m_dir.reset();
    }

    // Work.rtf and work.rvf are one template, Work, listed among the others
    // sorted without case; Add From Template inserts the RTF file, Delete
    // Template deletes it first and leaves work until the second deletion.
    void templateMenusFollowTheFolder()
    {
        // The two files hold different text so that the inserted text tells which of them was
        // read.
        QVERIFY(writeFile(templatePath("Work.rtf"), richtext::Rtf::write(textDocument("from rtf"))));
        QVERIFY(writeFile(templatePath("work.rvf"), richtext::NativeStream::save(textDocument("from native"))));
        QVERIFY(writeFile(templatePath("alpha.rvf"), richtext::NativeStream::save(textDocument("alpha"))));
        // Only the last suffix comes off the menu text: "Beta.notes.rtf" is listed as
        // "Beta.notes".
        QVERIFY(writeFile(templatePath("Beta.notes.rtf"), richtext::Rtf::write(textDocument("beta"))));
        // A file with neither template extension must not turn up in the menus.
        QVERIFY(writeFile(templatePath("sound.wav"), "RIFF"));
        startRun();
        QMenu *load = MainFrm->findChild<QMenu *>("dxBarSubItemLoadTemplate");
        QMenu *remove = MainFrm->findChild<QMenu *>("dxBarSubItemDeleteTemplate");
        QVERIFY(load && remove);
        // A plain comparison by character code would put the capitals first and give Beta.notes,
        // Work, alpha.
        QCOMPARE(openedItems(load), QStringList({"alpha", "Beta.notes", "Work"}));

        RichEditor *editor = MainFrm->entryEditor;
        // The editor is emptied first, so whatever it holds after the click came from the
        // template.
        editor->setRichDocument(textDocument(QString()));
        clickItem(load, QStringLiteral("Work"));
        QCOMPARE(editor->toPlainText().trimmed(), QStringLiteral("from rtf"));

        clickItem(remove, QStringLiteral("Work"));
        QVERIFY(!QFile::exists(templatePath("Work.rtf")));
        QVERIFY(QFile::exists(templatePath("work.rvf")));
        // The remaining file now gives the item its name, so the caption changes from "Work" to
        // "work".
        QCOMPARE(openedItems(remove), QStringList({"alpha", "Beta.notes", "work"}));
        clickItem(remove, QStringLiteral("work"));
        QCOMPARE(openedItems(load), QStringList({"alpha", "Beta.notes"}));
    }

    // What OK does with the typed name: a blank or hostile name and a failed
    // write keep the dialog open with a message, an overwrite needs a Yes,
    // and nothing is written outside the templates folder or lost.
    void saveTemplateDialog_data()
    {
        QTest::addColumn<QString>("typed");
        // The words in this column are looked up separately by saveTemplateDialog(): "rtf blocked"
        // writes Trip.rtf and puts a folder in the place of Trip.rvf.
        QTest::addColumn<QString>("setUp");
        // One answer for each message box the row brings up, in the order of the boxes.
        QTest::addColumn<QList<MsgResult>>("answers");
        // Compared with the start of the last message box's text only; an empty text skips the
        // comparison.
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("closes");
        const QList<MsgResult> none;
        const QList<MsgResult> ok = {MsgResult::Ok};
        QTest::newRow("new") << "Trip"
                             << "" << none << "" << true;
        QTest::newRow("blank") << "   "
                               << "" << ok << "Template Name cannot be empty." << false;
        const QString refused = QStringLiteral("A template name cannot hold");
        QTest::newRow("parent folder") << "../escape"
                                       << "" << ok << refused << false;
        QTest::newRow("sub folder") << "sub/name"
                                    << "" << ok << refused << false;
        QTest::newRow("backslash") << "..\\escape"
                                   << "" << ok << refused << false;
        // This name has no separator at all; two dots in a row are enough to be refused.
        QTest::newRow("dots") << "a..b"
                              << "" << ok << refused << false;
        QTest::newRow("overwrite refused") << "Trip"
                                           << "rtf rvf" << QList<MsgResult>{MsgResult::No}
                                           << "A template with this name already exist. Overwrite?" << false;
        // The blanks around the name are dropped: the file checked afterwards is Trip.rvf, and the
        // existing Trip is found and asked about.
        QTest::newRow("overwrite") << "  Trip  "
                                   << "rtf rvf" << QList<MsgResult>{MsgResult::Yes}
                                   << "A template with this name already exist. Overwrite?" << true;
        // Two boxes follow each other here: Yes to the overwrite question, then Ok to the failure.
        // The expected text is that of the second, as it is the last one shown.
        QTest::newRow("write fails") << "Trip"
                                     << "rtf blocked" << QList<MsgResult>{MsgResult::Yes, MsgResult::Ok}
                                     << "The template \"Trip\" could not be saved." << false;
        // No template can be found when Templates is itself a file, so there is no overwrite
        // question and one answer is enough.
        QTest::newRow("no folder") << "Trip"
                                   << "folder is a file" << ok << "The template \"Trip\" could not be saved." << false;
    }
    // Prepares the folder from the setUp words, starts the program, presses OK with the typed name
    // and then checks three things: whether the dialog closed, what was said, and which files
    // exist. The save must be complete or leave the old files alone.
    void saveTemplateDialog()
    {
        QFETCH(QString, typed);
        QFETCH(QString, setUp);
        QFETCH(QList<MsgResult>, answers);
        QFETCH(QString, message);
        QFETCH(bool, closes);
        QVERIFY(QDir().mkpath(vcl::ProgramPath(QStringLiteral("Templates"))));
        if (setUp.contains(QLatin1String("rtf")))
            QVERIFY(writeFile(templatePath("Trip.rtf"), "{\\rtf1 old}"));
        if (setUp.contains(QLatin1String("rvf")))
            QVERIFY(writeFile(templatePath("Trip.rvf"), richtext::NativeStream::save(textDocument("old"))));
        // A folder named Trip.rvf cannot be opened as a file for writing, which makes the save
        // fail while the old Trip.rtf is still there to be lost.
        if (setUp.contains(QLatin1String("blocked")))
            QVERIFY(QDir().mkpath(templatePath("Trip.rvf")));
        if (setUp.contains(QLatin1String("folder is a file"))) {
            // The folder made above has to go before a file can take its name.
            QVERIFY(QDir(vcl::ProgramPath(QStringLiteral("Templates"))).removeRecursively());
            QVERIFY(writeFile(vcl::ProgramPath(QStringLiteral("Templates")), "not a folder"));
        }
        startRun();
        MainFrm->entryEditor->setRichDocument(textDocument(QStringLiteral("the entry")));
        // Taken before the dialog runs, to show later that a refused or failed save did not touch
        // the RTF file.
        const QByteArray rtfBefore = readFile(templatePath("Trip.rtf"));

        bool stayedOpen = false;
        runSaveDialog([&](TSaveTemplateFrm *dialog) {
            // The answers are queued before the click because the message boxes open and close
            // inside click().
            for (const MsgResult answer : answers)
                vcl::MessageBox::setNextAnswer(answer);
            dialog->templateNameComboBox->setEditText(typed);
            dialog->okButton->click();
            // The pointers are compared first: after a successful save the dialog may be gone, and
            // isVisible() must not be called on it then.
            stayedOpen = SaveTemplateFrm == dialog && dialog->isVisible();
            if (stayedOpen)
                QCOMPARE(dialog->templateNameComboBox->currentText(), typed);
        });
        QCOMPARE(stayedOpen, !closes);
        if (!message.isEmpty())
            QVERIFY2(vcl::MessageBox::lastText().startsWith(message), qPrintable(vcl::MessageBox::lastText()));
        // These patterns look in the program folder itself, where "../escape" would land if the
        // name were joined to the templates path unchecked. A stray *.rvf file there counts as
        // well.
        const QStringList outside = QDir(vcl::ProgramDir()).entryList({"escape*", "name*", "*.rvf"}, QDir::Files);
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(' ')));
        // Refusing "sub/name" must also come before any folder is made for it.
        QVERIFY(!QFileInfo::exists(templatePath("sub")));
        if (closes) {
            const richtext::RichDocument saved = richtext::NativeStream::load(readFile(templatePath("Trip.rvf")));
            // value(0) gives a default item for an empty document, so that case fails the
            // comparison and does not read past the end.
            QCOMPARE(saved.items().value(0).text, QStringLiteral("the entry"));
            // In the overwrite row the old Trip.rtf has to go: Add From Template takes the RTF
            // file of a name first, so it would hide the template just saved.
            QVERIFY(!QFile::exists(templatePath("Trip.rtf")));
        } else {
            // A refused or failed save leaves the old template as it was.
            QCOMPARE(readFile(templatePath("Trip.rtf")), rtfBefore);
            // Without an rvf file in the setup none may appear. In the blocked row Trip.rvf exists
            // but is a folder, so isFile() is false and the check holds.
            QVERIFY(!QFileInfo(templatePath("Trip.rvf")).isFile() || setUp.contains(QLatin1String("rvf")));
        }
    }

    // The open entry saved as a template, then inserted into a new entry
    // from the Add From Template submenu.
    void savedTemplateGoesIntoANewEntry()
    {
        startRun();
        // No answer is queued for a confirmation when New stores the changed entry below, so the
        // option is switched off.
        settings::Options().saveConfirmation = false;
        MainFrm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainFrm));
        RichEditor *editor = MainFrm->entryEditor;
        editor->setFocus();
        // The typed text replaces whatever the entry held, which leaves exactly "Packing list" to
        // be saved.
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Packing list"));
        runSaveDialog([](TSaveTemplateFrm *dialog) {
            // The blanks are typed on purpose: the file must be named Trip.rvf without them.
            QTest::keyClicks(dialog->templateNameComboBox, QStringLiteral(" Trip "));
            dialog->okButton->click();
        });
        QVERIFY(!SaveTemplateFrm);
        QVERIFY(QFile::exists(templatePath("Trip.rvf")));

        // New stores the changed entry and opens a new one of its own.
        const QString before = MainFrm->CurrentEntryID;
        // Set before the command is triggered, because the new entry dialog holds trigger() until
        // its OK button is clicked from here.
        QTimer::singleShot(0, MainFrm, [] {
            QVERIFY(NewEntryFrm);
            NewEntryFrm->okButton->click();
        });
        MainFrm->Command(QStringLiteral("dxBarButtonNew"))->trigger();
        QVERIFY(!MainFrm->CurrentEntryID.isEmpty() && MainFrm->CurrentEntryID != before);
        QCOMPARE(editor->toPlainText().trimmed(), QString());

        QMenu *load = MainFrm->findChild<QMenu *>("dxBarSubItemLoadTemplate");
        QCOMPARE(openedItems(load), QStringList({"Trip"}));
        clickItem(load, QStringLiteral("Trip"));
        QCOMPARE(editor->toPlainText().trimmed(), QStringLiteral("Packing list"));
        // Inserting a template must count as a change to the entry, or the user could not save it.
        QVERIFY(MainFrm->Command(QStringLiteral("dxBarButtonSave"))->isEnabled());
    }

    // The emoticon panel shows the pictures of the folder (other files and
    // pictures that do not load are left out); the mouse over the third
    // selects it, a click inserts a copy at the editor's caret, which ends
    // up after it.
    void emoticonClickInsertsAtTheCaret()
    {
        const QString folder = vcl::ProgramPath(QStringLiteral("Emotions"));
        // These PNG bytes go into smile.GIF below, so the picture must be accepted with a capital
        // suffix and loaded by its content.
        const QByteArray red = pictureBytes(Qt::red, "PNG");
        const QByteArray green = pictureBytes(Qt::green, "PNG");
        const QByteArray blue = pictureBytes(Qt::blue, "BMP");
        QVERIFY(writeFile(folder + QStringLiteral("/smile.GIF"), red));
        QVERIFY(writeFile(folder + QStringLiteral("/readme.txt"), "hello"));
        QVERIFY(writeFile(folder + QStringLiteral("/wink.png"), green));
        QVERIFY(writeFile(folder + QStringLiteral("/broken.png"), "no picture"));
        QVERIFY(writeFile(folder + QStringLiteral("/zebra.bmp"), blue));
        startRun();
        TEntryEditorPage *page = MainFrm->EntryEditorPage;
        MainFrm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainFrm));
        page->dxBarButtonEmotions->setChecked(true);
        // Setting the check mark is not a click, so the handler is called as well to open the
        // panel.
        page->dxBarButtonEmotionsClick();
        richtext::DocumentViewer *view = page->emoticonRichView;
        QTRY_VERIFY(view->isVisible());
        const QList<int> pictures = picturePositions(view);
        // Five files were written, but readme.txt is no picture and broken.png does not load.
        // smile, wink and zebra remain, and the blue zebra is the third.
        QCOMPARE(pictures.size(), 3);

        RichEditor *editor = page->entryRichEditor;
        editor->setRichDocument(textDocument(QStringLiteral("ab")));
        QTextCursor caret = editor->textCursor();
        // Position 1 lies between "a" and "b", so an insertion at either end of the text would
        // show.
        caret.setPosition(1);
        editor->setTextCursor(caret);

        QCOMPARE(selectedPicture(view), QByteArray());
        moveMouse(view, pictureCentre(view, pictures.at(2)));
        QCOMPARE(selectedPicture(view), blue);
        // Off the pictures the last one stays selected.
        moveMouse(view, QPoint(view->viewport()->width() - 2, view->viewport()->height() - 2));
        QCOMPARE(selectedPicture(view), blue);

        const QPoint at = pictureCentre(view, pictures.at(2));
        // The press alone has to insert the picture: no release follows, and the button is the
        // right one.
        QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &press);
        // A picture takes up one character in the text, so "ab" becomes three characters and the
        // caret moves from 1 to 2.
        QCOMPARE(editor->toPlainText(), QStringLiteral("a") + QChar::ObjectReplacementCharacter + QStringLiteral("b"));
        QCOMPARE(editor->textCursor().position(), 2);
        const richtext::RichDocument entry = editor->richDocument();
        const auto inserted = std::find_if(entry.items().begin(), entry.items().end(),
                                           [](const richtext::Item &item) { return item.isPicture(); });
        QVERIFY(inserted != entry.items().end());
        // Equal bytes show that the picture's own BMP data went into the entry and was not encoded
        // anew.
        QCOMPARE(inserted->picture.data(), blue);
        QCOMPARE(inserted->kind, richtext::ItemKind::Picture);
        QVERIFY(MainFrm->Command(QStringLiteral("dxBarButtonSave"))->isEnabled());
    }

private:
    // The program's order: options, data module, main window, editing
    // actions, drop-down panels.
    void startRun()
    {
        (new TOptionsFrm)->FormCreate();
        // Comes before the data module is created, so the database code has its user interface
        // from the start.
        InstallDatabaseUi();
        (new TDatabasesDM)->DataModuleCreate();
        (new TMainFrm)->FormCreate();
        QVERIFY(MainFrm->SettingsLoaded);
        new TRichTextActionsDM;
        new TPopupMenuControlsFrm;
    }

    // Opens Save As Template from the menu and runs the steps inside it;
    // a dialog still open afterwards is cancelled.
    static void runSaveDialog(const std::function<void(TSaveTemplateFrm *dialog)> &steps)
    {
        bool ran = false;
        // The timer fires inside the dialog's event loop, while trigger() below is still waiting.
        // That also keeps the captured locals alive for as long as the steps run.
        QTimer::singleShot(0, MainFrm, [&] {
            TSaveTemplateFrm *dialog = SaveTemplateFrm;
            QVERIFY(dialog && dialog->isVisible());
            ran = true;
            steps(dialog);
            // If the steps did not close the dialog, it is cancelled here; otherwise trigger()
            // would not return and the test would hang.
            if (SaveTemplateFrm == dialog)
                dialog->cancelButton->click();
        });
        QAction *command = MainFrm->findChild<QAction *>("dxBarButtonSaveTemplate");
        QVERIFY(command);
        command->trigger();
        // Catches a command that opened no modal dialog: the timer would not have fired yet and
        // the steps would be skipped unnoticed.
        QVERIFY(ran);
    }

    // The submenus are refilled from the folder when they are about to be shown. Emitting the
    // signal does that without a popup that would wait for the user.
    static QStringList openedItems(QMenu *menu)
    {
        Q_EMIT menu->aboutToShow();
        QStringList items;
        for (const QAction *item : menu->actions())
            items.append(item->text());
        return items;
    }

    // Refreshes the menu first, so the caption is looked up in the folder's present state. It
    // returns right after trigger(), since a command such as Delete Template changes the very list
    // being walked.
    static void clickItem(QMenu *menu, const QString &caption)
    {
        Q_EMIT menu->aboutToShow();
        for (QAction *item : menu->actions())
            if (item->text() == caption) {
                item->trigger();
                return;
            }
        QFAIL(qPrintable(caption + QStringLiteral(" is not in the menu")));
    }

    // Neighbouring pictures of equal format can share one text fragment, so every character of an
    // image fragment is counted: a fragment at 4 with length 2 gives 4 and 5.
    static QList<int> picturePositions(const richtext::DocumentViewer *view)
    {
        QList<int> positions;
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    for (int i = 0; i < it.fragment().length(); ++i)
                        positions.append(it.fragment().position() + i);
        return positions;
    }

    // The caret rectangles before and after the picture give its left and right edge: 10 and 34
    // make an x of 22. The point lies 6 pixels above the bottom of the line, where the picture
    // stands. Both carets must be on the same line.
    static QPoint pictureCentre(const richtext::DocumentViewer *view, int position)
    {
        QTextCursor before(view->document());
        before.setPosition(position);
        QTextCursor after(view->document());
        after.setPosition(position + 1);
        const QRect left = view->cursorRect(before);
        const QRect right = view->cursorRect(after);
        return QPoint((left.left() + right.left()) / 2, left.bottom() - 6);
    }

    // The event goes straight to the viewport and is handled before the call returns, so the real
    // mouse pointer plays no part.
    static void moveMouse(richtext::DocumentViewer *view, const QPoint &at)
    {
        QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
    }

    // The first picture of the selection, or an empty array when nothing or only text is selected.
    static QByteArray selectedPicture(const richtext::DocumentViewer *view)
    {
        const richtext::RichDocument selection = view->selectionDocument();
        for (const richtext::Item &item : selection.items())
            if (item.isPicture())
                return item.picture.data();
        return {};
    }

    std::unique_ptr<TestProfile> m_dir;
};

int main(int argc, char **argv)
{
    // Made by hand in place of QTEST_MAIN because the program's own application class is wanted;
    // it must exist before any widget.
    vcl::TApplication app(argc, argv);
    TestTemplatesAndEmoticons test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_templatesandemoticons.moc"
