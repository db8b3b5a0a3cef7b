/*
 * Runs the print template editor against a templates file created for each test and compares what
 * the editor shows with the rows that reach the store. Setup creates the file, loads the data
 * module and opens the store; teardown closes the editor first, then compacts and closes the
 * store, then lets go of the language and the profile. Tests open the editor on a row ID, or on 0
 * for a new template, move the focus to a part and act through the widgets. Message boxes get
 * their answers in advance and modal windows are handled by a queued function, so both must be
 * arranged before the call that blocks.
 */
#include "editor/RichTextActions.h"
#include "editor/Ruler.h"
#include "platform/jet/TemplateStore.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/RichDocument.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "printing/PrintTemplates.h"
#include "printing/PrintTemplatesFieldsForm.h"
#include "printing/PrintTemplatesForm.h"
#include "settings/Registry_functions.h"
#include "settings/SettingsGroup.h"
#include "shell/Localization_functions.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <memory>

using richtext::Item;
using richtext::RichDocument;
using richtext::RichEditor;
using vcl::MessageBox;
using vcl::MsgResult;

namespace {

// Built on the template style sheet, so the style numbers of the items refer to the same styles
// the template code uses. An empty list gives a part with styles and no items.
RichDocument partWith(const QList<Item> &items)
{
    RichDocument document(TemplateStyleSheet());
    for (const Item &item : items)
        document.addItem(item);
    return document;
}

// The placeholders (text, tag) of a stored part, table cells included.
QList<QPair<QString, QString>> placeholders(const QByteArray &stored)
{
    // Pairs are kept in the order of the visit, so comparing the list checks the order as well.
    // Text without a tag is left out.
    QList<QPair<QString, QString>> found;
    richtext::NativeStream::load(stored).visitItems([&](const Item &item) {
        if (item.kind == richtext::ItemKind::Text && !item.text.isEmpty() && !item.tag.isEmpty())
            found.append({item.text, item.tag});
    });
    return found;
}

// Runs once the next modal window is up.
void whenModal(std::function<void(QWidget *)> act)
{
    // The first timer waits for an event loop, then the poll looks every 10 ms until a modal
    // window is active. This allows for windows that take a while to appear, and the function runs
    // inside the window's own loop.
    QTimer::singleShot(0, qApp, [act = std::move(act)] {
        QTimer *poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, qApp, [poll, act] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                // Stopped before the function runs, because that may keep the window open and
                // process events, and a further tick would call it again. The timer is deleted
                // later since this code runs from its own signal.
                poll->stop();
                poll->deleteLater();
                act(modal);
            }
        });
        poll->start(10);
    });
}

} // namespace

