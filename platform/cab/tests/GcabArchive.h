#pragma once

// Archives for the tests, made by Debian's gcab the way a legacy backup was
// made: "gcab -c -n <archive> <files>", then, for names gcab would never
// store, the name bytes edited in place.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace gcabtest {

using Member = QPair<QString, QByteArray>; // stored name, content

inline QString GcabProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("gcab"));
}

// Writes the members into a folder of their own beside the archive and packs
// them; false with error set when gcab fails.
inline bool MakeArchive(const QString &archive, const QList<Member> &members, QString *error)
{
    const QString sources = archive + QStringLiteral(".src");
    QDir().mkpath(sources);
    QStringList arguments{QStringLiteral("-c"), QStringLiteral("-n"), archive};
    for (const Member &member : members) {
        QFile file(sources + QLatin1Char('/') + member.first);
        if (!file.open(QIODevice::WriteOnly) || file.write(member.second) != member.second.size()) {
            *error = QStringLiteral("cannot write ") + file.fileName();
            return false;
        }
        arguments << file.fileName();
    }
    QProcess gcab;
    gcab.start(GcabProgram(), arguments);
    if (!gcab.waitForFinished(30000) || gcab.exitStatus() != QProcess::NormalExit || gcab.exitCode() != 0) {
        *error = QStringLiteral("gcab failed: ") + QString::fromLocal8Bit(gcab.readAllStandardError());
        return false;
    }
    QDir(sources).removeRecursively();
    return true;
}

// The offset of a stored item name (with its terminating zero) in the archive.
inline qsizetype NameOffset(const QByteArray &bytes, const QString &name)
{
    QByteArray stored = name.toUtf8();
    stored.append(char(0));
    return bytes.indexOf(stored);
}

// Replaces a stored name by another of the same length.
inline bool RenameItem(const QString &archive, const QString &from, const QString &to)
{
    QFile file(archive);
    if (from.toUtf8().size() != to.toUtf8().size() || !file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const qsizetype at = NameOffset(bytes, from);
    if (at < 0)
        return false;
    bytes.replace(at, from.toUtf8().size(), to.toUtf8());
    return file.seek(0) && file.write(bytes) == bytes.size();
}

// Sets the size the archive gives for an item (the 32-bit length at the start
// of its file header, 16 bytes before the name) without changing its data.
inline bool SetItemSize(const QString &archive, const QString &name, quint32 size)
{
    QFile file(archive);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const qsizetype at = NameOffset(bytes, name) - 16;
    if (at < 0)
        return false;
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((size >> (8 * i)) & 0xff);
    return file.seek(0) && file.write(bytes) == bytes.size();
}

} // namespace gcabtest
