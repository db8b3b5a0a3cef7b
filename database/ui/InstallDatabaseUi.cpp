#include "database/ui/InstallDatabaseUi.h"

#include "database/DatabaseUi.h"
#include "database/ui/LoginDialogs.h"

void InstallDatabaseUi()
{
    TDatabaseUi &ui = DatabaseUi();
    ui.ShowServerLogin = &ExecServerLogin;
    ui.AskCryptKey = &ExecPasswordPrompt;
}
