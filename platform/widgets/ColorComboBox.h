#pragma once

#include <QComboBox>

namespace widgets {

// A drop-down that shows one colour value (0x00BBGGRR, or clNone for none).
class ColorComboBox final : public QComboBox
{
    Q_OBJECT

public:
    explicit ColorComboBox(QWidget *parent = nullptr);

    [[nodiscard]] qint32 colorValue() const { return m_color; }
    void setColorValue(qint32 color);

    // 0x00BBGGRR to a Qt colour; system and special values give an invalid colour.
    [[nodiscard]] static QColor toQColor(qint32 color);

Q_SIGNALS:
    void colorChanged(qint32 color);

private:
    qint32 m_color;
};

} // namespace widgets
