/*
 * Paints the strips and buttons of the main window and computes the rectangles and texts they
 * need. Backgrounds and faces come from skin elements found through MainWindowSkinElement, other
 * fills, lines and texts mostly from SchemeColors, and when an element is not found its layer is
 * left out and painting goes on. Several functions work in pairs that must agree on geometry: the
 * pin button's rectangle with its painting, the collapsible header's text rectangle with the
 * header, the page button's width with its icon and caption, the category boxes with the strip
 * image. The painters set pen, brush and sometimes font on the caller's QPainter without restoring
 * them, and text is measured with the font the painter holds at that moment.
 */
#include "mainwindow/MainWindowPainting.h"

#include "database/Databases.h"
#include "platform/widgets/Skins.h"
#include "shell/ColorScheme.h"
#include "shell/Drawing.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace {

// Group and element names for the skin lookup. They must match the skin's own names, since a
// failed lookup just leaves that layer unpainted.
const QString NavPane = QStringLiteral("NavPane");
const QString Caption = QStringLiteral("Caption");
const QString Editors = QStringLiteral("Editors");
const QString Docking = QStringLiteral("Docking");
// Used for the lookup only while the look is native; otherwise the current skin's name takes its
// place.
const QString NativeCaptionSkin = QStringLiteral("DevExpressStyle");

// Converts a scheme or skin colour for Qt. clNone is no paintable colour, so it becomes white
// here, which also covers a skin element whose text colour is clNone.
QColor qc(vcl::TColor color)
{
    return vcl::ToQColor(color == vcl::clNone ? vcl::clWhite : color);
}

// Draws one vertically centred line, shortened to the width of the rectangle. The fitting uses the
// painter's current font, so the font has to be set before the call.
void drawFitted(QPainter &painter, const QRect &rect, const QString &text, Qt::Alignment align = Qt::AlignLeft)
{
    painter.drawText(rect, int(align | Qt::AlignVCenter) | Qt::TextSingleLine,
                     FitTextToWidth(text, painter.fontMetrics(), rect.width()));
}

// A line from the first point towards the second, the second not painted,
// as the class library's LineTo draws it.
void lineTo(QPainter &painter, const QColor &color, int x1, int y1, int x2, int y2)
{
    // Integer line stepping: err weighs the steps made in x against those in y. From (0,0) to
    // (3,1), err starts at 2 and the pixels painted are (0,0), (1,0) and (2,1); the loop ends on
    // reaching (3,1) before painting it. Equal end points paint nothing.
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx - dy;
    int x = x1, y = y1;
    while (x != x2 || y != y2) {
        painter.fillRect(QRect(x, y, 1, 1), color);
        // Both tests use the value from before either step, so one pass can move in x and y
        // together, which gives diagonals without corner pixels.
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

// A text colour of the element, else the header text colour.
vcl::TColor textColorOf(const widgets::SkinElement *element)
{
    return element ? element->textColor : SchemeColors.HeaderTextColor;
}

} // namespace

const widgets::SkinElement *MainWindowSkinElement(const QString &nativeSkin, const QString &group,
                                                  const QString &element)
{
    const widgets::LookAndFeelController &look = widgets::RootLookAndFeel();
    return FindSkinElement(look.NativeStyle ? nativeSkin : look.SkinName, group, element);
}

namespace {

// A transparent 32-bit picture with the element drawn over all of it.
QImage elementImage(const QSize &size, const QString &nativeSkin, const QString &group, const QString &name,
                    widgets::SkinElementState state, int imageIndex)
{
    // The picture starts fully transparent and is returned that way when the element is not found,
    // so callers get an image of the requested size in either case.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (const widgets::SkinElement *element = MainWindowSkinElement(nativeSkin, group, name)) {
        // The painter's scope ends with this block, so painting on the image is finished before it
        // is returned.
        QPainter painter(&image);
        widgets::DrawSkinElement(painter, *element, image.rect(), state, imageIndex);
    }
    return image;
}

} // namespace

void PaintNavPaneCaption(QPainter &painter, const QRect &rect, const QString &hint)
{
    const widgets::SkinElement *caption = MainWindowSkinElement(NativeCaptionSkin, NavPane, Caption);
    if (caption)
        widgets::DrawSkinElement(painter, *caption, rect);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(qc(textColorOf(caption)));
    // The square at the right is the pin button's.
    drawFitted(painter, QRect(rect.left() + 6, rect.top(), rect.width() - 6 - rect.height(), rect.height()), hint);
}

