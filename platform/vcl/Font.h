#pragma once

#include <QFont>
#include <QString>

namespace vcl {

// Colour values are 0x00BBGGRR; the high byte marks system colours and the
// special values below.
constexpr qint32 clNone = 0x1FFFFFFF;
constexpr qint32 clDefault = 0x20000000;
constexpr qint32 clWindowText = static_cast<qint32>(0xFF000008);

constexpr int DEFAULT_CHARSET = 1;

// A font as the program stores it: a Qt font has no colour or character set.
struct TFont
{
    QString name = QStringLiteral("Tahoma");
    int size = 8;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    qint32 color = clWindowText;
    int charset = DEFAULT_CHARSET;

    [[nodiscard]] QFont toQFont() const;
    bool operator==(const TFont &) const = default;
};

} // namespace vcl
