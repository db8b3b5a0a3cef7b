#pragma once

#include "platform/vcl/MessageBox.h"

#include <QString>

// A message of the data module (section "Messages"), the splash window hidden first.
void ShowDatabaseMessage(const QString &key, const QString &english, vcl::MsgIcon icon);

[[nodiscard]] inline bool IsServerProtocol(const QString &protocol)
{
    return protocol == QLatin1String("TCPIP");
}

namespace vcl {
class Exception;
}

// A write the diary refused, told by its cause: another user's lock gives
// the blocked text of `key`; the refusal of a diary account's rights, a
// record number already taken or any other cause of the engine is named.
void ShowWriteFailure(const QString &key, const QString &blockedText, const vcl::Exception &error);
// The cause as ShowWriteFailure names it; empty for another user's lock.
[[nodiscard]] QString WriteFailureCause(const vcl::Exception &error);

inline const QString DamagedDiaryKey = QStringLiteral("Database message31");
inline const QString DamagedDiaryText = QStringLiteral(
    "Database file is damaged. Please restore your information from a backup copy or open another database.");

inline const QString BlockedSaveKey = QStringLiteral("Database message3");
inline const QString BlockedSaveText = QStringLiteral(
    "Cannot save entry. Database has been blocked by another user. Please retry this operation in few seconds.");
inline const QString BlockedDeleteKey = QStringLiteral("Database message4");
inline const QString BlockedDeleteText = QStringLiteral(
    "Cannot delete entry. Database has been blocked by another user. Please retry this operation in few seconds.");

// The engine keeps a diary's path in its monitoring tables
// (MON$ATTACHMENTS.MON$ATTACHMENT_NAME, VARCHAR(255)), which the program reads
// to see who works on the diary: a longer path fails there with "string right
// truncation ... expected length 255". Such a path is refused before the
// engine sees it.
inline constexpr int MaxDiaryPathLength = 255;

// False, after telling the user why, when the engine cannot take the path.
[[nodiscard]] bool DiaryPathFits(const QString &path);