// Outside native style the 18-pixel square gets the same margin m above it and to its right, the
// odd pixel going into m. A strip 25 high gives m = 7 - 3 = 4, leaving 4 pixels above and 3 below.
QRect NavPanePinButtonRect(const QSize &strip, bool nativeStyle)
{
    const int h = strip.height(), w = strip.width();
    if (nativeStyle)
        return QRect(w - 21, 1, 20, h - 4);
    const int m = (h - 18) - (h - 18) / 2;
    return QRect(w - 18 - m, m, 18, 18);
}

// Paints in the button's own coordinates, with (0,0) at its top left corner. The layers build on
// each other: strip background, then face, then pin.
void PaintNavPanePinButton(QPainter &painter, const QSize &button, const QSize &strip, bool hot, bool pressed,
                           bool pinned)
{
    const QRect b(QPoint(0, 0), button);
    const int d = strip.height() - button.height();
    // The same rounding as in NavPanePinButtonRect: an 18-pixel button in a strip 25 high gives d
    // = 7 and m = 4. The two have to change together, or the background no longer lines up with
    // the strip around the button.
    const int m = d - d / 2;
    const widgets::SkinElement *caption = MainWindowSkinElement(NativeCaptionSkin, NavPane, Caption);
    // The caption element is drawn at the size of the whole strip, shifted left and up by the
    // button's position, so that the part falling on the button continues the strip's picture.
    if (caption)
        widgets::DrawSkinElement(painter, *caption,
                                 QRect(-(strip.width() - m - button.width()), -m, strip.width(), strip.height()));
    if (const widgets::SkinElement *face
        = MainWindowSkinElement(NativeCaptionSkin, Editors, QStringLiteral("EditorButton")))
        widgets::DrawSkinElement(painter, *face, b,
                                 hot           ? widgets::SkinElementState::Hot
                                     : pressed ? widgets::SkinElementState::Pressed
                                               : widgets::SkinElementState::Normal);
    DrawPinGlyph(painter, b, textColorOf(caption), pinned);
}

void DrawPinGlyph(QPainter &painter, const QRect &rect, vcl::TColor color, bool pinned)
{
    // The pin is built from one-pixel lines around the centre of the rectangle and has a fixed
    // size, whatever the size of the rectangle.
    const QColor pen = qc(color);
    const int cx = rect.left() + rect.width() / 2;
    const int cy = rect.top() + rect.height() / 2;
    struct Segment
    {
        int x1, y1, x2, y2;
    };
    // Offsets from the centre. As lineTo leaves out the end point, each end lies one past the last
    // pixel: {-3, 1, 4, 1} fills x from -3 to 3. The last segment is the needle, pointing down
    // here and to the left in Lying.
    static constexpr Segment Upright[]
        = {{-2, -4, 3, -4}, {-3, 1, 4, 1}, {-2, -3, -2, 1}, {-1, -3, -1, 1}, {2, -3, 2, 1}, {0, 2, 0, 5}};
    static constexpr Segment Lying[]
        = {{3, -3, 3, 2}, {-2, -4, -2, 3}, {-1, -3, 3, -3}, {-1, -2, 3, -2}, {-1, 1, 3, 1}, {-3, -1, -6, -1}};
    for (const Segment &s : pinned ? Upright : Lying)
        lineTo(painter, pen, cx + s.x1, cy + s.y1, cx + s.x2, cy + s.y2);
}

