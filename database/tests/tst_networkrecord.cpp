/*
 * Opens the network conflict dialog and checks the answer that each way of closing it returns,
 * then checks how a loaded language file changes its texts. The first test queues its clicks
 * before the modal call and looks at the results after it; the second reads the labels of a dialog
 * it never shows. Both run within one test profile that is set up once, and the language file
 * stays loaded until the final cleanup.
 */
#include "database/ui/NetworkRecordForm.h"
#include "platform/vcl/Application.h"
#include "shell/Localization_functions.h"
#include "tests/support/TestProfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <memory>

class TestNetworkRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Root); }
    void cleanupTestCase()
    {
        // The language file lies in the profile directory, so it is released before the profile
        // object goes away.
        ReleaseLanguageFile();
        m_dir.reset();
    }

    void choices_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("choice");
        QTest::newRow("OK keeps a new record") << "ok" << int(NetworkConflictChoice::NewRecord);
        QTest::newRow("OK on overwrite") << "overwrite" << int(NetworkConflictChoice::Overwrite);
        QTest::newRow("Cancel") << "cancel" << int(NetworkConflictChoice::NotSaved);
        QTest::newRow("Esc") << "esc" << int(NetworkConflictChoice::NotSaved);
        QTest::newRow("close box") << "close" << int(NetworkConflictChoice::NotSaved);
    }
    // Every conflict gets a fresh dialog with "Create a new record" chosen,
    // whatever was chosen the time before.
    void choices()
    {
        QFETCH(QString, how);
        QFETCH(int, choice);
        bool freshChoice = false;
        bool showing = false;
        // AskNetworkConflict() returns only after the dialog is closed, so the clicks are queued
        // first and run from the event loop, when NetworkRecordFrm points to the open dialog.
        QTimer::singleShot(0, qApp, [&] {
            TNetworkRecordFrm &d = *NetworkRecordFrm;
            // The states are only stored here and compared after the call. A failing QVERIFY would
            // merely leave this lambda, and the dialog would stay open and block the test.
            freshChoice = d.newRecordRadioButton->isChecked() && !d.overwriteRadioButton->isChecked();
            showing = vcl::MessageShowing;
            if (how == QLatin1String("overwrite"))
                d.overwriteRadioButton->setChecked(true);
            if (how == QLatin1String("esc"))
                QTest::keyClick(&d, Qt::Key_Escape);
            else if (how == QLatin1String("close"))
                d.close();
            else if (how == QLatin1String("cancel"))
                d.cancelButton->click();
            else
                d.okButton->click();
        });
        QCOMPARE(int(AskNetworkConflict()), choice);
        QVERIFY(freshChoice);
        QVERIFY(showing);
        QVERIFY(!vcl::MessageShowing);
        QVERIFY(!NetworkRecordFrm);
    }

    // A language file that lacks the keys leaves the English texts; the
    // message goes through the lookup that makes "#n#r" a line break.
    void languageFile()
    {
        const QString path = m_dir->path() + QStringLiteral("/Test.qlrk");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Miscellaneous]\r\nNetwork=Netz\r\n[Messages]\r\nRecords message13=Anders.#n#rNeu?\r\n");
        file.close();
        QVERIFY(LoadLanguageFile(path));
        // The texts are read straight after construction, so the constructor itself must have
        // looked them up in the file loaded before.
        TNetworkRecordFrm dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Netz"));
        QCOMPARE(dialog.messageLabel->text(), QStringLiteral("Anders.\r\nNeu?"));
        QCOMPARE(dialog.newRecordRadioButton->text(), QStringLiteral("Create a new record"));
        QCOMPARE(dialog.overwriteRadioButton->text(), QStringLiteral("Overwrite existing record"));
        QCOMPARE(dialog.okButton->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.cancelButton->text(), QStringLiteral("Cancel"));
    }

private:
    std::unique_ptr<TestProfile> m_dir;
};

QTEST_MAIN(TestNetworkRecord)
#include "tst_networkrecord.moc"
