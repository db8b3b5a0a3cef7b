#pragma once

#include <QString>

// The working files that the operations on a local diary make beside it,
// named after the diary ("<file>" its file name, "<name>" that without the
// extension):
//
//   "<name>.tmp"               the rebuild of a damaged diary ("<name>.tmp.part"
//                              while it is copied in from another file system)
//   ".<file>.restore-XXXXXX/"  the private folder of a restore or a pack
//   "<file>.loading"           a copy loaded from a cloud folder (and the
//                              "<file>.loading.XXXXXX" it is written as)
//   "<file>.converting"        an old-format diary converted into this file
//
// An interrupted run (killed, crashed, the power gone) leaves them behind,
// and they may hold the content of an encrypted diary in plain text.

[[nodiscard]] QString RebuildWorkingFile(const QString &diary);
// The QTemporaryDir template of a restore's private folder.
[[nodiscard]] QString RestoreFolderTemplate(const QString &diary);
[[nodiscard]] QString LoadingWorkingFile(const QString &diary);
[[nodiscard]] QString ConversionWorkingFile(const QString &diary);

// Removes what an interrupted run left beside the diary: only names of the
// list above, only a diary file (by its header) or a private folder of this
// user, never one still in use. For the moment the program holds the diary
// alone, so that no other run can be working on it.
void RemoveLeftWorkingFiles(const QString &diary);

// While it lives, the working file or folder at the path is in use and is
// never taken for a leftover.
class WorkingPathInUse final
{
public:
    explicit WorkingPathInUse(QString path);
    ~WorkingPathInUse();
    WorkingPathInUse(const WorkingPathInUse &) = delete;
    WorkingPathInUse &operator=(const WorkingPathInUse &) = delete;

private:
    QString m_path;
};
