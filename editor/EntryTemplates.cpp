/*
 * Keeps entry templates as files in one folder and offers them by name in lists and menus. Lookup,
 * test and deletion all go through TemplateFile, so they agree on which of two formats a name
 * stands for. Saving writes the native format and then removes an RTF file of the same name. The
 * folder is read afresh on each call, as no list is kept between calls.
 */
#include "editor/EntryTemplates.h"

#include "platform/richtext/NativeStream.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/ProgramDir.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSaveFile>

#include <algorithm>

namespace {

const QString RtfExtension = QStringLiteral(".rtf");
const QString NativeExtension = QStringLiteral(".rvf");

// The name is not checked here; callers must have passed it through IsPlainTemplateName first.
QString templatePath(const QString &name, const QString &extension)
{
    return TemplatesFolder() + QLatin1Char('/') + name + extension;
}

} // namespace

QString TemplatesFolder()
{
    return vcl::ProgramPath(QStringLiteral("Templates"));
}

// "Letter 1.2" is accepted, but "a..b" is refused even without a separator. A null character is
// refused too, since it could cut the path short in system calls.
bool IsPlainTemplateName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1String("..")) && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString TemplateNameRefusedText()
{
    return QStringLiteral("A template name cannot hold \"..\", \"/\" or \"\\\". Please choose another name.");
}

void FillTemplatesList(QStringList *list)
{
    if (!list)
        return;
    list->clear();
    const QDir folder(TemplatesFolder());
    // RTF files come first, so with "Letter.rtf" and "letter.rvf" the list keeps "Letter". Only
    // the last suffix is cut off: "Letter.v2.rtf" is listed as "Letter.v2".
    for (const QString &pattern : {QStringLiteral("*.rtf"), QStringLiteral("*.rvf")}) {
        const QFileInfoList files
            = folder.entryInfoList({pattern}, QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive);
        for (const QFileInfo &file : files) {
            const QString name = file.completeBaseName();
            // A file the save dialog would refuse to name is no template.
            if (!IsPlainTemplateName(name) || list->contains(name, Qt::CaseInsensitive))
                continue;
            list->append(name);
        }
    }
    std::stable_sort(list->begin(), list->end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

QStringList TemplateNames()
{
    QStringList names;
    FillTemplatesList(&names);
    return names;
}

QString TemplateFile(const QString &name)
{
    if (!IsPlainTemplateName(name))
        return {};
    // The order of the extensions gives RTF its precedence. A folder that happens to bear the name
    // is skipped by isFile().
    for (const QString &extension : {RtfExtension, NativeExtension}) {
        const QString path = templatePath(name, extension);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

bool TemplateExists(const QString &name)
{
    return !TemplateFile(name).isEmpty();
}

bool DeleteTemplateFile(const QString &name)
{
    const QString path = TemplateFile(name);
    return !path.isEmpty() && QFile::remove(path);
}

bool SaveTemplateFile(const QString &name, const richtext::RichDocument &document, QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!IsPlainTemplateName(name))
        return fail(TemplateNameRefusedText());
    if (!QDir().mkpath(TemplatesFolder()))
        return fail(
            QStringLiteral("The folder %1 cannot be created.").arg(QDir::toNativeSeparators(TemplatesFolder())));
    QByteArray bytes;
    // The whole document is turned into bytes before any file is opened, so a failure here leaves
    // the stored template untouched.
    try {
        bytes = richtext::NativeStream::save(document);
    } catch (const vcl::Exception &failure) {
        return fail(failure.message());
    }
    // QSaveFile writes to a temporary file and puts it in place only on commit(), so a short write
    // or a full disk leaves the previous .rvf as it was.
    QSaveFile file(templatePath(name, NativeExtension));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return fail(file.errorString());
    // The new template is complete: an RTF file of the same name would win over it.
    const QString rtf = templatePath(name, RtfExtension);
    if (QFileInfo::exists(rtf) && !QFile::remove(rtf))
        return fail(QStringLiteral("The old file %1 cannot be removed.").arg(QDir::toNativeSeparators(rtf)));
    return true;
}

void FillTemplatesMenus(QMenu *subItem, const std::function<void(const QString &name)> &click)
{
    if (!subItem)
        return;
    // Clearing also deletes the old items, which the menu owns, and their click connections with
    // them.
    subItem->clear();
    for (const QString &name : TemplateNames()) {
        QAction *item = subItem->addAction(name);
        // A caption shows "&" as an accelerator mark unless it is doubled.
        item->setText(QString(name).replace(QLatin1Char('&'), QLatin1String("&&")));
        // The name is captured as it is, not read back from the caption: "Q&A" is captioned
        // "Q&&A", yet the click hands over "Q&A".
        QObject::connect(item, &QAction::triggered, subItem, [click, name] {
            if (click)
                click(name);
        });
    }
}