void PaintCollapsibleHeader(QPainter &painter, const QRect &r, bool highlighted, bool underlined, const QString &text,
                            bool chevronAtRight, bool chevronUp)
{
    const int w = r.width();
    if (highlighted) {
        // Two mirrored gradients make the middle the lighter or darker part of the strip. Each
        // half is w - w / 2 wide, so an odd width leaves no gap: for 101 both are 51 wide and
        // share the column at offset 50.
        FillGradient(painter, QRect(r.left(), r.top(), w - w / 2, r.height()), SchemeColors.LightFillColor,
                     SchemeColors.EditorBackgroundColor, false);
        FillGradient(painter, QRect(r.left() + w / 2, r.top(), w - w / 2, r.height()),
                     SchemeColors.EditorBackgroundColor, SchemeColors.LightFillColor, false);
    } else {
        painter.fillRect(r, qc(SchemeColors.LightFillColor));
    }
    // The edge lines go over the fill, so they must come after it.
    painter.fillRect(QRect(r.left(), r.top(), w, 1), qc(SchemeColors.ShapeColor));
    painter.fillRect(QRect(r.left(), r.top() + 1, w, 1), qc(SchemeColors.BevelColor2));
    painter.fillRect(QRect(r.left(), r.bottom(), w, 1), qc(SchemeColors.BevelColor1));

    const QColor glyph = qc(SchemeColors.HeaderGlyphColor);
    const int h = r.height();
    // The chevrons are centred in a square of the strip's height at one end. In a strip 200 wide
    // and 20 high, x is 190 or 10 from the left edge.
    const int x = chevronAtRight ? r.left() + w - h / 2 : r.left() + h / 2;
    const int y = r.top() + h / 2;
    // Two chevrons, the second 4 pixels further in the direction they point.
    for (int i = 0; i < 2; ++i) {
        // Each arm is two lines, the second starting one pixel further inside the chevron, which
        // thickens the stroke.
        if (chevronUp) {
            const int top = y - 4 * i;
            lineTo(painter, glyph, x, top, x - 4, top + 4);
            lineTo(painter, glyph, x, top + 1, x - 3, top + 4);
            lineTo(painter, glyph, x, top, x + 4, top + 4);
            lineTo(painter, glyph, x, top + 1, x + 3, top + 4);
        } else {
            const int tip = y + 4 * i;
            lineTo(painter, glyph, x, tip, x - 4, tip - 4);
            lineTo(painter, glyph, x, tip - 1, x - 4, tip - 4);
            lineTo(painter, glyph, x, tip, x + 4, tip - 4);
            lineTo(painter, glyph, x, tip - 1, x + 4, tip - 4);
        }
    }

    painter.setBrush(Qt::NoBrush);
    painter.setPen(qc(SchemeColors.HeaderTextColor));
    // The bold font must be on the painter before drawFitted measures the text. It stays set after
    // the call, as does the pen.
    QFont font = painter.font();
    font.setBold(true);
    font.setUnderline(underlined);
    painter.setFont(font);
    // Both cases keep the text out of the chevron's square. With w = 200 and h = 20 the text runs
    // from 5 to 180 when the chevron is at the right, and from 25 to 195 when it is at the left.
    const QRect textRect
        = chevronAtRight ? QRect(r.left() + 5, r.top(), w - 5 - h, h) : QRect(r.left() + h + 5, r.top(), w - h - 10, h);
    drawFitted(painter, textRect, text);
}

QRect CollapsibleHeaderTextRect(const QRect &rect, const QString &text, const QFontMetrics &metrics)
{
    // The same area as PaintCollapsibleHeader uses for a chevron at the right; a change to one
    // needs the same change in the other.
    const QRect area(rect.left() + 5, rect.top(), rect.width() - 5 - rect.height(), rect.height());
    // The width is measured on the shortened text, so the result covers what is visible and not
    // the full text.
    const QString shown = FitTextToWidth(text, metrics, area.width());
    const int height = metrics.height();
    return QRect(area.left(), area.top() + (area.height() - height) / 2, metrics.horizontalAdvance(shown), height);
}

void PaintCalendarHeader(QPainter &painter, const QRect &r, const QDate &entryDate)
{
    const widgets::SkinElement *caption = MainWindowSkinElement(NativeCaptionSkin, NavPane, Caption);
    if (caption)
        widgets::DrawSkinElement(painter, *caption, r);
    painter.setBrush(Qt::NoBrush);
    // An invalid date leaves just the background, without text.
    if (!entryDate.isValid())
        return;
    const QString day = QString::number(entryDate.day());
    const QString date = QLocale().toString(entryDate, QStringLiteral("dddd, MMMM yyyy"));

    QFont font = painter.font();
    font.setPointSize(12);
    painter.setFont(font);
    painter.setPen(qc(0x0066FF));
    const QFontMetrics dayMetrics = painter.fontMetrics();
    const int textHeight = dayMetrics.height();
    // Places the day one pixel below centre when the spare height is even: for a strip 30 high and
    // text 20 high, bottom is 26 from the top, and the text starts at 6 instead of 5.
    const int bottom = r.top() + r.height() + 1 - (r.height() - textHeight) / 2;
    QRect text(r.left() + 9, bottom - textHeight, r.width() - 9, textHeight);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, day);

    // setLeft moves the left edge and keeps the right one, so the smaller date text gets the space
    // remaining after the day, centred in the same row. The day's width has to come from the
    // metrics taken at the larger size.
    text.setLeft(text.left() + dayMetrics.horizontalAdvance(day) + 7);
    font.setPointSize(9);
    painter.setFont(font);
    painter.setPen(qc(textColorOf(caption)));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, date);
}

