#pragma once

#include "platform/vcl/Color.h"

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

#include <array>

class QFontMetrics;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;
class QWidget;

namespace widgets {
class PaintBox;
}

// Shortens text with "..." until it fits the width; a text that fits comes
// back unchanged, and at least one character is kept.
[[nodiscard]] QString FitTextToWidth(const QString &text, const QFontMetrics &metrics, int width);

// Lines of colour from start to end, one step short of end on the last line.
void FillGradient(QPainter &painter, const QRect &rect, vcl::TColor startColor, vcl::TColor endColor, bool vertical);

void SetHandCursor(QWidget *widget);
void SetArrowCursor(QWidget *widget);
// The program's own brush cursor ("CursorBrush"), for the format painter.
void SetBrushCursor(QWidget *widget);

// Painters of single controls, called from their paint events.
void PaintOptionsPageHeader(widgets::PaintBox *paintBox, QPainter &painter, int imageIndex,
                            const QList<QPixmap> &images);
void PaintStickerCaption(widgets::PaintBox *paintBox, QPainter &painter);
void PaintStickerGradient(widgets::PaintBox *paintBox, QPainter &painter);

// Owner-drawn list items.
void DrawLineWidthItem(QPainter &painter, int index, const QRect &rect, bool selected, const QColor &fontColor);
void DrawCategoryColorItem(QPainter &painter, const QRect &rect, vcl::TColor color);
inline constexpr std::array<vcl::TColor, 15> StickerColors
    = {0xF0CAA6, 0xCCFFCC, 0xCCCCFF, 0xCCFFFF, 0xFFFFFF, 0x99CC33, 0xFFCC00, 0x00FFFF,
       0x9966FF, 0xCC66CC, 0x669933, 0xFF9966, 0x00CCFF, 0x9933FF, 0xFF6699};
void DrawStickerColorItem(QPainter &painter, int index, const QRect &rect, bool selected, const QString &text,
                          vcl::TColor customColor, const QColor &fontColor);

// An opaque square in the colour, framed in its darker shade, added to the
// list; returns its index.
int AddColorSquareImage(QList<QPixmap> &imageList, const QSize &size, vcl::TColor color);

// A tree node that shows a picture of its own (image index -1): the item as
// the style draws it without an icon, then the picture at the icon's place.
// Returns whether it drew the node.
bool DrawNodePicture(QPainter &painter, const QStyleOptionViewItem &option, int imageIndex, const QImage &picture);
// The model role under which a tree's node hands over a picture of its own
// (a QImage); such a node is drawn by DrawNodePicture, every other node as usual.
inline constexpr int NodePictureRole = Qt::UserRole + 40;
class NodePictureDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The place of a folder picture of `picture` size inside `target`: centred
// when it fits, else fitted keeping its aspect ratio.
[[nodiscard]] QRect FolderPictureRect(const QSize &picture, const QSize &target);
// A folder picture of the target size drawn from an image, transparent around it.
[[nodiscard]] QImage MakeFolderPicture(const QImage &picture, const QSize &target);
inline constexpr QSize FolderPictureSize{20, 20};
// Asks for a picture file and fills bitmap with it (20 x 20); false when
// cancelled or the file cannot be read.
bool LoadFolderPicture(QImage &bitmap);
// Tests answer the next picture-file question in advance (empty: cancel).
void SetNextPictureFileName(const QString &fileName);

// Cells of the shortcut editor's tree list.
void FillTreeListCell(QPainter &painter, const QRect &rect, bool selected);
// Returns false (default drawing follows) for a null value.
bool DrawShortcutsCell(QPainter &painter, const QRect &rect, bool selected, const QVariant &value, bool textColumn);
void FillShortcutsBackground(QPainter &painter, const QRect &rect);
void DrawShortcutsIndentCell(QPainter &painter, const QRect &rect, const QRect &verticalLine,
                             const QRect &horizontalLine, const QRect &expandButton, bool expanded);
void DrawTreeListExpandButton(QPainter &painter, const QRect &rect, bool expanded);
