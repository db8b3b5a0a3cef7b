#pragma once

#include "platform/vcl/Color.h"

#include <QDate>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class QFont;
class QFontMetrics;
class QPainter;
class QPixmap;
struct TCategoryRec;
namespace widgets {
struct SkinElement;
}

// The strips and buttons of the main window that paint themselves in the
// colours of the current scheme. Each painter takes the state it shows, so
// the main window's handlers only gather that state.

// An element of the current skin; in native style of the fixed skin named.
// Null when it cannot be found (the painter then skips it).
[[nodiscard]] const widgets::SkinElement *MainWindowSkinElement(const QString &nativeSkin, const QString &group,
                                                                const QString &element);

// The caption strip of the docked diary tree: its hint left of the pin.
void PaintNavPaneCaption(QPainter &painter, const QRect &rect, const QString &hint);
// Where the pin button sits inside a caption strip of that size.
[[nodiscard]] QRect NavPanePinButtonRect(const QSize &strip, bool nativeStyle);
// The pin button of size `button` inside a strip of size `strip`, placed by
// NavPanePinButtonRect: the strip's background continued, the button face,
// then the pin (upright while the panel is pinned).
void PaintNavPanePinButton(QPainter &painter, const QSize &button, const QSize &strip, bool hot, bool pressed,
                           bool pinned);
void DrawPinGlyph(QPainter &painter, const QRect &rect, vcl::TColor color, bool pinned);

// The collapsible header strips of the calendar and the attachment details.
void PaintCollapsibleHeader(QPainter &painter, const QRect &rect, bool highlighted, bool underlined,
                            const QString &text, bool chevronAtRight, bool chevronUp);
// The part of a collapsible header with its chevron at the right that holds
// the text, shortened as painted, in the bold font of `metrics`.
[[nodiscard]] QRect CollapsibleHeaderTextRect(const QRect &rect, const QString &text, const QFontMetrics &metrics);

// The date header above the entry: the day of the month, then the weekday,
// month and year.
void PaintCalendarHeader(QPainter &painter, const QRect &rect, const QDate &entryDate);
// A line that fades out at both ends.
void PaintGradientBar(QPainter &painter, const QRect &rect);

// The glyph of a record-navigation button: image index 0 first, 2 previous,
// 3 next, 5 last.
[[nodiscard]] QImage RecordNavigatorGlyph(const QSize &size, int imageIndex);
// The background of a page button; tag 0 at rest, 1 the selected page, 2 hot.
[[nodiscard]] QImage PaintPageButtonImage(const QSize &size, int tag);

constexpr int PageButtonMargin = 7;
constexpr int PageButtonGap = 5;
constexpr int PageButtonIconSize = 16;
// The width a page button needs for its icon and caption.
[[nodiscard]] int PageButtonWidth(const QFontMetrics &metrics, const QString &caption);
// A page button over its background image: its icon, then its caption in the
// colour of the image's tag.
void PaintPageButton(QPainter &painter, const QRect &rect, const QPixmap &icon, const QString &caption, int tag);

// What the status line of the voice/video page shows.
struct MediaStatus
{
    bool VideoPreviewOn = false;
    bool IsRecording = false;
    // Milliseconds of the recording or the playback position.
    double MediaTime = 0;
    // Counts 0 to 9 while recording: the dots after the recording text.
    int RecordTimerTag = 0;
    QString PreviewText = QStringLiteral("Preview");
    QString RecordingText = QStringLiteral("Recording");
    QString FileText = QStringLiteral("File:");
    // The caption of the selected recording; empty when none is selected.
    QString SelectedRecording;
};
// Minutes and seconds, two digits at least each: 65 000 ms is "01:05".
[[nodiscard]] QString MediaTimeText(double milliseconds);
// The status text without its shortening: recording text and dots, or the file text.
[[nodiscard]] QString MediaStatusText(const MediaStatus &status);
// `fullScreen` paints the full-screen player's line: the header colour even
// while recording.
void PaintMediaStatus(QPainter &painter, const QRect &rect, const MediaStatus &status, bool fullScreen = false);

// One box of the category strip.
struct CategoryBox
{
    QRect Rect;
    QString Name;
    vcl::TColor Color = vcl::clWhite;
};
// The boxes of the open entry's categories that are cached, in the common
// category order or in the entry's own; IDs are matched exactly, and one
// given twice counts once.
[[nodiscard]] QList<CategoryBox> EntryCategoryBoxes(const QRect &rect, const QStringList &entryCategories,
                                                    const QStringList &cacheIds, const QList<TCategoryRec> &cache,
                                                    bool commonOrder);
// The strip itself; without boxes the hint asks for a category.
[[nodiscard]] QImage PaintEntryCategories(const QSize &size, const QList<CategoryBox> &boxes, const QString &hint,
                                          const QFont &font);

// The background of the page buttons' strip.
void PaintDockHeaderBackground(QPainter &painter, const QRect &rect);
