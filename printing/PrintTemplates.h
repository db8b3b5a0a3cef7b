#pragma once

// The folder printing/: the template placeholders without widgets
// (printing_templates), the templates file and editor (printing) with the
// ribbon and ruler that the template editor and the report window build
// alike (EditorWindowParts), and the report window, page preview and page
// setup (printing_ui).

#include <QString>

namespace jet {
class TemplateStore;
}

// The print-templates file beside the program, "Templates/PrintTemplates.prt",
// and the copy it is compacted through.
[[nodiscard]] QString PrintTemplatesPath();
[[nodiscard]] QString PrintTemplatesTmpPath();

// The program's connection to the templates file; open only between a
// successful OpenPrintTemplates() and the next CompactPrintTemplates().
[[nodiscard]] jet::TemplateStore &PrintTemplatesStore();

// Opens the file exclusively; a missing, damaged or held file (another copy
// of the program prints) is shown in the error box and gives false.
bool OpenPrintTemplates();
// Closes the file and compacts it; a failure leaves the file as it was and
// is not shown.
void CompactPrintTemplates();

// The application's error box for an error of the templates file.
void ShowPrintTemplatesError(const QString &message);
