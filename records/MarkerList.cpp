/*
 * Turns lists of IDs into the marker text stored with a record and back, and judges from such a
 * list who may see the record. ReadMarkerList and MarkerListHas both split stored text with
 * forEachLine; the access functions then work on bare IDs held as text. An emptied list looks like
 * one that was never filled, so AccessKindOf has to be told by `restricted` which of the two it
 * got.
 */
#include "records/MarkerList.h"

#include "platform/vcl/Exception.h"

#include <QSet>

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

namespace {

// Calls `line` for each line of the text (CR LF, LF or CR); a final line break
// ends the last line rather than starting an empty one.
template<typename F> void forEachLine(QStringView text, F &&line)
{
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        line(text.sliced(start, end - start));
        // CR LF counts as one break; "u1;\r\nu2;" would otherwise give an empty line between its
        // two markers.
        if (end < size && text[end] == u'\r' && end + 1 < size && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
}

} // namespace

QStringList ReadMarkerList(const QString &text)
{
    QStringList ids;
    forEachLine(text, [&ids](QStringView line) {
        // The prefix is not checked: "u12;" and "c12;" both give "12". A line too short for both
        // outer characters gives an empty ID.
        ids.append(line.size() >= 2 ? line.sliced(1, line.size() - 2).toString() : QString());
    });
    return ids;
}

bool UserExists(const UserListItems &users, const QString &id)
{
    bool ok = false;
    const qint64 number = id.toLongLong(&ok);
    const qint64 wanted = ok ? number : 0;
    return std::any_of(users.cbegin(), users.cend(), [wanted](const auto &user) { return user.second == wanted; });
}

QStringList ReadUserList(const QString &text, const UserListItems &users)
{
    QStringList ids = ReadMarkerList(text);
    // Backwards, because removeAt shifts the later IDs down and a forward loop would step over
    // one.
    for (qsizetype i = ids.size() - 1; i >= 0; --i)
        if (!UserExists(users, ids.at(i)))
            ids.removeAt(i);
    return ids;
}

bool MarkerListHas(const QString &text, const QString &marker)
{
    bool found = false;
    forEachLine(text, [&](QStringView line) { found = found || line == marker; });
    return found;
}

QString NobodyUserList()
{
    return WriteMarkerList(QLatin1Char('u'), {QStringLiteral("0")});
}

bool IsRestrictedList(const QString &stored)
{
    return !stored.isEmpty();
}

AccessKind AccessKindOf(const QStringList &ids, const QString &currentUserID, const UserListItems &users,
                        bool restricted)
{
    if (ids.isEmpty())
        return restricted ? AccessSelectedUsers : AccessPublic;
    // A marker written twice names one user once: the sets decide, not the
    // lengths, for "Private" as for "Public".
    const QSet<QString> named(ids.cbegin(), ids.cend());
    // Tested before "everyone": where the current user is the sole user, both would match and
    // private wins.
    if (named == QSet<QString>{currentUserID})
        return AccessPrivate;
    QSet<QString> everyone;
    for (const auto &user : users)
        everyone.insert(QString::number(user.second));
    return named == everyone ? AccessPublic : AccessSelectedUsers;
}

QString SqlId(const QString &id)
{
    bool ok = false;
    const qint64 value = id.trimmed().toLongLong(&ok);
    if (!ok)
        throw vcl::Exception(QStringLiteral("Invalid record ID \"%1\".").arg(id));
    // The text is rebuilt from the number, so " 007" gives "7".
    return QString::number(value);
}

QString VisibleToUserCondition(const QString &currentUserID)
{
    // The parts are joined by OR without brackets; a caller that adds AND has to bracket the
    // whole.
    return QStringLiteral("Users IS NULL or Users = '' or Users CONTAINING '") + UserMarker(SqlId(currentUserID))
        + QLatin1Char('\'');
}
