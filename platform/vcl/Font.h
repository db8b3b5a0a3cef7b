#pragma once

#include "platform/vcl/Color.h"

#include <QFont>
#include <QString>

namespace vcl {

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
