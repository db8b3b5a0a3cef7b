#include "database/Databases.h"

#include "database/DatabaseMessages.h"
#include "database/DatabaseUi.h"
#include "shell/Localization_functions.h"

void TDatabasesDM::StartServerEvents()
{
    StopServerEvents();
    events = std::make_unique<fb::EventAlerter>(
        connection.diary,
        QStringList{QStringLiteral("DIARY_USERS"), QStringLiteral("DIARY_TREE"), QStringLiteral("DIARY_RECORD"),
                    QStringLiteral("DIARY_CATEGORIES"), QStringLiteral("DIARY_ATTACHMENTS")});
    connect(events.get(), &fb::EventAlerter::alert, this,
            [this](const QString &name, int) { FDEventAlerter1Alert(name); });
    connect(&connection.diary, &fb::Connection::lost, this, &TDatabasesDM::FDConnection1Lost, Qt::UniqueConnection);
    events->start();
    connection.startPing();
}

void TDatabasesDM::StopServerEvents()
{
    connection.stopPing();
    if (events)
        events->stop();
    events.reset();
}

void TDatabasesDM::FDEventAlerter1Alert(const QString &eventName)
{
    // An event that arrives after a switch to a local diary is late.
    if (!IsServerConnection || !connection.diary.isConnected())
        return;
    if (eventName == QLatin1String("DIARY_USERS")) {
        RefreshUsers();
    } else if (eventName == QLatin1String("DIARY_TREE") || eventName == QLatin1String("DIARY_RECORD")) {
        if (eventName == QLatin1String("DIARY_TREE"))
            RefreshTree();
        else
            RefreshOpenEntry();
        if (Host)
            Host->RefreshAllStickers();
    } else if (eventName == QLatin1String("DIARY_CATEGORIES")) {
        RefreshCategories();
    } else if (eventName == QLatin1String("DIARY_ATTACHMENTS")) {
        RefreshAttachmentsManager();
    }
}

void TDatabasesDM::RefreshUsers()
{
    LoadUsersList();
    // A user whose row went away or was made inactive keeps the rights he had.
    static_cast<void>(LoadUserRights(rights.CurrentUserName));
    ApplyUserRightsToUI();
    if (Host)
        Host->RefreshUserLists();
}

void TDatabasesDM::RefreshTree()
{
    if (Host)
        Host->RefreshTreeFromServer();
}

void TDatabasesDM::RefreshOpenEntry()
{
    if (Host)
        Host->RefreshOpenEntryFromServer();
}

void TDatabasesDM::RefreshCategories()
{
    LoadCategories();
    RedrawEntryCategories();
    PruneCategoryFilter();
    if (Host)
        Host->RefreshCategoryLists();
}

void TDatabasesDM::RefreshAttachmentsManager()
{
    if (Host)
        Host->RefreshAttachmentsWindow();
}

void TDatabasesDM::FDConnection1Lost()
{
    QString text
        = GetMessageString(QStringLiteral("Database message26"),
                           QStringLiteral("Your connection to a server has been lost or terminated by database "
                                          "administrator. \n\rPlease restart %s."));
    const qsizetype at = text.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        text.replace(at, 2, QStringLiteral("Quillora"));
    StopServerEvents();
    // The diary cannot take what was typed since the last save any more: it
    // goes to a file of its own, which the warning names.
    if (Host) {
        const QString kept = Host->WriteRecoveryFile();
        if (!kept.isEmpty())
            text += QStringLiteral("\n\n") + kept;
    }
    // What follows (the end, a termination signal meanwhile) finds the diary
    // let go of and nothing unsaved, so it neither asks nor fails.
    connection.closeDiary();
    DatabaseUi().ShowMessage(text, vcl::MsgIcon::Warning, vcl::MsgButtons::Ok);
    DatabaseUi().EndProgram();
}
