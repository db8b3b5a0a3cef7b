/*
 * Follows the list of known diaries from one entry's text to the start of the program. An entry is
 * written as name=value lines joined by "*", and the list is saved either in the registry form or
 * in diary.ini beside the program. LoadDatabaseList must fill the list before
 * ResolveDefaultDatabase picks the diary to open, or makes one at a first start. The later tests
 * cover paths too long for the engine and stores that cannot be read. Those that touch the store
 * or a diary build their own DiaryTestEnv.
 */
#include "DiaryTestEnv.h"

#include "database/DatabaseList.h"
#include "database/Databases.h"
#include "platform/registry/Registry.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/OptionsForm.h"
#include "settings/SettingsGroup.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "settings/Registry_functions.h"
#include "tests/support/TestProfile.h"

#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTest>

// Lets an entry be kept in a QVariant, which addColumn and QFETCH need for a type of our own.
Q_DECLARE_METATYPE(TDatabaseObject)

namespace {

TDatabaseObject local(const QString &path)
{
    TDatabaseObject entry;
    entry.Protocol = QStringLiteral("Local");
    entry.Database = path;
    return entry;
}

// Host, port and path are fixed; the rows differ in the three values that decide which user and
// password lines are written.
TDatabaseObject server(const QString &user, const QString &password, bool remember)
{
    TDatabaseObject entry;
    entry.Protocol = QStringLiteral("TCPIP");
    entry.Server = QStringLiteral("diary.example");
    entry.Port = QStringLiteral("3050");
    entry.Database = QStringLiteral("/srv/diaries/team.qlrn");
    entry.User_Name = user;
    entry.Password = password;
    entry.RememberPassword = remember;
    return entry;
}

// Takes the two steps of reading in their order: the text is split at the stars, then the lines
// are sorted into the fields.
TDatabaseObject fromText(const QString &text)
{
    QStringList lines;
    SplitSettingText(text, &lines);
    TDatabaseObject entry;
    SettingLinesToConnection(&lines, &entry);
    return entry;
}

} // namespace

