/*
 * Pairs a lookup key with its English text for each message, to be handed on together, as the
 * paste code does with ShowDatabaseMessage.
 */
#pragma once

#include <QString>

// Messages of the record functions (section "Messages").
inline const QString NoRightsKey = QStringLiteral("Database message18");
inline const QString NoRightsText = QStringLiteral("There are unaccessible objects. You do not have enough rights for "
                                                   "this operation. Please contact the database administrator.");
inline const QString RecordDeletedKey = QStringLiteral("Records message1");
inline const QString RecordDeletedText = QStringLiteral("This record has been deleted by another user.");
inline const QString RecordNotFoundKey = QStringLiteral("Records message4");
inline const QString RecordNotFoundText = QStringLiteral("Record not found.");
// This text asks a question, so whoever shows it has to offer a choice and act on the answer,
// unlike the plain notices above.
inline const QString ParentDeletedKey = QStringLiteral("Records message10");
inline const QString ParentDeletedText = QStringLiteral(
    "Parent folder has been deleted by another user. Do you want to create this record in the root folder?");
