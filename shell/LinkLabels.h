#pragma once

class QLabel;

// The link labels of the small windows: bold, in blue at rest and in orange
// while the mouse is over them, with the hand cursor. An underlined link
// keeps its underline at rest; any other is underlined only while hot.
void MakeLinkLabel(QLabel *label, bool underlined);
void SetLinkLabelHot(QLabel *label, bool hot, bool underlined);
