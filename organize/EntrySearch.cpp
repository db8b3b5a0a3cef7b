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

// The characters that may have another case form by Qt's tables, simple
// or full: the ones to ask the engine about.
const QList<char32_t> &caseCandidates()
{
    static const QList<char32_t> candidates = [] {
        QList<char32_t> list;
        for (char32_t c = 0; c <= QChar::LastValidCodePoint; ++c) {
            if (QChar::toLower(c) != c || QChar::toUpper(c) != c) {
                list.append(c);
                continue;
            }
            // Qt leaves a character whose full mapping is longer as it is
            // ("İ", "ß"); all of them lie in the basic plane.
            if (c > 0xFFFF || QChar::isSurrogate(c))
                continue;
            const QString one{QChar(char16_t(c))};
            if (one.toLower() != one || one.toUpper() != one)
                list.append(c);
        }
        return list;
    }();
    return candidates;
}

// How a text that is already lower-cased may be compared with the lower
// case of a column by cheaper tests. CONTAINING compares the upper cases:
// it finds the same rows when every character of the text has the same
// fellows under both mappings. Otherwise a text character x has fellows of
// two kinds: those with x's upper case but another lower case ("ı" for "i",
// "ς" for "σ"), which CONTAINING finds too often, and those with x's lower
// case but another upper case ("İ" for "i", the Kelvin sign for "k"), which
// it misses; a row holding a missed one is picked by looking for that
// character, so the rows picked are never fewer than the hits. A text
// without any character that has fellows is found by plain LIKE.
struct CaseGaps
{
    bool hasFellows = false;
    bool containingIsExact = true;
    QStringList missed;
    // False when nothing is known of the case forms.
    bool known = true;
};

CaseGaps caseGaps(const QString &folded, const QList<CaseForm> &cased)
{
    CaseGaps gaps;
    QList<char32_t> missed;
    for (const char32_t x : folded.toUcs4()) {
        const auto own = std::find_if(cased.begin(), cased.end(), [x](const CaseForm &f) { return f.character == x; });
        const char32_t lower = own == cased.end() ? x : own->lower;
        const char32_t upper = own == cased.end() ? x : own->upper;
        for (const CaseForm &fellow : cased) {
            const bool sameLower = fellow.lower == lower;
            const bool sameUpper = fellow.upper == upper;
            if (fellow.character == x || (!sameLower && !sameUpper))
                continue;
            gaps.hasFellows = true;
            if (sameLower == sameUpper)
                continue;
            gaps.containingIsExact = false;
            if (sameLower && !missed.contains(fellow.character))
                missed.append(fellow.character);
        }
    }
    for (const char32_t c : missed)
        gaps.missed.append(QString::fromUcs4(&c, 1));
    return gaps;
}

// Puts "$" before the characters LIKE gives a meaning and before "$".
QString escapeLike(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('$'))
            escaped += QLatin1Char('$');
        escaped += c;
    }
    return escaped;
}

QString likePattern(const QString &text)
{
    return QLatin1Char('%') + escapeLike(text) + QLatin1Char('%');
}

