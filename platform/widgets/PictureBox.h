#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace widgets {

// An image control: shows its picture at its top-left corner, unscaled, and
// keeps a tag and a hint for its owner.
class PictureBox final : public QWidget
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent = nullptr);

    [[nodiscard]] const QImage &Picture() const { return m_picture; }
    void SetPicture(const QImage &picture);
    int Tag = 0;
    QString Hint;

    // The left button released over the picture.
    std::function<void(PictureBox *sender)> OnClick;
    std::function<void(PictureBox *sender)> OnResize;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QImage m_picture;
};

} // namespace widgets
