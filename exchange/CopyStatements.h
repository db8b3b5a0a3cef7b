/*
 * Holds SQL texts with named parameters, which the caller binds by name. Every statement draws the
 * row's ID from a generator of the receiving diary, so source IDs are never carried over and
 * cannot collide with existing ones. Folders, entries and categories return the new ID, from which
 * a caller can map old IDs to new.
 */
#pragma once

#include <QString>

// The statements with which every copy between two diaries writes its rows
// into the receiving diary: export to a new diary, import of a diary and of
// an old-format diary.
namespace diarycopy {

// A folder row carries an image but no document, date or category. The Owner_ID bound here has to
// be an ID of the receiving diary, not the source's.
inline const QString FolderInsert
    = QStringLiteral("INSERT into Diary (ID, Owner_ID, Created, Modified, Deleted, Created_By, Modified_By, "
                     "Deleted_By, Sort_No, Type, FImage, FImage_Index, Title) VALUES (NEXT VALUE FOR G_DIARY_ID, "
                     ":Owner_ID, :Created,:Modified, :Deleted, :Created_By, :Modified_By, :Deleted_By, :Sort_No, "
                     ":Type, :FImage, :FImage_Index, :Title) RETURNING ID");
// Category and Owner_ID refer to rows that got new IDs themselves, so the source's values have to
// be translated before binding.
inline const QString EntryInsert
    = QStringLiteral("INSERT into Diary (ID, Owner_ID, Users, Created, Modified, Deleted, Created_By, Modified_By, "
                     "Deleted_By, Sort_No, Type, Has_Attachment, Has_Multimedia, Title, Diary_Data, Diary_Text, "
                     "Diary_Date, Category) VALUES (NEXT VALUE FOR G_DIARY_ID, :Owner_ID, :Users, "
                     ":Created,:Modified, :Deleted, :Created_By, :Modified_By, :Deleted_By, :Sort_No, :Type, "
                     ":Has_Attachment, :Has_Multimedia, :Title, :Diary_Data, :Diary_Text, :Diary_Date, :Category) "
                     "RETURNING ID");
inline const QString CategoryInsert
    = QStringLiteral("INSERT into Categories (ID, Name, Color, R_No) VALUES (NEXT VALUE FOR G_Categories_ID, :Name, "
                     ":Color, :R_No) RETURNING ID");
// Returns no ID, unlike the others. The variant below differs only in leaving out Description, so
// a change to the other columns belongs in both.
inline const QString AttachmentInsert
    = QStringLiteral("INSERT into Attachments (ID, Owner_ID, Name, Type, Info_1, Info_2, Att_Size, Att_Date, "
                     "Description) VALUES (NEXT VALUE FOR G_ATTACHMENTS_ID, :Owner_ID, :Name, :Type,:Info_1, "
                     ":Info_2, :Att_Size, :Att_Date, :Description)");
// For sources whose attachments carry no description.
inline const QString AttachmentInsertWithoutDescription
    = QStringLiteral("INSERT into Attachments (ID, Owner_ID, Name, Type, Info_1, Info_2, Att_Size, Att_Date) VALUES "
                     "(NEXT VALUE FOR G_ATTACHMENTS_ID, :Owner_ID, :Name, :Type,:Info_1, :Info_2, :Att_Size, "
                     ":Att_Date)");

} // namespace diarycopy
