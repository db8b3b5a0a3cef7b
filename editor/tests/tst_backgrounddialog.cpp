/*
 * Drives the Background dialog of the rich text editor end to end, from the editing command to the
 * document it leaves behind. A typical test loads a small document with a known page layout, then
 * calls runDialog, which queues a callback and triggers the command; the callback plays the user's
 * part inside the modal dialog and closes it. Word-like steps such as "cell 2 1" are turned into
 * clicks and keys by act, and file pickers are answered the same way by openFile. After the dialog
 * ends, the editor's layout, undo history and modified flag are compared with what was expected.
 * Several globals outlive a dialog or a test, among them LastPictureFolder, the prepared message
 * box answer and the loaded language, so the fixture and the tests reset them.
 */
#include "editor/BackgroundForm.h"
#include "editor/DocumentDefaults.h"
#include "editor/EditorDialogs.h"
#include "editor/RichTextActions.h"
#include "platform/richtext/tests/SampleDocument.h"
#include "platform/richtext/DocumentViewer.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/ProgramDir.h"
#include "platform/widgets/ColorComboBox.h"
#include "platform/widgets/DrawGrid.h"
#include "settings/ProgramOptions.h"
#include "shell/Localization_functions.h"
#include "shell/PopupMenuControlsForm.h"
#include "tests/support/FileDialogs.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QBuffer>
#include <QFileDialog>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace richtext;
using richtext::testing::vectorMetafile;

namespace {

// The page colour most tests start from. It differs from white and from the picture colours, so a
// wrong source for a colour shows up in a comparison.
const QColor Paper(250, 240, 200);

// RGB32 has no transparency, so the colour survives a trip through a PNG or BMP file exactly and
// can be compared pixel for pixel.
QImage filled(QSize size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The marked position picture's number, -1 when none is marked.
int markedPosition(const TBackgroundFrm &form)
{
    int marked = -1;
    for (size_t i = 0; i < form.positionPictures.size(); ++i)
        if (form.positionPictures[i]->Tag == 1) {
            // Two marks give -2, which equals neither a real index nor the "none" value, so the
            // comparison in the calling test fails.
            if (marked >= 0)
                return -2;
            marked = int(i);
        }
    return marked;
}

// The order is top, bottom, left, right. Expected lists in the data tables must follow it: {0, 20,
// 30, 100} means top 0 and right 100 with the other two unchanged.
QList<int> margins(const DocumentLayout &layout)
{
    return {layout.topMargin, layout.bottomMargin, layout.leftMargin, layout.rightMargin};
}

} // namespace

// The Background dialog on an editor bound to the editing actions, opened
// through its command as the program opens it.
class TestBackgroundDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // the document, dialog or files of the row before.
    void init()
    {
        m_profile = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        // A global that remembers the folder of the last picture opened. Left over from an earlier
        // test, it would replace the default folder that pictureFolderAndSave expects.
        LastPictureFolder.clear();
        m_panels = std::make_unique<TPopupMenuControlsFrm>();
        m_module = std::make_unique<TRichTextActionsDM>();
        m_window = std::make_unique<QWidget>();
        // The window owns the editor as its parent; m_editor is just a plain pointer to it.
        m_editor = new RichEditor(m_window.get());
        auto *layout = new QVBoxLayout(m_window.get());
        layout->addWidget(m_editor);
        m_window->resize(500, 400);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The editor has to be bound and made the target before a command is used, because the
        // commands act on the module's target editor.
        m_module->BindEditor(m_editor, TEditorWindowControls{});
        m_module->SetTargetEditor(m_editor);
        writeFile(QStringLiteral("sky.png"), pictureBytes(filled({30, 20}, QColor(20, 90, 200)), "png"));
        writeFile(QStringLiteral("lines.wmf"), vectorMetafile());
        // The first four bytes are those of the PNG signature and the rest is plain text, so the
        // file looks like a picture by name and start but cannot be decoded.
        writeFile(QStringLiteral("broken.png"), QByteArray("\x89PNG not really a picture"));
    }
    // The order matters. The editor is unbound while both it and the module exist, then the window
    // takes the editor with it, then the module and the panels go, and the profile with its files
    // goes last. An answer that no message box used is dropped, so it cannot answer one in a later
    // test.
    void cleanup()
    {
        m_module->UnbindEditor(m_editor);
        m_window.reset();
        m_module.reset();
        m_panels.reset();
        vcl::MessageBox::clearNextAnswer();
        m_profile.reset();
    }

