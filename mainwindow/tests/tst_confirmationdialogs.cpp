/*
 * Runs the save and delete confirmation dialogs and checks their answers, their texts and what the
 * check box does to the options. Because exec() blocks, each test first queues a callback with
 * whenShown and then opens the dialog; the callback reads the widgets and leaves by a button, Esc
 * or the close box. What it saw is carried out in locals and compared once the dialog has
 * returned. An option has to agree in two places, the Options() object and the stored settings.
 */
#include "database/tests/DiaryTestEnv.h"
#include "mainwindow/DeleteConfirmationForm.h"
#include "mainwindow/SaveConfirmationForm.h"
#include "platform/vcl/Application.h"
#include "records/DiaryView.h"
#include "settings/OptionsForm.h"
#include "settings/Registry_functions.h"
#include "settings/SettingsGroup.h"
#include "shell/DialogForms.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Acts on the modal dialog once its exec() runs.
void whenShown(std::function<void(QDialog *)> act)
{
    // The zero timer fires only when an event loop runs, here the one inside exec(), so this has
    // to be called before the dialog is opened. A modal widget that is no QDialog reaches `act` as
    // null.
    QTimer::singleShot(0, qApp, [act] { act(qobject_cast<QDialog *>(QApplication::activeModalWidget())); });
}

// How a dialog is left: a button by name, Esc, or the close box.
void leave(QDialog *dialog, const QString &how)
{
    // QVERIFY returns from this helper only; the failure is recorded, but the caller carries on.
    QVERIFY(dialog);
    if (how == QLatin1String("Esc"))
        QTest::keyClick(dialog, Qt::Key_Escape);
    else if (how == QLatin1String("close"))
        dialog->close();
    else
        dialog->findChild<QPushButton *>(how)->click();
}

// Reads the settings themselves instead of the Options() object, so a test can tell a change that
// was stored from one made only in memory.
bool storedOption(const char *name)
{
    return settings::SettingsGroup(SettingsInRegistry(), QStringLiteral("Options")).readBool(QLatin1String(name), true);
}

} // namespace

class TestConfirmationDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<DiaryTestEnv>();
        // Both switches start on, so a tick shows up as a change to false and the untouched one
        // can be checked to have stayed true.
        settings::Options().saveConfirmation = true;
        settings::Options().deleteConfirmation = true;
    }
    void cleanup() { m_env.reset(); }

    void saveAnswers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("result");
        QTest::newRow("Yes") << "cxButton1" << false << mrYes;
        QTest::newRow("No") << "cxButton3" << false << mrNo;
        QTest::newRow("Cancel") << "cxButton2" << false << mrCancel;
        QTest::newRow("Esc") << "Esc" << false << mrCancel;
        QTest::newRow("close box") << "close" << false << mrCancel;
        // The tick counts whatever closes the dialog, Cancel included.
        QTest::newRow("Cancel ticked") << "cxButton2" << true << mrCancel;
        QTest::newRow("Yes ticked") << "cxButton1" << true << mrYes;
    }
    void saveAnswers()
    {
        QFETCH(QString, how);
        QFETCH(bool, tick);
        QFETCH(int, result);
        // Stays false when the callback never runs, so the check after the dialog also proves that
        // it did.
        bool showingWhileUp = false;
        QString text;
        whenShown([&](QDialog *dialog) {
            showingWhileUp = vcl::MessageShowing;
            text = dialog->findChild<QLabel *>(QStringLiteral("Label1"))->text();
            QVERIFY(dialog->findChild<QCheckBox *>(QStringLiteral("cxCheckBox1"))->isVisible());
            dialog->findChild<QCheckBox *>(QStringLiteral("cxCheckBox1"))->setChecked(tick);
            leave(dialog, how);
        });
        QCOMPARE(AskSaveConfirmation(), result);
        QVERIFY(showingWhileUp);
        QVERIFY(!vcl::MessageShowing);
        QCOMPARE(text, QStringLiteral("The record was modified. Save changes?"));
        // The test function has not returned to the main event loop, so deferred deletions are
        // delivered by hand; only then can the global pointer be expected to be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!SaveConfirmationFrm);
        // "Cancel ticked" returns mrCancel and still has to leave false here and in the stored
        // settings; an unticked row leaves true in both.
        QCOMPARE(settings::Options().saveConfirmation, !tick);
        QCOMPARE(storedOption("SaveConfirmation"), !tick);
        QVERIFY(settings::Options().deleteConfirmation);
    }

    void deleteTexts_data()
    {
        QTest::addColumn<bool>("emptyFolder");
        QTest::addColumn<bool>("permanent");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty the bin") << true << true
                                       << "Are you sure you want to delete the contents of the \"Papierkorb\" folder? "
                                          "You won't be able to undo this operation.";
        QTest::newRow("for good") << false << true
                                  << "Are you sure that you want to delete the selected item(s)? You won't be able to "
                                     "undo this operation.";
        QTest::newRow("into the bin") << false << false
                                      << "Are you sure that you want to move the selected item(s) into the "
                                         "\"Papierkorb\" folder?";
    }
    void deleteTexts()
    {
        QFETCH(bool, emptyFolder);
        QFETCH(bool, permanent);
        QFETCH(QString, text);
        TDiaryView view;
        // The folder name in the expected texts comes from this caption and is not fixed in the
        // dialog.
        view.DeletedItemsCaption = QStringLiteral("Papierkorb");
        auto *dialog = new TDeleteConfirmationFrm;
        // The defaults are checked before the row overwrites them, otherwise a changed default
        // would go unnoticed.
        QVERIFY(dialog->PermanentDelete && !dialog->EmptyFolderMode && !dialog->ShowDontAskAgain);
        dialog->EmptyFolderMode = emptyFolder;
        dialog->PermanentDelete = permanent;
        QString shown;
        whenShown([&](QDialog *d) {
            shown = d->findChild<QLabel *>(QStringLiteral("Label1"))->text();
            leave(d, QStringLiteral("cxButton1"));
        });
        // cxButton1 is OK in this dialog, while the same name is Yes in the save dialog.
        QCOMPARE(dialog->exec(), mrOk);
        QCOMPARE(shown, text);
    }

    // Only a shown check box switches the confirmation off; without it the
    // window is shorter by the check box's strip.
    void deleteDontAskAgain_data()
    {
        QTest::addColumn<bool>("offer");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("stillAsks");
        QTest::newRow("offered, OK") << true << "cxButton1" << mrOk << false;
        QTest::newRow("offered, Esc") << true << "Esc" << mrCancel << false;
        QTest::newRow("not offered") << false << "cxButton1" << mrOk << true;
        QTest::newRow("not offered, Cancel") << false << "cxButton2" << mrCancel << true;
    }
    void deleteDontAskAgain()
    {
        QFETCH(bool, offer);
        QFETCH(QString, how);
        QFETCH(int, result);
        QFETCH(bool, stillAsks);
        // Index 0 is the pass with the row's own `offer`, index 1 the opposite one, so each row
        // measures the window both with and without the check box.
        int heights[2] = {0, 0};
        for (int pass = 0; pass < 2; ++pass) {
            auto *dialog = new TDeleteConfirmationFrm;
            dialog->ShowDontAskAgain = pass == 0 ? offer : !offer;
            const bool last = pass == 1;
            whenShown([&, last](QDialog *d) {
                auto *box = d->findChild<QCheckBox *>(QStringLiteral("cxCheckBox1"));
                heights[last ? 1 : 0] = d->height();
                if (!last) {
                    QCOMPARE(box->isVisible(), offer);
                    // Ticked even while hidden: in the "not offered" rows the box is checked and
                    // the option must still stay on.
                    box->setChecked(true);
                    leave(d, how);
                } else {
                    // The second pass serves only to measure the height, so it leaves the box
                    // alone and cancels.
                    leave(d, QStringLiteral("cxButton2"));
                }
            });
            const int answer = dialog->exec();
            if (pass == 0) {
                QCOMPARE(answer, result);
                QVERIFY(!vcl::MessageShowing);
                QCOMPARE(settings::Options().deleteConfirmation, stillAsks);
                QCOMPARE(storedOption("DeleteConfirmation"), stillAsks);
                QVERIFY(settings::Options().saveConfirmation);
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!DeleteConfirmationFrm);
        // With `offer` false the box was visible in pass 1, so heights[1] is the taller window.
        const int withBox = offer ? heights[0] : heights[1];
        const int withoutBox = offer ? heights[1] : heights[0];
        QVERIFY2(withoutBox < withBox, qPrintable(QStringLiteral("%1 vs %2").arg(withoutBox).arg(withBox)));
    }

private:
    std::unique_ptr<DiaryTestEnv> m_env;
};

QTEST_MAIN(TestConfirmationDialogs)
#include "tst_confirmationdialogs.moc"
