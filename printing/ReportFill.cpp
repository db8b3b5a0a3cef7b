/*
 * Opens a report window around a finished document, one window at a time. FillReportWindow asks
 * ReportWindowBusy first, then loads the document into the new window's editor, clears the
 * modified flag and refreshes the Save command and status text. A modeless call returns the
 * window; a modal one waits for its destruction and returns null.
 */
#include "printing/ReportFill.h"

#include "editor/RichTextActions.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "printing/PrintPreviewForm.h"
#include "printing/ReportSave.h"
#include "shell/Localization_functions.h"

#include <QEventLoop>

bool ReportWindowBusy()
{
    if (!PrintPreviewFrm1)
        return false;
    {
        const vcl::PlainMessageShowing showing;
        vcl::MessageBox::show(GetMessageString(QStringLiteral("Application message1"),
                                               QStringLiteral("Please close the print preview window.")),
                              vcl::MsgIcon::Warning);
    }
    // Clears just the minimized bit, so a window that was maximized as well stays maximized.
    PrintPreviewFrm1->setWindowState(PrintPreviewFrm1->windowState() & ~Qt::WindowMinimized);
    return true;
}

TPrintPreviewFrm1 *FillReportWindow(const richtext::RichDocument &document, const QStringList &captions,
                                    ReportShowing showing)
{
    if (ReportWindowBusy())
        return nullptr;
    auto *window = new TPrintPreviewFrm1;
    window->ReportCaptions = captions;
    richtext::RichEditor *editor = window->GetInnerEditor();
    // With an empty document in place the editor's own styles count as unused and can be dropped
    // before the report brings its styles.
    editor->setRichDocument(richtext::RichDocument());
    editor->deleteUnusedStyles();
    editor->setRichDocument(document);
    editor->setModified(false);
    window->SetStatusText(RichTextActionsDM ? RichTextActionsDM->ReadyStatusText : QStringLiteral("Ready"));
    rvActionPPSave1Update();
    if (showing == ReportShowing::Modeless) {
        window->show();
        return window;
    }
    // Shown modally: the caller goes on when the window has closed.
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // The loop waits for destruction, not for hiding; afterwards the pointer is dead, hence the
    // null result.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    loop.exec();
    return nullptr;
}
