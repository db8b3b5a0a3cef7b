/*
 * Checks the interface through which the database code talks to the user, first in its plain form
 * and then with the widgets installed. A plain TDatabaseUi is called directly, while the installed
 * one is reached through the shared DatabaseUi(), which the test has to put back afterwards.
 */
#include "database/DatabaseUi.h"
#include "database/ui/InstallDatabaseUi.h"
#include "platform/vcl/MessageBox.h"

#include <QTest>

// Without the widgets nothing is shown, a question gets its negative answer
// and a prompt counts as cancelled; once installed, the program's message
// box takes the messages.
class TestDatabaseUi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void withoutWidgets_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("answer");
        QTest::newRow("Ok") << int(vcl::MsgButtons::Ok) << int(vcl::MsgResult::Ok);
        QTest::newRow("OkCancel") << int(vcl::MsgButtons::OkCancel) << int(vcl::MsgResult::Cancel);
        QTest::newRow("YesNo") << int(vcl::MsgButtons::YesNo) << int(vcl::MsgResult::No);
        QTest::newRow("YesNoCancel") << int(vcl::MsgButtons::YesNoCancel) << int(vcl::MsgResult::Cancel);
    }
    void withoutWidgets()
    {
        QFETCH(int, buttons);
        QFETCH(int, answer);
        const TDatabaseUi ui;
        const int shown = vcl::MessageBox::shownCount();
        QCOMPARE(int(ui.ShowMessage(QStringLiteral("Text"), vcl::MsgIcon::Warning, vcl::MsgButtons(buttons))), answer);
        // The plain object must give its answer without going through the message box at all, so
        // the count stays the same.
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        QVERIFY(!ui.MessageShowing());
        QVERIFY(!ui.ShowServerLogin(nullptr, false, true));
        QVERIFY(ui.AskCryptKey(QStringLiteral("/diary.qlrn"), false, true).isEmpty());
    }

    void installedMessagesReachTheMessageBox()
    {
        InstallDatabaseUi();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Cancel);
        // Cancel was queued beforehand, so the same value coming back shows that the box's answer
        // is passed through.
        QCOMPARE(DatabaseUi().ShowMessage(QStringLiteral("Go on?"), vcl::MsgIcon::Warning, vcl::MsgButtons::OkCancel),
                 vcl::MsgResult::Cancel);
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Go on?"));
        // DatabaseUi() is shared by the process, so the plain object is put back for whatever runs
        // next.
        DatabaseUi() = TDatabaseUi();
    }
};

QTEST_MAIN(TestDatabaseUi)
#include "tst_databaseui.moc"
