// The main window's Database drop-down, the refusal to change the diary
// while other windows are open, and the warning for a diary that another
// process holds.

#include "DiaryTestEnv.h"

#include "database/DatabaseHost.h"
#include "database/Databases.h"
#include "mainwindow/MainForm.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"

#include <QAction>
#include <QFile>
#include <QFontMetrics>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>

namespace {

// A main window with the Find window open: the data module only asks it.
class HostWithFindWindow final : public TDatabaseHost
{
public:
    // The data module under test must not depend on finding a control, so a null result is enough
    // here.
    [[nodiscard]] QObject *FindControl(const QString &) const override { return nullptr; }
    void SetDataReadOnly(bool) override {}
    void LoadDiaryTree(const QString &) override {}
    void ReloadDiaryTree() override {}
    void SetFilterByCategoryDown(bool) override {}
    // Returning true reports that other windows were open and raised, which is what makes
    // CheckOtherWindowsClosed() refuse. The counter shows how often the host was asked.
    bool RaiseFindAndAttachmentsWindows() override
    {
        ++raised;
        // The flag is copied during the call because it is down again once the message is closed.
        // A later look could not tell whether the windows were asked before or after the warning
        // appeared.
        messageShowingWhileAsked = vcl::MessageShowing;
        return true;
    }
    int raised = 0;
    bool messageShowingWhileAsked = false;
};

// Compared word for word with the last message box text, so a change of wording in the program has
// to be made here too.
const QString CloseWindowsWarning = QStringLiteral("Before continuing, please close all Quillora windows except the "
                                                   "main window.");

} // namespace

