#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace fb {
class Transaction;
}

// The search over the titles and plain texts of the diary's entries: what
// is asked, the statement that asks it and its run. Every value that comes
// from the user or the diary is bound as a parameter; only fixed SQL text is
// joined into the statement.

// The folders searched: "0" the root, "-1" the recycle bin; each with all
// its subfolders.
struct SearchRequest
{
    // As typed: blanks before and after are part of the pattern.
    QString Text;
    bool CaseSensitive = false;
    bool WholeWords = false;
    bool RegularExpressions = false;
    QList<qint64> FolderIds;
    // Who searches: without the right to see all users' data, rows whose
    // access list leaves the user out are neither found nor searched.
    bool CanSeeAllUsersData = true;
    QString CurrentUserID;
    // The category IDs an entry must carry one of ("0": no category at
    // all); empty when the search is not filtered.
    QStringList CategoryFilter;
};

struct SearchHit
{
    qint64 ID = 0;
    QDateTime Diary_Date;
    QString Caption;
};

// Date, then ID.
[[nodiscard]] bool HitBefore(const SearchHit &a, const SearchHit &b);

// Puts "$" before every character that SIMILAR TO gives a meaning, so that
// the text matches itself.
[[nodiscard]] QString EscapeSimilarTo(const QString &text);
// The SIMILAR TO patterns a column is tested with for the prepared text:
// "%text%", or with whole words the word between two delimiters, at the
// end, at the start and as the whole text.
[[nodiscard]] QStringList SearchPatterns(const QString &prepared, bool wholeWords);

// A hit as the list shows it: the date and the title, or without a title
// the date and at most the first 100 characters of the text followed by "...".
[[nodiscard]] QString SearchHitCaption(const QDateTime &date, const QString &title, const QString &textStart);

// A character with its lower and upper case as the engine maps them.
struct CaseForm
{
    char32_t character = 0;
    char32_t lower = 0;
    char32_t upper = 0;
};

struct SearchStatement
{
    QString sql;
    // By name, each bound to every place it occurs.
    QList<QPair<QString, QVariant>> params;
};

// The entries' statement for a request whose text is already folded
// (lower-cased when the case does not matter). A regular expression is
// tested with SIMILAR TO as the user wrote it; a literal text finds the
// same rows as that text escaped for SIMILAR TO, by cheaper conditions.
// owners: the folders the entries must lie in; empty lets the caller test
// the folder of each row. cased: every character the engine gives another
// case form; without it a text that ignores the case is compared through
// Lower() alone.
[[nodiscard]] SearchStatement BuildSearchStatement(const SearchRequest &request, const QString &folded,
                                                   const QList<qint64> &owners,
                                                   const std::optional<QList<CaseForm>> &cased);
// The folders the user may see, for walking the subtrees.
[[nodiscard]] SearchStatement BuildFolderStatement(const SearchRequest &request);

// One search run. The hits reach `deliver` in batches as the rows arrive,
// each batch sorted by HitBefore: the first at once, then at most one per
// interval, the last at the end. A statement that fails (a malformed
// pattern, for one) ends the run: the batches delivered stay delivered and
// `failed` says why.
class EntrySearch final
{
public:
    using Deliver = std::function<void(QList<SearchHit> &batch)>;

    EntrySearch(fb::Transaction &read, SearchRequest request);

    // False when a statement failed.
    bool run(const Deliver &deliver, int batchIntervalMs = 100);
    [[nodiscard]] const QString &failed() const { return m_error; }

    // The folders of the request with every folder below them that the
    // user may see.
    [[nodiscard]] QSet<qint64> searchedFolders();
    // The text as the engine lower-cases it (unchanged with CaseSensitive).
    [[nodiscard]] QString foldedText();
    // The characters the engine gives another case form, each with its
    // lower and upper case; none when the engine maps some character to
    // more than one.
    [[nodiscard]] std::optional<QList<CaseForm>> casedCharacters();

private:
    fb::Transaction &m_read;
    SearchRequest m_request;
    QString m_error;
};
