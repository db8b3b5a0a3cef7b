/*
 * Turns copies of old-format files into new diaries, through ConvertOldDatabase and once through
 * the main window, and checks the resulting files, the texts shown and the state of the data
 * module. Before a test, init builds a new DiaryTestEnv, a folder for the old file and a
 * ShowMessage hook that collects texts in m_messages and answers with m_answer. copyFixture then
 * puts a file into that folder, and a TDatabaseObject with only its path set goes into the
 * conversion, which on success rewrites it to name the new diary. Texts arrive by two ways, the
 * hook and vcl::MessageBox, so answers for both have to be ready before the conversion starts.
 */
#include "../../database/tests/DiaryTestEnv.h"

#include "admin/ConvertDatabaseForm.h"
#include "database/DatabaseUi.h"
#include "database/Databases.h"
#include "editor/RichTextActions.h"
#include "mainwindow/MainForm.h"
#include "platform/fb/Fb.h"
#include "platform/jet/OldFormatSource.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "records/TreeLoading.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProgressBar>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>

namespace {

// OLD_FIXTURES_DIR is joined to the slash as neighbouring string literals, so the build has to
// define it as a quoted string.
QString fixture(const QString &name)
{
    return QStringLiteral(OLD_FIXTURES_DIR "/") + name;
}

// A file that cannot be opened gives an empty array and no error. The missing-file row relies on
// this, as it compares empty with empty, while a test that looks for absent text must first check
// that the array is not empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A text of an entry of newer.qlrv as the new diary stores it in plain text.
const QByteArray Marker = QByteArrayLiteral("We arrived late.");
// Set as CryptKey before a conversion and expected to be there unchanged after it.
const QString Password = QStringLiteral("Old diary's new key");

} // namespace

