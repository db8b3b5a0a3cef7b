/*
 * Drives the Paste Special dialog with real clipboard contents and a live editor window, checking
 * what the dialog offers, what OK, Cancel and Esc do to the document, and how pictures named in
 * pasted RTF or HTML are brought in. The dialog tests fill the application clipboard and hand
 * runDialog a callback. runDialog queues that callback on a timer before it opens the dialog,
 * since opening blocks, and the callback then works on the dialog from inside its event loop.
 * Checks on the document follow once the dialog has closed. The module, window and editor are
 * rebuilt for each data row, so rows share just the clipboard, emptied in between, and the picture
 * folder.
 */
#include "editor/EditorDialogs.h"
#include "editor/PasteAndPictures.h"
#include "editor/PasteSpecialForm.h"
#include "editor/RichTextActions.h"
#include "platform/richtext/tests/SampleDocument.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/RichEditor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace richtext;
using richtext::testing::vectorMetafile;

namespace {

const QString NativeType = QString::fromLatin1(DocumentView::NativeMimeType);

// The size is what tells pictures apart in these tests: the file on disk is 34 x 12 and the
// clipboard bitmap 30 x 20, so a size check shows which of them reached the document.
QImage sampleImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 80, 40));
    return image;
}

// Puts the formats on the clipboard in the order given: native, rtf,
// rtf-alternative, text, image, metafile, html.
void fillClipboard(const QStringList &formats)
{
    // Not deleted here, because QClipboard::setMimeData takes ownership of the object.
    auto *data = new QMimeData;
    // A name outside the set above matches no branch and adds nothing, so a new format needs its
    // own branch before a data row can use it.
    for (const QString &format : formats) {
        if (format == QLatin1String("native")) {
            // The bytes come from saving a small real document, which keeps the tests independent
            // of how the native stream is laid out.
            RichDocument native;
            native.items().append(Item::makeText(QStringLiteral("native words")));
            data->setData(NativeType, NativeStream::save(native));
        } else if (format == QLatin1String("rtf"))
            data->setData(QStringLiteral("text/rtf"), "{\\rtf1 rtf words}");
        else if (format == QLatin1String("rtf-alternative"))
            data->setData(QStringLiteral("application/rtf"), "{\\rtf1 rtf words}");
        else if (format == QLatin1String("text"))
            data->setText(QStringLiteral("plain words"));
        else if (format == QLatin1String("image"))
            data->setImageData(sampleImage({30, 20}));
        else if (format == QLatin1String("metafile"))
            data->setData(QStringLiteral("image/x-wmf"), vectorMetafile());
        else if (format == QLatin1String("html"))
            data->setHtml(QStringLiteral("<p>html <b>words</b></p>"));
    }
    // An empty format list still sets a QMimeData without formats, which replaces whatever the
    // clipboard held.
    QApplication::clipboard()->setMimeData(data);
}

// isPicture() counts as 0 or 1, so the sum over the visited items is the number of pictures.
int pictureCount(const RichDocument &document)
{
    int count = 0;
    document.visitItems([&count](const Item &item) { count += item.isPicture(); });
    return count;
}

// Copies the texts in row order, so that they can be compared after the dialog and its list are
// gone.
QStringList listTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

} // namespace