// The template editor on a templates file of its own beside the program.
class TestPrintTemplatesForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        MessageBox::clearNextAnswer();
        profile = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        // The folder has to exist before the store can create its file in it.
        QVERIFY(QDir().mkpath(profile->programDir() + QStringLiteral("/Templates")));
        jet::TemplateStore::create(PrintTemplatesPath());
        actions = std::make_unique<TRichTextActionsDM>();
        actions->DataModuleCreate(nullptr);
        QVERIFY(OpenPrintTemplates());
    }
    void cleanup()
    {
        // The editor is destroyed while the store and the data module still exist. Compacting also
        // closes the store, so the file is no longer held when the profile goes.
        form.reset();
        CompactPrintTemplates();
        actions.reset();
        ReleaseLanguageFile();
        profile.reset();
        MessageBox::clearNextAnswer();
    }

    void savingANewTemplateTwiceWritesOneRow()
    {
        open(0);
        form->nameTextEdit->setText(QStringLiteral("Weekly"));
        // The focus decides which part is current; the title is expected in the header of the
        // stored row below.
        focus(form->headerRichEditor);
        form->InsertReportTitle();
        QVERIFY(form->Modified);
        QVERIFY(form->Save());
        // The first save hands the new row's ID to the editor. The second must update that row, so
        // the list still has one entry, under the new name.
        const int id = form->TemplateID;
        QVERIFY(id > 0);
        QVERIFY(form->TemplateSaved);
        QVERIFY(!form->Modified);
        QVERIFY(!form->saveButton->isEnabled());

        form->nameTextEdit->setText(QStringLiteral("Weekly, renamed"));
        QVERIFY(form->Save());
        QCOMPARE(form->TemplateID, id);
        QCOMPARE(PrintTemplatesStore().list(0),
                 QList<jet::TemplateListEntry>({{id, QStringLiteral("Weekly, renamed")}}));
        // The placeholder is stored as the text "Diary" with the tag "Report Title".
        QCOMPARE(placeholders(PrintTemplatesStore().find(id)->Header),
                 (QList<QPair<QString, QString>>{{"Diary", "Report Title"}}));
    }

    void aRowDeletedMeanwhileIsWrittenAnew()
    {
        const qint64 old = PrintTemplatesStore().insert({0, 0, QStringLiteral("Old"), {}, {}, {}});
        open(int(old));
        QCOMPARE(form->nameTextEdit->text(), QStringLiteral("Old"));
        // Removed only after the editor has loaded it, so the editor still holds an ID that no
        // longer has a row.
        PrintTemplatesStore().remove(old);
        form->nameTextEdit->setText(QStringLiteral("Again"));
        QVERIFY(form->Save());
        // Updating the missing row would lose the template; saving inserts a new one, and its ID
        // must not repeat the deleted one.
        QVERIFY(form->TemplateID != old);
        QCOMPARE(PrintTemplatesStore().list(0),
                 QList<jet::TemplateListEntry>({{form->TemplateID, QStringLiteral("Again")}}));
    }

    void anErrorOfTheFileWhileSavingIsShownAndKeepsTheChanges()
    {
        open(0);
        form->nameTextEdit->setText(QStringLiteral("Lost?"));
        // The file went away under the editor (the print dialog closed it).
        PrintTemplatesStore().close();
        MessageBox::setNextAnswer(MsgResult::Ok);
        QVERIFY(!form->Save());
        QVERIFY2(MessageBox::lastText().contains(QStringLiteral("not open")), qPrintable(MessageBox::lastText()));
        // A failed save leaves the editor as it was before: still modified, still without an ID
        // and with the button on, so the user can try again.
        QVERIFY(form->Modified);
        QVERIFY(form->saveButton->isEnabled());
        QVERIFY(!form->TemplateSaved);
        QCOMPARE(form->TemplateID, 0);
        QVERIFY(form->isVisible());
        QCOMPARE(form->nameTextEdit->text(), QStringLiteral("Lost?"));

        // The closing question's Yes cannot save either: the window stays.
        MessageBox::setNextAnswer(MsgResult::Yes);
        // Answers are used in the order they are set: Yes goes to the closing question, Ok to the
        // error box that the failed save brings up.
        MessageBox::setNextAnswer(MsgResult::Ok);
        QVERIFY(!form->close());
        QVERIFY(form->isVisible());
        // The file was only closed, not harmed, so it opens again.
        QVERIFY(OpenPrintTemplates());
    }

    void placeholdersAreStoredNeutralAndShownInTheLanguage()
    {
        // Loaded before the editor opens, because the captions are put into the language while the
        // template is being loaded.
        loadGerman();
        // The stored names are not the keys of the language file: "Category" is shown through
        // "Categories" as "Kategorien", and "Voice Diary" through "Multimedia Diary" as
        // "Multimedia-Tagebuch".
        const RichDocument details = partWith({Item::makeText(QStringLiteral("Category"), 2, FieldNameTag),
                                               Item::makeText(QStringLiteral("Voice Diary"), 3, FieldValueTag)});
        const qint64 id = PrintTemplatesStore().insert(
            {0, 0, QStringLiteral("Deutsch"), {}, richtext::NativeStream::save(details), {}});
        open(int(id));
        // Replacing the stored names by captions must not count as an edit, or merely opening a
        // template would lead to the closing question.
        QVERIFY(!form->Modified);
        QCOMPARE(form->FieldCaptions.at(4), QStringLiteral("Kategorien"));
        const RichDocument shown = form->detailsRichEditor->richDocument();
        QStringList texts;
        shown.visitItems([&](const Item &item) {
            if (!item.tag.isEmpty())
                texts.append(item.text);
        });
        QCOMPARE(texts, QStringList({"Kategorien", "Multimedia-Tagebuch"}));

        form->nameTextEdit->setText(QStringLiteral("Deutsch 2"));
        QVERIFY(form->Save());
        // Saving turns the captions back into the neutral names, so the file does not depend on
        // the language it was edited in.
        QCOMPARE(placeholders(PrintTemplatesStore().find(id)->Details),
                 (QList<QPair<QString, QString>>{{"Category", "Field Name"}, {"Voice Diary", "Field Value"}}));
        // The editor keeps showing the language's captions.
        QCOMPARE(form->detailsRichEditor->richDocument(), shown);
    }

    void fieldValueGoesIntoTheDetailsThroughThePicker()
    {
        open(0);
        // Field values belong to the details only, so the command stays off until that part has
        // the focus.
        QVERIFY(!form->fieldValueButton->isEnabled());
        focus(form->detailsRichEditor);
        QVERIFY(form->fieldValueButton->isEnabled());
        QStringList listed;
        QString caption;
        whenModal([&](QWidget *modal) {
            auto *picker = qobject_cast<TPrintTemplatesFieldsFrm *>(modal);
            QVERIFY(picker);
            caption = picker->windowTitle();
            for (int i = 0; i < picker->fieldsListView->count(); ++i)
                listed.append(picker->fieldsListView->item(i)->text());
            // The first field is already selected when the picker opens, so OK has a field to
            // return at once.
            QCOMPARE(picker->SelectedField(), listed.first());
            // The row is looked up by its text, so the choice does not depend on the position of
            // "Date".
            picker->fieldsListView->setCurrentRow(listed.indexOf(QStringLiteral("Date")));
            picker->okButton->click();
        });
        form->fieldValueButton->trigger();
        QCOMPARE(caption, QStringLiteral("Field Value"));
        QCOMPARE(listed,
                 QStringList({"Attachments", "Categories", "Date", "Diary", "Modified", "Multimedia Diary", "Title"}));
        // The global pointer must be cleared once the picker is done, or later code would use a
        // window that is gone.
        QVERIFY(!PrintTemplatesFieldsFrm);
        // Typing goes on after the placeholder, untagged.
        form->detailsRichEditor->insertText(QStringLiteral(" typed"));
        QList<QPair<QString, QString>> items;
        form->detailsRichEditor->richDocument().visitItems([&](const Item &item) {
            if (!item.text.isEmpty())
                items.append({item.text, item.tag});
        });
        QCOMPARE(items, (QList<QPair<QString, QString>>{{"Date", "Field Value"}, {" typed", ""}}));

        // Cancel inserts nothing.
        whenModal([](QWidget *modal) { qobject_cast<TPrintTemplatesFieldsFrm *>(modal)->cancelButton->click(); });
        form->fieldNameButton->trigger();
        int count = 0;
        // Adding a bool counts the tagged items. One is left, the "Date" inserted before, so the
        // cancelled picker added nothing.
        form->detailsRichEditor->richDocument().visitItems([&](const Item &item) { count += !item.tag.isEmpty(); });
        QCOMPARE(count, 1);

        focus(form->headerRichEditor);
        QVERIFY(!form->fieldValueButton->isEnabled());
    }

    void theSizeBoxFormatsTheCurrentPart()
    {
        open(0);
        focus(form->footerRichEditor);
        form->footerRichEditor->insertText(QStringLiteral("page end"));
        // The size applies to the selection; with all text selected, the first item carries the
        // new size.
        form->footerRichEditor->selectAll();
        form->fontSizeBox->setCurrentText(QStringLiteral("14"));
        const RichDocument footer = form->footerRichEditor->richDocument();
        // The size is kept in the style and not in the item, so it is looked up through the item's
        // style number.
        QCOMPARE(footer.styles().textStyles.at(footer.items().first().textStyle).size, 14.0);
        QVERIFY(form->Modified);
    }

    void refusedTemplatesAreNotWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<RichDocument>("header");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty name") << "" << partWith({}) << "Template Name cannot be empty.";
        // The same tag is accepted in the details; here it sits in the header.
        QTest::newRow("field value in the header")
            << "T" << partWith({Item::makeText(QStringLiteral("Title"), 3, FieldValueTag)})
            << "You cannot put Field Value into the Report Header or Footer.";
        // The title placeholder must keep its own text. Tagged text changed to "Mine" is refused,
        // and the message quotes it.
        QTest::newRow("edited report title")
            << "T" << partWith({Item::makeText(QStringLiteral("Mine"), 1, ReportTitleTag)}) << "Invalid value: Mine";
    }
    void refusedTemplatesAreNotWritten()
    {
        QFETCH(QString, name);
        QFETCH(RichDocument, header);
        QFETCH(QString, message);
        open(0);
        form->nameTextEdit->setText(name);
        form->headerRichEditor->setRichDocument(header);
        MessageBox::setNextAnswer(MsgResult::Ok);
        QVERIFY(!form->Save());
        QCOMPARE(MessageBox::lastText(), message);
        // A refusal comes before anything is written, so the store stays empty and the editor does
        // not report a saved template.
        QVERIFY(PrintTemplatesStore().list(0).isEmpty());
        QVERIFY(!form->TemplateSaved);
    }

    // Outside the main window's Standard Style the editor shows its ribbon
    // (tabs General, Insert with the placeholder commands, Table, Tools),
    // in it the classic menu and bars; the ruler follows the part editor
    // that has the focus, and the Show Ruler state is stored at closing.
    void ribbonAndRulerFollowTheWindow()
    {
        QMainWindow main;
        auto *standard = new QAction(&main);
        // The editor looks the style up through an action of this name in the main window, so a
        // bare window owning such an action is enough. Unchecked means the ribbon.
        standard->setObjectName(QStringLiteral("dxBarButtonStandard"));
        standard->setCheckable(true);
        // Set before the editor opens, so that it already starts in the right style.
        vcl::Application()->setMainWindow(&main);
        open(0);
        auto *ribbon = form->findChild<QTabWidget *>(QStringLiteral("dxRibbon1"));
        QVERIFY(ribbon);
        QVERIFY(ribbon->isVisible());
        QVERIFY(!form->menuBar()->isVisible());
        QStringList tabs;
        for (int i = 0; i < ribbon->count(); ++i)
            tabs << ribbon->tabText(i);
        QCOMPARE(tabs, QStringList({"General", "Insert", "Table", "Tools"}));
        // Compared by pointer: the ribbon buttons must carry the form's own actions, so that
        // enabling or triggering a command works the same everywhere.
        QList<QAction *> onTheRibbon;
        for (QToolButton *button : ribbon->findChildren<QToolButton *>())
            onTheRibbon << button->defaultAction();
        for (QAction *command : {form->saveButton, form->printPreviewButton, form->closeButton, form->reportTitleButton,
                                 form->fieldNameButton, form->fieldValueButton})
            QVERIFY2(onTheRibbon.contains(command), qPrintable(command->objectName()));
        QVERIFY(ribbon->findChild<QToolButton *>(QStringLiteral("FontCaptionButton")));
        auto *file = form->findChild<QMenu *>(QStringLiteral("dxRibbon1ApplicationMenu"));
        QVERIFY(file && file->actions().contains(form->closeButton));

        standard->setChecked(true);
        // Applies the changed style to the open window, which swaps the ribbon for the menu and
        // the tool bar.
        form->ApplyFormColor();
        QVERIFY(!ribbon->isVisible());
        QVERIFY(form->menuBar()->isVisible());
        QVERIFY(form->standardToolBar->isVisible());

        auto *ruler = form->findChild<TRuler *>(QStringLiteral("RVRuler1"));
        QVERIFY(ruler);
        QVERIFY(ruler->isVisible());
        for (RichEditor *part : {form->detailsRichEditor, form->footerRichEditor, form->headerRichEditor}) {
            // The header comes last although it is the first part, so each step really moves the
            // focus to another editor.
            focus(part);
            QCOMPARE(ruler->Editor(), part);
        }
        form->findChild<QAction *>(QStringLiteral("dxBarButtonShowRuler"))->trigger();
        QVERIFY(!ruler->isVisible());
        // Show Ruler exists as two actions, and switching one off must uncheck the other too.
        QVERIFY(!form->findChild<QAction *>(QStringLiteral("dxBarLargeButtonShowRuler"))->isChecked());
        QVERIFY(form->close());
        // The default passed is true, so false can only come from a value that closing has stored.
        QVERIFY(!settings::SettingsGroup(SettingsInRegistry(), QStringLiteral("PrintTemplates"))
                     .readBool(QStringLiteral("ShowRuler"), true));
        // Destroyed first, because the assignment in open() would build the new editor while the
        // old one still exists.
        form.reset();
        open(0);
        QVERIFY(!form->findChild<TRuler *>(QStringLiteral("RVRuler1"))->isVisible());
        // The main window is a local of this test, so the application must let go of it before it
        // is destroyed.
        vcl::Application()->setMainWindow(nullptr);
    }

    void ctrlTabWalksThePartsToTheName_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // The rows form one path: header, details, footer, name box. There it ends, as the last
        // row expects the focus to stay.
        QTest::newRow("header") << "cxRichViewEdit1"
                                << "cxRichViewEdit2";
        QTest::newRow("details") << "cxRichViewEdit2"
                                 << "cxRichViewEdit3";
        QTest::newRow("footer") << "cxRichViewEdit3"
                                << "cxTextEdit1";
        QTest::newRow("name box stays") << "cxTextEdit1"
                                        << "cxTextEdit1";
    }
    void ctrlTabWalksThePartsToTheName()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        open(0);
        auto *start = form->findChild<QWidget *>(from);
        focus(start);
        QTest::keyClick(start, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), to);
        // The key must only move the focus; a tab character inserted into a part would mark the
        // template as modified.
        QVERIFY(!form->Modified);
    }

    void closingAModifiedTemplate_data()
    {
        QTest::addColumn<QString>("name");
        // One answer for each message box, in the order they appear.
        QTest::addColumn<QList<MsgResult>>("answers");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("rows");
        QTest::newRow("yes saves and closes") << "Kept" << QList<MsgResult>{MsgResult::Yes} << true << 1;
        QTest::newRow("no closes without saving") << "Kept" << QList<MsgResult>{MsgResult::No} << true << 0;
        QTest::newRow("cancel stays") << "Kept" << QList<MsgResult>{MsgResult::Cancel} << false << 0;
        // Yes starts a save that is refused for the empty name; Ok closes that message, and the
        // window has to stay open.
        QTest::newRow("yes with an empty name stays")
            << "" << QList<MsgResult>{MsgResult::Yes, MsgResult::Ok} << false << 0;
    }
    void closingAModifiedTemplate()
    {
        QFETCH(QString, name);
        QFETCH(QList<MsgResult>, answers);
        QFETCH(bool, closes);
        QFETCH(int, rows);
        open(0);
        // A line edit reports a change only when its text differs. Without the detour over "x",
        // setting an empty name in an empty box would leave the template unmodified.
        form->nameTextEdit->setText(QStringLiteral("x"));
        form->nameTextEdit->setText(name);
        QVERIFY(form->Modified);
        for (MsgResult answer : answers)
            MessageBox::setNextAnswer(answer);
        QCOMPARE(form->close(), closes);
        QCOMPARE(PrintTemplatesStore().list(0).size(), rows);
        // Holds for the row with the refused name alone: the focus goes to the box that has to be
        // corrected.
        if (!closes && name.isEmpty() && answers.size() > 1)
            QCOMPARE(QApplication::focusWidget(), form->nameTextEdit);
    }

    void printPreviewLeavesTheTemplateAsItWas()
    {
        open(0);
        form->nameTextEdit->setText(QStringLiteral("Preview"));
        focus(form->headerRichEditor);
        form->InsertReportTitle();
        const RichDocument before = form->headerRichEditor->richDocument();
        bool previewed = false;
        whenModal([&](QWidget *modal) {
            // The kind of window is noted before it is closed; closing it ends the loop and lets
            // trigger() return.
            previewed = qobject_cast<QPrintPreviewDialog *>(modal) != nullptr;
            modal->close();
        });
        form->printPreviewButton->trigger();
        QVERIFY(previewed);
        // The preview neither saves nor discards: the changes are still pending, the header is the
        // same and no row was written.
        QVERIFY(form->Modified);
        QCOMPARE(form->headerRichEditor->richDocument(), before);
        QVERIFY(PrintTemplatesStore().list(0).isEmpty());
    }

    void aMissingOrHeldFileIsShownAndNotOpened()
    {
        CompactPrintTemplates();
        QVERIFY(!PrintTemplatesStore().isOpen());
        // A second store holds the file open, so the program's own store is refused with the
        // message about a lock.
        jet::TemplateStore other;
        other.open(PrintTemplatesPath());
        MessageBox::setNextAnswer(MsgResult::Ok);
        QVERIFY(!OpenPrintTemplates());
        QVERIFY2(MessageBox::lastText().contains(QStringLiteral("locked")), qPrintable(MessageBox::lastText()));
        // Closed before the file is removed, so the next failure is due to the missing file and
        // not to the lock.
        other.close();
        QFile::remove(PrintTemplatesPath());
        MessageBox::setNextAnswer(MsgResult::Ok);
        QVERIFY(!OpenPrintTemplates());
        // A failed opening must not leave a new, empty file in place of the missing one.
        QVERIFY(!QFile::exists(PrintTemplatesPath()));
        jet::TemplateStore::create(PrintTemplatesPath());
    }

    // A templates file that is empty or no database at all: the error box
    // says it is damaged, the print dialog does not open, and the file,
    // compacted or not, keeps every byte.
    void aDamagedFileIsLeftAsItWas_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("0 bytes") << QByteArray();
        // The text is 50 bytes long, so 90 copies give a file of 4500 bytes.
        QTest::newRow("garbage")
            << QByteArray("PK\x03\x04 not a templates file at all, only some bytes\n").repeated(90);
        QByteArray header("SQLite format 3");
        // The constructor stops at the end of the string, so the closing zero byte is added by
        // hand. The 15 characters and the zero make 16 bytes; with the 84 that follow, the file is
        // exactly as long as the 100-byte header of an SQLite database, with no page content after
        // it.
        header.append('\0');
        QTest::newRow("a cut-off database") << header + QByteArray(84, '\x7f');
    }
    void aDamagedFileIsLeftAsItWas()
    {
        QFETCH(QByteArray, content);
        // Closes the store, so that its file can be overwritten from outside.
        CompactPrintTemplates();
        QFile file(PrintTemplatesPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        MessageBox::setNextAnswer(MsgResult::Ok);
        QVERIFY(!OpenPrintTemplates());
        QVERIFY(!PrintTemplatesStore().isOpen());
        const QString shown = MessageBox::lastText();
        QVERIFY2(shown.contains(QStringLiteral("is damaged")), qPrintable(shown));
        // Damage must not be reported as a lock, which would have the user look for another
        // program holding the file.
        QVERIFY2(!shown.contains(QStringLiteral("lock"), Qt::CaseInsensitive), qPrintable(shown));
        // Compacting rewrites a good file; on a damaged one it has to leave the content alone,
        // which the comparison below checks byte for byte.
        CompactPrintTemplates();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
        file.close();
        const QStringList beside = QDir(profile->programDir() + QStringLiteral("/Templates")).entryList(QDir::Files);
        // The attempts must not leave a temporary or side file next to the templates file.
        QCOMPARE(beside, QStringList{QStringLiteral("PrintTemplates.prt")});
        // Puts a usable file back, as teardown compacts whatever lies at this path.
        QFile::remove(PrintTemplatesPath());
        jet::TemplateStore::create(PrintTemplatesPath());
    }

    void compactingAfterTheDialogKeepsTheTemplates()
    {
        const qint64 id = PrintTemplatesStore().insert({0, 0, QStringLiteral("Stays"), "h", "d", "f"});
        // A file already lying at the temporary path must neither stop the compacting nor end up
        // as the templates file.
        QFile leftover(PrintTemplatesTmpPath());
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("left from a crash");
        leftover.close();
        CompactPrintTemplates();
        QVERIFY(!PrintTemplatesStore().isOpen());
        QVERIFY(!QFile::exists(PrintTemplatesTmpPath()));
        QVERIFY(OpenPrintTemplates());
        // Found under the ID it had before, so compacting keeps the row numbers as well as the
        // rows.
        QCOMPARE(PrintTemplatesStore().find(id)->TemplateName, QStringLiteral("Stays"));
    }

    void theShippedTemplatePassesTheChecks()
    {
        // Without the environment variable the path starts at "/Templates", and the check below
        // prints it when no file is there.
        const QString shipped
            = qEnvironmentVariable("QUILLORA_BIN_DIR") + QStringLiteral("/Templates/PrintTemplates.prt");
        QVERIFY2(QFile::exists(shipped), qPrintable(shipped));
        CompactPrintTemplates();
        // QFile::copy does not overwrite, so the file made during setup has to go first. The test
        // then works on the copy and leaves the shipped file untouched.
        QFile::remove(PrintTemplatesPath());
        QVERIFY(QFile::copy(shipped, PrintTemplatesPath()));
        QVERIFY(OpenPrintTemplates());
        const QList<jet::TemplateListEntry> listed = PrintTemplatesStore().list(0);
        QCOMPARE(listed.size(), 1);
        open(int(listed.first().ID));
        QVERIFY(!form->nameTextEdit->text().isEmpty());
        QVERIFY(form->ValidatePrintTemplate());
        QVERIFY(placeholders(PrintTemplatesStore().find(listed.first().ID)->Details)
                    .contains(QPair<QString, QString>("Category", "Field Value")));
    }

private:
    // The ID is set before the window is shown; once this returns, the editor holds that row, or
    // an empty template for 0. A failed check in here leaves only this helper, not the calling
    // test.
    void open(int id)
    {
        form = std::make_unique<TPrintTemplatesFrm>();
        form->ClearTemplateEditor();
        form->TemplateOwnerID = 0;
        form->TemplateID = id;
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    void focus(QWidget *widget)
    {
        widget->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(widget->window()));
        widget->setFocus();
        // A widget gets the focus only in an active window, and the change may need a few events
        // to arrive, so the comparison is repeated until it holds or times out.
        QTRY_COMPARE(QApplication::focusWidget(), widget);
    }
    void loadGerman()
    {
        const QString path = profile->programDir() + QStringLiteral("/Language/Deutsch.qlrk");
        QVERIFY(QDir().mkpath(profile->programDir() + QStringLiteral("/Language")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The English text on the left is the key, the German on the right the caption. Just the
        // two entries the language test needs are given.
        file.write("[Common]\nCategories=Kategorien\nMultimedia Diary=Multimedia-Tagebuch\n");
        file.close();
        QVERIFY(LoadLanguageFile(path));
    }

    // Members are destroyed from the last to the first, so even without teardown the editor would
    // go before the data module and the profile.
    std::unique_ptr<TestProfile> profile;
    std::unique_ptr<TRichTextActionsDM> actions;
    std::unique_ptr<TPrintTemplatesFrm> form;
};

// Written out instead of using QTEST_MAIN, because the program's own application class has to be
// created; it must exist before any widget does.
int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestPrintTemplatesForm test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_printtemplatesform.moc"