void PaintGradientBar(QPainter &painter, const QRect &r)
{
    // The solid fill comes first and the two 150-pixel ramps cover its ends; a bar 400 wide keeps
    // 100 solid pixels in the middle.
    painter.fillRect(r, qc(SchemeColors.ShapeColor));
    FillGradient(painter, QRect(r.left(), r.top(), 150, r.height()), SchemeColors.LightFillColor,
                 SchemeColors.ShapeColor, false);
    FillGradient(painter, QRect(r.left() + r.width() - 150, r.top(), 150, r.height()), SchemeColors.ShapeColor,
                 SchemeColors.LightFillColor, false);
}

QImage RecordNavigatorGlyph(const QSize &size, int imageIndex)
{
    return elementImage(size, QStringLiteral("iMaginary"), Editors, QStringLiteral("Navigator"),
                        widgets::SkinElementState::Normal, imageIndex);
}

QImage PaintPageButtonImage(const QSize &size, int tag)
{
    const QImage image = elementImage(size, QStringLiteral("Office2007Silver"), Docking, QStringLiteral("TabHeader"),
                                      tag == 1       ? widgets::SkinElementState::Pressed
                                          : tag == 2 ? widgets::SkinElementState::Hot
                                                     : widgets::SkinElementState::Normal,
                                      0);
    // The tab is drawn for the top of a page and shown at its bottom.
    return image.mirrored(false, true);
}

// Adds up what PaintPageButton lays out: 16 for the icon, a margin of 7 at both ends and a gap of
// 5. A caption 60 wide needs 95. The metrics must belong to the font the button is painted with,
// as the caption is not shortened there.
int PageButtonWidth(const QFontMetrics &metrics, const QString &caption)
{
    return PageButtonIconSize + 2 * PageButtonMargin + PageButtonGap + metrics.horizontalAdvance(caption);
}

