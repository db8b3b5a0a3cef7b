// The dialog that describes a known diary: connection type, server box,
// path box and the checks of OK.

#include "DiaryTestEnv.h"

#include "database/ui/DatabaseConnectionForm.h"
#include "platform/vcl/MessageBox.h"
#include "shell/Localization_functions.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

// The tests set the form's public controls in code. setText and setCurrentIndex send the same
// change signals as a user's typing, so the form's rules have run by the next line and can be
// checked there. A message box gets its answer in advance through setNextAnswer and is counted
// through shownCount, so a test does not wait for a click. The question about replacing a file is
// tested through the static AcceptNewDatabaseName, without a form.
class tst_ConnectionForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // QTest calls init before each data row as well as before each plain test, so no row sees
        // settings or forms left by another.
        m_env = std::make_unique<DiaryTestEnv>();
        // An answer queued by an earlier row but not used would otherwise be taken by the first
        // box of this one.
        vcl::MessageBox::clearNextAnswer();
    }

    void cleanup()
    {
        // The loaded language belongs to the whole program, not to a form. It is released here
        // rather than in the test because a failed QCOMPARE leaves the test at once, while cleanup
        // still runs.
        ReleaseLanguageFile();
        m_env.reset();
    }

    // An old-format file is only converted, locally: the type loses its
    // choice and the server box goes with it; a diary file brings the local
    // type back.
    void oldFormatFileClearsTheType()
    {
        TDatabaseConnectionFrm form;
        // Index 1 is the server connection and index 0 the local one; -1 means no type is chosen.
        form.connectionTypeComboBox->setCurrentIndex(1);
        form.serverButtonEdit->setText(QStringLiteral("diaryhost"));
        // The extension is in upper case on purpose: the old format is recognised whatever the
        // case.
        form.databasePathButtonEdit->setText(QStringLiteral("/data/Old Notes.QLRV"));
        QCOMPARE(form.connectionTypeComboBox->currentIndex(), -1);
        QVERIFY(!form.connectionTypeComboBox->isEnabled());
        QVERIFY(form.serverButtonEdit->text().isEmpty());
        QVERIFY(!form.serverButtonEdit->isEnabled());

        form.databasePathButtonEdit->setText(QStringLiteral("/data/notes.qlrn"));
        QVERIFY(form.connectionTypeComboBox->isEnabled());
        // The type comes back as local, not as the server type chosen before the old-format path:
        // the form does not remember the earlier choice.
        QCOMPARE(form.connectionTypeComboBox->currentIndex(), 0);

        // A chosen type stays when the path changes to another diary file.
        form.connectionTypeComboBox->setCurrentIndex(1);
        form.databasePathButtonEdit->setText(QStringLiteral("/srv/shared.qlrn"));
        QCOMPARE(form.connectionTypeComboBox->currentIndex(), 1);
        // An empty path is neither format, so it must leave the type alone too.
        form.databasePathButtonEdit->clear();
        QCOMPARE(form.connectionTypeComboBox->currentIndex(), 1);
    }

    void newDiaryNeverTakesTheOldFormat()
    {
        TDatabaseConnectionFrm form;
        // The mode is set before the path because the extension is rewritten at the moment the
        // text changes.
        form.NewDatabaseMode = true;
        form.connectionTypeComboBox->setCurrentIndex(0);
        form.databasePathButtonEdit->setText(QStringLiteral("/data/fresh.qlrv"));
        // fresh.qlrv turns into fresh.qlrn, so the path no longer names an old-format file and the
        // type stays local and enabled.
        QCOMPARE(form.databasePathButtonEdit->text(), QStringLiteral("/data/fresh.qlrn"));
        QCOMPARE(form.connectionTypeComboBox->currentIndex(), 0);
        QVERIFY(form.connectionTypeComboBox->isEnabled());
        // The title is checked after show, with the mode already set; without NewDatabaseMode the
        // same dialog is called "Database Connection".
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("New Database"));
    }

    void serverBoxOnlyForAServer()
    {
        TDatabaseConnectionFrm form;
        form.connectionTypeComboBox->setCurrentIndex(1);
        QVERIFY(form.serverButtonEdit->isEnabled());
        form.serverButtonEdit->setText(QStringLiteral("diaryhost/3051"));
        // Going back to local both empties and disables the box, so no server name can travel
        // along with a local path.
        form.connectionTypeComboBox->setCurrentIndex(0);
        QVERIFY(form.serverButtonEdit->text().isEmpty());
        QVERIFY(!form.serverButtonEdit->isEnabled());

        // The rule runs at showing too: a caller's stale server goes.
        TDatabaseConnectionFrm shown;
        shown.connectionTypeComboBox->setCurrentIndex(0);
        // The server is written after the type, so the rule tied to a change of type has already
        // had its turn. What clears the text here is show.
        shown.serverButtonEdit->setText(QStringLiteral("stale"));
        shown.show();
        QVERIFY(shown.serverButtonEdit->text().isEmpty());
        QVERIFY(!shown.serverButtonEdit->isEnabled());
        QCOMPARE(shown.windowTitle(), QStringLiteral("Database Connection"));
    }

    void okChecks_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("path");
        // An empty warning marks a row that OK must accept; otherwise it is the exact text of the
        // message, and focus is the object name of the edit that must get the cursor.
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("focus");
        const QString noPath = QStringLiteral("Please enter the Database Path.");
        const QString noServer = QStringLiteral("Please enter the Server name.");
        QTest::newRow("empty path") << 0 << ""
                                    << "" << noPath << "cxButtonEdit2";
        QTest::newRow("path of blanks") << 0 << ""
                                        << "  \t " << noPath << "cxButtonEdit2";
        // Path and server are both missing here. The path is checked first, so its warning is the
        // one shown.
        QTest::newRow("path of blanks on a server") << 1 << ""
                                                    << "   " << noPath << "cxButtonEdit2";
        QTest::newRow("server of blanks") << 1 << "   "
                                          << "/srv/a.qlrn" << noServer << "cxButtonEdit1";
        // Blanks are ignored when testing for emptiness, but the accepted text is not trimmed: a
        // file name may really begin or end with a blank.
        QTest::newRow("surrounding blanks are kept") << 0 << ""
                                                     << "  /data/a b.qlrn "
                                                     << ""
                                                     << "";
        QTest::newRow("server diary") << 1 << "diaryhost"
                                      << "/srv/a.qlrn"
                                      << ""
                                      << "";
        // With an old-format file no type is chosen, and OK must accept -1 instead of asking for
        // one.
        QTest::newRow("old-format file") << -1 << ""
                                         << "/data/old.qlrv"
                                         << ""
                                         << "";
    }

    void okChecks()
    {
        QFETCH(int, type);
        QFETCH(QString, server);
        QFETCH(QString, path);
        QFETCH(QString, warning);
        QFETCH(QString, focus);
        TDatabaseConnectionFrm form;
        // The dialog has to be open before OK is tried, or the later check that it stayed open
        // would mean nothing.
        form.show();
        // The order matters: choosing type 0 empties the server box, so the server follows the
        // type. The path comes last because an old-format path clears both.
        form.connectionTypeComboBox->setCurrentIndex(type);
        form.serverButtonEdit->setText(server);
        form.databasePathButtonEdit->setText(path);
        // Guards the row itself: the path must not have moved the type away from the one under
        // test.
        QCOMPARE(form.connectionTypeComboBox->currentIndex(), type);
        // Boxes are counted from here, so the checks do not depend on how many earlier rows have
        // shown.
        const int shown = vcl::MessageBox::shownCount();
        // Queued for accepted rows too, where it stays unused until init drops it. If such a row
        // did show a box, the count would fail instead of the test hanging.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        form.cxButton1Click();
        if (warning.isEmpty()) {
            QCOMPARE(vcl::MessageBox::shownCount(), shown);
            QCOMPARE(form.result(), int(QDialog::Accepted));
            QCOMPARE(form.databasePathButtonEdit->text(), path);
            QCOMPARE(form.serverButtonEdit->text(), server);
            return;
        }
        QCOMPARE(vcl::MessageBox::shownCount(), shown + 1);
        QCOMPARE(vcl::MessageBox::lastText(), warning);
        QVERIFY(form.isVisible());
        // focusWidget names the child that last took the focus inside this window, so the check
        // holds even when the desktop has not made the window active.
        QCOMPARE(form.focusWidget(), form.findChild<QLineEdit *>(focus));
    }

    void replaceQuestion_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("exists");
        // -1 means that no question is expected and no answer is queued; other values are a
        // vcl::MsgResult.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("new name gets the extension") << "fresh"
                                                     << "fresh.qlrn" << false << -1 << true;
        QTest::newRow("another extension is replaced") << "fresh.txt"
                                                       << "fresh.qlrn" << false << -1 << true;
        // The extension is brought to lower case, which makes a different file name on a
        // case-sensitive file system.
        QTest::newRow("upper-case extension is replaced") << "fresh.QLRN"
                                                          << "fresh.qlrn" << false << -1 << true;
        QTest::newRow("existing file, No") << "kept"
                                           << "kept.qlrn" << true << int(vcl::MsgResult::No) << false;
        // What counts is the name after the extension is replaced: kept.qlrv does not exist, but
        // kept.qlrn does, so the question must come.
        QTest::newRow("existing file, Yes") << "kept.qlrv"
                                            << "kept.qlrn" << true << int(vcl::MsgResult::Yes) << true;
    }

    void replaceQuestion()
    {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QFETCH(bool, exists);
        QFETCH(int, answer);
        QFETCH(bool, accepted);
        const QTemporaryDir dir;
        const QString target = dir.filePath(chosen);
        // An empty file is enough, as the question depends on the file's existence. It closes at
        // the end of the block.
        if (exists) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const int shown = vcl::MessageBox::shownCount();
        if (answer >= 0)
            vcl::MessageBox::setNextAnswer(vcl::MsgResult(answer));
        QString name = dir.filePath(typed);
        // The name is passed by reference and comes back with its final extension.
        QCOMPARE(TDatabaseConnectionFrm::AcceptNewDatabaseName(name), accepted);
        // Holds for a refused name as well: with "kept" and the answer No, the caller still gets
        // kept.qlrn back.
        QCOMPARE(name, target);
        QCOMPARE(vcl::MessageBox::shownCount(), shown + (exists ? 1 : 0));
        if (exists)
            QCOMPARE(vcl::MessageBox::lastText(),
                     QStringLiteral("File %1 already exists.\n\rDo you want to replace it?").arg(target));
    }

    // A translation of the question without the name's place gives way to
    // the English text; translated item texts keep the chosen type.
    void translatedTexts()
    {
        const QTemporaryDir dir;
        QFile language(dir.filePath(QStringLiteral("Deutsch.qlrk")));
        QVERIFY(language.open(QIODevice::WriteOnly));
        // Message 8 is left without the %1 that stands for the file name. Shown as it is, the
        // question would not tell which file is about to be replaced.
        language.write("[Messages]\nDatabase message8=Die Datei gibt es schon.\n\n"
                       "[Databases]\nLocal Connection type=Lokal\nServer Connection type=Server (mehrere)\n"
                       "Database Connection=Verbindung\nServer=Rechner\n");
        // Closing writes the buffered text to disk before the loader opens the file by name.
        language.close();
        QVERIFY(LoadLanguageFile(language.fileName()));

        TDatabaseConnectionFrm form;
        // The type is chosen before show, where the item texts are translated. Filling the box
        // again must not lose index 1.
        form.connectionTypeComboBox->setCurrentIndex(1);
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("Verbindung"));
        QCOMPARE(form.connectionTypeComboBox->currentIndex(), 1);
        QCOMPARE(form.connectionTypeComboBox->currentText(), QStringLiteral("Server (mehrere)"));
        // The form adds the colon itself: "Rechner" in the language file gives "Rechner:" on the
        // label.
        QCOMPARE(form.serverLabel->text(), QStringLiteral("Rechner:"));

        QFile existing(dir.filePath(QStringLiteral("kept.qlrn")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        // This name already ends in .qlrn, so it comes back unchanged and can be used for the
        // expected text below.
        QString name = existing.fileName();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::No);
        QVERIFY(!TDatabaseConnectionFrm::AcceptNewDatabaseName(name));
        QCOMPARE(vcl::MessageBox::lastText(),
                 QStringLiteral("File %1 already exists.\n\rDo you want to replace it?").arg(name));
    }

    // F1 asks for the server topic only while a server connection is chosen.
    void helpKeyFollowsTheType()
    {
        TDatabaseConnectionFrm form;
        form.show();
        form.connectionTypeComboBox->setCurrentIndex(0);
        QCOMPARE(form.HelpTopic(), 20);
        form.connectionTypeComboBox->setCurrentIndex(1);
        QCOMPARE(form.HelpTopic(), 34);
        // No help file beside the program: the key reaches the help, which says so.
        const int shown = vcl::MessageBox::shownCount();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        // keyClick returns after the key has been handled, message box included, so the answer
        // must be queued beforehand.
        QTest::keyClick(&form, Qt::Key_F1);
        QCOMPARE(vcl::MessageBox::shownCount(), shown + 1);
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Cannot open Help file."));
        // A help file that cannot be opened must not close the dialog or lose what was typed.
        QVERIFY(form.isVisible());
    }

private:
    // Made in init and released in cleanup, so it surrounds the whole life of a test's forms.
    std::unique_ptr<DiaryTestEnv> m_env;
};

QTEST_MAIN(tst_ConnectionForm)
#include "tst_connectionform.moc"
