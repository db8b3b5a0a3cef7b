// The prompts of an open, shown through the installed UI, and the list of
// recent server logins.

#include "database/DatabaseUi.h"
#include "database/Databases.h"

namespace {

constexpr int MaxRecentLogins = 10;

} // namespace

bool TDatabasesDM::AddRecentLogin(const QString &login)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < RecentLogins.size() && at < 0; ++i)
        if (RecentLogins.at(i).compare(login, Qt::CaseInsensitive) == 0)
            at = i;
    if (at < 0) {
        RecentLogins.prepend(login);
        while (RecentLogins.size() > MaxRecentLogins)
            RecentLogins.removeAt(MaxRecentLogins);
        return true;
    }
    if (at == 0)
        return false;
    // A swap: the logins between the two keep their places.
    RecentLogins[at] = RecentLogins.at(0);
    RecentLogins[0] = login;
    return true;
}

bool TDatabasesDM::ShowServerLogin(TDatabaseObject *db, bool loginFailed, bool showManagerButton)
{
    ShowDatabaseManagerRequested = false;
    DatabaseUi().HideSplashScreen();
    return DatabaseUi().ShowServerLogin(db, loginFailed, showManagerButton);
}

QString TDatabasesDM::AskCryptKey(const QString &path, bool wrongPassword, bool showManagerButton)
{
    DatabaseUi().HideSplashScreen();
    return DatabaseUi().AskCryptKey(path, wrongPassword, showManagerButton);
}
