#include "records/MarkerList.h"

#include "platform/vcl/Exception.h"

#include <QRegularExpression>

QString UserMarker(const QString &id)
{
    return QLatin1Char('u') + id + QLatin1Char(';');
}

QString CategoryMarker(const QString &id)
{
    return QLatin1Char('c') + id + QLatin1Char(';');
}

QString WriteMarkerList(QChar prefix, const QStringList &ids)
{
    QString text;
    for (const QString &id : ids)
        text += prefix + id + QStringLiteral(";\r\n");
    return text;
}

QStringList ReadMarkerList(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList ids;
    if (text.isEmpty())
        return ids;
    QStringList lines = text.split(lineBreak);
    // A text that ends with its line break has no line after it.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString &line : std::as_const(lines))
        ids.append(line.size() >= 2 ? line.mid(1, line.size() - 2) : QString());
    return ids;
}

bool UserExists(const UserListItems &users, const QString &id)
{
    bool ok = false;
    const int number = id.toInt(&ok);
    const int wanted = ok ? number : 0;
    return std::any_of(users.cbegin(), users.cend(), [wanted](const auto &user) { return user.second == wanted; });
}

QStringList ReadUserList(const QString &text, const UserListItems &users)
{
    QStringList ids = ReadMarkerList(text);
    for (qsizetype i = ids.size() - 1; i >= 0; --i)
        if (!UserExists(users, ids.at(i)))
            ids.removeAt(i);
    return ids;
}

bool MarkerListHas(const QString &text, const QString &marker)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = text.split(lineBreak);
    return lines.contains(marker);
}

QString NobodyUserList()
{
    return WriteMarkerList(QLatin1Char('u'), {QStringLiteral("0")});
}

bool IsRestrictedList(const QString &stored)
{
    return !stored.isEmpty();
}

AccessKind AccessKindOf(const QStringList &ids, const QString &currentUserID, int userCount, bool restricted)
{
    if (ids.size() == 1 && ids.first() == currentUserID)
        return AccessPrivate;
    if (ids.isEmpty())
        return restricted ? AccessSelectedUsers : AccessPublic;
    if (ids.size() == userCount)
        return AccessPublic;
    return AccessSelectedUsers;
}

QString SqlId(const QString &id)
{
    bool ok = false;
    const qint64 value = id.trimmed().toLongLong(&ok);
    if (!ok)
        throw vcl::Exception(QStringLiteral("Invalid record ID \"%1\".").arg(id));
    return QString::number(value);
}

QString VisibleToUserCondition(const QString &currentUserID)
{
    return QStringLiteral("Users IS NULL or Users = '' or Users CONTAINING '")
         + UserMarker(SqlId(currentUserID)) + QLatin1Char('\'');
}
