/*
 * Runs the Help menu's actions on a real, shown main window and checks which windows come up,
 * where they sit and what remains once they are gone. Before a test runs, init builds a fresh
 * profile and a main window; cleanup takes them down in reverse. The tip window is modeless, so
 * its test inspects it straight after the trigger. The modal dialogs block the trigger, so a timer
 * queued beforehand answers them from inside their event loop.
 */
#include "mainwindow/MainForm.h"
#include "platform/shell/ShellOpen.h"
#include "platform/vcl/Application.h"
#include "settings/SmallGroups.h"
#include "shell/AboutForm.h"
#include "shell/NewsletterForm.h"
#include "shell/TipOfTheDayForm.h"
#include "shell/WebSite.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// The window is placed before the desktop has given it its frame, so the
// centres may differ by the frame's width.
bool centredOver(const QWidget *window, const QWidget *over)
{
    // Frame geometry is compared, so a title bar counts as part of the window. An offset of (3,
    // -4) passes and one of (5, 0) fails.
    const QPoint offset = window->frameGeometry().center() - over->frameGeometry().center();
    return qAbs(offset.x()) <= 4 && qAbs(offset.y()) <= 4;
}

} // namespace

// The Help menu's Tip of the day, "Information about updates..." and About
// items open their windows over the main window.
class TestHelpCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The profile must exist before the window is built inside it, and it has to outlive the
        // window.
        m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        m_window = std::make_unique<TMainFrm>();
        m_window->FormCreate();
        m_window->show();
        // The centring checks compare frame positions, which mean little until the window is
        // really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // The opener set by the modal test refers to a local list of that test, which no longer
        // exists here, so it is dropped before anything else is torn down.
        shell::SetDesktopOpenerForTesting({});
        m_window.reset();
        m_dir.reset();
    }

    void helpMenuHoldsTheCommands()
    {
        QStringList names;
        for (const QAction *item : m_window->dxBarSubItemHelp->actions())
            names << item->objectName();
        for (const char *name : {"dxBarButtonTipOfTheDay", "dxBarButtonUpdates", "dxBarButtonAbout"})
            QVERIFY2(names.contains(QLatin1String(name)), name);
        // One action per command, wherever it shows.
        QCOMPARE(m_window->findChildren<QAction *>(QStringLiteral("dxBarButtonAbout")).size(), 1);
        QCOMPARE(m_window->findChildren<QAction *>(QStringLiteral("dxBarButtonUpdates")).size(), 1);
    }

    void tipOfTheDayOpensModelessOverTheWindow()
    {
        // Stored before the trigger, because the tip window is expected to open at this number, 2.
        SaveTipsSettings(true, {true, 2});
        m_window->dxBarButtonTipOfTheDay->trigger();
        // The guarded pointer turns null when the window is deleted, which the end of the test
        // relies on.
        QPointer<TTipOfTheDayFrm> tip = TipOfTheDayFrm;
        QVERIFY(tip);
        QVERIFY(tip->isVisible());
        QVERIFY(!tip->parentWidget());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(tip->TipNumber, 2);
        QVERIFY(centredOver(tip, m_window.get()));

        // Again: the same window, its tip kept.
        tip->BtnNext->click();
        // Next has moved the tip from 2 to 3. Finding 3 after the second trigger shows that the
        // open window was neither replaced nor set back to the stored number.
        m_window->dxBarButtonTipOfTheDay->trigger();
        QCOMPARE(TipOfTheDayFrm, tip.data());
        QCOMPARE(tip->TipNumber, 3);

        // The main window going takes the tip window along.
        m_window.reset();
        // No parent widget owns the tip window, as checked above, so its deletion has to come from
        // the main window's own teardown. The later reset in cleanup then finds an empty pointer
        // and does nothing.
        QVERIFY(!tip);
        QVERIFY(!TipOfTheDayFrm);
    }

    void aboutAndNewsletterAreModalOverTheWindow()
    {
        QStringList opened;
        shell::SetDesktopOpenerForTesting([&opened](const QUrl &url) {
            opened << url.toString();
            return true;
        });
        QStringList seen;
        QList<bool> showing;
        QList<bool> centred;
        // Runs while a dialog is open. It notes the dialog's name and state first, since the click
        // that follows ends the dialog.
        const auto answer = [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            // With no dialog up nothing is noted, and the list comparisons below fail on their
            // length.
            if (!dialog)
                return;
            seen << dialog->objectName();
            showing << vcl::MessageShowing;
            centred << centredOver(dialog, m_window.get());
            if (auto *newsletter = qobject_cast<TNewsletterFrm *>(dialog))
                newsletter->okButton->click();
            else if (auto *about = qobject_cast<TAboutFrm *>(dialog))
                about->okButton->click();
            else
                dialog->close();
        };
        // Queued before the trigger because trigger() does not return until the dialog closes; the
        // dialog's own event loop fires the timer.
        QTimer::singleShot(0, this, answer);
        m_window->dxBarButtonAbout->trigger();
        QTimer::singleShot(0, this, answer);
        m_window->dxBarButtonUpdates->trigger();
        QCOMPARE(seen, (QStringList{QStringLiteral("AboutFrm"), QStringLiteral("NewsletterFrm")}));
        QCOMPARE(showing, (QList<bool>{true, true}));
        QCOMPARE(centred, (QList<bool>{true, true}));
        QVERIFY(!AboutFrm);
        QVERIFY(!NewsletterFrm);
        QVERIFY(!vcl::MessageShowing);
        // A single address after both dialogs means that confirming About opened nothing and the
        // newsletter opened its mail link once.
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened.constFirst().startsWith(QStringLiteral("mailto:") + NewsletterSubscribeAddress()));
    }

private:
    // Declared before the window, so the window is destroyed first even without cleanup.
    std::unique_ptr<TestProfile> m_dir;
    std::unique_ptr<TMainFrm> m_window;
};

int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestHelpCommands test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_helpcommands.moc"
