/*
 * Paints the owner-drawn parts of the windows and builds the small pictures they use. Callers pass
 * a QPainter, and most colours come from SchemeColors through qc(); the painters set pen, brush or
 * font and do not restore them, so what is drawn next inherits them. Folder pictures take a longer
 * path: LoadFolderPicture gets a file name, reads it and hands the image to MakeFolderPicture,
 * which asks FolderPictureRect where it belongs. The state kept between calls is the prepared file
 * answer and the cached brush cursor.
 */
#include "shell/Drawing.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/MessageShowing.h"
#include "platform/widgets/DrawGrid.h"
#include "shell/ColorScheme.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <optional>

namespace {

// Being optional, it tells "no answer prepared", when the file dialog opens, from a prepared empty
// name, which counts as cancelling.
std::optional<QString> g_nextPictureFile;

// clNone stands for the absence of a colour, so it is painted as white here.
QColor qc(vcl::TColor color)
{
    return vcl::ToQColor(color == vcl::clNone ? vcl::clWhite : color);
}

// The text is measured with the painter's current font, so the font has to be set before this call
// for the shortening to be right.
void drawText(QPainter &painter, const QRect &rect, const QString &text)
{
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     FitTextToWidth(text, painter.fontMetrics(), rect.width()));
}

// A rectangle as the class library draws it: pen outline inside [left, right).
void drawRect(QPainter &painter, const QRect &rect)
{
    // A one-pixel outline reaches one pixel past the size given to drawRect. Taking 1 off makes a
    // 10-pixel-wide rectangle cover 10 pixels, not 11, and keeps the frame inside a control's
    // edge.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

QCursor brushCursor()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(0x8B, 0x5A, 0x2B));
    p.drawRect(13, 2, 6, 14);
    p.setBrush(Qt::white);
    p.drawRect(10, 16, 12, 4);
    p.setBrush(QColor(0x40, 0x40, 0x40));
    p.drawRoundedRect(10, 20, 12, 10, 2, 2);
    // The painter has to let go of the pixmap before the cursor copies it.
    p.end();
    // The hot spot (16, 31) is at the bottom centre, just under the dark tip, so the brush points
    // with its end.
    return QCursor(pixmap, 16, 31);
}

} // namespace

QString FitTextToWidth(const QString &text, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString dots = QStringLiteral("...");
    QString t = text;
    // One character goes per round, measured together with the dots. With 10-pixel characters,
    // 15-pixel dots and a width of 50, "ABCDEF" (60) is too wide; six, five and four letters with
    // dots take 75, 65 and 55, and "ABC..." at 45 fits. The loop stops at one character, so in a
    // very narrow cell the result can still be wider than asked.
    while (t.size() >= 2 && metrics.horizontalAdvance(t + dots) > width)
        t.chop(1);
    return t + dots;
}

void FillGradient(QPainter &painter, const QRect &rect, vcl::TColor startColor, vcl::TColor endColor, bool vertical)
{
    const int n = vertical ? rect.height() : rect.width();
    const int r0 = vcl::GetRValue(startColor), g0 = vcl::GetGValue(startColor), b0 = vcl::GetBValue(startColor);
    const int r1 = vcl::GetRValue(endColor), g1 = vcl::GetGValue(endColor), b1 = vcl::GetBValue(endColor);
    for (int i = 0; i < n; ++i) {
        // Multiplying before dividing keeps the steps even in integer arithmetic: from 200 to 100
        // over 4 lines gives 200, 175, 150, 125. An empty rectangle has n of 0 or less, so the
        // loop, and with it the division, is never reached.
        const QColor color(r0 - (r0 - r1) * i / n, g0 - (g0 - g1) * i / n, b0 - (b0 - b1) * i / n);
        if (vertical)
            painter.fillRect(QRect(rect.left(), rect.top() + i, rect.width(), 1), color);
        else
            painter.fillRect(QRect(rect.left() + i, rect.top(), 1, rect.height()), color);
    }
}

void SetHandCursor(QWidget *widget)
{
    if (widget)
        widget->setCursor(Qt::PointingHandCursor);
}

void SetArrowCursor(QWidget *widget)
{
    if (widget)
        widget->setCursor(Qt::ArrowCursor);
}

