// Opening a diary by its path and the Database drop-down of known diaries.

#include "database/DatabaseMessages.h"
#include "database/Databases.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/ProgramDir.h"
#include "shell/Localization_functions.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>

namespace {

// Shared by OpenDatabaseFile and CheckOtherWindowsClosed; the placeholder is filled after the
// lookup, so a translated text must keep its "%s" to show the program's name.
void showCloseWindowsWarning()
{
    vcl::MessageBox::show(GetMessageString(QStringLiteral("Application message8"),
                                           QStringLiteral("Before continuing, please close all %s windows except the "
                                                          "main window."))
                              .replace(QStringLiteral("%s"), QStringLiteral("Quillora")),
                          vcl::MsgIcon::Warning);
}

} // namespace

// Drops folders from the front until the text fits in `width` pixels. "/home/x/docs/a.qlrn" is
// tried as "/.../x/docs/a.qlrn", "/.../docs/a.qlrn", "/.../a.qlrn" and ".../a.qlrn"; if even that
// is too wide, its right end is elided.
QString MinimizePath(const QString &path, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    QString separator = QStringLiteral("/");
    // A backslash counts as the separator only in a path without any forward slash, so a mixed
    // path is split at "/" alone.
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

void TDatabasesDM::OpenDatabaseFile(const QString &path)
{
    // Emitted before any check, so listeners also receive an empty path or one that is turned down
    // below.
    Q_EMIT databaseFileRequested(path);
    if (path.isEmpty())
        return;
    QString file = path;
    if (!file.contains(QLatin1Char('/')))
        file = vcl::ProgramPath(file);
    // Both conditions fail without a message; the extension is compared without regard to case, so
    // "A.QLRN" passes.
    if (!QFileInfo(file).isFile() || !file.toLower().endsWith(QLatin1String(".qlrn")))
        return;
    TDatabaseObject *known = nullptr;
    for (TDatabaseObject *db : std::as_const(DatabaseList))
        if (db->Protocol == QLatin1String("Local") && db->Server.isEmpty() && db->Database == file) {
            known = db;
            break;
        }
    // Choosing the diary that is already open does nothing, which spares a reconnect and the
    // warnings below.
    if (known && connection.diary.isConnected() && IsActiveDatabase(known))
        return;
    if (vcl::MessageShowing) {
        showCloseWindowsWarning();
        return;
    }
    if (!CheckOtherWindowsClosed())
        return;
    if (!known) {
        // DatabaseList takes ownership of the new entry, and ClearDatabaseList deletes it.
        known = new TDatabaseObject;
        known->Protocol = QStringLiteral("Local");
        known->Database = file;
        DatabaseList.append(known);
    }
    OpenDatabase(known, true, true, true);
}

bool TDatabasesDM::CheckOtherWindowsClosed()
{
    // Without a host there are no other windows to look for, which counts as all closed.
    if (!Host || !Host->RaiseFindAndAttachmentsWindows())
        return true;
    // The flag is up while the warning shows, so an OpenDatabaseFile call arriving meanwhile stops
    // at its own MessageShowing test. The former value is put back rather than false, because an
    // outer message may still be up.
    const bool wasShowing = vcl::MessageShowing;
    vcl::MessageShowing = true;
    showCloseWindowsWarning();
    vcl::MessageShowing = wasShowing;
    return false;
}

QString TDatabasesDM::FormatDatabaseMenuCaption(const QString &server, const QString &path, const QFontMetrics &metrics,
                                                int width)
{
    const QString prefix = server.isEmpty() ? QString() : server + QLatin1Char(':');
    // The prefix is never shortened; the path gets only the width that the prefix leaves.
    return prefix + MinimizePath(path, metrics, width - metrics.horizontalAdvance(prefix));
}

void TDatabasesDM::FillDatabaseMenu(QMenu *menu, const std::function<void(int index)> &open)
{
    if (!menu)
        return;
    menu->clear();
    // QMenu::clear() deletes the actions but not the group, which is a separate child of the menu;
    // without this line each refill would leave one more behind.
    qDeleteAll(menu->findChildren<QActionGroup *>(Qt::FindDirectChildrenOnly));
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    const QFontMetrics metrics(menu->font());
    for (int index = 0; index < DatabaseList.size(); ++index) {
        const TDatabaseObject &db = *DatabaseList.at(index);
        const bool server = IsServerProtocol(db.Protocol);
        // A local diary whose file is gone is skipped. A server diary is listed unchecked, since
        // its path lies on the server's file system.
        if (!server && !(db.isLocal() && QFileInfo(db.Database).isFile()))
            continue;
        auto *item = menu->addAction(server ? FormatDatabaseMenuCaption(db.Server, db.Database, metrics, 250)
                                            : MinimizePath(db.Database, metrics, 250));
        item->setToolTip(db.Database);
        item->setStatusTip(db.Database);
        // This is the position in DatabaseList, not in the menu: skipped entries make the two
        // differ. It goes stale when the list changes, until the menu is filled again.
        item->setData(index);
        item->setProperty("imageIndex", server ? 104 : 103);
        item->setCheckable(true);
        item->setActionGroup(group);
        item->setChecked(connection.diary.isConnected() && IsActiveDatabase(&db));
        QObject::connect(item, &QAction::triggered, menu, [open, index] {
            if (open)
                open(index);
        });
    }
}
