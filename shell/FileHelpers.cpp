/*
 * Empties the program's temporary folder and writes byte counts as readable sizes in the user's
 * number format.
 */
#include "shell/Helpers.h"

#include "platform/vcl/ProgramDir.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <cmath>

void ClearTempFiles()
{
    QDir dir(vcl::ProgramPath(QStringLiteral("TmpFiles")));
    if (!dir.exists())
        return;
    // Only files are listed, so subfolders and their contents stay.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        QFile::remove(dir.filePath(name));
}

QString FormatFileSize(qint64 size)
{
    // 1536 bytes become 1.5 and show as 1.50 KB; 1048576 reach 1024 and move on to 1.00 MB.
    double value = size / 1024.0;
    QString unit = QStringLiteral(" KB");
    if (value >= 1024) {
        value /= 1024;
        unit = QStringLiteral(" MB");
        if (value >= 1024) {
            value /= 1024;
            unit = QStringLiteral(" GB");
        }
    }
    // The default rounding mode rounds halves to even.
    const double rounded = std::nearbyint(value * 100) / 100;
    return QLocale().toString(rounded, 'f', 2) + unit;
}
