/*
 * Runs the entry link pass over a diary of 2500 copied rows and checks the stored documents one by
 * one afterwards. KindOf() decides from the old ID what a row holds, and both the insert and the
 * check derive the document from it with StoredDocument(), so the expected content is computed and
 * not kept. Rows that cannot be written are reported and do not stop the pass, whereas a document
 * that cannot be read ends it with an exception. In both cases the write transaction must be
 * closed afterwards.
 */
#include "../../database/tests/DiaryTestEnv.h"

#include "database/Databases.h"
#include "exchange/EntryLinks.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/Error.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/RichDocument.h"
#include "platform/vcl/Application.h"

#include <QProgressBar>
#include <QTest>

using richtext::Item;
using richtext::NativeStream;
using richtext::RichDocument;

namespace {

constexpr int RowCount = 2500;
// Smaller than RowCount on purpose of the checks: old and new IDs overlap from 1001 to 2500. A
// link mapped twice would show, as 1200 becomes 2200, which is itself an old ID and would turn
// into 3200.
constexpr int NewIdOffset = 1000;

enum class RowKind { Folder, NoDocument, NoEntryLink, Linking };

// Old IDs 1..2500 were copied to 1001..3500. Every 250th row is a folder
// (holding a document with links all the same), the next an entry without
// document, the next an entry whose document has no entry link.
RowKind KindOf(int oldId)
{
    // For example, old ID 2 has no entry link and becomes row 1002, while old IDs 510 and 2400
    // leave 10 and 150 and so are linking rows, stored as 1510 and 3400.
    switch (oldId % 250) {
    case 0:
        return RowKind::Folder;
    case 1:
        return RowKind::NoDocument;
    case 2:
        return RowKind::NoEntryLink;
    default:
        return RowKind::Linking;
    }
}

int NextOldId(int oldId)
{
    // Wraps around at the end, 2500 giving 1, so every link made from it points at a copied row.
    return oldId % RowCount + 1;
}

QByteArray Document(const QStringList &tags)
{
    // Starts with an item of plain text, which Tags() leaves out, followed by one link item for
    // each tag.
    RichDocument document(richtext::StyleSheet::standard());
    document.addText(QStringLiteral("Some text"));
    for (const QString &tag : tags)
        document.addText(QStringLiteral("link"), 4, 0, false, tag);
    return NativeStream::save(document);
}

QByteArray StoredDocument(int oldId)
{
    switch (KindOf(oldId)) {
    case RowKind::NoDocument:
        // An empty array stands for no document; insertRows() stores it as NULL.
        return {};
    case RowKind::NoEntryLink:
        // The prefix in lower case does not count as an entry link, although it looks like one.
        return Document({QStringLiteral("zedovar-5")});
    default:
        // One link has a target in the map, the other points at 9999, which was not copied, so a
        // single document covers a mapped and a removed link. Folders get this document too.
        return Document({QStringLiteral("ZedovAR-%1").arg(NextOldId(oldId)), QStringLiteral("ZedovAR-9999")});
    }
}

QStringList Tags(const QByteArray &stream)
{
    QStringList tags;
    // A removed link keeps its item but has an empty tag, so it still takes its place in the list.
    for (const Item &item : NativeStream::load(stream).items().mid(1))
        tags.append(item.tag);
    return tags;
}

} // namespace

