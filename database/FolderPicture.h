#pragma once

#include <QString>

class TDatabasesDM;

// Gives a folder one of the standard pictures: its picture number, no custom
// picture, and the modification stamp. Runs in the diary transaction and
// rolls it back when the write fails; the failure passes on.
void SaveFolderImageIndex(TDatabasesDM &dm, qint64 id, int imageIndex);
