/*
 * Clicks pictures in the folder grid of the popup form and checks what reaches the DIARY row.
 * init() connects the form's callbacks to the real queries and to m_node, which plays the focused
 * tree node, and pick() turns a grid cell into a mouse release. A successful pick changes both the
 * row and m_node; a refused or failed one changes neither. Each test also checks that the diary
 * transaction is no longer active.
 */
#include "DiaryTestEnv.h"

#include "database/Databases.h"
#include "database/FolderPicture.h"
#include "records/RecordQueries.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/widgets/DrawGrid.h"
#include "shell/PopupMenuControlsForm.h"

#include <QTest>

namespace {

// Has to equal the literal 5 in the SQL texts, which do not use this constant.
constexpr qint64 FolderId = 5;
// Joins four columns into one text so that a single comparison covers them. The coalesce calls
// matter because a null operand would make the whole concatenation null and hide changes in the
// other columns.
const char *const RowState = "select FIMAGE_INDEX || '|' || coalesce(MODIFIED, 'none') || '|' || "
                             "coalesce(MODIFIED_BY, -1) || '|' || iif(FIMAGE is null, 'no picture', 'picture') "
                             "from DIARY where ID = 5";

} // namespace

// The folder-picture pick of the shared folder panel against a real diary.
class TestFolderPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<DiaryTestEnv>();
        const QString path = m_env->path(QStringLiteral("pick.qlrn"));
        QVERIFY(m_env->dm->CreateDatabase(QString(), QString(), path, false));
        m_env->dm->connection.diary.open(m_env->dm->connection.LocalParams(path));
        // Differs from the 7 in the row's MODIFIED_BY, so a new stamp can be told from the old
        // one.
        m_env->dm->rights.CurrentUserID = QStringLiteral("3");
        Exec(m_env->dm->connection.diary,
             QStringLiteral("insert into DIARY (ID, OWNER_ID, \"TYPE\", TITLE, FIMAGE_INDEX, FIMAGE, MODIFIED, "
                            "MODIFIED_BY) values (5, 0, 0, 'Folder', 2, x'89504E47', '2020-01-02 03:04:05', 7)"));
        Exec(m_env->dm->connection.diary,
             QStringLiteral(
                 "insert into DIARY (ID, OWNER_ID, \"TYPE\", TITLE, FIMAGE_INDEX) values (6, 0, 0, 'Other', 2)"));
        m_form = std::make_unique<TPopupMenuControlsFrm>();
        TDatabasesDM *dm = m_env->dm;
        m_form->RecordExists = [](const QString &id) { return RecordExists(id); };
        m_form->SaveFolderImageIndex = [dm](qint64 id, int n) { SaveFolderImageIndex(*dm, id, n); };
        // Enough pictures for the highest number picked here, 42.
        m_form->TreeImages = [] { return QList<QPixmap>(48, QPixmap(20, 20)); };
        m_form->SetFocusedImageIndex = [this](int n) { m_node.ImageIndex = n; };
        m_form->FocusedFolderNode = [this] { return std::optional(m_node); };
        vcl::MessageBox::clearNextAnswer();
    }

    void cleanup()
    {
        // The form goes first: its save callback holds a plain pointer to the data module of
        // m_env.
        m_form.reset();
        m_env.reset();
    }

    void refusalsLeaveTheRowAlone_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("absoluteIndex");
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<int>("messages");
        // Each row differs in one point from a pick that would be saved: kind 1 instead of 0,
        // absolute index 0, the cell of the picture already set, or an ID without a row. The first
        // three are ignored silently; the last shows one message.
        QTest::newRow("entry focused") << FolderId << 1 << 4 << QPoint(3, 0) << 0;
        QTest::newRow("root focused") << FolderId << 0 << 0 << QPoint(3, 0) << 0;
        QTest::newRow("current picture") << FolderId << 0 << 4 << QPoint(1, 0) << 0;
        QTest::newRow("row deleted by another user") << qint64(99) << 0 << 4 << QPoint(3, 0) << 1;
    }
    void refusalsLeaveTheRowAlone()
    {
        QFETCH(qint64, id);
        QFETCH(int, kind);
        QFETCH(int, absoluteIndex);
        QFETCH(QPoint, cell);
        QFETCH(int, messages);
        m_node = {id, kind, 2, absoluteIndex};
        // Reads row 5 even when the node names the missing 99, so a write landing on the wrong row
        // would show.
        const QVariant before = Scalar(m_env->dm->connection.diary, QString::fromLatin1(RowState));
        const int shown = vcl::MessageBox::shownCount();
        if (messages)
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        pick(cell);
        QCOMPARE(vcl::MessageBox::shownCount(), shown + messages);
        QCOMPARE(Scalar(m_env->dm->connection.diary, QString::fromLatin1(RowState)), before);
        QCOMPARE(m_node.ImageIndex, 2);
        QVERIFY(!m_env->dm->connection.diaryTransaction.isActive());
    }

    void pickWritesPictureNumberAndStamp()
    {
        m_node = {FolderId, 0, 2, 4};
        // Pictures are numbered from 1 across seven columns: column 6 of row 5 gives 5 * 7 + 6 + 1
        // = 42. In the same way cell (1, 0) is picture 2, the current one in the refusal test.
        pick(QPoint(6, 5));
        QCOMPARE(m_node.ImageIndex, 42);
        fb::Connection &c = m_env->dm->connection.diary;
        QCOMPARE(Scalar(c, QStringLiteral("select FIMAGE_INDEX from DIARY where ID = 5")).toInt(), 42);
        // The row began with its own picture bytes; choosing a numbered picture clears them.
        QVERIFY(Scalar(c, QStringLiteral("select FIMAGE from DIARY where ID = 5")).isNull());
        QCOMPARE(Scalar(c, QStringLiteral("select MODIFIED_BY from DIARY where ID = 5")).toLongLong(), 3);
        QVERIFY(Scalar(c, QStringLiteral("select MODIFIED from DIARY where ID = 5")).toDateTime().date().year() > 2020);
        // The ID is bound: only the folder's own row changes.
        QCOMPARE(Scalar(c, QStringLiteral("select FIMAGE_INDEX from DIARY where ID = 6")).toInt(), 2);
        QVERIFY(!m_env->dm->connection.diaryTransaction.isActive());
    }

    void blockedRowWarnsAndRollsBack()
    {
        // Another user holds an uncommitted change of the row.
        fb::Connection other;
        other.open(m_env->dm->connection.LocalParams(m_env->path(QStringLiteral("pick.qlrn"))));
        // Stays open during the pick, so the form's update of the same row runs into a conflict.
        fb::Transaction holder(other, fb::TransactionKind::Snapshot);
        holder.start();
        fb::Statement lock(holder, QStringLiteral("update DIARY set TITLE = 'Mine' where ID = 5"));
        lock.execute();

        m_node = {FolderId, 0, 2, 4};
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        pick(QPoint(3, 0));
        QVERIFY(vcl::MessageBox::lastText().startsWith(QStringLiteral("Cannot save entry.")));
        QCOMPARE(m_node.ImageIndex, 2);
        QVERIFY(!m_env->dm->connection.diaryTransaction.isActive());
        holder.rollback();
        // The holder changed only the title, so the 2 shows that the form's own write was undone.
        QCOMPARE(
            Scalar(m_env->dm->connection.diary, QStringLiteral("select FIMAGE_INDEX from DIARY where ID = 5")).toInt(),
            2);
    }

private:
    void pick(const QPoint &cell)
    {
        widgets::DrawGrid *grid = m_form->FoldersDrawGrid;
        // Calls the handler directly; the centre of the cell keeps the point clear of the grid
        // lines.
        m_form->FoldersDrawGridMouseUp(grid, Qt::LeftButton, grid->CellRect(cell.x(), cell.y()).center());
    }

    std::unique_ptr<DiaryTestEnv> m_env;
    std::unique_ptr<TPopupMenuControlsFrm> m_form;
    TPopupMenuControlsFrm::FolderNode m_node;
};

int main(int argc, char **argv)
{
    // Created by hand instead of through QTEST_MAIN so that the application object is a
    // vcl::TApplication. It has to exist before any widget is made.
    vcl::TApplication app(argc, argv);
    TestFolderPicture test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_folderpicture.moc"
