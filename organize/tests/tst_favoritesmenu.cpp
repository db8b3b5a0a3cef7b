// The Favorites submenu of the main window: what it lists, that adding and
// organising rebuild it, and that a favourite opens its entry.

#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "editor/RichTextActions.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/WindowStyle.h"
#include "organize/AddToFavoritesForm.h"
#include "organize/Favorites.h"
#include "organize/OrganizeFavoritesForm.h"
#include "platform/vcl/MessageBox.h"
#include "records/TreeLoading.h"
#include "tests/support/RecordRows.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// The menu as text: "-" a separator, "[title: ...]" a folder with its items.
QString menuText(const QMenu *menu)
{
    QStringList items;
    for (const QAction *item : menu->actions()) {
        if (item->isSeparator())
            items.append(QStringLiteral("-"));
        else if (item->menu())
            items.append(QStringLiteral("[%1: %2]").arg(item->text(), menuText(item->menu())));
        else
            items.append(item->text());
    }
    // An empty menu joins to an empty string, so a folder without favourites reads "[Empty: ]".
    return items.join(QStringLiteral(", "));
}

// Searches depth first in menu order and returns the first exact match, or nullptr if there is
// none. A folder's own text is compared before its contents. The text must be given as the menu
// holds it, with a doubled "&" and any isolate characters.
QAction *findItem(const QMenu *menu, const QString &text)
{
    for (QAction *item : menu->actions()) {
        if (item->text() == text)
            return item;
        if (item->menu())
            if (QAction *inner = findItem(item->menu(), text))
                return inner;
    }
    return nullptr;
}

// The two commands that open the menu in every state. The separator comes only with the first
// favourite, so the tests append ", -, ..." to this text.
const QString Fixed = QStringLiteral("Add to Favorites..., Organize Favorites...");

} // namespace

class TestFavoritesMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Gives each test a new diary, with entry 11 open in a visible window. A check that fails here
    // keeps the test function from running.
    void init()
    {
        vcl::MessageBox::clearNextAnswer();
        env = std::make_unique<DiaryTestEnv>();
        actions = std::make_unique<TRichTextActionsDM>();
        window = std::make_unique<TMainFrm>();
        TDatabasesDM &dm = *env->dm;
        env->openNewDiary(QStringLiteral("favorites.qlrn"), window.get());
        QVERIFY(dm.connection.diary.isConnected());
        fb::Connection &db = dm.connection.diary;
        // Ids 11 and 12 are the two entries the tests move between; the links "ZedovAR-11" and
        // "ZedovAR-12" name them by these ids.
        InsertRecord(db, {10, 0, 0, QStringLiteral("Notes")});
        InsertRecord(db, {11, 10, 1, QStringLiteral("Trip")});
        InsertRecord(db, {12, 10, 1, QStringLiteral("Other")});
        // The rows went straight into the database, so the tree is loaded after them;
        // FindTreeNodeById below needs the nodes.
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("0"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("11")));
        QCOMPARE(window->CurrentEntryID, QStringLiteral("11"));
    }
    void cleanup()
    {
        vcl::MessageBox::clearNextAnswer();
        // The environment outlives the window here, so its data module lets go of the host before
        // the window is destroyed. The rest goes in reverse order of creation.
        env->dm->Host = nullptr;
        window.reset();
        actions.reset();
        env.reset();
    }

    // "Add to Favorites..." stores a link to the open entry; the menu lists
    // it, and choosing it selects that entry again.
    void addedFavoriteOpensTheEntry()
    {
        QCOMPARE(menuText(window->dxBarSubItemFavorites), Fixed);
        bool prefilled = false;
        // Queued before the trigger because the command returns only once the dialog is closed;
        // the timer fires in the dialog's own event loop. A QVERIFY in the lambda leaves just the
        // lambda, so the result is carried out in prefilled and checked again below.
        QTimer::singleShot(0, qApp, [&prefilled] {
            QVERIFY(AddToFavoritesFrm && AddToFavoritesFrm->isVisible());
            prefilled = AddToFavoritesFrm->titleTextEdit->text() == QLatin1String("Trip")
                && AddToFavoritesFrm->linkButtonEdit->text() == QLatin1String("ZedovAR-11");
            AddToFavoritesFrm->okButton->click();
        });
        window->Command(QStringLiteral("dxBarButtonAddToFavorites"))->trigger();
        QVERIFY(prefilled);
        QVERIFY(!AddToFavoritesFrm);
        // No rebuild is called here: the command itself has to refresh the menu.
        QCOMPARE(menuText(window->dxBarSubItemFavorites), Fixed + QStringLiteral(", -, Trip"));
        QAction *favorite = findItem(window->dxBarSubItemFavorites, QStringLiteral("Trip"));
        QCOMPARE(favorite->toolTip(), QStringLiteral("ZedovAR-11"));

        // Entry 11 is still selected from init(), so the test moves to 12 first; otherwise
        // triggering the favourite would change nothing that could be checked.
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("12")));
        QCOMPARE(window->CurrentEntryID, QStringLiteral("12"));
        favorite->trigger();
        QCOMPARE(window->CurrentEntryID, QStringLiteral("11"));
        QCOMPARE(window->dxTreeDiary->FocusedNode(), FindTreeNodeById(QStringLiteral("11")));
    }

    // Folders become submenus, only the user's rows show, in sort order, and
    // a rebuild replaces what the last one made.
    void menuMirrorsTheFavorites()
    {
        fb::Connection &db = env->dm->connection.diary;
        // TYPE 0 is a folder with a null link, TYPE 1 a link. The SORT_NO values 1, 2, 3 put First
        // before Folder and Empty, against the order of their ids. "Not mine" belongs to user 7
        // and has SORT_NO 0, so it would lead the list if rows were not filtered by user.
        const char *rows[] = {
            "(1, 0, 2, 0, 'Folder', null, 1)",         "(2, 1, 1, 1, 'Inside', 'ZedovAR-12', 1)",
            "(3, 0, 1, 1, 'First', 'http://a', 1)",    "(4, 0, 3, 0, 'Empty', null, 1)",
            "(5, 0, 0, 1, 'Not mine', 'http://b', 7)",
        };
        for (const char *row : rows)
            Exec(db,
                 QStringLiteral("insert into FAVORITES (ID, OWNER_ID, SORT_NO, \"TYPE\", TITLE, LINK, USER_ID) "
                                "values ")
                     + QLatin1String(row));
        window->RebuildFavoritesMenu();
        // The second call would double the separator and the favourites if old items were left in
        // place.
        window->RebuildFavoritesMenu();
        const QString expected = Fixed + QStringLiteral(", -, First, [Folder: Inside], [Empty: ]");
        QCOMPARE(menuText(window->dxBarSubItemFavorites), expected);
        findItem(window->dxBarSubItemFavorites, QStringLiteral("Inside"))->trigger();
        QCOMPARE(window->CurrentEntryID, QStringLiteral("12"));

        // The ribbon style rebuilds its own submenu; the classic one stays.
        Exec(db, QStringLiteral("delete from FAVORITES where ID = 3"));
        window->WindowBars->dxBarButtonRibbon->trigger();
        // The ribbon submenu is built after the delete and lacks First, while the classic one
        // still shows it from the last rebuild.
        QCOMPARE(menuText(window->dxBarSubItemFavoritesRibbon),
                 Fixed + QStringLiteral(", -, [Folder: Inside], [Empty: ]"));
        QCOMPARE(menuText(window->dxBarSubItemFavorites), expected);
        window->WindowBars->dxBarButtonStandard->trigger();
    }

    // A favourite's menu item and a folder's submenu show the title isolated
    // and a "&" of it as it is; choosing the item still opens its link.
    void menuShowsTitlesAsTheyAre()
    {
        fb::Connection &db = env->dm->connection.diary;
        // Row 1 holds a right-to-left override (U+202E), row 2 an embedding with its end mark
        // (U+202B, U+202C). Row 2 lies in folder 1. Row 4 is a plain title for comparison.
        const struct
        {
            int id;
            int owner;
            int type;
            QString title;
            const char *link;
        } rows[] = {
            {1, 0, 0, QStringLiteral("Trip\u202Egnp.exe"), nullptr},
            {2, 1, 1, QStringLiteral("a\u202Bb\u202Cc"), "ZedovAR-12"},
            {3, 0, 1, QStringLiteral("Tom & Jerry"), "http://a"},
            {4, 0, 1, QStringLiteral("Trip.png"), "ZedovAR-11"},
        };
        for (const auto &row : rows) {
            // Each row is committed in its own transaction, so all of them are stored before the
            // menu is rebuilt.
            fb::Transaction t(db, fb::TransactionKind::Snapshot);
            t.start();
            fb::Statement insert(t,
                                 QStringLiteral("insert into FAVORITES (ID, OWNER_ID, SORT_NO, \"TYPE\", TITLE, "
                                                "LINK, USER_ID) values (?, ?, ?, ?, ?, ?, 1)"));
            insert.setParam(0, row.id);
            insert.setParam(1, row.owner);
            insert.setParam(2, row.id);
            insert.setParam(3, row.type);
            insert.setParam(4, row.title);
            // An invalid QVariant binds as null, which is what a folder has for a link.
            insert.setParam(5, row.link ? QVariant(QString::fromLatin1(row.link)) : QVariant());
            insert.execute();
            t.commit();
        }
        window->RebuildFavoritesMenu();
        // First strong isolate and pop directional isolate, the pair that keeps a title's
        // direction from affecting the text around it.
        const QChar fsi(0x2068);
        const QChar pdi(0x2069);
        // Direction controls are dropped and such titles wrapped: "a", U+202B, "b", U+202C, "c"
        // becomes "abc" between the isolates. Titles without controls get no isolates. "&" is
        // doubled because Qt takes a single one in a menu text as a mnemonic mark.
        QCOMPARE(menuText(window->dxBarSubItemFavorites),
                 Fixed + QStringLiteral(", -, [%1Tripgnp.exe%2: %1abc%2], Tom && Jerry, Trip.png").arg(fsi, pdi));
        findItem(window->dxBarSubItemFavorites, fsi + QStringLiteral("abc") + pdi)->trigger();
        QCOMPARE(window->CurrentEntryID, QStringLiteral("12"));
        QCOMPARE(findItem(window->dxBarSubItemFavorites, QStringLiteral("Tom && Jerry"))->toolTip(),
                 QStringLiteral("http://a"));
        // The rows keep their titles.
        QCOMPARE(Scalar(db, QStringLiteral("select TITLE from FAVORITES where ID = 1")).toString(), rows[0].title);
    }

    // Closing the Organize dialog, also with Esc, rebuilds the menu.
    void organizeRebuildsOnClose()
    {
        QVERIFY(AddFavoritesLink(QStringLiteral("0"), QStringLiteral("Gone soon"), QStringLiteral("http://x")));
        QVERIFY(AddFavoritesLink(QStringLiteral("0"), QStringLiteral("Stays"), QStringLiteral("http://y")));
        // Sets the starting state by hand, so that the later change can come only from closing the
        // dialog.
        window->RebuildFavoritesMenu();
        QCOMPARE(menuText(window->dxBarSubItemFavorites), Fixed + QStringLiteral(", -, Gone soon, Stays"));
        // Runs inside the dialog's event loop, as in the add test. Child 0 is "Gone soon", the
        // first link added. Leaving with Esc shows that the rebuild does not depend on the dialog
        // being accepted.
        QTimer::singleShot(0, qApp, [] {
            QVERIFY(OrganizeFavoritesFrm);
            QTreeWidget *tree = OrganizeFavoritesFrm->favoritesTree;
            tree->setCurrentItem(FavoritesRoot(tree)->child(0));
            OrganizeFavoritesFrm->deleteButton->click();
            QTest::keyClick(OrganizeFavoritesFrm, Qt::Key_Escape);
        });
        window->Command(QStringLiteral("dxBarButtonOrganizeFavorites"))->trigger();
        QVERIFY(!OrganizeFavoritesFrm);
        QCOMPARE(menuText(window->dxBarSubItemFavorites), Fixed + QStringLiteral(", -, Stays"));
    }

private:
    // Members are destroyed in reverse order, so the window goes first and the environment last,
    // as in cleanup().
    std::unique_ptr<DiaryTestEnv> env;
    std::unique_ptr<TRichTextActionsDM> actions;
    std::unique_ptr<TMainFrm> window;
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestFavoritesMenu)
#include "tst_favoritesmenu.moc"
