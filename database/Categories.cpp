// The categories of the open diary, kept in memory in display order, and
// the category filter of the diary tree.

#include "database/DatabaseMessages.h"
#include "database/Databases.h"

// Edits the Categories table and keeps the lists categories.ids and categories.records in step
// with it. The lists are parallel: one index means the same category in both. Rows are read
// through connection.readTransaction and written through connection.categoriesTransaction, which
// each writing method starts and then commits, or rolls back with a message when an exception
// comes. The lists change only after the commit, so a failed write leaves them as they were. The
// filter methods at the end tell the Host to redraw, if there is one.
void TDatabasesDM::LoadCategories()
{
    categories.load(connection.readTransaction);
}

// Only the table row goes: the lists and the filter keep the category until they are loaded or
// pruned.
bool TDatabasesDM::DeleteCategory(const QString &categoryID)
{
    try {
        connection.categoriesTransaction.start();
        fb::Statement command(connection.categoriesTransaction,
                              QStringLiteral("DELETE from Categories where ID = :ID"));
        command.setParam(QStringLiteral("ID"), categoryID.toLongLong());
        command.execute();
        connection.categoriesTransaction.commit();
        return true;
    } catch (const vcl::Exception &) {
        // The rollback comes first, so that the transaction is not open while the message is
        // shown.
        connection.categoriesTransaction.rollback();
        ShowDatabaseMessage(BlockedDeleteKey, BlockedDeleteText, vcl::MsgIcon::Warning);
        return false;
    }
}

// Exchanges the R_No of two rows and touches no other: with 3 and 7 they end as 7 and 3. The two
// need not be neighbours.
bool TDatabasesDM::MoveCategory(const QString &categoryID, const QString &otherID)
{
    struct Row
    {
        QString name;
        qint64 color = 0;
        QVariant rNo;
    };
    auto read = [this](const QString &id) -> std::optional<Row> {
        fb::Statement query(connection.readTransaction,
                            QStringLiteral("Select Name, Color, R_No from Categories where ID = :ID"));
        query.setParam(QStringLiteral("ID"), id.toLongLong());
        query.open();
        if (!query.next())
            return std::nullopt;
        // The color is narrowed to a signed 32-bit number: a stored 4294967295 is read as -1.
        return Row{query.value(0).toString(), qint32(query.value(1).toLongLong()), query.value(2)};
    };
    const std::optional<Row> first = read(categoryID);
    const std::optional<Row> second = first ? read(otherID) : std::nullopt;
    // One of them is gone: nothing to exchange; the next load shows the table as it is.
    if (!first || !second)
        return false;
    // Both updates share one transaction, so two rows never end up committed with the same R_No
    // because the second update failed.
    try {
        connection.categoriesTransaction.start();
        fb::Statement command(connection.categoriesTransaction,
                              QStringLiteral("UPDATE Categories SET R_No = :R_No where ID = :ID"));
        command.setParam(QStringLiteral("R_No"), second->rNo);
        command.setParam(QStringLiteral("ID"), categoryID.toLongLong());
        command.execute();
        command.clearParams();
        command.setParam(QStringLiteral("R_No"), first->rNo);
        command.setParam(QStringLiteral("ID"), otherID.toLongLong());
        command.execute();
        connection.categoriesTransaction.commit();
    } catch (const vcl::Exception &) {
        connection.categoriesTransaction.rollback();
        ShowDatabaseMessage(BlockedSaveKey, BlockedSaveText, vcl::MsgIcon::Warning);
        return false;
    }
    // Both positions are looked up before either is written; after the first write otherID would
    // stand in the list twice. Ids 5, 8 become 8, 5.
    const qsizetype a = categories.ids.indexOf(categoryID);
    const qsizetype b = categories.ids.indexOf(otherID);
    if (a >= 0) {
        categories.ids[a] = otherID;
        categories.records[a] = {second->name, second->color};
    }
    if (b >= 0) {
        categories.ids[b] = categoryID;
        categories.records[b] = {first->name, first->color};
    }
    return true;
}

// Returns the ID of the saved row, or 0 when the save failed. A categoryID of 0 or less adds a new
// category.
int TDatabasesDM::SaveCategory(int categoryID, const QString &name, qint64 color)
{
    try {
        if (categoryID > 0) {
            fb::Statement count(connection.readTransaction,
                                QStringLiteral("Select COUNT(*) from Categories where ID = :ID"));
            count.setParam(QStringLiteral("ID"), categoryID);
            count.open();
            // Another user deleted it meanwhile: the edit becomes a new category.
            if (!count.next() || count.value(0).toLongLong() == 0)
                categoryID = 0;
        }
        // Tested again because the check above may have set categoryID to 0.
        if (categoryID > 0) {
            connection.categoriesTransaction.start();
            fb::Statement command(connection.categoriesTransaction,
                                  QStringLiteral("UPDATE Categories SET Name = :Name, Color = :Color where ID = :ID"));
            command.setParam(QStringLiteral("Name"), name);
            command.setParam(QStringLiteral("Color"), color);
            command.setParam(QStringLiteral("ID"), categoryID);
            command.execute();
            connection.categoriesTransaction.commit();
            const qsizetype index = categories.ids.indexOf(QString::number(categoryID));
            if (index >= 0)
                categories.records[index] = {name, color};
            return categoryID;
        }
        // In an empty table MAX is null and counts as 0, so the first category gets R_No 1.
        const int highest
            = FirstValue(connection.readTransaction, QStringLiteral("Select MAX(R_No) from Categories")).toInt();
        connection.categoriesTransaction.start();
        fb::Statement command(connection.categoriesTransaction,
                              QStringLiteral("INSERT into Categories (ID, Name, Color, R_No) VALUES (NEXT VALUE FOR "
                                             "G_Categories_ID, :Name, :Color, :R_No) RETURNING ID"));
        command.setParam(QStringLiteral("Name"), name);
        command.setParam(QStringLiteral("Color"), color);
        command.setParam(QStringLiteral("R_No"), highest + 1);
        command.execute();
        const int id = command.value(0).toInt();
        connection.categoriesTransaction.commit();
        // Appending matches the table's order, as the new row has the highest R_No.
        categories.ids.append(QString::number(id));
        categories.records.append({name, color});
        return id;
    } catch (const vcl::Exception &) {
        connection.categoriesTransaction.rollback();
        ShowDatabaseMessage(BlockedSaveKey, BlockedSaveText, vcl::MsgIcon::Warning);
        return 0;
    }
}

void TDatabasesDM::RedrawEntryCategories()
{
    if (Host)
        Host->PaintEntryCategories();
}

void TDatabasesDM::ClearCategoryFilter()
{
    categories.filter.clear();
    if (Host) {
        Host->SetFilterByCategoryDown(false);
        Host->ReloadDiaryTree();
    }
}

void TDatabasesDM::PruneCategoryFilter(fb::Transaction *read)
{
    Q_UNUSED(read);
    // The filter is pruned even without a Host; the tree reloads only if pruneFilter returns true.
    if (categories.pruneFilter() && Host)
        Host->ReloadDiaryTree();
}