void SetBrushCursor(QWidget *widget)
{
    // Built on the first call and reused after that. It needs a running GUI application, because
    // it draws on a QPixmap.
    static const QCursor cursor = brushCursor();
    if (widget)
        widget->setCursor(cursor);
}

void PaintOptionsPageHeader(widgets::PaintBox *paintBox, QPainter &painter, int imageIndex,
                            const QList<QPixmap> &images)
{
    const QRect r = paintBox->rect();
    FillGradient(painter, r, SchemeColors.EditorBackgroundColor, SchemeColors.LightFillColor, false);
    // Without a fill, the frame leaves the gradient just painted beneath it visible.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(qc(SchemeColors.BevelColor1));
    drawRect(painter, r);
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(qc(SchemeColors.HeaderTextColor));
    // The font is bold by now, so the hint is shortened by its bold width. The 23 pixels left free
    // on the right hold the picture, which is placed as 20 pixels high; an index outside the list
    // leaves that space empty.
    drawText(painter, r.adjusted(5, 0, -23, 0), paintBox->Hint);
    if (imageIndex >= 0 && imageIndex < images.size())
        painter.drawPixmap(r.width() - 23, (r.height() - 20) / 2, images.at(imageIndex));
}

void PaintStickerCaption(widgets::PaintBox *paintBox, QPainter &painter)
{
    // Pen and font are taken as the caller left them.
    drawText(painter, paintBox->rect().adjusted(3, 0, -3, 0), paintBox->Hint);
}

void PaintStickerGradient(widgets::PaintBox *paintBox, QPainter &painter)
{
    // The right half takes whatever the division leaves over: a width of 101 splits into 50 and
    // 51, so no column stays unpainted. Both halves meet in the darker grey.
    const int h = paintBox->width() / 2;
    FillGradient(painter, QRect(0, 0, h, paintBox->height()), 0xF0F0F0, 0xB4B4B4, false);
    FillGradient(painter, QRect(h, 0, paintBox->width() - h, paintBox->height()), 0xB4B4B4, 0xF0F0F0, false);
}

void DrawLineWidthItem(QPainter &painter, int index, const QRect &rect, bool selected, const QColor &fontColor)
{
    const QColor back = selected ? vcl::ToQColor(vcl::clHighlight) : qc(SchemeColors.EditorBackgroundColor);
    painter.setPen(back);
    painter.setBrush(back);
    drawRect(painter, rect);
    // The line is index + 1 pixels thick and centred in the item. In an item 20 high, index 4
    // starts 10 - 2 = 8 pixels down and fills rows 8 to 12; index 0 gives a single row.
    const int top = rect.top() + rect.height() / 2 - index / 2;
    painter.fillRect(QRect(rect.left() + 4, top, rect.width() - 8, index + 1), fontColor);
}

void DrawCategoryColorItem(QPainter &painter, const QRect &rect, vcl::TColor color)
{
    // Replaced before DarkenColor sees it, so that the frame is a darker white and not a shade
    // computed from the clNone marker.
    const vcl::TColor fill = color == vcl::clNone ? vcl::clWhite : color;
    painter.setBrush(qc(fill));
    painter.setPen(qc(DarkenColor(fill)));
    drawRect(painter, rect);
}

