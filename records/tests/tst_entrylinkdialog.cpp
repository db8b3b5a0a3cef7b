// The Database Entry dialog on a real diary: its copy of the diary tree, the
// preview of the focused entry as the user may see it, and a rebuild of the
// main tree while it is open.

#include "RecordsTestEnv.h"

#include "editor/DatabaseEntryLinkForm.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/DocumentViewer.h"
#include "platform/richtext/NativeStream.h"
#include "platform/vcl/MessageBox.h"
#include "records/DiaryTree.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

QStringList childCaptions(const QTreeWidgetItem *item)
{
    QStringList captions;
    for (int i = 0; i < item->childCount(); ++i)
        captions.append(item->child(i)->text(0));
    return captions;
}

QStringList childCaptions(const TDiaryTreeNode *node)
{
    QStringList captions;
    for (int i = 0; i < node->Count(); ++i)
        captions.append(node->Item(i)->Caption);
    return captions;
}

} // namespace

class TestEntryLinkDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        vcl::MessageBox::clearNextAnswer();
        m = std::make_unique<RecordsTestEnv>();
        m->addUser(2, QStringLiteral("anna"));
        m->addUser(3, QStringLiteral("ben"));
        m->add({10, 0, 0, QStringLiteral("Notes")});
        m->add({20, 0, 0, QStringLiteral("Archive")});
        m->add({11, 0, 1, QStringLiteral("Trip"), {}, false, {}, {}, MarchDay(1)});
        m->add({12, 0, 1, QStringLiteral("Secret"), QStringLiteral("u3;\r\n"), false, {}, {}, MarchDay(3)});
        m->add({13, 0, 1, QStringLiteral("Mine"), QStringLiteral("u2;\r\n"), false, {}, {}, MarchDay(2)});
        m->add({14, 10, 1, QStringLiteral("Empty")});
        m->add({15, 10, 1, QStringLiteral("Broken")});
        m->add({16, 10, 1, QStringLiteral("Twelve"), QStringLiteral("u12;\r\n")});
        setDocument(11, QStringLiteral("Trip text"));
        setDocument(12, QStringLiteral("Secret text"));
        setDocument(13, QStringLiteral("Mine text"));
        setData(15, QByteArray("no document at all"));
        setDocument(16, QStringLiteral("Twelve text"));
        // The tree was shown before the rows were restricted: it holds them all.
        m->dm.rights.CanSeeAllUsersData = true;
        m->reload();
        m->actAsUser(2);
    }
    void cleanup()
    {
        vcl::MessageBox::clearNextAnswer();
        m.reset();
    }

    // The title and link follow every node but the root; only an entry the
    // user may see, with a readable document, shows it: rows for other users
    // only (also a user whose ID merely ends in the user's) show no data,
    // unless the user sees all users' data.
    void previewFollowsTheAccessList_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("seeAll");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("preview");
        QTest::newRow("public entry") << "Trip" << false << "ZedovAR-11"
                                      << "Trip text";
        QTest::newRow("the user's own") << "Mine" << false << "ZedovAR-13"
                                        << "Mine text";
        QTest::newRow("another user's") << "Secret" << false << "ZedovAR-12" << QString();
        QTest::newRow("user 12's") << "Twelve" << false << "ZedovAR-16" << QString();
        QTest::newRow("another user's, seeing all") << "Secret" << true << "ZedovAR-12"
                                                    << "Secret text";
        QTest::newRow("without a document") << "Empty" << false << "ZedovAR-14" << QString();
        QTest::newRow("unreadable document") << "Broken" << true << "ZedovAR-15" << QString();
        QTest::newRow("folder") << "Notes" << true << "ZedovAR-10" << QString();
        QTest::newRow("Deleted Items") << "Deleted Items" << true << "ZedovAR--1" << QString();
    }
    void previewFollowsTheAccessList()
    {
        QFETCH(QString, caption);
        QFETCH(bool, seeAll);
        QFETCH(QString, link);
        QFETCH(QString, preview);
        m->dm.rights.CanSeeAllUsersData = seeAll;
        TDatabaseEntryLinkFrm dialog;
        dialog.show();
        QCOMPARE(dialog.diaryTree->currentItem()->text(0), QStringLiteral("Diary"));
        QVERIFY(dialog.SelectedLink.isEmpty());
        QVERIFY(dialog.noDataPanel->isVisible());
        dialog.diaryTree->setCurrentItem(find(dialog, caption));
        QCOMPARE(dialog.titleTextEdit->text(), caption);
        QCOMPARE(dialog.SelectedLink, link);
        if (preview.isEmpty()) {
            QVERIFY(dialog.noDataPanel->isVisible());
            QVERIFY(!dialog.previewRichView->isVisible());
        } else {
            QVERIFY(!dialog.noDataPanel->isVisible());
            QCOMPARE(dialog.previewRichView->toPlainText(), preview);
        }
        // The record can be chosen whatever the preview shows.
        QString given;
        dialog.FavoriteLinkReceiver = [&given](const QString &title, const QString &entryLink) {
            given = title + QLatin1Char('|') + entryLink;
        };
        dialog.okButton->click();
        QCOMPARE(given, caption + QLatin1Char('|') + link);
    }

    // The copy has the main tree's nodes in the order the sort buttons give,
    // even where the main tree was not sorted again after they changed:
    // folders first, "Deleted Items" last, here by title, descending.
    void copyFollowsTheSortButtons()
    {
        const TDiaryTreeNode *root = m->view.dxTreeDiary->Root();
        const QStringList shown = childCaptions(root);
        QCOMPARE(shown, (QStringList{"Archive", "Notes", "Deleted Items", "Trip", "Mine", "Secret"}));
        for (const auto &[name, down] :
             {std::pair{"dxBarButtonFTitle", true}, std::pair{"dxBarButtonFDate", false},
              std::pair{"dxBarButtonFAscending", false}, std::pair{"dxBarButtonFDescending", true}})
            m->view.Command(QLatin1String(name))->setChecked(down);
        TDatabaseEntryLinkFrm dialog;
        QTreeWidgetItem *top = dialog.diaryTree->topLevelItem(0);
        QCOMPARE(dialog.diaryTree->topLevelItemCount(), 1);
        QCOMPARE(childCaptions(top), (QStringList{"Notes", "Archive", "Deleted Items", "Trip", "Secret", "Mine"}));
        QCOMPARE(childCaptions(find(dialog, QStringLiteral("Notes"))), (QStringList{"Twelve", "Empty", "Broken"}));
        // One level open: the root's children show, the folders stay closed.
        QVERIFY(top->isExpanded());
        QVERIFY(!find(dialog, QStringLiteral("Notes"))->isExpanded());
        QCOMPARE(childCaptions(root), shown);
    }

    // A rebuild of the main tree (as after another user's change) frees the
    // nodes the dialog was copied from; the dialog keeps its own copy, and
    // what it shows and hands over stays right.
    void treeRebuiltWhileOpen()
    {
        TDatabaseEntryLinkFrm dialog;
        dialog.show();
        dialog.diaryTree->setCurrentItem(find(dialog, QStringLiteral("Trip")));
        QCOMPARE(dialog.previewRichView->toPlainText(), QStringLiteral("Trip text"));

        m->exec(QStringLiteral("update Diary set Title = 'Renamed' where ID = 13"));
        m->dm.rights.CanSeeAllUsersData = true;
        m->reload();
        m->actAsUser(2);
        QCOMPARE(TreeNode(13)->Caption, QStringLiteral("Renamed"));

        dialog.diaryTree->setCurrentItem(find(dialog, QStringLiteral("Mine")));
        QCOMPARE(dialog.titleTextEdit->text(), QStringLiteral("Mine"));
        QCOMPARE(dialog.SelectedLink, QStringLiteral("ZedovAR-13"));
        QCOMPARE(dialog.previewRichView->toPlainText(), QStringLiteral("Mine text"));
        dialog.diaryTree->setCurrentItem(find(dialog, QStringLiteral("Twelve")));
        QCOMPARE(dialog.SelectedLink, QStringLiteral("ZedovAR-16"));
        QVERIFY(dialog.noDataPanel->isVisible());
        QString given;
        dialog.FavoriteLinkReceiver
            = [&given](const QString &title, const QString &link) { given = title + QLatin1Char('|') + link; };
        dialog.diaryTree->setCurrentItem(find(dialog, QStringLiteral("Mine")));
        dialog.okButton->click();
        QCOMPARE(given, QStringLiteral("Mine|ZedovAR-13"));
    }

    // Titles with bidirectional controls are shown isolated in the copy of
    // the tree; the title box and the receiver get the title as stored.
    void bidiTitlesShownIsolatedGivenAsStored()
    {
        const QString entry = QStringLiteral("Trip\u202Egnp.exe");
        const QString folder = QStringLiteral("a\u202Bb\u202Cc");
        const QChar fsi(0x2068);
        const QChar pdi(0x2069);
        m->add({17, 10, 1, entry, {}, false, {}, {}, MarchDay(4)});
        m->add({18, 0, 0, folder});
        m->dm.rights.CanSeeAllUsersData = true;
        m->reload();
        m->actAsUser(2);
        TDatabaseEntryLinkFrm dialog;
        dialog.show();
        QString given;
        dialog.FavoriteLinkReceiver
            = [&given](const QString &title, const QString &link) { given = title + QLatin1Char('|') + link; };
        const struct
        {
            QString shown;
            QString stored;
            const char *link;
        } rows[] = {{QStringLiteral("Trip"), QStringLiteral("Trip"), "ZedovAR-11"},
                    {fsi + QStringLiteral("abc") + pdi, folder, "ZedovAR-18"},
                    {fsi + QStringLiteral("Tripgnp.exe") + pdi, entry, "ZedovAR-17"}};
        for (const auto &row : rows) {
            QTreeWidgetItem *item = find(dialog, row.shown);
            QVERIFY2(item, row.link);
            dialog.diaryTree->setCurrentItem(item);
            QCOMPARE(dialog.titleTextEdit->text(), row.stored);
            QCOMPARE(dialog.SelectedLink, QLatin1String(row.link));
        }
        dialog.okButton->click();
        QCOMPARE(given, entry + QStringLiteral("|ZedovAR-17"));
    }

private:
    static QTreeWidgetItem *find(const TDatabaseEntryLinkFrm &dialog, const QString &caption)
    {
        QTreeWidgetItem *item = dialog.diaryTree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive).value(0);
        if (!item)
            qWarning("no node %s", qPrintable(caption));
        return item;
    }

    void setData(int id, const QByteArray &data)
    {
        fb::Transaction t(m->dm.connection.diary, fb::TransactionKind::Snapshot);
        t.start();
        fb::Statement update(t, QStringLiteral("update Diary set Diary_Data = :Data where ID = :ID"));
        update.setParam(QStringLiteral("Data"), data);
        update.setParam(QStringLiteral("ID"), id);
        update.execute();
        t.commit();
    }
    void setDocument(int id, const QString &text)
    {
        richtext::RichDocument document;
        document.addText(text);
        setData(id, richtext::NativeStream::save(document));
    }

    std::unique_ptr<RecordsTestEnv> m;
};

QTEST_MAIN(TestEntryLinkDialog)
#include "tst_entrylinkdialog.moc"
