// The Hyperlink dialog through the editing module's command, and the
// Database Entry dialog it opens, on a diary tree the test hands over.

#include "editor/DatabaseEntryLinkForm.h"
#include "editor/HyperlinkForm.h"
#include "editor/RichTextActions.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/MessageBox.h"
#include "tests/support/FileDialogs.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using richtext::RichDocument;
using richtext::RichEditor;

namespace {

constexpr int JumpStyle = 4; // "Jump 1" of the standard style sheet
// The two warnings are compared letter for letter with what the message box showed, so a change of
// wording in a dialog has to be repeated here.
const QString InvalidLink = QStringLiteral("The 'Link' value is not valid.");
const QString NoEntry = QStringLiteral("There are no entries selected.");

// "see " and a link "the site" to a web page, or to entry 11.
RichDocument linkDocument(const QString &target = QStringLiteral("https://example.org/"))
{
    // The caret positions used by the tests count from this text: "see " takes 0 to 3, "the site"
    // starts at 4 and ends before 12. Carets at 6 and 9 are therefore inside the link.
    RichDocument document;
    document.addText(QStringLiteral("see "));
    document.addText(QStringLiteral("the site"), JumpStyle, 0, false, target);
    document.addText(QStringLiteral(" now"), 0, 0, false);
    return document;
}

RichDocument plainDocument()
{
    // Positions 5 to 10 enclose "words", and position 2 is a bare caret inside "some". Changing
    // this text shifts the positions in the data rows.
    RichDocument document;
    document.addText(QStringLiteral("some words here"));
    return document;
}

// Every item as "text|tag", what a link command may change.
QStringList itemsOf(const RichEditor &editor)
{
    QStringList items;
    editor.richDocument().visitItems([&items](const richtext::Item &item) {
        if (!item.text.isEmpty())
            items.append(item.text + QLatin1Char('|') + item.tag);
    });
    return items;
}

// The bytes of every file below the folder, by its path.
QMap<QString, QByteArray> filesBelow(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden files have to be asked for, since the iterator skips them by default. The map sorts
    // by path, so two snapshots compare equal whatever order the folder is listed in. A file that
    // cannot be opened is missing from the result.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            files.insert(file.fileName(), file.readAll());
    }
    return files;
}

TEntryLinkNode node(const QString &caption, qint64 id, int kind, int image, std::vector<TEntryLinkNode> children = {})
{
    // The children are taken by value and moved in, so a branch has to be complete before it is
    // handed over; sampleTree() fills its lists from the inside out for that reason.
    TEntryLinkNode n;
    n.Caption = caption;
    n.ID = id;
    n.Kind = kind;
    n.ImageIndex = image;
    n.Children = std::move(children);
    return n;
}

// Diary: folder "Notes" (5) with entry "Inner" (12), entry "Trip" (11),
// "Deleted Items" (-1).
TEntryLinkNode sampleTree()
{
    // Folders and the root have kind 0, entries kind 1. The IDs reappear behind "ZedovAR-" in the
    // expected links, so 12 here is the "ZedovAR-12" of the data rows.
    std::vector<TEntryLinkNode> notes;
    notes.push_back(node(QStringLiteral("Inner"), 12, 1, 43));
    std::vector<TEntryLinkNode> top;
    top.push_back(node(QStringLiteral("Notes"), 5, 0, 1, std::move(notes)));
    top.push_back(node(QStringLiteral("Trip"), 11, 1, 43));
    top.push_back(node(QStringLiteral("Deleted Items"), -1, 0, 47));
    return node(QStringLiteral("Diary"), 0, 0, 0, std::move(top));
}

QTreeWidgetItem *findNode(QTreeWidget *tree, const QString &caption)
{
    // Searches all levels, so "Inner" is found below "Notes". With no match value(0) gives a null
    // pointer, and with equal captions the first match counts, so captions in the sample tree
    // should stay distinct.
    return tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive).value(0);
}

} // namespace

