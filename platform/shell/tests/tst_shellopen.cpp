/*
 * Runs OpenLink, OpenDocument and ShellOpen with the desktop and the user's answers replaced by
 * recording functions. Before each test or data row, init installs an opener and three prompts
 * that write into member lists, and the test then compares those lists with what should have been
 * asked, warned about, refused or opened. The files behind the rows are real ones in a temporary
 * folder, because the verdict on a local file also depends on its content and its executable bit.
 * m_answer has to be set before the call under test, since the prompts read it while that call
 * runs.
 */
#include "platform/shell/ShellOpen.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Lets the enum travel through a test data column and come back out of QFETCH.
Q_DECLARE_METATYPE(shell::OpenResult)

// Links in entries may come from an import or from another user of a server
// diary: only web and mail addresses open at once, everything else asks, and
// what the desktop would run asks the warning question first.
class TestShellOpen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every data row as well as every plain test, so the counts compared later belong
    // to one call only. The files in m_dir stay.
    void init()
    {
        m_opened.clear();
        m_asked.clear();
        m_refused.clear();
        m_warned.clear();
        // Reporting success makes each address that gets this far count as opened; nothing reaches
        // the real desktop.
        shell::SetDesktopOpenerForTesting([this](const QUrl &url) {
            m_opened.append(url);
            return true;
        });
        // The functions are given by position and must follow the member order of OpenPrompts: the
        // plain question, the refusal notice, the warning question. Both questions return the same
        // m_answer, so a test tells them apart by which list has grown.
        shell::SetOpenPrompts({[this](const QString &target) {
                                   m_asked.append(target);
                                   return m_answer;
                               },
                               [this](const QString &target, const QString &) { m_refused.append(target); },
                               [this](const QString &target, const QString &risk) {
                                   m_warned.append(target);
                                   m_risks.append(risk);
                                   return m_answer;
                               }});
        QVERIFY(m_dir.isValid());
    }
    // The installed functions capture this, so they are taken out again before the test object can
    // go away.
    void cleanup()
    {
        shell::SetDesktopOpenerForTesting({});
        shell::SetOpenPrompts({});
    }

    // Each row gives a target, the answer to any question, the question expected, the result and
    // the address expected at the desktop. Rows that expect no question but carry the answer yes,
    // such as the javascript one, show that consent cannot change the outcome.
    void links_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("question"); // "", "open" or "run"
        QTest::addColumn<shell::OpenResult>("result");
        QTest::addColumn<QString>("opened");
        using R = shell::OpenResult;
        const QString document = file("My notes.txt", "plain text", false);
        const QString launcher
            = file("tool.desktop", "[Desktop Entry]\nType=Application\nExec=/bin/sh -c true\n", false);
        // A harmless suffix and no executable bit leave the content as the only sign of a
        // launcher.
        const QString hiddenLauncher = file("readme.txt", "[Desktop Entry]\nType=Application\nExec=true\n", false);
        const QString script = file("run.sh", "#!/bin/sh\ntrue\n", true);
        // The plain path and this file URL name the same document, so the rows for both expect the
        // same address at the desktop.
        const QString url = QUrl::fromLocalFile(document).toString();

        QTest::newRow("http") << "http://example.org/a?b=1" << false << "" << R::Opened << "http://example.org/a?b=1";
        QTest::newRow("https") << "https://example.org/" << false << "" << R::Opened << "https://example.org/";
        QTest::newRow("mailto") << "mailto:anna@example.org" << false << "" << R::Opened << "mailto:anna@example.org";
        QTest::newRow("bare host is a web address")
            << "www.example.org" << false << "" << R::Opened << "http://www.example.org";
        QTest::newRow("javascript") << "javascript:alert(1)" << true << "" << R::Refused << "";
        QTest::newRow("data") << "data:text/html,<b>x</b>" << true << "" << R::Refused << "";
        QTest::newRow("file url, yes") << url << true << "open" << R::Opened << url;
        QTest::newRow("file url, no") << url << false << "open" << R::Declined << "";
        QTest::newRow("path with spaces") << document << true << "open" << R::Opened << url;
        QTest::newRow("other scheme, yes")
            << "ftp://example.org/a" << true << "open" << R::Opened << "ftp://example.org/a";
        QTest::newRow("other scheme, no") << "smb://server/share" << false << "open" << R::Declined << "";
        // Two spaces count as an empty target: the result is Failed and nobody is asked, although
        // the answer would be yes.
        QTest::newRow("empty") << "  " << true << "" << R::Failed << "";

        // What the desktop would run: the warning question, and only yes opens.
        QTest::newRow(".desktop file, no") << launcher << false << "run" << R::Declined << "";
        QTest::newRow(".desktop file as url, yes") << QUrl::fromLocalFile(launcher).toString() << true << "run"
                                                   << R::Opened << QUrl::fromLocalFile(launcher).toString();
        QTest::newRow("launcher behind another name") << hiddenLauncher << false << "run" << R::Declined << "";
        QTest::newRow("executable script, no") << script << false << "run" << R::Declined << "";
        QTest::newRow("executable script, yes")
            << script << true << "run" << R::Opened << QUrl::fromLocalFile(script).toString();
        // These suffixes have to be enough by themselves: the files made from them hold a single
        // "x" and are not executable.
        const char *const kinds[]
            = {"exe", "jar", "sh", "AppImage", "bat", "cmd", "com", "msi", "run", "bin", "py", "pl"};
        // Each suffix gives two rows, so the twelve make 24: with no, ".exe" ends as Declined and
        // nothing opened, with yes as Opened with the file's URL.
        for (const char *kind : kinds) {
            const QString name = QStringLiteral("tool.") + QLatin1String(kind);
            const QString path = file(qPrintable(name), "x", false);
            QTest::addRow(".%s, no", kind) << path << false << "run" << R::Declined << "";
            QTest::addRow(".%s, yes", kind)
                << path << true << "run" << R::Opened << QUrl::fromLocalFile(path).toString();
        }
        QTest::newRow("upper-case suffix") << file("SETUP.EXE", "MZ", false) << false << "run" << R::Declined << "";
        // This name has no suffix to go by. The literal is in two pieces because in "\x7fELF" the
        // E would be read as another hex digit of the escape.
        QTest::newRow("executable bit alone") << file("tool",
                                                      "\x7f"
                                                      "ELF",
                                                      true)
                                              << false << "run" << R::Declined << "";
        // The file name in the link's path decides here: the same share without setup.exe gets
        // only the plain question in the row further up.
        QTest::newRow("a program on a share") << "smb://server/share/setup.exe" << false << "run" << R::Declined << "";
        // Folders usually carry executable bits on Unix, which must not make them count as
        // programs.
        QTest::newRow("a folder is no program")
            << m_dir.path() << true << "open" << R::Opened << QUrl::fromLocalFile(m_dir.path()).toString();
    }
    void links()
    {
        QFETCH(QString, target);
        QFETCH(bool, answer);
        QFETCH(QString, question);
        QFETCH(shell::OpenResult, result);
        QFETCH(QString, opened);
        // The prompts look at this member during OpenLink, so it must be set first.
        m_answer = answer;
        QCOMPARE(shell::OpenLink(target), result);
        // At most one kind of question may be asked. For the row ".exe, no" the lists hold no
        // plain question, one warning and no opened address.
        QCOMPARE(m_asked.size(), question == QLatin1String("open") ? 1 : 0);
        QCOMPARE(m_warned.size(), question == QLatin1String("run") ? 1 : 0);
        // The count check above has already shown that a warning came in, so the list has a last
        // element, and it is the risk just reported.
        if (question == QLatin1String("run"))
            QVERIFY2(m_risks.constLast().startsWith(QLatin1String("it is a")), qPrintable(m_risks.constLast()));
        QCOMPARE(m_refused.size(), result == shell::OpenResult::Refused ? 1 : 0);
        // Comparing whole lists also catches a target that was opened twice, or opened in spite of
        // a no.
        QCOMPARE(m_opened, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
    }

    // Attachments the program took out of the diary open like documents in a
    // file manager: at once, unless the desktop would run them.
    void documentsTheProgramWrote_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("warns");
        QTest::addColumn<shell::OpenResult>("result");
        using R = shell::OpenResult;
        QTest::newRow("text") << file("Summary.txt", "plain text", false) << false << false << R::Opened;
        QTest::newRow("picture") << file("lake.png", "\x89PNG\r\n\x1a\n", false) << false << false << R::Opened;
        QTest::newRow("shell script") << file("setup.sh", "echo hi\n", false) << false << true << R::Declined;
        // With neither a suffix nor an executable bit, the "#!" at the start of the content has to
        // bring up the warning.
        QTest::newRow("script by content")
            << file("notes", "#!/bin/sh\necho hi\n", false) << false << true << R::Declined;
        QTest::newRow("windows program, yes") << file("Setup.EXE", "MZ", false) << true << true << R::Opened;
        QTest::newRow("windows program, no") << file("Tool.exe", "MZ", false) << false << true << R::Declined;
        QTest::newRow("launcher") << file("tool2.desktop", "[Desktop Entry]\nType=Application\nExec=true\n", false)
                                  << false << true << R::Declined;
        // This file is not created. It must fail before any question, even though the answer would
        // be yes.
        QTest::newRow("missing") << m_dir.filePath(QStringLiteral("gone.txt")) << true << false << R::Failed;
    }
    void documentsTheProgramWrote()
    {
        QFETCH(QString, path);
        QFETCH(bool, answer);
        QFETCH(bool, warns);
        QFETCH(shell::OpenResult, result);
        m_answer = answer;
        QCOMPARE(shell::OpenDocument(path), result);
        // OpenDocument skips the plain question altogether; only the warning may appear.
        QVERIFY(m_asked.isEmpty());
        QCOMPARE(m_warned.size(), warns ? 1 : 0);
        QCOMPARE(m_opened.size(), result == shell::OpenResult::Opened ? 1 : 0);
        if (result == shell::OpenResult::Opened)
            QCOMPARE(m_opened.first(), QUrl::fromLocalFile(path));
    }

    // Takes away the prompts that init installed and checks that a missing prompt acts like a no,
    // while a web address still opens because it needs no question.
    void withoutPromptsNothingThatAsksIsOpened()
    {
        shell::SetOpenPrompts({});
        // The test fails if no such warning is logged, so a refusal that has no prompt to report
        // to must still leave a trace.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Not opened: ")));
        QCOMPARE(shell::OpenLink(QStringLiteral("javascript:alert(1)")), shell::OpenResult::Refused);
        QCOMPARE(shell::OpenLink(file("a.txt", "x", false)), shell::OpenResult::Declined);
        QCOMPARE(shell::OpenLink(file("b.exe", "MZ", false)), shell::OpenResult::Declined);
        QCOMPARE(shell::OpenLink(QStringLiteral("https://example.org/")), shell::OpenResult::Opened);
        QCOMPARE(m_opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/"))});
    }

    // The script would create the file named by its first argument. If that file is absent
    // afterwards, the program did not run with the parameters.
    void parametersStartNothing()
    {
        const QString program = file("tool.sh", "#!/bin/sh\ntouch \"$1\"\n", true);
        const QString mark = m_dir.filePath(QStringLiteral("ran"));
        QVERIFY(!shell::ShellOpen(program, mark));
        QCOMPARE(m_refused, QStringList{program});
        // A process started in the background would need a moment to create the file; checking at
        // once could pass too early.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(mark));
        QVERIFY(m_opened.isEmpty());
    }

private:
    // Writes a file into the shared temporary folder and returns its path, replacing the content
    // of an earlier file of that name. The content ends at its first zero byte. A failure aborts
    // the whole run, since the rows built on the file would be meaningless.
    QString file(const char *name, const char *content, bool executable)
    {
        const QString path = m_dir.filePath(QLatin1String(name));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) < 0)
            qFatal("cannot write %s", name);
        // Closing flushes the content, so the code under test finds it when it looks into the
        // file.
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFile::ExeOwner);
        return path;
    }

    // Lives as long as the test object, so files written by a data function are still there when
    // its rows run.
    QTemporaryDir m_dir;
    QList<QUrl> m_opened;
    QStringList m_asked;
    QStringList m_refused;
    QStringList m_warned;
    QStringList m_risks;
    bool m_answer = false;
};

QTEST_MAIN(TestShellOpen)
#include "tst_shellopen.moc"