class TestDatabaseList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entryText_data()
    {
        QTest::addColumn<TDatabaseObject>("entry");
        QTest::addColumn<QString>("text");
        // Empty Server and Port give no lines, and a local entry has no User_Name line.
        QTest::newRow("local") << local(QStringLiteral("/home/a/diary.qlrn"))
                               << QStringLiteral("Protocol=Local*Database=/home/a/diary.qlrn");
        QTest::newRow("server without password")
            << server(QStringLiteral("anna"), QString(), false)
            << QStringLiteral("Protocol=TCPIP*Server=diary.example*Port=3050*Database=/srv/diaries/team.qlrn*"
                              "User_Name=anna");
        // For a server the User_Name line is written even when it is empty.
        QTest::newRow("server with empty user")
            << server(QString(), QString(), false)
            << QStringLiteral("Protocol=TCPIP*Server=diary.example*Port=3050*Database=/srv/diaries/team.qlrn*"
                              "User_Name=");
        // Without RememberPassword the password leaves no trace in the text, neither clear nor
        // protected.
        QTest::newRow("password not remembered")
            << server(QStringLiteral("anna"), QStringLiteral("pw"), false)
            << QStringLiteral("Protocol=TCPIP*Server=diary.example*Port=3050*Database=/srv/diaries/team.qlrn*"
                              "User_Name=anna");
        // The protocol is compared with its case. "tcpip" therefore gets neither user nor
        // password, although the password is to be remembered; Server and Port are still written
        // because they are not empty.
        TDatabaseObject otherCase = server(QStringLiteral("anna"), QStringLiteral("pw"), true);
        otherCase.Protocol = QStringLiteral("tcpip");
        QTest::newRow("protocol in another case is not a server")
            << otherCase
            << QStringLiteral("Protocol=tcpip*Server=diary.example*Port=3050*Database=/srv/diaries/team.qlrn");
        // Database is the one line written even when there is nothing to put in it.
        QTest::newRow("empty path") << TDatabaseObject{} << QStringLiteral("Database=");
    }

    void entryText()
    {
        QFETCH(TDatabaseObject, entry);
        QFETCH(QString, text);
        QCOMPARE(DatabaseEntryText(entry), text);
    }

    void rememberedPasswordIsProtected()
    {
        const TestProfile config;
        const QString text = DatabaseEntryText(server(QStringLiteral("anna"), QStringLiteral("s3cret"), true));
        // The star in front shows that the password has a line of its own behind another one.
        QVERIFY(text.contains(QStringLiteral("*ProtectedPassword=")));
        QVERIFY(!text.contains(QStringLiteral("s3cret")));
        const TDatabaseObject back = fromText(text);
        QCOMPARE(back.Password, QStringLiteral("s3cret"));
        // The text holds no line for this flag; it is set because a password could be read.
        QVERIFY(back.RememberPassword);
        QCOMPARE(back.User_Name, QStringLiteral("anna"));
    }

    void readingText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // A single line without a known name is taken whole as the path.
        QTest::newRow("bare path") << QStringLiteral("/home/a/old.qlrn") << QString()
                                   << QStringLiteral("/home/a/old.qlrn") << QString() << QString();
        QTest::newRow("one database line") << QStringLiteral("Database=/home/a/one.qlrn") << QString()
                                           << QStringLiteral("/home/a/one.qlrn") << QString() << QString();
        // Reading stops at the empty piece between the stars, leaving the one line
        // "Protocol=TCPIP". As a single line that is not a Database line, it is then taken as a
        // bare path, and the protocol stays empty.
        QTest::newRow("double star ends reading") << QStringLiteral("Protocol=TCPIP**Database=/x.qlrn") << QString()
                                                  << QStringLiteral("Protocol=TCPIP") << QString() << QString();
        // Names are compared without case, so database= is a second Database line and is ignored.
        QTest::newRow("first line of a name wins")
            << QStringLiteral("Protocol=TCPIP*Database=/a.qlrn*database=/b.qlrn") << QStringLiteral("TCPIP")
            << QStringLiteral("/a.qlrn") << QString() << QString();
        QTest::newRow("clear password of an earlier version")
            << QStringLiteral("Protocol=TCPIP*Database=/x.qlrn*User_Name=anna*Password=old") << QStringLiteral("TCPIP")
            << QStringLiteral("/x.qlrn") << QStringLiteral("anna") << QStringLiteral("old");
        // A password that cannot be unprotected here comes back empty and not remembered, while
        // the rest of the entry is still used.
        QTest::newRow("protected password from elsewhere")
            << QStringLiteral("Protocol=TCPIP*Database=/x.qlrn*User_Name=anna*ProtectedPassword=AQIDBAUGBwgJ")
            << QStringLiteral("TCPIP") << QStringLiteral("/x.qlrn") << QStringLiteral("anna") << QString();
        // A line is divided at its first "=" and later ones belong to the value.
        QTest::newRow("path with equals sign")
            << QStringLiteral("Protocol=Local*Database=/a=b/c.qlrn") << QStringLiteral("Local")
            << QStringLiteral("/a=b/c.qlrn") << QString() << QString();
    }

    // A "*" would cut the value when read back: such a value is refused before
    // it reaches the list (the message itself is shown by the installed UI).
    void starInAValueIsRefused()
    {
        // True means refused. Written out, this user would become "User_Name=an" followed by a
        // stray line "na".
        QVERIFY(RefuseListSeparator(QStringLiteral("an*na")));
        QVERIFY(RefuseListSeparator(QStringLiteral("/home/a/my*diary.qlrn")));
        QVERIFY(!RefuseListSeparator(QStringLiteral("anna")));
        QVERIFY(!RefuseListSeparator(QStringLiteral("/home/a/my diary.qlrn")));
    }

    void readingText()
    {
        QFETCH(QString, text);
        QFETCH(QString, protocol);
        QFETCH(QString, database);
        QFETCH(QString, user);
        QFETCH(QString, password);
        const TDatabaseObject entry = fromText(text);
        QCOMPARE(entry.Protocol, protocol);
        QCOMPARE(entry.Database, database);
        QCOMPARE(entry.User_Name, user);
        QCOMPARE(entry.Password, password);
        QCOMPARE(entry.RememberPassword, !password.isEmpty());
    }

    void joinDropsEmptyLines()
    {
        // The empty line must go: kept, it would give "a=1**b=2", and reading would stop at the
        // double star and lose b.
        const QStringList lines{QStringLiteral("a=1"), QString(), QStringLiteral("b=2")};
        QCOMPARE(JoinSettingLines(&lines), QStringLiteral("a=1*b=2"));
        QCOMPARE(JoinSettingLines(nullptr), QString());
    }

    void listRoundTripInBothModes_data()
    {
        QTest::addColumn<bool>("portable");
        QTest::newRow("registry") << false;
        QTest::newRow("portable") << true;
    }

    void listRoundTripInBothModes()
    {
        QFETCH(bool, portable);
        DiaryTestEnv env;
        if (portable) {
            QFile ini(env.path(QStringLiteral("bin/diary.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
        }
        // The form that came with the environment was made before diary.ini existed. It is made
        // again so that it starts with the file in place.
        delete env.options;
        env.options = new TOptionsFrm;
        env.options->FormCreate();

        // Five entries are saved first and two afterwards, so that the second save has old values
        // to remove.
        for (int i = 0; i < 5; ++i)
            env.dm->DatabaseList.append(new TDatabaseObject(local(QStringLiteral("/d/%1.qlrn").arg(i))));
        env.dm->DatabaseList.at(1)->DropboxPath = QStringLiteral("/cloud/1.qlrn");
        // This is the Dropbox folder of the whole program, not the copy of one diary set in the
        // line above.
        env.dm->DropboxPath = QStringLiteral("/cloud");
        // True stands for the registry, false for diary.ini; loading and the group below take the
        // same flag.
        SaveDatabaseList(!portable);
        env.dm->ClearDatabaseList();
        env.dm->DatabaseList.append(new TDatabaseObject(local(QStringLiteral("/d/only.qlrn"))));
        env.dm->DatabaseList.append(new TDatabaseObject(local(QStringLiteral("/d/two.QLRN"))));
        env.dm->DatabaseList.at(1)->DropboxPath = QStringLiteral("/cloud/two.QLRN");
        env.dm->DatabaseList.at(1)->OneDrivePath = QStringLiteral("/one/two.QLRN");
        SaveDatabaseList(!portable);

        // Everything is emptied in memory, so what the checks find can only have come from the
        // store.
        env.dm->ClearDatabaseList();
        env.dm->DropboxPath.clear();
        LoadDatabaseList(!portable);
        QCOMPARE(env.dm->DatabaseList.size(), 2);
        QCOMPARE(env.dm->DatabaseList.at(0)->Database, QStringLiteral("/d/only.qlrn"));
        QCOMPARE(env.dm->DropboxPath, QStringLiteral("/cloud"));
        // The registry form keeps a Dropbox copy only for the native extension in lower case.
        QCOMPARE(env.dm->DatabaseList.at(1)->DropboxPath, portable ? QStringLiteral("/cloud/two.QLRN") : QString());
        // The OneDrive copy has no such rule and survives upper case in both modes.
        QCOMPARE(env.dm->DatabaseList.at(1)->OneDrivePath, QStringLiteral("/one/two.QLRN"));
        const settings::SettingsGroup group(!portable, QStringLiteral("Databases"));
        // Database2 to Database4 of the first save must be gone, or the next load would bring back
        // diaries taken off the list.
        QCOMPARE(group.valueNames(), (QStringList{QStringLiteral("Database0"), QStringLiteral("Database1")}));
    }

    void firstStartCreatesTheDefaultDiary()
    {
        DiaryTestEnv env;
        const QString path = env.path(QStringLiteral("bin/diary.qlrn"));
        // With an empty store this call makes the file, connects to it, adds the entry and saves
        // it as the default, as the checks below show one by one.
        TDatabaseObject *entry = ResolveDefaultDatabase(true);
        QVERIFY(entry);
        QCOMPARE(entry->Database, path);
        QVERIFY(QFile::exists(path));
        QVERIFY(env.dm->connection.diary.isConnected());
        QVERIFY(env.dm->IsActiveDatabase(entry));
        const settings::SettingsGroup group(true, QStringLiteral("Databases"));
        QCOMPARE(group.readString(QStringLiteral("DefaultDatabase")), QStringLiteral("Database0"));
        QCOMPARE(group.readString(QStringLiteral("Database0")), QStringLiteral("Protocol=Local*Database=") + path);

        // The next start finds it through DefaultDatabase and saves nothing.
        env.dm->DataModuleDestroy();
        LoadDatabaseList(true);
        // The same pointer is expected, not an equal copy: the result is the entry in the list
        // itself.
        QCOMPARE(ResolveDefaultDatabase(true), env.dm->DatabaseList.at(0));
        // Finding a known diary does not open it. After a first start it is connected because it
        // has just been made.
        QVERIFY(!env.dm->connection.diary.isConnected());
    }

    void defaultBeyondTheListFallsBackToTheFileBesideTheProgram()
    {
        DiaryTestEnv env;
        {
            // The block ends the group before the list is loaded from the same store.
            settings::SettingsGroup group(true, QStringLiteral("Databases"));
            group.writeString(QStringLiteral("Database0"), QStringLiteral("Protocol=Local*Database=/d/a.qlrn"));
            // The list will have one entry, number 0, so number 7 points at nothing.
            group.writeString(QStringLiteral("DefaultDatabase"), QStringLiteral("Database7"));
        }
        LoadDatabaseList(true);
        TDatabaseObject *entry = ResolveDefaultDatabase(true);
        QCOMPARE(entry->Database, env.path(QStringLiteral("bin/diary.qlrn")));
        // A diary was known already, so the missing file is not created.
        QVERIFY(!QFile::exists(entry->Database));
        // The entry for the file beside the program is added to the known one: 1 + 1 = 2.
        QCOMPARE(env.dm->DatabaseList.size(), 2);
    }

    // The engine keeps a diary's path in a field of 255 characters: a longer
    // path is refused, when a diary is made there or opened from there, with
    // a message that says so, before the engine fails on it with its own
    // words ("string right truncation").
    void longDiaryPaths_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("255: the longest taken") << 255;
        QTest::newRow("256") << 256;
        QTest::newRow("259") << 259;
        QTest::newRow("300") << 300;
    }
    void longDiaryPaths()
    {
        QFETCH(int, length);
        DiaryTestEnv env;
        const QString shortPath = env.path(QStringLiteral("d.qlrn"));
        // The diary is made under a short name and moved afterwards, because making it at a long
        // path is refused and would leave nothing to open.
        QVERIFY(env.dm->CreateDatabase(QString(), QString(), shortPath, false));
        // Folders of 100 characters, then a file name that makes up the length asked.
        QString folder = QFileInfo(shortPath).absolutePath();
        // Each turn adds 101 characters, slash included, and the loop stops with at most 120 left
        // for the slash and file name. That keeps the name within what file systems usually allow.
        while (length - folder.size() > 120)
            folder += u'/' + QString(100, u'x');
        // Takes off 1 for the slash and 5 for ".qlrn". With a start folder of 50 characters and a
        // length of 255, the folder grows to 151, 98 are left for the name, and 151 + 1 + 98 + 5
        // is 255 again.
        const qsizetype nameLength = length - folder.size() - 1 - 5;
        // Fails early when the temporary folder is itself too long for the length asked.
        QVERIFY(nameLength > 0);
        const QString longPath = folder + u'/' + QString(nameLength, u'd') + QStringLiteral(".qlrn");
        QCOMPARE(longPath.size(), length);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::rename(shortPath, longPath));

        TDatabaseObject diary;
        diary.Protocol = QStringLiteral("Local");
        diary.Database = longPath;
        // Queued for the fitting length as well, so that an unexpected box is counted instead of
        // blocking the test.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        const int shown = vcl::MessageBox::shownCount();
        env.dm->OpenDatabase(&diary, true, false, false);
        const bool fits = length <= 255;
        QCOMPARE(env.dm->connection.diary.isConnected(), fits);
        if (fits) {
            QCOMPARE(vcl::MessageBox::shownCount(), shown);
            return;
        }
        QCOMPARE(vcl::MessageBox::shownCount(), shown + 1);
        const QString text = vcl::MessageBox::lastText();
        // The message must give the limit and the length found, so the user knows how much to
        // shorten, and must not be the engine's own text.
        QVERIFY2(text.contains(QStringLiteral("at most 255 characters")) && text.contains(QString::number(length))
                     && !text.contains(QStringLiteral("truncation")),
                 qPrintable(text));
        // No diary is made there either.
        const QString made = folder + u'/' + QString(nameLength, u'n') + QStringLiteral(".qlrn");
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(!env.dm->CreateDatabase(QString(), QString(), made, false));
        QVERIFY(vcl::MessageBox::lastText().contains(QStringLiteral("at most 255 characters")));
        QVERIFY(!QFile::exists(made));
    }

    void damagedStoreLetsTheUserChoose_data()
    {
        QTest::addColumn<bool>("portable");
        QTest::addColumn<QByteArray>("bytes");
        // True puts a folder where the file should be; the bytes are then not used.
        QTest::addColumn<bool>("folder");
        QTest::newRow("registry, truncated")
            << false << QByteArray("{\"format\":1,\"keys\":[{\"name\":\"Soft") << false;
        QTest::newRow("registry, garbage") << false << QByteArray("\x89PNG\r\n\x1A\n\x00\x00", 10) << false;
        // A store of no length counts as damaged, not as a first start.
        QTest::newRow("registry, empty") << false << QByteArray() << false;
        QTest::newRow("registry, a folder in its place") << false << QByteArray() << true;
        QTest::newRow("diary.ini, garbage") << true << QByteArray("\x89PNG\r\n\x1A\n\x00\x00", 10) << false;
        // The section name is whole and the text breaks off inside the first value. A readable
        // beginning must not pass for a complete list.
        QTest::newRow("diary.ini, cut short")
            << true << QByteArray("\xEF\xBB\xBF[Databases]\r\nDatabase0=Protocol=Local*Datab") << false;
        QTest::newRow("diary.ini, a folder in its place") << true << QByteArray() << true;
    }
    // A damaged store takes the list of diaries with it: the user is told
    // where the damaged file was kept, and no new diary is made beside the
    // program in place of the one that was remembered.
    void damagedStoreLetsTheUserChoose()
    {
        QFETCH(bool, portable);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, folder);
        DiaryTestEnv env;
        if (portable) {
            QFile ini(vcl::ProgramPath(QStringLiteral("diary.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            // The environment began in registry mode, so the choice is switched by hand; the check
            // below makes sure it took effect.
            env.options->portableRadioButton->setChecked(true);
        }
        QCOMPARE(SettingsInRegistry(), !portable);
        {
            // A sound store is written first, so there is a remembered diary to lose and a file to
            // damage.
            settings::SettingsGroup group(!portable, QStringLiteral("Databases"));
            group.writeString(QStringLiteral("Database0"),
                              QStringLiteral("Protocol=Local*Database=/elsewhere/mine.qlrn"));
            group.writeString(QStringLiteral("DefaultDatabase"), QStringLiteral("Database0"));
        }
        const QString store = settings::StoreFilePath(!portable);
        // Must succeed, which also proves that the values above really reached this file.
        QVERIFY(QFile::remove(store));
        if (folder) {
            // The folder gets something inside, so it cannot simply be removed like an empty one.
            QVERIFY(QDir().mkpath(store + QStringLiteral("/inside")));
        } else {
            QFile file(store);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }

        // As at start-up: the data module reads the store and tells what it found.
        env.dm->DataModuleDestroy();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        const int shown = vcl::MessageBox::shownCount();
        env.dm->DataModuleCreate();
        QStringList kept = QFileInfo(store).dir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // The kept file lies in the store's own folder under a name with this mark; all other
        // names are dropped from the list.
        kept.removeIf([](const QString &name) { return !name.contains(QLatin1String(" (damaged ")); });
        QCOMPARE(kept.size(), 1);
        const QString keptPath = QFileInfo(store).dir().filePath(kept.first());
        // The damaged thing is kept as it was: a folder is still a folder, a file still a file.
        QVERIFY(QFileInfo(keptPath).isDir() == folder);
        QCOMPARE(vcl::MessageBox::shownCount(), shown + 1);
        // Both full paths must appear in quotes, the store's and that of the kept copy, so the
        // user can find the latter.
        QVERIFY2(vcl::MessageBox::lastText().contains(QLatin1Char('"') + store + QLatin1Char('"'))
                     && vcl::MessageBox::lastText().contains(QLatin1Char('"') + keptPath + QLatin1Char('"')),
                 qPrintable(vcl::MessageBox::lastText()));
        // The Database Manager then opens on an empty list: the message says
        // how a diary kept elsewhere comes back.
        QVERIFY2(vcl::MessageBox::lastText().contains(QStringLiteral("Database Manager"))
                     && vcl::MessageBox::lastText().contains(QStringLiteral("\"Add\"")),
                 qPrintable(vcl::MessageBox::lastText()));
        QVERIFY(env.dm->DatabaseList.isEmpty());

        // An empty list alone would lead to a new diary, as at a first start. After damage the
        // answer is null instead, and the choice is left to the user.
        QCOMPARE(ResolveDefaultDatabase(!portable), nullptr);
        QVERIFY(!QFileInfo::exists(env.path(QStringLiteral("bin/diary.qlrn"))));
        QVERIFY(!env.dm->connection.diary.isConnected());
        // The store is a plain file again, even where a folder had taken its place, so settings
        // can be saved from now on.
        QVERIFY(QFileInfo(store).isFile());
        // Still one box: looking for the default diary must not report the damage a second time.
        QCOMPARE(vcl::MessageBox::shownCount(), shown + 1);
    }
};

int main(int argc, char **argv)
{
    // Replaces the usual QTest macro because the forms and message boxes used here run under the
    // program's own application class. It must exist before the tests make their first widget.
    vcl::TApplication app(argc, argv);
    TestDatabaseList test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_databaselist.moc"
