#pragma once

#include <QStringList>

namespace richtext {
class RichDocument;
}
class TPrintPreviewFrm1;

enum class ReportShowing { Modeless, Modal };

// True when a report window is open: then the warning "Please close the
// print preview window." has been shown and that window restored.
bool ReportWindowBusy();

// Fills a new report window with the document, which addresses its text by
// the report's style numbers (0 "Normal text", 1 "Heading", 2 "Subheading",
// 3 "Keywords"), and shows it unmodified, "Ready". captions: the report's
// title and field captions, kept by the window. Null, and nothing built,
// while a report window is open.
TPrintPreviewFrm1 *FillReportWindow(const richtext::RichDocument &document, const QStringList &captions = {},
                                    ReportShowing showing = ReportShowing::Modeless);
