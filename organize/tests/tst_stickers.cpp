// Entries shown as stickers in the main window: where a stored row places
// them, which rows go when a diary opens or an entry is deleted for good,
// what is stored when, and how the margins resize the window.

#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "editor/RichTextActions.h"
#include "mainwindow/MainForm.h"
#include "organize/StickerForm.h"
#include "organize/Stickers.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/DocumentViewer.h"
#include "platform/richtext/NativeStream.h"
#include "platform/widgets/DrawGrid.h"
#include "platform/widgets/DrawPanel.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "records/DiaryTree.h"
#include "records/DiaryTreeModel.h"
#include "records/PermanentDelete.h"
#include "records/TreeLoading.h"
#include "settings/ProgramOptions.h"
#include "shell/Drawing.h"
#include "tests/support/RecordRows.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTest>

namespace {

// A row of STICKERS as another session left it; an invalid value is NULL.
struct StoredSticker
{
    int user;
    int record;
    bool visible = true;
    QVariant color = {};
    QVariant left = {};
    QVariant top = {};
    QVariant width = {};
    QVariant height = {};
    QVariant transparency = {};
    QVariant onTop = {};
};

QString sqlValue(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("NULL");
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::number(value.toLongLong());
}

// The document of entry 11: a line of text, a picture and a table.
QByteArray richEntryData()
{
    richtext::RichDocument document(richtext::StyleSheet::standard());
    document.addText(QStringLiteral("Buy milk"));
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    document.addItem(richtext::Item::makePicture(richtext::Picture::fromImage(image), 8, 6));
    richtext::Table table(2, 2);
    table.cell(0, 0)->items = {richtext::Item::makeText(QStringLiteral("cell"))};
    document.addItem(richtext::Item::makeTable(table));
    return richtext::NativeStream::save(document);
}

} // namespace