// A literal text in one column, by the cheapest tests that find the same
// rows as SIMILAR TO with the escaped text. Plain LIKE reads the text as
// stored and is the cheapest; CONTAINING upper-cases it; Lower() copies the
// whole text before SIMILAR TO or LIKE sees it. So the cheap tests pick the
// rows and the costly exact ones run on the picked rows only.
QString literalCondition(const QString &column, const SearchRequest &request, const CaseGaps &gaps, int patterns)
{
    const QString lowered = QStringLiteral("Lower(") + column + QLatin1Char(')');
    const QString like = QStringLiteral(" LIKE :L ESCAPE '$'");
    QString condition;
    if (request.CaseSensitive || !gaps.hasFellows) {
        condition = column + like;
    } else if (gaps.containingIsExact) {
        condition = column + QStringLiteral(" CONTAINING :W");
    } else if (!gaps.known) {
        condition = request.WholeWords ? QStringLiteral("TRUE") : lowered + like;
    } else {
        QStringList picks{column + QStringLiteral(" CONTAINING :W")};
        for (int i = 0; i < gaps.missed.size(); ++i)
            picks.append(column + QStringLiteral(" LIKE :M%1 ESCAPE '$'").arg(i));
        condition = QLatin1Char('(') + picks.join(QStringLiteral(" or ")) + QLatin1Char(')');
        // The text as typed in the stored text is a hit without Lower().
        if (!request.WholeWords)
            condition = column + like + QStringLiteral(" or (") + condition + QStringLiteral(" and ") + lowered + like
                + QLatin1Char(')');
    }
    if (request.WholeWords)
        condition = QLatin1Char('(') + condition + QStringLiteral(") and ")
            + textCondition(request.CaseSensitive ? column : lowered, patterns);
    return QLatin1Char('(') + condition + QLatin1Char(')');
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

SearchStatement BuildSearchStatement(const SearchRequest &request, const QString &folded, const QList<qint64> &owners,
                                     const std::optional<QList<CaseForm>> &cased)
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
    if (request.RegularExpressions) {
        const QStringList patterns = SearchPatterns(folded, request.WholeWords);
        const QString text = request.CaseSensitive ? QStringLiteral("Diary_Text") : QStringLiteral("Lower(Diary_Text)");
        const QString title = request.CaseSensitive ? QStringLiteral("Title") : QStringLiteral("Lower(Title)");
        statement.sql += QStringLiteral(" and (") + textCondition(text, int(patterns.size())) + QStringLiteral(" or ")
            + textCondition(title, int(patterns.size())) + QLatin1Char(')');
        for (int i = 0; i < patterns.size(); ++i)
            statement.params.append({QStringLiteral("P%1").arg(i), patterns.at(i)});
        return statement;
    }
    // Without the engine's case forms only Lower() itself is sure.
    const CaseGaps gaps = request.CaseSensitive ? CaseGaps{}
        : cased                                 ? caseGaps(folded, *cased)
                                                : CaseGaps{true, false, {}, false};
    const QStringList patterns = request.WholeWords ? SearchPatterns(EscapeSimilarTo(folded), true) : QStringList();
    statement.sql += QStringLiteral(" and (")
        + literalCondition(QStringLiteral("Diary_Text"), request, gaps, int(patterns.size())) + QStringLiteral(" or ")
        + literalCondition(QStringLiteral("Title"), request, gaps, int(patterns.size())) + QLatin1Char(')');
    const bool plainLike = request.CaseSensitive || !gaps.hasFellows;
    if (plainLike || (!gaps.containingIsExact && !request.WholeWords))
        statement.params.append({QStringLiteral("L"), likePattern(folded)});
    if (!plainLike && gaps.known)
        statement.params.append({QStringLiteral("W"), folded});
    for (int i = 0; i < gaps.missed.size(); ++i)
        statement.params.append({QStringLiteral("M%1").arg(i), likePattern(gaps.missed.at(i))});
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

QString EntrySearch::foldedText()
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
    return text;
}

std::optional<QList<CaseForm>> EntrySearch::casedCharacters()
{
    // In pieces the engine takes as one parameter.
    constexpr qsizetype Piece = 2000;
    const QList<char32_t> &candidates = caseCandidates();
    QList<CaseForm> cased;
    fb::Statement query(m_read,
                        QStringLiteral("Select LOWER(CAST(:Text AS VARCHAR(8191))), "
                                       "UPPER(CAST(:Text AS VARCHAR(8191))) from RDB$DATABASE"));
    for (qsizetype start = 0; start < candidates.size(); start += Piece) {
        const qsizetype length = std::min(Piece, candidates.size() - start);
        query.setParam(QStringLiteral("Text"), QString::fromUcs4(candidates.constData() + start, length));
        query.open();
        const bool read = query.next();
        const QList<uint> lower = read ? query.value(0).toString().toUcs4() : QList<uint>();
        const QList<uint> upper = read ? query.value(1).toString().toUcs4() : QList<uint>();
        query.close();
        // Only a mapping of one character to one lets a column be compared
        // character by character.
        if (lower.size() != length || upper.size() != length)
            return std::nullopt;
        for (qsizetype i = 0; i < length; ++i) {
            const char32_t c = candidates.at(start + i);
            if (lower.at(i) != c || upper.at(i) != c)
                cased.append({c, lower.at(i), upper.at(i)});
        }
    }
    return cased;
}

bool EntrySearch::run(const Deliver &deliver, int batchIntervalMs)
{
    m_error.clear();
    try {
        const QSet<qint64> folders = searchedFolders();
        const QString folded = foldedText();
        QList<qint64> owners;
        if (!m_request.FolderIds.contains(0) && folders.size() <= MostOwnersInStatement) {
            owners = folders.values();
            std::sort(owners.begin(), owners.end());
        }
        const std::optional<QList<CaseForm>> cased = m_request.CaseSensitive || m_request.RegularExpressions
            ? std::optional<QList<CaseForm>>(QList<CaseForm>())
            : casedCharacters();
        const SearchStatement statement = BuildSearchStatement(m_request, folded, owners, cased);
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
