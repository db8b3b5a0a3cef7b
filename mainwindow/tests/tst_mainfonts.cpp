// The calendar and tree fonts chosen in the options reach the main window.

#include "database/Databases.h"
#include "database/ui/InstallDatabaseUi.h"
#include "mainwindow/MainForm.h"
#include "platform/vcl/Application.h"
#include "settings/OptionsForm.h"
#include "tests/support/TestProfile.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestMainFonts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The created objects are reached through their global pointers, which is why no result of new
    // is kept here. The options form comes first, then the database parts, and the main window is
    // left to the test so that fonts can be set before it exists.
    void init()
    {
        m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        m_dir->linkFirebirdClient();
        (new TOptionsFrm)->FormCreate();
        InstallDatabaseUi();
        (new TDatabasesDM)->DataModuleCreate();
    }

    // Deletes in the reverse order of creation, with the profile folder last.
    void cleanup()
    {
        delete MainFrm;
        delete DatabasesDM;
        delete OptionsFrm;
        m_dir.reset();
    }

    // The fonts of the options apply at the first showing, and again when
    // the options dialog is confirmed after a font was chosen.
    void calendarAndTreeTakeTheOptionsFonts()
    {
        // Set before the main window is created, so the first showing has to pick them up.
        OptionsFrm->CalendarFont.name = QStringLiteral("Serif");
        OptionsFrm->CalendarFont.size = 13;
        OptionsFrm->DocumentsTreeFont.size = 15;
        startMainWindow();
        auto *calendar = MainFrm->findChild<QCalendarWidget *>(QStringLiteral("cxDateNavigator1"));
        auto *tree = MainFrm->findChild<QWidget *>(QStringLiteral("dxTreeDiary"));
        QVERIFY(calendar && tree);
        QCOMPARE(calendar->font().family(), QStringLiteral("Serif"));
        QCOMPARE(calendar->font().pointSize(), 13);
        QCOMPARE(tree->font().pointSize(), 15);

        // Queued first because the options call below blocks in the dialog. One size rises from 13
        // to 17 and the other falls from 15 to 11, so a mix-up of the two fonts would show.
        QTimer::singleShot(0, OptionsFrm, [] {
            OptionsFrm->CalendarFont.size = 17;
            OptionsFrm->DocumentsTreeFont.size = 11;
            OptionsFrm->findChild<QPushButton *>(QStringLiteral("cxButton1"))->click();
        });
        MainFrm->dxBarButtonOptionsClick();
        QCOMPARE(calendar->font().pointSize(), 17);
        QCOMPARE(tree->font().pointSize(), 11);
    }

private:
    // Returns after the window is exposed, since the fonts are expected at the first showing.
    void startMainWindow()
    {
        (new TMainFrm)->FormCreate();
        MainFrm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainFrm));
    }

    std::unique_ptr<TestProfile> m_dir;
};

int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestMainFonts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainfonts.moc"
