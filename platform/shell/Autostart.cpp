/*
 * Keeps desktop entries in the session's autostart folder: one function writes an entry, one
 * removes it and one looks for it. All three build the path from AutostartFolder and the given
 * file name, so callers must pass the same name each time, and all give false when there is no
 * folder.
 */
#include "platform/shell/Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace shell {

namespace {
// Desktop-entry values escape backslashes; Exec also needs quoting for blanks.
QString quoteExec(const QString &path)
{
    QString escaped = path;
    // Backslashes go first, or those added for the other characters would be doubled too. Exec is
    // unescaped twice, as a value and as a quoted argument, so one backslash becomes four and $
    // becomes \\$.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\\\""));
    escaped.replace(QLatin1Char('`'), QLatin1String("\\\\`"));
    escaped.replace(QLatin1Char('$'), QLatin1String("\\\\$"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString escapeValue(QString value)
{
    return value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
}
} // namespace

QString AutostartFolder()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        return {};
    return config + QLatin1String("/autostart");
}

bool CreateAutostartEntry(const QString &fileName, const QString &executable, const QString &name)
{
    const QString folder = AutostartFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    // Writes to a temporary file that commit renames into place, so a failure leaves an earlier
    // entry intact. commit also reports a failed write.
    QSaveFile file(folder + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString text = QLatin1String("[Desktop Entry]\nType=Application\nName=") + name + QLatin1String("\nExec=")
        + quoteExec(executable) + QLatin1String("\nPath=")
        + escapeValue(QFileInfo(executable).absolutePath() + QLatin1Char('/'))
        + QLatin1String("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    file.write(text.toUtf8());
    return file.commit();
}

bool RemoveAutostartEntry(const QString &fileName)
{
    const QString folder = AutostartFolder();
    if (folder.isEmpty())
        return false;
    const QString path = folder + QLatin1Char('/') + fileName;
    // An entry that is already absent counts as removed.
    return !QFile::exists(path) || QFile::remove(path);
}

bool AutostartEntryExists(const QString &fileName)
{
    const QString folder = AutostartFolder();
    return !folder.isEmpty() && QFileInfo::exists(folder + QLatin1Char('/') + fileName);
}

} // namespace shell
