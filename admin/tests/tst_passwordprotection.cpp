/*
 * Drives the password dialog against a real diary and checks what it refuses, what it stores and
 * when it reports success. init() builds an unprotected, open diary for each test; the tests fill
 * the dialog's boxes, call applyProtection() and read the result from m_env->dm. Encrypting goes
 * on after the call that starts it has returned, so a test that starts it has to run the event
 * loop until the timer has stopped or the dialog has closed.
 */
#include "admin/PasswordProtectionForm.h"
#include "database/DatabaseEncryption.h"
#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "database/tests/PasswordPrompts.h"
#include "platform/vcl/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

class TestPasswordProtection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<DiaryTestEnv>();
        vcl::MessageBox::clearNextAnswer();
        m_db.Protocol = QStringLiteral("Local");
        m_db.Database = m_env->path(QStringLiteral("guarded.qlrn"));
        QVERIFY(m_env->dm->CreateDatabase(QString(), QString(), m_db.Database, true));
        m_env->dm->OpenDatabase(&m_db, true, true, false);
        QVERIFY(m_env->dm->connection.diary.isConnected());
    }
    void cleanup() { m_env.reset(); }

    void okRefusesBadInput_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("warning");
        QTest::newRow("differ")
            << "abc"
            << "abd"
            << "The passwords you typed do not match. Please retype the new password in both boxes.";
        // Two empty boxes do match, so this row fails if the dialog only compares them and has no
        // separate check for empty input.
        QTest::newRow("empty") << ""
                               << ""
                               << "Password box cannot be empty.";
    }

    void okRefusesBadInput()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, warning);
        TPasswordProtectionFrm dialog;
        dialog.show();
        QVERIFY(dialog.passwordEdit->isEnabled());
        QCOMPARE(dialog.passwordEdit->maxLength(), 20);
        QCOMPARE(dialog.confirmEdit->maxLength(), 20);
        dialog.passwordEdit->setText(first);
        dialog.confirmEdit->setText(second);
        // The answer has to be queued before the call, because the warning comes up inside
        // applyProtection().
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        dialog.applyProtection();
        QCOMPARE(vcl::MessageBox::lastText(), warning);
        QVERIFY(dialog.isVisible());
        // A refusal must come before any work: no polling has begun and no key has been taken
        // over.
        QVERIFY(!dialog.progressTimer->isActive());
        QVERIFY(m_env->dm->CryptKey.isEmpty());
    }

    void uncheckedOnUnprotectedOnlySavesTheRequestSetting()
    {
        TPasswordProtectionFrm dialog;
        dialog.show();
        dialog.protectCheckBox->setChecked(false);
        dialog.requestOnRestoreCheckBox->setChecked(false);
        dialog.applyProtection();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!m_env->dm->PasswordRequest);
        QVERIFY(m_env->dm->CryptKey.isEmpty());
    }

    // The completion note comes once the engine reports the diary in the
    // state asked for, never on an early poll that reads page 0.
    void setAndRemoveThroughTheDialog()
    {
        for (const bool protect : {true, false}) {
            TPasswordProtectionFrm dialog;
            dialog.show();
            if (protect) {
                dialog.passwordEdit->setText(QStringLiteral("open sesame"));
                dialog.confirmEdit->setText(QStringLiteral("open sesame"));
            } else {
                QVERIFY(!dialog.passwordEdit->isEnabled());
                QCOMPARE(dialog.passwordEdit->text(), QStringLiteral("open sesame"));
                dialog.protectCheckBox->setChecked(false);
            }
            // Starts as the opposite of the expected state, so only a reading taken while the note
            // is up can make the later comparison pass.
            bool stateAtNote = !protect;
            int notes = 0;
            QTimer watcher;
            connect(&watcher, &QTimer::timeout, this, [&] {
                // The note is modal and holds up the dialog's own code, so this 5 ms timer finds
                // it from inside the note's event loop, reads the state at that moment and
                // dismisses it.
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    ++notes;
                    stateAtNote = ReadCryptProgress(m_env->dm->connection).encrypted();
                    QCOMPARE(box->text(), QStringLiteral("Operation completed successfully."));
                    box->accept();
                }
            });
            watcher.start(5);
            dialog.applyProtection();
            QVERIFY(dialog.progressTimer->isActive());
            // Closing is refused while the work is under way; the dialog goes away by itself once
            // the note has been accepted.
            dialog.close();
            QVERIFY(dialog.isVisible());
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 30000);
            QCOMPARE(notes, 1);
            QCOMPARE(stateAtNote, protect);
            QCOMPARE(dialog.progressBar->value(), dialog.progressBar->maximum());
            QCOMPARE(m_env->dm->CryptKey, protect ? QStringLiteral("open sesame") : QString());
        }
    }

    // The choice made in the dialog is the one of the next start.
    void passwordRequestSurvivesARestart()
    {
        // Both values are tried, so a default that happens to equal one of them cannot hide a
        // setting that was not stored.
        for (const bool request : {false, true}) {
            {
                TPasswordProtectionFrm dialog;
                dialog.show();
                dialog.protectCheckBox->setChecked(false);
                dialog.requestOnRestoreCheckBox->setChecked(request);
                dialog.applyProtection();
                QCOMPARE(dialog.result(), int(QDialog::Accepted));
            }
            // A new data module has none of the old one's memory, so the value checked next must
            // have been read back from stored settings.
            delete m_env->dm;
            m_env->dm = new TDatabasesDM;
            m_env->dm->DataModuleCreate();
            QCOMPARE(m_env->dm->PasswordRequest, request);
            TPasswordProtectionFrm dialog;
            dialog.show();
            QCOMPARE(dialog.requestOnRestoreCheckBox->isChecked(), request);
            m_env->dm->OpenDatabase(&m_db, true, true, false);
            QVERIFY(m_env->dm->connection.diary.isConnected());
        }
    }

    void commandAsksForTheCurrentPasswordFirst()
    {
        m_env->dm->EncryptDatabase(QStringLiteral("pw"), nullptr, m_env->dm->CryptTimer);
        QTRY_VERIFY_WITH_TIMEOUT(!m_env->dm->CryptTimer->isActive(), 30000);
        // A wrong answer asks again with the note; cancelling opens nothing.
        PasswordPrompts prompts({QStringLiteral("nope"), QString()});
        RunPasswordProtection(nullptr);
        // One flag for each prompt: the first comes without the note, the second with it because
        // "nope" was wrong, and the empty answer then cancels.
        QCOMPARE(prompts.wrongPasswordShown, (QList<bool>{false, true}));
        QVERIFY(!PasswordProtectionFrm);
    }

private:
    std::unique_ptr<DiaryTestEnv> m_env;
    // Handed to OpenDatabase by address, so it is a member that outlives each m_env.
    TDatabaseObject m_db;
};

QTEST_MAIN(TestPasswordProtection)
#include "tst_passwordprotection.moc"
