#pragma once

#include "JetWriter.h"

#include <QString>

#include <vector>

namespace jettest {

// One committed old-format diary file and the tables it was written from.
struct OldFixture
{
    QString fileName;
    std::vector<JetTable> tables;

    [[nodiscard]] QByteArray bytes() const;
    [[nodiscard]] const JetTable &table(const QString &name) const;
};

// The diaries in platform/jet/tests/data: both generations, with and without
// [SortNo], [Categories] and [Favorites], odd [Type] values, folder pictures,
// attachments and recordings, long documents on chains of pages.
[[nodiscard]] std::vector<OldFixture> OldFixtures();

// The damaged files beside them: name and bytes.
struct DamagedFixture
{
    QString fileName;
    QByteArray bytes;
};
[[nodiscard]] std::vector<DamagedFixture> DamagedFixtures();

} // namespace jettest
