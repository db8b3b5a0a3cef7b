#pragma once

#include <QString>

// Whether a DIARY row of that ID exists (another user may have deleted it).
[[nodiscard]] bool RecordExists(const QString &id);
// The next sort number among the rows of one type under one folder.
[[nodiscard]] qint64 GetMaxSortNo(const QString &ownerId, int type);
