#pragma once

#include <QtCore/qnamespace.h>

class QAction;
class TRichTextActionsDM;

namespace richtext {
class RichEditor;
}

// The width a table may fill at the caret: inside a table the width of the
// cell's text (0 before the cell is laid out), else the editor's client width
// less twice its page margins.
[[nodiscard]] int AvailableTableWidth(const richtext::RichEditor &editor);

// The cell border buttons: a side button shows or hides its side of the
// selected cells, All Borders shows all four and No Borders hides them.
void ToggleCellBorder(richtext::RichEditor *editor, Qt::Edge side, QAction *button);
void SetAllCellBorders(richtext::RichEditor *editor, bool visible);
// Ticks each side button when every selected cell shows that side.
void UpdateCellBorderButtons(const TRichTextActionsDM &module, richtext::RichEditor *editor);