// The Paste Special dialog: what it offers of the clipboard, what OK pastes
// into the editor the command ran on, and the picture import it lends the
// editor for RTF and HTML.
class TestPasteSpecialDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each data row, not once per test function, so each row starts with
    // the text "Start ", no undo steps and the modified flag off.
    void init()
    {
        m_dm = std::make_unique<TRichTextActionsDM>();
        m_window = std::make_unique<QWidget>();
        m_editor = new RichEditor(m_window.get());
        auto *layout = new QVBoxLayout(m_window.get());
        layout->addWidget(m_editor);
        m_window->resize(500, 300);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The explicit target makes the commands act on this editor without waiting for a focus
        // change.
        m_dm->BindEditor(m_editor, TEditorWindowControls{});
        m_dm->SetTargetEditor(m_editor);
        // The text has to go in before the undo stacks and the modified flag are cleared. In the
        // other order the insertion would itself count as an undo step and a change, and the tests
        // that expect neither would fail.
        m_editor->insertText(QStringLiteral("Start "));
        m_editor->document()->clearUndoRedoStacks();
        m_editor->setModified(false);
        QVERIFY(m_picturesDir.isValid());
        // The blank in the name means that the RTF field and the HTML address both have to cope
        // with a path containing one.
        m_picturePath = m_picturesDir.filePath(QStringLiteral("named picture.png"));
        QVERIFY(sampleImage({34, 12}).save(m_picturePath, "PNG"));
    }
    void cleanup()
    {
        // Empties the clipboard so that a row cannot see the formats of the one before it.
        QApplication::clipboard()->clear();
        // The editor goes with its window, before the module it is bound to, which reverses the
        // order of creation in init. m_editor must not be used again until the next init sets it.
        m_window.reset();
        m_dm.reset();
    }

    void listsTheFormatsInTheirOwnOrder_data()
    {
        QTest::addColumn<QStringList>("clipboard");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("empty clipboard") << QStringList() << QStringList();
        QTest::newRow("a bitmap alone") << QStringList{"image"} << QStringList{"Bitmap Picture"};
        QTest::newRow("text gives both text kinds") << QStringList{"text"} << QStringList{"Text", "Unicode Text"};
        // The formats go in with html first and native last, yet the list is expected to start
        // with the native one: its order is fixed and does not follow the clipboard.
        QTest::newRow("every format, put there backwards")
            << QStringList{"html", "metafile", "image", "text", "rtf", "native"}
            << QStringList{"Quillora Format", "Rich text Format", "Text",       "Unicode Text",
                           "Bitmap Picture",  "Metafile Picture", "HTML Format"};
        // Both RTF types lead to the same entry, which stands before the text kinds although text
        // was put there first.
        QTest::newRow("RTF under its other type")
            << QStringList{"text", "rtf-alternative"} << QStringList{"Rich text Format", "Text", "Unicode Text"};
    }
    // Also: Cancel leaves the document as it was, and an empty list makes OK
    // a plain close.
    void listsTheFormatsInTheirOwnOrder()
    {
        QFETCH(QStringList, clipboard);
        QFETCH(QStringList, offered);
        fillClipboard(clipboard);
        QStringList listed;
        // currentRow() gives -1 when nothing is current, so -2 can only mean that the callback did
        // not get as far as reading it.
        int current = -2;
        // With nothing on offer the command is expected to be off, so the last argument is false
        // and runDialog opens the dialog directly.
        runDialog(
            [&](TPasteSpecialFrm *dialog) {
                listed = listTexts(dialog->formatList);
                current = dialog->formatList->currentRow();
                (offered.isEmpty() ? dialog->okButton : dialog->cancelButton)->click();
            },
            !offered.isEmpty());
        QCOMPARE(listed, offered);
        // The first entry is preselected; with no entries there is no current row.
        QCOMPARE(current, offered.isEmpty() ? -1 : 0);
        QCOMPARE(m_editor->toPlainText(), QStringLiteral("Start "));
        QVERIFY(!m_editor->document()->isUndoAvailable());
    }

    void okPastesTheChosenFormat_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pictures");
        QTest::newRow("native") << "Quillora Format"
                                << "Start native words" << 0;
        QTest::newRow("RTF") << "Rich text Format"
                             << "Start rtf words" << 0;
        QTest::newRow("text") << "Text"
                              << "Start plain words" << 0;
        QTest::newRow("unicode text") << "Unicode Text"
                                      << "Start plain words" << 0;
        // U+FFFC is the character Qt's text documents use in place of an embedded object, so a
        // pasted picture shows in the plain text as this one character.
        QTest::newRow("bitmap") << "Bitmap Picture"
                                << "Start \uFFFC" << 1;
        QTest::newRow("metafile") << "Metafile Picture"
                                  << "Start \uFFFC" << 1;
        QTest::newRow("HTML") << "HTML Format"
                              << "Start html words" << 0;
    }
    // Through the command, with every format on the clipboard; OK is one
    // undo step.
    void okPastesTheChosenFormat()
    {
        QFETCH(QString, choice);
        QFETCH(QString, text);
        QFETCH(int, pictures);
        // All the formats are there at once, so the choice in the list alone decides the result:
        // "Rich text Format" must give "rtf words" even though the native words are available too.
        fillClipboard({"native", "rtf", "text", "image", "metafile", "html"});
        runDialog([&](TPasteSpecialFrm *dialog) {
            // The match must be exact, as a search for part of the caption would find "Unicode
            // Text" as well as "Text". A failing check here leaves the callback only; runDialog
            // then closes the dialog.
            const QList<QListWidgetItem *> found = dialog->formatList->findItems(choice, Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            dialog->formatList->setCurrentItem(found.constFirst());
            dialog->okButton->click();
        });
        // Both sides are trimmed, so blanks or a paragraph end around the pasted words do not
        // count as a difference.
        QCOMPARE(m_editor->toPlainText().trimmed(), text.trimmed());
        QCOMPARE(pictureCount(m_editor->richDocument()), pictures);
        QVERIFY(m_editor->isModified());
        // One undo has to restore the starting text and leave no further step; together the two
        // checks show that the paste was a single step.
        m_editor->undo();
        QCOMPARE(m_editor->toPlainText(), QStringLiteral("Start "));
        QVERIFY(!m_editor->document()->isUndoAvailable());
    }

    void cancelAndEscapeChangeNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Esc") << true;
    }
    void cancelAndEscapeChangeNothing()
    {
        QFETCH(bool, escape);
        fillClipboard({"rtf", "text", "html"});
        // Kept for its style counts: a text comparison would not show styles that an abandoned
        // paste had added to the document.
        const RichDocument before = m_editor->richDocument();
        runDialog([&](TPasteSpecialFrm *dialog) {
            // Moves off the preselected row, to show that a changed selection has no effect either
            // until OK is clicked.
            dialog->formatList->setCurrentRow(1);
            if (escape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                dialog->cancelButton->click();
        });
        QCOMPARE(m_editor->toPlainText(), QStringLiteral("Start "));
        QCOMPARE(m_editor->richDocument().styles().textStyles.count(), before.styles().textStyles.count());
        QCOMPARE(m_editor->richDocument().styles().paraStyles.count(), before.styles().paraStyles.count());
        QVERIFY(!m_editor->isModified());
        QVERIFY(!m_editor->document()->isUndoAvailable());
        // The clipboard is left for the next paste.
        QVERIFY(QApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("text/rtf")));
    }

    void pictureImportIsLentAndGivenBack_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("type");
        // %1 marks the place of the picture's path. QtTest runs a data function before init, where
        // m_picturePath is set, so the path cannot be filled in here.
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<bool>("fails");
        QTest::newRow("RTF that cannot be read") << "Rich text Format"
                                                 << "text/rtf"
                                                 << "this is no RTF" << 0 << true;
        QTest::newRow("RTF broken off") << "Rich text Format"
                                        << "text/rtf"
                                        << "{\\rtf1 {\\b cut" << 0 << true;
        // The four backslashes are two in the string and one after RTF's own escaping, so the
        // field instruction carries the switch \d. The field result is empty, which leaves the
        // named file as the one source of a picture.
        QTest::newRow("RTF naming a picture file")
            << "Rich text Format"
            << "text/rtf"
            << "{\\rtf1 {\\field{\\*\\fldinst INCLUDEPICTURE \"%1\" \\\\d}{\\fldrslt }}}" << 1 << false;
        QTest::newRow("HTML naming a picture file") << "HTML Format"
                                                    << "text/html"
                                                    << "<p>see <img src=\"file://%1\"></p>" << 1 << false;
    }
    // The editor's own import is back after the paste, also when reading
    // the clipboard fails, and it was not the one asked meanwhile.
    void pictureImportIsLentAndGivenBack()
    {
        QFETCH(QString, choice);
        QFETCH(QString, type);
        QFETCH(QString, content);
        QFETCH(int, pictures);
        QFETCH(bool, fails);
        QStringList askedOwn;
        // Stands for an import the editor already had. It records each location it is asked for,
        // so the test can tell whether it was called and later recognise it.
        m_editor->setPictureImport([&askedOwn](const QString &location) {
            askedOwn.append(location);
            return Picture();
        });
        auto *data = new QMimeData;
        data->setData(type, content.arg(m_picturePath).toUtf8());
        // Readable text lies beside the rich format, yet the failing rows expect the document to
        // stay at "Start ": a chosen format that cannot be read is not replaced by another one.
        data->setText(QStringLiteral("fallback"));
        QApplication::clipboard()->setMimeData(data);
        // Has to be connected before the dialog runs, since a spy records only what is emitted
        // after its creation.
        QSignalSpy errors(m_editor, &DocumentView::errorOccurred);

        runDialog([&](TPasteSpecialFrm *dialog) {
            dialog->formatList->setCurrentItem(dialog->formatList->findItems(choice, Qt::MatchExactly).value(0));
            dialog->okButton->click();
        });
        QCOMPARE(errors.count(), fails ? 1 : 0);
        const RichDocument document = m_editor->richDocument();
        QCOMPARE(pictureCount(document), pictures);
        // 34 x 12 is the size of the file init saved, so the picture really was read from the
        // named path.
        if (pictures) {
            document.visitItems([](const Item &item) {
                if (item.isPicture())
                    QCOMPARE(item.picture.size(), QSize(34, 12));
            });
        } else {
            QCOMPARE(m_editor->toPlainText(), QStringLiteral("Start "));
        }
        // The list is still empty, so the paste asked some other import. The call with "probe"
        // below then shows that the one now in place is the test's own and not merely a similar
        // one.
        QVERIFY(askedOwn.isEmpty());
        QVERIFY(m_editor->pictureImport());
        (void)m_editor->pictureImport()(QStringLiteral("probe"));
        QCOMPARE(askedOwn, QStringList{"probe"});
    }

    void ordinaryPasteImportsNamedPictures_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("content");
        // The field result "old copy" is what the document holds for readers that do not load the
        // file. It has to disappear once the picture is imported.
        QTest::newRow("RTF") << "text/rtf"
                             << "{\\rtf1 {\\field{\\*\\fldinst INCLUDEPICTURE \"%1\"}{\\fldrslt old copy}}}";
        QTest::newRow("HTML") << "text/html"
                              << "<p><img src=\"file://%1\"></p>";
    }
    // The module's own paste lends the same import; the editor has none of
    // its own afterwards, as before.
    void ordinaryPasteImportsNamedPictures()
    {
        auto *data = new QMimeData;
        QFETCH(QString, type);
        QFETCH(QString, content);
        // No plain text goes along, so the picture has to come out of the rich format itself.
        data->setData(type, content.arg(m_picturePath).toUtf8());
        QApplication::clipboard()->setMimeData(data);
        m_dm->Action(QStringLiteral("rvActionPaste1"))->trigger();
        QCOMPARE(pictureCount(m_editor->richDocument()), 1);
        QVERIFY(!m_editor->toPlainText().contains(QLatin1String("old copy")));
        // The test sets no import, so an empty one here shows that the lent one was taken off
        // again.
        QVERIFY(!m_editor->pictureImport());
    }

    void picturesAreImportedOnlyFromLocalPictureFiles_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("imported");
        QTest::newRow("full path") << "%1" << true;
        QTest::newRow("file address") << "file://%1" << true;
        QTest::newRow("relative name") << "named picture.png" << false;
        QTest::newRow("web address") << "https://example.org/picture.png" << false;
        QTest::newRow("a file that is no picture") << "%2" << false;
        QTest::newRow("a folder") << "%3" << false;
        // Reading this device gives zero bytes without end, so the row also shows that the import
        // comes back at all.
        QTest::newRow("a device") << "/dev/zero" << false;
        QTest::newRow("nothing") << "" << false;
    }
    void picturesAreImportedOnlyFromLocalPictureFiles()
    {
        QFETCH(QString, location);
        QFETCH(bool, imported);
        const QString text = m_picturesDir.filePath(QStringLiteral("notes.txt"));
        QFile file(text);
        // The file exists and can be read, so a null picture for it is due to its content and not
        // to a missing file. Closing it before the import makes sure that the words are on disk.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("just words");
        file.close();
        // Replaces each marker by name because QString::arg fills the lowest-numbered marker
        // present: with arg, the row "%2" would receive the picture's path instead of the text
        // file's.
        location = location.replace(QLatin1String("%1"), m_picturePath)
                       .replace(QLatin1String("%2"), text)
                       .replace(QLatin1String("%3"), m_picturesDir.path());
        const Picture picture = ImportPastedPicture(location);
        QCOMPARE(!picture.isNull(), imported);
        if (imported)
            QCOMPARE(picture.size(), QSize(34, 12));
    }

