/*
 * Runs the settings loaders and savers against a temporary profile, most of them once in registry
 * mode and once in portable mode. The usual path is to save through the public function, load
 * again and compare, then to list the stored value names, which shows their order and that nothing
 * stale is left. Other tests write raw text first to see how odd or older values are read. Pure
 * helpers for placement, skins and shortcuts are tested with tables of edge cases. Each data row
 * gets its own profile, and the global hooks and the default locale are put back after it.
 */
#include "platform/registry/Registry.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/DialogSettings.h"
#include "settings/MainWindowSettings.h"
#include "settings/OptionsForm.h"
#include "settings/PrintSettings.h"
#include "settings/Registry_functions.h"
#include "settings/SettingsGroup.h"
#include "settings/SmallGroups.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QToolBar>

#include <memory>

using namespace settings;

Q_DECLARE_METATYPE(QKeySequence)

namespace {

// Registry values are looked up by full key here, while SettingsGroup takes the subkey alone, so
// the root has to be put in front.
QString key(const QString &subkey)
{
    return QString::fromLatin1(RegistryRoot) + QLatin1Char('\\') + subkey;
}

// The value names of a group in the order the store keeps them.
QStringList namesOf(bool useRegistry, const QString &subkey, const QString &iniFile = QStringLiteral("diary.ini"),
                    const QString &section = {})
{
    // A key that cannot be opened gives an empty list, so a group that was never written looks the
    // same as one without values.
    if (useRegistry) {
        reg::Registry registry;
        return registry.openKey(key(subkey), false) ? registry.getValueNames() : QStringList();
    }
    // The section defaults to the subkey. Callers pass it where the two differ, as for the
    // registry key "Options\CustomColors", whose section is "CustomColors".
    return vcl::IniFile(vcl::ProgramPath(iniFile), vcl::IniFile::Mode::ReadOnly)
        .readSection(section.isEmpty() ? subkey : section);
}

// Bypasses the typed savers, so a test can store text that they would not write themselves. The
// group is a temporary and is closed again before the caller goes on to load.
void writeRaw(bool useRegistry, const QString &subkey, const QString &name, const QString &text)
{
    SettingsGroup(useRegistry, subkey).writeString(name, text);
}

} // namespace