// Each test starts with a fresh environment, a real main window as host and one open local diary,
// which is entry 0 of DatabaseList. The menu tests rely on that position, because the items carry
// list indexes.
class tst_DatabaseMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Queued answers are shared by all tests in the process. One left over from an earlier
        // test would answer the wrong box.
        vcl::MessageBox::clearNextAnswer();
        m_env = std::make_unique<DiaryTestEnv>();
        m_window = std::make_unique<TMainFrm>();
        TDatabasesDM &dm = *m_env->dm;
        // The host is set before the diary is opened, so that the window is the one told about the
        // open.
        dm.Host = m_window.get();
        m_open = addLocal(QStringLiteral("Local"), QStringLiteral("open.qlrn"), true);
        dm.OpenDatabase(m_open, true, true, false);
        QVERIFY(dm.IsActiveDatabase(m_open));
    }

    void cleanup()
    {
        // The data module keeps a plain pointer to the window, so it is cleared before the window
        // goes. The environment is destroyed last because it owns the data module.
        m_env->dm->Host = nullptr;
        m_window.reset();
        m_env.reset();
    }

    // One check item per diary that can be opened: local files that exist
    // and every server diary, in list order, the open one pressed.
    void itemsOfTheKnownDiaries()
    {
        TDatabasesDM &dm = *m_env->dm;
        // This entry takes list index 1 but has no file on disk, so it gets no item. The gap shows
        // up in the indexes checked below.
        addLocal(QStringLiteral("Local"), QStringLiteral("gone.qlrn"), false);
        auto *server = new TDatabaseObject;
        server->Protocol = QStringLiteral("TCPIP");
        server->Server = QStringLiteral("diaryhost");
        const QString serverPath = QStringLiteral("/srv/firebird/diaries/of/the/whole/family/and/friends/shared.qlrn");
        server->Database = serverPath;
        dm.DatabaseList.append(server);
        // An entry with an empty protocol is expected to be treated as a local file, so it gets an
        // item at index 3.
        TDatabaseObject *unnamed = addLocal(QString(), QStringLiteral("no protocol.qlrn"), true);

        QMenu *menu = m_window->dxBarPopupMenuDatabase;
        // The menu is filled when it is about to show. Filling it twice must still give three
        // items, not six.
        for (int opening = 0; opening < 2; ++opening)
            Q_EMIT menu->aboutToShow();
        QList<QAction *> items;
        for (QAction *action : menu->actions())
            if (action->isCheckable())
                items << action;
        QCOMPARE(items.size(), 3);
        // The item's data is the position in DatabaseList, not in the menu: 0 for the open diary,
        // 2 for the server and 3 for the entry without a protocol, with the missing file at 1
        // skipped.
        QCOMPARE(items.at(0)->data().toInt(), 0);
        QCOMPARE(items.at(1)->data().toInt(), 2);
        QCOMPARE(items.at(2)->data().toInt(), 3);
        QVERIFY(items.at(0)->isChecked());
        QVERIFY(!items.at(1)->isChecked() && !items.at(2)->isChecked());
        QCOMPARE(items.at(1)->toolTip(), serverPath);
        QCOMPARE(items.at(0)->toolTip(), m_open->Database);
        QCOMPARE(items.at(0)->property("imageIndex").toInt(), 103);
        QCOMPARE(items.at(1)->property("imageIndex").toInt(), 104);

        // Widths depend on the font, so the caption is measured with the menu's own font and not
        // with a fixed text length.
        const QFontMetrics metrics(menu->font());
        const QString caption = items.at(1)->text();
        // The long path is shortened in its middle: host, leading slash and file name stay, and
        // dots stand for the folders dropped to stay within 250 pixels.
        QVERIFY2(caption.startsWith(QLatin1String("diaryhost:/")), qPrintable(caption));
        QVERIFY2(caption.endsWith(QLatin1String("/shared.qlrn")), qPrintable(caption));
        QVERIFY2(caption.contains(QLatin1String("...")), qPrintable(caption));
        QVERIFY(metrics.horizontalAdvance(caption) <= 250);
        QCOMPARE(caption,
                 TDatabasesDM::FormatDatabaseMenuCaption(QStringLiteral("diaryhost"), serverPath, metrics, 250));
        // Without a server there is no host and colon in front, and a path that already fits is
        // left whole.
        QCOMPARE(TDatabasesDM::FormatDatabaseMenuCaption(QString(), QStringLiteral("/a/b.qlrn"), metrics, 250),
                 QStringLiteral("/a/b.qlrn"));
        for (QAction *item : items)
            QVERIFY(metrics.horizontalAdvance(item->text()) <= 250);

        // Choosing an item opens that diary; pressing the open one again changes nothing.
        items.at(2)->trigger();
        QVERIFY(dm.IsActiveDatabase(unnamed));
        // The menu is filled again after the change of diary, so the pressed item is looked up
        // anew instead of using the earlier pointers.
        Q_EMIT menu->aboutToShow();
        QAction *pressed = nullptr;
        for (QAction *action : menu->actions())
            if (action->isChecked())
                pressed = action;
        QVERIFY(pressed);
        QCOMPARE(pressed->data().toInt(), 3);
        // Triggering a checkable action normally flips its check mark. The item of the open diary
        // has to stay pressed all the same.
        pressed->trigger();
        QVERIFY(pressed->isChecked());
        QVERIFY(dm.IsActiveDatabase(unnamed));
    }

    // With the Find window or the attachments manager open, the diary
    // stays: a warning names the program and nothing is opened.
    void otherWindowsKeepTheDiary()
    {
        TDatabasesDM &dm = *m_env->dm;
        // The real main window has neither of the other windows open here, so the check passes
        // without a message.
        QVERIFY(dm.CheckOtherWindowsClosed());

        HostWithFindWindow host;
        dm.Host = &host;
        // The count runs on through the whole process, so only the difference from this value says
        // something about the next call.
        const int shown = vcl::MessageBox::shownCount();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(!dm.CheckOtherWindowsClosed());
        QCOMPARE(vcl::MessageBox::shownCount(), shown + 1);
        QCOMPARE(vcl::MessageBox::lastText(), CloseWindowsWarning);
        QVERIFY(!vcl::MessageShowing);
        QCOMPARE(host.raised, 1);

        // The file is a real diary that could be opened, so the refusal below can only come from
        // the open windows.
        const QString other = m_env->path(QStringLiteral("other.qlrn"));
        QVERIFY(dm.CreateDatabase(QString(), QString(), other, false));
        const qsizetype known = dm.DatabaseList.size();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        dm.OpenDatabaseFile(other);
        QCOMPARE(vcl::MessageBox::lastText(), CloseWindowsWarning);
        // An unchanged list length shows that the refused path was not even added to the known
        // diaries.
        QCOMPARE(dm.DatabaseList.size(), known);
        QVERIFY(dm.IsActiveDatabase(m_open));
        QVERIFY(!host.messageShowingWhileAsked);

        // While another message is up the path is refused before the windows are asked.
        vcl::MessageShowing = true;
        const int before = vcl::MessageBox::shownCount();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        dm.OpenDatabaseFile(other);
        vcl::MessageShowing = false;
        QCOMPARE(vcl::MessageBox::shownCount(), before + 1);
        QCOMPARE(vcl::MessageBox::lastText(), CloseWindowsWarning);
        // Two calls reached the host: the direct check and the first OpenDatabaseFile(). The third
        // attempt was refused on the message flag alone, so the count stays at 2.
        QCOMPARE(host.raised, 2);
        QVERIFY(dm.IsActiveDatabase(m_open));
        // The stub host lives on this function's stack, so the data module must stop pointing at
        // it before the function ends.
        dm.Host = m_window.get();
    }

    // The first two rows share io_error and the same opening words. Only the additional code in
    // the first tells a held diary from a missing file. The last row has the telling text without
    // that code and must come out as Other.
    void attachFailureCodes_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<qint64>>("codes");
        QTest::addColumn<int>("failure");
        QTest::newRow("held by another engine")
            << "I/O error during \"open\" operation\n-Database already opened with engine instance, incompatible with "
               "current"
            << QList<qint64>{fb::gds::io_error, 335545107} << int(AttachFailure::InUse);
        QTest::newRow("missing file") << "I/O error during \"open\" operation\n-No such file or directory"
                                      << QList<qint64>{fb::gds::io_error} << int(AttachFailure::NotFound);
        QTest::newRow("login refused") << "Your user name and password are not defined."
                                       << QList<qint64>{fb::gds::login} << int(AttachFailure::Login);
        QTest::newRow("English text alone decides nothing")
            << "Database already opened with engine instance" << QList<qint64>{335544321} << int(AttachFailure::Other);
    }

    void attachFailureCodes()
    {
        QFETCH(QString, message);
        QFETCH(QList<qint64>, codes);
        QFETCH(int, failure);
        QCOMPARE(int(ClassifyAttachError(fb::Error(message, codes))), failure);
    }

    // A second process on the same lock folder holds the diary: the open
    // warns that the local diary is in use and the diary that was open comes back.
    void diaryHeldByAnotherProcess()
    {
        const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
        // A missing tool fails the test instead of skipping it, so the check cannot drop out
        // unnoticed.
        if (isql.isEmpty())
            QFAIL("isql-fb is not installed (scripts/install-deps.sh installs it)");
        TDatabasesDM &dm = *m_env->dm;
        const QString held = m_env->path(QStringLiteral("held.qlrn"));
        QVERIFY(dm.CreateDatabase(QString(), QString(), held, false));

        // isql inherits FIREBIRD and FIREBIRD_LOCK, which the client set in this process.
        QProcess holder;
        // The engine's descriptors of the open diary (and their file locks)
        // must not live on in the holder.
        holder.setChildProcessModifier([] {
            // Descriptors 0 to 2 carry the pipes to isql and stay open. The rest are marked to
            // close at exec, and the call simply fails for numbers that are not in use.
            for (int fd = 3; fd < 4096; ++fd)
                ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        });
        holder.start(isql, {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), held});
        QVERIFY(holder.waitForStarted());
        // The answer to this query proves that isql is attached. Without waiting for it, the open
        // below could come first and succeed.
        holder.write("SELECT 'holding' FROM RDB$DATABASE;\n");
        QByteArray output;
        // Output may arrive in pieces, so it is collected until the word appears or nothing comes
        // for ten seconds.
        while (!output.contains("holding") && holder.waitForReadyRead(10000))
            output += holder.readAllStandardOutput();
        QVERIFY2(output.contains("holding"), QByteArray(output + holder.readAllStandardError()).constData());

        TDatabaseObject db;
        db.Protocol = QStringLiteral("Local");
        db.Database = held;
        const int shown = vcl::MessageBox::shownCount();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        dm.OpenDatabase(&db, true, true, false);
        QCOMPARE(vcl::MessageBox::shownCount(), shown + 1);
        QCOMPARE(vcl::MessageBox::lastText(),
                 QStringLiteral("Database is already opened by another user. Only one "
                                "user can access the local database at a time."));
        QVERIFY(dm.IsActiveDatabase(m_open));
        // End of input makes isql leave, which releases the diary before the environment is torn
        // down.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
    }

private:
    // Appends an entry for a file in the test folder and returns it, or returns null without
    // touching the list when the diary cannot be created. With create false the entry names a file
    // that does not exist. The list holds the plain pointer, so callers must not delete the entry
    // while it is listed.
    TDatabaseObject *addLocal(const QString &protocol, const QString &name, bool create)
    {
        const QString path = m_env->path(name);
        if (create && !m_env->dm->CreateDatabase(QString(), QString(), path, false))
            return nullptr;
        auto *db = new TDatabaseObject;
        db->Protocol = protocol;
        db->Database = path;
        m_env->dm->DatabaseList.append(db);
        return db;
    }

    std::unique_ptr<DiaryTestEnv> m_env;
    // Declared after the environment so that it is destroyed first even without cleanup().
    std::unique_ptr<TMainFrm> m_window;
    // Points at the entry in the data module's list and is not deleted here. init() sets it anew
    // for each test.
    TDatabaseObject *m_open = nullptr;
};

// The application object has to exist before any window is built, and it outlives the test object.
int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    tst_DatabaseMenu test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_databasemenu.moc"