class TestStickers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<DiaryTestEnv>();
        actions = std::make_unique<TRichTextActionsDM>();
        window = std::make_unique<TMainFrm>();
        TDatabasesDM &dm = *env->dm;
        env->openNewDiary(QStringLiteral("stickers.qlrn"), window.get());
        QVERIFY(dm.connection.diary.isConnected());
        fb::Connection &db = dm.connection.diary;
        InsertUser(db, 2, QStringLiteral("anna"));
        InsertUser(db, 3, QStringLiteral("ben"));
        dm.LoadUsersList();
        InsertRecord(db, {10, 0, 0, QStringLiteral("Notes")});
        InsertRecord(db, {11, 10, 1, QStringLiteral("shopping")});
        InsertRecord(db, {12, 10, 1, QStringLiteral("ben only"), QStringLiteral("u3;\r\n")});
        InsertRecord(db, {13, 10, 1, QString(), QStringLiteral("u2;\r\n")});
        InsertRecord(db, {14, 10, 1, QStringLiteral("fourth")});
        InsertRecord(db, {15, -1, 1, QStringLiteral("binned"), {}, true});
        fb::Transaction t(db, fb::TransactionKind::Snapshot);
        fb::Statement data(t, QStringLiteral("update Diary set Diary_Data = :Data where ID = 11"));
        data.setParam(QStringLiteral("Data"), richEntryData());
        data.execute();
        t.commit();
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("0"));
        settings::Options().randomStickerColor = false;
        settings::Options().stickerColor = 2;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        ReleaseStickerWindows();
        env->dm->Host = nullptr;
        window.reset();
        actions.reset();
        env.reset();
        settings::Options().randomStickerColor = true;
        settings::Options().stickerColor = 0;
    }

    // A stored row places the sticker, unless its width is empty; a
    // position off the screen starts at 0 on that axis alone.
    void placementFromTheRow_data()
    {
        QTest::addColumn<QVariant>("left");
        QTest::addColumn<QVariant>("top");
        QTest::addColumn<QVariant>("width");
        QTest::addColumn<bool>("onTop");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<bool>("staysOnTop");
        const QVariant none;
        const QRect designed(200, 200, 261, 166);
        QTest::newRow("empty width: designed place, on top")
            << QVariant(500) << QVariant(300) << none << false << designed << true;
        QTest::newRow("stored place") << QVariant(100) << QVariant(120) << QVariant(300) << false
                                      << QRect(100, 120, 300, 150) << false;
        QTest::newRow("stored on top") << QVariant(100) << QVariant(120) << QVariant(300) << true
                                       << QRect(100, 120, 300, 150) << true;
        QTest::newRow("left of the screen")
            << QVariant(-50) << QVariant(120) << QVariant(300) << false << QRect(0, 120, 300, 150) << false;
        QTest::newRow("beyond the width")
            << QVariant(5000) << QVariant(120) << QVariant(300) << false << QRect(0, 120, 300, 150) << false;
        QTest::newRow("above the screen")
            << QVariant(100) << QVariant(-20) << QVariant(300) << false << QRect(100, 0, 300, 150) << false;
        QTest::newRow("below the height")
            << QVariant(100) << QVariant(5000) << QVariant(300) << false << QRect(100, 0, 300, 150) << false;
        const int screenWidth = QGuiApplication::primaryScreen()->size().width();
        QTest::newRow("wider than the screen")
            << QVariant(100) << QVariant(120) << QVariant(30000) << false << QRect(100, 120, screenWidth, 150) << false;
    }
    void placementFromTheRow()
    {
        QFETCH(QVariant, left);
        QFETCH(QVariant, top);
        QFETCH(QVariant, width);
        QFETCH(bool, onTop);
        QFETCH(QRect, frame);
        QFETCH(bool, staysOnTop);
        store({1, 11, true, QVariant(0x00FF00), left, top, width, QVariant(150), QVariant(153), QVariant(onTop)});

        ShowEntryAsSticker(QStringLiteral("11"), false);

        QCOMPARE(StickerWindows.size(), 1);
        TStickerFrm *sticker = StickerWindows.first();
        QTRY_COMPARE(sticker->geometry(), frame);
        QCOMPARE(sticker->StaysOnTop(), staysOnTop);
        QCOMPARE(sticker->Color(), vcl::TColor(0x00FF00));
        QVERIFY(sticker->AlphaBlend());
        QCOMPARE(sticker->AlphaBlendValue(), 153);
        QCOMPARE(sticker->transparencyLevelButtons[1]->isChecked(), true);
        QCOMPARE(sticker->StickerTitle, StickerTitleText(QStringLiteral("shopping"), QDateTime(QDate(2026, 3, 1), {})));
        QVERIFY(sticker->isVisible());
    }

    // Opening the diary drops the user's rows of what he may not see (folders,
    // other users' entries, rows of nothing) and reopens the visible ones in
    // the order read; another user's rows stay.
    void restoreDropsRowsOfHiddenEntries()
    {
        TDatabasesDM &dm = *env->dm;
        dm.rights.CurrentUserID = QStringLiteral("2");
        dm.rights.CanSeeAllUsersData = false;
        for (int record : {15, 11, 12, 10, 99})
            store({2, record});
        store({2, 13, false});
        store({3, 12});

        window->RestoreStickers();

        QCOMPARE(rows(QStringLiteral("User_ID = 2")), QList<int>({11, 13, 15}));
        QCOMPARE(rows(QStringLiteral("User_ID = 3")), QList<int>({12}));
        QStringList shown;
        for (const TStickerFrm *sticker : std::as_const(StickerWindows))
            shown.append(sticker->StickerRecordID);
        QCOMPARE(shown, QStringList({QStringLiteral("15"), QStringLiteral("11")}));
        QVERIFY(window->Command(QStringLiteral("dxBarButtonCloseStickers"))->isEnabled());
        QVERIFY(window->Command(QStringLiteral("dxBarButtonHideShowStickers"))->isEnabled());
    }

    // Deleting an entry for good closes its sticker and removes the rows of
    // every user; other entries' rows stay.
    void permanentDeletionRemovesEveryUsersRows()
    {
        ShowEntryAsSticker(QStringLiteral("11"), true);
        store({2, 11});
        store({3, 11, false});
        store({2, 14});
        QCOMPARE(rows(QStringLiteral("Record_ID = 11")).size(), 3);

        DeleteEntriesPermanently({FindTreeNodeById(QStringLiteral("11"))});

        QVERIFY(StickerWindows.isEmpty());
        QCOMPARE(rows(QStringLiteral("Record_ID = 11")), QList<int>());
        QCOMPARE(rows(QStringLiteral("User_ID = 2")), QList<int>({14}));
        QVERIFY(!window->Command(QStringLiteral("dxBarButtonCloseStickers"))->isEnabled());
    }

    // A transparency level changes the window at once but is stored only with
    // the next change; releasing the window (the program ends) stores nothing.
    void transparencyAloneIsNotStored()
    {
        ShowEntryAsSticker(QStringLiteral("11"), true);
        TStickerFrm *sticker = StickerWindows.first();
        QCOMPARE(storedValue(QStringLiteral("S_Transparency")).toInt(), 0);

        sticker->transparencyLevelButtons[1]->trigger();
        QVERIFY(sticker->AlphaBlend());
        QCOMPARE(sticker->windowOpacity(), 153 / 255.0);
        QVERIFY(!sticker->StickerChanged);
        sticker->FormDeactivate();
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
        window->CloseAllStickers();
        QCOMPARE(storedValue(QStringLiteral("S_Transparency")).toInt(), 0);
        QCOMPARE(storedValue(QStringLiteral("S_Visible")).toBool(), true);

        window->RestoreStickers();
        sticker = StickerWindows.first();
        QVERIFY(!sticker->AlphaBlend());
        sticker->transparencyLevelButtons[3]->trigger();
        sticker->colorButtons[4]->trigger();
        sticker->FormDeactivate();
        QCOMPARE(storedValue(QStringLiteral("S_Transparency")).toInt(), 51);
        QCOMPARE(storedValue(QStringLiteral("S_Color")).toLongLong(), qint64(StickerColors[4]));
    }

    // At the minimum size each edge and corner of the margin takes hold of
    // its part of the frame, and a drag never makes the window smaller.
    void resizeEdgeAtMinimumSize_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("drag");
        QTest::addColumn<QString>("edge");
        QTest::addColumn<QRect>("frame");
        const QRect start(300, 300, 180, 100);
        const struct
        {
            const char *name;
            QPoint press;
            QPoint drag;
            const char *edge;
            QRect frame;
        } cases[] = {
            {"right, wider", {178, 50}, {220, 50}, "R", {300, 300, 220, 100}},
            {"right, narrower stops", {178, 50}, {150, 50}, "R", start},
            {"down, taller", {90, 98}, {90, 140}, "D", {300, 300, 180, 140}},
            {"down, lower stops", {90, 98}, {90, 60}, "D", start},
            {"left, wider", {2, 50}, {-20, 50}, "L", {280, 300, 200, 100}},
            {"left, narrower refused", {2, 50}, {10, 50}, "L", start},
            {"up, taller", {90, 2}, {90, -30}, "U", {300, 270, 180, 130}},
            {"up, lower refused", {90, 2}, {90, 20}, "U", start},
            {"lower right", {178, 98}, {220, 150}, "RD", {300, 300, 220, 150}},
            {"lower right, width below the minimum", {178, 98}, {150, 150}, "RD", {300, 300, 180, 150}},
            {"upper left", {2, 2}, {-20, -30}, "LU", {280, 270, 200, 130}},
            {"upper left, inwards refused", {2, 2}, {15, 20}, "LU", start},
            {"lower left", {2, 98}, {-20, 150}, "LD", {280, 300, 200, 150}},
            {"upper right", {178, 2}, {220, -30}, "RU", {300, 270, 220, 130}},
            {"inside the margin: no edge", {12, 50}, {-20, 50}, "", start},
        };
        for (const auto &c : cases)
            QTest::newRow(c.name) << c.press << c.drag << QString::fromLatin1(c.edge) << c.frame;
    }
    void resizeEdgeAtMinimumSize()
    {
        QFETCH(QPoint, press);
        QFETCH(QPoint, drag);
        QFETCH(QString, edge);
        QFETCH(QRect, frame);
        TStickerFrm sticker;
        sticker.setGeometry(300, 300, TStickerFrm::MinWidth, TStickerFrm::MinHeight);
        sticker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sticker));
        QTRY_COMPARE(sticker.geometry(), QRect(300, 300, 180, 100));

        QTest::mousePress(sticker.stickerDrawPanel, Qt::LeftButton, {}, press);
        QTest::mouseMove(sticker.stickerDrawPanel, drag);
        QTest::mouseRelease(sticker.stickerDrawPanel, Qt::LeftButton, {}, drag);

        QCOMPARE(sticker.ResizeEdge, edge);
        QTRY_COMPARE(sticker.geometry(), frame);
    }

    // Show as Sticker, move it by its strip and recolour it: the change is
    // stored when the application loses the activation, even after another
    // sticker closed, and the sticker comes back at that place and colour
    // after the diary opens again; once closed, it stays closed but keeps
    // its look for the next Show as Sticker.
    void showMoveRecolourAndRestore()
    {
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("14")));
        window->Command(QStringLiteral("dxBarButtonAsSticker"))->trigger();
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("11")));
        QCOMPARE(window->CurrentEntryID, QStringLiteral("11"));
        window->Command(QStringLiteral("dxBarButtonAsSticker"))->trigger();
        QCOMPARE(StickerWindows.size(), 2);
        TStickerFrm *sticker = StickerWindows.last();
        QCOMPARE(sticker->StickerRecordID, QStringLiteral("11"));
        QCOMPARE(sticker->Color(), StickerColors[2]);
        QCOMPARE(storedValue(QStringLiteral("S_Visible")).toBool(), true);
        QTRY_COMPARE(sticker->pos(), QPoint(200, 200));

        QTest::mousePress(sticker->captionPaintBox, Qt::LeftButton, {}, QPoint(10, 8));
        QTest::mouseMove(sticker->captionPaintBox, QPoint(60, 38));
        QTest::mouseRelease(sticker->captionPaintBox, Qt::LeftButton, {}, QPoint(60, 38));
        QTRY_COMPARE(sticker->pos(), QPoint(250, 230));
        sticker->colorButtons[6]->trigger();
        QVERIFY(sticker->colorButtons[6]->isChecked());
        StickerWindows.first()->closeButton->trigger();
        QCOMPARE(StickerWindows.size(), 1);
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(storedValue(QStringLiteral("S_Color")).toLongLong(), qint64(StickerColors[6]));
        QCOMPARE(storedValue(QStringLiteral("S_Left")).toInt(), 250);

        window->CloseAllStickers();
        QVERIFY(StickerWindows.isEmpty());
        window->RestoreStickers();
        QCOMPARE(StickerWindows.size(), 1);
        sticker = StickerWindows.first();
        QCOMPARE(sticker->StickerRecordID, QStringLiteral("11"));
        QTRY_COMPARE(sticker->pos(), QPoint(250, 230));
        QCOMPARE(sticker->Color(), StickerColors[6]);

        sticker->closeButton->trigger();
        QCOMPARE(storedValue(QStringLiteral("S_Visible")).toBool(), false);
        window->RestoreStickers();
        QVERIFY(StickerWindows.isEmpty());
        window->Command(QStringLiteral("dxBarButtonAsSticker"))->trigger();
        QCOMPARE(StickerWindows.size(), 1);
        QTRY_COMPARE(StickerWindows.first()->pos(), QPoint(250, 230));
        QCOMPARE(StickerWindows.first()->Color(), StickerColors[6]);
    }

    // The title label and Go To select the sticker's entry in the main window.
    void goToSelectsTheEntry_data()
    {
        QTest::addColumn<bool>("byTitle");
        QTest::newRow("title label") << true;
        QTest::newRow("Go To item") << false;
    }
    void goToSelectsTheEntry()
    {
        QFETCH(bool, byTitle);
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("11")));
        ShowEntryAsSticker(QStringLiteral("14"), false);
        TStickerFrm *sticker = StickerWindows.first();
        if (byTitle)
            QTest::mouseClick(sticker->titleLabel, Qt::LeftButton);
        else
            sticker->goToButton->trigger();
        QCOMPARE(window->CurrentEntryID, QStringLiteral("14"));
    }

    // Renaming an entry shows the new title; an entry that is gone or hidden
    // at a server event closes its sticker and keeps the row; showing an
    // entry that vanished drops the user's row with a warning.
    void entryChangesReachTheSticker()
    {
        TDatabasesDM &dm = *env->dm;
        ShowEntryAsSticker(QStringLiteral("11"), true);
        ShowEntryAsSticker(QStringLiteral("14"), true);
        Exec(dm.connection.diary, QStringLiteral("update Diary set Title = 'groceries' where ID = 11"));
        window->RefreshSticker(QStringLiteral("11"), false);
        TStickerFrm *sticker = StickerWindows.first();
        QVERIFY(sticker->StickerTitle.startsWith(QStringLiteral("groceries (")));
        QCOMPARE(sticker->titleLabel->toolTip(), sticker->StickerTitle);
        QVERIFY(sticker->windowTitle().endsWith(QStringLiteral(" - Quillora")));

        Exec(dm.connection.diary, QStringLiteral("update Diary set Users = 'u3;' where ID = 14"));
        dm.rights.CurrentUserID = QStringLiteral("1");
        dm.rights.CanSeeAllUsersData = false;
        window->RefreshAllStickers();
        QCOMPARE(StickerWindows.size(), 1);
        QCOMPARE(StickerWindows.first()->StickerRecordID, QStringLiteral("11"));
        QCOMPARE(rows(QStringLiteral("User_ID = 1 and S_Visible = false")), QList<int>({14}));

        store({1, 77});
        const int shown = vcl::MessageBox::shownCount();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        ShowEntryAsSticker(QStringLiteral("77"), true);
        QCOMPARE(vcl::MessageBox::shownCount() - shown, 1);
        QCOMPARE(rows(QStringLiteral("Record_ID = 77")), QList<int>());
        QCOMPARE(StickerWindows.size(), 1);
    }

    // A new title typed into the tree reaches the entry's open sticker.
    void renamingInTheTreeRetitlesTheSticker()
    {
        ShowEntryAsSticker(QStringLiteral("11"), true);
        QCOMPARE(StickerWindows.size(), 1);
        TStickerFrm *sticker = StickerWindows.first();
        QVERIFY(sticker->isVisible());
        QVERIFY(sticker->StickerTitle.startsWith(QStringLiteral("shopping (")));
        TDiaryTree *tree = window->dxTreeDiary;
        TDiaryTreeNode *node = FindTreeNodeById(QStringLiteral("11"));
        QVERIFY(node);
        tree->SelectOnly(node);
        // The caption editor's Enter hands the text to the tree, as here.
        TDiaryTreeModel *model = tree->Model();
        QVERIFY(model->setData(model->indexOf(node), QStringLiteral("groceries"), Qt::EditRole));
        QCOMPARE(node->Caption, QStringLiteral("groceries"));
        QVERIFY2(sticker->StickerTitle.startsWith(QStringLiteral("groceries (")), qPrintable(sticker->StickerTitle));
        QCOMPARE(sticker->titleLabel->toolTip(), sticker->StickerTitle);
        QVERIFY(sticker->windowTitle().startsWith(QStringLiteral("groceries (")));
        QCOMPARE(StickerWindows.size(), 1);
    }

    // Hide/Show all Stickers hides and shows them; showing another entry
    // shows them again; Close all Stickers closes each, storing it closed.
    void hideShowAndCloseAll()
    {
        QAction *hideShow = window->Command(QStringLiteral("dxBarButtonHideShowStickers"));
        QAction *closeAll = window->Command(QStringLiteral("dxBarButtonCloseStickers"));
        QVERIFY(!hideShow->isEnabled());
        ShowEntryAsSticker(QStringLiteral("11"), true);
        hideShow->trigger();
        QVERIFY(hideShow->isChecked());
        QVERIFY(!StickerWindows.first()->isVisible());
        ShowEntryAsSticker(QStringLiteral("14"), true);
        QVERIFY(!hideShow->isChecked());
        for (const TStickerFrm *sticker : std::as_const(StickerWindows))
            QVERIFY(sticker->isVisible());
        hideShow->trigger();
        closeAll->trigger();
        QVERIFY(StickerWindows.isEmpty());
        QVERIFY(!hideShow->isEnabled() && !hideShow->isChecked() && !closeAll->isEnabled());
        QCOMPARE(rows(QStringLiteral("S_Visible = false")), QList<int>({11, 14}));
    }

    // With random colours on, stickers shown within one second do not all
    // get one colour.
    void randomColoursDifferWithinOneSecond()
    {
        settings::Options().randomStickerColor = true;
        QSet<vcl::TColor> colours;
        for (int id : {11, 13, 14, 15})
            ShowEntryAsSticker(QString::number(id), false);
        for (int i = 0; i < 12; ++i)
            colours.insert(NewStickerColor());
        for (const TStickerFrm *sticker : std::as_const(StickerWindows))
            colours.insert(sticker->Color());
        QVERIFY(colours.size() > 1);
    }

    // The printed copy: the product name, the title, a line and the
    // sticker's document carried over through RTF with its picture and table.
    void printCopyGoesThroughRtf()
    {
        ShowEntryAsSticker(QStringLiteral("11"), false);
        const richtext::RichDocument copy = StickerPrintDocument(*StickerWindows.first());
        QStringList texts;
        int pictures = 0;
        int tables = 0;
        int lines = 0;
        for (const richtext::Item &item : copy.items()) {
            if (item.kind == richtext::ItemKind::Text && !item.text.isEmpty())
                texts.append(item.text);
            pictures += item.isPicture() ? 1 : 0;
            tables += item.kind == richtext::ItemKind::Table ? 1 : 0;
            lines += item.kind == richtext::ItemKind::Break ? 1 : 0;
        }
        QCOMPARE(texts.mid(0, 3),
                 QStringList({QStringLiteral("Quillora"), StickerWindows.first()->StickerTitle, "Buy milk"}));
        QCOMPARE(copy.items().first().textStyle, 1);
        QCOMPARE(lines, 1);
        QCOMPARE(pictures, 1);
        QCOMPARE(tables, 1);
    }

    // Ending the program closes every window; open stickers keep their rows
    // visible (changes since the last store are not stored) and come back
    // at the next start. Last, since the program stays ended.
    void endingTheProgramKeepsStickersOpen()
    {
        ShowEntryAsSticker(QStringLiteral("11"), true);
        StickerWindows.first()->colorButtons[9]->trigger();

        vcl::Application()->terminate();
        QApplication::closeAllWindows();

        QCOMPARE(storedValue(QStringLiteral("S_Visible")).toBool(), true);
        QCOMPARE(storedValue(QStringLiteral("S_Color")).toLongLong(), qint64(StickerColors[2]));
        window->CloseAllStickers();
        window->RestoreStickers();
        QCOMPARE(StickerWindows.size(), 1);
    }

