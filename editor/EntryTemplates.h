#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QMenu;
namespace richtext {
class RichDocument;
}

// Entry templates: the files <name>.rtf and <name>.rvf (the native document
// stream) in the folder "Templates" beside the program. A name kept in both
// formats is one template, and its RTF file is the one used.

[[nodiscard]] QString TemplatesFolder();

// A name that stays inside the templates folder: not empty, and holding no
// "..", "/" or "\".
[[nodiscard]] bool IsPlainTemplateName(const QString &name);
// What the user is told when a name is refused.
[[nodiscard]] QString TemplateNameRefusedText();

// The template names, the RTF files first, sorted without regard to case with
// one entry per name (the first one listed stays). A null list does nothing.
void FillTemplatesList(QStringList *list);
[[nodiscard]] QStringList TemplateNames();

// The file a template is used from: <name>.rtf, else <name>.rvf; empty when
// neither exists or the name is refused.
[[nodiscard]] QString TemplateFile(const QString &name);
[[nodiscard]] bool TemplateExists(const QString &name);
// Deletes the file TemplateFile() gives, so a template kept in both formats
// stays listed (as its .rvf) after one deletion. False when nothing went.
bool DeleteTemplateFile(const QString &name);
// Stores the document as <name>.rvf, replacing what the template held in
// either format only once the new file is complete. False with the reason in
// error when it could not be written or the name is refused; the old files
// stay then.
bool SaveTemplateFile(const QString &name, const richtext::RichDocument &document, QString *error = nullptr);

// Rebuilds a template submenu: one item per name, in list order, captioned
// with the name; a click hands the name to click.
void FillTemplatesMenus(QMenu *subItem, const std::function<void(const QString &name)> &click);