    // The command opens the dialog on the editor's background: the colour
    // (white for a page without one), the marked position, Save and Clear
    // only with a picture, the padding, and a preview of sample paragraphs
    // in the editor's current text style.
    void opensOnTheEditorsBackground_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<int>("shownColor");
        QTest::addColumn<int>("marked");
        // An invalid QColor stands for a page without a colour of its own. The combo box then
        // shows white, and with no bitmap no position is marked.
        QTest::newRow("plain page") << QColor() << int(BackgroundStyle::NoBitmap) << false << int(vcl::clWhite) << -1;
        // The last number is the index of the marked position picture. The tests use 0 for tiles,
        // 1 for stretched, 2 for centred, 3 for tiles in the TiledAndScrolled style, 5 for top
        // right and 6 for bottom left.
        QTest::newRow("centred picture") << Paper << int(BackgroundStyle::Centered) << true
                                         << int(vcl::FromQColor(Paper)) << 2;
        QTest::newRow("fixed tiles") << Paper << int(BackgroundStyle::TiledAndScrolled) << true
                                     << int(vcl::FromQColor(Paper)) << 3;
    }
    void opensOnTheEditorsBackground()
    {
        QFETCH(QColor, color);
        QFETCH(int, style);
        QFETCH(bool, picture);
        QFETCH(int, shownColor);
        QFETCH(int, marked);
        DocumentLayout layout;
        layout.color = color;
        layout.backgroundStyle = BackgroundStyle(style);
        if (picture)
            layout.backgroundPicture = Picture::fromImage(filled({8, 8}, Qt::red), "bmp");
        // Four different values, zero among them, so that two swapped sides or a skipped zero
        // cannot pass the comparison of the boxes.
        layout.topMargin = 12;
        layout.bottomMargin = 0;
        layout.leftMargin = 30;
        layout.rightMargin = 100;
        loadDocument(layout);
        // The text style is applied at the cursor, making style 1 the current one. The preview's
        // last paragraph is expected to use that same index.
        m_editor->moveCursor(QTextCursor::End);
        m_editor->applyTextStyle(1);

        // A failed check in this callback leaves the callback alone, not the test function.
        // runDialog then rejects the dialog that is still open, so a failure does not hang the
        // run.
        runDialog([&](TBackgroundFrm &form) {
            QCOMPARE(form.TargetEditor.data(), m_editor);
            QCOMPARE(form.colorComboBox->colorValue(), shownColor);
            QCOMPARE(markedPosition(form), marked);
            QCOMPARE(form.saveButton->isEnabled(), picture);
            QCOMPARE(form.clearButton->isEnabled(), picture);
            const QList<int> boxes{form.topSpinEdit->value(), form.bottomSpinEdit->value(), form.leftSpinEdit->value(),
                                   form.rightSpinEdit->value()};
            QCOMPARE(boxes, margins(layout));
            const RichDocument sample = form.preview->richDocument();
            QCOMPARE(sample.itemCount(), 50);
            QCOMPARE(sample.items().first().text, QStringLiteral("Sample Text"));
            QCOMPARE(sample.items().last().textStyle, 1);
            // A style index means something only together with its table, so the preview must
            // carry the editor's own text styles for index 1 to look the same there.
            QCOMPARE(sample.styles().textStyles, m_editor->styles().textStyles);
            QCOMPARE(margins(sample.layout()), margins(layout));
            QCOMPARE(sample.layout().backgroundStyle, layout.backgroundStyle);
            QCOMPARE(vcl::FromQColor(sample.layout().color), shownColor);
            QTest::keyClick(&form, Qt::Key_Escape);
        });
    }

    // What each choice leaves in the editor after OK. OK is one undo step:
    // one undo brings the page back as it was and the entry unmodified.
    void okGivesTheEditorTheChoice_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("style");
        QTest::addColumn<QSize>("picture"); // empty: none
        QTest::addColumn<QList<int>>("padding");
        // The padding the page starts with, in the order of margins(): the same 10, 20, 30 and 40
        // that the test puts into the layout.
        const QList<int> start{10, 20, 30, 40};
        // The page starts with Paper and an 8 x 8 picture in tiles.
        QTest::newRow("clear, then OK: no picture")
            << QStringList{"clear"} << Paper << int(BackgroundStyle::NoBitmap) << QSize() << start;
        // The expected colour is invalid, not white: "None" takes the page's colour away and
        // leaves the picture and its position alone.
        QTest::newRow("None: no colour of its own")
            << QStringList{"none"} << QColor() << int(BackgroundStyle::Tiled) << QSize(8, 8) << start;
        QTest::newRow("a chosen position is kept")
            << QStringList{"position 6"} << Paper << int(BackgroundStyle::BottomLeft) << QSize(8, 8) << start;
        // Clearing drops the picture, position 2 is then chosen with nothing to place, and the
        // picture opened afterwards takes it: Centered. The size 30 x 20 proves that the new
        // picture arrived, since the old one was 8 x 8.
        QTest::newRow("a position chosen without a picture waits for one")
            << QStringList{"clear", "position 2", "open sky.png"} << Paper << int(BackgroundStyle::Centered)
            << QSize(30, 20) << start;
        // The counterpart of the row above. Clearing also drops the old position, so the new
        // picture falls back to tiles.
        QTest::newRow("a picture without a position comes in tiles")
            << QStringList{"clear", "open sky.png"} << Paper << int(BackgroundStyle::Tiled) << QSize(30, 20) << start;
        QTest::newRow("a metafile becomes a bitmap of its size")
            << QStringList{"open lines.wmf"} << Paper << int(BackgroundStyle::Tiled) << QSize(40, 20) << start;
        // The old 8 x 8 picture must survive the failed load. This is the row for which the test
        // also looks for the file name in the message.
        QTest::newRow("a picture that cannot be read changes nothing")
            << QStringList{"open broken.png"} << Paper << int(BackgroundStyle::Tiled) << QSize(8, 8) << start;
        QTest::newRow("each padding box changes its own side")
            << QStringList{"top 0", "right 100"} << Paper << int(BackgroundStyle::Tiled) << QSize(8, 8)
            << QList<int>{0, 20, 30, 100};
        // Column 2 of row 1 is entry 10 of the colour table, which is filled row by row with eight
        // colours to a row: 1 * 8 + 2 = 10.
        QTest::newRow("a colour of the panel") << QStringList{"cell 2 1"} << vcl::ToQColor(PopupColors[10])
                                               << int(BackgroundStyle::Tiled) << QSize(8, 8) << start;
        // A step with one number means row 0, so the number is directly the index into the
        // standard colours.
        QTest::newRow("a standard colour") << QStringList{"standard 5"} << vcl::ToQColor(StandardColors[5])
                                           << int(BackgroundStyle::Tiled) << QSize(8, 8) << start;
        // No step at all: pressing OK still has to add one undo step and mark the entry as
        // modified, although the layout ends up equal.
        QTest::newRow("OK without a change still changes the entry")
            << QStringList{} << Paper << int(BackgroundStyle::Tiled) << QSize(8, 8) << start;
    }
    void okGivesTheEditorTheChoice()
    {
        QFETCH(QStringList, steps);
        QFETCH(QColor, color);
        QFETCH(int, style);
        QFETCH(QSize, picture);
        QFETCH(QList<int>, padding);
        DocumentLayout layout;
        layout.color = Paper;
        layout.backgroundStyle = BackgroundStyle::Tiled;
        layout.backgroundPicture = Picture::fromImage(filled({8, 8}, Qt::red), "bmp");
        layout.topMargin = 10;
        layout.bottomMargin = 20;
        layout.leftMargin = 30;
        layout.rightMargin = 40;
        loadDocument(layout);
        const RichDocument before = m_editor->richDocument();
        // A precondition for the checks after OK: loading must not mark the editor as modified, or
        // the flag would prove nothing about the dialog.
        QVERIFY(!m_editor->isModified());
        // Needed by the row with the broken picture, whose message box would otherwise wait for a
        // user. In rows without a message the answer stays unused until cleanup.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);

        // runDialog returns -1 when the command is disabled or no dialog appeared, so this
        // comparison also catches a dialog that never opened.
        QCOMPARE(runDialog([&](TBackgroundFrm &form) {
                     for (const QString &step : steps)
                         act(form, step);
                     QTest::mouseClick(form.okButton, Qt::LeftButton);
                 }),
                 int(mrOk));
        const DocumentLayout after = m_editor->documentLayout();
        QCOMPARE(after.color, color);
        QCOMPARE(int(after.backgroundStyle), style);
        QCOMPARE(after.backgroundPicture.size(), picture.isEmpty() ? QSize() : picture);
        QCOMPARE(after.backgroundPicture.isNull(), picture.isEmpty());
        QCOMPARE(margins(after), padding);
        QVERIFY(m_editor->isModified());
        // The dialog may change the page layout, but the paragraphs have to come through
        // untouched.
        QCOMPARE(m_editor->richDocument().items(), before.items());
        if (steps.contains(QStringLiteral("open broken.png")))
            QVERIFY(vcl::MessageBox::lastText().contains(QStringLiteral("broken.png")));

        m_editor->undo();
        QCOMPARE(m_editor->richDocument(), before);
        QVERIFY(!m_editor->isModified());
        // With nothing left to undo after a single undo, OK was exactly one step and loading the
        // document had added none.
        QVERIFY(!m_editor->document()->isUndoAvailable());
    }

    // A camera's 8000 x 8000 photo becomes the background with its pixels,
    // not a blank page; a picture that cannot be read is refused with why.
    void largeAndBrokenBackgroundFiles()
    {
        // Decoded at four bytes a pixel, this picture takes 8000 * 8000 * 4 = 256,000,000 bytes,
        // which makes it a check of size limits and not just of reading.
        writeFile(QStringLiteral("photo.png"), pictureBytes(filled({8000, 8000}, Qt::darkCyan), "png"));
        // The count runs on through the whole program, so the checks compare it with its value
        // here instead of with zero or one.
        const int shown = vcl::MessageBox::shownCount();
        const Picture photo = LoadBackgroundBitmap(m_profile->filePath(QStringLiteral("photo.png")));
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        QCOMPARE(photo.size(), QSize(8000, 8000));
        // A pixel from the middle tells a decoded photo from an empty image of the right size. PNG
        // is lossless, so the colour has to match exactly.
        QCOMPARE(photo.image().pixelColor(4000, 4000), QColor(Qt::darkCyan));

        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(LoadBackgroundBitmap(m_profile->filePath(QStringLiteral("broken.png"))).isNull());
        QCOMPARE(vcl::MessageBox::shownCount(), shown + 1);
        const QString text = vcl::MessageBox::lastText();
        QVERIFY2(text.contains(QStringLiteral("broken.png")) && text.contains(QStringLiteral("cannot be read")),
                 qPrintable(text));
    }

    // Cancel and Esc after any change leave the document, its styles, the
    // undo history and the options as they were.
    void cancelLeavesEverything_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Esc") << true;
    }
    void cancelLeavesEverything()
    {
        QFETCH(bool, escape);
        DocumentLayout layout;
        layout.color = Paper;
        layout.backgroundStyle = BackgroundStyle::Stretched;
        layout.backgroundPicture = Picture::fromImage(filled({8, 8}, Qt::red), "bmp");
        loadDocument(layout);
        const RichDocument before = m_editor->richDocument();
        // A copy, so that later changes to the live options show up as a difference.
        const settings::ProgramOptions options = settings::Options();

        const int result = runDialog([&](TBackgroundFrm &form) {
            // One step for each kind of change: picture, colour, position, file, padding and a
            // colour cell. "none" comes before the cell, so both ways of setting a colour run.
            for (const char *step : {"clear", "none", "position 4", "open sky.png", "top 60", "cell 0 0"})
                act(form, QLatin1String(step));
            // Without this check the test could pass with steps that did nothing. The preview must
            // really differ before Cancel can be said to have dropped the changes.
            QVERIFY(form.preview->documentLayout() != before.layout());
            if (escape)
                QTest::keyClick(&form, Qt::Key_Escape);
            else
                QTest::mouseClick(form.cancelButton, Qt::LeftButton);
        });
        QCOMPARE(result, int(mrCancel));
        QCOMPARE(m_editor->richDocument(), before);
        QVERIFY(!m_editor->isModified());
        QVERIFY(!m_editor->document()->isUndoAvailable());
        QVERIFY(settings::Options() == options);
        // The global pointer to the dialog has to be null again once the command has returned.
        QVERIFY(!BackgroundFrm);
    }

    // A release over a colour grid that is on no cell (beside it, below its
    // rows, right of its columns) picks nothing and leaves the menu open; a
    // release on a cell picks that cell's colour and closes the menu.
    void releaseOnNoCellPicksNothing_data()
    {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QPoint>("offset"); // from the grid's cells' bottom-right corner; negative is inside
        QTest::newRow("left of the colours") << false << QPoint(-10000, -5);
        QTest::newRow("above the colours") << false << QPoint(-5, -10000);
        QTest::newRow("right of the colours") << false << QPoint(1, -5);
        QTest::newRow("below the colours") << false << QPoint(-5, 1);
        QTest::newRow("far beyond the colours") << false << QPoint(5000, 5000);
        QTest::newRow("right of the standard colours") << true << QPoint(1, -5);
        QTest::newRow("below the standard colours") << true << QPoint(-5, 1);
        QTest::newRow("above the standard colours") << true << QPoint(-5, -10000);
    }
    void releaseOnNoCellPicksNothing()
    {
        QFETCH(bool, standard);
        QFETCH(QPoint, offset);
        DocumentLayout layout;
        layout.color = Paper;
        loadDocument(layout);
        runDialog([&](TBackgroundFrm &form) {
            QTest::mouseClick(form.colorComboBox, Qt::LeftButton);
            QMenu *menu = form.colorMenus->dxBarPopupMenuHighlightColor;
            QTRY_VERIFY(menu->isVisible());
            widgets::DrawGrid *grid = standard ? m_panels->StandardColorsDrawGrid : m_panels->ColorsDrawGrid;
            QCOMPARE(m_panels->OwnerMenu.data(), menu);
            QVERIFY(form.colorMenus->dxBarButtonColorNone->isChecked() == false);
            // The area really covered by cells, worked out from counts and default sizes, because
            // the grid widget itself may be larger than its cells.
            const QRect cells(
                QPoint(0, 0),
                QSize(grid->ColCount() * grid->DefaultColWidth(), grid->RowCount() * grid->DefaultRowHeight()));
            // QRect counts its last pixel in, so for cells 80 wide and 40 high bottomRight() is
            // (79, 39). Adding (1, 1) and the offset (1, -5) gives (81, 35): just right of the
            // columns, level with the last row. The large negative offsets are then cut to -5, a
            // little outside the left or top edge.
            QPoint point = cells.bottomRight() + QPoint(1, 1) + offset;
            point.setX(qMax(point.x(), -5));
            point.setY(qMax(point.y(), -5));
            // A release without a press is enough, since the grid picks its colour on release.
            QTest::mouseRelease(grid, Qt::LeftButton, {}, point);
            QCOMPARE(form.colorComboBox->colorValue(), vcl::FromQColor(Paper));
            QCOMPARE(form.preview->documentLayout().color, Paper);
            QVERIFY(menu->isVisible());

            // The menu that stayed open must still work. Column 1 of row 0 is index 1 in either
            // colour table.
            QTest::mouseRelease(grid, Qt::LeftButton, {}, grid->CellRect(1, 0).center());
            const vcl::TColor picked = standard ? StandardColors[1] : PopupColors[1];
            QCOMPARE(form.colorComboBox->colorValue(), picked);
            QCOMPARE(form.preview->documentLayout().color, vcl::ToQColor(picked));
            QTRY_VERIFY(!menu->isVisible());
            QTest::mouseClick(form.cancelButton, Qt::LeftButton);
        });
        // The picked colour reached the preview but not the editor, since the dialog was
        // cancelled.
        QCOMPARE(m_editor->documentLayout().color, Paper);
    }

    // The picture picker starts in "Background" beside the program, then
    // where the last picture of the run came from; Save writes the preview's
    // picture as a bitmap.
    void pictureFolderAndSave()
    {
        // The folder the build lays out beside the program.
        QVERIFY(QDir().mkpath(vcl::ProgramDir() + QStringLiteral("/Background")));
        loadDocument(DocumentLayout());
        QString startedIn;
        const QString saved = m_profile->filePath(QStringLiteral("saved.bmp"));
        runDialog([&](TBackgroundFrm &form) {
            // This holds because init emptied LastPictureFolder; with a remembered folder the
            // dialog would start there instead.
            QCOMPARE(form.PictureFolder, vcl::ProgramDir() + QStringLiteral("/Background"));
            QVERIFY(!form.saveButton->isEnabled());
            openFile(form, m_profile->filePath(QStringLiteral("sky.png")), &startedIn);
            QCOMPARE(form.PictureFolder, m_profile->path() + QLatin1Char('/'));
            QVERIFY(form.saveButton->isEnabled() && form.clearButton->isEnabled());
            // The page had no position, so the opened picture is placed in tiles, the picture with
            // index 0.
            QCOMPARE(markedPosition(form), 0);
            // Queued before the click on Save, because that click does not return until the file
            // dialog has closed. The timer fires inside the file dialog's own event loop.
            QTimer::singleShot(0, this, [saved] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Bitmaps (*.bmp)")});
                // The default extension is added.
                ChooseInFileDialog(dialog, saved.chopped(4));
            });
            QTest::mouseClick(form.saveButton, Qt::LeftButton);
            QTest::mouseClick(form.cancelButton, Qt::LeftButton);
        });
        QCOMPARE(startedIn, QDir(vcl::ProgramDir() + QStringLiteral("/Background")).absolutePath());
        QImageReader reader(saved);
        QCOMPARE(reader.format(), QByteArray("bmp"));
        const QImage written = reader.read();
        QCOMPARE(written.size(), QSize(30, 20));
        QCOMPARE(written.pixelColor(4, 4), QColor(20, 90, 200));
        // The folder is remembered for the run although the dialog was cancelled.
        QCOMPARE(LastPictureFolder, m_profile->path() + QLatin1Char('/'));

        runDialog([&](TBackgroundFrm &form) {
            QCOMPARE(form.PictureFolder, LastPictureFolder);
            QTest::mouseClick(form.cancelButton, Qt::LeftButton);
        });
    }

    // After OK the editor shows the background, and the entry keeps it in
    // its stored form: read back into another editor it shows it again.
    void backgroundIsShownAndKept()
    {
        loadDocument(DocumentLayout());
        runDialog([&](TBackgroundFrm &form) {
            act(form, QStringLiteral("cell 2 1"));
            act(form, QStringLiteral("open sky.png"));
            act(form, QStringLiteral("position 5"));
            act(form, QStringLiteral("left 50"));
            QTest::mouseClick(form.okButton, Qt::LeftButton);
        });
        const QColor chosen = vcl::ToQColor(PopupColors[10]);
        // The samples lie 5 pixels from two opposite corners. A 30 x 20 picture at the top right
        // covers the first one, and the second is bare page. The lambda serves both editors, so
        // the reopened entry is held to the same picture as the original.
        auto shows = [&chosen](RichEditor *editor) {
            const QImage shot = editor->viewport()->grab().toImage();
            // Top right: the picture; bottom left: the page colour.
            QCOMPARE(shot.pixelColor(shot.width() - 5, 5), QColor(20, 90, 200));
            QCOMPARE(shot.pixelColor(5, shot.height() - 5), chosen);
        };
        shows(m_editor);

        const RichDocument stored = NativeStream::load(NativeStream::save(m_editor->richDocument()));
        QCOMPARE(stored.layout(), m_editor->documentLayout());
        QCOMPARE(stored.layout().leftMargin, 50);
        QCOMPARE(stored.layout().backgroundStyle, BackgroundStyle::TopRight);
        // A stack object with a parent: it is destroyed at the end of the function, before the
        // window, and leaves the window's list of children by itself, so it is not deleted twice.
        RichEditor reopened(m_window.get());
        // The second editor is not in the layout and has to be sized by hand to give a comparable
        // picture.
        reopened.resize(m_editor->size());
        reopened.setRichDocument(stored);
        reopened.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reopened));
        shows(&reopened);
    }

    // The texts come from their sections of the language file; "None" of the
    // colour menu is the buttons' "None".
    void textsFromTheLanguageFile()
    {
        const QString folder = m_profile->programDir() + QStringLiteral("/Language");
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/Probe.qlrk");
        // "None=Falsch" is a decoy: the menu must show "Keine" from the Buttons section. Bottom
        // and Tiles are left out on purpose of the check that missing texts stay English. Colons
        // and dots are not in the file either; the dialog adds them, as in "Oben:" and "Weitere
        // Farben...".
        writeFile(file,
                  "[Text Editor Toolbars]\nBackground=Hintergrund\nSave=Speichern\nMore Colors=Weitere Farben\n"
                  "None=Falsch\n"
                  "[Buttons]\nOK=Gut\nCancel=Abbrechen\nOpen=Oeffnen\nClear=Leeren\nNone=Keine\n"
                  "[Options]\nBackground Color=Hintergrundfarbe\nTop=Oben\nRight=Rechts\nPadding=Abstand\n"
                  "Stretched=Gedehnt\n"
                  "[Text Editor Miscellaneous]\nPicture Position=Bildposition\n");
        QVERIFY(LoadLanguageFile(file));
        loadDocument(DocumentLayout());
        runDialog([&](TBackgroundFrm &form) {
            QCOMPARE(form.windowTitle(), QStringLiteral("Hintergrund"));
            QCOMPARE(form.backgroundGroupBox->title(), QStringLiteral("Hintergrund"));
            QCOMPARE(form.okButton->text(), QStringLiteral("Gut"));
            QCOMPARE(form.openButton->text(), QStringLiteral("Oeffnen"));
            QCOMPARE(form.saveButton->text(), QStringLiteral("Speichern"));
            QCOMPARE(form.clearButton->text(), QStringLiteral("Leeren"));
            QCOMPARE(form.colorLabel->text(), QStringLiteral("Hintergrundfarbe:"));
            QCOMPARE(form.positionLabel->text(), QStringLiteral("Bildposition:"));
            QCOMPARE(form.topLabel->text(), QStringLiteral("Oben:"));
            QCOMPARE(form.bottomLabel->text(), QStringLiteral("Bottom:"));
            QCOMPARE(form.paddingGroupBox->title(), QStringLiteral("Abstand"));
            QCOMPARE(form.positionPictures[1]->toolTip(), QStringLiteral("Gedehnt"));
            QCOMPARE(form.positionPictures[0]->toolTip(), QStringLiteral("Tiles"));
            QCOMPARE(form.colorMenus->dxBarButtonColorNone->text(), QStringLiteral("Keine"));
            QCOMPARE(form.colorMenus->dxBarButtonFontMoreColors->text(), QStringLiteral("Weitere Farben..."));
            QTest::mouseClick(form.cancelButton, Qt::LeftButton);
        });
        // The language is global, so it is released for the tests that follow. Failed checks in
        // the callback leave just the callback, so this line is still reached after them.
        ReleaseLanguageFile();
    }

