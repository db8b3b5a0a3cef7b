/*
 * Loads the server settings all or nothing: the lines are gathered in a hash first, then the four
 * needed values are taken from it and checked together, so a caller gets either a complete fixture
 * or none.
 */
#include "tests/support/ServerFixture.h"

#include <QFile>
#include <QHash>
#include <QtGlobal>

std::optional<ServerFixture> ServerFixture::load()
{
    const QString path = qEnvironmentVariable("QUILLORA_FB_SERVER_ENV");
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;

    QHash<QString, QString> values;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Only the first '=' splits, so "KEY=a=b" gives the value "a=b"; -1 (no '=') and 0 (no
        // key) skip the line.
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0 || line.startsWith('#'))
            continue;
        // Values stay as written: a password may start or end with blanks.
        values.insert(QString::fromUtf8(line.left(eq)).trimmed(), QString::fromUtf8(line.mid(eq + 1)));
    }

    ServerFixture fixture;
    fixture.host = values.value(QStringLiteral("QUILLORA_FB_HOST"));
    bool portOk = false;
    // A missing or non-numeric port leaves portOk false.
    fixture.port = values.value(QStringLiteral("QUILLORA_FB_PORT")).toInt(&portOk);
    fixture.password = values.value(QStringLiteral("QUILLORA_FB_PASSWORD"));
    fixture.root = values.value(QStringLiteral("QUILLORA_FB_ROOT"));
    if (fixture.host.isEmpty() || !portOk || fixture.port <= 0 || fixture.port > 65535 || fixture.password.isEmpty()
        || fixture.root.isEmpty())
        return std::nullopt;
    return fixture;
}
