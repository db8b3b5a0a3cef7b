/*
 * Drives the colour scheme dialog with simulated clicks over a real main window and checks what is
 * shown, what is in force and what is stored. A windowed test saves a scheme through
 * startWindow(), which creates the window from it, then passes steps to runDialog(), which runs
 * them inside the modal loop; look() takes snapshots before, during and after. Other tests build
 * the form alone or call its static preview painter. The look-and-feel, the palette name, the
 * language file and the dialog pointer are process-wide, so init() and cleanup() reset them around
 * each test row.
 */
#include "mainwindow/MainForm.h"
#include "mainwindow/WindowStyle.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Color.h"
#include "platform/widgets/SkinPalettes.h"
#include "platform/widgets/Skins.h"
#include "settings/MainWindowSettings.h"
#include "shell/ColorScheme.h"
#include "shell/ColorSchemeForm.h"
#include "shell/Localization_functions.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

using Bands = QList<int>;

// TColor holds red in its lowest byte and QRgb holds blue there, so the two can't be compared as
// plain numbers. 0x9C6D4E, for example, is red 0x4E, green 0x6D, blue 0x9C.
QRgb rgb(vcl::TColor color)
{
    return vcl::ToQColor(color).rgb();
}

// Both lookups are dereferenced without a check, so the name must be a registered skin that has a
// FormContent element.
vcl::TColor formColor(const QString &skinName)
{
    return widgets::FindSkin(skinName)->element(QStringLiteral("Form"), QStringLiteral("FormContent"))->color;
}

// The argument order is skin, palette, native, frame. The two flags are adjacent bools, so the
// compiler won't notice if they are swapped.
settings::InterfaceSettings scheme(const QString &skin, const QString &palette, bool native, bool frame)
{
    settings::InterfaceSettings s;
    s.InterfaceColor = skin;
    s.InterfaceColorScheme = palette;
    s.NativeColors = native;
    s.SkinWindowFrame = frame;
    return s;
}

// The four values as the store holds them.
settings::InterfaceSettings stored()
{
    return LoadInterfaceSettings(true);
}

// Compares just the four scheme values, so a difference in another field of InterfaceSettings
// would not show here.
bool sameScheme(const settings::InterfaceSettings &a, const settings::InterfaceSettings &b)
{
    return a.InterfaceColor == b.InterfaceColor && a.InterfaceColorScheme == b.InterfaceColorScheme
        && a.NativeColors == b.NativeColors && a.SkinWindowFrame == b.SkinWindowFrame;
}

// The search is recursive because skins sit one level down, under their group items. value(0)
// turns an empty result into null, which the galleries test uses to prove that a skin is not
// offered.
QTreeWidgetItem *skinItem(TColorSchemeFrm &form, const QString &name)
{
    return form.skinGallery->findItems(name, Qt::MatchExactly | Qt::MatchRecursive).value(0);
}

// A click on a gallery item, as the user gives it.
void clickSkin(TColorSchemeFrm &form, const QString &name)
{
    QTreeWidgetItem *item = skinItem(form, name);
    // A failed check returns from this helper alone; the caller's remaining steps still run,
    // though the test is already marked as failed.
    QVERIFY2(item, qPrintable(name));
    // Must come before visualItemRect(): an item outside the viewport has a rectangle outside it
    // too, and the click would miss.
    form.skinGallery->scrollToItem(item);
    QTest::mouseClick(form.skinGallery->viewport(), Qt::LeftButton, {},
                      form.skinGallery->visualItemRect(item).center());
}

// The list holds the palettes of the skin chosen at that moment, so a step that changes both has
// to click the skin first.
void clickPalette(TColorSchemeFrm &form, const QString &name)
{
    QListWidgetItem *item = form.paletteGallery->findItems(name, Qt::MatchExactly).value(0);
    QVERIFY2(item, qPrintable(name));
    form.paletteGallery->scrollToItem(item);
    QTest::mouseClick(form.paletteGallery->viewport(), Qt::LeftButton, {},
                      form.paletteGallery->visualItemRect(item).center());
}

// What the main window shows and holds at one moment.
struct Look
{
    // The first four members mirror the four stored values, read from the live objects instead of
    // the store.
    QString skin;
    QString palette;
    bool native = false;
    bool frame = false;
    // The window colour is recorded twice, from the shared SchemeColors and from the window's own
    // Qt palette, so a change that reaches only one of them is noticed.
    vcl::TColor windowColor = 0;
    QRgb windowPalette = 0;
};

} // namespace

