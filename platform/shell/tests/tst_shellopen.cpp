#include "platform/shell/ShellOpen.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(shell::OpenResult)

// Links in entries may come from an import or from another user of a server
// diary: only web and mail addresses open at once, everything else asks, and
// nothing is ever run.
class TestShellOpen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_opened.clear();
        m_asked.clear();
        m_refused.clear();
        shell::SetDesktopOpenerForTesting([this](const QUrl &url) {
            m_opened.append(url);
            return true;
        });
        shell::SetOpenPrompts({[this](const QString &target) {
                                   m_asked.append(target);
                                   return m_answer;
                               },
                               [this](const QString &target, const QString &) { m_refused.append(target); }});
        QVERIFY(m_dir.isValid());
    }
    void cleanup()
    {
        shell::SetDesktopOpenerForTesting({});
        shell::SetOpenPrompts({});
    }

    void links_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<shell::OpenResult>("result");
        QTest::addColumn<QString>("opened");
        using R = shell::OpenResult;
        const QString document = file("My notes.txt", "plain text", false);
        const QString launcher
            = file("tool.desktop", "[Desktop Entry]\nType=Application\nExec=/bin/sh -c true\n", false);
        const QString hiddenLauncher = file("readme.txt", "[Desktop Entry]\nType=Application\nExec=true\n", false);
        const QString program = file("run.sh", "#!/bin/sh\ntrue\n", true);

        QTest::newRow("http") << "http://example.org/a?b=1" << false << false << R::Opened
                              << "http://example.org/a?b=1";
        QTest::newRow("https") << "https://example.org/" << false << false << R::Opened << "https://example.org/";
        QTest::newRow("mailto") << "mailto:anna@example.org" << false << false << R::Opened
                                << "mailto:anna@example.org";
        QTest::newRow("bare host is a web address")
            << "www.example.org" << false << false << R::Opened << "http://www.example.org";
        QTest::newRow("javascript") << "javascript:alert(1)" << true << false << R::Refused << "";
        QTest::newRow("data") << "data:text/html,<b>x</b>" << true << false << R::Refused << "";
        QTest::newRow("file url, yes") << QUrl::fromLocalFile(document).toString() << true << true << R::Opened
                                       << QUrl::fromLocalFile(document).toString();
        QTest::newRow("file url, no") << QUrl::fromLocalFile(document).toString() << false << true << R::Declined << "";
        QTest::newRow("path with spaces")
            << document << true << true << R::Opened << QUrl::fromLocalFile(document).toString();
        QTest::newRow(".desktop file") << launcher << true << false << R::Refused << "";
        QTest::newRow(".desktop file as url")
            << QUrl::fromLocalFile(launcher).toString() << true << false << R::Refused << "";
        QTest::newRow("launcher behind another name") << hiddenLauncher << true << false << R::Refused << "";
        QTest::newRow("executable") << program << true << false << R::Refused << "";
        QTest::newRow("other scheme, yes")
            << "ftp://example.org/a" << true << true << R::Opened << "ftp://example.org/a";
        QTest::newRow("other scheme, no") << "smb://server/share" << false << true << R::Declined << "";
        QTest::newRow("empty") << "  " << true << false << R::Failed << "";
    }
    void links()
    {
        QFETCH(QString, target);
        QFETCH(bool, answer);
        QFETCH(bool, asks);
        QFETCH(shell::OpenResult, result);
        QFETCH(QString, opened);
        m_answer = answer;
        QCOMPARE(shell::OpenLink(target), result);
        QCOMPARE(m_asked.size(), asks ? 1 : 0);
        QCOMPARE(m_refused.size(), result == shell::OpenResult::Refused ? 1 : 0);
        QCOMPARE(m_opened, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
    }

    // Attachments the program took out of the diary open like documents in a
    // file manager: at once, unless the desktop would run them.
    void documentsTheProgramWrote_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<shell::OpenResult>("result");
        using R = shell::OpenResult;
        QTest::newRow("text") << file("Summary.txt", "plain text", false) << false << false << R::Opened;
        QTest::newRow("picture") << file("lake.png", "\x89PNG\r\n\x1a\n", false) << false << false << R::Opened;
        // The desktop's types count shell scripts as programs.
        QTest::newRow("shell script") << file("setup.sh", "echo hi\n", false) << true << false << R::Refused;
        QTest::newRow("script by content")
            << file("notes", "#!/bin/sh\necho hi\n", false) << true << false << R::Refused;
        QTest::newRow("windows program, yes") << file("Setup.EXE", "MZ", false) << true << true << R::Opened;
        QTest::newRow("windows program, no") << file("Tool.exe", "MZ", false) << false << true << R::Declined;
        QTest::newRow("launcher") << file("tool2.desktop", "[Desktop Entry]\nType=Application\nExec=true\n", false)
                                  << true << false << R::Refused;
        QTest::newRow("missing") << m_dir.filePath(QStringLiteral("gone.txt")) << true << false << R::Failed;
    }
    void documentsTheProgramWrote()
    {
        QFETCH(QString, path);
        QFETCH(bool, answer);
        QFETCH(bool, asks);
        QFETCH(shell::OpenResult, result);
        m_answer = answer;
        QCOMPARE(shell::OpenDocument(path), result);
        QCOMPARE(m_asked.size(), asks ? 1 : 0);
        QCOMPARE(m_opened.size(), result == shell::OpenResult::Opened ? 1 : 0);
        if (result == shell::OpenResult::Opened)
            QCOMPARE(m_opened.first(), QUrl::fromLocalFile(path));
    }

    void withoutPromptsNothingThatAsksIsOpened()
    {
        shell::SetOpenPrompts({});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Not opened: ")));
        QCOMPARE(shell::OpenLink(QStringLiteral("javascript:alert(1)")), shell::OpenResult::Refused);
        QCOMPARE(shell::OpenLink(file("a.txt", "x", false)), shell::OpenResult::Declined);
        QCOMPARE(shell::OpenLink(QStringLiteral("https://example.org/")), shell::OpenResult::Opened);
        QCOMPARE(m_opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/"))});
    }

    void parametersStartNothing()
    {
        const QString program = file("tool.sh", "#!/bin/sh\ntouch \"$1\"\n", true);
        const QString mark = m_dir.filePath(QStringLiteral("ran"));
        QVERIFY(!shell::ShellOpen(program, mark));
        QCOMPARE(m_refused, QStringList{program});
        QTest::qWait(200);
        QVERIFY(!QFile::exists(mark));
        QVERIFY(m_opened.isEmpty());
    }

private:
    QString file(const char *name, const char *content, bool executable)
    {
        const QString path = m_dir.filePath(QLatin1String(name));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) < 0)
            qFatal("cannot write %s", name);
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFile::ExeOwner);
        return path;
    }

    QTemporaryDir m_dir;
    QList<QUrl> m_opened;
    QStringList m_asked;
    QStringList m_refused;
    bool m_answer = false;
};

QTEST_MAIN(TestShellOpen)
#include "tst_shellopen.moc"
