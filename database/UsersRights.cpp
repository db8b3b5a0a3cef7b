// The rights of the current login, the commands they allow and the list of
// the diary's users.

#include "database/DatabaseUi.h"
#include "database/Databases.h"

#include <optional>

namespace {

// Goes to SetControlState as the pair visible and customizable: Hidden gives false and true, Shown
// gives true and true, ShownFixed gives true and false.
enum class Visibility { Hidden, Shown, ShownFixed };

// Finds one control by name and hands on its state. An empty optional stays empty on the way, so
// the call states nothing about that side. A name the host does not have is skipped without an
// error, so a misspelt one goes unnoticed.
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

// The local SYSDBA gets administrator rights without a query. Other logins, and SYSDBA on a
// server, take their rights from the user row, and the result of that read is returned. The
// comparison is case-sensitive: "sysdba" on a local diary goes to the row as well.
bool TDatabasesDM::LoadUserRights(const QString &loginName)
{
    if (!IsServerConnection && loginName == QLatin1String("SYSDBA")) {
        rights.setLocalAdministrator();
        return true;
    }
    return rights.readUserRow(connection.readTransaction, loginName);
}

// Works from the rights as they stand at the call, so it has to run again after they or the host
// change.
void TDatabasesDM::ApplyUserRightsToUI()
{
    if (!Host)
        return;
    TDatabaseHost &host = *Host;
    const bool server = IsServerConnection;
    const Visibility serverOnly = server ? Visibility::Shown : Visibility::Hidden;
    setControl(host, "Label5", server ? Visibility::Hidden : Visibility::Shown, std::nullopt);
    setControl(host, "cxComboBox4", serverOnly, rights.CanChangeData);
    setControl(host, "cxButton1", serverOnly, rights.CanChangeData);
    setControl(host, "cxButton2", serverOnly, std::nullopt);

    // Needs both conditions: a local administrator does not see it, since there is no server whose
    // users could be managed.
    setControl(host, "dxBarButtonUsersManagement",
               server && rights.IsAdministrator ? Visibility::Shown : Visibility::Hidden, std::nullopt);
    setControl(host, "dxBarSubItemAccess", serverOnly, std::nullopt);
    for (const char *name : {"dxBarButtonPrivate", "dxBarButtonPublic", "dxBarButtonSelectedUsers"})
        setControl(host, name, server ? Visibility::ShownFixed : Visibility::Hidden, rights.CanChangeData);
    setControl(host, "dxBarButtonInfo", serverOnly, std::nullopt);
    // A local diary enables these for whoever opened it, a server only for administrators. Their
    // visibility is left unstated.
    for (const char *name : {"dxBarButtonBackup", "dxBarButtonRestore", "dxBarButtonPasswordProtection",
                             "dxBarLargeButtonPasswordProtection"})
        setControl(host, name, std::nullopt, server ? rights.IsAdministrator : true);

    // The ordinary and the large button of a command are separate controls, so a command that has
    // both needs both names here.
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
        setControl(host, name, std::nullopt, rights.CanChangeData);
    host.SetDataReadOnly(!rights.CanChangeData);
}

void TDatabasesDM::LoadUsersList()
{
    rights.readUsersList(connection.readTransaction);
}
