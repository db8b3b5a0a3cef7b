#pragma once

#include "platform/vcl/Color.h"

#include <QList>
#include <QMetaObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>

class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QMenu;
class TMyDrawPanel;
class TViewerCommands;
namespace richtext {
class DocumentViewer;
class RichDocument;
} // namespace richtext
namespace widgets {
class PaintBox;
class PictureBox;
} // namespace widgets

// The cursor the sticker's margin shows under the mouse: the edge or corner
// a press there would take hold of.
enum class StickerCursor { Normal, LeftRight, UpDown, LowerLeftUpperRight, UpperLeftLowerRight };

// The cursor for a point of a window of width x height.
[[nodiscard]] StickerCursor StickerCursorAt(int x, int y, int width, int height);
// The edge ("R", "L", "D", "U", "RD", "LD", "LU", "RU") a press with that
// cursor takes hold of, compared with the minimum size less 4; viewerRight
// is the right edge of the viewer. Empty for the normal cursor.
[[nodiscard]] QString StickerEdgeAt(StickerCursor cursor, int x, int y, int viewerRight);
// The window's frame after a drag of the edge to (x, y), relative to the
// window, with the minimum width and height.
[[nodiscard]] QRect ApplyResizeEdge(const QString &edge, const QRect &frame, int x, int y, int minWidth, int minHeight);

// The alpha values of the transparency levels 20 %, 40 %, 60 % and 80 %.
inline constexpr std::array<int, 4> StickerTransparency = {204, 153, 102, 51};

// A diary entry shown as a note on the desktop: frameless, coloured, moved by
// its title strip and resized by its margins, with the entry's title as a
// link and its text in a read-only viewer.
class TStickerFrm final : public QWidget
{
    Q_OBJECT

public:
    explicit TStickerFrm(QWidget *parent = nullptr);
    ~TStickerFrm() override;

    static constexpr int MinWidth = 180;
    static constexpr int MinHeight = 100;

    QString StickerRecordID;
    QString StickerTitle;
    bool StickerChanged = false;
    QString ResizeEdge;

    [[nodiscard]] vcl::TColor Color() const;
    void SetColor(vcl::TColor color);
    [[nodiscard]] bool StaysOnTop() const;
    void SetStaysOnTop(bool onTop);
    [[nodiscard]] bool AlphaBlend() const { return m_alphaBlend; }
    [[nodiscard]] int AlphaBlendValue() const { return m_alphaBlendValue; }
    void SetAlphaBlend(bool on, int value);

    void ApplyLanguage();
    void UpdateStickerMenus();
    // The title label shows the title fitted to its width, the whole title as its hint.
    void ShowStickerTitle();
    // Leaves without the close handling: the row stays as last stored.
    void Release();

    // The window's deactivation, and the application's: a changed look or
    // place is stored.
    void FormDeactivate();
    void GoToClick();
    void PrintClick();
    void MoreColorsClick();
    void ColorItemClick(int tag);
    void AlwaysOnTopClick();

    TMyDrawPanel *stickerDrawPanel;
    widgets::PaintBox *pinPaintBox;
    widgets::PictureBox *menuImage;
    widgets::PaintBox *captionPaintBox;
    widgets::PictureBox *closeImage;
    QFrame *textShape;
    QLabel *titleLabel;
    widgets::PaintBox *titleLinePaintBox;
    richtext::DocumentViewer *stickerRichView;
    TViewerCommands *viewerCommands;

    QMenu *stickerBarMenu;
    QMenu *stickerRibbonMenu;
    std::array<QAction *, 15> colorButtons{};
    QAction *moreColorsButton;
    QAction *transparencyNoneButton;
    std::array<QAction *, 4> transparencyLevelButtons{};
    QAction *alwaysOnTopButton;
    QAction *goToButton;
    QAction *printButton;
    QAction *closeButton = nullptr;
    QList<QMenu *> colorSubMenus;
    QList<QMenu *> transparencySubMenus;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void createMenus();
    void ensureViewerCommands();
    QMenu *makeStickerMenu(const char *name);
    void popupStickerMenu(const QPoint &globalPos);
    void layoutControls();
    void panelMouseMove(QMouseEvent *event);
    void panelMousePress(QMouseEvent *event);
    void captionMousePress(QMouseEvent *event);

    bool m_alphaBlend = false;
    int m_alphaBlendValue = 255;
    bool m_released = false;
    bool m_resizing = false;
    StickerCursor m_cursor = StickerCursor::Normal;
    // A move by the title strip where the window system offers none.
    bool m_moving = false;
    QPoint m_moveStart;
    QPoint m_moveOrigin;
    QMetaObject::Connection m_applicationState;
};

// What the sticker's Print builds: the product name as a heading, the title,
// a line, and the viewer's document carried over through RTF, in a
// document of the report styles.
[[nodiscard]] richtext::RichDocument StickerPrintDocument(const TStickerFrm &sticker);
