#pragma once

#include <QString>

class QFileDialog;
class QPrinter;

namespace richtext {
class RichDocument;
class RichPrint;
} // namespace richtext

// The printing commands of the editing module. They act on the report
// window whatever editor has the focus, and do nothing without one.

// The extension that the Save As filter gives: ".rtf" for 1, ".htm" for 2,
// ".txt" for 3 and 4.
[[nodiscard]] QString ReportExtension(int filterIndex);
// The name with its extension replaced by the filter's one, unless it has
// exactly that extension already (letter case counts).
[[nodiscard]] QString FixReportExtension(const QString &fileName, int filterIndex);
// Writes the document in the format (1 RTF, 2 HTML with its pictures in
// "<name>.images", 3 ANSI text, 4 UTF-16 text). Throws richtext::FormatError
// when any part of it cannot be written.
void WriteReportFile(const richtext::RichDocument &document, const QString &filePath, int format);

// Save: Save As for a report without a file; otherwise writes the file and
// clears the modified flag. A failed write is shown and the report stays
// modified. True when the report was written.
bool rvActionPPSave1Execute();
// Save As: the save dialog; a confirmed name becomes the report's file and
// format, names the window, and is saved.
void rvActionPPSaveAs1Execute();
// Enables Save and writes the document's state into the status bars.
void rvActionPPSave1Update();
// The save dialog of Save As; it keeps its folder and filter for the run.
[[nodiscard]] QFileDialog *RVSaveDialog();

// The print component of the report: its page setup follows the editing
// module's margins and the printer's paper, its header and footer are those
// of the page setup.
[[nodiscard]] richtext::RichPrint &RVPrint1();
// The printer that Print, the page preview and Paper... share.
[[nodiscard]] QPrinter &ReportPrinter();
// Paginates the report window's document; returns the page count.
int FormatReportPages();
// Prints the report on the printer as it is set up; the job is "Quillora".
void PrintReport(QPrinter *printer);

void ActionPageSetup1Execute();
void ActionPrintPreview1Execute();
void rvActionPrint1Execute();
// Copies the editor's document into a new report window.
void rvActionPrintDescription1Execute(const richtext::RichDocument &document);

// Registers the printing commands with the editing module.
void InstallReportCommands();