// The Colour Scheme dialog over the real main window: the galleries, the
// previews, the live preview and what closing keeps, restores and saves.
class TestColorSchemeForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The profile is created before anything else so that it is in place when a test first
        // loads or saves settings.
        m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        widgets::RootLookAndFeel() = {};
        widgets::SetSkinPaletteName({});
    }
    void cleanup()
    {
        // The pointer is non-null only if a test ended with the dialog still open, and deleting
        // null does nothing. The dialog goes before the window it was opened from, and the profile
        // goes last, after everything that may still use it.
        delete ColorSchemeFrm;
        m_window.reset();
        ReleaseLanguageFile();
        widgets::SetSkinPaletteName({});
        widgets::RootLookAndFeel() = {};
        m_dir.reset();
    }

    // Each band is a quarter of the height, rounded down, across the whole
    // width; rows below the fourth band are left as they were.
    void previewBands_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Bands>("bands");
        QTest::newRow("gallery size") << "Basic"
                                      << "Blue Dark" << QSize(80, 56) << Bands{0xD3D3D3, 0x9C6D4E, 0x373737, 0x323232};
        // 58 / 4 is 14, so the bands cover rows 0 to 55 and rows 56 and 57 must keep the fill
        // colour.
        QTest::newRow("height not a multiple of 4")
            << "WXI"
            << "Darkness" << QSize(80, 58) << Bands{0xDDA02B, 0xFFC24C, 0x3C3C3C, 0x202020};
        QTest::newRow("office accent, skin's panels")
            << "Office2019White"
            << "Yale" << QSize(80, 56) << Bands{0xD3D3D3, 0x9A572B, 0xF0F0F0, 0xFFFFFF};
        // The smallest size here: 8 / 4 gives bands of just two rows, so an error of one row at a
        // band edge would show.
        QTest::newRow("office default accent")
            << "Office2019Black"
            << "Default" << QSize(10, 8) << Bands{0xD3D3D3, 0xD47800, 0x323232, 0x262626};
        QTest::newRow("bezier") << "TheBezier"
                                << "Witch Rave" << QSize(80, 56) << Bands{0x4A2E2B, 0x47A30A, 0x583935, 0x4A2E2B};
    }
    void previewBands()
    {
        QFETCH(QString, skin);
        QFETCH(QString, palette);
        QFETCH(QSize, size);
        QFETCH(Bands, bands);
        QImage bitmap(size, QImage::Format_RGB888);
        // A colour that no band uses, so a row left alone can't be mistaken for a painted one.
        const QRgb untouched = qRgb(1, 2, 3);
        bitmap.fill(untouched);
        QVERIFY(TColorSchemeFrm::PaintPalettePreview(skin, palette, &bitmap));
        const int h = size.height() / 4;
        for (int y = 0; y < size.height(); ++y) {
            // The row test guards the index as well: with h = 14, row 56 would give y / h = 4, one
            // past the last band.
            const QRgb expected = y < 4 * h ? rgb(bands.at(y / h)) : untouched;
            // Checking the first and last column is enough to catch a band that stops short of
            // either edge.
            for (int x : {0, size.width() - 1})
                QVERIFY2(bitmap.pixel(x, y) == expected, qPrintable(QStringLiteral("row %1").arg(y)));
        }
    }

    // A pair that is not known paints nothing and is refused.
    void unknownPairRefused_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("palette");
        QTest::newRow("palette of another skin") << "WXI"
                                                 << "Blue Dark";
        // A skin with no palettes refuses even the name "Default"; there is no implicit default
        // palette.
        QTest::newRow("skin without palettes") << "Office2010Blue"
                                               << "Default";
        QTest::newRow("unknown skin") << "NoSuchSkin"
                                      << "Default";
        // Skin and palette names are matched with case, here and in the next row.
        QTest::newRow("letter case") << "basic"
                                     << "Default";
        QTest::newRow("palette letter case") << "Basic"
                                             << "blue dark";
        QTest::newRow("empty skin") << ""
                                    << "Default";
        QTest::newRow("empty palette") << "Basic"
                                       << "";
    }
    void unknownPairRefused()
    {
        QFETCH(QString, skin);
        QFETCH(QString, palette);
        QImage bitmap(80, 56, QImage::Format_RGB888);
        bitmap.fill(Qt::white);
        // QImage shares its pixels until one side is written to, so this copy keeps the white
        // image even if the call paints.
        const QImage before = bitmap;
        QVERIFY(!TColorSchemeFrm::PaintPalettePreview(skin, palette, &bitmap));
        QCOMPARE(bitmap, before);
        // A missing bitmap is reported through the same false result, without being dereferenced.
        QVERIFY(!TColorSchemeFrm::PaintPalettePreview(QStringLiteral("Basic"), QStringLiteral("Default"), nullptr));
    }

    // Only shipped skins of the nine groups are offered, "UserSkin" never;
    // the palette gallery lists the previews of a skin with two or more
    // palettes, the current one checked, and otherwise shows its hint.
    void galleries_data()
    {
        // The palettes column is the expected number of gallery entries, and hint tells whether
        // the hint label takes their place.
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("palette");
        QTest::addColumn<int>("palettes");
        QTest::addColumn<bool>("hint");
        QTest::newRow("WXI") << "WXI"
                             << "Darkness" << 9 << false;
        QTest::newRow("Basic") << "Basic"
                               << "Pine Light" << 6 << false;
        QTest::newRow("Office 2019") << "Office2019DarkGray"
                                     << "Plum" << 7 << false;
        QTest::newRow("no palettes") << "Office2010Blue"
                                     << "" << 0 << true;
    }
    void galleries()
    {
        QFETCH(QString, skin);
        QFETCH(QString, palette);
        QFETCH(int, palettes);
        QFETCH(bool, hint);
        // Both extra skins are really registered, so their absence from the gallery below shows
        // that they were filtered out and not just unknown.
        widgets::Skin user;
        user.name = QStringLiteral("UserSkin");
        widgets::RegisterSkin(user);
        widgets::Skin stray;
        stray.name = QStringLiteral("InNoGroup");
        widgets::RegisterSkin(stray);
        // The state in force has to be set before the form is built: the checks follow straight
        // after construction, so the constructor has already filled and checked both galleries
        // from it.
        widgets::RootLookAndFeel() = {skin, false};
        widgets::SetSkinPaletteName(palette);

        // An empty host is enough here, as the test only looks at the galleries and never makes a
        // choice that would have to reach a main window.
        TColorSchemeFrm form(ColorSchemeHost{});
        const QTreeWidget *gallery = form.skinGallery;
        QCOMPARE(gallery->topLevelItemCount(), 9);
        QTreeWidgetItem *vector = gallery->topLevelItem(0);
        QCOMPARE(vector->text(0), QStringLiteral("Vector"));
        QStringList vectorSkins;
        for (int i = 0; i < vector->childCount(); ++i)
            vectorSkins.append(vector->child(i)->text(0));
        // In the order the skins were registered.
        QCOMPARE(vectorSkins,
                 QStringList({"Office2019Colorful", "Office2019Black", "Office2019DarkGray", "Office2019White", "Basic",
                              "TheBezier", "WXI"}));
        QVERIFY(!skinItem(form, QStringLiteral("UserSkin")));
        QVERIFY(!skinItem(form, QStringLiteral("InNoGroup")));
        QCOMPARE(gallery->topLevelItem(5)->text(0), QStringLiteral("Seasonal"));
        // A group with nothing to show is hidden, not removed, so it still counts among the nine
        // and the indexes of later groups don't shift.
        QVERIFY(gallery->topLevelItem(5)->isHidden());
        QCOMPARE(form.checkedSkinItem(), skinItem(form, skin));

        QCOMPARE(form.paletteGallery->count(), palettes);
        // isHidden() is used because the form is never shown: isVisible() would be false for the
        // label in either case.
        QCOMPARE(form.paletteHintLabel->isHidden(), !hint);
        if (palettes > 0) {
            QVERIFY(form.checkedPaletteItem());
            QCOMPARE(form.checkedPaletteItem()->text(), palette);
            QCOMPARE(form.paletteGallery->iconSize(), QSize(80, 56));
        }
    }

    // The command opens the dialog; every choice shows at once on the main
    // window; any way out but OK puts back the four values and the look and
    // saves nothing.
    void leavingWithoutOkRestores_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("palette");
        QTest::addColumn<bool>("frame");
        QTest::addColumn<int>("windowColor");
        QTest::newRow("Cancel") << "cancel"
                                << "TheBezier"
                                << "Tokyo" << true << 0xF5F5F5;
        QTest::newRow("Esc") << "esc"
                             << "TheBezier"
                             << "Tokyo" << true << 0xF5F5F5;
        QTest::newRow("close box") << "close"
                                   << "TheBezier"
                                   << "Tokyo" << true << 0xF5F5F5;
        // An empty palette name is a state of its own: leaving must bring back the empty name, not
        // the "Blue Dark" chosen in between.
        QTest::newRow("no palette before") << "cancel"
                                           << "Basic"
                                           << "" << false << 0xF0F0F0;
    }
    void leavingWithoutOkRestores()
    {
        QFETCH(QString, way);
        QFETCH(QString, skin);
        QFETCH(QString, palette);
        QFETCH(bool, frame);
        QFETCH(int, windowColor);
        const settings::InterfaceSettings initial = scheme(skin, palette, false, frame);
        startWindow(initial);
        const Look before = look();
        // Confirms that the starting scheme really took effect; otherwise the comparison after
        // closing could succeed with a look that was never applied.
        QCOMPARE(before.windowColor, vcl::TColor(windowColor));

        QList<Look> seen;
        // Starts as true so that the check after the dialog fails if the steps never got as far as
        // reading the box.
        bool frameBoxEnabledUnderNative = true;
        // Each look is taken right after a click, with no event processing in between, so the live
        // preview has to be applied synchronously.
        runDialog([&](TColorSchemeFrm &form) {
            clickSkin(form, QStringLiteral("Basic"));
            seen.append(look());
            clickPalette(form, QStringLiteral("Blue Dark"));
            seen.append(look());
            form.nativeRadioButton->click();
            seen.append(look());
            frameBoxEnabledUnderNative = form.windowFrameCheckBox->isEnabled();
            // The three ways out are a button, a key event and a window close; the restore has to
            // work for each of them. The "close" row takes the last branch.
            if (way == QLatin1String("cancel"))
                form.cancelButton->click();
            else if (way == QLatin1String("esc"))
                QTest::keyClick(&form, Qt::Key_Escape);
            else
                form.close();
        });
        // Guards the at() calls below, which need all three looks.
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen.at(0).skin, QStringLiteral("Basic"));
        QCOMPARE(seen.at(0).windowColor, formColor(QStringLiteral("Basic")));
        QCOMPARE(seen.at(0).windowPalette, rgb(seen.at(0).windowColor));
        QCOMPARE(seen.at(1).palette, QStringLiteral("Blue Dark"));
        // The same value as the fourth preview band of Basic with Blue Dark in
        // previewBands_data(), so the preview and the live window agree.
        QCOMPARE(seen.at(1).windowColor, vcl::TColor(0x323232));
        QCOMPARE(seen.at(1).windowPalette, rgb(0x323232));
        QVERIFY(seen.at(2).native);
        // With native colours on, the skin and palette no longer decide the window colour; the
        // system's button face colour does.
        QCOMPARE(seen.at(2).windowColor, vcl::ColorToRGB(vcl::clBtnFace));
        QVERIFY(!frameBoxEnabledUnderNative);

        QVERIFY(!ColorSchemeFrm);
        const Look after = look();
        QCOMPARE(after.skin, before.skin);
        QCOMPARE(after.palette, before.palette);
        QCOMPARE(after.native, before.native);
        QCOMPARE(after.frame, before.frame);
        QCOMPARE(after.windowColor, before.windowColor);
        QCOMPARE(after.windowPalette, before.windowPalette);
        // The store must still hold what startWindow() wrote, which shows that the live preview
        // never saved a step on the way.
        QVERIFY(sameScheme(stored(), initial));
        // The flag is set while the dialog is up, as runDialog() checks, and has to be cleared
        // however the dialog was left.
        QVERIFY(!vcl::MessageShowing);
    }

    // OK keeps the checked choice and writes the four values.
    void okWithSkinAppliesAndSaves()
    {
        // Starts with native colours on, so that choosing a skin has to switch the mode as well.
        startWindow(scheme(QStringLiteral("WXI"), QStringLiteral("Default"), true, false));
        runDialog([&](TColorSchemeFrm &form) {
            // A failed check in here leaves the steps early with the dialog still open;
            // runDialog() then cancels it, so the test can't hang.
            QVERIFY(!form.windowFrameCheckBox->isEnabled());
            // Picking a skin also moves the radio choice from native to skin, and that in turn
            // enables the frame box.
            clickSkin(form, QStringLiteral("Basic"));
            QVERIFY(form.skinRadioButton->isChecked());
            QVERIFY(form.windowFrameCheckBox->isEnabled());
            clickPalette(form, QStringLiteral("Pine Dark"));
            // click() does nothing on a disabled box, so this has to follow the skin choice. It
            // toggles the stored false to true, the value expected below.
            form.windowFrameCheckBox->click();
            form.okButton->click();
        });
        QVERIFY(!ColorSchemeFrm);
        const settings::InterfaceSettings expected
            = scheme(QStringLiteral("Basic"), QStringLiteral("Pine Dark"), false, true);
        QVERIFY(sameScheme(stored(), expected));
        const Look now = look();
        QCOMPARE(now.skin, QStringLiteral("Basic"));
        QCOMPARE(now.palette, QStringLiteral("Pine Dark"));
        QVERIFY(!now.native);
        QVERIFY(now.frame);
        QCOMPARE(now.windowColor, vcl::TColor(0x323232));
    }

    // With no skin checked (the skin in force is in no group), OK puts back
    // what was in force when the dialog opened, and saves that.
    void okWithoutCheckedSkinRestoresAndSaves()
    {
        // Copied by value, so renaming it leaves the registered Office2010Blue as it is.
        widgets::Skin own = *widgets::FindSkin(QStringLiteral("Office2010Blue"));
        own.name = QStringLiteral("OwnSkin");
        // Has to be registered before the window starts: an unknown name would be replaced by
        // "WXI", which is in a group and would be checked.
        widgets::RegisterSkin(own);
        const settings::InterfaceSettings initial = scheme(QStringLiteral("OwnSkin"), QString(), false, false);
        startWindow(initial);
        QCOMPARE(widgets::RootLookAndFeel().SkinName, QStringLiteral("OwnSkin"));
        // Something else in the store, to see that OK writes.
        SaveMainWindowSettings(true, scheme(QStringLiteral("WXI"), QStringLiteral("Darkness"), true, true), {});

        bool frameShownLive = false;
        runDialog([&](TColorSchemeFrm &form) {
            QVERIFY(!form.checkedSkinItem());
            // Changes something that is not a skin, so that there is a live change for OK to take
            // back.
            form.windowFrameCheckBox->click();
            // Read while the dialog is open, because after OK the frame is back to false and the
            // live change could no longer be seen.
            frameShownLive = m_window->SkinWindowFrame;
            form.okButton->click();
        });
        QVERIFY(frameShownLive);
        QVERIFY(!m_window->SkinWindowFrame);
        QCOMPARE(widgets::RootLookAndFeel().SkinName, QStringLiteral("OwnSkin"));
        // Every one of the four values differs from the WXI scheme saved above, so equality here
        // means that OK wrote them all.
        QVERIFY(sameScheme(stored(), initial));
    }

    // The stored scheme is in force once the main window is created; an
    // unknown skin gives "WXI" and its palette is not applied.
    void storedSchemeAtStart_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("palette");
        QTest::addColumn<bool>("native");
        QTest::addColumn<QString>("skinInForce");
        QTest::addColumn<QString>("paletteInForce");
        QTest::newRow("skin and palette") << "TheBezier"
                                          << "Nebula" << false << "TheBezier"
                                          << "Nebula";
        // Native colours don't clear the skin or palette; both names stay in force, ready for when
        // native is switched off.
        QTest::newRow("native colours") << "Basic"
                                        << "Pine Light" << true << "Basic"
                                        << "Pine Light";
        // Darkness is a palette of WXI, yet it is dropped: the palette is not carried over to the
        // fallback skin, even where the name would fit.
        QTest::newRow("unknown skin") << "NoSuchSkin"
                                      << "Darkness" << false << "WXI"
                                      << "";
    }
    void storedSchemeAtStart()
    {
        QFETCH(QString, skin);
        QFETCH(QString, palette);
        QFETCH(bool, native);
        QFETCH(QString, skinInForce);
        QFETCH(QString, paletteInForce);
        startWindow(scheme(skin, palette, native, true));
        QCOMPARE(widgets::RootLookAndFeel().SkinName, skinInForce);
        QCOMPARE(widgets::RootLookAndFeel().NativeStyle, native);
        QCOMPARE(widgets::SkinPaletteName(), paletteInForce);
        QVERIFY(m_window->SkinWindowFrame);
        // Under native colours the window takes a system colour, so comparing with the skin's form
        // colour makes sense only without them.
        if (!native)
            QCOMPARE(SchemeColors.WindowColor, formColor(skinInForce));
    }

    // The layout's English texts without a language file; with one, the
    // skin choice reads the translated caption and a colon.
    void captions()
    {
        // Has to be built before a language file is loaded. It is kept to the end, as its intro
        // text is the reference for the last check.
        TColorSchemeFrm english(ColorSchemeHost{});
        QCOMPARE(english.skinRadioButton->text(), QStringLiteral("Color sheme:"));
        QCOMPARE(english.nativeRadioButton->text(), QStringLiteral("Use Windows native colors"));

        const QString folder = m_dir->programDir() + QStringLiteral("/Language");
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/Test.qlrk"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file starts with a UTF-8 byte order mark and uses CRLF line ends. It has no entry
        // for the intro text, which the last check relies on.
        file.write("\xEF\xBB\xBF[Toolbars]\r\nColor Scheme=Farbschema\r\nNative Colors=Systemfarben\r\n"
                   "[Buttons]\r\nOK=Gut\r\nCancel=Abbrechen\r\n"
                   "[Miscellaneous]\r\nColor palette text=Eine Vektorhaut#n#rwählen.\r\n");
        // Closing flushes the buffered text to disk, so that the loader finds the whole file.
        file.close();
        QVERIFY(LoadLanguageFile(file.fileName()));
        TColorSchemeFrm translated(ColorSchemeHost{});
        QCOMPARE(translated.windowTitle(), QStringLiteral("Farbschema"));
        // One entry serves two places: the window title takes "Farbschema" as it is, and the radio
        // button adds the colon.
        QCOMPARE(translated.skinRadioButton->text(), QStringLiteral("Farbschema:"));
        QCOMPARE(translated.nativeRadioButton->text(), QStringLiteral("Systemfarben"));
        QCOMPARE(translated.okButton->text(), QStringLiteral("Gut"));
        // The marks #n#r in the file arrive in the label as a carriage return and a line feed.
        QCOMPARE(translated.paletteHintLabel->text(), QStringLiteral("Eine Vektorhaut\r\nwählen."));
        // A text without a translation stays in English and doesn't become empty.
        QCOMPARE(translated.introLabel->text(), english.introLabel->text());
    }