// The conversion of old-format diaries through the data module and its
// progress window, into files beside the old one.
class tst_convertdatabase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The environment comes first, because the data module and the folder path are taken from it.
    // Leftover answers and texts of the previous test are dropped so that they cannot satisfy a
    // check in this one.
    void init()
    {
        m_env = std::make_unique<DiaryTestEnv>();
        m_messages.clear();
        vcl::MessageBox::clearNextAnswer();
        // The hook reads m_answer when it is called, not when it is installed, so a test can still
        // change the answer after init, as the cancelled conversion does.
        DatabaseUi().ShowMessage = [this](const QString &text, vcl::MsgIcon, vcl::MsgButtons) {
            m_messages << text;
            return m_answer;
        };
        m_answer = vcl::MsgResult::Ok;
        m_env->dm->ShowConvertWindow = &RunConvertDatabase;
        m_folder = m_env->path(QStringLiteral("old"));
        QDir().mkpath(m_folder);
    }

    // A fresh TDatabaseUi replaces the hook, which holds a pointer to this test object, before the
    // environment and its data module go.
    void cleanup()
    {
        DatabaseUi() = TDatabaseUi();
        m_env.reset();
    }

    void convertsBesideTheOldFile()
    {
        const QString old = copyFixture(QStringLiteral("newer.qlrv"), QStringLiteral("Family.qlrv"));
        const QByteArray before = readAll(old);
        // The list gets an object of its own with the same path as first, which is not in the
        // list. The conversion has to update both: the object passed in and the listed one that
        // names the same file.
        auto *listed = new TDatabaseObject;
        listed->Database = old;
        m_env->dm->DatabaseList.append(listed);
        TDatabaseObject first;
        first.Database = old;
        // The two favorites too long for the new diary are named.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(m_env->dm->ConvertOldDatabase(&first));
        QVERIFY2(vcl::MessageBox::lastText().contains(QLatin1String("Huge")), qPrintable(vcl::MessageBox::lastText()));
        // Just the opening question goes through the hook. The text about the favorites came
        // through vcl::MessageBox and is therefore not counted here.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().startsWith(QLatin1String("Old database format detected. Quillora will now")),
                 qPrintable(m_messages.first()));
        QCOMPARE(first.Protocol, QStringLiteral("Local"));
        QCOMPARE(first.Database, m_folder + QStringLiteral("/Family.qlrn"));
        QCOMPARE(listed->Protocol, QStringLiteral("Local"));
        QCOMPARE(listed->Database, first.Database);
        // A conversion started by itself leaves nothing open, neither the new diary on the shared
        // connection nor the reader of the old file.
        QVERIFY(!m_env->dm->connection.diary.isConnected());
        QVERIFY(!m_env->dm->OldDatabase);

        // The second conversion of the same file takes the next free name.
        TDatabaseObject second;
        second.Database = old;
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        // Family.qlrn exists by now, so the new name gets a number and becomes Family(1).qlrn; the
        // first result is not overwritten.
        QVERIFY(m_env->dm->ConvertOldDatabase(&second));
        QCOMPARE(second.Database, m_folder + QStringLiteral("/Family(1).qlrn"));
        QCOMPARE(readAll(old), before);
        // The listing is sorted by name, and an opening bracket sorts before a dot, so
        // Family(1).qlrn comes ahead of Family.qlrn.
        QCOMPARE(QDir(m_folder).entryList(QDir::Files),
                 (QStringList{QStringLiteral("Family(1).qlrn"), QStringLiteral("Family.qlrn"),
                              QStringLiteral("Family.qlrv")}));

        // The new diary holds the old content, readable and unencrypted.
        fb::Connection c;
        c.open(m_env->dm->connection.LocalParams(first.Database));
        // The condition ID > 0 keeps rows with a zero or negative id out of the count, so that the
        // 11 are entries and folders with ordinary ids.
        QCOMPARE(Scalar(c, QStringLiteral("select count(*) from DIARY where ID > 0")).toInt(), 11);
        QCOMPARE(Scalar(c, QStringLiteral("select count(*) from FAVORITES")).toInt(), 5);
        c.close();
        // Finding the text in the raw bytes of the file shows that no encryption took place, since
        // CryptKey was not set in this test. The connection is closed before the file is read.
        QVERIFY(readAll(first.Database).contains(Marker));
    }

    void cancelledQuestionTouchesNothing()
    {
        const QString old = copyFixture(QStringLiteral("older.qlrv"), QStringLiteral("Family.qlrv"));
        // Cancel is the answer to the question that comes before the conversion. The call must
        // then return false and leave the path and the empty Protocol of the object alone.
        m_answer = vcl::MsgResult::Cancel;
        TDatabaseObject db;
        db.Database = old;
        QVERIFY(!m_env->dm->ConvertOldDatabase(&db));
        QCOMPARE(db.Database, old);
        QVERIFY(db.Protocol.isEmpty());
        QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList{QStringLiteral("Family.qlrv")});
    }

    // The message column holds a piece of the expected text, and namesFile tells whether the full
    // path must be shown too. An empty fixtureName means that no file is copied, which gives the
    // row for a missing file.
    void failuresLeaveNoDiary_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("namesFile");
        QTest::newRow("damaged table") << QStringLiteral("damaged-definition.qlrv") << QStringLiteral("Family.qlrv")
                                       << true;
        QTest::newRow("cut file") << QStringLiteral("damaged-cut.qlrv") << QStringLiteral("Family.qlrv") << true;
        QTest::newRow("missing") << QString() << QStringLiteral("File not found.") << false;
        // Refused from its tables, before a new diary is made.
        QTest::newRow("another program's file")
            << QStringLiteral("contacts.qlrv") << QStringLiteral("This file is not a Quillora diary.") << true;
    }

    // The window or the data module shows why; nothing but the old file stays.
    void failuresLeaveNoDiary()
    {
        QFETCH(QString, fixtureName);
        QFETCH(QString, message);
        QFETCH(bool, namesFile);
        const QString old = fixtureName.isEmpty() ? m_folder + QStringLiteral("/Family.qlrv")
                                                  : copyFixture(fixtureName, QStringLiteral("Family.qlrv"));
        // For the missing file this is empty, and the comparison at the end then holds as long as
        // no file has appeared there.
        const QByteArray before = readAll(old);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        TDatabaseObject db;
        db.Database = old;
        QVERIFY(!m_env->dm->ConvertOldDatabase(&db));
        // The first text caught by the hook is left out, so the opening question cannot count as
        // the reason for the failure. What remains is joined with the last message box, because
        // either may carry it; mid(1) gives an empty list when the hook caught one text or none.
        const QString shown = (m_messages.mid(1) << vcl::MessageBox::lastText()).join(QLatin1Char('\n'));
        QVERIFY2(shown.contains(message), qPrintable(shown));
        if (namesFile)
            QVERIFY2(shown.contains(old), qPrintable(shown));
        QVERIFY(db.Protocol.isEmpty());
        // A half-built diary would show up in this listing, whatever name it had been given.
        QCOMPARE(QDir(m_folder).entryList(QDir::Files),
                 fixtureName.isEmpty() ? QStringList() : QStringList{QStringLiteral("Family.qlrv")});
        QCOMPARE(readAll(old), before);
        QVERIFY(!m_env->dm->connection.diary.isConnected());
        QVERIFY(!m_env->dm->OldDatabase);
    }

    // The reader runs apart, under limits of time, memory and output: one
    // that goes beyond them gives the damaged-file message, builds nothing
    // and leaves the open diary as it was.
    void readerBeyondItsLimitsBuildsNothing_data()
    {
        // Each row makes one limit tight: 1 ms, 16 MiB (16 * 1024 * 1024 = 16777216 bytes) or 1000
        // bytes of output. The memory and output rows allow 120000 ms, two minutes, so that time
        // is not what stops the reader there.
        QTest::addColumn<qint64>("timeMs");
        QTest::addColumn<qint64>("memoryBytes");
        QTest::addColumn<qint64>("outputBytes");
        QTest::newRow("time") << qint64(1) << qint64(0) << qint64(0);
        QTest::newRow("memory") << qint64(120000) << qint64(16 * 1024 * 1024) << qint64(0);
        QTest::newRow("output") << qint64(120000) << qint64(0) << qint64(1000);
    }

    void readerBeyondItsLimitsBuildsNothing()
    {
        QFETCH(qint64, timeMs);
        QFETCH(qint64, memoryBytes);
        QFETCH(qint64, outputBytes);
        TDatabasesDM &dm = *m_env->dm;
        QVERIFY(m_env->openNewDiary(QStringLiteral("open.qlrn"), nullptr));
        QVERIFY(dm.connection.diary.isConnected());
        // A copy by value, so that it still holds the old parameters if the conversion changes
        // those of the connection.
        const fb::ConnectionParams openParams = dm.connection.diaryParams;
        const QString old = copyFixture(QStringLiteral("newer-many.qlrv"), QStringLiteral("Family.qlrv"));
        OldFormatReaderLimits() = {timeMs, memoryBytes, outputBytes};
        // The limits are shared by the whole process, and a failed QVERIFY returns from the
        // function at once. The guard puts the defaults back on that way out too; otherwise later
        // tests would run under the tight limits.
        const auto restoreLimits = qScopeGuard([] { OldFormatReaderLimits() = {}; });
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        TDatabaseObject db;
        db.Database = old;
        QVERIFY(!dm.ConvertOldDatabase(&db));
        const QString shown = (m_messages.mid(1) << vcl::MessageBox::lastText()).join(QLatin1Char('\n'));
        QVERIFY2(shown.contains(QStringLiteral("is damaged or is not a diary of the older format")), qPrintable(shown));
        QVERIFY2(shown.contains(old), qPrintable(shown));
        QVERIFY(db.Protocol.isEmpty());
        QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList{QStringLiteral("Family.qlrv")});
        QVERIFY(!dm.OldDatabase);
        // Unlike the conversions that start with nothing open, this one begins with an open diary,
        // and a failure must keep that connection and its file.
        QVERIFY(dm.connection.diary.isConnected());
        QCOMPARE(dm.connection.diaryParams.database, openParams.database);

        // Within the limits the same file converts.
        OldFormatReaderLimits() = {};
        // The same file opens under the default limits, which shows that the limit and not the
        // content made the conversion fail. OpenOldDatabase leaves OldDatabase set, so
        // CloseOldDatabase has to follow.
        QVERIFY(dm.OpenOldDatabase(old));
        QVERIFY(dm.OldDatabase->hasTable(QStringLiteral("Diary")));
        dm.CloseOldDatabase();
    }

    // An entry whose rewritten links cannot be stored is named as the tree
    // shows it, by its title and date; the conversion still completes.
    void failedLinkWriteIsNamed()
    {
        const QString old = copyFixture(QStringLiteral("newer.qlrv"), QStringLiteral("Family.qlrv"));
        const QString converted = m_folder + QStringLiteral("/Family.qlrn");
        // Once the copy has begun, the new diary refuses every rewrite of
        // the entry that holds links.
        m_env->dm->ShowConvertWindow = [](bool encryptionMode) {
            // The window is built here instead of by RunConvertDatabase, so that the test can
            // connect to its progress bar before it runs. The result is true only if the window
            // ends as accepted.
            TConvertDatabaseFrm window;
            window.EncryptionMode = encryptionMode;
            bool refusing = false;
            QObject::connect(window.progressBar, &QProgressBar::valueChanged, &window, [&](int value) {
                // Only the first value of 1 or more gets through. The flag is raised before the
                // statements run, so a later step of the bar does not try to create the same
                // exception and trigger a second time.
                if (refusing || value < 1)
                    return;
                refusing = true;
                // The working file the copy writes into.
                fb::Connection ddl;
                // A second connection with the same parameters reaches the file while the copy is
                // under way, without touching the copy's own connection.
                ddl.open(DatabasesDM->connection.diary.params());
                Exec(ddl, QStringLiteral("CREATE EXCEPTION E_NO_WRITE 'refused'"));
                // The trigger acts on updates alone, so the entry can still be inserted. Only the
                // later rewrite of the row titled Links is refused, and other rows are updated as
                // usual.
                Exec(ddl,
                     QStringLiteral("CREATE TRIGGER DIARY_NO_WRITE FOR DIARY BEFORE UPDATE AS BEGIN IF "
                                    "(NEW.TITLE = 'Links') THEN EXCEPTION E_NO_WRITE; END"));
                ddl.close();
            });
            return window.exec() == QDialog::Accepted;
        };
        QStringList shown;
        // No answer is queued for message boxes in this test, so the timer answers them. With an
        // interval of 0 it fires whenever an event loop is idle, including the loop of an open
        // box; it notes the text and accepts. Another modal widget, such as the progress window,
        // fails the cast and is left alone.
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&shown] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown << box->text();
                box->accept();
            }
        });
        answer.start(0);
        TDatabaseObject db;
        db.Database = old;
        const bool done = m_env->dm->ConvertOldDatabase(&db);
        answer.stop();
        QVERIFY2(done, qPrintable((m_messages + shown).join(QLatin1Char('|'))));
        QCOMPARE(db.Database, converted);
        fb::Connection c;
        c.open(m_env->dm->connection.LocalParams(converted));
        // The expected caption is built from the date stored in the new diary with
        // EntryDateCaption, so the check does not depend on how dates are written on this machine.
        const QString links
            = QStringLiteral("Links (%1)")
                  .arg(EntryDateCaption(
                      Scalar(c, QStringLiteral("select DIARY_DATE from DIARY where TITLE = 'Links'")).toDateTime()));
        c.close();
        QVERIFY2(shown.contains(QStringLiteral("The links of these entries could not be rewritten:\n") + links),
                 qPrintable(shown.join(QLatin1Char('|'))));
    }

    // The key of the diary open before the conversion protects the new one.
    void encryptsWithTheRememberedKey()
    {
        const QString old = copyFixture(QStringLiteral("newer.qlrv"), QStringLiteral("Family.qlrv"));
        // The remembered key alone is set and no diary is opened, so CryptKey is what the
        // conversion has to go by.
        m_env->dm->CryptKey = Password;
        TDatabaseObject db;
        db.Database = old;
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(m_env->dm->ConvertOldDatabase(&db));
        QCOMPARE(m_env->dm->CryptKey, Password);
        const QByteArray bytes = readAll(db.Database);
        // An unreadable file would give an empty array, which contains no marker either, so this
        // check has to come before the next one.
        QVERIFY(!bytes.isEmpty());
        QVERIFY(!bytes.contains(Marker));
        // It opens with that key and holds the content.
        db.Protocol = QStringLiteral("Local");
        // The list gets a copy made with new, because db is a local variable and ends with this
        // function.
        m_env->dm->DatabaseList.append(new TDatabaseObject(db));
        m_env->dm->OpenDatabase(m_env->dm->DatabaseList.last(), false, true, false);
        QVERIFY(m_env->dm->connection.diary.isConnected());
        QCOMPARE(
            FirstValue(m_env->dm->connection.readTransaction, QStringLiteral("select count(*) from DIARY where ID > 0"))
                .toInt(),
            11);
    }

    // The main window opens an old-format file given from outside: it is
    // converted and the new diary is the one open afterwards.
    void mainWindowOpensAnOldFile()
    {
        // Declared before the window and therefore destroyed after it, so the actions are there
        // for as long as the window is.
        TRichTextActionsDM actions;
        TMainFrm window;
        TDatabaseObject *open = m_env->openNewDiary(QStringLiteral("open.qlrn"), &window);
        QVERIFY(m_env->dm->IsActiveDatabase(open));
        // The conversion needs this callback to show its progress, so it must still be set after
        // the main window and the first diary are in place.
        QVERIFY(m_env->dm->ShowConvertWindow);
        const QString old = copyFixture(QStringLiteral("older.qlrv"), QStringLiteral("Family.qlrv"));
        m_env->dm->OpenDatabaseFile(old);
        QVERIFY(m_env->dm->connection.diary.isConnected());
        TDatabaseObject *listed = m_env->dm->DatabaseList.last();
        QCOMPARE(listed->Database, m_folder + QStringLiteral("/Family.qlrn"));
        QCOMPARE(listed->Protocol, QStringLiteral("Local"));
        QVERIFY(m_env->dm->IsActiveDatabase(listed));
        QCOMPARE(FirstValue(m_env->dm->connection.readTransaction,
                            QStringLiteral("select count(*) from DIARY where TITLE = 'First letter'"))
                     .toInt(),
                 1);
        // The data module lives on until cleanup, while the window ends with this function, so
        // Host is cleared before it would point to a destroyed window.
        m_env->dm->Host = nullptr;
    }

private:
    // Gives the path of the copy, or an empty string if copying failed. The old target is removed
    // first because QFile::copy does not overwrite. The copy also takes over the permissions of
    // its source, so write access is set explicitly in case the fixture is read-only.
    QString copyFixture(const QString &name, const QString &as)
    {
        const QString target = m_folder + QLatin1Char('/') + as;
        QFile::remove(target);
        if (!QFile::copy(fixture(name), target))
            return {};
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }

    std::unique_ptr<DiaryTestEnv> m_env;
    QString m_folder;
    QStringList m_messages;
    // What the ShowMessage hook returns; init sets it back to Ok, so a Cancel from one test does
    // not reach the next.
    vcl::MsgResult m_answer = vcl::MsgResult::Ok;
};

// Written out because the tests need a vcl::TApplication, while QTEST_MAIN would create a plain Qt
// application object.
int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    tst_convertdatabase test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_convertdatabase.moc"
