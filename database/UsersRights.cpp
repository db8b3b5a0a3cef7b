// The rights of the current login, the commands they allow and the list of
// the diary's users.

#include "database/DatabaseUi.h"
#include "database/Databases.h"

#include <optional>

namespace {

enum class Visibility { Hidden, Shown, ShownFixed };

void setControl(TDatabaseHost &host, const char *name, std::optional<Visibility> visibility,
                std::optional<bool> enabled)
{
    QObject *control = host.FindControl(QLatin1String(name));
    if (!control)
        return;
    std::optional<bool> visible;
    std::optional<bool> customizable;
    if (visibility) {
        visible = *visibility != Visibility::Hidden;
        // The bar customisation leaves out what it may not remove.
        customizable = *visibility != Visibility::ShownFixed;
    }
    DatabaseUi().SetControlState(control, visible, customizable, enabled);
}

} // namespace

bool TDatabasesDM::LoadUserRights(const QString &loginName)
{
    if (!IsServerConnection && loginName == QLatin1String("SYSDBA")) {
        CanSeeAllUsersData = true;
        IsAdministrator = false;
        CanChangeData = true;
        CanChangeCategories = true;
        CurrentUserID = QStringLiteral("1");
        CurrentUserName = QStringLiteral("SYSDBA");
        return true;
    }
    try {
        fb::Statement query(FDTransactionRead,
                            QStringLiteral("Select ID, Name, Access_Level, Change_Data, Change_Categories, \"ACTIVE\" "
                                           "from Users where Lower(Name) = Lower(:Name)"));
        query.setParam(QStringLiteral("Name"), loginName);
        query.open();
        if (!query.next() || !query.value(5).toBool())
            return false;
        const int level = query.value(2).toInt();
        CurrentUserID = QString::number(query.value(0).toLongLong());
        CurrentUserName = query.value(1).toString();
        CanSeeAllUsersData = level == 1 || level == 2;
        IsAdministrator = level == 2;
        CanChangeData = query.value(3).toBool();
        CanChangeCategories = query.value(4).toBool();
        return true;
    } catch (const vcl::Exception &) {
        return false;
    }
}

void TDatabasesDM::ApplyUserRightsToUI()
{
    if (!Host)
        return;
    TDatabaseHost &host = *Host;
    const bool server = IsServerConnection;
    const Visibility serverOnly = server ? Visibility::Shown : Visibility::Hidden;
    setControl(host, "Label5", server ? Visibility::Hidden : Visibility::Shown, std::nullopt);
    setControl(host, "cxComboBox4", serverOnly, CanChangeData);
    setControl(host, "cxButton1", serverOnly, CanChangeData);
    setControl(host, "cxButton2", serverOnly, std::nullopt);

    setControl(host, "dxBarButtonUsersManagement", server && IsAdministrator ? Visibility::Shown : Visibility::Hidden,
               std::nullopt);
    setControl(host, "dxBarSubItemAccess", serverOnly, std::nullopt);
    for (const char *name : {"dxBarButtonPrivate", "dxBarButtonPublic", "dxBarButtonSelectedUsers"})
        setControl(host, name, server ? Visibility::ShownFixed : Visibility::Hidden, CanChangeData);
    setControl(host, "dxBarButtonInfo", serverOnly, std::nullopt);
    for (const char *name : {"dxBarButtonBackup", "dxBarButtonRestore", "dxBarButtonPasswordProtection",
                             "dxBarLargeButtonPasswordProtection"})
        setControl(host, name, std::nullopt, server ? IsAdministrator : true);

    static const char *const changeData[] = {
        "dxBarSubItemTemplates",        "dxBarButtonImport",
        "dxBarButtonSaveDropbox",       "dxBarButtonLoadDropbox",
        "dxBarButtonRemoveDropbox",     "dxBarButtonSaveGoogleDrive",
        "dxBarButtonLoadGoogleDrive",   "dxBarButtonRemoveGoogleDrive",
        "dxBarButtonSaveOneDrive",      "dxBarButtonLoadOneDrive",
        "dxBarButtonRemoveOneDrive",    "dxBarButtonNewFolder",
        "dxBarLargeButtonNewFolder",    "dxBarButtonRenameFolder",
        "dxBarLargeButtonRenameFolder", "dxBarButtonDeleteFolder",
        "dxBarLargeButtonDeleteFolder", "dxBarButtonEmptyDeleted",
        "dxBarSubItemChangeIcon",       "dxBarButtonNew",
        "dxBarLargeButtonNew",          "dxBarButtonRename",
        "dxBarLargeButtonRename",       "dxBarButtonDelete",
        "dxBarLargeButtonDelete",       "dxBarButtonCutRecord",
        "dxBarButtonCopyRecord",        "dxBarButtonPasteRecord",
        "dxBarButtonCategories",        "dxBarButtonAddToFavorites",
        "dxBarButtonOrganizeFavorites",
    };
    for (const char *name : changeData)
        setControl(host, name, std::nullopt, CanChangeData);
    host.SetDataReadOnly(!CanChangeData);
}

void TDatabasesDM::LoadUsersList()
{
    UsersList.clear();
    fb::Statement query(FDTransactionRead, QStringLiteral("Select ID, NAME, FULL_NAME from Users"));
    query.open();
    while (query.next()) {
        const QString fullName = query.value(2).toString();
        UsersList.append({fullName.isEmpty() ? query.value(1).toString() : fullName, query.value(0).toInt()});
    }
}

QString TDatabasesDM::GetUserDisplayName(int userID) const
{
    if (userID <= 0)
        return {};
    for (const auto &[name, id] : UsersList)
        if (id == userID)
            return name;
    return {};
}