private:
    void store(const StoredSticker &row)
    {
        Exec(env->dm->connection.diary,
             QStringLiteral("insert into Stickers (User_ID, Record_ID, S_Visible, S_Color, S_Left, S_Top, S_Width, "
                            "S_Height, S_Transparency, S_On_Top) values (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10)")
                 .arg(row.user)
                 .arg(row.record)
                 .arg(sqlValue(row.visible), sqlValue(row.color), sqlValue(row.left), sqlValue(row.top),
                      sqlValue(row.width), sqlValue(row.height), sqlValue(row.transparency), sqlValue(row.onTop)));
    }
    // The entries of the rows that match, in entry order.
    QList<int> rows(const QString &condition)
    {
        fb::Transaction t(env->dm->connection.diary, fb::TransactionKind::ReadCommittedReadOnly);
        fb::Statement query(t,
                            QStringLiteral("select Record_ID from Stickers where ") + condition
                                + QStringLiteral(" order by Record_ID"));
        query.open();
        QList<int> ids;
        while (query.next())
            ids.append(query.value(0).toInt());
        return ids;
    }
    // A column of user 1's row of entry 11.
    QVariant storedValue(const QString &column)
    {
        return Scalar(env->dm->connection.diary,
                      QStringLiteral("select ") + column
                          + QStringLiteral(" from Stickers where User_ID = 1 and "
                                           "Record_ID = 11"));
    }

    std::unique_ptr<DiaryTestEnv> env;
    std::unique_ptr<TRichTextActionsDM> actions;
    std::unique_ptr<TMainFrm> window;
};

int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestStickers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stickers.moc"
