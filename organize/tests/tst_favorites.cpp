// The favourites store and its two dialogs on a small diary: user 2 works,
// user 3's rows sit beside and under his.

#include "../../records/tests/RecordsTestEnv.h"

#include "editor/DatabaseEntryLinkForm.h"
#include "organize/AddToFavoritesForm.h"
#include "organize/Favorites.h"
#include "organize/OrganizeFavoritesForm.h"
#include "platform/vcl/MessageBox.h"
#include "records/DiaryTree.h"
#include "records/TreeLoading.h"
#include "tests/support/BidiTitles.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// The forms' message texts, compared in full: a changed wording there has to be changed here too.
const QString InvalidLink = QStringLiteral("The 'Link' value is not valid.");
const QString DeleteBlocked = QStringLiteral(
    "Cannot delete entry. Database has been blocked by another user. Please retry this operation in few seconds.");
const QString MoveBlocked = QStringLiteral(
    "Cannot Save entry. Database has been blocked by another user. Please retry this operation in few seconds.");

// Lists the direct children only, in tree order and as displayed; for a title with bidirectional
// controls that is the isolated form and not the stored one.
QStringList childTitles(const QTreeWidgetItem *node)
{
    QStringList titles;
    for (int i = 0; i < node->childCount(); ++i)
        titles.append(node->child(i)->text(0));
    return titles;
}

} // namespace

