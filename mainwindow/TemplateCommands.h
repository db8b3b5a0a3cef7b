#pragma once

#include <QString>

class QMenu;
class TMainFrm;

// The main window's "Templates" submenu: "Save As Template...", and "Add From
// Template" and "Delete Template", whose items are read from the templates
// folder every time they open. Returns the submenu, which the command
// dxBarSubItemTemplates carries.
QMenu *CreateTemplatesMenu(TMainFrm &window);
void TranslateTemplateCommands(TMainFrm &window);

void dxBarButtonSaveTemplateClick(TMainFrm &window);
// An item of "Add From Template": the template inserted at the entry editor's caret.
void LoadTemplateItemClick(const QString &name);
// An item of "Delete Template": one file of the template deleted, no question asked.
void DeleteTemplateItemClick(const QString &name);
