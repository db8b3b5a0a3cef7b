/*
 * Turns SQL with ":Name" parameters into the '?' form the engine takes, and folds and quotes login
 * names. The translation first looks at the leading words to find how far parameters may occur,
 * then copies the text once, passing over literals, quoted identifiers and comments as whole
 * pieces. Positions are UTF-16 indexes into the original string throughout; the conversion to
 * UTF-8 comes last. No state is kept between calls.
 */
#include "platform/fb/FbPrivate.h"

namespace fb::detail {

namespace {

// ASCII letters only, so a parameter name ends before the first accented letter.
bool isIdentifierStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_';
}

bool isIdentifierChar(QChar c)
{
    const char16_t u = c.unicode();
    return isIdentifierStart(c) || (u >= u'0' && u <= u'9') || u == u'$';
}

// Delimiters without a partner close themselves, as in q'!text!'.
QChar closingDelimiter(QChar open)
{
    switch (open.unicode()) {
    case u'(':
        return u')';
    case u'[':
        return u']';
    case u'{':
        return u'}';
    case u'<':
        return u'>';
    default:
        return open;
    }
}

// The index after the string literal, quoted identifier or comment that
// starts at i, or i when none starts there.
qsizetype skipQuoted(const QString &s, qsizetype i)
{
    const qsizetype n = s.size();
    const QChar c = s.at(i);
    const QChar next = i + 1 < n ? s.at(i + 1) : QChar();
    if (c == u'\'' || c == u'"') {
        // A doubled quote stays inside the literal: 'it''s' is passed over as one piece of 7
        // characters. An unterminated literal runs to the end of the text.
        for (qsizetype j = i + 1; j < n; ++j) {
            if (s.at(j) != c)
                continue;
            if (j + 1 < n && s.at(j + 1) == c) {
                ++j;
                continue;
            }
            return j + 1;
        }
        return n;
    }
    if (c == u'-' && next == u'-') {
        const qsizetype end = s.indexOf(u'\n', i);
        return end < 0 ? n : end + 1;
    }
    if (c == u'/' && next == u'*') {
        const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
        return end < 0 ? n : end + 2;
    }
    // q'{...}' literals, where the text may hold unescaped quotes.
    if ((c == u'q' || c == u'Q') && next == u'\'' && i + 2 < n && (i == 0 || !isIdentifierChar(s.at(i - 1)))) {
        const QChar close = closingDelimiter(s.at(i + 2));
        for (qsizetype j = i + 3; j + 1 < n; ++j) {
            if (s.at(j) == close && s.at(j + 1) == u'\'')
                return j + 2;
        }
        return n;
    }
    return i;
}

// Counts comments as blanks, but stops at a literal or a quoted identifier.
qsizetype skipBlanks(const QString &s, qsizetype i)
{
    while (i < s.size()) {
        if (s.at(i).isSpace()) {
            ++i;
            continue;
        }
        const QChar c = s.at(i);
        const QChar next = i + 1 < s.size() ? s.at(i + 1) : QChar();
        if (!(c == u'-' && next == u'-') && !(c == u'/' && next == u'*'))
            break;
        i = skipQuoted(s, i);
    }
    return i;
}

struct Word
{
    QString text;
    qsizetype end;
};

// Returns fewer than count words when something other than a word comes first, such as a
// parenthesis. The words are in upper case, ready to compare with keywords.
QList<Word> leadingWords(const QString &s, int count)
{
    QList<Word> words;
    qsizetype i = 0;
    while (words.size() < count) {
        i = skipBlanks(s, i);
        qsizetype end = i;
        while (end < s.size() && isIdentifierChar(s.at(end)))
            ++end;
        if (end == i)
            break;
        words.append({s.mid(i, end - i).toUpper(), end});
        i = end;
    }
    return words;
}

// Up to where ":Name" means a parameter: nowhere in the body of a stored
// routine, where ":Name" names a variable, and in EXECUTE BLOCK only inside
// its parameter list.
qsizetype parameterRegionEnd(const QString &s)
{
    // Four words are enough for the longest form needed, CREATE OR ALTER PROCEDURE.
    const QList<Word> words = leadingWords(s, 4);
    if (words.isEmpty())
        return s.size();
    const QString &first = words.first().text;
    if (first == u"CREATE" || first == u"ALTER" || first == u"RECREATE") {
        for (qsizetype k = 1; k < words.size(); ++k) {
            const QString &w = words.at(k).text;
            if (w == u"PROCEDURE" || w == u"TRIGGER" || w == u"FUNCTION" || w == u"PACKAGE")
                return 0;
        }
        return s.size();
    }
    if (first == u"EXECUTE" && words.size() > 1 && words.at(1).text == u"BLOCK") {
        qsizetype i = skipBlanks(s, words.at(1).end);
        if (i >= s.size() || s.at(i) != u'(')
            return 0;
        // Depth tells the list's own closing parenthesis from inner ones: in "(A VARCHAR(10) =
        // :A)" the first ')' only lowers it from 2 to 1. Parentheses in literals and comments do
        // not count.
        int depth = 0;
        while (i < s.size()) {
            const qsizetype end = skipQuoted(s, i);
            if (end > i) {
                i = end;
                continue;
            }
            if (s.at(i) == u'(')
                ++depth;
            else if (s.at(i) == u')' && --depth == 0)
                return i;
            ++i;
        }
        return s.size();
    }
    return s.size();
}

} // namespace

// "A = :x OR B = ? OR C = :X" becomes "A = ? OR B = ? OR C = ?" with the names "X", "" and "X". A
// repeated name gets an entry per place, so that the list matches the engine's parameter count.
TranslatedSql translateNamedParameters(const QString &sql)
{
    TranslatedSql result;
    const qsizetype n = sql.size();
    const qsizetype regionEnd = parameterRegionEnd(sql);
    QString out;
    out.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        const qsizetype end = skipQuoted(sql, i);
        if (end > i) {
            out += QStringView(sql).mid(i, end - i);
            i = end;
            continue;
        }
        const QChar c = sql.at(i);
        // A colon followed by a digit or a blank is copied unchanged.
        if (i < regionEnd && c == u':' && i + 1 < n && isIdentifierStart(sql.at(i + 1))) {
            qsizetype k = i + 1;
            while (k < n && isIdentifierChar(sql.at(k)))
                ++k;
            result.names.append(sql.mid(i + 1, k - i - 1).toUpper());
            out += u'?';
            i = k;
            continue;
        }
        if (i < regionEnd && c == u'?')
            result.names.append(QString());
        out += c;
        ++i;
    }
    result.sql = out.toUtf8();
    return result;
}

} // namespace fb::detail

namespace fb {

QString StoredLogin(const QString &login)
{
    return login.toUpper();
}

// Makes a quoted identifier: a"b becomes "A""B". The folding to upper case has to come first, as
// quoted names are case-sensitive.
QString DelimitedLogin(const QString &login)
{
    QString name = StoredLogin(login);
    name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace fb