class TestGroups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each data row, so no row sees values stored by another. The C
    // locale gives number texts a known form whatever the system uses.
    void init()
    {
        m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        QLocale::setDefault(QLocale::c());
    }

    void cleanup()
    {
        // The hooks may still refer to locals of the test function that has just returned, so they
        // are cleared before anything else can call them.
        SetMainWindowSettingsSource(nullptr);
        SetDatabaseListSaver({});
        // The profile goes after the hooks. The locale is reset because one test switches it and
        // may leave early when a comparison fails.
        m_dir.reset();
        QLocale::setDefault(QLocale::c());
    }

    // Shared by the tests that run in both modes; their own _data functions just call it.
    void bothModes_data()
    {
        QTest::addColumn<bool>("useRegistry");
        QTest::newRow("registry") << true;
        QTest::newRow("portable") << false;
    }

    void mainWindowGroupRoundTrips_data() { bothModes_data(); }
    // Three savers write into the one group MainForm, so the test also shows that none of them
    // removes the values of another.
    void mainWindowGroupRoundTrips()
    {
        QFETCH(bool, useRegistry);
        // The interface style is 2 here on purpose: it is the one field that does not come back as
        // it was saved.
        const InterfaceSettings style{
            QStringLiteral("Office"), QStringLiteral("Dark"), true, true, 2, true, false, false, false};
        const WindowPlacement placement{10, 20, 800, 600, true, 150, true};
        const MultimediaSettings media{QStringLiteral("Mic"), QStringLiteral("Cam"), 0, 55, 200, true, false, 640, 480};
        const TreeSettings tree{TreeSortField::Manual, true, false, true, 90};
        const SideBarSettings side{true, true, 250, 140};
        SaveMainWindowSettings(useRegistry, style, placement);
        SaveMultimediaSettings(useRegistry, media);
        SaveTreeSettings(useRegistry, tree, side);

        InterfaceSettings expectedStyle = style;
        expectedStyle.Interface = 1; // the ribbon is saved as 1
        QCOMPARE(LoadInterfaceSettings(useRegistry), expectedStyle);
        QCOMPARE(LoadWindowPlacement(useRegistry), placement);
        QCOMPARE(LoadMultimediaSettings(useRegistry), media);
        // The loaded tree settings go through LoadSideBarSettings before they are compared, so a
        // change made to them there would show up as well.
        TreeSettings loadedTree = LoadTreeSettings(useRegistry);
        const SideBarSettings loadedSide = LoadSideBarSettings(useRegistry, loadedTree);
        QCOMPARE(loadedTree, tree);
        QCOMPARE(loadedSide, side);
        // The expected order is the order of the saving calls: style and placement, then
        // multimedia, then tree and side bar. A saver that writes its values in another order
        // fails here.
        QCOMPARE(namesOf(useRegistry, QStringLiteral("MainForm")),
                 QStringList({"InterfaceColor",
                              "InterfaceColorScheme",
                              "NativeColors",
                              "SkinWindowFrame",
                              "Interface",
                              "MinimizedRibbon",
                              "QATVisible",
                              "QATAbove",
                              "ShowRuler",
                              "Left",
                              "Top",
                              "Width",
                              "Height",
                              "Maximized",
                              "AttachmentsHeight",
                              "AttachmentsMinimized",
                              "AudioDeviceName",
                              "VideoDeviceName",
                              "RecordMode",
                              "SoundVolume",
                              "MultimediaPanelWidth",
                              "FS_FixedControls",
                              "FS_NavigationPanel",
                              "ResX",
                              "ResY",
                              "TreeSort",
                              "TreeSortDirection",
                              "DiaryCalendarVisible",
                              "EmotionsVisible",
                              "EmotionsHeight",
                              "AutoHideBar",
                              "BarAlign",
                              "BarWidth",
                              "CalendarHeight"}));
    }

    void mainWindowDefaults_data()
    {
        QTest::addColumn<bool>("useRegistry");
        QTest::addColumn<bool>("malformed");
        QTest::newRow("registry, empty") << true << false;
        QTest::newRow("portable, empty") << false << false;
        // Malformed values are tried in portable mode only, because the row prepares them by
        // writing the INI file directly.
        QTest::newRow("portable, no numbers") << false << true;
    }
    void mainWindowDefaults()
    {
        QFETCH(bool, useRegistry);
        QFETCH(bool, malformed);
        if (malformed) {
            QFile file(vcl::ProgramPath(QStringLiteral("diary.ini")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Each value is unusable for its type: words for numbers, an empty text, a question
            // mark for a flag, and "1e3", which is no plain integer. All must read as if they were
            // absent.
            file.write("[MainForm]\nSkinWindowFrame=x\nInterface=ribbon\nQATVisible=?\nRecordMode=\nSoundVolume=loud\n"
                       "TreeSort=date\nBarWidth=wide\nResX=1e3\n");
        }
        InterfaceSettings expectedStyle;
        QCOMPARE(LoadInterfaceSettings(useRegistry), expectedStyle);
        QCOMPARE(LoadWindowPlacement(useRegistry), WindowPlacement());
        MultimediaSettings start;
        // A value other than the built-in one would show whether the loader falls back to the
        // caller's start values. With nothing stored the 170 must come back.
        start.MultimediaPanelWidth = 170;
        QCOMPARE(LoadMultimediaSettings(useRegistry, start), start);
        // The start values play the part of the current state. Since nothing usable is stored, 77,
        // 201 and 126 must return unchanged.
        TreeSettings tree = LoadTreeSettings(useRegistry, TreeSettings{TreeSortField::Date, false, true, false, 77});
        const SideBarSettings side = LoadSideBarSettings(useRegistry, tree, SideBarSettings{false, false, 201, 126});
        QCOMPARE(tree, (TreeSettings{TreeSortField::Date, false, true, false, 77}));
        QCOMPARE(side, (SideBarSettings{false, false, 201, 126}));
    }

    void interfaceWithoutSkinFrameResetsPlacement_data() { bothModes_data(); }
    // The stored group has no SkinWindowFrame value. Loading the interface settings then resets
    // the style and the window placement in the store itself, but still honours ShowRuler.
    void interfaceWithoutSkinFrameResetsPlacement()
    {
        QFETCH(bool, useRegistry);
        {
            // The inner block closes the group before the loader opens the same one.
            SettingsGroup g(useRegistry, QStringLiteral("MainForm"));
            g.writeInteger(QStringLiteral("Left"), 30);
            g.writeInteger(QStringLiteral("Width"), 700);
            g.writeBool(QStringLiteral("Maximized"), true);
            g.writeString(QStringLiteral("InterfaceColor"), QStringLiteral("Office"));
            g.writeInteger(QStringLiteral("Interface"), 0);
            g.writeBool(QStringLiteral("ShowRuler"), false);
        }
        InterfaceSettings expected;
        expected.ShowRuler = false;
        QCOMPARE(LoadInterfaceSettings(useRegistry), expected);
        const SettingsGroup g(useRegistry, QStringLiteral("MainForm"));
        // The default -1 tells a stored 0 from a missing value: Left was 30 and must now be there
        // as 0.
        QCOMPARE(g.readInteger(QStringLiteral("Left"), -1), 0);
        QCOMPARE(g.readInteger(QStringLiteral("Width"), -1), 0);
        QCOMPARE(g.readBool(QStringLiteral("Maximized"), true), false);
        // Top and Height were never stored, and the reset must not create them.
        QVERIFY(!g.exists(QStringLiteral("Top")));
        QVERIFY(!g.exists(QStringLiteral("Height")));
    }

    // Numbers outside the known range are mapped when loading: sort field 7 becomes Manual,
    // direction 3 counts as descending, and alignment 2 is not right-aligned.
    void storedValuesAreMapped()
    {
        writeRaw(false, QStringLiteral("MainForm"), QStringLiteral("TreeSort"), QStringLiteral("7"));
        writeRaw(false, QStringLiteral("MainForm"), QStringLiteral("TreeSortDirection"), QStringLiteral("3"));
        writeRaw(false, QStringLiteral("MainForm"), QStringLiteral("BarAlign"), QStringLiteral("2"));
        TreeSettings tree = LoadTreeSettings(false);
        QCOMPARE(tree.TreeSort, TreeSortField::Manual);
        QVERIFY(tree.Descending);
        QVERIFY(!LoadSideBarSettings(false, tree).RightAligned);
        SaveTreeSettings(false, tree, SideBarSettings{});
        const SettingsGroup g(false, QStringLiteral("MainForm"));
        // Saving writes the mapped values, so the 7 and the 3 in the store become 2 and 1.
        QCOMPARE(g.readInteger(QStringLiteral("TreeSort"), -1), 2);
        QCOMPARE(g.readInteger(QStringLiteral("TreeSortDirection"), -1), 1);
        // Styles 1 and 2 are both ribbons. This agrees with the round trip above, where a saved 2
        // comes back as 1.
        for (const int style : {0, 1, 2, 5})
            QCOMPARE(IsRibbonStyle(style), style == 1 || style == 2);
    }

    void skinName_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("palette");
        QTest::newRow("available") << "Office"
                                   << "Office" << true;
        // Skin names are compared with their case, so "office" falls back to "WXI" although
        // "Office" is available.
        QTest::newRow("other case is not it") << "office"
                                              << "WXI" << false;
        QTest::newRow("not available") << "Lilian"
                                       << "WXI" << false;
        QTest::newRow("empty") << ""
                               << "WXI" << false;
    }
    void skinName()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QFETCH(bool, palette);
        // Starts as the opposite of the expected result, so the comparison fails if
        // ResolveSkinName leaves the flag unset.
        bool applyPalette = !palette;
        QCOMPARE(ResolveSkinName(stored, {QStringLiteral("WXI"), QStringLiteral("Office")}, &applyPalette), expected);
        QCOMPARE(applyPalette, palette);
    }

    void placement_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("usable");
        QTest::newRow("inside") << 10 << 10 << 800 << 600 << true;
        QTest::newRow("left negative") << -8 << 10 << 800 << 600 << false;
        // The limit itself is already unusable: 1920 - 100 = 1820 fails, while 1819 in the next
        // row passes.
        QTest::newRow("left at screen width - 100") << 1820 << 10 << 800 << 600 << false;
        QTest::newRow("left at screen width - 101") << 1819 << 10 << 800 << 600 << true;
        // The same limit for the height: 1080 - 100 = 980.
        QTest::newRow("top at screen height - 100") << 10 << 980 << 800 << 600 << false;
        QTest::newRow("zero width") << 10 << 10 << 0 << 600 << false;
        // All zeros is what a profile without a stored placement gives, so it has to lead to the
        // default rectangle.
        QTest::newRow("first start") << 0 << 0 << 0 << 0 << false;
    }
    void placement()
    {
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, usable);
        const QSize screen(1920, 1080);
        // Stored as maximized, so the test can see that this flag is passed on for a usable
        // placement and dropped for an unusable one.
        const WindowPlacement stored{left, top, width, height, true, 0, false};
        bool maximize = false;
        const QRect rect = PlacementRect(stored, screen, QSize(901, 641), &maximize);
        QCOMPARE(IsPlacementUsable(stored, screen), usable);
        QCOMPARE(maximize, usable);
        // An unusable placement is replaced by the default size in the middle of the screen: (1920
        // - 901) / 2 gives 509 and (1080 - 641) / 2 gives 219, both rounded down.
        QCOMPARE(rect, usable ? QRect(left, top, width, height) : QRect(509, 219, 901, 641));
    }

    void fitToUsableArea_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QRect>("fitted");
        // Two screens side by side, each less a panel of 40 pixels at its bottom.
        QTest::newRow("fits as it is") << QRect(10, 10, 800, 600) << QRect(10, 10, 800, 600);
        // Larger than the area in both directions, so the size is cut to 1920 x 1040, which leaves
        // 0, 0 as the only position.
        QTest::newRow("30000 x 30000") << QRect(10, 10, 30000, 30000) << QRect(0, 0, 1920, 1040);
        // The size fits, so only the position changes. The bottom would be at 700 + 600 = 1300,
        // and moving it up to 1040 gives the top 440.
        QTest::newRow("hangs over the panel") << QRect(100, 700, 800, 600) << QRect(100, 440, 800, 600);
        QTest::newRow("on the second screen") << QRect(2000, 100, 800, 600) << QRect(2000, 100, 800, 600);
        // From 1800 to 2600 the window has 120 pixels on the first screen and 680 on the second.
        // The second wins, and the left edge moves to 1920.
        QTest::newRow("mostly on the second screen") << QRect(1800, 100, 800, 600) << QRect(1920, 100, 800, 600);
        // Without any overlap the first area is taken and the window goes to its top left corner
        // with its size kept.
        QTest::newRow("on no screen") << QRect(-5000, -5000, 800, 600) << QRect(0, 0, 800, 600);
    }
    void fitToUsableArea()
    {
        QFETCH(QRect, stored);
        QFETCH(QRect, fitted);
        // The second area is narrower and lower than the first, so a result fitted to the wrong
        // screen would differ.
        const QList<QRect> areas{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 984)};
        QCOMPARE(settings::FitToUsableArea(stored, areas), fitted);
        // The frame around the window fits too.
        const QMargins frame(4, 30, 4, 4);
        // FitToUsableArea returns the rectangle without its frame. Adding the frame again must
        // give something that lies wholly within one area, not across two.
        const QRect framed = settings::FitToUsableArea(stored, areas, frame).marginsAdded(frame);
        QVERIFY(areas.at(0).contains(framed) || areas.at(1).contains(framed));
    }

    void attachmentsPanel_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("container");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("member");
        // The list minimum of 104 replaces the stored 50 for display, but the member is not
        // touched, so the stored wish is not overwritten.
        QTest::newRow("below the list minimum") << 50 << 500 << 104 << -1;
        // Here the container limits the panel: of 359 pixels 102 are kept free, and the remaining
        // 257 go to both the result and the member.
        QTest::newRow("cut to the container") << 400 << 359 << 257 << 257;
        QTest::newRow("fits") << 200 << 500 << 200 << 200;
    }
    void attachmentsPanel()
    {
        QFETCH(int, stored);
        QFETCH(int, container);
        QFETCH(int, height);
        QFETCH(int, member);
        // With -1 as the start value a row can expect -1 to show that nothing was written through
        // the pointer.
        int memberHeight = -1;
        QCOMPARE(AttachmentsPanelHeight(stored, container, 2, 104, &memberHeight), height);
        QCOMPARE(memberHeight, member);
    }

    void toolbarsLayoutVersion_data()
    {
        QTest::addColumn<bool>("useRegistry");
        QTest::addColumn<int>("storedVersion");
        QTest::addColumn<bool>("restored");
        // Zero means that the test stores no version itself. The layout saved just before is then
        // still not taken.
        QTest::newRow("registry, none") << true << 0 << false;
        QTest::newRow("registry, 9") << true << 9 << false;
        QTest::newRow("registry, 10") << true << 10 << true;
        QTest::newRow("portable, 9") << false << 9 << false;
        QTest::newRow("portable, 10") << false << 10 << true;
    }
    // A layout is restored only when the stored version is 10. In each case the load leaves
    // version 10 behind, so the next saved layout will be accepted.
    void toolbarsLayoutVersion()
    {
        QFETCH(bool, useRegistry);
        QFETCH(int, storedVersion);
        QFETCH(bool, restored);
        {
            QMainWindow window;
            window.addToolBar(QStringLiteral("Insert"))->setObjectName(QStringLiteral("dxBarManagerInsertBar"));
            // The hidden bar is the mark of the saved layout: a new window shows the bar, so
            // finding it hidden later proves that the layout was applied.
            window.findChild<QToolBar *>()->hide();
            SaveToolbarsLayout(&window, useRegistry);
        }
        if (storedVersion)
            SettingsGroup(useRegistry, QStringLiteral("MainForm"))
                .writeInteger(QStringLiteral("ToolbarsVersion"), storedVersion);
        QMainWindow window;
        // The object name must be the same as in the saved window, since QMainWindow recognises
        // its toolbars by it when restoring a state.
        window.addToolBar(QStringLiteral("Insert"))->setObjectName(QStringLiteral("dxBarManagerInsertBar"));
        QCOMPARE(LoadToolbarsLayout(&window, useRegistry), restored);
        QCOMPARE(window.findChild<QToolBar *>()->isHidden(), restored);
        QCOMPARE(
            SettingsGroup(useRegistry, QStringLiteral("MainForm")).readInteger(QStringLiteral("ToolbarsVersion"), 0),
            10);
        // In portable mode the layout lies in its own file under a section for the window, while
        // the version stays with the main window's values.
        if (!useRegistry)
            QCOMPARE(namesOf(false, {}, QStringLiteral("toolbars.ini"), QStringLiteral("MainFrm.dxBarManagerMain")),
                     QStringList{QStringLiteral("Layout")});
    }

    // All three windows have a bar with the same object name, so only separate sections keep their
    // layouts from overwriting each other.
    void barLayoutsOfThreeWindowsKeepApart()
    {
        QMainWindow main, preview, templates;
        for (QMainWindow *w : {&main, &preview, &templates})
            w->addToolBar(QStringLiteral("Insert"))->setObjectName(QStringLiteral("dxBarManagerInsertBar"));
        // Only the preview gets a layout that differs, so the reopened window can show that it
        // received the right one.
        preview.findChild<QToolBar *>()->hide();
        SaveToolbarsLayout(&main, false);
        SavePreviewBars(&preview, false, false);
        SaveTemplateEditorBars(&templates, false, true);
        const vcl::IniFile ini(vcl::ProgramPath(QStringLiteral("toolbars.ini")), vcl::IniFile::Mode::ReadOnly);
        QCOMPARE(ini.readSections(),
                 (QStringList{"MainFrm.dxBarManagerMain", "PrintPreviewFrm1.dxBarManagerRTF",
                              "PrintTemplatesFrm.dxBarManagerRTF"}));
        QMainWindow reopened;
        reopened.addToolBar(QStringLiteral("Insert"))->setObjectName(QStringLiteral("dxBarManagerInsertBar"));
        bool layoutRestored = false;
        // The result is the flag saved with the bars, here false. Whether a layout was found is
        // reported separately through the pointer.
        QCOMPARE(LoadPreviewBars(&reopened, false, &layoutRestored), false);
        QVERIFY(layoutRestored);
        QVERIFY(reopened.findChild<QToolBar *>()->isHidden());
        QCOMPARE(LoadTemplateEditorBars(&reopened, false), true);
    }

    void firstOpeningOfAWindowWithBars_data() { bothModes_data(); }
    void firstOpeningOfAWindowWithBars()
    {
        QFETCH(bool, useRegistry);
        QMainWindow window;
        // Starts as true, so the test sees that the function sets it to false when nothing is
        // stored.
        bool layoutRestored = true;
        QCOMPARE(LoadPreviewBars(&window, useRegistry, &layoutRestored), true);
        QVERIFY(!layoutRestored);
        // A null window is accepted: the flag is still read, and there is no layout to apply.
        QCOMPARE(LoadPreviewBars(nullptr, useRegistry), true);
    }

    void customColors_data() { bothModes_data(); }
    void customColors()
    {
        QFETCH(bool, useRegistry);
        // Of these five lines two are usable. One has no value, one no name and one no equals
        // sign; the last is split at its first equals sign, so its value is "1=2".
        SaveCustomColors(useRegistry,
                         {QStringLiteral("ColorA=FFFFFF"), QStringLiteral("ColorB="), QStringLiteral("=123"),
                          QStringLiteral("no line"), QStringLiteral("ColorC=1=2")});
        QCOMPARE(LoadCustomColors(useRegistry), (QStringList{"ColorA=FFFFFF", "ColorC=1=2"}));
        // Saving an empty list must remove the earlier colours rather than leave them to be read
        // again.
        SaveCustomColors(useRegistry, {});
        QCOMPARE(LoadCustomColors(useRegistry), QStringList());
        QCOMPARE(namesOf(useRegistry, QStringLiteral("Options\\CustomColors"), QStringLiteral("diary.ini"),
                         QStringLiteral("CustomColors")),
                 QStringList());
    }

    void symbolAndTableType_data() { bothModes_data(); }
    void symbolAndTableType()
    {
        QFETCH(bool, useRegistry);
        QCOMPARE(LoadSymbolSettings(useRegistry), SymbolSettings());
        QCOMPARE(LoadDefaultTableType(useRegistry), 0);
        // An index that is no number reads as -1, the same as an absent one, and does not disturb
        // the valid BlockIndex beside it.
        writeRaw(useRegistry, QStringLiteral("Symbol"), QStringLiteral("CharsetIndex"), QStringLiteral("x"));
        SettingsGroup(useRegistry, QStringLiteral("Symbol")).writeInteger(QStringLiteral("BlockIndex"), 4);
        QCOMPARE(LoadSymbolSettings(useRegistry), (SymbolSettings{QString(), QString(), -1, 4, -1, -1}));
        // The font and its character set go by their names, not by their
        // places in the lists; a stored place of an older run is dropped.
        const SymbolSettings symbol{QStringLiteral("Liberation Serif"), QStringLiteral("Greek"), -1, -1, 7, 9};
        SaveSymbolSettings(useRegistry, symbol);
        QCOMPARE(LoadSymbolSettings(useRegistry), symbol);
        QCOMPARE(SettingsGroup(useRegistry, QStringLiteral("Symbol")).readString(QStringLiteral("FontName")),
                 QStringLiteral("Liberation Serif"));
        // CharsetIndex has left the store because the saved index is -1. BlockIndex comes first
        // because it was already there and keeps its place when it is rewritten.
        QCOMPARE(namesOf(useRegistry, QStringLiteral("Symbol")),
                 (QStringList{"BlockIndex", "FontName", "CharsetName", "Symbol_C", "Symbol_R"}));
        SaveDefaultTableType(useRegistry, 2);
        QCOMPARE(LoadDefaultTableType(useRegistry), 2);
    }

    // Runs without modes because the values go under a registry key of their own, outside the
    // groups of the program.
    void videoCodecDefaults()
    {
        SetVideoCodecDefaults();
        reg::Registry registry;
        QVERIFY(registry.openKey(QString::fromLatin1(VideoCodecKey), false));
        QCOMPARE(registry.getValueNames(), (QStringList{"desired_quant", "display_status", "profile", "use_bvop"}));
        QCOMPARE(registry.readInteger(QStringLiteral("desired_quant")), 600);
        QCOMPARE(registry.readString(QStringLiteral("profile")), QStringLiteral("Xvid Home"));
    }

    void shortcutTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::newRow("Ctrl+S") << "Ctrl+S" << QKeySequence(Qt::CTRL | Qt::Key_S);
        QTest::newRow("Shift+Ctrl+N") << "Shift+Ctrl+N" << QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_N);
        QTest::newRow("Ctrl+Alt+C") << "Ctrl+Alt+C" << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C);
        QTest::newRow("Shift+F3") << "Shift+F3" << QKeySequence(Qt::SHIFT | Qt::Key_F3);
        QTest::newRow("Ctrl+Del") << "Ctrl+Del" << QKeySequence(Qt::CTRL | Qt::Key_Delete);
        QTest::newRow("Ctrl+Space") << "Ctrl+Space" << QKeySequence(Qt::CTRL | Qt::Key_Space);
        // The text "Enter" stands for the main Return key, not for the key on the keypad.
        QTest::newRow("Ctrl+Enter") << "Ctrl+Enter" << QKeySequence(Qt::CTRL | Qt::Key_Return);
        QTest::newRow("Ctrl+=") << "Ctrl+=" << QKeySequence(Qt::CTRL | Qt::Key_Equal);
        // The second plus is the key itself. The text must not be split at each plus sign, or this
        // row would look like "Ctrl+" with nothing after it.
        QTest::newRow("Ctrl++") << "Ctrl++" << QKeySequence(Qt::CTRL | Qt::Key_Plus);
        QTest::newRow("empty") << "" << QKeySequence();
        QTest::newRow("no key") << "Ctrl+Nothing" << QKeySequence();
        // Modifiers without a key give no shortcut at all rather than half of one.
        QTest::newRow("modifier alone") << "Ctrl+" << QKeySequence();
    }
    void shortcutTexts()
    {
        QFETCH(QString, text);
        QFETCH(QKeySequence, shortcut);
        QCOMPARE(TextToShortcut(text), shortcut);
        // The way back is tested for real shortcuts only, since several texts lead to the empty
        // one and it cannot restore them.
        if (!shortcut.isEmpty())
            QCOMPARE(ShortcutToText(shortcut), text);
    }

    void savedShortcuts_data() { bothModes_data(); }
    void savedShortcuts()
    {
        QFETCH(bool, useRegistry);
        QMainWindow manager;
        // The window is the parent of each action. It owns them, and ApplySavedShortcuts finds
        // them among its children by object name.
        auto button = [&manager](const char *name, const QKeySequence &shortcut) {
            auto *action = new QAction(&manager);
            action->setObjectName(QLatin1String(name));
            action->setShortcut(shortcut);
            return action;
        };
        QAction *save = button("dxBarButtonSave", QKeySequence(Qt::Key_F2));
        // The large twin has no entry of its own in the store below, yet must follow the entry of
        // the small button.
        QAction *largeSave = button("dxBarLargeButtonSave", QKeySequence(Qt::Key_F2));
        QAction *print = button("dxBarButtonPrint", QKeySequence(Qt::CTRL | Qt::Key_P));
        QAction *keep = button("dxBarButtonKeep", QKeySequence(Qt::Key_F5));
        QMenu *subMenu = new QMenu(&manager);
        QAction *subItem = subMenu->menuAction();
        subItem->setObjectName(QStringLiteral("dxBarButtonSub"));
        // Makes the menu's action a child of the window like the others, so it is a candidate by
        // name and parent and is left out only for being a submenu.
        subItem->setParent(&manager);

        ApplySavedShortcuts(&manager, useRegistry);
        // With no stored shortcuts the ones set in the program stay.
        QCOMPARE(save->shortcut(), QKeySequence(Qt::Key_F2));

        SettingsGroup g(useRegistry, QStringLiteral("Shortcuts"));
        // Stored in capitals to show that the case of a button name does not matter in either
        // mode.
        g.writeString(QStringLiteral("DXBARBUTTONSAVE"), QStringLiteral("Ctrl+S"));
        // A stored empty text takes the shortcut away. This differs from a missing entry, which
        // keeps the program's own, as F5 shows below.
        g.writeString(QStringLiteral("dxBarButtonPrint"), QString());
        g.writeString(QStringLiteral("dxBarButtonSub"), QStringLiteral("Ctrl+U"));
        ApplySavedShortcuts(&manager, useRegistry);
        QCOMPARE(save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(largeSave->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(print->shortcut(), QKeySequence());
        QCOMPARE(keep->shortcut(), QKeySequence(Qt::Key_F5));
        QCOMPARE(subItem->shortcut(), QKeySequence());

        // A stored Enter answers to the main Return key and to the keypad's Enter key.
        g.writeString(QStringLiteral("dxBarButtonKeep"), QStringLiteral("Ctrl+Enter"));
        ApplySavedShortcuts(&manager, useRegistry);
        QCOMPARE(
            keep->shortcuts(),
            (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}));
    }

    void optionsValues_data() { bothModes_data(); }
    void optionsValues()
    {
        QFETCH(bool, useRegistry);
        // The savers of the confirmations and of the automatic path have something to write only
        // while an options dialog exists, so the form must live until the end of the test.
        TOptionsFrm form;
        settings::Options().autoBackupPath = QStringLiteral("/auto");
        // No manual folder is stored yet, so the automatic one from the running options is
        // returned.
        QCOMPARE(LoadBackupPath(useRegistry), QStringLiteral("/auto"));
        QCOMPARE(LoadLastBackupDate(useRegistry), QDate(1899, 12, 30));
        QCOMPARE(LoadTipsSettings(useRegistry).ShowTips, true);
        QCOMPARE(LoadTipsSettings(useRegistry).TipNumber, 0);
        QCOMPARE(LoadLanguage(useRegistry), QString());
        QCOMPARE(LoadPasswordRequest(useRegistry), true);

        settings::Options().deleteConfirmation = false;
        settings::Options().saveConfirmation = false;
        settings::Options().backupConfirmation = false;
        // This option is a member of the form, while the others are set through
        // settings::Options().
        form.CommonCategoriesOrder = false;
        settings::Options().autoBackupPath = QStringLiteral("/auto/new");
        SaveDeleteConfirmation(useRegistry);
        SaveSaveConfirmation(useRegistry);
        SaveBackupConfirmation(useRegistry);
        SaveCommonCategoriesOrder(useRegistry);
        SaveAutoBackupPath(useRegistry);
        SaveBackupPath(QStringLiteral("/manual"), useRegistry);
        SaveLastBackupDate(useRegistry, QDate(2024, 3, 14));
        SaveTipsSettings(useRegistry, TipsSettings{false, 10});
        SaveLanguage(QStringLiteral("French"), useRegistry);
        SavePasswordRequest(false, useRegistry);

        // The automatic folder has changed too, but the manual one takes precedence once it is
        // stored.
        QCOMPARE(LoadBackupPath(useRegistry), QStringLiteral("/manual"));
        QCOMPARE(LoadLastBackupDate(useRegistry), QDate(2024, 3, 14));
        QCOMPARE(LoadTipsSettings(useRegistry).ShowTips, false);
        QCOMPARE(LoadTipsSettings(useRegistry).TipNumber, 10);
        QCOMPARE(LoadLanguage(useRegistry), QStringLiteral("French"));
        QCOMPARE(LoadPasswordRequest(useRegistry), false);
        const SettingsGroup g(useRegistry, QStringLiteral("Options"));
        // The date is kept as a count of days from 30 December 1899, and 14 March 2024 is day
        // 45365.
        QCOMPARE(g.readInteger(QStringLiteral("BackupDate"), 0), 45365);
        // Read with true as the default, so a value that was not written at all fails as well as
        // one written wrongly.
        for (const char *name :
             {"DeleteConfirmation", "SaveConfirmation", "BackupConfirmation", "CommonCategoriesOrder"})
            QCOMPARE(g.readBool(QLatin1String(name), true), false);
        QCOMPARE(g.readString(QStringLiteral("AutoBackupPath")), QStringLiteral("/auto/new"));
    }

    // A portable folder can move between machines, so a number written under one locale has to be
    // read under another. The rows pair comma and point in both directions.
    void backupTimeReadsInAnyLocale_data()
    {
        QTest::addColumn<QString>("writtenIn");
        QTest::addColumn<QString>("readIn");
        QTest::newRow("comma, then point") << "de_DE"
                                           << "C";
        QTest::newRow("point, then comma") << "C"
                                           << "de_DE";
        QTest::newRow("comma, then comma") << "fr_FR"
                                           << "de_DE";
    }
    void backupTimeReadsInAnyLocale()
    {
        QFETCH(QString, writtenIn);
        QFETCH(QString, readIn);
        QLocale::setDefault(QLocale(writtenIn));
        // One third has no exact text. It is stored with 15 digits, which is why the expected
        // value below ends where it does.
        SettingsGroup(false, QStringLiteral("Options")).writeFloat(QStringLiteral("AutoBackupTime"), 1.0 / 3.0);
        QLocale::setDefault(QLocale(readIn));
        QCOMPARE(SettingsGroup(false, QStringLiteral("Options")).readFloat(QStringLiteral("AutoBackupTime"), 0.5),
                 0.333333333333333);
        // With both a thousands separator and a decimal sign the text is ambiguous and is refused,
        // so the default 0.5 comes back.
        writeRaw(false, QStringLiteral("Options"), QStringLiteral("AutoBackupTime"), QStringLiteral("1.234,5"));
        QCOMPARE(SettingsGroup(false, QStringLiteral("Options")).readFloat(QStringLiteral("AutoBackupTime"), 0.5), 0.5);
    }

    void emailRoundTrip_data() { bothModes_data(); }
    void emailRoundTrip()
    {
        QFETCH(bool, useRegistry);
        QCOMPARE(LoadEmailSettings(useRegistry), EmailSettings());
        const EmailSettings email{QStringLiteral("smtp.example.org"),
                                  587,
                                  QStringLiteral("anna"),
                                  QStringLiteral("s3cret=;"),
                                  QStringLiteral("a@example.org"),
                                  QStringLiteral("b@example.org"),
                                  true,
                                  true,
                                  true,
                                  QString()};
        SaveEmailSettings(useRegistry, email);
        QCOMPARE(LoadEmailSettings(useRegistry), email);
        const SettingsGroup g(useRegistry, QStringLiteral("Email"));
        // The stored text must not contain the readable part of the password.
        QVERIFY(!g.readString(QStringLiteral("ProtectedUserPassword")).contains(QStringLiteral("s3cret")));
        // The list has no UserPassword and, since the path is empty, no CAFile. Their absence is
        // part of what is tested.
        QCOMPARE(namesOf(useRegistry, QStringLiteral("Email")),
                 (QStringList{"Host", "Port", "UserID", "ProtectedUserPassword", "FromAddress", "ToAddress",
                              "Authentication", "SSLConnection", "RememberPassword"}));
    }

    // The file of a private mail server's roots is stored while it is set
    // and leaves the store once it is cleared.
    void emailCaFileOnlyWhileSet_data() { bothModes_data(); }
    void emailCaFileOnlyWhileSet()
    {
        QFETCH(bool, useRegistry);
        EmailSettings email;
        email.CAFile = QStringLiteral("/etc/quillora/mail-ca.pem");
        SaveEmailSettings(useRegistry, email);
        QCOMPARE(LoadEmailSettings(useRegistry).CAFile, email.CAFile);
        email.CAFile.clear();
        SaveEmailSettings(useRegistry, email);
        QCOMPARE(LoadEmailSettings(useRegistry).CAFile, QString());
        // The value must be gone, not merely empty; the comparison above would pass in both cases.
        QVERIFY(!namesOf(useRegistry, QStringLiteral("Email")).contains(QStringLiteral("CAFile")));
    }

    void emailClearPasswordIsMigrated_data() { bothModes_data(); }
    void emailClearPasswordIsMigrated()
    {
        QFETCH(bool, useRegistry);
        writeRaw(useRegistry, QStringLiteral("Email"), QStringLiteral("Host"), QStringLiteral("mail"));
        // Puts the password where the clear one is expected, with no protected value beside it, so
        // the loader has to fall back to it.
        writeRaw(useRegistry, QStringLiteral("Email"), QStringLiteral("UserPassword"), QStringLiteral("old"));
        EmailSettings email = LoadEmailSettings(useRegistry);
        QCOMPARE(email.UserPassword, QStringLiteral("old"));
        SaveEmailSettings(useRegistry, email);
        // The first save moves the password: the clear value disappears, and the next load finds
        // the same text in the protected one.
        QVERIFY(!namesOf(useRegistry, QStringLiteral("Email")).contains(QStringLiteral("UserPassword")));
        QCOMPARE(LoadEmailSettings(useRegistry).UserPassword, QStringLiteral("old"));

        // Protected elsewhere: no password, the rest loads.
        writeRaw(useRegistry, QStringLiteral("Email"), QStringLiteral("ProtectedUserPassword"),
                 QStringLiteral("bm9wZQ=="));
        // A clear password is present again, but it must not be used: a protected value that
        // cannot be read still counts as existing, so the password comes back empty.
        writeRaw(useRegistry, QStringLiteral("Email"), QStringLiteral("UserPassword"), QStringLiteral("clear"));
        email = LoadEmailSettings(useRegistry);
        QCOMPARE(email.UserPassword, QString());
        QCOMPARE(email.Host, QStringLiteral("mail"));
    }

    void userNamesShrink_data() { bothModes_data(); }
    void userNamesShrink()
    {
        QFETCH(bool, useRegistry);
        SaveUserName(useRegistry, {"a", "b", "c", "d", "e"});
        // A name outside the User0, User1 pattern is read as a login too, because the loader takes
        // the values of the group whatever they are called.
        writeRaw(useRegistry, QStringLiteral("Users"), QStringLiteral("ByHand"), QStringLiteral("x"));
        QCOMPARE(LoadUserNames(useRegistry), (QStringList{"a", "b", "c", "d", "e", "x"}));
        // The shorter list has to remove User2 to User4 and the value written by hand, or they
        // would return with the next load.
        SaveUserName(useRegistry, {"e", "a"});
        QCOMPARE(namesOf(useRegistry, QStringLiteral("Users")), (QStringList{"User0", "User1"}));
        QCOMPARE(LoadUserNames(useRegistry), (QStringList{"e", "a"}));
    }

    void companionProgram_data()
    {
        QTest::addColumn<QString>("pro");
        QTest::addColumn<QString>("lite");
        QTest::addColumn<bool>("started");
        QTest::newRow("no records") << ""
                                    << "" << false;
        // The full edition's record names a file that does not exist, so the search must go on to
        // the other record instead of giving up.
        QTest::newRow("pro missing, lite there") << "missing"
                                                 << "run" << true;
        QTest::newRow("pro there") << "run"
                                   << "" << true;
        QTest::newRow("not executable") << "plain"
                                        << "" << false;
        // A folder carries the execute permission as well, so that permission alone is not enough
        // for a program to be started.
        QTest::newRow("a folder") << "folder"
                                  << "" << false;
    }
    void companionProgram()
    {
        QFETCH(QString, pro);
        QFETCH(QString, lite);
        QFETCH(bool, started);
        // The script creates this file when it runs, which proves the start itself and not just
        // the returned value.
        const QString marker = m_dir->filePath(QStringLiteral("started"));
        const QString script = m_dir->filePath(QStringLiteral("companion.sh"));
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
        }
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString plain = m_dir->filePath(QStringLiteral("plain.txt"));
        // The same content without the execute permission, so the permission is the only
        // difference from the script that starts.
        QFile::copy(script, plain);
        QFile::setPermissions(plain, QFile::ReadOwner | QFile::WriteOwner);
        // Turns the short words of the rows into paths, which are known only once the profile
        // exists. "missing" falls through to a file that is not there.
        const auto pathFor = [&](const QString &kind) {
            return kind == QLatin1String("run")   ? script
                : kind == QLatin1String("plain")  ? plain
                : kind == QLatin1String("folder") ? m_dir->path()
                                                  : m_dir->filePath(QStringLiteral("nothing"));
        };
        reg::Registry registry;
        // An empty column leaves the record out altogether, so opening the key with creation must
        // not even be tried.
        if (!pro.isEmpty() && registry.openKey(QString::fromLatin1(PlennicProKey), true))
            registry.writeString(QStringLiteral("File"), pathFor(pro));
        if (!lite.isEmpty() && registry.openKey(QString::fromLatin1(PlennicLiteKey), true))
            registry.writeString(QStringLiteral("File"), pathFor(lite));
        registry.closeKey();

        QCOMPARE(FindPlennicPath(), started);
        // The companion runs as a separate process, so its file may appear a little after the call
        // returns. The macro waits for it.
        if (started)
            QTRY_VERIFY(QFile::exists(marker));
        else
            QVERIFY(!QFile::exists(marker));
        // Looking for the records must not create their keys as a side effect.
        if (pro.isEmpty() && lite.isEmpty())
            QVERIFY(!registry.keyExists(QStringLiteral("\\Software\\Tamberlit")));
    }

    void searchSettings_data() { bothModes_data(); }
    void searchSettings()
    {
        QFETCH(bool, useRegistry);
        SearchSettings none = LoadSearchSettings(useRegistry);
        QCOMPARE(none, SearchSettings());
        // Loading from an empty store must leave it empty, so the subkey for the history may not
        // appear.
        if (useRegistry)
            QVERIFY(!reg::Registry().keyExists(key(QStringLiteral("Search\\SearchStrings"))));

        SearchSettings s;
        s.CaseSensitive = s.WholeWords = s.RegularExpressions = s.AllFolders = true;
        s.SearchHistory = QStringList{"one", "two", "three"};
        s.ReplaceHistory = QStringList{"only"};
        s.SearchText = QStringLiteral("current");
        SaveSearchSettings(useRegistry, s);
        SearchSettings loaded = LoadSearchSettings(useRegistry);
        // The current search text is not stored. It is cleared in the expected value, while the
        // flags and both histories must come back.
        s.SearchText.clear();
        QCOMPARE(loaded, s);
        QCOMPARE(namesOf(useRegistry, QStringLiteral("Search\\SearchStrings")),
                 (QStringList{"String0", "String1", "String2"}));
        QCOMPARE(namesOf(useRegistry, QStringLiteral("Search\\ReplaceStrings")), QStringList{"String0"});

        // Twelve strings written past the saver show that the loader has no limit of its own and
        // reads on to the last one.
        for (int i = 0; i < 12; ++i)
            writeRaw(useRegistry, QStringLiteral("Search\\SearchStrings"), QStringLiteral("String%1").arg(i),
                     QStringLiteral("t%1").arg(i));
        QCOMPARE(LoadSearchSettings(useRegistry).SearchHistory.size(), 12);
        s.SearchHistory = QStringList{"x"};
        // Saving one string over twelve must delete String1 to String11.
        SaveSearchSettings(useRegistry, s);
        QCOMPARE(namesOf(useRegistry, QStringLiteral("Search\\SearchStrings")), QStringList{"String0"});
    }

    void printSettings_data() { bothModes_data(); }
    void printSettings()
    {
        QFETCH(bool, useRegistry);
        PrintSettings start;
        // The start value supplies the fonts used when none is stored, as the first comparison and
        // the last one show.
        start.HeaderFont.name = QStringLiteral("MainFont");
        start.FooterFont.name = QStringLiteral("MainFont");
        QCOMPARE(LoadPrintSettings(useRegistry, start), start);

        PrintSettings p = start;
        p.TopMargin = 5;
        p.BottomMargin = 6;
        p.LeftMargin = 7;
        p.RightMargin = 8;
        p.HeaderFont = vcl::TFont{QStringLiteral("Arial"), 12, true, false, false, false, 255, 0};
        // The two alignments are written in different case on purpose: the texts must return as
        // they were saved.
        p.HeaderAlignment = QStringLiteral("center");
        p.HeaderText = QStringLiteral("&P pages");
        p.HeaderOnFirstPage = false;
        p.FooterAlignment = QStringLiteral("Left");
        p.FooterText = QStringLiteral("&t");
        p.FooterOnFirstPage = false;
        SavePrintSettings(useRegistry, p);
        QCOMPARE(LoadPrintSettings(useRegistry, start), p);
        QCOMPARE(namesOf(useRegistry, QStringLiteral("Print")),
                 (QStringList{"TopMargin", "BottomMargin", "LeftMargin", "RightMargin", "HeaderFont", "FooterFont",
                              "HeaderAlignment", "HeaderText", "PrintHeader", "FooterAlignment", "FooterText",
                              "PrintFooter"}));
        // An empty font text is no font, so the start font is used although the value exists.
        writeRaw(useRegistry, QStringLiteral("Print"), QStringLiteral("HeaderFont"), QString());
        QCOMPARE(LoadPrintSettings(useRegistry, start).HeaderFont, start.HeaderFont);
    }

    void sessionSettingsSaveEveryGroup_data() { bothModes_data(); }
    void sessionSettingsSaveEveryGroup()
    {
        QFETCH(bool, useRegistry);
        // Stands in for the main window. The values that matter are those unlike the defaults,
        // such as the width 300, so that they can be recognised after saving.
        struct Source final : MainWindowSettingsSource
        {
            InterfaceSettings interfaceSettings() const override { return {}; }
            WindowPlacement windowPlacement() const override { return {1, 2, 300, 400, false, 0, false}; }
            TreeSettings treeSettings() const override { return {TreeSortField::Title, false, true, false, 80}; }
            SideBarSettings sideBarSettings() const override { return {}; }
            // A null checker and a null bar manager must be accepted: their groups are skipped and
            // the others are still saved.
            spell::SpellChecker *spellChecker() const override { return nullptr; }
            QMainWindow *barManager() const override { return nullptr; }
        } source;
        QList<bool> databaseSaves;
        // Without a source there is nothing to ask for the state, so the call must not write
        // default values over a stored group.
        SaveSessionSettings(useRegistry);
        QVERIFY(namesOf(useRegistry, QStringLiteral("MainForm")).isEmpty());
        SetMainWindowSettingsSource(&source);
        SetDatabaseListSaver([&databaseSaves](bool mode) { databaseSaves.append(mode); });
        SaveSessionSettings(useRegistry);
        QCOMPARE(LoadWindowPlacement(useRegistry).Width, 300);
        QCOMPARE(LoadTreeSettings(useRegistry).TreeSort, TreeSortField::Title);
        // The list saver runs exactly once, with the mode of the session. The earlier call without
        // a source came before it was registered.
        QCOMPARE(databaseSaves, QList<bool>{useRegistry});
    }

private:
    // Replaced in init and released in cleanup, so the folder and the registry of a row last no
    // longer than the row.
    std::unique_ptr<TestProfile> m_dir;
};

// Written out because the tests need the program's own application class, which must exist before
// the first window or action is created.
int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestGroups test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_groups.moc"
