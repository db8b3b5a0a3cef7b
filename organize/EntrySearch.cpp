#include "organize/EntrySearch.h"

#include "platform/fb/Fb.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The characters SIMILAR TO gives a meaning.
constexpr QStringView SpecialCharacters = u"$[]()|^-+*%_?{}";

// One delimiter before or after a whole word: white space or one of
// . ; , : ( ) { } " / \ < > ! ? [ ] - + * =
const QString DelimiterClass = QStringLiteral("[[:WHITESPACE:].;,:$($)${$}\"/\\<>!$?$[$]$-$+$*=]");

// More folders than this are tested row by row instead of in the statement.
constexpr int MostOwnersInStatement = 1000;

constexpr int PreviewLength = 100;

QString textCondition(const QString &column, int patterns)
{
    QStringList alternatives;
    for (int i = 0; i < patterns; ++i)
        alternatives.append(column + QStringLiteral(" SIMILAR TO :P%1 ESCAPE '$'").arg(i));
    return QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

void addVisibleCondition(const SearchRequest &request, SearchStatement &statement)
{
    if (request.CanSeeAllUsersData)
        return;
    statement.sql += QStringLiteral(" and (Users IS NULL or Users = '' or Users CONTAINING :UserMarker)");
    statement.params.append({QStringLiteral("UserMarker"), QStringLiteral("u%1;").arg(request.CurrentUserID)});
}

void addCategoryCondition(const SearchRequest &request, SearchStatement &statement)
{
    if (request.CategoryFilter.isEmpty())
        return;
    QStringList alternatives;
    for (int i = 0; i < request.CategoryFilter.size(); ++i) {
        const QString &id = request.CategoryFilter.at(i);
        if (id == QLatin1String("0")) {
            alternatives.append(QStringLiteral("Category IS NULL or Category = ''"));
            continue;
        }
        const QString name = QStringLiteral("Category%1").arg(i);
        alternatives.append(QStringLiteral("Category CONTAINING :") + name);
        statement.params.append({name, QStringLiteral("c%1;").arg(id)});
    }
    statement.sql += QStringLiteral(" and (") + alternatives.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

QString dateText(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    const QLocale locale;
    QString text = locale.toString(date.date(), QLocale::ShortFormat);
    if (date.time() != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(date.time(), QLocale::ShortFormat);
    return text;
}

} // namespace

bool HitBefore(const SearchHit &a, const SearchHit &b)
{
    if (a.Diary_Date != b.Diary_Date)
        return a.Diary_Date < b.Diary_Date;
    return a.ID < b.ID;
}

QString EscapeSimilarTo(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (SpecialCharacters.contains(c))
            escaped += QLatin1Char('$');
        escaped += c;
    }
    return escaped;
}

QStringList SearchPatterns(const QString &prepared, bool wholeWords)
{
    if (!wholeWords)
        return {QLatin1Char('%') + prepared + QLatin1Char('%')};
    const QString before = QLatin1Char('%') + DelimiterClass;
    const QString after = DelimiterClass + QLatin1Char('%');
    return {before + prepared + after, before + prepared, prepared + after, prepared};
}

QString SearchHitCaption(const QDateTime &date, const QString &title, const QString &textStart)
{
    QString caption = dateText(date);
    if (!title.isEmpty())
        return caption + QLatin1Char(' ') + title;
    QString start = textStart.left(PreviewLength);
    // The caption is one line of the list: each line break becomes a blank.
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|[\\r\\n\\v\\f\\x{2028}\\x{2029}]"));
    start.replace(lineBreak, QStringLiteral(" "));
    if (!start.isEmpty())
        caption += QLatin1Char(' ') + start + QStringLiteral("...");
    return caption;
}

SearchStatement BuildSearchStatement(const SearchRequest &request, const QString &prepared, const QList<qint64> &owners)
{
    SearchStatement statement;
    statement.sql = QStringLiteral("Select ID, Owner_ID, Title, Diary_Date, "
                                   "CASE WHEN Title IS NULL OR Title = '' THEN "
                                   "CAST(SUBSTRING(Diary_Text FROM 1 FOR %1) AS VARCHAR(%1)) END "
                                   "from Diary where Type = 1")
                        .arg(PreviewLength);
    if (!owners.isEmpty()) {
        QStringList names;
        for (int i = 0; i < owners.size(); ++i) {
            names.append(QStringLiteral(":Owner%1").arg(i));
            statement.params.append({QStringLiteral("Owner%1").arg(i), owners.at(i)});
        }
        statement.sql += QStringLiteral(" and Owner_ID IN (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    addVisibleCondition(request, statement);
    addCategoryCondition(request, statement);
    const QStringList patterns = SearchPatterns(prepared, request.WholeWords);
    const QString text = request.CaseSensitive ? QStringLiteral("Diary_Text") : QStringLiteral("Lower(Diary_Text)");
    const QString title = request.CaseSensitive ? QStringLiteral("Title") : QStringLiteral("Lower(Title)");
    statement.sql += QStringLiteral(" and (") + textCondition(text, int(patterns.size())) + QStringLiteral(" or ")
        + textCondition(title, int(patterns.size())) + QLatin1Char(')');
    for (int i = 0; i < patterns.size(); ++i)
        statement.params.append({QStringLiteral("P%1").arg(i), patterns.at(i)});
    return statement;
}

SearchStatement BuildFolderStatement(const SearchRequest &request)
{
    SearchStatement statement;
    statement.sql = QStringLiteral("Select ID, Owner_ID from Diary where Type = 0");
    addVisibleCondition(request, statement);
    return statement;
}

EntrySearch::EntrySearch(fb::Transaction &read, SearchRequest request)
    : m_read(read)
    , m_request(std::move(request))
{}

QSet<qint64> EntrySearch::searchedFolders()
{
    const SearchStatement statement = BuildFolderStatement(m_request);
    fb::Statement query(m_read, statement.sql);
    for (const auto &[name, value] : statement.params)
        query.setParam(name, value);
    QHash<qint64, QList<qint64>> children;
    query.open();
    while (query.next())
        children[query.value(1).toLongLong()].append(query.value(0).toLongLong());
    QSet<qint64> folders;
    QList<qint64> pending = m_request.FolderIds;
    while (!pending.isEmpty()) {
        const qint64 folder = pending.takeLast();
        if (folders.contains(folder))
            continue;
        folders.insert(folder);
        pending.append(children.value(folder));
    }
    return folders;
}

QString EntrySearch::preparedText()
{
    QString text = m_request.Text;
    if (!m_request.CaseSensitive && !text.isEmpty()) {
        // The engine folds both sides, so they fold alike whatever the text.
        fb::Statement lower(m_read, QStringLiteral("Select LOWER(CAST(:Text AS VARCHAR(8191))) from RDB$DATABASE"));
        lower.setParam(QStringLiteral("Text"), text);
        lower.open();
        if (lower.next())
            text = lower.value(0).toString();
        lower.close();
    }
    return m_request.RegularExpressions ? text : EscapeSimilarTo(text);
}

bool EntrySearch::run(const Deliver &deliver, int batchIntervalMs)
{
    m_error.clear();
    try {
        const QSet<qint64> folders = searchedFolders();
        const QString prepared = preparedText();
        QList<qint64> owners;
        if (!m_request.FolderIds.contains(0) && folders.size() <= MostOwnersInStatement) {
            owners = folders.values();
            std::sort(owners.begin(), owners.end());
        }
        const SearchStatement statement = BuildSearchStatement(m_request, prepared, owners);
        fb::Statement query(m_read, statement.sql);
        for (const auto &[name, value] : statement.params)
            query.setParam(name, value);
        QList<SearchHit> batch;
        bool deliveredAny = false;
        QElapsedTimer sinceBatch;
        sinceBatch.start();
        const auto flush = [&] {
            std::sort(batch.begin(), batch.end(), HitBefore);
            deliver(batch);
            batch.clear();
            deliveredAny = true;
            sinceBatch.restart();
        };
        query.open();
        try {
            while (query.next()) {
                if (!folders.contains(query.value(1).toLongLong()))
                    continue;
                SearchHit hit;
                hit.ID = query.value(0).toLongLong();
                hit.Diary_Date = query.value(3).toDateTime();
                hit.Caption = SearchHitCaption(hit.Diary_Date, query.value(2).toString(), query.value(4).toString());
                batch.append(std::move(hit));
                if (!deliveredAny || sinceBatch.elapsed() >= batchIntervalMs)
                    flush();
            }
        } catch (const fb::Error &) {
            // What was read before the failure is still the user's.
            if (!batch.isEmpty())
                flush();
            throw;
        }
        if (!batch.isEmpty())
            flush();
    } catch (const fb::Error &error) {
        m_error = error.message();
        return false;
    }
    return true;
}
