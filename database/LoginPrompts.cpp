// The prompts of an open, shown through the installed UI, the list of
// recent server logins and the administrator login of a server.

#include "database/CryptKey.h"
#include "database/DatabaseUi.h"
#include "database/Databases.h"
#include "database/Schema.h"
#include "settings/Registry_functions.h"
#include "settings/SmallGroups.h"
#include "shell/Localization_functions.h"

namespace {

constexpr int MaxRecentLogins = 10;

// The name a server's administrator password is stored under.
QString serverKey(const fb::ConnectionParams &params)
{
    return params.server.trimmed().toLower() + QLatin1Char('/') + QString::number(params.port);
}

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

void TDatabasesDM::createDiaryFile(fb::ConnectionParams params, const QString &server)
{
    if (params.protocol != fb::Protocol::TCPIP) {
        connection.otherDiary.create(params, schema::PageSize);
        return;
    }
    const bool useRegistry = SettingsInRegistry();
    const QString stored = serverKey(params);
    params.userName = QStringLiteral("SYSDBA");
    params.password = LoadAdministratorPassword(useRegistry, stored);
    if (params.password.isEmpty())
        params.password = connection.administratorPassword;
    // Only a server that answers and refuses the password is asked about:
    // one that cannot be reached fails with its own error.
    bool typed = false;
    for (;;) {
        try {
            connection.otherDiary.create(params, schema::PageSize);
            break;
        } catch (const fb::Error &e) {
            if (!e.hasCode(fb::gds::login))
                throw;
        }
        WipeText(params.password);
        DatabaseUi().HideSplashScreen();
        params.password = DatabaseUi().AskAdministratorPassword(server, typed);
        if (params.password.isEmpty())
            throw vcl::Exception(
                GetMessageString(QStringLiteral("Server administrator message1"),
                                 QStringLiteral("The diary was not created: the server %1 needs the password of "
                                                "its administrator account SYSDBA."))
                    .arg(server));
        typed = true;
    }
    if (typed) {
        try {
            SaveAdministratorPassword(useRegistry, stored, params.password);
        } catch (const vcl::Exception &e) {
            // The diary is made all the same; only the next one asks again.
            DatabaseUi().ShowMessage(e.message(), vcl::MsgIcon::Error, vcl::MsgButtons::Ok);
        }
    }
    WipeText(params.password);
}