private:
    // Gives the editor two short paragraphs on the given page and makes it the target again.
    // Loading replaces the whole document, so a test calls this before it takes its "before" copy.
    void loadDocument(const DocumentLayout &layout)
    {
        RichDocument document;
        document.addText(QStringLiteral("Dear diary,"));
        document.addText(QStringLiteral("it rained."));
        document.layout() = layout;
        m_editor->setRichDocument(document);
        m_editor->setFocus();
        m_module->SetTargetEditor(m_editor);
    }

    // Opens the dialog through its command; the steps run while it is up
    // and end it. Returns the dialog's result.
    int runDialog(const std::function<void(TBackgroundFrm &form)> &steps)
    {
        QAction *command = m_module->Action(QStringLiteral("rvActionBackground1"));
        if (!command->isEnabled())
            return -1;
        int result = -1;
        // Queued before the command is triggered, because trigger() blocks while the modal dialog
        // is up. The zero timer fires in the dialog's event loop, so the captured references are
        // still alive when the steps run.
        QTimer::singleShot(0, this, [&] {
            TBackgroundFrm *form = BackgroundFrm;
            if (!form || !form->isVisible())
                return;
            steps(*form);
            // A failed check leaves the dialog up: end it.
            if (form->isVisible())
                form->reject();
            // Read while the form still exists; after trigger() returns, the global pointer to it
            // is gone.
            result = form->result();
        });
        command->trigger();
        return result;
    }

    // One step as the user takes it: "clear", "none", "position n",
    // "open file", "top n" (bottom, left, right), "cell c r", "standard c".
    void act(TBackgroundFrm &form, const QString &step)
    {
        const QStringList words = step.split(QLatin1Char(' '));
        const QString verb = words.first();
        // Zero for a step without a number. For "open sky.png" the second word is not a number and
        // also gives 0, which that branch does not use.
        const int n = words.size() > 1 ? words.at(1).toInt() : 0;
        if (verb == QLatin1String("clear")) {
            QTest::mouseClick(form.clearButton, Qt::LeftButton);
        } else if (verb == QLatin1String("none")) {
            QTest::mouseClick(form.colorComboBox, Qt::LeftButton);
            form.colorMenus->dxBarButtonColorNone->trigger();
            // Triggering an action from code does not close the menu it belongs to, as a real
            // click would, so the menu is hidden by hand.
            form.colorMenus->dxBarPopupMenuHighlightColor->hide();
        } else if (verb == QLatin1String("position")) {
            QTest::mouseClick(form.positionPictures[size_t(n)], Qt::LeftButton);
        } else if (verb == QLatin1String("open")) {
            openFile(form, m_profile->filePath(words.at(1)), nullptr);
        } else if (verb == QLatin1String("cell") || verb == QLatin1String("standard")) {
            // The colour grids belong to the shared panels, not to the dialog. Opening the menu
            // first attaches them to this dialog's menu, so that the pick goes to the right place.
            QTest::mouseClick(form.colorComboBox, Qt::LeftButton);
            widgets::DrawGrid *grid
                = verb == QLatin1String("cell") ? m_panels->ColorsDrawGrid : m_panels->StandardColorsDrawGrid;
            const int row = words.size() > 2 ? words.at(2).toInt() : 0;
            QTest::mouseRelease(grid, Qt::LeftButton, {}, grid->CellRect(n, row).center());
        } else {
            // A verb not handled above is taken as a padding side, with the right side as the last
            // case.
            QSpinBox *box = verb == QLatin1String("top") ? form.topSpinEdit
                : verb == QLatin1String("bottom")        ? form.bottomSpinEdit
                : verb == QLatin1String("left")          ? form.leftSpinEdit
                                                         : form.rightSpinEdit;
            // Selecting the old value makes the typed digits replace it: 40 becomes 100 instead of
            // having the new digits added to the old.
            box->selectAll();
            QTest::keyClicks(box, QString::number(n));
        }
    }

    void openFile(TBackgroundFrm &form, const QString &file, QString *startedIn)
    {
        // Runs inside the file dialog's event loop, since the click on Open returns only after
        // that dialog has closed. startedIn may be null when the caller does not need the starting
        // folder; it is read before a file is chosen.
        QTimer::singleShot(0, this, [file, startedIn] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            if (startedIn)
                *startedIn = dialog->directory().absolutePath();
            ChooseInFileDialog(dialog, file);
        });
        QTest::mouseClick(form.openButton, Qt::LeftButton);
    }

    void writeFile(const QString &name, const QByteArray &bytes)
    {
        // Takes a bare name inside the profile or a full path, as for the language file. The file
        // is closed and its bytes written out when the function ends, so callers can read it at
        // once.
        QFile file(QDir::isAbsolutePath(name) ? name : m_profile->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static QByteArray pictureBytes(const QImage &image, const char *format)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    }

    std::unique_ptr<TestProfile> m_profile;
    std::unique_ptr<TPopupMenuControlsFrm> m_panels;
    std::unique_ptr<TRichTextActionsDM> m_module;
    std::unique_ptr<QWidget> m_window;
    RichEditor *m_editor = nullptr;
};

// A main of its own instead of QTEST_MAIN, because the dialogs are run under the program's own
// application class. It has to exist before any widget is made.
int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestBackgroundDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_backgrounddialog.moc"