// Drives the real command against an editor in a shown window. A test sets a document, places the
// caret with select() and calls run(), which triggers the command and works on the dialog from a
// timer while the command is still waiting for it. The callbacks copy what they see into locals of
// the test, and the comparisons follow once the dialog has closed, because a failed check inside a
// callback would leave just that callback and not the test.
class TestHyperlinkDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so no row sees the document
    // or dialogs of another. The profile comes first, so that it is in place before the module is
    // created.
    void init()
    {
        m_profile = std::make_unique<TestProfile>();
        vcl::MessageBox::clearNextAnswer();
        // Ok answers are prepared ahead so that a warning raised by a dialog needs no user. A test
        // rarely uses them up, hence the clearing both before this loop and in cleanup().
        for (int i = 0; i < 10; ++i)
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        m_module = std::make_unique<TRichTextActionsDM>();
        m_module->DataModuleCreate(nullptr);
        m_window = std::make_unique<QWidget>();
        // The window owns the editor as its Qt parent. The plain pointer is valid from here until
        // cleanup() resets the window, and must not be deleted separately.
        m_editor = new RichEditor(m_window.get());
        auto *layout = new QVBoxLayout(m_window.get());
        layout->addWidget(m_editor);
        m_window->resize(640, 480);
        m_module->BindEditor(m_editor, {});
        m_window->show();
        m_window->activateWindow();
        m_editor->setFocus();
        m_module->SetTargetEditor(m_editor);
        // The copier builds a new tree at each call, so nothing a dialog does to its copy reaches
        // a later opening. It is set outside the fixture's own objects, so cleanup() has to
        // replace it with an empty function.
        SetDiaryTreeCopier([] { return std::optional<TEntryLinkNode>(sampleTree()); });
    }
    void cleanup()
    {
        // Takes down in reverse of init(): the window with its editor goes while the module still
        // exists, and the profile goes last, after the objects that were created on top of it.
        SetDiaryTreeCopier({});
        m_window.reset();
        m_module.reset();
        vcl::MessageBox::clearNextAnswer();
        m_profile.reset();
    }

    // The command is there for an editor that can be changed; it opens the
    // dialog on its target and lets it go when it closes.
    void commandOpensTheDialog()
    {
        m_editor->setRichDocument(plainDocument());
        QAction *command = m_module->Action(QStringLiteral("rvActionInsertHyperlink1"));
        QCOMPARE(command->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+H")));
        QVERIFY(command->isEnabled());
        QString title;
        RichEditor *target = nullptr;
        run([&](THyperlinkFrm *dialog) {
            title = dialog->windowTitle();
            // Title and target are copied while the dialog is up, since HyperlinkFrm is expected
            // to be null once the command has returned.
            target = dialog->TargetEditor;
            dialog->cancelButton->click();
        });
        QCOMPARE(title, QStringLiteral("Hyperlink"));
        QCOMPARE(target, m_editor);
        QVERIFY(!HyperlinkFrm);
        m_editor->setReadOnly(true);
        // The enabled state is brought up to date by this call before the check, instead of
        // waiting for the module to do it by itself.
        m_module->UpdateActions();
        QVERIFY(!command->isEnabled());
    }

    // What the boxes show: the link at the caret with its whole item
    // selected, or "http://" with the selected text; an entry link cannot be
    // typed over and leaves the focus to the text.
    void openingFillsTheBoxes_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("removeEnabled");
        QTest::addColumn<bool>("entryLink");
        // An empty target selects the plain document and any other target goes into
        // linkDocument(). Equal "from" and "to" mean a caret without a selection; the "selected"
        // column is the editor's selection afterwards, which is why a caret at 6 is expected to
        // end as "the site".
        QTest::newRow("caret in plain text") << QString() << 2 << 2 << "http://"
                                             << "http://" << QString() << false << false;
        QTest::newRow("selected word") << QString() << 5 << 10 << "words"
                                       << "http://"
                                       << "words" << false << false;
        QTest::newRow("caret in a link") << "https://example.org/" << 6 << 6 << "the site"
                                         << "https://example.org/"
                                         << "the site" << true << false;
        QTest::newRow("caret in an entry link") << "ZedovAR-11" << 9 << 9 << "the site"
                                                << "ZedovAR-11"
                                                << "the site" << true << true;
    }
    void openingFillsTheBoxes()
    {
        QFETCH(QString, target);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, text);
        QFETCH(QString, link);
        QFETCH(QString, selected);
        QFETCH(bool, removeEnabled);
        QFETCH(bool, entryLink);
        m_editor->setRichDocument(target.isEmpty() ? plainDocument() : linkDocument(target));
        select(from, to);
        QStringList boxes;
        bool removeShown = false;
        bool readOnly = false;
        bool textFocused = false;
        bool linkFocused = false;
        QStringList selection;
        run([&](THyperlinkFrm *dialog) {
            boxes << dialog->titleTextEdit->text() << dialog->linkButtonEdit->text();
            removeShown = dialog->removeLinkButton->isEnabled();
            readOnly = dialog->linkButtonEdit->isReadOnly();
            // Focus has to be read before the test moves it to the Link box further down,
            // otherwise both focus checks would describe the test's own doing.
            textFocused = dialog->focusWidget() == dialog->titleTextEdit;
            linkFocused = dialog->focusWidget() == dialog->linkButtonEdit;
            // Typing into an entry link changes nothing.
            selection << dialog->linkButtonEdit->selectedText() << dialog->titleTextEdit->selectedText();
            dialog->linkButtonEdit->setFocus();
            QTest::keyClicks(dialog->linkButtonEdit, QStringLiteral("9"));
            boxes << dialog->linkButtonEdit->text();
            dialog->cancelButton->click();
        });
        QCOMPARE(boxes, (QStringList{text, link, entryLink ? link : link + QLatin1Char('9')}));
        QCOMPARE(selection, (QStringList{QString(), QString()}));
        // Read after the dialog was cancelled: the link that was selected on opening stays
        // selected in the editor.
        QCOMPARE(m_editor->textCursor().selectedText(), selected);
        QCOMPARE(removeShown, removeEnabled);
        QCOMPARE(readOnly, entryLink);
        QCOMPARE(textFocused, entryLink);
        QCOMPARE(linkFocused, !entryLink);
    }

    // A blank link or a bare prefix is refused with the warning and the
    // dialog stays with its contents; an address behind "mailto:" is taken.
    void refusedLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("web prefix") << "http://" << false;
        QTest::newRow("mail prefix") << "mailto:" << false;
        QTest::newRow("entry prefix") << "ZedovAR-" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks") << "   " << false;
        QTest::newRow("mail address") << "mailto:x@y" << true;
    }
    void refusedLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, accepted);
        m_editor->setRichDocument(plainDocument());
        select(5, 10);
        const QStringList before = itemsOf(*m_editor);
        bool stayed = false;
        QString shownLink;
        QString message;
        run([&](THyperlinkFrm *dialog) {
            dialog->linkButtonEdit->setText(link);
            // The count from before the click tells whether this OK raised a box. lastText() alone
            // could still hold the text of an earlier one.
            const int shown = vcl::MessageBox::shownCount();
            dialog->okButton->click();
            message = vcl::MessageBox::shownCount() > shown ? vcl::MessageBox::lastText() : QString();
            // The dialog is read after a click that may have closed it. That works as long as the
            // dialog object lives until the command returns, which cannot happen before this
            // callback ends.
            stayed = dialog->isVisible();
            shownLink = dialog->linkButtonEdit->text();
        });
        if (accepted) {
            QVERIFY(!stayed);
            // The Text box was filled from the selection, so "words" stays the visible text and
            // just its target is new. The plain pieces on both sides keep their blanks.
            QCOMPARE(itemsOf(*m_editor), (QStringList{"some |", "words|mailto:x@y", " here|"}));
        } else {
            // A refused dialog is still open when the callback returns, and run() then cancels it.
            // The comparison with the earlier items thus covers both the refusal and the
            // cancelling.
            QVERIFY(stayed);
            QCOMPARE(message, InvalidLink);
            QCOMPARE(shownLink, link);
            QCOMPARE(itemsOf(*m_editor), before);
        }
    }

    // The text follows the link until the user types a text of his own; a
    // cleared text follows again.
    void textFollowsTheLink()
    {
        m_editor->setRichDocument(plainDocument());
        QStringList seen;
        run([&](THyperlinkFrm *dialog) {
            QTest::keyClicks(dialog->linkButtonEdit, QStringLiteral("example.org"));
            seen << dialog->titleTextEdit->text();
            QTest::keyClicks(dialog->titleTextEdit, QStringLiteral(" site"));
            dialog->emailAddressLinkButton->trigger();
            seen << dialog->linkButtonEdit->text() << dialog->titleTextEdit->text();
            dialog->webAddressLinkButton->trigger();
            seen << dialog->linkButtonEdit->text() << dialog->titleTextEdit->text();
            dialog->titleTextEdit->clear();
            dialog->emailAddressLinkButton->trigger();
            QTest::keyClicks(dialog->linkButtonEdit, QStringLiteral("me@example.org"));
            seen << dialog->titleTextEdit->text();
            // Picking a kind later leaves Remove Link as the opening set it.
            seen << (dialog->removeLinkButton->isEnabled() ? QStringLiteral("remove on")
                                                           : QStringLiteral("remove off"));
            dialog->cancelButton->click();
        });
        QCOMPARE(seen,
                 (QStringList{"http://example.org", "mailto:", "http://example.org site", "http://",
                              "http://example.org site", "mailto:me@example.org", "remove off"}));
    }

    // OK writes the text as one link item with the Link box's text as its
    // target, replacing the selection or an old link as a whole, as one undo
    // step; what is typed next is no part of the link.
    void okWritesOneLink_data()
    {
        QTest::addColumn<bool>("withLink");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("after");
        // In the text column a null string means that the Text box is left as the dialog filled
        // it, while "  " is really entered. The expected lists include the letter "x" typed
        // afterwards: it must open the plain item behind the link, as in "xwords here|", and never
        // end up in the link itself.
        QTest::newRow("at the caret") << false << 5 << 5 << QString() << "http://example.org"
                                      << QStringList{"some |", "http://example.org|http://example.org", "xwords here|"};
        // The blank inside the target is deliberate: the address is expected in the document
        // exactly as typed, neither cut at the blank nor encoded.
        QTest::newRow("over a selected word") << false << 5 << 10 << QString() << "https://x.org/ a"
                                              << QStringList{"some |", "words|https://x.org/ a", "x here|"};
        QTest::newRow("a link replaced whole") << true << 6 << 6 << QString() << "https://new.org/"
                                               << QStringList{"see |", "the site|https://new.org/", "x now|"};
        QTest::newRow("new text for a link")
            << true << 6 << 6 << "our page"
            << "https://example.org/" << QStringList{"see |", "our page|https://example.org/", "x now|"};
        QTest::newRow("blank text takes the link")
            << false << 5 << 10 << "  "
            << "mailto:a@b.org" << QStringList{"some |", "mailto:a@b.org|mailto:a@b.org", "x here|"};
    }
    void okWritesOneLink()
    {
        QFETCH(bool, withLink);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, text);
        QFETCH(QString, link);
        QFETCH(QStringList, after);
        m_editor->setRichDocument(withLink ? linkDocument() : plainDocument());
        select(from, to);
        const QStringList before = itemsOf(*m_editor);
        run([&](THyperlinkFrm *dialog) {
            dialog->linkButtonEdit->setText(link);
            // Tests for null and not for empty, as a blank text is a case of its own. Without an
            // entered text the box follows the link at a bare caret, but keeps "words" or "the
            // site" where the opening found a text.
            if (!text.isNull())
                dialog->titleTextEdit->setText(text);
            dialog->okButton->click();
        });
        QVERIFY(!HyperlinkFrm);
        // The keys go straight to the editor without moving the caret, so the letter lands where
        // OK left it, directly behind the link.
        QTest::keyClicks(m_editor, QStringLiteral("x"));
        QCOMPARE(itemsOf(*m_editor), after);
        // The typed letter, then the link, each one step.
        m_editor->undo();
        m_editor->undo();
        QCOMPARE(itemsOf(*m_editor), before);
    }

    // Remove Link keeps the link's text in the window-text colour, not
    // underlined, with no target; one undo step brings the link back.
    void removeLinkKeepsTheText()
    {
        m_editor->setRichDocument(linkDocument());
        select(6, 6);
        const QStringList before = itemsOf(*m_editor);
        // The command applies the change without a click on OK. Had it not done so, run() would
        // cancel the dialog and the comparison of the items below would fail.
        run([](THyperlinkFrm *dialog) { dialog->removeLinkButton->trigger(); });
        QVERIFY(!HyperlinkFrm);
        // Three items become one: without target and link style, "the site" no longer differs from
        // its neighbours and joins them.
        QCOMPARE(itemsOf(*m_editor), (QStringList{"see the site now|"}));
        const auto &styles = m_editor->styles().textStyles;
        int plainItems = 0;
        m_editor->richDocument().visitItems([&](const richtext::Item &item) {
            const richtext::TextStyle &style = styles.at(item.textStyle);
            // A colour that is not valid means none is set, so the text takes the window-text
            // colour. A failed check leaves just this visitor, but still marks the test as failed.
            QVERIFY(!style.hyperlink && !style.underline && !style.color.isValid());
            ++plainItems;
        });
        // Guards against an empty pass: if no item were visited, the checks in the visitor would
        // never have run.
        QVERIFY(plainItems > 0);
        m_editor->undo();
        QCOMPARE(itemsOf(*m_editor), before);
    }

    // Cancel, Esc and the close box leave the document, its styles and the
    // stored settings as they were, whatever the boxes were given.
    void cancelChangesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("close box") << "close";
    }
    void cancelChangesNothing()
    {
        QFETCH(QString, how);
        m_editor->setRichDocument(linkDocument());
        select(6, 6);
        // A copy of the whole document is kept here instead of the "text|tag" list, so that
        // changes beyond text and target are noticed too.
        const RichDocument before = m_editor->richDocument();
        // Taken before the dialog opens, so a file written while opening counts as a change just
        // like one written while closing.
        const QMap<QString, QByteArray> settings = filesBelow(m_profile->path());
        run([&](THyperlinkFrm *dialog) {
            dialog->linkButtonEdit->setText(QStringLiteral("https://other.org/"));
            dialog->titleTextEdit->setText(QStringLiteral("other"));
            if (how == QLatin1String("cancel"))
                dialog->cancelButton->click();
            else if (how == QLatin1String("esc"))
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                dialog->close();
        });
        QVERIFY(!HyperlinkFrm);
        QCOMPARE(m_editor->richDocument(), before);
        QVERIFY(!m_editor->isModified());
        // Equal contents are not enough: a change that was made and taken back would leave an undo
        // step or the modified mark behind.
        QVERIFY(!m_editor->document()->isUndoAvailable());
        QCOMPARE(filesBelow(m_profile->path()), settings);
    }

    // "File..." starts on every file, not on programs; the chosen file
    // becomes the link, a cancelled picker keeps it.
    void filePickerStartsOnAllFiles()
    {
        const QString file = m_profile->filePath(QStringLiteral("notes.txt"));
        // The picker needs a file that exists. The temporary QFile closes it at the end of this
        // statement, leaving it empty on disk.
        QFile(file).open(QIODevice::WriteOnly);
        m_editor->setRichDocument(plainDocument());
        QStringList filters;
        QString selectedFilter;
        QStringList links;
        run([&](THyperlinkFrm *dialog) {
            // The timer is set before the trigger because the trigger waits in the picker until it
            // closes. The shot then fires inside the picker's own event loop, where the picker is
            // the active modal widget. The second round below works the same way.
            QTimer::singleShot(0, qApp, [&] {
                auto *picker = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                QVERIFY(picker);
                filters = picker->nameFilters();
                selectedFilter = picker->selectedNameFilter();
                picker->reject();
            });
            dialog->fileLinkButton->trigger();
            links << dialog->linkButtonEdit->text();
            QTimer::singleShot(0, qApp, [&] {
                auto *picker = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                QVERIFY(picker);
                ChooseInFileDialog(picker, file);
            });
            dialog->fileLinkButton->trigger();
            links << dialog->linkButtonEdit->text() << dialog->titleTextEdit->text();
            dialog->cancelButton->click();
        });
        QCOMPARE(selectedFilter, QStringLiteral("All files (*)"));
        QCOMPARE(filters, QStringList{QStringLiteral("All files (*)")});
        // The first value is the link after the cancelled picker, still the opening prefix. After
        // the choice both boxes show the path, as no text of the user's own was in the way, with
        // the separators of the platform.
        QCOMPARE(links, (QStringList{"http://", QDir::toNativeSeparators(file), QDir::toNativeSeparators(file)}));
    }

    // The entry dialog opens on the root with nothing chosen: OK warns and
    // stays. A folder, an entry or "Deleted Items" gives its link; a text
    // that still mirrored the link (or none) takes the title, a text of the
    // user's own stays. The entry link is then read-only and OK writes it.
    void entryDialogWritesTheHyperlinkBoxes_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("link");
        QTest::newRow("entry, mirrored text") << 2 << 2 << "Trip"
                                              << "Trip"
                                              << "ZedovAR-11";
        QTest::newRow("entry, own text") << 5 << 10 << "Trip"
                                         << "words"
                                         << "ZedovAR-11";
        QTest::newRow("folder") << 2 << 2 << "Notes"
                                << "Notes"
                                << "ZedovAR-5";
        QTest::newRow("entry in a folder") << 2 << 2 << "Inner"
                                           << "Inner"
                                           << "ZedovAR-12";
        // The double hyphen is right: the prefix "ZedovAR-" is followed by the ID -1 with its
        // sign.
        QTest::newRow("Deleted Items") << 2 << 2 << "Deleted Items"
                                       << "Deleted Items"
                                       << "ZedovAR--1";
    }
    void entryDialogWritesTheHyperlinkBoxes()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, pick);
        QFETCH(QString, text);
        QFETCH(QString, link);
        m_editor->setRichDocument(plainDocument());
        select(from, to);
        QStringList opening;
        QString message;
        bool stayed = false;
        QString title;
        QString boxText;
        QString boxLink;
        bool readOnly = false;
        run([&](THyperlinkFrm *dialog) {
            // Runs inside the entry dialog, which opens on top of the Hyperlink dialog. The lines
            // after the trigger wait until the second OK here has closed it, so they see the boxes
            // already filled.
            QTimer::singleShot(0, qApp, [&] {
                TDatabaseEntryLinkFrm *entries = DatabaseEntryLinkFrm;
                QVERIFY(entries && entries->isVisible());
                QTreeWidget *tree = entries->diaryTree;
                opening << tree->currentItem()->text(0) << entries->titleTextEdit->text()
                        << (entries->noDataPanel->isVisible() ? entries->noDataPanel->text() : QString());
                // The root is current at this point and is no valid choice, so this click must
                // raise the warning and leave the dialog open for the steps that follow.
                entries->okButton->click();
                message = vcl::MessageBox::lastText();
                stayed = entries->isVisible();
                // The root stays open.
                tree->collapseItem(tree->topLevelItem(0));
                opening << (tree->topLevelItem(0)->isExpanded() ? QStringLiteral("open") : QStringLiteral("closed"));
                // Making the item current is what fills the dialog's text, so the title is read
                // after this line and before OK.
                tree->setCurrentItem(findNode(tree, pick));
                title = entries->titleTextEdit->text();
                entries->okButton->click();
            });
            dialog->databaseEntryLinkButton->trigger();
            boxText = dialog->titleTextEdit->text();
            boxLink = dialog->linkButtonEdit->text();
            readOnly = dialog->linkButtonEdit->isReadOnly();
            dialog->okButton->click();
        });
        QCOMPARE(opening, (QStringList{"Diary", "", "< No data to display >", "open"}));
        QCOMPARE(message, NoEntry);
        QVERIFY(stayed);
        QCOMPARE(title, pick);
        QCOMPARE(boxText, text);
        QCOMPARE(boxLink, link);
        QVERIFY(readOnly);
        QVERIFY(!DatabaseEntryLinkFrm);
        // Searches the list for the link item alone because the pieces around it depend on the
        // row: a caret at 2 splits "some" into "so" and "me", whereas a selection from 5 to 10 is
        // replaced as a whole.
        QVERIFY(itemsOf(*m_editor).contains(text + QLatin1Char('|') + link));
    }

    // Cancel in the entry dialog leaves the Hyperlink dialog's boxes alone.
    void entryDialogCancelWritesNothing()
    {
        m_editor->setRichDocument(plainDocument());
        QStringList boxes;
        run([&](THyperlinkFrm *dialog) {
            QTimer::singleShot(0, qApp, [] {
                QVERIFY(DatabaseEntryLinkFrm);
                // An entry is picked first, so that the cancelled dialog really has a title and a
                // link it could have passed on.
                DatabaseEntryLinkFrm->diaryTree->setCurrentItem(
                    findNode(DatabaseEntryLinkFrm->diaryTree, QStringLiteral("Trip")));
                DatabaseEntryLinkFrm->cancelButton->click();
            });
            dialog->databaseEntryLinkButton->trigger();
            boxes << dialog->titleTextEdit->text() << dialog->linkButtonEdit->text();
            dialog->cancelButton->click();
        });
        QCOMPARE(boxes, (QStringList{"http://", "http://"}));
    }

