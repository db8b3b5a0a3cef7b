/*
 * Checks the command tables and the tree that CommandTree builds from them for server and local
 * diaries. The tree is a flat vector whose nodes name their parent by index, and the helpers find
 * nodes by walking down from the top level, whose parent is -1. The other tests look at the tables
 * themselves: unique names and shortcuts, lookup by button name, and the exact flags and windows
 * of a few commands.
 */
#include "settings/CommandTable.h"

#include <QSet>
#include <QStringList>
#include <QTest>

using namespace settings;

namespace {

// A node's index points into one of two tables, and isCategory decides which, so the same number
// can stand for a category or a command.
QString nodeTitle(const CommandNode &node)
{
    return QString::fromUtf8(node.isCategory ? CommandCategories()[size_t(node.index)].title
                                             : Commands()[size_t(node.index)].title);
}

// The titles of a node's children, in tree order.
QStringList childTitles(const std::vector<CommandNode> &nodes, int parent)
{
    QStringList titles;
    for (const CommandNode &node : nodes)
        if (node.parentNode == parent)
            titles << nodeTitle(node);
    return titles;
}

// A miss returns -1, which is also the parent of the top level. A failed lookup used as the next
// parent would therefore search the top level again.
int nodeOf(const std::vector<CommandNode> &nodes, int parent, const char *title)
{
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].parentNode == parent && nodeTitle(nodes[i]) == QLatin1String(title))
            return int(i);
    return -1;
}

} // namespace

class TestCommandTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void treeOfDiaryKind_data()
    {
        QTest::addColumn<bool>("serverDiary");
        QTest::addColumn<int>("nodes");
        QTest::addColumn<int>("categories");
        // The server tree holds both tables in full: 25 categories and 152 commands make 177
        // nodes. The local tree lacks one category and five commands, which gives 24 + 147 = 171.
        QTest::newRow("server") << true << 177 << 25;
        QTest::newRow("local") << false << 171 << 24;
    }
    void treeOfDiaryKind()
    {
        QFETCH(bool, serverDiary);
        QFETCH(int, nodes);
        QFETCH(int, categories);
        QCOMPARE(CommandCategories().size(), size_t(25));
        QCOMPARE(Commands().size(), size_t(152));
        const std::vector<CommandNode> tree = CommandTree(serverDiary);
        QCOMPARE(int(tree.size()), nodes);
        QCOMPARE(int(std::count_if(tree.begin(), tree.end(), [](const CommandNode &n) { return n.isCategory; })),
                 categories);
        // Each parent must come before its children, so one forward pass can build a menu or list.
        // A node without a parent must be a category.
        for (size_t i = 0; i < tree.size(); ++i)
            QVERIFY2(tree[i].parentNode < int(i) && (tree[i].parentNode >= 0 || tree[i].isCategory),
                     qPrintable(nodeTitle(tree[i])));
        QStringList serverOnly;
        for (const CommandNode &node : tree)
            if (!node.isCategory && (Commands()[size_t(node.index)].flags & ServerOnly))
                serverOnly << QString::fromUtf8(Commands()[size_t(node.index)].name);
        // Together with the node count this shows that the five commands flagged ServerOnly are
        // the ones missing from a local tree.
        QCOMPARE(serverOnly.size(), serverDiary ? 5 : 0);

        const int general = nodeOf(tree, -1, "General");
        const int file = nodeOf(tree, general, "File");
        QStringList expected = {"Find Record",
                                "Attachments Manager",
                                "Database Manager",
                                "Users Manager",
                                "Backup",
                                "Restore",
                                "Import",
                                "Export",
                                "Dropbox",
                                "Page Setup",
                                "Print Preview",
                                "Print",
                                "Minimize to system tray",
                                "Exit"};
        // Removing the one title keeps the order of the others, so the local tree must show the
        // same sequence with a gap closed.
        if (!serverDiary)
            expected.removeAll(QStringLiteral("Users Manager"));
        QCOMPARE(childTitles(tree, file), expected);
        QCOMPARE(childTitles(tree, -1), QStringList({"General", "Text Editor"}));
        const int records = nodeOf(tree, general, "Records");
        // The lookup by title gives -1 in a local tree, so "Access" must be there exactly for a
        // server diary.
        QCOMPARE(nodeOf(tree, records, "Access") >= 0, serverDiary);
        QCOMPARE(childTitles(tree, nodeOf(tree, records, "Sort By")),
                 QStringList({"Title", "Date", "Manual Sorting", "Ascending Order", "Descending Order"}));
        const int table = nodeOf(tree, nodeOf(tree, -1, "Text Editor"), "Table");
        QCOMPARE(childTitles(tree, table),
                 QStringList({"Insert Table", "Insert", "Delete", "Merge Cells", "Split Cells", "Vertical Aligment",
                              "Cell Borders", "Cell Color", "Show Grid Lines", "Table Properties"}));
    }

    void namesAndDefaultsAreUnique()
    {
        QSet<QString> names;
        QSet<QString> defaults;
        for (const CommandEntry &command : Commands()) {
            const QString name = QString::fromUtf8(command.name);
            QVERIFY2(!names.contains(name), qPrintable(name));
            names.insert(name);
            const QString shortcut = QString::fromUtf8(command.defaultShortcut);
            // An empty default means no shortcut and may occur often, so it stays out of the
            // uniqueness check. Of the 152 commands 50 have a default and 102 have none.
            if (shortcut.isEmpty())
                continue;
            QVERIFY2(!defaults.contains(shortcut), qPrintable(shortcut));
            defaults.insert(shortcut);
        }
        QCOMPARE(defaults.size(), 50);
    }

    void commandsByButtonName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shortcut");
        QTest::newRow("small") << "dxBarButtonFindRecord"
                               << "Find Record"
                               << "Ctrl+Alt+F";
        // The name of the large button must lead to the same command as the small one, with its
        // title and shortcut.
        QTest::newRow("large twin") << "dxBarLargeButtonBold"
                                    << "Bold"
                                    << "Ctrl+B";
        QTest::newRow("spelled as the buttons") << "dxBarButtonAligmentTop"
                                                << "Align Top"
                                                << "";
        QTest::newRow("unknown") << "dxBarButtonNothing"
                                 << ""
                                 << "";
    }
    void commandsByButtonName()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, shortcut);
        const CommandEntry *command = FindCommand(name.toUtf8().constData());
        // An unknown name gives a null pointer, which is compared as an empty string. The
        // "unknown" row thus needs no test of its own.
        QCOMPARE(command ? QString::fromUtf8(command->title) : QString(), title);
        QCOMPARE(command ? QString::fromUtf8(command->defaultShortcut) : QString(), shortcut);
    }

    void titleSplicesAndWindows()
    {
        // The flags are compared as a whole, so any additional flag on these commands fails the
        // test too. The windows below are compared in the same way.
        QCOMPARE(FindCommand("dxBarButtonEmptyDeleted")->flags, unsigned(SpliceDeletedItems));
        QCOMPARE(FindCommand("dxBarButtonHomepage")->flags, unsigned(SpliceProductName));
        QCOMPARE(FindCommand("dxBarButtonAbout")->flags, unsigned(SpliceProductName));
        QCOMPARE(FindCommand("dxBarButtonClose")->windows,
                 unsigned(InMain | InReport | InPagePreview | InTemplateEditor | InSticker));
        QCOMPARE(FindCommand("dxBarButtonCopy")->windows, unsigned(InMain | InReport | InTemplateEditor | InEntryLink));
        QCOMPARE(FindCommand("dxBarButtonSaveAs")->windows, unsigned(InReport));
        QCOMPARE(FindCommand("dxBarButtonSaveTemplate")->windows, unsigned(InMain));
    }
};

QTEST_GUILESS_MAIN(TestCommandTable)
#include "tst_commandtable.moc"
