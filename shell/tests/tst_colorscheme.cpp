/*
 * Tests the colour arithmetic, the loading of scheme colours from the desktop or a skin, and the
 * handing of a scheme to open windows and grids. The loading tests set the global
 * RootLookAndFeel(), call LoadSchemeColors and read the result from the global SchemeColors.
 * Neither global is put back afterwards, so a new test has to set the look it needs. The
 * arithmetic tests are tables of inputs and exact integer results, where a change of rounding
 * shows as a failure.
 */
#include "platform/widgets/Skins.h"
#include "shell/ColorScheme.h"

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QWidget>

class TestColorScheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Colours have red in the lowest byte, so 0x0000FF is red and 0xFF0000 blue. Hue, luminance
    // and saturation run to 240, which puts red, green and blue at 0, 80 and 160. Greys have no
    // hue and are expected to report 160. Magenta lies between blue and red at 200, where the raw
    // result is negative and needs 240 added.
    void colorToHLS_data()
    {
        QTest::addColumn<int>("color");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("l");
        QTest::addColumn<int>("s");
        QTest::newRow("red") << 0x0000FF << 0 << 120 << 240;
        QTest::newRow("green") << 0x00FF00 << 80 << 120 << 240;
        QTest::newRow("blue") << 0xFF0000 << 160 << 120 << 240;
        QTest::newRow("black") << 0x000000 << 160 << 0 << 0;
        QTest::newRow("white") << 0xFFFFFF << 160 << 240 << 0;
        QTest::newRow("grey 128") << 0x808080 << 160 << 120 << 0;
        QTest::newRow("light (L > 120)") << 0x8080FF << 0 << 180 << 240;
        QTest::newRow("magenta wraps below 0") << 0xFF00FF << 200 << 120 << 240;
    }
    void colorToHLS()
    {
        QFETCH(int, color);
        QFETCH(int, h);
        QFETCH(int, l);
        QFETCH(int, s);
        // No row expects -1, so an output that is left unwritten fails the comparison.
        int hue = -1, luminance = -1, saturation = -1;
        ColorToHLS(color, hue, luminance, saturation);
        QCOMPARE(hue, h);
        QCOMPARE(luminance, l);
        QCOMPARE(saturation, s);
    }

    // The way back is not exact: grey 128 gives luminance 120 in the table above, and luminance
    // 120 gives 127 (0x7F) here. With saturation 0 the hue has no effect, so white may carry hue
    // 0.
    void hlsToColor_data()
    {
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("l");
        QTest::addColumn<int>("s");
        QTest::addColumn<int>("color");
        QTest::newRow("grey ignores hue") << 160 << 120 << 0 << 0x7F7F7F;
        QTest::newRow("pure red") << 0 << 120 << 240 << 0x0000FF;
        QTest::newRow("pure blue") << 160 << 120 << 240 << 0xFF0000;
        QTest::newRow("white") << 0 << 240 << 0 << 0xFFFFFF;
        QTest::newRow("dark red (L 60)") << 0 << 60 << 240 << 0x000080;
    }
    void hlsToColor()
    {
        QFETCH(int, h);
        QFETCH(int, l);
        QFETCH(int, s);
        QFETCH(int, color);
        QCOMPARE(HLSToColor(h, l, s), color);
    }

    // The hue is a circle of 240 steps: -40 is the same as 200, and 280 the same as 40.
    void hueToRGBWrapsTheHue()
    {
        QCOMPARE(HueToRGB(0, 240, -40), HueToRGB(0, 240, 200));
        QCOMPARE(HueToRGB(0, 240, 280), HueToRGB(0, 240, 40));
    }

    // The rows fit a halved luminance: white falls from 240 to 120, which is grey 0x7F, and red
    // from 120 to 60, which is the dark red 0x80 of the hlsToColor table.
    void darkenColor_data()
    {
        QTest::addColumn<int>("color");
        QTest::addColumn<int>("darker");
        QTest::newRow("white") << 0xFFFFFF << 0x7F7F7F;
        QTest::newRow("black stays") << 0x000000 << 0x000000;
        QTest::newRow("red") << 0x0000FF << 0x000080;
    }
    void darkenColor()
    {
        QFETCH(int, color);
        QFETCH(int, darker);
        QCOMPARE(DarkenColor(color), darker);
    }

    // A system-colour code is an index; its colour is the desktop's.
    void systemColorsAreResolvedFirst()
    {
        // Gives the button colour a known value with three different channels. The system code and
        // the plain colour must then give equal results; taking the code itself as a colour would
        // not.
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Button, QColor(0x20, 0x40, 0xC0));
        QApplication::setPalette(palette);
        int h1 = 0, l1 = 0, s1 = 0, h2 = 0, l2 = 0, s2 = 0;
        ColorToHLS(vcl::clBtnFace, h1, l1, s1);
        ColorToHLS(vcl::RGB(0x20, 0x40, 0xC0), h2, l2, s2);
        QCOMPARE(QList<int>({h1, l1, s1}), QList<int>({h2, l2, s2}));
        QCOMPARE(DarkenColor(vcl::clBtnFace), DarkenColor(vcl::RGB(0x20, 0x40, 0xC0)));
    }

    // The rows sit around the limit of 128. The brightness is weighted, as the two pure colours
    // show: full green reaches about 150 and takes black text, full red only about 76 and takes
    // white. Grey 128 belongs to the dark side because its weighted sum ends just under the limit.
    void contrastTextColor_data()
    {
        QTest::addColumn<int>("color");
        QTest::addColumn<int>("text");
        QTest::newRow("grey 129 reads black") << 0x818181 << 0x000000;
        QTest::newRow("grey 128 sums just below 128") << 0x808080 << 0xFFFFFF;
        QTest::newRow("white") << 0xFFFFFF << 0x000000;
        QTest::newRow("black") << 0x000000 << 0xFFFFFF;
        QTest::newRow("pure green 150") << 0x00FF00 << 0x000000;
        QTest::newRow("pure red 76") << 0x0000FF << 0xFFFFFF;
    }
    void contrastTextColor()
    {
        QFETCH(int, color);
        QFETCH(int, text);
        QCOMPARE(ContrastTextColor(color), text);
    }

    void nativeStyleTakesTheDesktopColours()
    {
        // A skin name is set along with the native flag, to show that the flag wins and the skin's
        // colours are not used.
        widgets::RootLookAndFeel() = {QStringLiteral("Coffee"), true};
        LoadSchemeColors(QStringLiteral("0"), true);
        QCOMPARE(SchemeColors.DisabledTextColor, vcl::clSilver);
        const vcl::TColor text = vcl::ColorToRGB(vcl::clWindowText);
        // Makes sure that the comparison value is a real colour; the entries below must hold
        // resolved colours, not system codes.
        QVERIFY(!vcl::IsSystemColor(text));
        for (vcl::TColor entry : {SchemeColors.HeaderTextColor, SchemeColors.TabHeaderTextColor,
                                  SchemeColors.TabHeaderActiveTextColor, SchemeColors.TabHeaderTextColor2})
            QCOMPARE(entry, text);
        QCOMPARE(SchemeColors.WindowColor, vcl::ColorToRGB(vcl::clBtnFace));
        QCOMPARE(SchemeColors.LightFillColor, SchemeColors.WindowColor);
    }

    // A "fixed" of -1 means that the colour comes from the named property of the skin's Editors
    // group. 0 could not serve as that mark because it is black. Rows with a fixed colour leave
    // the property empty, as it is not read.
    void skinShapeColour_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("property");
        QTest::addColumn<int>("fixed");
        QTest::newRow("Foggy") << "Foggy"
                               << "BevelShapeColor1" << -1;
        QTest::newRow("Coffee") << "Coffee"
                                << "BreadcrumbEditBorderFocusedColor" << -1;
        QTest::newRow("iMaginary") << "iMaginary"
                                   << "BreadcrumbEditBorderFocusedColor" << -1;
        QTest::newRow("other skins") << "Basic"
                                     << "TrackBarTickColor" << -1;
        QTest::newRow("Office2007Black fixed") << "Office2007Black"
                                               << "" << 0x545454;
        QTest::newRow("Office2007Silver fixed") << "Office2007Silver"
                                                << "" << 0xA7958D;
        QTest::newRow("Office2010Silver fixed") << "Office2010Silver"
                                                << "" << 0xB9B1AB;
    }
    void skinShapeColour()
    {
        QFETCH(QString, skin);
        QFETCH(QString, property);
        QFETCH(int, fixed);
        widgets::RootLookAndFeel() = {skin, false};
        LoadSchemeColors(skin, false);
        const widgets::Skin *s = widgets::FindSkin(skin);
        // FindSkin returns a pointer that is used below, so a missing skin must end the test here.
        QVERIFY(s);
        QCOMPARE(SchemeColors.ShapeColor, fixed >= 0 ? fixed : s->property(QStringLiteral("Editors"), property));
        QCOMPARE(SchemeColors.WindowColor, s->element(QStringLiteral("Form"), QStringLiteral("FormContent"))->color);
        QCOMPARE(SchemeColors.HeaderGlyphColor, SchemeColors.HeaderTextColor);
        QCOMPARE(SchemeColors.TabHeaderTextColor2, SchemeColors.TabHeaderTextColor);
    }

    void skinExceptionsAndGaps()
    {
        // A copy, because its name and properties are changed further down before it is registered
        // as a skin of its own.
        widgets::Skin blue = *widgets::FindSkin(QStringLiteral("Office2010Blue"));
        widgets::RootLookAndFeel() = {blue.name, false};
        LoadSchemeColors({}, false);
        // For exactly this skin name the light fill equals the window colour; the renamed copy
        // below takes it from an Editors property instead.
        QCOMPARE(SchemeColors.LightFillColor, SchemeColors.WindowColor);

        // Letter case differs: not the exception; and no Docking group.
        blue.name = QStringLiteral("office2010blue");
        blue.properties.remove(QStringLiteral("Docking"));
        // A property without a colour: the expected replacement for the second bevel colour is
        // white.
        blue.properties[QStringLiteral("Editors")][QStringLiteral("BevelShapeColor2")] = vcl::clNone;
        widgets::RegisterSkin(blue);
        // A marker value. With the Docking group gone, loading has no source for this entry and
        // must leave it alone, so the marker has to survive.
        SchemeColors.TabHeaderTextColor = 0x123456;
        widgets::RootLookAndFeel() = {blue.name, false};
        LoadSchemeColors({}, false);
        QCOMPARE(SchemeColors.LightFillColor,
                 blue.property(QStringLiteral("Editors"), QStringLiteral("BackgroundDisabledColor")));
        QCOMPARE(SchemeColors.BevelColor2, vcl::clWhite);
        QCOMPARE(SchemeColors.TabHeaderTextColor, 0x123456);

        // An unknown skin keeps entries 8 to 17 and the window colour.
        const TSchemeColors before = SchemeColors;
        // Nothing can be read for a name that is not registered, so the colours of the previous
        // load must remain.
        widgets::RootLookAndFeel() = {QStringLiteral("NoSuchSkin"), false};
        LoadSchemeColors({}, false);
        QCOMPARE(SchemeColors.WindowColor, before.WindowColor);
        QCOMPARE(SchemeColors.ShapeColor, before.ShapeColor);
        QCOMPARE(SchemeColors.TabHeaderTextColor2, before.TabHeaderTextColor2);
    }

    // The windows are registered as category, about, options but must be reached as options, then
    // category: the fixed form order decides, not the order of registration. The About entry
    // reports a null window and is passed over.
    void applyReachesOnlyOpenWindowsInOrder()
    {
        QWidget options, category;
        QWidget *closed = nullptr;
        QStringList calls;
        QVERIFY(RegisterFormColor(
            QStringLiteral("TCategoryFrm"), [&] { return &category; },
            [&] { calls << QStringLiteral("TCategoryFrm"); }));
        QVERIFY(RegisterFormColor(
            QStringLiteral("TAboutFrm"), [&] { return closed; }, [&] { calls << QStringLiteral("TAboutFrm"); }));
        QVERIFY(RegisterFormColor(
            QStringLiteral("TOptionsFrm"), [&] { return &options; }, [&] { calls << QStringLiteral("TOptionsFrm"); }));
        // A registration can be refused: this form name has to give false.
        QVERIFY(!RegisterFormColor(
            QStringLiteral("TMainFrm"), [&] { return &options; }, [] {}));
        // Pins the length and the end of the form order, so adding or removing a form needs a
        // change here too.
        QCOMPARE(ColorSchemeFormOrder().size(), 57);
        QCOMPARE(ColorSchemeFormOrder().last(), QStringLiteral("TAddDictionaryFrm"));
        const QStringList reached = ApplyColorSchemeToForms();
        QCOMPARE(calls, QStringList({QStringLiteral("TOptionsFrm"), QStringLiteral("TCategoryFrm")}));
        // The returned list names the forms actually called, in the same order.
        QCOMPARE(reached, calls);
        // The callbacks refer to locals of this test, so they must be gone before it returns, or a
        // later call would reach dead objects.
        for (const QString &name :
             {QStringLiteral("TCategoryFrm"), QStringLiteral("TAboutFrm"), QStringLiteral("TOptionsFrm")})
            UnregisterFormColor(name);
    }

    void gridRowsAtLeast22AndIconColumnsSquare()
    {
        QStandardItemModel model(3, 3);
        QTableView view;
        view.setModel(&model);
        QFont small = view.font();
        // The tiny font, together with the minimum section size of 1 below, lets the natural row
        // height fall under the limit, so only the lower bound of MinGridRowHeight can produce the
        // expected result.
        small.setPixelSize(6);
        view.setFont(small);
        view.verticalHeader()->setMinimumSectionSize(1);
        // The fixed resize mode marks column 0 as the icon column, which becomes as wide as a row
        // is high. Column 1 keeps the default mode and its width of 40.
        view.horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
        view.horizontalHeader()->resizeSection(0, 40);
        view.horizontalHeader()->resizeSection(1, 40);
        AdjustGridRowHeight(&view);
        QCOMPARE(view.verticalHeader()->defaultSectionSize(), MinGridRowHeight);
        QCOMPARE(view.horizontalHeader()->sectionSize(0), MinGridRowHeight);
        QCOMPARE(view.horizontalHeader()->sectionSize(1), 40);

        // Without rows there is no height to match, so even a fixed column keeps its 40.
        QTableView empty;
        QStandardItemModel none(0, 2);
        empty.setModel(&none);
        empty.horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
        empty.horizontalHeader()->resizeSection(0, 40);
        AdjustGridRowHeight(&empty);
        QCOMPARE(empty.horizontalHeader()->sectionSize(0), 40);
    }
};

// Creates the QApplication that the palette, the skins and the grid views need before the tests
// run.
QTEST_MAIN(TestColorScheme)
#include "tst_colorscheme.moc"
