/*
 * Builds the templates menu of the main window, translates it and carries out its commands.
 * CreateTemplatesMenu() gives the save action and the two submenus object names, and
 * TranslateTemplateCommands() finds them again by those names, so both places must change
 * together. The submenus fill themselves when opened and pass the chosen template name to the load
 * or delete function.
 */
#include "mainwindow/TemplateCommands.h"

#include "editor/EntryTemplates.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/SaveTemplateForm.h"
#include "platform/vcl/MessageBox.h"
#include "records/OpenEntry.h"
#include "shell/Localization_functions.h"

#include <QAction>
#include <QMenu>

namespace {

const QString TemplatesSection = QStringLiteral("Templates");

// Null until CreateTemplatesMenu() has run, so callers test the result.
QAction *saveTemplateButton(const TMainFrm &window)
{
    return window.findChild<QAction *>(QStringLiteral("dxBarButtonSaveTemplate"));
}

QMenu *subItem(const TMainFrm &window, const char *name)
{
    return window.findChild<QMenu *>(QLatin1String(name));
}

} // namespace

QMenu *CreateTemplatesMenu(TMainFrm &window)
{
    // The window owns the menus and the action: neither addMenu() nor setMenu() takes ownership.
    auto *templates = new QMenu(QStringLiteral("Templates"), &window);
    templates->setObjectName(QStringLiteral("dxBarSubItemTemplatesMenu"));
    auto *save = new QAction(QStringLiteral("Save As Template..."), &window);
    save->setObjectName(QStringLiteral("dxBarButtonSaveTemplate"));
    auto *load = new QMenu(QStringLiteral("Add From Template"), &window);
    load->setObjectName(QStringLiteral("dxBarSubItemLoadTemplate"));
    auto *remove = new QMenu(QStringLiteral("Delete Template"), &window);
    remove->setObjectName(QStringLiteral("dxBarSubItemDeleteTemplate"));
    templates->addAction(save);
    templates->addMenu(load);
    templates->addMenu(remove);

    QObject::connect(save, &QAction::triggered, &window, [&window] { dxBarButtonSaveTemplateClick(window); });
    // Filled each time it is about to show, so templates saved or deleted meanwhile are taken into
    // account.
    QObject::connect(load, &QMenu::aboutToShow, &window, [load] { FillTemplatesMenus(load, LoadTemplateItemClick); });
    QObject::connect(remove, &QMenu::aboutToShow, &window,
                     [remove] { FillTemplatesMenus(remove, DeleteTemplateItemClick); });
    // The window may have no such command; the menu is still built and returned.
    if (QAction *command = window.Command(QStringLiteral("dxBarSubItemTemplates"))) {
        command->setMenu(templates);
        command->setToolTip(command->text());
    }
    return templates;
}

void TranslateTemplateCommands(TMainFrm &window)
{
    if (QAction *command = window.Command(QStringLiteral("dxBarSubItemTemplates"))) {
        command->setText(GetLanguageCaption(TemplatesSection, QStringLiteral("Templates")));
        command->setToolTip(command->text());
    }
    // The caption is stored without dots; the ellipsis marking a command that opens a dialog is
    // added here.
    if (QAction *save = saveTemplateButton(window))
        save->setText(AddEllipsis(GetLanguageCaption(TemplatesSection, QStringLiteral("Save as Template"))));
    if (QMenu *load = subItem(window, "dxBarSubItemLoadTemplate"))
        load->setTitle(GetLanguageCaption(TemplatesSection, QStringLiteral("Add from Template")));
    if (QMenu *remove = subItem(window, "dxBarSubItemDeleteTemplate"))
        remove->setTitle(GetLanguageCaption(TemplatesSection, QStringLiteral("Delete Template")));
}

void dxBarButtonSaveTemplateClick(TMainFrm &window)
{
    ShowSaveTemplateDialog(window.entryEditor, &window);
}

void LoadTemplateItemClick(const QString &name)
{
    InsertTemplateFile(name);
}

void DeleteTemplateItemClick(const QString &name)
{
    // Applies the same name rule as the save dialog, so a name that dialog would refuse is not
    // deleted from here either.
    if (!IsPlainTemplateName(name)) {
        vcl::MessageBox::show(TemplateNameRefusedText(), vcl::MsgIcon::Warning);
        return;
    }
    DeleteTemplateFile(name);
}
