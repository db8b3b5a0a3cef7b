#pragma once

#include "shell/Localization_functions.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace richtext {
class RichEditor;
}

// The ruler above a rich-text editor: the scale, the indents of the paragraph
// at the caret and its tab stops. Tag holds the tab the tab menu was opened on.
class TRuler final : public QWidget
{
    Q_OBJECT

public:
    explicit TRuler(QWidget *parent = nullptr);

    void SetEditor(richtext::RichEditor *editor);
    [[nodiscard]] richtext::RichEditor *Editor() const;
    // Pixel positions of the tabs of the paragraph at the caret, in order.
    [[nodiscard]] QList<int> TabPositions() const;
    // The first tab whose mark spans x (its position to 5 pixels right of
    // it) goes into Tag; false, Tag unchanged, when none does.
    bool PickTab(int x);
    bool MetricUnits = true;
    int Tag = -1;
    // The texts the ruler's marks and margins show as tooltips.
    RulerHints Hints;
    // The hint of the mark or margin at pos; empty elsewhere.
    [[nodiscard]] QString HintAt(const QPoint &pos) const;

    std::function<void(Qt::MouseButton button, const QPoint &pos)> OnMouseDown;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Where the marks of the paragraph at the caret lie; null without one.
    struct Marks
    {
        int first = 0;
        int left = 0;
        int right = 0;
        QList<QPair<int, int>> tabs; // position, alignment
    };
    [[nodiscard]] int origin() const;
    [[nodiscard]] int textRight() const;
    [[nodiscard]] std::optional<Marks> marks() const;

    QPointer<richtext::RichEditor> m_editor;
};