// The link pass over a real diary, as the copies between diaries run it.
class tst_entrylinkpass : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<DiaryTestEnv>();
        const QString path = m_env->path(QStringLiteral("receiving.qlrn"));
        QVERIFY(m_env->dm->CreateDatabase(QString(), QString(), path, false));
        // The pass works on the data module's own connection, so the new file is opened there and
        // not on one local to the test.
        connection().diary.open(connection().LocalParams(path));
    }

    void cleanup() { m_env.reset(); }

    void passOverTheCopiedRecords()
    {
        IdMap map;
        insertRows(map);
        // Writes of these rows fail; 1002 holds no entry link and is never written.
        Exec(connection().diary,
             QStringLiteral("create trigger REFUSE_SOME for DIARY before update as begin "
                            "if (new.ID in (1002, 1510, 3400)) then new.SORT_NO = 1 / 0; end"));

        QProgressBar bar;
        // Twice as long as the pass needs, so the final value shows the number of steps taken and
        // is not capped by the end of the range.
        bar.setRange(0, 2 * RowCount);
        const QList<EntryLinkFailure> failures = RemapDatabaseEntryLinks(diary(), &bar, map);

        // One step for each row, including folders, rows without a document and the two that could
        // not be written.
        QCOMPARE(bar.value(), RowCount);
        // The refused updates must not leave the write transaction open behind them.
        QVERIFY(!connection().diaryTransaction.isActive());
        QCOMPARE(failures.size(), 2);
        QList<int> failedIds;
        for (const EntryLinkFailure &failure : failures) {
            failedIds.append(failure.id);
            QCOMPARE(failure.title, QStringLiteral("Entry %1").arg(failure.id));
            QVERIFY2(failure.message.contains(QLatin1String("divide"), Qt::CaseInsensitive),
                     qPrintable(failure.message));
        }
        // The order in which the failures are reported is not part of the check, so the IDs are
        // sorted first.
        std::sort(failedIds.begin(), failedIds.end());
        QCOMPARE(failedIds, (QList<int>{1510, 3400}));

        fb::Statement rows(connection().readTransaction,
                           QStringLiteral("select ID, DIARY_DATA from DIARY where ID > 0 order by ID"));
        rows.open();
        int seen = 0;
        while (rows.next()) {
            const int id = rows.value(0).toInt();
            const int oldId = id - NewIdOffset;
            const QByteArray stored = rows.value(1).toByteArray();
            const QByteArray where = "row " + QByteArray::number(id);
            ++seen;
            if (KindOf(oldId) != RowKind::Linking || failedIds.contains(id)) {
                // Compared byte for byte: these rows must not even be saved again with equal
                // content. Folders keep their old links, and a refused update leaves the old
                // document.
                QVERIFY2(stored == StoredDocument(oldId), where.constData());
                continue;
            }
            // Row 1003, for example, is old ID 3 with a link to 4, so its tags must be
            // ZedovAR-1004 and an empty one for the removed 9999.
            const QStringList expected = {QStringLiteral("ZedovAR-%1").arg(NextOldId(oldId) + NewIdOffset), QString()};
            QVERIFY2(Tags(stored) == expected, QByteArray(where + ": " + Tags(stored).join(u',').toUtf8()));
        }
        // Guards the loop above, which would pass without a single check if the query returned no
        // rows.
        QCOMPARE(seen, RowCount);
    }

    void emptyMapReadsNothing()
    {
        // Counts the progress calls through the overload that takes a callable. With nothing to
        // map there must be none.
        int steps = 0;
        QVERIFY(RemapDatabaseEntryLinks(
                    diary(), [&] { ++steps; }, IdMap())
                    .isEmpty());
        QCOMPARE(steps, 0);
    }

    void unreadableDocumentEndsThePass()
    {
        Exec(connection().diary,
             QStringLiteral("insert into DIARY (ID, OWNER_ID, \"TYPE\", TITLE, DIARY_DATA) "
                            "values (7, 0, 1, 'Damaged', x'0102030405')"));
        IdMap map;
        // The map needs an entry for row 7, because an empty map would end the pass before the
        // damaged document is looked at.
        map.Add(QStringLiteral("3"), 7);
        // Unlike a refused write, this error is not gathered in the failure list but leaves the
        // pass. The progress callable is empty here, which must be allowed.
        QVERIFY_THROWS_EXCEPTION(richtext::FormatError, RemapDatabaseEntryLinks(diary(), EntryLinkProgress(), map));
        QVERIFY(!connection().diaryTransaction.isActive());
    }

private:
    DiaryConnection &connection() { return m_env->dm->connection; }
    // Reading and writing go through separate transactions, so the pass can end a write while its
    // query is still being read.
    EntryLinkDiary diary() { return {connection().readTransaction, connection().diaryTransaction}; }

    // All rows in one transaction, noted in the map in copy order.
    void insertRows(IdMap &map)
    {
        fb::Transaction write(connection().diary, fb::TransactionKind::Snapshot);
        fb::Statement insert(write,
                             QStringLiteral("insert into DIARY (ID, OWNER_ID, \"TYPE\", TITLE, DIARY_DATA) "
                                            "values (:ID, 0, :TYPE, :TITLE, :DIARY_DATA)"));
        write.start();
        for (int oldId = 1; oldId <= RowCount; ++oldId) {
            const int id = oldId + NewIdOffset;
            insert.setParam(QStringLiteral("ID"), id);
            // Type 0 marks a folder and 1 an entry.
            insert.setParam(QStringLiteral("TYPE"), KindOf(oldId) == RowKind::Folder ? 0 : 1);
            insert.setParam(QStringLiteral("TITLE"), QStringLiteral("Entry %1").arg(id));
            const QByteArray document = StoredDocument(oldId);
            // The statement is used again for every row, so the parameter must be set in both
            // branches; otherwise the document of the previous row would remain in it.
            if (document.isEmpty())
                insert.setNull(QStringLiteral("DIARY_DATA"));
            else
                insert.setParam(QStringLiteral("DIARY_DATA"), document);
            insert.execute();
            // The key is the old ID as text, the form in which it stands in a link's tag.
            map.Add(QString::number(oldId), id);
        }
        write.commit();
    }

    std::unique_ptr<DiaryTestEnv> m_env;
};

// The progress bar is a widget, so an application object has to exist before the tests run.
int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    tst_entrylinkpass test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_entrylinkpass.moc"
