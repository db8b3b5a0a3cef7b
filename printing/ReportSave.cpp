/*
 * Saves, paginates, previews and prints the report held by the window in PrintPreviewFrm1. Save As
 * stores a name and a format in that window and hands over to Save, which writes through
 * WriteReportFile; Save in turn calls Save As while the window has no file name. Preview and
 * printing share one print component and one printer, and FormatReportPages loads the setup and
 * the current document into them beforehand. InstallReportCommands ties these functions to the
 * action names of the editing module.
 */
#include "printing/ReportSave.h"

#include "editor/RichTextActions.h"
#include "platform/richtext/Error.h"
#include "platform/richtext/Html.h"
#include "platform/richtext/PlainText.h"
#include "platform/richtext/RichEditor.h"
#include "platform/richtext/RichPrint.h"
#include "platform/richtext/Rtf.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "printing/PagePreviewForm.h"
#include "printing/PageSetupForm.h"
#include "printing/PrintPreviewForm.h"
#include "printing/ReportFill.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QScreen>

#include <algorithm>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ReportSave", text);
}

// QSaveFile writes to a temporary file that replaces the target at commit, so a failed open, a
// short write or a failed commit leaves an existing file as it was.
void writeBytes(const QString &filePath, const QByteArray &bytes)
{
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw richtext::FormatError(
            tr("The file %1 cannot be written: %2").arg(QDir::toNativeSeparators(filePath), file.errorString()));
}

// For "june.v2.htm" the complete base name is "june.v2": it becomes the HTML title, and the
// pictures go to "june.v2.images" beside the file. That folder is made before the document is
// written, whether or not there are pictures, and an existing one is used again.
void writeHtml(const richtext::RichDocument &document, const QString &filePath)
{
    const QFileInfo info(filePath);
    const QString folder = info.absolutePath();
    const QString pictureFolder = QDir(folder).filePath(info.completeBaseName() + QStringLiteral(".images"));
    // mkdir creates a single level below the report's folder; if that parent is missing it fails
    // and the error is thrown before the HTML file is begun.
    if (!QFileInfo(pictureFolder).isDir() && !QDir(folder).mkdir(QFileInfo(pictureFolder).fileName()))
        throw richtext::FormatError(
            tr("The folder %1 cannot be created.").arg(QDir::toNativeSeparators(pictureFolder)));
    richtext::HtmlWriteOptions options;
    options.title = info.completeBaseName();
    options.pictureFolder = pictureFolder;
    options.picturePrefix = QStringLiteral("img");
    options.pictureSizes = true;
    richtext::Html::save(document, filePath, options);
}

void showError(const QString &message)
{
    const vcl::GuardedMessageShowing showing;
    vcl::MessageBox::show(message, vcl::MsgIcon::Error);
}

// The member pointer picks which of the module's texts to read; the English literal stands in
// while there is no module.
QString moduleText(QString TRichTextActionsDM::*member, const char *english)
{
    return RichTextActionsDM ? RichTextActionsDM->*member : QString::fromLatin1(english);
}

} // namespace

QString ReportExtension(int filterIndex)
{
    switch (filterIndex) {
    case 1:
        return QStringLiteral(".rtf");
    case 2:
        return QStringLiteral(".htm");
    // Filters 3 and 4 share this branch, and an index of 0, from a filter that was not found, ends
    // here too.
    default:
        return QStringLiteral(".txt");
    }
}

QString FixReportExtension(const QString &fileName, int filterIndex)
{
    if (fileName.isEmpty())
        return fileName;
    const QString wanted = ReportExtension(filterIndex);
    const qsizetype slash = qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot counts as the start of an extension when it comes after the last slash. In
    // "/my.dir/report" the dot is at 3 and the slash at 7, so ".rtf" is appended to the whole
    // name; "notes.2.txt" with filter 1 becomes "notes.2.rtf".
    const qsizetype stem = dot > slash ? dot : fileName.size();
    if (fileName.mid(stem) == wanted)
        return fileName;
    return fileName.left(stem) + wanted;
}

