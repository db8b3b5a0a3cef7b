#pragma once

// Titles with bidirectional controls, each with what a list shows of it:
// isolated (U+2068 ... U+2069) with the embeddings, overrides and isolates
// inside taken out, so that an override cannot turn "gnp.exe" into
// "exe.png". A plain title is shown as it is.

#include <QString>
#include <QTest>

// Adds the columns "title" and "shown" and a row for each kind of title.
inline void AddBidiTitleRows()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    const QChar fsi(0x2068);
    const QChar pdi(0x2069);
    QTest::newRow("override") << QStringLiteral("Trip\u202Egnp.exe") << fsi + QStringLiteral("Tripgnp.exe") + pdi;
    QTest::newRow("embedding and its end") << QStringLiteral("a\u202Bb\u202Cc") << fsi + QStringLiteral("abc") + pdi;
    QTest::newRow("isolates of its own") << QStringLiteral("a\u2067b\u2069\u2069c")
                                         << fsi + QStringLiteral("abc") + pdi;
    QTest::newRow("a mark alone") << QStringLiteral("x\u200Fy") << fsi + QStringLiteral("x\u200Fy") + pdi;
    QTest::newRow("plain title") << QStringLiteral("Trip.png") << QStringLiteral("Trip.png");
}
