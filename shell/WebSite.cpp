/*
 * Turns the build's address settings into strings and joins page paths to the site.
 */
#include "shell/WebSite.h"

QString ProgramWebSite()
{
    QString site = QStringLiteral(QUILLORA_WEB_SITE);
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site;
}

// Adds no separator, so path must bring its leading "/".
QString ProgramWebPage(const char *path)
{
    return ProgramWebSite() + QLatin1String(path);
}

QString SupportMailAddress()
{
    return QStringLiteral(QUILLORA_SUPPORT_MAIL);
}

QString NewsletterSubscribeAddress()
{
    return QStringLiteral(QUILLORA_NEWSLETTER_SUBSCRIBE_MAIL);
}

QString NewsletterUnsubscribeAddress()
{
    return QStringLiteral(QUILLORA_NEWSLETTER_UNSUBSCRIBE_MAIL);
}
