#pragma once

#include "platform/richtext/DocumentView.h"

namespace richtext {

// A read-only document view: links and hot pictures are followed with a
// plain click; the text can be selected, copied and selected as a whole.
class DocumentViewer : public DocumentView
{
    Q_OBJECT

public:
    explicit DocumentViewer(QWidget *parent = nullptr);

    // The picture at a point of the viewport; null when there is none.
    [[nodiscard]] Picture pictureAt(const QPoint &point) const;
};

} // namespace richtext