void PaintPageButton(QPainter &painter, const QRect &r, const QPixmap &icon, const QString &caption, int tag)
{
    // The pixmap is drawn at its own size, while centring and the caption's start assume
    // PageButtonIconSize.
    painter.drawPixmap(r.left() + PageButtonMargin, r.top() + (r.height() - PageButtonIconSize) / 2, icon);
    const int left = r.left() + PageButtonMargin + PageButtonIconSize + PageButtonGap;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(qc(tag == 1       ? SchemeColors.TabHeaderActiveTextColor
                          : tag == 2 ? SchemeColors.TabHeaderTextColor2
                                     : SchemeColors.TabHeaderTextColor));
    painter.drawText(QRect(left, r.top(), r.left() + r.width() - left, r.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
}

QString MediaTimeText(double milliseconds)
{
    // Part seconds are dropped and negative times count as zero: 59 999 ms gives "00:59". Minutes
    // are not carried into hours, so 3 600 000 ms gives "60:00".
    const qint64 s = qMax<qint64>(0, qint64(std::trunc(milliseconds / 1000)));
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString MediaStatusText(const MediaStatus &status)
{
    // Recording takes precedence over a selected file. The tag is limited to 0 to 9 because it
    // becomes the length of the run of dots: 3 gives "Recording..." with the default text.
    if (status.IsRecording)
        return status.RecordingText + QString(qBound(0, status.RecordTimerTag, 9), QLatin1Char('.'));
    if (status.SelectedRecording.isEmpty())
        return status.FileText;
    return status.FileText + QLatin1Char(' ') + status.SelectedRecording;
}

void PaintMediaStatus(QPainter &painter, const QRect &rect, const MediaStatus &status, bool fullScreen)
{
    painter.setBrush(Qt::NoBrush);
    // The preview shows its text alone, without a time; once recording starts, the line below with
    // text and time takes over even if the preview is still on.
    if (status.VideoPreviewOn && !status.IsRecording) {
        painter.setPen(qc(SchemeColors.HeaderTextColor));
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, status.PreviewText);
        return;
    }
    const QString time = MediaTimeText(status.MediaTime);
    // Keeps the width of the time and 6 more pixels free, so the shortened text at the left does
    // not run into the time drawn at the right of the same rectangle.
    const int room = rect.width() - painter.fontMetrics().horizontalAdvance(time) - 6;
    painter.setPen(qc(status.IsRecording && !fullScreen ? 0x0000FF : SchemeColors.HeaderTextColor));
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     FitTextToWidth(MediaStatusText(status), painter.fontMetrics(), room));
    painter.drawText(rect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, time);
}

// Shares the width among the entry's known categories. cacheIds and cache run in parallel: the
// position of an ID in the first is the index of its record in the second.
QList<CategoryBox> EntryCategoryBoxes(const QRect &rect, const QStringList &entryCategories,
                                      const QStringList &cacheIds, const QList<TCategoryRec> &cache, bool commonOrder)
{
    QStringList collected;
    for (const QString &id : entryCategories)
        if (cacheIds.contains(id) && !collected.contains(id))
            collected.append(id);
    // Also keeps the division by the number of boxes below from dividing by zero.
    if (collected.isEmpty())
        return {};
    QStringList order;
    if (commonOrder) {
        for (const QString &id : cacheIds)
            if (collected.contains(id))
                order.append(id);
    } else {
        order = collected;
    }
    const int n = int(order.size());
    // Whole-pixel slots; the last box takes the remainder. For a width of 100 and three categories
    // the slot is 33, the boxes start at 0, 33 and 66 and are 32, 32 and 34 wide, with one free
    // pixel between neighbours.
    const int slot = rect.width() / n;
    QList<CategoryBox> boxes;
    for (int k = 0; k < n; ++k) {
        const qsizetype index = cacheIds.indexOf(order.at(k));
        // An ID without a record is passed over, but its slot stays empty, since the others keep
        // their positions.
        if (index < 0 || index >= cache.size())
            continue;
        const TCategoryRec &category = cache.at(index);
        const int left = rect.left() + slot * k;
        const int right = k == n - 1 ? rect.left() + rect.width() : left + slot - 1;
        const auto color = vcl::TColor(category.Color);
        // With very narrow strips the slot can be 0 and right fall below left, hence the limit at
        // 0. clNone is replaced here already because PaintEntryCategories derives the border and
        // text colours from this value.
        boxes.append({QRect(left, rect.top(), qMax(0, right - left), rect.height()), category.Name,
                      color == vcl::clNone ? vcl::clWhite : color});
    }
    return boxes;
}

// The boxes are painted at their own coordinates, so they must have been laid out for a rectangle
// starting at (0,0) with the size of this image.
QImage PaintEntryCategories(const QSize &size, const QList<CategoryBox> &boxes, const QString &hint, const QFont &font)
{
    // An empty size would give a null image, which cannot be painted on, so at least one pixel is
    // kept.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(qc(SchemeColors.WindowColor));
    QPainter painter(&image);
    painter.setFont(font);
    const QRect r = image.rect();
    constexpr qreal Corner = 2.5;
    if (boxes.isEmpty()) {
        painter.setBrush(Qt::white);
        painter.setPen(qc(SchemeColors.ShapeColor));
        // A one-pixel outline falls on the right and bottom edges just outside the given
        // rectangle, so it is made one pixel smaller to stay inside the image; the boxes below do
        // the same.
        painter.drawRoundedRect(r.adjusted(0, 0, -1, -1), Corner, Corner);
        painter.setPen(qc(vcl::clGray));
        painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, hint + QStringLiteral("..."));
        return image;
    }
    for (const CategoryBox &box : boxes) {
        painter.setBrush(qc(box.Color));
        painter.setPen(qc(DarkenColor(box.Color)));
        painter.drawRoundedRect(box.Rect.adjusted(0, 0, -1, -1), Corner, Corner);
        painter.setPen(qc(ContrastTextColor(box.Color)));
        drawFitted(painter, box.Rect.adjusted(3, 0, -3, 0), box.Name);
    }
    return image;
}

// Native style is tested first, so the skin name does not matter then. The skin named Sharp gets a
// fixed colour instead of its element, and if another skin lacks the element, the strip is left as
// it was.
void PaintDockHeaderBackground(QPainter &painter, const QRect &rect)
{
    const widgets::LookAndFeelController &look = widgets::RootLookAndFeel();
    if (look.NativeStyle) {
        painter.fillRect(rect, qc(SchemeColors.WindowColor));
    } else if (look.SkinName == QLatin1String("Sharp")) {
        painter.fillRect(rect, qc(0x4D3E3B));
    } else if (const widgets::SkinElement *background
               = FindSkinElement(look.SkinName, Docking, QStringLiteral("TabHeaderBackground"))) {
        widgets::DrawSkinElement(painter, *background, rect);
    }
}