void WriteReportFile(const richtext::RichDocument &document, const QString &filePath, int format)
{
    // The format numbers are the positions in the save dialog's filter list plus one, so the two
    // have to be changed together. Another number throws before a file is touched.
    switch (format) {
    case 1:
        writeBytes(filePath, richtext::Rtf::write(document));
        break;
    case 2:
        writeHtml(document, filePath);
        break;
    case 3:
        writeBytes(filePath, richtext::PlainText::write(document, richtext::TextEncoding::Ansi, 80));
        break;
    case 4:
        writeBytes(filePath, richtext::PlainText::write(document, richtext::TextEncoding::Utf16, 80));
        break;
    default:
        throw richtext::FormatError(tr("Unknown report format %1.").arg(format));
    }
}

QFileDialog *RVSaveDialog()
{
    // Becomes null by itself when the dialog is deleted, so a later call would build a new one
    // instead of using a dead pointer.
    static QPointer<QFileDialog> dialog;
    if (!dialog) {
        dialog = new QFileDialog;
        dialog->setObjectName(QStringLiteral("RVSaveDialog"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        // The order fixes the format number: Save As takes the position plus one and passes it to
        // ReportExtension and WriteReportFile.
        dialog->setNameFilters({QStringLiteral("RTF Files (*.rtf)"), QStringLiteral("HTML Files (*.htm)"),
                                QStringLiteral("Text Files (*.txt)"), QStringLiteral("Text Files - Unicode (*.txt)")});
        // The dialog has no parent that would delete it, so its deletion is tied to the end of the
        // application.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, dialog, &QObject::deleteLater);
    }
    return dialog;
}

void rvActionPPSave1Update()
{
    TPrintPreviewFrm1 *window = PrintPreviewFrm1;
    if (!window)
        return;
    const bool modified = window->GetInnerEditor()->isModified();
    // A report without a file can be saved even when unmodified; once it has one, Save is enabled
    // again after the next edit.
    if (RichTextActionsDM)
        if (QAction *save = RichTextActionsDM->Action(QStringLiteral("rvActionPPSave1")))
            save->setEnabled(window->ReportFileName.isEmpty() || modified);
    window->SetStatusText(modified ? moduleText(&TRichTextActionsDM::ModifiedStatusText, "Modified")
                                   : moduleText(&TRichTextActionsDM::ReadyStatusText, "Ready"));
}

bool rvActionPPSave1Execute()
{
    TPrintPreviewFrm1 *window = PrintPreviewFrm1;
    if (!window)
        return false;
    if (window->ReportFileName.isEmpty()) {
        // Save As calls this function again, but sets the file name first, so the second call goes
        // on to the writing below. A cancelled dialog leaves the name empty and the result is
        // false.
        rvActionPPSaveAs1Execute();
        // Save As returns nothing, so success is read from the window's state. The pointer
        // comparison must come first: the window may have been closed while the dialog was up, and
        // then it must not be dereferenced.
        return PrintPreviewFrm1 == window && !window->ReportFileName.isEmpty()
            && !window->GetInnerEditor()->isModified();
    }
    richtext::RichEditor *editor = window->GetInnerEditor();
    try {
        WriteReportFile(editor->richDocument(), window->ReportFileName, window->ReportFileFormat);
    } catch (const vcl::Exception &error) {
        // The modified flag, the file name and the format are left alone, so the next Save tries
        // the same file again.
        showError(error.message());
        rvActionPPSave1Update();
        return false;
    }
    editor->setModified(false);
    rvActionPPSave1Update();
    return true;
}

void rvActionPPSaveAs1Execute()
{
    TPrintPreviewFrm1 *window = PrintPreviewFrm1;
    if (!window)
        return;
    QFileDialog *dialog = RVSaveDialog();
    // The dialog is kept between calls, so the suggested name is reset here and does not carry
    // over from the previous report.
    dialog->selectFile(moduleText(&TRichTextActionsDM::UntitledText, "Untitled"));
    bool accepted = false;
    {
        const vcl::GuardedMessageShowing showing;
        accepted = dialog->exec() == QDialog::Accepted;
    }
    // The dialog runs its own event loop, during which the report window can close or be replaced;
    // the name must not go to a different report.
    if (!accepted || PrintPreviewFrm1 != window)
        return;
    // RTF stands at position 0 and gives 1; the Unicode text filter at position 3 gives 4.
    const int index = int(dialog->nameFilters().indexOf(dialog->selectedNameFilter())) + 1;
    // With nothing selected value(0) is an empty string, which FixReportExtension returns
    // unchanged, and the test below stops the save.
    const QString name = FixReportExtension(dialog->selectedFiles().value(0), index);
    if (name.isEmpty())
        return;
    // Both fields must be set before Save is called: it reads them, and an empty name would send
    // it back to this dialog.
    window->ReportFileName = name;
    window->ReportFileFormat = index;
    window->setWindowTitle(QFileInfo(name).fileName() + QStringLiteral(" - ")
                           + moduleText(&TRichTextActionsDM::PrintPreviewText, "Print Preview"));
    rvActionPPSave1Execute();
}

richtext::RichPrint &RVPrint1()
{
    static richtext::RichPrint print;
    return print;
}

QPrinter &ReportPrinter()
{
    // One printer for the whole run, built at the first call, by which time the application object
    // must exist. Paper and orientation chosen in one dialog therefore hold for the next preview
    // or print.
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

namespace {

richtext::PageBand moduleBand(bool header)
{
    // Without the module the band keeps its default values.
    richtext::PageBand band;
    if (!RichTextActionsDM)
        return band;
    const TRichTextActionsDM &dm = *RichTextActionsDM;
    band.text = header ? dm.HeaderText : dm.FooterText;
    band.font = (header ? dm.HeaderFont : dm.FooterFont).toQFont();
    band.alignment = header ? dm.HeaderAlignment : dm.FooterAlignment;
    band.onFirstPage = header ? dm.HeaderOnFirstPage : dm.FooterOnFirstPage;
    return band;
}

// The page setup of the printer's paper and the module's margins; the bands
// are painted by the page-paint handler from the module's settings.
void setUpReportPrint()
{
    richtext::RichPrint &print = RVPrint1();
    richtext::PageSetup setup;
    const QPageLayout paper = ReportPrinter().pageLayout();
    // An invalid page size is skipped and the setup keeps its default size; the orientation is
    // taken over in either case.
    if (paper.pageSize().isValid())
        setup.pageSize = paper.pageSize();
    setup.orientation = paper.orientation();
    if (RichTextActionsDM) {
        const TRichTextActionsDM::Margins &m = RichTextActionsDM->PageMargins;
        setup.marginsMm = QMarginsF(m.Left, m.Top, m.Right, m.Bottom);
    }
    print.setPageSetup(setup);
    print.setHeader({QString(), QFont(), QStringLiteral("Center"), true});
    print.setFooter({QString(), QFont(), QStringLiteral("Right"), true});
    // The handler reads the band texts and the page count when a page is painted, so it sees the
    // settings and pagination of that moment. Capturing the component by reference holds because
    // RVPrint1 is static.
    print.setPagePrepaint([&print](QPainter *painter, int page, const QRectF &, const QRectF &printArea) {
        richtext::RVPrint1PagePrepaint(painter, page, print.pageCount(), printArea, moduleBand(true),
                                       moduleBand(false));
    });
}

} // namespace

int FormatReportPages()
{
    if (!PrintPreviewFrm1)
        return 0;
    // The setup and the document go in before the count is asked for. Both are loaded on every
    // call, so edits, margins and paper changed since the last call take effect.
    setUpReportPrint();
    RVPrint1().setDocument(PrintPreviewFrm1->GetInnerEditor()->richDocument());
    return RVPrint1().pageCount();
}

void PrintReport(QPrinter *printer)
{
    // Pages are laid out for the paper of ReportPrinter(), not of the argument, so pass that
    // printer, as rvActionPrint1Execute does. Without a report window or pages no job is started.
    if (FormatReportPages() == 0)
        return;
    printer->setDocName(QStringLiteral("Quillora"));
    try {
        RVPrint1().print(printer);
    } catch (const vcl::Exception &error) {
        showError(error.message());
    }
}

void rvActionPrint1Execute()
{
    if (!PrintPreviewFrm1)
        return;
    const vcl::GuardedMessageShowing showing;
    QPrinter &printer = ReportPrinter();
    printer.setDocName(QStringLiteral("Quillora"));
    // The dialog works on the shared printer, so PrintReport paginates for the paper accepted
    // here.
    QPrintDialog dialog(&printer, PrintPreviewFrm1);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (dialog.exec() == QDialog::Accepted)
        PrintReport(&printer);
}

namespace {

// Over the report window: its left plus half the difference of the widths,
// likewise for the top.
void centreOverReport(QWidget *window)
{
    if (!PrintPreviewFrm1)
        return;
    const QRect report = PrintPreviewFrm1->frameGeometry();
    // A report at left 100 and 800 wide puts a 600 wide window at 100 + 200 / 2 = 200. A wider
    // window gives a negative half and starts left of the report.
    QPoint place(report.left() + (report.width() - window->width()) / 2,
                 report.top() + (report.height() - window->height()) / 2);
    // A window larger than the report stays on its screen, its top bar reachable.
    if (const QScreen *screen = PrintPreviewFrm1->screen()) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is left + width - 1, hence the + 1: on an area from 0 to 1919 a 600 wide
        // window goes no further than 1320. The outer max wins when the window is wider than the
        // area, so its left edge stays visible.
        place.setX(std::max(area.left(), std::min(place.x(), area.right() + 1 - window->width())));
        place.setY(std::max(area.top(), std::min(place.y(), area.bottom() + 1 - window->height())));
    }
    window->move(place);
}

} // namespace

void ActionPageSetup1Execute()
{
    // The result of new is not kept: the constructor is relied on to set PageSetupFrm, which is
    // read next.
    if (!PageSetupFrm)
        new TPageSetupFrm(PrintPreviewFrm1);
    TPageSetupFrm *dialog = PageSetupFrm;
    centreOverReport(dialog);
    dialog->headerOnFirstPageCheckBox->setVisible(true);
    dialog->footerOnFirstPageCheckBox->setVisible(true);
    {
        const vcl::GuardedMessageShowing showing;
        dialog->exec();
    }
    // An open page preview still shows the old layout, so it is paginated again before its pages,
    // zoom and label are refreshed. This runs whichever way the dialog was closed.
    if (PrintPreviewFrm2) {
        FormatReportPages();
        PrintPreviewFrm2->RefreshPages();
        PrintPreviewFrm2->ApplyZoomText();
        PrintPreviewFrm2->UpdatePageLabel();
    }
}

void ActionPrintPreview1Execute()
{
    if (!PrintPreviewFrm1)
        return;
    if (!PrintPreviewFrm2)
        new TPrintPreviewFrm2(PrintPreviewFrm1);
    TPrintPreviewFrm2 *preview = PrintPreviewFrm2;
    centreOverReport(preview);
    // The preview is filled from the print component, so pagination comes first; with no pages the
    // form is kept but not shown.
    if (FormatReportPages() == 0)
        return;
    const vcl::GuardedMessageShowing showing;
    preview->RefreshPages();
    preview->First();
    preview->exec();
}

void rvActionPrintDescription1Execute(const richtext::RichDocument &document)
{
    // Opens modeless and without captions; if a report window is already open, the user gets the
    // warning and the document is not shown.
    FillReportWindow(document);
}

void InstallReportCommands()
{
    if (!RichTextActionsDM)
        return;
    // The editor passed in is ignored here and in the next four commands, because they find the
    // report through PrintPreviewFrm1. The last command does use it, as the source of the
    // document.
    RichTextActionsDM->SetDialogOpener(QStringLiteral("rvActionPPSave1"),
                                       [](richtext::RichEditor *, QAction *) { rvActionPPSave1Execute(); });
    RichTextActionsDM->SetDialogOpener(QStringLiteral("rvActionPPSaveAs1"),
                                       [](richtext::RichEditor *, QAction *) { rvActionPPSaveAs1Execute(); });
    RichTextActionsDM->SetDialogOpener(QStringLiteral("ActionPageSetup1"),
                                       [](richtext::RichEditor *, QAction *) { ActionPageSetup1Execute(); });
    RichTextActionsDM->SetDialogOpener(QStringLiteral("ActionPrintPreview1"),
                                       [](richtext::RichEditor *, QAction *) { ActionPrintPreview1Execute(); });
    RichTextActionsDM->SetDialogOpener(QStringLiteral("rvActionPrint1"),
                                       [](richtext::RichEditor *, QAction *) { rvActionPrint1Execute(); });
    RichTextActionsDM->SetDialogOpener(
        QStringLiteral("rvActionPrintDescription1"),
        [](richtext::RichEditor *target, QAction *) { rvActionPrintDescription1Execute(target->richDocument()); });
}