private:
    // Runs the dialog as the command does and lets answer work on it; with
    // the command off (nothing the editor can paste) the dialog is opened the
    // same way directly.
    void runDialog(const std::function<void(TPasteSpecialFrm *)> &answer, bool commandOn = true)
    {
        QAction *action = m_dm->Action(QStringLiteral("rvActionPasteSpecial1"));
        // commandOn is an expectation as well as a switch: the command's state has to agree with
        // what the clipboard offers.
        QCOMPARE(action->isEnabled(), commandOn);
        bool answered = false;
        // Queued before the dialog opens, because trigger() does not return until it closes. The
        // zero timer fires once the dialog's own event loop runs.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<TPasteSpecialFrm *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Set before the checks, so it records that the dialog appeared, whatever the checks
            // say afterwards.
            answered = true;
            QCOMPARE(dialog, PasteSpecialFrm);
            QCOMPARE(dialog->TargetEditor.data(), m_editor);
            answer(dialog);
            // A check that fails inside answer returns from that callback only and leaves the
            // dialog open. Rejecting it lets the blocked call return instead of hanging the test.
            if (dialog->isVisible())
                dialog->reject();
        });
        // A disabled QAction ignores trigger(), so with the command off the dialog has to be
        // opened by a direct call.
        if (commandOn)
            action->trigger();
        else
            RunEditorDialog(*m_dm, PasteSpecialFrm, m_editor, action, [] { return new TPasteSpecialFrm; });
        QVERIFY(answered);
        // The global pointer must be null again after closing, so that the next run creates a
        // dialog of its own.
        QVERIFY(!PasteSpecialFrm);
    }

    std::unique_ptr<TRichTextActionsDM> m_dm;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window, as its child.
    RichEditor *m_editor = nullptr;
    // One folder for the whole run, removed with the test object; init writes the picture into it
    // again for each row.
    QTemporaryDir m_picturesDir;
    QString m_picturePath;
};

QTEST_MAIN(TestPasteSpecialDialog)
#include "tst_pastespecialdialog.moc"
