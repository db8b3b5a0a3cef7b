/*
 * Runs the application object and its helpers under a live event loop: posted messages, exceptions
 * leaving handlers, modal windows, commands found by object name, message boxes and atoms. Most
 * tests put a lambda into a hook of vcl::Application(), start work with postMessage() or a zero
 * timer, and let the loop run until the hook has recorded what it saw. The hooks belong to one
 * object shared by all tests and often capture locals by reference, so cleanup() empties them
 * after each test. main() creates that application object before the test object runs.
 */
#include "platform/vcl/Application.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/MessageBox.h"

#include <QAction>
#include <QDialog>
#include <QTest>
#include <QTimer>

namespace {

// A message target that records the number of each message it is handed, so a test can tell
// delivery from mere posting.
struct Receiver
    : QObject
    , vcl::MessageHandler
{
    QList<quint32> seen;
    bool handleMessage(vcl::TMessage &message) override
    {
        seen.append(message.msg);
        return true;
    }
};

} // namespace

class TestApplication : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test function and each data row. The lambdas still set here may refer to
    // locals that are already gone, and an unused message box answer would otherwise reach a later
    // test.
    void cleanup()
    {
        auto *app = vcl::Application();
        app->OnMessage = nullptr;
        app->OnException = nullptr;
        app->OnModalBegin = nullptr;
        app->ExceptionTaken = nullptr;
        vcl::MessageBox::clearNextAnswer();
    }

    void postedMessagesPassTheHookFirst()
    {
        Receiver receiver;
        QList<quint32> hooked;
        vcl::Application()->OnMessage = [&](vcl::TMessage &message, bool &handled) {
            hooked.append(message.msg);
            // Only 8041 is marked handled, so it must stop at the hook, while 1234 goes on to the
            // receiver.
            handled = message.msg == 8041;
        };
        vcl::Application()->postMessage(&receiver, 8041);
        vcl::Application()->postMessage(&receiver, 1234, 7, -1);
        QTRY_COMPARE(hooked.size(), 2);
        QCOMPARE(hooked, (QList<quint32>{8041, 1234}));
        // Checked without a further wait: by the time the hook has seen 1234, the same turn of the
        // loop must have delivered it.
        QCOMPARE(receiver.seen, QList<quint32>{1234});
    }

    void messageToADestroyedTargetIsDropped()
    {
        int calls = 0;
        vcl::Application()->OnMessage = [&](vcl::TMessage &, bool &) { ++calls; };
        auto *receiver = new Receiver;
        vcl::Application()->postMessage(receiver, 5);
        // The target dies while its message is still queued, and then not even the hook may be
        // called.
        delete receiver;
        // A count that has to stay at 0 gives nothing to wait for, so the loop simply runs for a
        // fixed time.
        QTest::qWait(20);
        QCOMPARE(calls, 0);
    }

    void exceptionsInHandlersReachTheExceptionHook_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("library exception") << 0 << QStringLiteral("Disk is full");
        QTest::newRow("standard exception") << 1 << QStringLiteral("bad value");
        QTest::newRow("anything else") << 2 << QString();
    }

    void exceptionsInHandlersReachTheExceptionHook()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        QStringList shown;
        vcl::Application()->OnException = [&](QObject *, const QString &message) { shown.append(message); };
        QAction action;
        connect(&action, &QAction::triggered, this, [kind] {
            if (kind == 0)
                throw vcl::Exception(QStringLiteral("Disk is full"));
            if (kind == 1)
                throw std::runtime_error("bad value");
            throw 42;
        });
        // Triggered from a timer so that the exception leaves a handler called by the event loop;
        // a direct trigger() would throw it into the test function.
        QTimer::singleShot(0, &action, &QAction::trigger);
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown.first(), expected);
    }

    // A neighbour that deals with an exception itself keeps it from the display.
    void exceptionsTakenAreNotShown()
    {
        QStringList shown;
        QStringList taken;
        vcl::Application()->OnException = [&](QObject *, const QString &message) { shown.append(message); };
        // Returning true keeps an exception from OnException. Both runtime_errors are taken that
        // way, so of the three exceptions seen here only "Disk is full" is shown.
        vcl::Application()->ExceptionTaken = [&](const std::exception &error) {
            taken.append(QString::fromUtf8(error.what()));
            return dynamic_cast<const std::runtime_error *>(&error) != nullptr;
        };
        QTimer::singleShot(0, this, [] { throw std::runtime_error("damaged"); });
        QTimer::singleShot(0, this, [] { throw vcl::Exception(QStringLiteral("Disk is full")); });
        vcl::Application()->postMessage(nullptr, 1);
        // Setting the hook after posting is early enough, because the message is delivered only
        // once the loop runs in QTRY_COMPARE.
        vcl::Application()->OnMessage = [](vcl::TMessage &, bool &) { throw std::runtime_error("posted"); };
        QTRY_COMPARE(taken.size(), 3);
        // The order of arrival is not part of the test. Sorting is case-sensitive, which puts
        // "Disk is full" before "damaged".
        taken.sort();
        QCOMPARE(taken, (QStringList{"Disk is full", "damaged", "posted"}));
        QCOMPARE(shown, QStringList{"Disk is full"});
    }

    void withoutAHookTheStandardDisplayShowsTheText()
    {
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        // The counter runs on across tests, so only its increase is compared.
        const int before = vcl::MessageBox::shownCount();
        QTimer::singleShot(0, this, [] { throw vcl::Exception(QStringLiteral("Cannot open file")); });
        QTRY_COMPARE(vcl::MessageBox::shownCount(), before + 1);
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Cannot open file"));
    }

    void modalBeginHookSeesModalWindowsOnly()
    {
        QList<QObject *> begun;
        vcl::Application()->OnModalBegin = [&](QObject *sender) { begun.append(sender); };
        QWidget plain;
        plain.show();
        QDialog dialog;
        // Queued before exec(), which blocks: the timer fires inside the dialog's own loop and
        // closes it.
        QTimer::singleShot(0, &dialog, &QDialog::accept);
        dialog.exec();
        QCOMPARE(begun, QList<QObject *>{&dialog});
    }

    void clickCommandTriggersEnabledActionsByName()
    {
        QWidget window;
        auto *open = new QAction(&window);
        open->setObjectName(QStringLiteral("dxBarButtonOpenDiary"));
        int clicks = 0;
        connect(open, &QAction::triggered, this, [&] { ++clicks; });
        QVERIFY(vcl::ClickCommand(&window, QStringLiteral("dxBarButtonOpenDiary")));
        // From here on each call must return false and leave the count at 1: a disabled action, an
        // unknown name and a null window.
        open->setEnabled(false);
        QVERIFY(!vcl::ClickCommand(&window, QStringLiteral("dxBarButtonOpenDiary")));
        QVERIFY(!vcl::ClickCommand(&window, QStringLiteral("dxBarButtonMissing")));
        QVERIFY(!vcl::ClickCommand(nullptr, QStringLiteral("dxBarButtonOpenDiary")));
        QCOMPARE(clicks, 1);
    }

    void messageBoxSeamAnswersWithoutShowing()
    {
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::No);
        QCOMPARE(vcl::MessageBox::show(QStringLiteral("Save changes?"), vcl::MsgIcon::Question,
                                       vcl::MsgButtons::YesNoCancel),
                 vcl::MsgResult::No);
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Save changes?"));
        QVERIFY(!vcl::MessageShowing);
    }

    void messageBoxSetsMessageShowingWhileUp()
    {
        bool showingInside = false;
        // With no answer set, show() really opens the box and blocks. This timer fires inside its
        // loop, reads the flag and closes the box, without which show() would not return.
        QTimer::singleShot(0, this, [&] {
            showingInside = vcl::MessageShowing;
            if (QWidget *box = QApplication::activeModalWidget())
                box->close();
        });
        vcl::MessageBox::show(QStringLiteral("Hello"), vcl::MsgIcon::Information);
        QVERIFY(showingInside);
        QVERIFY(!vcl::MessageShowing);
    }

    void atomsAreStablePerName()
    {
        const quint16 a = vcl::GlobalAddAtom(QStringLiteral("QuilloraHotkey"));
        // String atoms start at 0xC000 on Windows, and names that differ only in case share one
        // atom.
        QVERIFY(a >= 0xC000);
        QCOMPARE(vcl::GlobalAddAtom(QStringLiteral("quillorahotkey")), a);
        QVERIFY(vcl::GlobalAddAtom(QStringLiteral("Other")) != a);
    }
};

// Written out because QTEST_MAIN would create a plain Qt application object in place of the
// TApplication that the tests need.
int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
