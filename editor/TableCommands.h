#pragma once

#include <QtCore/qnamespace.h>

class QAction;
class TRichTextActionsDM;

namespace richtext {
class RichEditor;
}

// The cell border buttons: a side button shows or hides its side of the
// selected cells, All Borders shows all four and No Borders hides them.
void ToggleCellBorder(richtext::RichEditor *editor, Qt::Edge side, QAction *button);
void SetAllCellBorders(richtext::RichEditor *editor, bool visible);
// Ticks each side button when every selected cell shows that side.
void UpdateCellBorderButtons(const TRichTextActionsDM &module, richtext::RichEditor *editor);
