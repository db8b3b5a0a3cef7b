/*
 * Creates, inspects and removes one autostart entry through the shell functions, reading the
 * resulting file back from a test profile's autostart folder. The sequence matters: the entry is
 * absent, created twice, then removed twice, so each check rests on the state the calls before it
 * left.
 */
#include "platform/shell/Autostart.h"
#include "tests/support/TestProfile.h"

#include <QFile>
#include <QTest>

class TestAutostart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_config = std::make_unique<TestProfile>(); }

    void createTwiceLeavesOneEntryAndRemoveDeletesIt()
    {
        // The space in the path makes the check of the quoted Exec value meaningful.
        const QString exe = QStringLiteral("/opt/My Diary/bin/Diary");
        QVERIFY(!shell::AutostartEntryExists(QStringLiteral("Quillora.desktop")));
        QVERIFY(shell::CreateAutostartEntry(QStringLiteral("Quillora.desktop"), exe, QStringLiteral("Quillora")));
        QVERIFY(shell::CreateAutostartEntry(QStringLiteral("Quillora.desktop"), exe, QStringLiteral("Quillora")));
        QVERIFY(shell::AutostartEntryExists(QStringLiteral("Quillora.desktop")));
        // Two creations with the same name must overwrite one file, not add a second.
        QCOMPARE(QDir(m_config->path() + QStringLiteral("/autostart")).entryList(QDir::Files).size(), 1);

        QFile file(m_config->path() + QStringLiteral("/autostart/Quillora.desktop"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
        QVERIFY(text.contains(QStringLiteral("Exec=\"/opt/My Diary/bin/Diary\"\n")));
        QVERIFY(text.contains(QStringLiteral("Path=/opt/My Diary/bin/\n")));

        QVERIFY(shell::RemoveAutostartEntry(QStringLiteral("Quillora.desktop")));
        QVERIFY(!shell::AutostartEntryExists(QStringLiteral("Quillora.desktop")));
        // Removing an entry that is already gone also counts as success.
        QVERIFY(shell::RemoveAutostartEntry(QStringLiteral("Quillora.desktop")));
    }

private:
    std::unique_ptr<TestProfile> m_config;
};

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
