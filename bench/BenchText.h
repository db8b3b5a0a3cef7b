#pragma once

// Text for the editor benchmarks: lines of ordinary words, about 70
// characters each, up to the given number of characters.

#include <QString>
#include <QStringList>

namespace bench {

inline QString plainText(qsizetype characters)
{
    static const QStringList words
        = {QStringLiteral("diary"),   QStringLiteral("morning"), QStringLiteral("walked"), QStringLiteral("river"),
           QStringLiteral("through"), QStringLiteral("the"),     QStringLiteral("quiet"),  QStringLiteral("town"),
           QStringLiteral("and"),     QStringLiteral("thought"), QStringLiteral("about"),  QStringLiteral("letters")};
    QString text;
    text.reserve(characters + 100);
    qsizetype word = 0;
    int line = 0;
    while (text.size() < characters) {
        const QString &next = words.at(word++ % words.size());
        text += next;
        line += int(next.size()) + 1;
        if (line > 70) {
            text += QLatin1Char('\n');
            line = 0;
        } else {
            text += QLatin1Char(' ');
        }
    }
    return text;
}

} // namespace bench
