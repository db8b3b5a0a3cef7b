#pragma once

#include "platform/vcl/Color.h"

#include <QWidget>

#include <functional>

class QPainter;

// A panel that fills itself with its colour, draws a one-pixel frame in its
// border colour when its frame is on, then lets its owner draw on it.
class TMyDrawPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TMyDrawPanel(QWidget *parent = nullptr);
    ~TMyDrawPanel() override;

    [[nodiscard]] vcl::TColor Color() const { return m_color; }
    [[nodiscard]] vcl::TColor BorderColor() const { return m_borderColor; }
    [[nodiscard]] bool Borders() const { return m_borders; }
    void SetColor(vcl::TColor value);
    void SetBorderColor(vcl::TColor value);
    void SetBorders(bool value);

    // Raised at the end of every paint, with the panel's painter.
    std::function<void(TMyDrawPanel *sender, QPainter &painter)> OnDraw;

    // Paints so far; setters that change nothing do not repaint.
    [[nodiscard]] int paintCount() const { return m_paintCount; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    vcl::TColor m_color = vcl::clBtnFace;
    vcl::TColor m_borderColor = vcl::clBtnShadow;
    bool m_borders = true;
    int m_paintCount = 0;
};