private:
    // The scheme is saved first because the window picks it up from the store while it is being
    // created. FormCreate() is called by hand after the constructor, and the wait makes sure that
    // the window is on screen before a dialog opens over it.
    void startWindow(const settings::InterfaceSettings &style)
    {
        SaveMainWindowSettings(true, style, {});
        m_window = std::make_unique<TMainFrm>();
        m_window->FormCreate();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Needs a window made by startWindow(). The values come from separate places, so a restore
    // that misses one of them shows up as a difference.
    Look look() const
    {
        const widgets::LookAndFeelController &root = widgets::RootLookAndFeel();
        return {root.SkinName,
                widgets::SkinPaletteName(),
                root.NativeStyle,
                m_window->SkinWindowFrame,
                SchemeColors.WindowColor,
                m_window->palette().color(QPalette::Window).rgb()};
    }

    // The main window's Color Scheme command, with the steps run in the open
    // modal dialog; a dialog the steps left open is cancelled.
    void runDialog(const std::function<void(TColorSchemeFrm &)> &steps)
    {
        // Tells a dialog that opened properly from a command that did nothing; without it, steps
        // that never ran would go unnoticed.
        bool ran = false;
        // Queued before the command is triggered, because trigger() doesn't return until the
        // dialog closes. The timer then fires in the dialog's own event loop, while the captured
        // locals are still alive.
        QTimer::singleShot(0, this, [&] {
            if (TColorSchemeFrm *form = ColorSchemeFrm) {
                ran = form->isVisible() && vcl::MessageShowing;
                steps(*form);
            }
            // The pointer is read again, as the steps may have closed the dialog. One left open
            // would keep the modal loop, and so the test, from ending.
            if (ColorSchemeFrm)
                ColorSchemeFrm->cancelButton->click();
        });
        m_window->WindowBars->dxBarButtonColorScheme->trigger();
        QVERIFY(ran);
    }

    std::unique_ptr<TestProfile> m_dir;
    // Declared after the profile so that, even without cleanup(), the window is destroyed first.
    std::unique_ptr<TMainFrm> m_window;
};

QTEST_MAIN(TestColorSchemeForm)
#include "tst_colorschemeform.moc"
