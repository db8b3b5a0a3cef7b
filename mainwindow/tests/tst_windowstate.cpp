// The main window remembers its interface style, tree sort and placement
// from one run to the next, in the registry store and in portable INI files.

#include "admin/DatabaseManagerForm.h"
#include "database/Databases.h"
#include "database/ui/InstallDatabaseUi.h"
#include "editor/RichTextActions.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/VoicePage.h"
#include "mainwindow/WindowLife.h"
#include "mainwindow/WindowStyle.h"
#include "platform/registry/Registry.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/MainWindowSettings.h"
#include "settings/OptionsForm.h"
#include "settings/PrintSettings.h"
#include "settings/Registry_functions.h"
#include "settings/SettingsGroup.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <sys/inotify.h>
#include <unistd.h>

class TestWindowState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        m_dir->linkFirebirdClient();
    }

    void cleanup()
    {
        endRun();
        m_dir.reset();
    }

    void stateSurvivesARestart_data()
    {
        QTest::addColumn<bool>("portable");
        QTest::newRow("registry store") << false;
        QTest::newRow("portable INI files") << true;
    }
    void stateSurvivesARestart()
    {
        QFETCH(bool, portable);
        if (portable) {
            QFile ini(vcl::ProgramPath(QStringLiteral("diary.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
        }
        startRun();
        QCOMPARE(SettingsInRegistry(), !portable);
        // A fresh profile shows the ribbon, sorted by date.
        QVERIFY(!MainFrm->WindowBars->IsClassic());
        QVERIFY(MainFrm->Command(QStringLiteral("dxBarButtonFDate"))->isChecked());

        MainFrm->WindowBars->dxBarButtonStandard->trigger();
        QVERIFY(MainFrm->WindowBars->IsClassic());
        MainFrm->dxBarButtonFTitleClick(QStringLiteral("dxBarButtonFTitle"));
        MainFrm->dxBarButtonFTitleClick(QStringLiteral("dxBarButtonFDescending"));
        const QRect placed(60, 50, 870, 650);
        MainFrm->setGeometry(placed);
        QTRY_COMPARE(MainFrm->geometry(), placed);
        MainFrm->close();
        endRun();

        QStringList names;
        if (portable) {
            names = vcl::IniFile(vcl::ProgramPath(QStringLiteral("diary.ini")), vcl::IniFile::Mode::ReadOnly)
                        .readSection(QStringLiteral("MainForm"));
        } else {
            reg::Registry registry;
            QVERIFY(
                registry.openKey(QString::fromLatin1(settings::RegistryRoot) + QStringLiteral("\\MainForm"), false));
            names = registry.getValueNames();
        }
        for (const char *name : {"Left", "Top", "Width", "Height", "Interface", "TreeSort", "TreeSortDirection",
                                 "SoundVolume", "BarWidth"})
            QVERIFY2(names.contains(QLatin1String(name)), name);

        startRun();
        QVERIFY(MainFrm->WindowBars->IsClassic());
        QVERIFY(MainFrm->WindowBars->dxBarButtonStandard->isChecked());
        QVERIFY(MainFrm->Command(QStringLiteral("dxBarButtonFTitle"))->isChecked());
        QVERIFY(!MainFrm->Command(QStringLiteral("dxBarButtonFDate"))->isChecked());
        QVERIFY(MainFrm->Command(QStringLiteral("dxBarButtonFDescending"))->isChecked());
        QTRY_COMPARE(MainFrm->geometry(), placed);
    }

    // The search request and the page setup the editing module holds are
    // stored when the session is saved, come back at the next start, and go
    // with the options' switch of the storage mode into the new store.
    void editingGroupsSurviveARestart_data()
    {
        QTest::addColumn<bool>("portable");
        QTest::newRow("registry store") << false;
        QTest::newRow("portable INI files") << true;
    }
    void editingGroupsSurviveARestart()
    {
        QFETCH(bool, portable);
        if (portable) {
            QFile ini(vcl::ProgramPath(QStringLiteral("diary.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
        }
        startRun();
        TRichTextActionsDM *dm = RichTextActionsDM;
        dm->SearchHistory = {QStringLiteral("harbour"), QStringLiteral("rain")};
        dm->ReplaceHistory = {QStringLiteral("sun")};
        dm->CaseSensitive = true;
        dm->AllFolders = true;
        dm->PageMargins.Top = 15;
        dm->HeaderText = QStringLiteral("Diary &p");
        dm->FooterOnFirstPage = false;
        MainFrm->close();
        endRun();
        QCOMPARE(LoadSearchSettings(!portable).ReplaceHistory, QStringList{QStringLiteral("sun")});

        startRun();
        dm = RichTextActionsDM;
        QCOMPARE(dm->SearchHistory, (QStringList{QStringLiteral("harbour"), QStringLiteral("rain")}));
        QCOMPARE(dm->ReplaceHistory, QStringList{QStringLiteral("sun")});
        QVERIFY(dm->CaseSensitive && dm->AllFolders && !dm->WholeWords);
        QCOMPARE(dm->PageMargins.Top, 15);
        QCOMPARE(dm->HeaderText, QStringLiteral("Diary &p"));
        QVERIFY(!dm->FooterOnFirstPage && dm->HeaderOnFirstPage);

        dm->SearchHistory.prepend(QStringLiteral("tide"));
        dm->PageMargins.Left = 33;
        (portable ? OptionsFrm->registryRadioButton : OptionsFrm->portableRadioButton)->setChecked(true);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Yes);
        OptionsFrm->acceptOptions();
        QCOMPARE(SettingsInRegistry(), portable);
        QCOMPARE(LoadSearchSettings(portable).SearchHistory,
                 (QStringList{QStringLiteral("tide"), QStringLiteral("harbour"), QStringLiteral("rain")}));
        QCOMPARE(LoadPrintSettings(portable, settings::PrintSettings{}).LeftMargin, 33);
        QCOMPARE(LoadPrintSettings(portable, settings::PrintSettings{}).HeaderText, QStringLiteral("Diary &p"));
    }

    void placementOffTheScreenIsCentred()
    {
        startRun();
        const QSize before = MainFrm->size();
        const QRect screen(0, 0, 1000, 800);
        // Only 50 pixels of the left part would lie on the screen.
        MainFrm->ApplyWindowPlacement({950, 10, 500, 400, true, 0, false}, screen);
        QCOMPARE(MainFrm->geometry(), QRect(QPoint((1000 - before.width()) / 2, (800 - before.height()) / 2), before));
        QVERIFY(!MainFrm->isMaximized());
    }

    void nextBackupTime_data()
    {
        QTest::addColumn<QDate>("last");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QDateTime>("due");
        QTest::newRow("three days at 14:00")
            << QDate(2026, 3, 10) << 3 << QTime(14, 0) << QDateTime(QDate(2026, 3, 13), QTime(14, 0));
        QTest::newRow("over a month end")
            << QDate(2026, 1, 30) << 7 << QTime(8, 30) << QDateTime(QDate(2026, 2, 6), QTime(8, 30));
        QTest::newRow("never backed up") << QDate(1899, 12, 30) << 1 << QTime(9, 0)
                                         << QDateTime(QDate(1899, 12, 31), QTime(9, 0));
    }
    void nextBackupTime()
    {
        QFETCH(QDate, last);
        QFETCH(int, interval);
        QFETCH(QTime, time);
        QFETCH(QDateTime, due);
        QCOMPARE(NextBackupDue(last, interval, time), due);
    }

    // A stored size far beyond any screen gives a window within the screen's
    // usable area, not one of that size.
    void hugeStoredPlacementFitsTheScreen_data()
    {
        QTest::addColumn<bool>("maximized");
        QTest::newRow("normal") << false;
        QTest::newRow("maximized") << true;
    }
    void hugeStoredPlacementFitsTheScreen()
    {
        QFETCH(bool, maximized);
        startRun();
        MainFrm->close();
        endRun();
        {
            settings::SettingsGroup group(true, QStringLiteral("MainForm"));
            group.writeInteger(QStringLiteral("Left"), 40);
            group.writeInteger(QStringLiteral("Top"), 30);
            group.writeInteger(QStringLiteral("Width"), 30000);
            group.writeInteger(QStringLiteral("Height"), 30000);
            group.writeBool(QStringLiteral("Maximized"), maximized);
        }
        startRun();
        const QRect usable = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(MainFrm->isMaximized(), maximized);
        QVERIFY2(usable.contains(MainFrm->frameGeometry()),
                 qPrintable(QStringLiteral("%1 x %2").arg(MainFrm->width()).arg(MainFrm->height())));
        if (maximized)
            MainFrm->showNormal();
        QTRY_VERIFY(!MainFrm->isMaximized());
        QVERIFY(MainFrm->width() <= usable.width() && MainFrm->height() <= usable.height());
    }

    // A store cut short at the start of a run: the user is told where the
    // damaged file went, and the Database Manager opens in place of a new
    // diary made beside the program. The run then ends, as without a diary.
    void damagedStoreAtStartOpensTheManager()
    {
        startRun();
        MainFrm->close();
        endRun();
        const QString diary = vcl::ProgramPath(QStringLiteral("diary.qlrn"));
        QVERIFY(QFile::rename(diary, m_dir->filePath(QStringLiteral("elsewhere.qlrn"))));
        const QString store = reg::Registry::storeFilePath();
        {
            QFile file(store);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(file.size() / 2));
        }

        bool managerShown = false;
        QString toldBefore;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto *manager = qobject_cast<TDatabaseManagerFrm *>(QApplication::activeModalWidget())) {
                managerShown = true;
                toldBefore = vcl::MessageBox::lastText();
                // Closing it without a diary asks before the program ends.
                vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
                manager->reject();
            }
        });
        poll.start(20);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        (new TOptionsFrm)->FormCreate();
        InstallDatabaseUi();
        (new TDatabasesDM)->DataModuleCreate();
        (new TMainFrm)->FormCreate();
        poll.stop();

        QStringList kept = QFileInfo(store).dir().entryList(QDir::Files);
        kept.removeIf([](const QString &name) { return !name.startsWith(QLatin1String("registry (damaged ")); });
        QCOMPARE(kept.size(), 1);
        QVERIFY(managerShown);
        QVERIFY2(toldBefore.contains(QFileInfo(store).dir().filePath(kept.first())), qPrintable(toldBefore));
        QVERIFY(!QFileInfo::exists(diary));
        QVERIFY(vcl::Application()->terminated());
    }

    // A session end (and a termination signal, which takes the same road)
    // keeps the voice page's choices as they stand, as Exit does.
    void mediaChoicesSurviveASessionEnd()
    {
        startRun();
        MainFrm->PBTextButtonClick(MainFrm->PBVoiceButton);
        MainFrm->VoicePage->volumeBar->setValue(37);
        QCOMPARE(MainFrm->VoicePage->volumeBar->value(), 37);
        MainFrm->EndSession();
        endRun();
        const settings::MultimediaSettings stored = LoadMultimediaSettings(true, settings::MultimediaSettings{});
        QCOMPARE(stored.SoundVolume, 37);
    }

    // Ending the run, by Exit or by the session's end (a termination
    // signal takes that road), writes each settings file at most once: the
    // groups go together, and what the end of the window would store again
    // is not stored twice.
    void oneWriteOfEachStoreAtTheEnd_data()
    {
        QTest::addColumn<bool>("portable");
        QTest::addColumn<bool>("sessionEnd");
        QTest::newRow("registry, Exit") << false << false;
        QTest::newRow("registry, session end") << false << true;
        QTest::newRow("portable, Exit") << true << false;
        QTest::newRow("portable, session end") << true << true;
    }
    void oneWriteOfEachStoreAtTheEnd()
    {
        QFETCH(bool, portable);
        QFETCH(bool, sessionEnd);
        if (portable) {
            QFile ini(vcl::ProgramPath(QStringLiteral("diary.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
        }
        startRun();
        QCOMPARE(SettingsInRegistry(), !portable);
        MainFrm->PBTextButtonClick(MainFrm->PBVoiceButton);
        MainFrm->VoicePage->volumeBar->setValue(41);
        const QStringList folders{QFileInfo(reg::Registry::storeFilePath()).absolutePath(),
                                  QFileInfo(vcl::ProgramPath(QStringLiteral("diary.ini"))).absolutePath()};
        FileWrites writes(folders);
        if (sessionEnd)
            MainFrm->EndSession();
        else
            MainFrm->close();
        endRun();
        const QHash<QString, int> counts = writes.counts();
        for (const char *name : {"registry.json", "diary.ini", "SpellCheck.ini", "toolbars.ini"})
            QVERIFY2(counts.value(QLatin1String(name)) <= 1,
                     qPrintable(QStringLiteral("%1 written %2 times")
                                    .arg(QLatin1String(name))
                                    .arg(counts.value(QLatin1String(name)))));
        // The changed volume is there, so the main store was written once.
        const QString store = portable ? QStringLiteral("diary.ini") : QStringLiteral("registry.json");
        QCOMPARE(counts.value(store), 1);
        QCOMPARE(LoadMultimediaSettings(!portable, settings::MultimediaSettings{}).SoundVolume, 41);
    }

private:
    // Counts the files written whole (renamed into place or closed after a
    // write) in some folders, by name, from its making on.
    class FileWrites
    {
    public:
        explicit FileWrites(const QStringList &folders)
            : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
        {
            for (const QString &folder : folders)
                inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CLOSE_WRITE);
        }
        ~FileWrites() { ::close(m_fd); }
        FileWrites(const FileWrites &) = delete;
        FileWrites &operator=(const FileWrites &) = delete;

        QHash<QString, int> counts()
        {
            alignas(inotify_event) char buffer[16384];
            for (;;) {
                const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
                if (got <= 0)
                    break;
                for (ssize_t at = 0; at < got;) {
                    const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                    if (event->len > 0)
                        ++m_counts[QFile::decodeName(event->name)];
                    at += ssize_t(sizeof(inotify_event) + event->len);
                }
            }
            return m_counts;
        }

    private:
        int m_fd;
        QHash<QString, int> m_counts;
    };

    // The forms as the program creates them, then the first showing.
    void startRun()
    {
        (new TOptionsFrm)->FormCreate();
        InstallDatabaseUi();
        (new TDatabasesDM)->DataModuleCreate();
        (new TMainFrm)->FormCreate();
        QVERIFY(MainFrm->SettingsLoaded);
        new TRichTextActionsDM;
        MainFrm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainFrm));
    }

    // Freed in the program's order, as at its end.
    void endRun()
    {
        delete RichTextActionsDM;
        delete MainFrm;
        delete DatabasesDM;
        delete OptionsFrm;
    }

    std::unique_ptr<TestProfile> m_dir;
};

int main(int argc, char **argv)
{
    // A screen of a common size: the offscreen default, 800 pixels wide, is
    // narrower than the window's least width, so no placement would fit it.
    QTemporaryDir screens;
    const QString config = screens.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": 1600, "height": 1000,
                          "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
            < 0)
        return 1;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    vcl::TApplication app(argc, argv);
    TestWindowState test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowstate.moc"
