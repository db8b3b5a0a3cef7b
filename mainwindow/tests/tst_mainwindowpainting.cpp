/*
 * Checks the strip painters and their helpers pixel by pixel. A test paints onto an image filled
 * with a marker colour, or takes the image a painter returns, then compares single pixels or the
 * bounding box of one colour with the expected place. The expected colours hang on two globals,
 * SchemeColors and RootLookAndFeel(), which init() refills before a test row runs, so changes to
 * them do not reach the next row. Data functions run before init(), so their rows can't rely on
 * what it sets.
 */
#include "database/Databases.h"
#include "mainwindow/MainWindowPainting.h"
#include "platform/widgets/Skins.h"
#include "shell/ColorScheme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTest>

namespace {

// Marks pixels that no painter touched. It differs from the scheme colours set in init(), so
// finding it after a paint call means the spot was left alone.
constexpr QRgb Background = 0xFF123456;

// ARGB32 is not premultiplied, so pixel() gives back the written value unchanged and can be
// compared with ==.
QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Background);
    return image;
}

// Text drawn without smoothing, so that its pixels carry the pen colour.
QFont plainFont()
{
    QFont font = QApplication::font();
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// TColor holds blue in the high byte and red in the low one, so 0x0000FF comes out as 0xFFFF0000.
// The alpha byte is kept, as pixel() returns it too.
QRgb rgb(vcl::TColor color)
{
    return vcl::ToQColor(color).rgba();
}

// The smallest rectangle holding every pixel of that colour.
QRect boundsOf(const QImage &image, QRgb color, const QRect &within = {})
{
    // A null rectangle, the default, stands for the whole image. An area passed in must lie inside
    // the image, as its points go to pixel() without a check.
    const QRect area = within.isNull() ? image.rect() : within;
    // Starts null; uniting a null rectangle with another gives the other, so the first match sets
    // the bounds. Without a match the result stays null, which callers test with isNull().
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == color)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

} // namespace

