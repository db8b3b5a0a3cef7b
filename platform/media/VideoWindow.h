#pragma once

#include <QCursor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

typedef struct _GstElement GstElement;

namespace media {

struct FrameSlot;

// The child window a graph shows its video in, inside the panel that owns
// it: the latest frame scaled into the whole window on black. Mouse events
// fall through to the owner, so the panel keeps its clicks and its menu
// over the video. Made hidden; the graphs show and place it.
class VideoWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit VideoWindow(QWidget *owner);
    ~VideoWindow() override;

    void SetWindowPosition(int x, int y, int width, int height);
    void SetVisible(bool visible);
    // Moves the window into another panel, keeping it shown or hidden;
    // nullptr takes it out of every panel and hides it.
    void SetOwner(QWidget *owner);
    // A blank cursor over the video. The owner gets it too, since the mouse
    // is over the owner as far as Qt is concerned; its cursor comes back.
    void HideCursor(bool hide);

    // The picture size of the stream (pixel aspect ratio applied); empty
    // until the first frame has arrived.
    [[nodiscard]] QSize IdealSize() const;
    [[nodiscard]] QImage LastFrame() const { return m_frame; }
    [[nodiscard]] qint64 FrameCount() const { return m_frameCount; }

    // An appsink that hands its frames to this window; the caller owns the
    // one reference returned (not floating). The sink may outlive the
    // window; its frames then go nowhere.
    [[nodiscard]] GstElement *CreateSink(bool sync);

Q_SIGNALS:
    void IdealSizeChanged(QSize size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend struct FrameSlot;
    void takeFrame();
    void blankOwnerCursor();
    void restoreOwnerCursor();

    std::shared_ptr<FrameSlot> m_slot;
    QImage m_frame;
    qint64 m_frameCount = 0;
    QSize m_frameSize;
    bool m_cursorHidden = false;
    // The owner whose cursor is blanked, and the cursor it had set itself.
    QPointer<QWidget> m_blankedOwner;
    std::optional<QCursor> m_ownerCursor;
};

} // namespace media