void DrawStickerColorItem(QPainter &painter, int index, const QRect &rect, bool selected, const QString &text,
                          vcl::TColor customColor, const QColor &fontColor)
{
    const QColor back = selected ? vcl::ToQColor(vcl::clHighlight) : qc(SchemeColors.EditorBackgroundColor);
    painter.setPen(back);
    painter.setBrush(back);
    drawRect(painter, rect);
    // Built from two corner points, which are both inside the rectangle, so the swatch is 29
    // pixels wide.
    const QRect swatch(QPoint(rect.left() + 1, rect.top() + 1), QPoint(rect.left() + 29, rect.bottom() - 1));
    painter.setPen(vcl::ToQColor(vcl::clSilver));
    // An index into StickerColors picks a fixed colour. Any other index means the custom entry,
    // shown hatched while no custom colour has been chosen.
    if (index >= 0 && index < int(StickerColors.size()))
        painter.setBrush(qc(StickerColors[size_t(index)]));
    else if (customColor == vcl::clNone)
        painter.setBrush(QBrush(vcl::ToQColor(vcl::clSilver), Qt::BDiagPattern));
    else
        painter.setBrush(qc(customColor));
    painter.drawRect(swatch.adjusted(0, 0, -1, 0));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(fontColor);
    // Starts 35 pixels from the item's left edge, clear of the swatch, and is not shortened with
    // dots as drawText would do.
    painter.drawText(QRect(QPoint(swatch.right() + 6, rect.top()), rect.bottomRight()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

int AddColorSquareImage(QList<QPixmap> &imageList, const QSize &size, vcl::TColor color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const vcl::TColor fill = color == vcl::clNone ? vcl::clWhite : color;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(qc(fill));
    painter.setPen(QPen(qc(DarkenColor(fill)), 1));
    // The half-pixel inset puts the pen on pixel centres; on whole coordinates antialiasing would
    // smear the frame over two pixels. For a 16 x 16 image the path runs from 1.5 to 14.5, so the
    // square covers pixels 1 to 14 and a transparent border of one pixel remains.
    painter.drawRect(QRectF(image.rect().adjusted(1, 1, -1, -1)).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.end();
    imageList.append(QPixmap::fromImage(image));
    return int(imageList.size()) - 1;
}

bool DrawNodePicture(QPainter &painter, const QStyleOptionViewItem &option, int imageIndex, const QImage &picture)
{
    // Any other index means an ordinary icon, which is left to the caller to draw.
    if (imageIndex != -1)
        return false;
    QStyleOptionViewItem item = option;
    QStyle *style = item.widget ? item.widget->style() : QApplication::style();
    const QRect iconRect = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &item, item.widget);
    item.icon = QIcon();
    // With this flag the style still reserves the icon's space although the icon is empty, so the
    // text does not slide under the picture.
    item.features |= QStyleOptionViewItem::HasDecoration;
    style->drawControl(QStyle::CE_ItemViewItem, &item, &painter, item.widget);
    if (!picture.isNull())
        painter.drawImage(iconRect.topLeft(), picture);
    // Also true for a null picture: the node has been drawn, with a gap where the picture would
    // be.
    return true;
}

void NodePictureDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant picture = index.data(NodePictureRole);
    QStyleOptionViewItem item = option;
    // Fills in the text, font and state from the model, which the option passed in does not carry
    // yet. The base class does this itself, so the fallback below gets the untouched option.
    initStyleOption(&item, index);
    if (!picture.canConvert<QImage>() || !DrawNodePicture(*painter, item, -1, picture.value<QImage>()))
        QStyledItemDelegate::paint(painter, option, index);
}

QRect FolderPictureRect(const QSize &picture, const QSize &target)
{
    const int w = picture.width(), h = picture.height();
    const int W = target.width(), H = target.height();
    // Comes first so that a small picture is centred and not enlarged: 10 x 6 in 20 x 20 lands at
    // (5, 7) in its own size.
    if (w <= W && h <= H) {
        if (w == W && h == H)
            return QRect(QPoint(0, 0), picture);
        return QRect(w < W ? (W - w) / 2 : 0, h < H ? (H - h) / 2 : 0, w, h);
    }
    // Too large in at least one direction: start from the whole target and trim the shorter side
    // equally at both ends. 40 x 20 into 20 x 20 has ratio 2, so the inset is (20 - 10) / 2 = 5
    // and the picture fills 20 x 10 at y = 5. A square picture takes the whole target.
    QRect dest(QPoint(0, 0), target);
    if (w > h) {
        const double ratio = double(w) / h;
        const int inset = int((H - H / ratio) / 2);
        dest.adjust(0, inset, 0, -inset);
    } else if (h > w) {
        const double ratio = double(h) / w;
        const int inset = int((W - W / ratio) / 2);
        dest.adjust(inset, 0, -inset, 0);
    }
    return dest;
}

QImage MakeFolderPicture(const QImage &picture, const QSize &target)
{
    QImage bitmap(target, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::transparent);
    // A null image gives a fully transparent picture; LoadFolderPicture uses this to clear its
    // bitmap.
    if (picture.isNull())
        return bitmap;
    const QImage work = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect dest = FolderPictureRect(work.size(), target);
    QPainter painter(&bitmap);
    // A picture that keeps its size is drawn pixel for pixel, without the softening of a smooth
    // scale.
    if (dest.size() == work.size())
        painter.drawImage(dest.topLeft(), work);
    else
        painter.drawImage(dest.topLeft(), work.scaled(dest.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return bitmap;
}

void SetNextPictureFileName(const QString &fileName)
{
    g_nextPictureFile = fileName;
}

bool LoadFolderPicture(QImage &bitmap)
{
    // Held until the function returns, so it spans both the file dialog and a possible error
    // message.
    const vcl::PlainMessageShowing showing;
    QString fileName;
    if (g_nextPictureFile) {
        fileName = *g_nextPictureFile;
        // A prepared answer serves one call; the next one asks the user again.
        g_nextPictureFile.reset();
    } else {
        QStringList patterns;
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
        fileName = QFileDialog::getOpenFileName(vcl::Application() ? vcl::Application()->mainWindow() : nullptr,
                                                QString(), QString(),
                                                QStringLiteral("Pictures (%1)").arg(patterns.join(QLatin1Char(' '))));
    }
    bool result = false;
    if (!fileName.isEmpty()) {
        // Cleared before reading, so an unreadable file leaves a transparent picture and not the
        // previous one. Cancelling never gets here and leaves bitmap as it was.
        bitmap = MakeFolderPicture(QImage(), FolderPictureSize);
        QImageReader reader(fileName);
        const QImage picture = reader.read();
        if (picture.isNull()) {
            const QString message = reader.errorString();
            if (auto *app = vcl::Application())
                app->showException(message);
        } else {
            bitmap = MakeFolderPicture(picture, FolderPictureSize);
            result = true;
        }
    }
    return result;
}

// Besides filling the cell it sets the pen for the text, which DrawShortcutsCell relies on.
void FillTreeListCell(QPainter &painter, const QRect &rect, bool selected)
{
    painter.fillRect(rect, qc(selected ? SchemeColors.SelectionColor : SchemeColors.GridContentColor));
    painter.setPen(qc(selected ? SchemeColors.SelectionTextColor : SchemeColors.GridContentTextColor));
}

bool DrawShortcutsCell(QPainter &painter, const QRect &rect, bool selected, const QVariant &value, bool textColumn)
{
    FillTreeListCell(painter, rect, selected);
    // The background is painted and the pen set by now, so default drawing goes on top of them.
    if (value.isNull())
        return false;
    // Other columns get only the background, yet still count as drawn.
    if (textColumn)
        drawText(painter, rect.adjusted(2, 0, -2, 0), value.toString());
    return true;
}

void FillShortcutsBackground(QPainter &painter, const QRect &rect)
{
    painter.fillRect(rect, qc(SchemeColors.GridContentColor));
}

void DrawShortcutsIndentCell(QPainter &painter, const QRect &rect, const QRect &verticalLine,
                             const QRect &horizontalLine, const QRect &expandButton, bool expanded)
{
    painter.fillRect(rect, qc(SchemeColors.GridContentColor));
    // Every other pixel: tree lines in a half-tone pattern.
    QBrush halftone(qc(SchemeColors.TreeLineColor), Qt::Dense4Pattern);
    // Ties the dot pattern to the cell's corner, so that it starts alike in each cell wherever the
    // cell lies. An empty rectangle below means the cell lacks that line or button.
    painter.setBrushOrigin(rect.topLeft());
    if (!verticalLine.isEmpty())
        painter.fillRect(verticalLine, halftone);
    if (!horizontalLine.isEmpty())
        painter.fillRect(horizontalLine, halftone);
    if (!expandButton.isEmpty())
        DrawTreeListExpandButton(painter, expandButton, expanded);
}

void DrawTreeListExpandButton(QPainter &painter, const QRect &rect, bool expanded)
{
    QStyleOption option;
    option.rect = rect;
    // State_Children asks the style for an expand mark, and State_Open turns it into the expanded
    // form.
    option.state = QStyle::State_Children | QStyle::State_Enabled;
    if (expanded)
        option.state |= QStyle::State_Open;
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorBranch, &option, &painter);
}