private:
    void select(int from, int to)
    {
        // The first position is the anchor and the second the caret; equal values give a caret
        // without selection. textCursor() returns a copy, so nothing moves in the editor until the
        // cursor is set back.
        QTextCursor cursor = m_editor->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        m_editor->setTextCursor(cursor);
    }

    // Runs the command; `act` works on the dialog once it is up, and a dialog
    // it leaves open is cancelled, so a failing check never hangs the test.
    void run(const std::function<void(THyperlinkFrm *)> &act)
    {
        bool reached = false;
        // Queued before the trigger, which returns only after the dialog has closed; the shot
        // fires in the dialog's event loop. The captured locals stay valid because this function
        // is still waiting in the trigger.
        QTimer::singleShot(0, qApp, [&] {
            // The dialog's own first steps (the focus of its boxes) run first.
            QCoreApplication::processEvents();
            if (THyperlinkFrm *dialog = HyperlinkFrm) {
                reached = true;
                act(dialog);
            }
            // The entry dialog goes first, since it runs nested in the Hyperlink dialog. The
            // global pointers are read anew because the callback may have closed either one.
            if (DatabaseEntryLinkFrm && DatabaseEntryLinkFrm->isVisible())
                DatabaseEntryLinkFrm->reject();
            if (HyperlinkFrm && HyperlinkFrm->isVisible())
                HyperlinkFrm->reject();
        });
        m_module->Action(QStringLiteral("rvActionInsertHyperlink1"))->trigger();
        // Fails when the dialog never came up, as with a disabled command. It leaves just this
        // function, so the calling test goes on to its own comparisons, already marked as failed.
        QVERIFY(reached);
    }

    std::unique_ptr<TestProfile> m_profile;
    std::unique_ptr<TRichTextActionsDM> m_module;
    std::unique_ptr<QWidget> m_window;
    // Owned by the window, and created anew by each init().
    RichEditor *m_editor = nullptr;
};

QTEST_MAIN(TestHyperlinkDialog)
#include "tst_hyperlinkdialog.moc"