// Each test works on the rows that init() writes, through the two dialogs or the functions of the
// store. The tree is looked at with node() and childTitles(), the table with count(), ownerOf()
// and sortNoOf(); many tests check both, because a refused or failed change must leave the two in
// agreement. A row that a dialog is to show has to be written before the dialog opens.
class TestFavorites : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Warnings are answered without being shown; message() tells the last one.
        vcl::MessageBox::clearNextAnswer();
        for (int i = 0; i < 10; ++i)
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        // The number of shown boxes also covers earlier tests, so message() compares with this
        // reading.
        shownBefore = vcl::MessageBox::shownCount();
        m = std::make_unique<RecordsTestEnv>();
        m->addUser(2, QStringLiteral("anna"));
        m->addUser(3, QStringLiteral("ben"));
        // From here on the dialogs and the store work as Anna: her rows are shown and changed,
        // Ben's are there to be left alone.
        m->actAsUser(2);
        m->dm.rights.CanChangeData = true;
        // Anna: folder 100 "Work" (a, b, c), folder 200 "Home" (folder 210
        // "Inner" with link 211), link 300 at the top. Ben: folder 400 at the
        // top, link 401 inside Anna's "Work" with the highest sort number.
        row(100, 0, 1, FavoriteFolder, "Work", 2);
        row(101, 100, 1, FavoriteLink, "a", 2, "http://a.example");
        row(102, 100, 2, FavoriteLink, "b", 2, "http://b.example");
        row(103, 100, 3, FavoriteLink, "c", 2, "http://c.example");
        row(200, 0, 2, FavoriteFolder, "Home", 2);
        row(210, 200, 1, FavoriteFolder, "Inner", 2);
        row(211, 210, 1, FavoriteLink, "deep", 2, "mailto:x@example.org");
        row(300, 0, 3, FavoriteLink, "top", 2, "ZedovAR-11");
        row(400, 0, 9, FavoriteFolder, "Ben's", 3);
        row(401, 100, 7, FavoriteLink, "ben's link", 3, "http://ben.example");
        m->add({10, 0, 0, QStringLiteral("Notes")});
        m->add({11, 10, 1, QStringLiteral("Trip")});
        // Entry 12 has a date but no title, which lets addDialogMirror() see the date proposed in
        // the title's place.
        m->add({12, 10, 1, QString(), {}, false, {}, {}, QDateTime(QDate(2026, 3, 5), QTime(0, 0))});
        m->reload();
    }
    void cleanup()
    {
        // Some tests use few or none of the queued answers; the rest must not reach the next test.
        vcl::MessageBox::clearNextAnswer();
        // The dialog goes before the environment whose diary it works on.
        organize.reset();
        m.reset();
    }

    // The next number counts every user's rows under the parent.
    void sortNumbers_data()
    {
        // Folder 210 holds link 211 with number 1, so the next is 2. In 100 Anna's highest is 3
        // but Ben's link has 7, which gives 8; at the top his 9 gives 10. Nothing lies under 401,
        // so counting starts at 1.
        QTest::addColumn<QString>("parent");
        QTest::addColumn<qint64>("first");
        QTest::newRow("empty folder") << QStringLiteral("210") << qint64(2);
        QTest::newRow("another user's 7 in the folder") << QStringLiteral("100") << qint64(8);
        QTest::newRow("top level, another user's 9") << QStringLiteral("0") << qint64(10);
        QTest::newRow("a folder without children") << QStringLiteral("401") << qint64(1);
    }
    void sortNumbers()
    {
        QFETCH(QString, parent);
        QFETCH(qint64, first);
        // Asking for the number does not use it up: the first link added gets the very number
        // returned, the second one more. Sorting by title puts 'one' before 'two'.
        QCOMPARE(GetMaxFavoritesSortNo(parent), first);
        QVERIFY(AddFavoritesLink(parent, QStringLiteral("one"), QStringLiteral("http://one.example")));
        QVERIFY(AddFavoritesLink(parent, QStringLiteral("two"), QStringLiteral("http://two.example")));
        QCOMPARE(m->column(QStringLiteral("select SORT_NO from FAVORITES where TITLE in ('one', 'two') and USER_ID = 2 "
                                          "and OWNER_ID = %1 order by TITLE")
                               .arg(parent)),
                 (QList<int>{int(first), int(first + 1)}));
    }

    // Links go in batches of 1000, each committed alone; what a failing
    // batch left stays, and the folder with it.
    void deleteFolderInBatches_data()
    {
        // Places 1 to 1000 form the first batch, 1001 to 2000 the second and the rest the third. A
        // stuck link 1001 therefore leaves 2500 - 1000 = 1500 links, a stuck link 2500 leaves 500,
        // and a stuck link 1 leaves them all. 0 matches no link.
        QTest::addColumn<int>("stuckLink");
        QTest::addColumn<int>("linksLeft");
        QTest::addColumn<bool>("folderGone");
        QTest::newRow("nothing stuck") << 0 << 0 << true;
        QTest::newRow("first batch fails") << 1 << 2500 << false;
        QTest::newRow("second batch fails") << 1001 << 1500 << false;
        QTest::newRow("third batch fails") << 2500 << 500 << false;
    }
    void deleteFolderInBatches()
    {
        QFETCH(int, stuckLink);
        QFETCH(int, linksLeft);
        QFETCH(bool, folderGone);
        row(500, 0, 20, FavoriteFolder, "Big", 2);
        {
            // One transaction and one statement with parameters serve all 2500 inserts. It is
            // committed and out of scope before the dialog opens its view of the table.
            fb::Transaction t(m->dm.connection.diary, fb::TransactionKind::Snapshot);
            t.start();
            fb::Statement insert(t,
                                 QStringLiteral("insert into FAVORITES (ID, OWNER_ID, SORT_NO, \"TYPE\", TITLE, "
                                                "LINK, USER_ID) values (?, 500, ?, 1, ?, 'http://x', 2)"));
            for (int i = 1; i <= 2500; ++i) {
                insert.setParam(0, 1000 + i);
                insert.setParam(1, i);
                // The title alone marks the link on which the trigger below raises its error.
                insert.setParam(2, i == stuckLink ? QStringLiteral("stuck") : QStringLiteral("l"));
                insert.execute();
            }
            t.commit();
        }
        // Two sub-folders, one with a link of its own, to see that nothing below the folder is
        // touched while links of the folder itself remain.
        row(510, 500, 3000, FavoriteFolder, "Sub 1", 2);
        row(511, 510, 1, FavoriteLink, "s1", 2, "http://s1");
        row(520, 500, 3001, FavoriteFolder, "Sub 2", 2);
        // Ben's row lies inside the folder to be deleted and has to outlive it. Together with 400
        // and 401 it makes the 3 rows counted at the end.
        row(402, 500, 1, FavoriteLink, "ben's in Big", 3, "http://ben2");
        blockWhere(QStringLiteral("DELETE"), QStringLiteral("OLD.TITLE = 'stuck'"));
        openOrganize();
        // Looked up before the deletion and not used after it, since the item is gone when the
        // deletion succeeds; later checks call node() again.
        QTreeWidgetItem *big = node(500);
        organize->favoritesTree->setCurrentItem(big);
        organize->deleteButton->click();
        QCOMPARE(count(QStringLiteral("OWNER_ID = 500 and \"TYPE\" = 1 and USER_ID = 2")), linksLeft);
        QCOMPARE(count(QStringLiteral("ID = 500")), folderGone ? 0 : 1);
        // The node has to stay in the tree exactly as long as its row stays in the table.
        QCOMPARE(node(500) == nullptr, folderGone);
        QCOMPARE(message(), folderGone ? QString() : DeleteBlocked);
        // The sub-folders went only after every link.
        QCOMPARE(count(QStringLiteral("ID in (510, 511, 520)")), folderGone ? 0 : 3);
        QCOMPARE(count(QStringLiteral("USER_ID = 3")), 3);
    }

    // A folder never goes into itself or below itself; a drop onto a link
    // goes into that link's folder, last.
    void moves()
    {
        openOrganize();
        // Home is dropped onto itself, onto its sub-folder and onto a link in that sub-folder. The
        // last counts as a drop into 210, which is below Home, so it is refused as well.
        MoveFavoritesItem(node(200), node(200));
        MoveFavoritesItem(node(200), node(210));
        MoveFavoritesItem(node(200), node(211));
        QCOMPARE(ownerOf(200), 0);
        QCOMPARE(node(200)->parent(), FavoritesRoot(organize->favoritesTree));
        // Link 102 stands for its folder 100. The moved link gets number 8, because Ben's 7 counts
        // there although his link is not in Anna's tree.
        MoveFavoritesItem(node(211), node(102));
        QCOMPARE(ownerOf(211), 100);
        QCOMPARE(sortNoOf(211), 8);
        QCOMPARE(childTitles(node(100)), (QStringList{"a", "b", "c", "deep"}));
        QCOMPARE(childTitles(node(210)), QStringList());
        // A folder lands behind the links too: new arrivals go last, whatever their kind.
        MoveFavoritesItem(node(210), node(100));
        QCOMPARE(ownerOf(210), 100);
        QCOMPARE(childTitles(node(100)), (QStringList{"a", "b", "c", "deep", "Inner"}));
    }

    // Which drops the tree accepts; an accepted one moves the row, a refused
    // one leaves it. One dialog serves every case: the drops made are undone
    // by the next rows' expectations only where noted.
    void dropTable()
    {
        // The order of the rows matters, since accepted drops stay done: 101 is in Home after its
        // row, 211 in Work after the next, and 210 is at the top in the end. The refused cases
        // come first and see the tree as init() made it.
        const struct
        {
            const char *name;
            int dragged;
            int target; // -1 no node under the pointer
            bool ctrl;
            bool accepted;
        } rows[] = {
            {"link onto its own folder", 101, 100, false, false},
            {"link onto a link of its folder", 101, 102, false, false},
            {"folder onto its parent", 210, 200, false, false},
            {"top link onto the root", 300, 0, false, false},
            {"Ctrl held", 101, 200, true, false},
            {"the root dragged", 0, 200, false, false},
            {"nothing under the pointer", 101, -1, false, false},
            {"link onto another folder", 101, 200, false, true},
            {"link onto a link elsewhere", 211, 102, false, true},
            {"folder onto the root", 210, 0, false, true},
        };
        openOrganize();
        for (const auto &row : rows) {
            // The focused node is the one being dragged.
            organize->favoritesTree->setCurrentItem(node(row.dragged));
            QTreeWidgetItem *over = row.target < 0 ? nullptr : node(row.target);
            // The same position is asked about twice. With the last argument false it must be
            // refused, whatever the first answer was.
            QVERIFY2(organize->dxTreeFavoritesDragOver(over, row.ctrl, true) == row.accepted, row.name);
            QVERIFY2(!organize->dxTreeFavoritesDragOver(over, row.ctrl, false), row.name);
            // Read before the drop, to compare with afterwards. The root has no row, so 0 stands
            // in for its owner.
            const int ownerBefore = row.dragged ? ownerOf(row.dragged) : 0;
            // The drop checks again what it may; with Ctrl held the tree refuses
            // the drop itself.
            if (!row.accepted)
                organize->DragHoverNode = over;
            // After an accepted drag the hover node left by it is the target. For a refused one it
            // was set by hand just above, so the drop has a target to turn down and cannot pass
            // merely for want of one.
            if (!row.ctrl)
                organize->dxTreeFavoritesDragDrop(true);
            // A refused drop leaves the owner as it was, an accepted one takes the target folder's
            // ID or, over a link, that of the link's parent: 211 dropped on 102 ends in 100.
            // Testing for refusal first also keeps the null target from being followed.
            const int expected = !row.accepted         ? ownerBefore
                : FavoriteKind(over) == FavoriteFolder ? int(FavoriteId(over))
                                                       : int(FavoriteId(over->parent()));
            if (row.dragged)
                QVERIFY2(ownerOf(row.dragged) == expected, row.name);
            // The node has to hang where the row says it is, owner 0 meaning the root. The root
            // itself has no parent.
            QVERIFY2(node(row.dragged)->parent() == (row.dragged ? (expected ? node(expected) : node(0)) : nullptr),
                     row.name);
        }
    }

    // Hovering a collapsed folder with children expands it after a second;
    // a folder without children starts no timer.
    void expandTimer()
    {
        // Added before the dialog opens, as the tree is filled from the table then.
        row(220, 200, 2, FavoriteFolder, "Empty", 2);
        openOrganize();
        node(200)->setExpanded(false);
        // Link 300 is the one dragged; Home is no parent of it, so the hover is a permitted drop.
        organize->favoritesTree->setCurrentItem(node(300));
        QVERIFY(organize->dxTreeFavoritesDragOver(node(200), false, true));
        QCOMPARE(organize->DragHoverNode, node(200));
        QVERIFY(organize->expandNodeTimer.isActive());
        QCOMPARE(organize->expandNodeTimer.interval(), 1000);
        // The hover alone must not open the folder; that is left to the timer.
        QVERIFY(!node(200)->isExpanded());
        // Waits up to twice the interval, so a slow machine has a second to spare.
        QTRY_VERIFY_WITH_TIMEOUT(node(200)->isExpanded(), 2000);
        QVERIFY(!organize->expandNodeTimer.isActive());
        // The hover node moves on to the empty folder, and the timer stays off because there is
        // nothing to unfold.
        QVERIFY(organize->dxTreeFavoritesDragOver(node(220), false, true));
        QCOMPARE(organize->DragHoverNode, node(220));
        QVERIFY(!organize->expandNodeTimer.isActive());
    }

    // The buttons and the link label follow the focused node.
    void buttonsAndLinkLabel()
    {
        // The digits stand for the buttons in the order of the loop below. The root allows only
        // New Folder; 101 is first in its folder and cannot go up; 210 is alone and can go neither
        // way; 300 is Anna's last at the top and cannot go down, although Ben's 400 has a higher
        // sort number.
        const struct
        {
            int focused;
            const char *enabled; // New, Edit, Delete, Up, Down
            const char *label;
        } rows[] = {
            {0, "10000", "Link:"},   {101, "11101", "Link: http://a.example"}, {102, "11111", "Link: http://b.example"},
            {210, "11100", "Link:"}, {300, "11110", "Link: ZedovAR-11"},
        };
        openOrganize();
        for (const auto &row : rows) {
            organize->favoritesTree->setCurrentItem(node(row.focused));
            QString shown;
            for (QPushButton *button : {organize->newFolderButton, organize->editButton, organize->deleteButton,
                                        organize->moveUpButton, organize->moveDownButton})
                shown.append(button->isEnabled() ? QLatin1Char('1') : QLatin1Char('0'));
            QCOMPARE(shown, QLatin1String(row.enabled));
            QCOMPARE(organize->linkLabel->text(), QLatin1String(row.label));
        }
        // A long address is cut to the separator's width.
        organize.reset();
        // The byte array is a temporary that lives until the call ends, so the pointer into it
        // holds while row() builds its statement. The dialog was released first because the open
        // one would not list the new row.
        row(104, 100, 4, FavoriteLink, "long", 2, QByteArray(400, 'x').prepend("http://").constData());
        openOrganize();
        organize->favoritesTree->setCurrentItem(node(104));
        // The text keeps its beginning and loses its end, so the kind of address stays readable.
        QVERIFY(organize->linkLabel->text().startsWith(QLatin1String("Link: http://xxx")));
        QVERIFY(organize->linkLabel->text().endsWith(QLatin1String("...")));
    }

    // Both sort numbers change in one transaction: a failing second update
    // leaves the first undone and the tree as it was.
    void moveUpDown_data()
    {
        // order is the tree's sequence, while sortNos belongs to a, b and c in that fixed
        // sequence. Moving a down exchanges 1 and 2: the tree reads b, a, c and the numbers read
        // 2, 1, 3.
        QTest::addColumn<int>("focused");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("stuck");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QList<int>>("sortNos"); // of a, b, c
        QTest::newRow("down") << 101 << false << QString() << QStringList{"b", "a", "c"} << QList<int>{2, 1, 3};
        QTest::newRow("up") << 103 << true << QString() << QStringList{"a", "c", "b"} << QList<int>{1, 3, 2};
        QTest::newRow("up from the first")
            << 101 << true << QString() << QStringList{"a", "b", "c"} << QList<int>{1, 2, 3};
        QTest::newRow("down from the last")
            << 103 << false << QString() << QStringList{"a", "b", "c"} << QList<int>{1, 2, 3};
        // One of the two updates is made to fail, once the neighbour's and once the moved link's.
        // Whichever is written first, a half-done exchange would show as two equal sort numbers.
        QTest::newRow("the neighbour's update fails")
            << 101 << false << "b" << QStringList{"a", "b", "c"} << QList<int>{1, 2, 3};
        QTest::newRow("the own update fails")
            << 101 << false << "a" << QStringList{"a", "b", "c"} << QList<int>{1, 2, 3};
    }
    void moveUpDown()
    {
        QFETCH(int, focused);
        QFETCH(bool, up);
        QFETCH(QString, stuck);
        QFETCH(QStringList, order);
        QFETCH(QList<int>, sortNos);
        // The trigger has to be in place before the click; opening the dialog only reads and is
        // not stopped by it.
        if (!stuck.isEmpty())
            blockWhere(QStringLiteral("UPDATE"), QStringLiteral("OLD.TITLE = '%1'").arg(stuck));
        openOrganize();
        organize->favoritesTree->setCurrentItem(node(focused));
        QPushButton *button = up ? organize->moveUpButton : organize->moveDownButton;
        // A disabled button's handler does nothing either.
        if (button->isEnabled())
            button->click();
        else
            organize->moveClick(up);
        QCOMPARE(childTitles(node(100)), order);
        QCOMPARE((QList<int>{sortNoOf(101), sortNoOf(102), sortNoOf(103)}), sortNos);
        QCOMPARE(message(), stuck.isEmpty() ? QString() : MoveBlocked);
        // The selection stays on the moved link, so pressing the button again moves the same one
        // further.
        QCOMPARE(organize->favoritesTree->currentItem(), node(focused));
        // Ben's link in the same folder takes no part in the exchange.
        QCOMPARE(sortNoOf(401), 7);
    }

    // Whatever a node claims, only the user's own rows change.
    void otherUsersRowsUntouched()
    {
        openOrganize();
        // A node that carries the ID and sort number of Ben's row 401 but sits in Anna's tree, as
        // the handlers would see it if the tree were wrong. Its data is set before it joins the
        // tree, so no change is reported for it until the rename below.
        auto *forged = new QTreeWidgetItem;
        forged->setText(0, QStringLiteral("ben's link"));
        forged->setData(0, FavoriteIdRole, 401);
        forged->setData(0, FavoriteSortNoRole, 7);
        forged->setData(0, FavoriteKindRole, FavoriteLink);
        forged->setFlags(forged->flags() | Qt::ItemIsEditable);
        node(200)->addChild(forged);
        const QString before = benRows();
        // Setting the text of an item in the tree reports a change just as an edit in place does.
        // The update finds no row of user 2 with that ID, which the dialog tells as a deleted
        // record.
        forged->setText(0, QStringLiteral("renamed"));
        QCOMPARE(message(), QStringLiteral("This record has been deleted by another user."));
        // Drag, move and delete follow, each of which writes in its own way. The node is made
        // current again before each button, since the buttons act on the focused node.
        MoveFavoritesItem(forged, node(100));
        organize->favoritesTree->setCurrentItem(forged);
        organize->moveUpButton->click();
        organize->favoritesTree->setCurrentItem(forged);
        organize->deleteButton->click();
        // Compares ID, folder, sort number and title of all Ben's rows at once.
        QCOMPARE(benRows(), before);
        // Deleting Anna's folder leaves Ben's row inside it.
        organize->favoritesTree->setCurrentItem(node(100));
        organize->deleteButton->click();
        QCOMPARE(count(QStringLiteral("USER_ID = 2 and OWNER_ID = 100")), 0);
        QCOMPARE(benRows(), before);
        // Row 401 is still in the table, yet it does not exist for Anna.
        QVERIFY(!FavoritesItemExists(QStringLiteral("401")));
        QVERIFY(FavoritesItemExists(QStringLiteral("200")));
    }

    // The tree shows the user's own rows in sort order; a new folder opens for
    // naming; renames store, blanks become "Untitled".
    void treeAndFolders()
    {
        openOrganize();
        QTreeWidgetItem *root = FavoritesRoot(organize->favoritesTree);
        QCOMPARE(root->text(0), QStringLiteral("Favorites"));
        // Ben's top folder is missing here, and so is his link in the folder below.
        QCOMPARE(childTitles(root), (QStringList{"Work", "Home", "top"}));
        QCOMPARE(childTitles(node(100)), (QStringList{"a", "b", "c"}));
        QCOMPARE(organize->favoritesTree->currentItem(), root);
        // With a link focused, the new folder goes into the folder that holds the link.
        organize->favoritesTree->setCurrentItem(node(102));
        organize->newFolderButton->click();
        QTreeWidgetItem *created = organize->favoritesTree->currentItem();
        QCOMPARE(created->parent(), node(100));
        QCOMPARE(created->text(0), QStringLiteral("New Folder"));
        // The in-place editor is a line edit inside the tree's viewport for as long as the naming
        // lasts.
        auto *editor = organize->favoritesTree->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor && editor->isVisible());
        // Escape gives up the naming only: the row was stored before the editor opened, with the
        // number after Ben's 7.
        QTest::keyClick(editor, Qt::Key_Escape);
        const qint64 id = FavoriteId(created);
        QCOMPARE(m->scalar(QStringLiteral("select SORT_NO from FAVORITES where ID = %1").arg(id)).toInt(), 8);
        // A title of blanks only is replaced, in the tree and in the table alike. Blanks around
        // other text are kept, as the next rename shows.
        created->setText(0, QStringLiteral("   "));
        QCOMPARE(created->text(0), QStringLiteral("Untitled"));
        QCOMPARE(m->scalar(QStringLiteral("select TITLE from FAVORITES where ID = %1").arg(id)).toString(),
                 QStringLiteral("Untitled"));
        created->setText(0, QStringLiteral(" Named "));
        QCOMPARE(m->scalar(QStringLiteral("select TITLE from FAVORITES where ID = %1").arg(id)).toString(),
                 QStringLiteral(" Named "));
        // The root keeps its caption and stays open.
        QVERIFY(!(root->flags() & Qt::ItemIsEditable));
        // Folding the root is undone at once, so its children cannot be hidden.
        root->setExpanded(false);
        QVERIFY(root->isExpanded());
    }

    // A title with bidirectional controls is shown isolated in both dialogs'
    // trees (an override cannot turn "gnp.exe" into "exe.png"), while its row
    // keeps the title exactly as given through adding, dragging into a
    // folder, moving up and renaming in place, and the editor opens on the
    // stored title. Other titles are shown as they are.
    void bidiTitlesShownIsolatedStoredAsGiven_data() { AddBidiTitleRows(); }
    void bidiTitlesShownIsolatedStoredAsGiven()
    {
        // title is what the rows must hold, shown what the trees must display; the two are equal
        // for titles without such controls.
        QFETCH(QString, title);
        QFETCH(QString, shown);
        const auto titleOf = [this](qint64 id) {
            return m->scalar(QStringLiteral("select TITLE from FAVORITES where ID = %1").arg(id)).toString();
        };
        // Compares both sides of an item: its text is the displayed form, its edit role the stored
        // title from which the editor is filled. A plain QTreeWidgetItem keeps one value for both
        // roles, so the trees have to tell them apart themselves. A missing item counts as a
        // failure.
        const auto showsIsolated = [](const QTreeWidgetItem *item, const QString &stored, const QString &display) {
            return item && item->text(0) == display && item->data(0, Qt::EditRole).toString() == stored;
        };
        // The title is used twice, for a folder in the favourites and for diary entry 13, from
        // which the Add dialog takes its proposal.
        row(600, 0, 20, FavoriteFolder, title.toUtf8().constData(), 2);
        m->add({13, 10, 1, title});
        m->reload();
        m->view.CurrentEntryID = QStringLiteral("13");
        qint64 id = 0;
        {
            // The block closes this dialog before the Organize window opens; that one then reads
            // the new link from the table.
            TAddToFavoritesFrm dialog;
            dialog.show();
            QCOMPARE(dialog.titleTextEdit->text(), title);
            QVERIFY(showsIsolated(FindFavoritesNode(dialog.favoritesTree, 600), title, shown));
            dialog.favoritesTree->setCurrentItem(FindFavoritesNode(dialog.favoritesTree, 100));
            dialog.okButton->click();
            QVERIFY(!dialog.isVisible());
            // The link names the entry it was made from, which makes it a sure way to find the new
            // row, whatever became of its title.
            id = m->scalar(QStringLiteral("select ID from FAVORITES where LINK = 'ZedovAR-13'")).toLongLong();
            QVERIFY(id > 0);
            QCOMPARE(titleOf(id), title);
        }
        openOrganize();
        QVERIFY(showsIsolated(node(id), title, shown));
        QVERIFY(showsIsolated(node(600), title, shown));
        // Dragged into the folder, then the folder moved up.
        organize->favoritesTree->setCurrentItem(node(id));
        // The drag has to come first: it leaves the hover node that the drop takes as its target.
        QVERIFY(organize->dxTreeFavoritesDragOver(node(600), false, true));
        organize->dxTreeFavoritesDragDrop(true);
        QCOMPARE(ownerOf(int(id)), 600);
        organize->favoritesTree->setCurrentItem(node(600));
        organize->moveUpButton->click();
        // Folder 600 started last with number 20 and changes places with "top". The tree's texts
        // are compared, hence the isolated form.
        QCOMPARE(childTitles(node(0)), (QStringList{"Work", "Home", shown, "top"}));
        QCOMPARE(titleOf(id), title);
        QCOMPARE(titleOf(600), title);
        QVERIFY(showsIsolated(node(id), title, shown));
        // Renamed in place: the editor holds the stored title and stores what is typed.
        organize->favoritesTree->setCurrentItem(node(id));
        organize->editButton->click();
        auto *editor = organize->favoritesTree->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor && editor->isVisible());
        // An editor opened on the isolated form would write the added characters back into the
        // title.
        QCOMPARE(editor->text(), title);
        editor->setText(title + QStringLiteral(" 2"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor hands its text over once back in the event loop.
        QTRY_COMPARE(titleOf(id), title + QStringLiteral(" 2"));
        // The isolating characters stand around the whole title, so the added " 2" belongs before
        // the last of them: the closing character is cut off and put back behind it. The casts to
        // QString give both branches the same type, whatever type the + yields.
        const QString renamedShown = title == shown ? QString(shown + QStringLiteral(" 2"))
                                                    : QString(shown.chopped(1) + QStringLiteral(" 2") + shown.back());
        QVERIFY(showsIsolated(node(id), title + QStringLiteral(" 2"), renamedShown));
        QCOMPARE(titleOf(600), title);
        // A fresh tree reads the stored titles again.
        openOrganize();
        QVERIFY(showsIsolated(node(id), title + QStringLiteral(" 2"), renamedShown));
        QVERIFY(showsIsolated(node(600), title, shown));
    }

    // The Add dialog's Text follows the Link until the user gives his own.
    void addDialogMirror()
    {
        // Goes through three cases: an entry with a title, one without, and no entry at all. Only
        // the last starts with an empty text, and only there does the text mirror the link.
        m->view.CurrentEntryID = QStringLiteral("11");
        {
            TAddToFavoritesFrm dialog;
            dialog.show();
            QCOMPARE(dialog.titleTextEdit->text(), QStringLiteral("Trip"));
            QCOMPARE(dialog.linkButtonEdit->text(), QStringLiteral("ZedovAR-11"));
            QVERIFY(dialog.linkButtonEdit->isReadOnly());
            QCOMPARE(dialog.linkButtonEdit->palette().color(QPalette::Text), QColor(Qt::gray));
            // The caret waits after the text, nothing selected.
            QTRY_COMPARE(QApplication::focusWidget(), dialog.titleTextEdit);
            QVERIFY(!dialog.titleTextEdit->hasSelectedText());
            QCOMPARE(dialog.titleTextEdit->cursorPosition(), 4);
            // The link becomes the bare beginning of a web address and can be edited again. The
            // proposed title is not a copy of the link and stays.
            dialog.webAddressLinkButton->trigger();
            QCOMPARE(dialog.linkButtonEdit->text(), QStringLiteral("http://"));
            QVERIFY(!dialog.linkButtonEdit->isReadOnly());
            QCOMPARE(dialog.titleTextEdit->text(), QStringLiteral("Trip"));
        }
        m->view.CurrentEntryID = QStringLiteral("12");
        {
            TAddToFavoritesFrm dialog;
            dialog.show();
            // Without a title the entry's date is proposed, in the short form of the current
            // locale.
            QCOMPARE(dialog.titleTextEdit->text(), QLocale().toString(QDate(2026, 3, 5), QLocale::ShortFormat));
            QCOMPARE(dialog.linkButtonEdit->text(), QStringLiteral("ZedovAR-12"));
        }
        // Selects the root of the diary and clears the current ID, so the dialog finds no entry to
        // propose.
        m->view.dxTreeDiary->SelectOnly(m->view.dxTreeDiary->Root());
        m->view.CurrentEntryID.clear();
        TAddToFavoritesFrm dialog;
        dialog.show();
        QCOMPARE(dialog.titleTextEdit->text(), QString());
        QCOMPARE(dialog.linkButtonEdit->text(), QString());
        QCOMPARE(dialog.favoritesTree->currentItem(), FavoritesRoot(dialog.favoritesTree));
        // The Add dialog's tree offers folders only: the link "top" is missing.
        QCOMPARE(childTitles(FavoritesRoot(dialog.favoritesTree)), (QStringList{"Work", "Home"}));
        dialog.webAddressLinkButton->trigger();
        QCOMPARE(dialog.titleTextEdit->text(), QStringLiteral("http://"));
        QTest::keyClicks(dialog.linkButtonEdit, QStringLiteral("example.org"));
        QCOMPARE(dialog.titleTextEdit->text(), QStringLiteral("http://example.org"));
        // Typing in the text makes it the user's own. The change to "mailto:" that follows must
        // therefore leave it alone.
        QTest::keyClicks(dialog.titleTextEdit, QStringLiteral(" site"));
        dialog.emailAddressLinkButton->trigger();
        QCOMPARE(dialog.linkButtonEdit->text(), QStringLiteral("mailto:"));
        QCOMPARE(dialog.titleTextEdit->text(), QStringLiteral("http://example.org site"));
        // A cleared text follows the link again.
        dialog.titleTextEdit->clear();
        QTest::keyClicks(dialog.linkButtonEdit, QStringLiteral("me@example.org"));
        QCOMPARE(dialog.titleTextEdit->text(), QStringLiteral("mailto:me@example.org"));
    }

    // "Database Entry..." opens the entry dialog on a copy of the diary
    // tree: OK without a choice warns and stays; a folder and "Deleted
    // Items" are links too; the title box always takes the title, even over
    // a text of the user's own, and the link turns read-only.
    void addDialogEntryPicker_data()
    {
        // The link is "ZedovAR-" followed by the node's ID. "Deleted Items" has -1, which explains
        // the two hyphens in the last row.
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QString>("link");
        QTest::newRow("entry") << "Trip"
                               << "ZedovAR-11";
        QTest::newRow("folder") << "Notes"
                                << "ZedovAR-10";
        QTest::newRow("Deleted Items") << "Deleted Items"
                                       << "ZedovAR--1";
    }
    void addDialogEntryPicker()
    {
        QFETCH(QString, pick);
        QFETCH(QString, link);
        m->view.CurrentEntryID.clear();
        TAddToFavoritesFrm dialog;
        dialog.show();
        // A text of the user's own, which a change of the link would spare; choosing an entry
        // replaces it all the same.
        QTest::keyClicks(dialog.titleTextEdit, QStringLiteral("mine"));
        // Filled inside the picker's event loop and compared afterwards, because a failing check
        // in the lambda would leave only the lambda.
        QStringList seen;
        // The two references hold, since the trigger() below does not return before the picker is
        // closed, and by then the lambda is done.
        QTimer::singleShot(0, qApp, [&seen, &pick] {
            TDatabaseEntryLinkFrm *picker = DatabaseEntryLinkFrm;
            QVERIFY(picker && picker->isVisible());
            QVERIFY(QApplication::activeModalWidget() == picker);
            picker->okButton->click();
            seen.append(vcl::MessageBox::lastText());
            seen.append(picker->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
            // Searches all levels for the exact title. value(0) gives null when nothing matches,
            // and then OK has no choice to take.
            picker->diaryTree->setCurrentItem(
                picker->diaryTree->findItems(pick, Qt::MatchExactly | Qt::MatchRecursive).value(0));
            picker->okButton->click();
            // Closes a picker that refused the choice; otherwise its loop would go on and the test
            // would hang instead of failing.
            if (picker->isVisible())
                picker->reject();
        });
        dialog.databaseEntryLinkButton->trigger();
        QCOMPARE(seen, (QStringList{"There are no entries selected.", "open"}));
        // The global pointer is cleared once the picker is gone.
        QVERIFY(!DatabaseEntryLinkFrm);
        QCOMPARE(dialog.titleTextEdit->text(), pick);
        QCOMPARE(dialog.linkButtonEdit->text(), link);
        QVERIFY(dialog.linkButtonEdit->isReadOnly());
    }

    // A link that cannot be opened is refused and the dialog stays; a blank
    // text takes the link, any other text stays as typed.
    void addDialogRefusals()
    {
        const struct
        {
            const char *link;
            const char *text;
            bool stored;
        } rows[] = {
            {"", "t", false},           {"   ", "t", false},
            {"http://", "t", false},    {"mailto:", "t", false},
            {"ZedovAR-", "t", false},   {"http:// ", "t", true},
            {"http://a.b", "  ", true}, {"http://c.d", " mine ", true},
        };
        m->view.CurrentEntryID.clear();
        for (const auto &row : rows) {
            // Taken anew for each row, as the refusals before it have raised the count.
            const int shown = vcl::MessageBox::shownCount();
            const QString link = QString::fromLatin1(row.link);
            const QString text = QString::fromLatin1(row.text);
            TAddToFavoritesFrm dialog;
            dialog.show();
            dialog.linkButtonEdit->setText(link);
            dialog.titleTextEdit->setText(text);
            dialog.okButton->click();
            QVERIFY2(dialog.isVisible() == !row.stored, row.link);
            // Exactly the refused links bring up a warning; a stored one closes the dialog without
            // a word.
            QVERIFY2((vcl::MessageBox::shownCount() > shown) == !row.stored, row.link);
            if (!row.stored) {
                QCOMPARE(vcl::MessageBox::lastText(), InvalidLink);
                continue;
            }
            // A text of blanks gives way to the link, while " mine " keeps the blanks around it.
            const QString title = text.trimmed().isEmpty() ? link : text;
            QCOMPARE(m->scalar(QStringLiteral("select TITLE from FAVORITES where OWNER_ID = 0 and USER_ID = 2 and LINK "
                                              "= '%1'")
                                   .arg(link))
                         .toString(),
                     title);
        }
        // The three stored links follow Ben's 9 at the top level. Unbroken numbers show that the
        // refused attempts left no rows.
        QCOMPARE(
            m->column(QStringLiteral("select SORT_NO from FAVORITES where OWNER_ID = 0 and USER_ID = 2 and SORT_NO > "
                                     "9 order by SORT_NO")),
            (QList<int>{10, 11, 12}));
    }

    // The chosen folder receives the link; a folder made and then Cancel stays.
    void addIntoFolder()
    {
        m->view.CurrentEntryID = QStringLiteral("11");
        TAddToFavoritesFrm dialog;
        dialog.show();
        // 210 lies inside Home, so the new folder goes two levels down.
        dialog.favoritesTree->setCurrentItem(FindFavoritesNode(dialog.favoritesTree, 210));
        dialog.newFolderButton->click();
        const qint64 created = FavoriteId(dialog.favoritesTree->currentItem());
        QCOMPARE(m->scalar(QStringLiteral("select OWNER_ID from FAVORITES where ID = %1").arg(created)).toInt(), 210);
        dialog.cancelButton->click();
        QVERIFY(!dialog.isVisible());
        // Cancel gives up the link only; the folder was stored the moment it was made.
        QCOMPARE(count(QStringLiteral("ID = %1").arg(created)), 1);
        TAddToFavoritesFrm second;
        second.show();
        second.favoritesTree->setCurrentItem(FindFavoritesNode(second.favoritesTree, 200));
        second.okButton->click();
        // Home also holds folder 210, so the type is needed to pick out the new link.
        QCOMPARE(
            m->scalar(QStringLiteral("select LINK from FAVORITES where OWNER_ID = 200 and \"TYPE\" = 1")).toString(),
            QStringLiteral("ZedovAR-11"));
    }

private:
    // Writes a row past the store, for either user and with a free choice of ID and sort number.
    // Quotes in the title are doubled, "Ben's" becoming "Ben''s"; the link is put in as it is and
    // must have none. Title and link are filled in by one call, so a "%6" within a title would not
    // be taken for the link's place.
    void row(int id, int owner, int sortNo, int type, const char *title, int user, const char *link = nullptr)
    {
        m->exec(QStringLiteral("insert into FAVORITES (ID, OWNER_ID, SORT_NO, \"TYPE\", TITLE, LINK, USER_ID) values "
                               "(%1, %2, %3, %4, '%5', %6, %7)")
                    .arg(id)
                    .arg(owner)
                    .arg(sortNo)
                    .arg(type)
                    .arg(QString::fromUtf8(title).replace(QLatin1Char('\''), QStringLiteral("''")),
                         link ? QStringLiteral("'%1'").arg(QLatin1String(link)) : QStringLiteral("null"))
                    .arg(user));
    }
    // Statements of that kind on the rows matching the condition fail.
    void blockWhere(const QString &kind, const QString &condition)
    {
        // The exception has to exist before the trigger that raises it. Both have fixed names, so
        // a test can call this only once; they lie in the test's own database and go with it.
        m->exec(QStringLiteral("create exception E_BLOCKED 'blocked'"));
        m->exec(QStringLiteral("create trigger FAVORITES_BLOCKED for FAVORITES before %1 as begin if (%2) then "
                               "exception E_BLOCKED; end")
                    .arg(kind, condition));
    }
    // Counts the rows of both users unless the condition names one.
    int count(const QString &condition)
    {
        return m->scalar(QStringLiteral("select count(*) from FAVORITES where ") + condition).toInt();
    }
    // Reads the table and not the tree; 0 is the top level.
    int ownerOf(int id)
    {
        return m->scalar(QStringLiteral("select OWNER_ID from FAVORITES where ID = %1").arg(id)).toInt();
    }
    int sortNoOf(int id)
    {
        return m->scalar(QStringLiteral("select SORT_NO from FAVORITES where ID = %1").arg(id)).toInt();
    }
    // Puts the rows into one string in the order of their IDs, "400/0/9/Ben's 401/100/7/ben's
    // link" after init(), so that one comparison finds a change in any of these columns.
    QString benRows()
    {
        QStringList rows;
        for (const int id : m->column(QStringLiteral("select ID from FAVORITES where USER_ID = 3 order by ID")))
            rows.append(
                QStringLiteral("%1/%2/%3/%4")
                    .arg(id)
                    .arg(ownerOf(id))
                    .arg(sortNoOf(id))
                    .arg(m->scalar(QStringLiteral("select TITLE from FAVORITES where ID = %1").arg(id)).toString()));
        return rows.join(QLatin1Char(' '));
    }
    void openOrganize()
    {
        // A second call builds the new window before it releases the old one. Nodes taken from the
        // former tree are invalid afterwards and have to be fetched again with node().
        organize = std::make_unique<TOrganizeFavoritesFrm>();
        organize->show();
        QVERIFY(QTest::qWaitForWindowExposed(organize.get()));
        // Run once by hand, so the buttons and the link label match the focused node before a test
        // looks at them.
        organize->dxTreeFavoritesFocusedNodeChanged();
    }
    // Needs an open Organize window. 0 gives the root, which has no row in the table; an ID that
    // is not in the tree gives null, which the deletion test uses as its sign.
    QTreeWidgetItem *node(int id)
    {
        return id == 0 ? FavoritesRoot(organize->favoritesTree) : FindFavoritesNode(organize->favoritesTree, id);
    }

    // The text of the last warning of this test; empty when none came.
    QString message() const
    {
        return vcl::MessageBox::shownCount() > shownBefore ? vcl::MessageBox::lastText() : QString();
    }

    std::unique_ptr<RecordsTestEnv> m;
    // Declared after the environment and therefore destroyed before it, the same order that
    // cleanup() keeps.
    std::unique_ptr<TOrganizeFavoritesFrm> organize;
    int shownBefore = 0;
};

QTEST_MAIN(TestFavorites)
#include "tst_favorites.moc"
