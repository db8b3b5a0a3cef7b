/*
 * Drives one popup form through its mouse handlers and callbacks, and checks panel sizes, painted
 * pixels, the values handed to the callbacks and the lending of panels to menus. The form is
 * created once and shared, so what one test sets (resolution, hover, callbacks) is still there for
 * the next, and several tests put it back at their end. Mouse positions come from the grids' own
 * cell rectangles, so they follow the current cell size. Two tests cover how the form takes file
 * paths and messages from outside.
 */
#include "platform/ipc/Ipc.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/widgets/ControlContainerItem.h"
#include "platform/widgets/DrawGrid.h"
#include "platform/widgets/Skins.h"
#include "shell/ColorScheme.h"
#include "shell/PopupMenuControlsForm.h"
#include "shell/Startup.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTest>
#include <QThread>

#include <array>
#include <memory>

namespace {

// Column first, then row, both from 0, in the grid's own coordinates as its mouse handlers expect.
QPoint centre(widgets::DrawGrid *grid, int col, int row)
{
    return grid->CellRect(col, row).center();
}

// The marks are 0 or 1, so their sum is the number of marked cells. The array is global and
// indexed by row, then column, the other way round from centre().
int markedCells()
{
    int n = 0;
    for (const auto &row : TableCellMarks)
        for (qint32 mark : row)
            n += mark;
    return n;
}

// Creates the folder when it is missing, because saving an image does not do so.
QString screenshotPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("QUILLORA_BIN_DIR") + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    return QDir(dir).absoluteFilePath(name);
}

} // namespace

