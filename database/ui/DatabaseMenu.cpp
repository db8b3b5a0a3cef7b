// The Database drop-down of known diaries.

#include "database/DatabaseMessages.h"
#include "database/Databases.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>

// The server prefix is kept whole and its width is taken from the room for the path: with 250
// pixels and a prefix of 60, the path gets 190.
QString TDatabasesDM::FormatDatabaseMenuCaption(const QString &server, const QString &path, const QFontMetrics &metrics,
                                                int width)
{
    const QString prefix = server.isEmpty() ? QString() : server + QLatin1Char(':');
    return prefix + MinimizePath(path, metrics, width - metrics.horizontalAdvance(prefix));
}

void TDatabasesDM::FillDatabaseMenu(QMenu *menu, const std::function<void(int index)> &open)
{
    if (!menu)
        return;
    menu->clear();
    // clear() removes the actions but not the group made by the previous call, which is a child of
    // the menu; without this, one more would pile up at each refill.
    qDeleteAll(menu->findChildren<QActionGroup *>(Qt::FindDirectChildrenOnly));
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    const QFontMetrics metrics(menu->font());
    for (int index = 0; index < DatabaseList.size(); ++index) {
        const TDatabaseObject &db = *DatabaseList.at(index);
        const bool server = IsServerProtocol(db.Protocol);
        // Local files missing from the disk are left out, while server entries are listed without
        // a test.
        if (!server && !(db.isLocal() && QFileInfo(db.Database).isFile()))
            continue;
        auto *item = menu->addAction(server ? FormatDatabaseMenuCaption(db.Server, db.Database, metrics, 250)
                                            : MinimizePath(db.Database, metrics, 250));
        item->setToolTip(db.Database);
        item->setStatusTip(db.Database);
        // This is the position in DatabaseList, not in the menu: if the second of three entries is
        // skipped, the items carry 0 and 2. The menu has to be refilled when the list changes.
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