// The painters of the main window's own strips, drawn onto images.
class TestMainWindowPainting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Clears the fields not listed below too. The listed values differ from one another, so a
        // matching pixel tells which field was used.
        SchemeColors = TSchemeColors{};
        SchemeColors.WindowColor = 0xEEEEEE;
        SchemeColors.LightFillColor = 0xF0E0D0;
        SchemeColors.EditorBackgroundColor = 0xFFFFFF;
        SchemeColors.ShapeColor = 0x808000;
        SchemeColors.BevelColor1 = 0x004080;
        SchemeColors.BevelColor2 = 0xFAFAFA;
        SchemeColors.HeaderGlyphColor = 0x00A000;
        SchemeColors.HeaderTextColor = 0x400040;
        SchemeColors.TabHeaderTextColor = 0x101010;
        SchemeColors.TabHeaderActiveTextColor = 0x202080;
        SchemeColors.TabHeaderTextColor2 = 0x803030;
        widgets::RootLookAndFeel() = {QStringLiteral("Office2007Blue"), false};
    }

    void pinButtonPlace_data()
    {
        QTest::addColumn<bool>("nativeStyle");
        QTest::addColumn<QSize>("strip");
        QTest::addColumn<QRect>("expected");
        // 27 - 18 = 9, 9 - 9 div 2 = 5: top 5 and 5 pixels from the right edge.
        QTest::newRow("skin, 27 high") << false << QSize(200, 27) << QRect(177, 5, 18, 18);
        QTest::newRow("skin, 24 high") << false << QSize(200, 24) << QRect(179, 3, 18, 18);
        // In native style the button covers columns 179 to 198 and rows 1 to 23, which leaves one
        // column free at the right and three rows below.
        QTest::newRow("native") << true << QSize(200, 27) << QRect(179, 1, 20, 23);
    }
    void pinButtonPlace()
    {
        QFETCH(bool, nativeStyle);
        QFETCH(QSize, strip);
        QFETCH(QRect, expected);
        QCOMPARE(NavPanePinButtonRect(strip, nativeStyle), expected);
    }

    // The pin of an 18 x 18 button is centred on (9, 9); line ends are not painted.
    void pinGlyph_data()
    {
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QPoint>("unpaintedEnd");
        // Upright, the glyph is 7 wide and 9 high; lying, it is 9 wide and 7 high. The unpainted
        // point is the end of the long line, one pixel outside the bounds: (9, 14) below row 13,
        // (3, 8) left of column 4.
        QTest::newRow("upright") << true << QRect(QPoint(6, 5), QPoint(12, 13)) << QPoint(9, 14);
        QTest::newRow("lying") << false << QRect(QPoint(4, 5), QPoint(12, 11)) << QPoint(3, 8);
    }
    void pinGlyph()
    {
        QFETCH(bool, pinned);
        QFETCH(QRect, bounds);
        QFETCH(QPoint, unpaintedEnd);
        QImage image = canvas(18, 18);
        QPainter painter(&image);
        DrawPinGlyph(painter, image.rect(), 0x0000FF, pinned);
        painter.end();
        QCOMPARE(boundsOf(image, rgb(0x0000FF)), bounds);
        QCOMPARE(image.pixel(unpaintedEnd), Background);
    }

    // The pin button shows the auto-hide state; hot and pressed change only its face.
    void pinButtonStates()
    {
        auto paint = [](bool hot, bool pressed, bool pinned) {
            QImage image = canvas(18, 18);
            QPainter painter(&image);
            PaintNavPanePinButton(painter, image.size(), QSize(200, 27), hot, pressed, pinned);
            return image;
        };
        const widgets::SkinElement *caption
            = FindSkinElement(QStringLiteral("Office2007Blue"), QStringLiteral("NavPane"), QStringLiteral("Caption"));
        QVERIFY(caption);
        const QImage normal = paint(false, false, true);
        // The strip's background continues under the button.
        QCOMPARE(normal.pixel(1, 1), rgb(caption->color));
        // (9, 12) lies on the upright pin's long line, which runs down column 9 towards (9, 14);
        // (1, 1) lies outside the glyph and shows the face.
        QCOMPARE(normal.pixel(9, 12), rgb(caption->textColor));
        QVERIFY(paint(false, false, false) != normal);
        const QImage hot = paint(true, false, true);
        const QImage pressed = paint(false, true, true);
        QVERIFY(hot.pixel(1, 1) != normal.pixel(1, 1));
        QVERIFY(pressed.pixel(1, 1) != hot.pixel(1, 1));
        QCOMPARE(hot.pixel(9, 12), rgb(caption->textColor));
    }

    // A long caption is shortened before the pin's square.
    void captionTextStopsBeforeThePin()
    {
        // The pin's square is as wide as the strip is high, 27, so the text has to end before
        // column 120 - 27 = 93.
        QImage image = canvas(120, 27);
        QPainter painter(&image);
        painter.setFont(plainFont());
        PaintNavPaneCaption(painter, image.rect(), QStringLiteral("A diary caption far too long for the strip"));
        painter.end();
        const widgets::SkinElement *caption
            = FindSkinElement(QStringLiteral("Office2007Blue"), QStringLiteral("NavPane"), QStringLiteral("Caption"));
        const QRect text = boundsOf(image, rgb(caption->textColor), image.rect().adjusted(1, 1, -1, -1));
        // Checked first, because a null rectangle has right() == -1 and would meet the right-hand
        // limit below without any text.
        QVERIFY(!text.isNull());
        QVERIFY(text.left() >= 6);
        QVERIFY2(text.right() < 120 - 27, qPrintable(QString::number(text.right())));
    }

    void collapsibleHeader_data()
    {
        QTest::addColumn<bool>("chevronAtRight");
        QTest::addColumn<bool>("chevronUp");
        QTest::addColumn<QPoint>("tip");
        QTest::addColumn<QPoint>("notPainted");
        // 22 high: y = 11; x = right - 11 or left + 11.
        QTest::newRow("right, up") << true << true << QPoint(189, 7) << QPoint(189, 15);
        // The tip lies 4 pixels above or below the centre: 11 - 4 = 7 for up, 11 + 4 = 15 for
        // down, with x = 200 - 11 = 189. The point on the opposite side must then show the plain
        // face.
        QTest::newRow("right, down") << true << false << QPoint(189, 15) << QPoint(189, 7);
        QTest::newRow("left, up") << false << true << QPoint(11, 7) << QPoint(11, 15);
    }
    void collapsibleHeader()
    {
        QFETCH(bool, chevronAtRight);
        QFETCH(bool, chevronUp);
        QFETCH(QPoint, tip);
        QFETCH(QPoint, notPainted);
        QImage image = canvas(200, 22);
        QPainter painter(&image);
        painter.setFont(plainFont());
        const QString text = QStringLiteral("Attachment Details of a file with a name that does not fit");
        PaintCollapsibleHeader(painter, image.rect(), false, false, text, chevronAtRight, chevronUp);
        painter.end();
        QCOMPARE(image.pixel(100, 0), rgb(SchemeColors.ShapeColor));
        QCOMPARE(image.pixel(100, 1), rgb(SchemeColors.BevelColor2));
        QCOMPARE(image.pixel(100, 21), rgb(SchemeColors.BevelColor1));
        QCOMPARE(image.pixel(tip), rgb(SchemeColors.HeaderGlyphColor));
        QCOMPARE(image.pixel(notPainted), rgb(SchemeColors.LightFillColor));
        // The text stays clear of the chevron's square.
        const QRect written = boundsOf(image, rgb(SchemeColors.HeaderTextColor));
        QVERIFY(!written.isNull());
        // The chevron's square is 22 wide, like the strip's height, and the text margin is 5. With
        // the chevron at the right the text must lie in columns 5 to 177, with it at the left in
        // 27 to 194.
        if (chevronAtRight) {
            QVERIFY(written.left() >= 5);
            QVERIFY(written.right() < 200 - 22);
        } else {
            QVERIFY(written.left() >= 22 + 5);
            QVERIFY(written.right() < 200 - 5);
        }
    }

    // Highlighted: light at both ends, the editor background in the middle.
    void collapsibleHeaderHighlight()
    {
        QImage image = canvas(200, 22);
        QPainter painter(&image);
        PaintCollapsibleHeader(painter, image.rect(), true, true, QString(), true, true);
        painter.end();
        QCOMPARE(image.pixel(0, 10), rgb(SchemeColors.LightFillColor));
        QCOMPARE(image.pixel(100, 10), rgb(SchemeColors.EditorBackgroundColor));
        // The last column may stop just short of the gradient's end colour. Red goes from 0xD0 =
        // 208 up to 255 in the middle and back, about half a unit per pixel, which the tolerance
        // of 2 covers.
        QVERIFY(qAbs(qRed(image.pixel(199, 10)) - qRed(rgb(SchemeColors.LightFillColor))) <= 2);
    }

    // The day in orange at 9 pixels in, the rest of the date after it.
    void calendarHeader()
    {
        // Native style takes the caption's colours from the fixed DevExpressStyle skin, so that
        // element gives the expected text colour below, not the Office2007Blue one.
        widgets::RootLookAndFeel().NativeStyle = true;
        QImage image = canvas(400, 30);
        QPainter painter(&image);
        painter.setFont(plainFont());
        PaintCalendarHeader(painter, image.rect(), QDate(2026, 3, 28));
        painter.end();
        const QRect day = boundsOf(image, qRgb(0xFF, 0x66, 0x00));
        QVERIFY(!day.isNull());
        QVERIFY(day.left() >= 9 && day.left() <= 11);
        const widgets::SkinElement *caption
            = FindSkinElement(QStringLiteral("DevExpressStyle"), QStringLiteral("NavPane"), QStringLiteral("Caption"));
        QVERIFY(caption);
        const QRect date = boundsOf(image, rgb(caption->textColor), image.rect().adjusted(1, 1, -1, -1));
        QVERIFY(!date.isNull());
        QVERIFY(date.left() > day.right() + 5);
    }

    void gradientBarFadesAtBothEnds()
    {
        // A single row is enough to follow the colour along x. The full colour must be there at
        // the middle (300) and at three quarters (450), while column 599 is already fading.
        QImage image = canvas(600, 1);
        QPainter painter(&image);
        PaintGradientBar(painter, image.rect());
        painter.end();
        QCOMPARE(image.pixel(0, 0), rgb(SchemeColors.LightFillColor));
        QCOMPARE(image.pixel(300, 0), rgb(SchemeColors.ShapeColor));
        QCOMPARE(image.pixel(450, 0), rgb(SchemeColors.ShapeColor));
        QVERIFY(image.pixel(599, 0) != rgb(SchemeColors.ShapeColor));
    }

    void mediaTime_data()
    {
        QTest::addColumn<double>("milliseconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << QStringLiteral("00:00");
        // Part seconds are cut off, not rounded.
        QTest::newRow("under a second") << 999.0 << QStringLiteral("00:00");
        QTest::newRow("65 s") << 65000.0 << QStringLiteral("01:05");
        QTest::newRow("10 min") << 600000.0 << QStringLiteral("10:00");
        // 6000000 ms are 6000 s or 100 min; the minutes grow past two digits instead of turning
        // into hours.
        QTest::newRow("100 min") << 6000000.0 << QStringLiteral("100:00");
    }
    void mediaTime()
    {
        QFETCH(double, milliseconds);
        QFETCH(QString, text);
        QCOMPARE(MediaTimeText(milliseconds), text);
    }

    void mediaStatus_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("red");
        QTest::newRow("recording") << true << false << false << QStringLiteral("Recording...") << true;
        QTest::newRow("recording, full screen") << true << false << true << QStringLiteral("Recording...") << false;
        QTest::newRow("recording with preview") << true << true << false << QStringLiteral("Recording...") << true;
        QTest::newRow("file") << false << false << false << QStringLiteral("File: note 1") << false;
    }
    void mediaStatus()
    {
        QFETCH(bool, recording);
        QFETCH(bool, preview);
        QFETCH(bool, fullScreen);
        QFETCH(QString, text);
        QFETCH(bool, red);
        MediaStatus status;
        status.IsRecording = recording;
        status.VideoPreviewOn = preview;
        // Set for each row, so that the file row differs from the first recording row by
        // IsRecording alone.
        status.RecordTimerTag = 3;
        status.MediaTime = 65000;
        status.SelectedRecording = QStringLiteral("note 1");
        QCOMPARE(MediaStatusText(status), text);
        QImage image = canvas(300, 20);
        QPainter painter(&image);
        painter.setFont(plainFont());
        PaintMediaStatus(painter, image.rect(), status, fullScreen);
        painter.end();
        QCOMPARE(boundsOf(image, qRgb(0xFF, 0, 0)).isNull(), !red);
        // The time stands at the right end, in the colour of the status text.
        const QRect time = boundsOf(image, red ? qRgb(0xFF, 0, 0) : rgb(SchemeColors.HeaderTextColor));
        // The bounds take in the status text and the time together, so right() belongs to the
        // time, 01:05 for 65000 ms. It has to reach one of the last three columns, 297 to 299.
        QVERIFY(time.right() >= 300 - 3);
    }

    // With the preview on and nothing recording, only "Preview" shows.
    void mediaStatusPreview()
    {
        MediaStatus status;
        status.VideoPreviewOn = true;
        // A time is set, so a painter that drew it here would push the bounds to the right end of
        // the image and miss the limit below.
        status.MediaTime = 65000;
        QImage image = canvas(300, 20);
        QPainter painter(&image);
        painter.setFont(plainFont());
        PaintMediaStatus(painter, image.rect(), status);
        painter.end();
        const QRect written = boundsOf(image, rgb(SchemeColors.HeaderTextColor));
        QVERIFY(written.right() < QFontMetrics(plainFont()).horizontalAdvance(QStringLiteral("Preview")) + 2);
    }

    // A long recording name is shortened so that it never runs into the time.
    void mediaStatusNameLeavesRoomForTime()
    {
        MediaStatus status;
        status.SelectedRecording = QString(80, QLatin1Char('W'));
        status.MediaTime = 600000;
        QImage image = canvas(200, 20);
        QPainter painter(&image);
        painter.setFont(plainFont());
        PaintMediaStatus(painter, image.rect(), status);
        painter.end();
        const QFontMetrics metrics(plainFont());
        const int timeLeft = 200 - metrics.horizontalAdvance(QStringLiteral("10:00"));
        // Between the shortened name and the time there is a clear column.
        bool gap = false;
        // One column of untouched background among the six before the time is enough, and the scan
        // stops at the first one. A column counts as clear when its 20 rows still hold the marker
        // colour.
        for (int x = timeLeft - 6; x < timeLeft && !gap; ++x) {
            bool clear = true;
            for (int y = 0; y < 20; ++y)
                clear = clear && image.pixel(x, y) == Background;
            gap = clear;
        }
        QVERIFY(gap);
    }

    void categoryBoxes_data()
    {
        QTest::addColumn<QStringList>("entry");
        QTest::addColumn<bool>("commonOrder");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("rights");
        // Three on a 100-pixel strip: 0-32, 33-65, 66 to the edge.
        QTest::newRow("common order") << QStringList{u"30"_qs, u"10"_qs, u"20"_qs} << true
                                      << QStringList{u"Work"_qs, u"Home"_qs, u"Travel"_qs} << QList<int>{32, 65, 100};
        QTest::newRow("entry order") << QStringList{u"30"_qs, u"10"_qs, u"20"_qs} << false
                                     << QStringList{u"Travel"_qs, u"Work"_qs, u"Home"_qs} << QList<int>{32, 65, 100};
        // Unknown IDs take no room: the one that is left gets the full 100 pixels.
        QTest::newRow("deleted ones skipped")
            << QStringList{u"99"_qs, u"20"_qs, u"1"_qs} << true << QStringList{u"Home"_qs} << QList<int>{100};
        QTest::newRow("all deleted") << QStringList{u"99"_qs, u"98"_qs} << true << QStringList{} << QList<int>{};
        // An ID is matched as a whole, not as a prefix.
        QTest::newRow("exact match") << QStringList{u"3"_qs, u"010"_qs} << true << QStringList{} << QList<int>{};
        // A repeated ID gives one box. Two boxes get 100 / 2 = 50 columns each, and the first
        // gives up its last one for the gap, so the ends are 49 and 100.
        QTest::newRow("given twice") << QStringList{u"20"_qs, u"10"_qs, u"20"_qs} << true
                                     << QStringList{u"Work"_qs, u"Home"_qs} << QList<int>{49, 100};
    }
    void categoryBoxes()
    {
        QFETCH(QStringList, entry);
        QFETCH(bool, commonOrder);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, rights);
        // IDs and records are matched by position: "20" is at index 1, so it names Home. A row
        // with "010" finds nothing, since IDs are compared as text and not as numbers.
        const QStringList ids{u"10"_qs, u"20"_qs, u"30"_qs};
        const QList<TCategoryRec> cache{{u"Work"_qs, 0x0000FF}, {u"Home"_qs, 0x00FF00}, {u"Travel"_qs, vcl::clNone}};
        const QList<CategoryBox> boxes = EntryCategoryBoxes(QRect(0, 0, 100, 20), entry, ids, cache, commonOrder);
        QStringList shown;
        QList<int> ends;
        for (const CategoryBox &box : boxes) {
            shown.append(box.Name);
            // left() + width() is the first column after the box; QRect::right() would be one
            // less.
            ends.append(box.Rect.left() + box.Rect.width());
            // Travel has no colour in the cache, yet its box must carry a real one; the strip test
            // below sees it as white.
            QVERIFY(box.Color != vcl::clNone);
        }
        QCOMPARE(shown, names);
        QCOMPARE(ends, rights);
    }

    // The strip shows each box in its colour, in order, with a gap between them.
    void categoryStripColours()
    {
        const QList<CategoryBox> boxes
            = EntryCategoryBoxes(QRect(0, 0, 100, 20), {u"30"_qs, u"10"_qs, u"20"_qs}, {u"10"_qs, u"20"_qs, u"30"_qs},
                                 {{QString(), 0x0000FF}, {QString(), 0x00FF00}, {QString(), vcl::clNone}}, true);
        // Three boxes of 100 / 3 = 33 columns: 16, 49 and 83 are near their middles, 32 is the gap
        // after the first, and 0 and 99 are the outer borders, drawn in the darkened box colour.
        const QImage strip = PaintEntryCategories(QSize(100, 20), boxes, QString(), plainFont());
        QCOMPARE(strip.pixel(16, 10), qRgb(255, 0, 0));
        QCOMPARE(strip.pixel(49, 10), qRgb(0, 255, 0));
        QCOMPARE(strip.pixel(83, 10), qRgb(255, 255, 255));
        QCOMPARE(strip.pixel(32, 10), rgb(SchemeColors.WindowColor));
        QCOMPARE(strip.pixel(0, 10), rgb(DarkenColor(0x0000FF)));
        QCOMPARE(strip.pixel(99, 10), rgb(DarkenColor(vcl::clWhite)));
    }

    // Without a cached category the strip asks for one, in grey on white.
    void categoryStripHint()
    {
        const QImage strip
            = PaintEntryCategories(QSize(300, 22), {}, QStringLiteral("Click here to add a category"), plainFont());
        const QRect hint = boundsOf(strip, qRgb(0x80, 0x80, 0x80));
        QVERIFY(!hint.isNull());
        // Glyph shapes are not symmetric, so the middle of the text may miss column 150 by up to 3
        // pixels.
        QVERIFY(qAbs(hint.center().x() - 150) <= 3);
        QCOMPARE(strip.pixel(3, 11), qRgb(255, 255, 255));
        QCOMPARE(strip.pixel(150, 0), rgb(SchemeColors.ShapeColor));
    }

    void dockHeader_data()
    {
        QTest::addColumn<bool>("nativeStyle");
        QTest::addColumn<QString>("skin");
        QTest::addColumn<int>("expected");
        // Written as a number because init() has not filled SchemeColors when the rows are built;
        // it must equal the WindowColor set there. The row names Sharp to show that native style
        // outranks the skin.
        QTest::newRow("native") << true << u"Sharp"_qs << int(0xEEEEEE);
        QTest::newRow("Sharp") << false << u"Sharp"_qs << 0x4D3E3B;
        const widgets::SkinElement *element
            = FindSkinElement(u"Office2007Blue"_qs, u"Docking"_qs, u"TabHeaderBackground"_qs);
        QVERIFY(element);
        QTest::newRow("other skin") << false << u"Office2007Blue"_qs << int(element->color);
    }
    void dockHeader()
    {
        QFETCH(bool, nativeStyle);
        QFETCH(QString, skin);
        QFETCH(int, expected);
        widgets::RootLookAndFeel() = {skin, nativeStyle};
        QImage image = canvas(50, 20);
        QPainter painter(&image);
        PaintDockHeaderBackground(painter, image.rect());
        painter.end();
        QCOMPARE(image.pixel(25, 10), rgb(expected));
    }

    // Tag 0 at rest, 1 selected, 2 hot: three looks, as the tab element draws them.
    void pageButtonImages()
    {
        const widgets::SkinElement *tab = FindSkinElement(u"Office2007Blue"_qs, u"Docking"_qs, u"TabHeader"_qs);
        QVERIFY(tab);
        // Indexed by tag: the selected look, 1, is the element's pressed colour and 2 its hot one.
        const vcl::TColor fills[] = {tab->color, tab->pressedColor, tab->hotColor};
        for (int tag = 0; tag < 3; ++tag) {
            const QImage image = PaintPageButtonImage(QSize(90, 24), tag);
            QCOMPARE(image.size(), QSize(90, 24));
            QCOMPARE(image.pixel(45, 12), rgb(fills[tag]));
        }
        // Native style draws the fixed skin's tab.
        widgets::RootLookAndFeel().NativeStyle = true;
        const widgets::SkinElement *silver = FindSkinElement(u"Office2007Silver"_qs, u"Docking"_qs, u"TabHeader"_qs);
        QCOMPARE(PaintPageButtonImage(QSize(90, 24), 0).pixel(45, 12), rgb(silver->color));
    }

    void pageButtonCaptionColour_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("color");
        // The numbers in these rows repeat TabHeaderTextColor, TabHeaderActiveTextColor and
        // TabHeaderTextColor2 from init(); change them together.
        QTest::newRow("rest") << 0 << int(0x101010);
        QTest::newRow("selected") << 1 << int(0x202080);
        QTest::newRow("hot") << 2 << int(0x803030);
    }
    void pageButtonCaptionColour()
    {
        QFETCH(int, tag);
        QFETCH(int, color);
        QImage image = canvas(120, 24);
        QPainter painter(&image);
        painter.setFont(plainFont());
        QPixmap icon(16, 16);
        icon.fill(Qt::black);
        PaintPageButton(painter, image.rect(), icon, QStringLiteral("General"), tag);
        painter.end();
        // The icon stands 7 pixels in and is centred in the height: (24 - 16) / 2 = 4.
        QCOMPARE(boundsOf(image, qRgb(0, 0, 0)), QRect(7, 4, 16, 16));
        const QRect caption = boundsOf(image, rgb(color));
        QVERIFY(!caption.isNull());
        QVERIFY(caption.left() >= 7 + 16 + 5);
        // Icon 16, a margin of 7 on both sides, 5 between icon and caption, then the text: a
        // caption 40 wide makes a button of 75.
        QCOMPARE(PageButtonWidth(QFontMetrics(plainFont()), QStringLiteral("General")),
                 16 + 14 + 5 + QFontMetrics(plainFont()).horizontalAdvance(QStringLiteral("General")));
    }

    // First and last carry a bar, previous and next point opposite ways.
    void navigatorGlyphs()
    {
        const QImage first = RecordNavigatorGlyph(QSize(16, 16), 0);
        const QImage previous = RecordNavigatorGlyph(QSize(16, 16), 2);
        const QImage next = RecordNavigatorGlyph(QSize(16, 16), 3);
        const QImage last = RecordNavigatorGlyph(QSize(16, 16), 5);
        for (const QImage &glyph : {first, previous, next, last}) {
            QCOMPARE(glyph.size(), QSize(16, 16));
            // With an even size the middle falls between columns 7 and 8, so either may carry the
            // glyph. A pixel other than 0 counts as painted, while the corner must stay
            // transparent.
            QVERIFY(glyph.pixel(8, 8) != 0 || glyph.pixel(7, 8) != 0);
            QCOMPARE(qAlpha(glyph.pixel(0, 0)), 0);
        }
        QVERIFY(first != previous);
        QVERIFY(next != last);
        // Mirroring maps column 9 to column 15 - 9 = 6 of the original, so previous must be
        // painted at 6 exactly when next is painted at 9.
        QCOMPARE(previous.mirrored(true, false).pixel(9, 8) != 0, next.pixel(9, 8) != 0);
    }
};

QTEST_MAIN(TestMainWindowPainting)
#include "tst_mainwindowpainting.moc"