class TestPopupPanels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The look and the colour scheme are set before the form exists, since later tests compare
        // exact pixel colours.
        widgets::RootLookAndFeel() = {QString(), true};
        LoadSchemeColors(QStringLiteral("0"), true);
        m_form = new TPopupMenuControlsFrm;
    }

    // Runs while the application object in main() still exists, which widgets need when they are
    // destroyed.
    void cleanupTestCase() { delete m_form; }

    void panelSizes_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QSize>("colours");
        QTest::addColumn<QSize>("table");
        QTest::addColumn<QSize>("folders");
        QTest::addColumn<QSize>("categories");
        QTest::addColumn<QList<int>>("cells"); // header, std header, colour, table, folder, category w x h
        // Widths are whole cells: 8 colour columns of 17 make 136 and 10 table columns of 18 make
        // 180. The table's height is its header plus 8 rows, 22 + 8 x 18 = 166.
        QTest::newRow("96 dpi") << 96 << QSize(136, 152) << QSize(180, 166) << QSize(168, 170) << QSize(140, 126)
                                << QList<int>{22, 24, 17, 18, 24, 24, 20};
        // Cells grow by 1.25 and lose the fraction: 18 becomes 22.5 and then 22. The panel is
        // built from the cut cells, so the table is 10 x 22 = 220 wide and not 180 x 1.25 = 225.
        QTest::newRow("120 dpi") << 120 << QSize(168, 187) << QSize(220, 203) << QSize(210, 211) << QSize(170, 156)
                                 << QList<int>{27, 30, 21, 22, 30, 30, 25};
    }
    void panelSizes()
    {
        QFETCH(int, dpi);
        QFETCH(QSize, colours);
        QFETCH(QSize, table);
        QFETCH(QSize, folders);
        QFETCH(QSize, categories);
        QFETCH(QList<int>, cells);
        m_form->PixelsPerInch = dpi;
        // Panels take on a new resolution through this call, so it follows each change of
        // PixelsPerInch here. The first flag stands for the colour panel and the second for the
        // table panel.
        m_form->ArrangePopupPanels(true, true, true, true);
        QCOMPARE(m_form->ColorsPopupPanel->size(), colours);
        QCOMPARE(m_form->TablePopupPanel->size(), table);
        QCOMPARE(m_form->FolderPopupPanel->size(), folders);
        QCOMPARE(m_form->CategoryPopupPanel->size(), categories);
        QCOMPARE(m_form->ColorsHeaderPB->height(), cells[0]);
        QCOMPARE(m_form->TableHeaderPB->height(), cells[0]);
        QCOMPARE(m_form->StandardColorsHeaderPB->height(), cells[1]);
        QCOMPARE(m_form->StandardColorsDrawGrid->DefaultColWidth(), cells[2]);
        QCOMPARE(m_form->TableDrawGrid->DefaultRowHeight(), cells[3]);
        QCOMPARE(m_form->FoldersDrawGrid->DefaultColWidth(), cells[4]);
        QCOMPARE(m_form->CategoryDrawGrid->DefaultColWidth(), cells[5]);
        QCOMPARE(m_form->CategoryDrawGrid->DefaultRowHeight(), cells[6]);
        // The margin stays at 10 pixels in both resolutions: 5 columns of 30 plus 2 x 10 give the
        // 170 expected at 120 dpi.
        QCOMPARE(m_form->CategoryDrawGrid->x(), 10);
        // QRect::bottom() is the last row inside the rectangle, hence the 1: in a panel 152 high
        // the separator ends at row 151.
        QCOMPARE(m_form->SeparatorPB->geometry().bottom(), colours.height() - 1);
        // Later tests use the same form and count on the cell sizes of 96 dpi.
        m_form->PixelsPerInch = 96;
        m_form->ArrangePopupPanels(true, true, true, true);
    }

    void receiver()
    {
        QStringList opened;
        m_form->OpenDatabaseFile = [&](const QString &path) { opened << path; };
        // 11 characters of folder plus 289 make 300, longer than the 259 the form keeps.
        const QString longPath = QStringLiteral("/home/user/") + QString(289, QLatin1Char('d'));
        QCOMPARE(longPath.size(), 300);
        m_form->ReceiveCopyData(0, {0, ipc::MakeHandOverBuffer(longPath)});
        // 300 UTF-16 units are 600 bytes, taken without a terminating zero, so the receiver has to
        // find the end from the buffer's size.
        QByteArray raw(reinterpret_cast<const char *>(longPath.utf16()), 600);
        m_form->ReceiveCopyData(0, {0, raw + '\x01'}); // a longer buffer, odd last byte
        // Data numbered 1 instead of 0 is ignored, which is why the list below holds two paths and
        // not three.
        m_form->ReceiveCopyData(0, {1, ipc::MakeHandOverBuffer(QStringLiteral("/tmp/a.qlrn"))});
        QCOMPARE(opened, QStringList({longPath.left(259), longPath.left(259)}));
        // The callback refers to a local list, so it must not outlive this function.
        m_form->OpenDatabaseFile = nullptr;
    }

    void socketPassesOnlyTheShowRequestAndThePath()
    {
        QList<quint32> posted;
        // Records what gets as far as the application and marks it as handled, so that nothing
        // else acts on it.
        vcl::Application()->OnMessage = [&](vcl::TMessage &message, bool &handled) {
            posted.append(message.msg);
            handled = true;
        };
        QStringList opened;
        m_form->OpenDatabaseFile = [&](const QString &path) { opened << path; };
        QVERIFY(m_form->isReceiving());
        const auto handle = ipc::WindowHandle::find(QString::fromLatin1(PopupMenuControlsCaption));
        QVERIFY(handle);
        // The two unwanted messages go out before 8041. Had they been let through, they would be
        // in the list as well and the exact comparison would fail.
        QVERIFY(handle->postMessage(8036)); // Exit
        QVERIFY(handle->postMessage(1234));
        QVERIFY(handle->postMessage(8041));
        QTRY_COMPARE(posted, QList<quint32>{8041});
        const QString path = QStringLiteral("/home/user/My Diary.qlrn");
        std::optional<qint64> result;
        // The send waits for a result, and the form that gives it lives in this thread. A second
        // thread does the sending while the wait below keeps the event loop turning.
        QThread *sender = QThread::create([&]() {
            result = handle->sendCopyData(0, {0, ipc::MakeHandOverBuffer(path)}, 5000);
        });
        sender->start();
        QTRY_VERIFY(sender->isFinished());
        delete sender;
        // Checks that an answer came, not which one.
        QVERIFY(result);
        QCOMPARE(opened, QStringList{path});
        // Gives a late message time to arrive before the list is compared again; the path itself
        // must not show up as a posted message.
        QTest::qWait(50);
        QCOMPARE(posted, QList<quint32>{8041});
        vcl::Application()->OnMessage = nullptr;
        m_form->OpenDatabaseFile = nullptr;
    }

    void currentColourCellIsSelectedAndNeverHovered()
    {
        m_form->CurrentColor = vcl::clWhite; // row 4, column 7
        widgets::DrawGrid *grid = m_form->ColorsDrawGrid;
        const QRect white = grid->CellRect(7, 4);
        // The mouse is put on the selected cell on purpose: the pixels must show the selection
        // colours, not the grey hover frame checked further down.
        m_form->ColorsDrawGridMouseMove(grid, white.center());
        // grab() paints the grid anew at this moment, so there is no need to wait for a pending
        // repaint.
        QImage shot = grid->grab().toImage();
        QCOMPARE(shot.pixelColor(white.topLeft()), QColor(0x37, 0x9B, 0xCD));
        QCOMPARE(shot.pixelColor(white.topLeft() + QPoint(1, 1)), QColor(0xD2, 0xE7, 0xFF));

        const QRect other = grid->CellRect(0, 0);
        m_form->ColorsDrawGridMouseMove(grid, other.center());
        shot = grid->grab().toImage();
        QCOMPARE(shot.pixelColor(other.topLeft()), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(shot.pixelColor(other.topLeft() + QPoint(2, 2)), QColor(0x80, 0x80, 0x80));
        m_form->ClearColorHover(grid);
        shot = grid->grab().toImage();
        QCOMPARE(shot.pixelColor(other.topLeft()), QColor(Qt::white));

        // With no current colour the white cell loses its frame, yet ColorAt() still finds its
        // colour: it goes by position, not by selection.
        m_form->CurrentColor = vcl::clNone;
        shot = grid->grab().toImage();
        QCOMPARE(shot.pixelColor(white.topLeft()), QColor(Qt::white));
        QCOMPARE(m_form->ColorAt(grid, white.center()), std::optional<vcl::TColor>(vcl::clWhite));
        QCOMPARE(m_form->ColorAt(m_form->StandardColorsDrawGrid, centre(m_form->StandardColorsDrawGrid, 2, 0)),
                 std::optional<vcl::TColor>(vcl::RGB(0xFF, 0xFF, 0x00)));
        QCOMPARE(m_form->ColorAt(grid, grid->CellRect(2, 3).center()), std::optional<vcl::TColor>(0x00FAFA));
    }

    void tableHoverAndPick_data()
    {
        QTest::addColumn<int>("tableType");
        QTest::addColumn<int>("width");
        QTest::newRow("type 0") << 0 << 0;
        // Type 1 is the one type here that comes with a width, the negative -100; types 0 and 2
        // pass 0.
        QTest::newRow("type 1 is a percentage") << 1 << -100;
        QTest::newRow("type 2") << 2 << 0;
    }
    void tableHoverAndPick()
    {
        QFETCH(int, tableType);
        QFETCH(int, width);
        widgets::DrawGrid *grid = m_form->TableDrawGrid;
        // Cell (2, 1) is the third column of the second row, so the block from the top left corner
        // has 3 x 2 = 6 marks. The row below it must stay clear.
        m_form->TableDrawGridMouseMove(grid, centre(grid, 2, 1));
        QCOMPARE(markedCells(), 6);
        QCOMPARE(TableCellMarks[1][2], 1);
        QCOMPARE(TableCellMarks[2][2], 0);
        QCOMPARE(m_form->TableHeaderPB->Hint, QStringLiteral("Table 3x2"));
        // Moving back has to take marks away as well: from 6 down to the first cell alone.
        m_form->TableDrawGridMouseMove(grid, centre(grid, 0, 0));
        QCOMPARE(markedCells(), 1);
        QCOMPARE(m_form->TableHeaderPB->Hint, QStringLiteral("Table 1x1"));
        // Entering the header ends the hover, so both the marks and the size in the hint go away.
        m_form->TableHeaderPBMouseEnter(m_form->TableHeaderPB);
        QCOMPARE(markedCells(), 0);
        QCOMPARE(m_form->TableHeaderPB->Hint, QStringLiteral("Insert Table"));

        QWidget editor;
        m_form->TableTargetEditor = &editor;
        QList<int> inserted;
        QWidget *target = nullptr;
        m_form->DefaultTableType = [tableType] { return tableType; };
        m_form->InsertDefaultTable = [&](QWidget *e, int cols, int rows, int type, int w) {
            target = e;
            inserted = {cols, rows, type, w};
        };
        // The last cell gives 10 columns by 8 rows. The marks were cleared before, so the size
        // comes from the position of the click and not from an earlier hover.
        m_form->TableDrawGridMouseUp(grid, Qt::LeftButton, centre(grid, 9, 7));
        QCOMPARE(target, &editor);
        QCOMPARE(inserted, QList<int>({10, 8, tableType, width}));
    }

    void folderPick_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("absoluteIndex");
        QTest::addColumn<int>("imageIndex");
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("written"); // -1: nothing written
        QTest::addColumn<QString>("warning");
        // The picture number is row x 7 + column + 1, here 5 x 7 + 6 + 1 = 42. By the same rule
        // cell (1, 0) is picture 2, the one the current picture row already has.
        QTest::newRow("last cell is picture 42") << 0 << 3 << 1 << QPoint(6, 5) << true << 42 << "";
        QTest::newRow("entry focused") << 1 << 3 << 44 << QPoint(0, 0) << true << -1 << "";
        QTest::newRow("root focused") << 0 << 0 << 0 << QPoint(0, 0) << true << -1 << "";
        QTest::newRow("current picture") << 0 << 3 << 2 << QPoint(1, 0) << true << -1 << "";
        // The same cell as in the first row, but with a list of 42 pictures, whose last index is
        // 41. Picture 42 does not exist there, so nothing is written.
        QTest::newRow("beyond the picture list") << 0 << 3 << 1 << QPoint(6, 5) << true << -1 << "";
        QTest::newRow("row deleted by another user")
            << 0 << 3 << 1 << QPoint(3, 0) << false << -1 << "This record has been deleted by another user.";
    }
    void folderPick()
    {
        QFETCH(int, kind);
        QFETCH(int, absoluteIndex);
        QFETCH(int, imageIndex);
        QFETCH(QPoint, cell);
        QFETCH(bool, exists);
        QFETCH(int, written);
        QFETCH(QString, warning);
        // The size of the list hangs on the row's name and not on a column: a row that starts with
        // "beyond" gets 42 pictures, the others 48.
        const int pictures = QByteArray(QTest::currentDataTag()).startsWith("beyond") ? 42 : 48;
        TPopupMenuControlsFrm::FolderNode node{17, kind, imageIndex, absoluteIndex};
        int savedIndex = -1, closed = 0;
        // Hands out a copy, so the local node changes only when the form calls
        // SetFocusedImageIndex.
        m_form->FocusedFolderNode = [&] { return std::optional(node); };
        m_form->SetFocusedImageIndex = [&](int n) { node.ImageIndex = n; };
        // The count is captured by value, so this function still works after the test has
        // returned. failedFolderWriteKeepsThePicture() sets no picture list of its own.
        m_form->TreeImages = [pictures] { return QList<QPixmap>(pictures, QPixmap(20, 20)); };
        m_form->CloseChangeIconMenus = [&] { ++closed; };
        m_form->RecordExists = [&](const QString &id) { return id == QStringLiteral("17") && exists; };
        m_form->SaveFolderImageIndex = [&](qint64 id, int n) {
            QCOMPARE(id, 17);
            savedIndex = n;
        };
        // The count runs on through the whole program, so the difference is what matters.
        const int shown = vcl::MessageBox::shownCount();
        // The answer is set beforehand, as nobody is there to press the button.
        if (!warning.isEmpty())
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        m_form->FoldersDrawGridMouseUp(m_form->FoldersDrawGrid, Qt::LeftButton,
                                       centre(m_form->FoldersDrawGrid, cell.x(), cell.y()));
        // The menus are closed exactly once, whether or not a picture was written.
        QCOMPARE(closed, 1);
        QCOMPARE(savedIndex, written);
        // The tree may show the new picture only if it was also saved.
        QCOMPARE(node.ImageIndex, written >= 0 ? written : imageIndex);
        QCOMPARE(vcl::MessageBox::shownCount(), shown + (warning.isEmpty() ? 0 : 1));
        if (!warning.isEmpty())
            QCOMPARE(vcl::MessageBox::lastText(), warning);
        // The callback counts in a local variable, so it is taken away before that variable is
        // gone.
        m_form->CloseChangeIconMenus = nullptr;
    }

    void failedFolderWriteKeepsThePicture()
    {
        TPopupMenuControlsFrm::FolderNode node{17, 0, 1, 3};
        m_form->CloseChangeIconMenus = nullptr;
        m_form->FocusedFolderNode = [&] { return std::optional(node); };
        m_form->SetFocusedImageIndex = [&](int n) { node.ImageIndex = n; };
        m_form->RecordExists = [](const QString &) { return true; };
        // The exception must not leave the mouse handler. The form turns it into a message, and
        // the node has its old picture 1 afterwards.
        m_form->SaveFolderImageIndex = [](qint64, int) { throw std::runtime_error("lock conflict"); };
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        m_form->FoldersDrawGridMouseUp(m_form->FoldersDrawGrid, Qt::LeftButton, centre(m_form->FoldersDrawGrid, 4, 0));
        QCOMPARE(node.ImageIndex, 1);
        // Only the start is compared, so details may follow it.
        QVERIFY(vcl::MessageBox::lastText().startsWith(QStringLiteral("Cannot save entry.")));
    }

    void categoryCells()
    {
        // The square is as wide as the cell is high and centred across it: (24 - 20) / 2 = 2. In
        // the second case (30 - 25) / 2 = 2.5 is cut to 2, so 24 becomes 26.
        QCOMPARE(TPopupMenuControlsFrm::CategorySquare(QRect(0, 0, 24, 20)), QRect(2, 0, 20, 20));
        QCOMPARE(TPopupMenuControlsFrm::CategorySquare(QRect(24, 20, 30, 25)), QRect(26, 20, 25, 25));
        vcl::TColor chosen = CategoryColors[6];
        vcl::TColor picked = vcl::clNone;
        m_form->ChosenCategoryColor = [&] { return chosen; };
        m_form->PickCategoryColor = [&](vcl::TColor c) { picked = c; };
        widgets::DrawGrid *grid = m_form->CategoryDrawGrid;
        const QImage shot = grid->grab().toImage();
        // With 5 columns, colour 6 is in column 1 of row 1, since 1 x 5 + 1 = 6.
        const QRect selected = grid->CellRect(1, 1);
        QCOMPARE(shot.pixelColor(selected.topLeft() + QPoint(2, 0)), QColor(0x37, 0x9B, 0xCD));
        // The 16 x 16 swatch starts 2 pixels inside the square.
        QCOMPARE(shot.pixelColor(selected.topLeft() + QPoint(5, 3)), vcl::ToQColor(CategoryColors[6]));
        // The square starts 2 pixels into the cell and the swatch 2 further, so (4, 2) is the
        // swatch's corner with its darker border, and (5, 3) above is the first pixel of the fill.
        QCOMPARE(shot.pixelColor(selected.topLeft() + QPoint(4, 2)), vcl::ToQColor(DarkenColor(CategoryColors[6])));
        m_form->CategoryDrawGridMouseUp(grid, Qt::LeftButton, centre(grid, 4, 4));
        QCOMPARE(picked, WebColor(0x93446B));
        picked = vcl::clNone;
        // A button released outside the grid must not pick the nearest cell.
        m_form->CategoryDrawGridMouseUp(grid, Qt::LeftButton, QPoint(-5, 300));
        QCOMPARE(picked, vcl::clNone);
    }

    // The colour and the table panel lent to a menu, as a borrower does it.
    void screenshotsFromAMenu_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::newRow("colours") << "colours";
        QTest::newRow("table") << "table";
    }
    void screenshotsFromAMenu()
    {
        QFETCH(QString, panel);
        const bool colours = panel == QLatin1String("colours");
        QMenu menu;
        auto *item = new widgets::ControlContainerItem(&menu);
        menu.addAction(item);
        menu.addAction(colours ? QStringLiteral("More Colors...") : QStringLiteral("Insert Table..."));
        QWidget *lent = colours ? m_form->ColorsPopupPanel : m_form->TablePopupPanel;
        // The panel is put in and sized just before the menu shows, so that the menu can take its
        // size into account.
        connect(&menu, &QMenu::aboutToShow, this, [&] {
            item->setControl(lent);
            m_form->ArrangePopupPanels(colours, !colours, false, false);
            // CloseOwnerMenu() closes the menu named here, so it is set at each opening.
            m_form->OwnerMenu = &menu;
            m_form->CurrentColor = WebColor(0xFF0000);
        });
        // Hands the panel back to the form on hiding; the form owns it and may lend it to another
        // menu next.
        connect(&menu, &QMenu::aboutToHide, this, [&] { item->setControl(nullptr); });
        menu.popup(QPoint(20, 20));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        // A container sits between the panel and the menu, hence the parent of the parent.
        QCOMPARE(lent->parentWidget()->parentWidget(), &menu);
        // Gives the picture something to show: a marked block of 4 x 3 cells, or one hovered
        // colour.
        if (!colours)
            m_form->TableDrawGridMouseMove(m_form->TableDrawGrid, centre(m_form->TableDrawGrid, 3, 2));
        else
            m_form->ColorsDrawGridMouseMove(m_form->ColorsDrawGrid, centre(m_form->ColorsDrawGrid, 1, 1));
        QTest::qWait(50);
        QVERIFY(menu.width() >= lent->width());
        // Strictly higher, because the text entry needs room beside the panel.
        QVERIFY(menu.height() > lent->height());
        const QString path
            = screenshotPath(colours ? QStringLiteral("colour-panel.png") : QStringLiteral("table-panel.png"));
        QVERIFY(menu.grab().save(path));
        m_form->CloseOwnerMenu();
        QVERIFY(!menu.isVisible());
        QCOMPARE(lent->parentWidget(), m_form);
        QVERIFY(lent->isHidden());
        // Clears the marks and the hover, which would otherwise stay on the shared form.
        m_form->TableHeaderPBMouseEnter(m_form->TableHeaderPB);
        m_form->ClearColorHover(m_form->ColorsDrawGrid);
    }

    // One item in several menus, as a window's bar and ribbon variants share
    // it: the panel goes into the menu that opens, whichever it is, also
    // when the borrower sizes it anew for every opening.
    void oneItemInSeveralMenus_data()
    {
        QTest::addColumn<int>("opened");
        QTest::newRow("first") << 0;
        QTest::newRow("last") << 3;
    }
    void oneItemInSeveralMenus()
    {
        QFETCH(int, opened);
        // The item belongs to the test object and not to a menu, since four menus share it and
        // none may delete it.
        auto *item = new widgets::ControlContainerItem(this);
        std::array<std::unique_ptr<QMenu>, 4> menus;
        QWidget *lent = m_form->ColorsPopupPanel;
        for (auto &menu : menus) {
            menu = std::make_unique<QMenu>();
            menu->addAction(item);
            menu->addAction(QStringLiteral("More Colors..."));
            QMenu *raw = menu.get();
            connect(raw, &QMenu::aboutToShow, this, [this, item, lent] {
                item->setControl(lent);
                // Another size each time: the panel is resized while it is
                // still hidden.
                m_form->PixelsPerInch = m_form->PixelsPerInch == 96 ? 120 : 96;
                // Each opening flips between the two resolutions, so the panel is 136 pixels wide
                // one time and 168 the next.
                m_form->ArrangePopupPanels(true, false, false, false);
            });
            connect(raw, &QMenu::aboutToHide, this, [item] { item->setControl(nullptr); });
        }
        // The second round opens the same menu again, now with the other panel size.
        for (int round = 0; round < 2; ++round) {
            QMenu *menu = menus[size_t(opened)].get();
            menu->popup(QPoint(20, 20));
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            QVERIFY(lent->parentWidget());
            QCOMPARE(lent->parentWidget()->parentWidget(), menu);
            QVERIFY(lent->isVisible());
            // The container must have taken on the new size and not kept that of the previous
            // opening.
            QCOMPARE(lent->parentWidget()->size(), lent->size());
            QVERIFY(menu->height() > lent->height());
            menu->hide();
            QCOMPARE(lent->parentWidget(), m_form);
        }
        // Sets 96 dpi outright instead of relying on an even number of openings.
        m_form->PixelsPerInch = 96;
        m_form->ArrangePopupPanels(true, false, false, false);
        // The menus go first and then the item they share, so no menu is left when its action is
        // deleted.
        menus = {};
        delete item;
    }

private:
    // The one form for all tests, made in initTestCase() and deleted in cleanupTestCase().
    TPopupMenuControlsFrm *m_form = nullptr;
};

int main(int argc, char **argv)
{
    // The form needs this application class, so main() is written out instead of using a Qt Test
    // macro. It is declared before the test object and therefore outlives it.
    vcl::TApplication app(argc, argv);
    TestPopupPanels test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_popuppanels.moc"
