// Opening a diary by its path, and the shortened paths the prompts and the
// Database drop-down show.

#include "database/DatabaseList.h"
#include "database/DatabaseMessages.h"
#include "database/DatabaseUi.h"
#include "database/Databases.h"
#include "platform/vcl/ProgramDir.h"
#include "shell/Localization_functions.h"

#include <QFileInfo>
#include <QFontMetrics>

namespace {

// The text marks the program name with "%s", which QString::arg does not fill, hence the replace.
void showCloseWindowsWarning()
{
    DatabaseUi().ShowMessage(
        GetMessageString(QStringLiteral("Application message8"),
                         QStringLiteral("Before continuing, please close all %s windows except the "
                                        "main window."))
            .replace(QStringLiteral("%s"), QStringLiteral("Quillora")),
        vcl::MsgIcon::Warning, vcl::MsgButtons::Ok);
}

} // namespace

// Shortens a path to a pixel width by dropping folders behind the root, one at a time.
// "/home/ann/docs/diary.qlrn" is tried as "/.../ann/docs/diary.qlrn", "/.../docs/diary.qlrn" and
// "/.../diary.qlrn", then as ".../diary.qlrn", and at last the end of that is cut off.
QString MinimizePath(const QString &path, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    QString separator = QStringLiteral("/");
    // A backslash counts as the separator only when the path has no "/" at all, as in a Windows
    // path from a server entry.
    if (!path.contains(separator) && path.contains(QLatin1Char('\\')))
        separator = QStringLiteral("\\");
    QStringList parts = path.split(separator);
    const QString fileName = parts.takeLast();
    // The root ("" for "/", or a drive) stays; folders go from the front.
    const QString root = parts.isEmpty() ? QString() : parts.takeFirst();
    while (!parts.isEmpty()) {
        parts.removeFirst();
        QStringList shown{root, QStringLiteral("...")};
        shown += parts;
        shown.append(fileName);
        const QString candidate = shown.join(separator);
        if (metrics.horizontalAdvance(candidate) <= width)
            return candidate;
    }
    const QString bare = QStringLiteral("...") + separator + fileName;
    if (metrics.horizontalAdvance(bare) <= width)
        return bare;
    return metrics.elidedText(bare, Qt::ElideRight, width);
}

// Opens a diary file by path, adding it to the list when it is new. All refusals come before the
// list is touched, so a rejected file leaves no entry behind.
void TDatabasesDM::OpenDatabaseFile(const QString &path)
{
    // Emitted before any check, so listeners hear of empty and rejected paths too.
    Q_EMIT databaseFileRequested(path);
    if (path.isEmpty())
        return;
    QString file = path;
    // A bare file name is looked up in the program's folder, not in the current directory.
    if (!file.contains(QLatin1Char('/')))
        file = vcl::ProgramPath(file);
    const bool oldFormat = file.toLower().endsWith(QLatin1String(".qlrv"));
    if (!QFileInfo(file).isFile() || !(oldFormat || file.toLower().endsWith(QLatin1String(".qlrn"))))
        return;
    // The list is stored as text joined with "*", and a path containing one would be cut apart at
    // the next load.
    if (RefuseListSeparator(file))
        return;
    TDatabaseObject *known = nullptr;
    // The path must match exactly, case included, and the type must fit the format: none for
    // .qlrv, "Local" for .qlrn.
    for (TDatabaseObject *db : std::as_const(DatabaseList))
        if ((oldFormat ? db->Protocol.isEmpty() : db->Protocol == QLatin1String("Local")) && db->Server.isEmpty()
            && db->Database == file) {
            known = db;
            break;
        }
    // The diary is already open, so there is nothing to do.
    if (known && connection.diary.isConnected() && IsActiveDatabase(known))
        return;
    // A message box is still up, and switching diaries under it would change the data it belongs
    // to.
    if (DatabaseUi().MessageShowing()) {
        showCloseWindowsWarning();
        return;
    }
    if (!CheckOtherWindowsClosed())
        return;
    if (!known) {
        known = new TDatabaseObject;
        // An old-format file is listed without a type until it is converted.
        known->Protocol = oldFormat ? QString() : QStringLiteral("Local");
        known->Database = file;
        DatabaseList.append(known);
    }
    OpenDatabase(known, true, true, true);
}

// True when the switch may go on. Without a main window there is nothing to close.
bool TDatabasesDM::CheckOtherWindowsClosed()
{
    if (!Host || !Host->RaiseFindAndAttachmentsWindows())
        return true;
    // The box raises MessageShowing itself while it is up.
    showCloseWindowsWarning();
    return false;
}
