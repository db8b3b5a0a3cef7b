/*
 * Keeps the program's one connection to the print-templates file and runs its life cycle.
 * OpenPrintTemplates comes first, callers then read and write rows through the shared store, and
 * CompactPrintTemplates ends the use by closing and compacting. Errors of the store go through one
 * function, which falls back to a plain message box when there is no application object.
 */
#include "printing/PrintTemplates.h"

#include "platform/jet/TemplateStore.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/ProgramDir.h"

QString PrintTemplatesPath()
{
    return vcl::ProgramPath(QStringLiteral("Templates/PrintTemplates.prt"));
}

QString PrintTemplatesTmpPath()
{
    return vcl::ProgramPath(QStringLiteral("Templates/PrintTemplates.tmp"));
}

jet::TemplateStore &PrintTemplatesStore()
{
    static jet::TemplateStore store;
    return store;
}

void ShowPrintTemplatesError(const QString &message)
{
    if (vcl::TApplication *application = vcl::Application())
        application->handleException(nullptr, message);
    else
        vcl::MessageBox::show(message, vcl::MsgIcon::Error);
}

bool OpenPrintTemplates()
{
    jet::TemplateStore &store = PrintTemplatesStore();
    // Closing first lets a repeated call start from a closed store.
    store.close();
    try {
        store.open(PrintTemplatesPath());
    } catch (const jet::StoreError &error) {
        ShowPrintTemplatesError(error.message());
        return false;
    }
    return store.isOpen();
}

void CompactPrintTemplates()
{
    jet::TemplateStore &store = PrintTemplatesStore();
    if (store.isOpen())
        jet::CompactAndClose(store, PrintTemplatesTmpPath());
}
