#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace richtext {
class RichEditor;
}

// The ruler above the entry editor: the scale, the indents of the paragraph
// at the caret and its tab stops. Tag holds the tab the tab menu was opened on.
class TRuler final : public QWidget
{
    Q_OBJECT

public:
    explicit TRuler(QWidget *parent = nullptr);

    void SetEditor(richtext::RichEditor *editor);
    // Pixel positions of the tabs of the paragraph at the caret, in order.
    [[nodiscard]] QList<int> TabPositions() const;
    bool MetricUnits = true;
    int Tag = -1;

    std::function<void(Qt::MouseButton button, const QPoint &pos)> OnMouseDown;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPointer<richtext::RichEditor> m_editor;
};
