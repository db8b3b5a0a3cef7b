/*
 * Tests the About and newsletter dialogs through their widgets, with captions from language files
 * written for the test. Links end in a replaced desktop opener that records them in m_opened, so
 * no mail program or browser starts. The Show functions block until their dialog closes, so such
 * tests queue their clicks with whenModal first. init and cleanup run around every test row and
 * reset the global state: language, opener and message flag.
 */
#include "platform/shell/ShellOpen.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ProgramDir.h"
#include "shell/AboutForm.h"
#include "shell/Localization_functions.h"
#include "shell/NewsletterForm.h"
#include "shell/WebSite.h"
#include "tests/support/TestProfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Expected text colours of a link without and with the pointer over it.
const QColor LinkAtRest(43, 94, 196);
const QColor LinkHot(255, 111, 75);

// WindowText is the palette role a QLabel draws its text with.
QColor linkColor(const QLabel *link)
{
    return link->palette().color(QPalette::WindowText);
}

// Writes a language file into the test's program folder and makes it current. It must run before
// the dialog under test is built. A failed QVERIFY returns from this helper only; the calling test
// goes on, already marked as failed.
void loadLanguage(const QString &name, const QByteArray &text)
{
    QDir().mkpath(vcl::ProgramPath(QStringLiteral("Language")));
    const QString path = vcl::ProgramPath(QStringLiteral("Language/") + name + QStringLiteral(".qlrk"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // UTF-8 with its mark; without one a language file is ANSI text.
    file.write("\xEF\xBB\xBF");
    file.write(text);
    // Closed before loading, so the buffered text is on disk when the file is read.
    file.close();
    SetLanguageName(name);
    QVERIFY(LoadLanguageFile(path));
}

// Runs `check` on the modal dialog once it is up; it must close the dialog.
void whenModal(std::function<void(QWidget *dialog)> check)
{
    // The zero timer fires once an event loop runs, which here is the dialog's own. whenModal
    // therefore has to be called before the blocking Show function, not after it.
    QTimer::singleShot(0, qApp, [check = std::move(check)] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        // A QVERIFY that fails in check returns from check alone, so the closing step below still
        // runs. A dialog that check has closed is no longer the active modal one and is not
        // touched.
        check(dialog);
        // A failed check must not leave the caller waiting for ever.
        if (QApplication::activeModalWidget() == dialog)
            dialog->close();
    });
}

} // namespace

class TestAboutNewsletter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The profile is made first, because the language files go into its program folder. Releasing
    // the language file then drops what an earlier test may have loaded.
    void init()
    {
        m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        ReleaseLanguageFile();
        SetLanguageName(QStringLiteral("English"));
        m_opened.clear();
        // Answers true, so callers take the link as opened. FullyEncoded keeps a space as "%20",
        // the form the expected links use.
        shell::SetDesktopOpenerForTesting([this](const QUrl &url) {
            m_opened << url.toString(QUrl::FullyEncoded);
            return true;
        });
        vcl::MessageShowing = false;
    }

    // The opener goes first because it captures this object; the language file is released before
    // the profile it was loaded from is destroyed.
    void cleanup()
    {
        shell::SetDesktopOpenerForTesting({});
        ReleaseLanguageFile();
        m_dir.reset();
    }

    // An empty "row" means that the translator's line must be hidden. English hides it even when
    // the file names someone, and a name of two blanks counts as none. A translated caption that
    // brings its own colon, "Traduction :", must not get a second one.
    void translationRow_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("row");
        QTest::newRow("English names no translator")
            << "English" << QByteArray("[Info]\nTranslator's name=Somebody\n") << QString();
        QTest::newRow("translator named") << "French" << QByteArray("[Info]\nTranslator's name=Jeanne Martin\n")
                                          << "Interface translation: Jeanne Martin";
        QTest::newRow("translated caption keeps one colon")
            << "French"
            << QByteArray("[Miscellaneous]\nInterface translation=Traduction :\n[Info]\nTranslator's name=J. M.\n")
            << "Traduction : J. M.";
        QTest::newRow("no translator in the file") << "French" << QByteArray("[Buttons]\nOK=D'accord\n") << QString();
        QTest::newRow("blank translator") << "French" << QByteArray("[Info]\nTranslator's name=  \n") << QString();
    }

    void translationRow()
    {
        QFETCH(QString, language);
        QFETCH(QByteArray, file);
        QFETCH(QString, row);
        loadLanguage(language, file);
        TAboutFrm about;
        // The dialog is never shown here, so isVisible() would be false throughout; isVisibleTo()
        // tells whether the label would appear with its window.
        QCOMPARE(about.translationLabel->isVisibleTo(&about), !row.isEmpty());
        QCOMPARE(about.translationBevel->isVisibleTo(&about), !row.isEmpty());
        if (!row.isEmpty())
            QCOMPARE(about.translationLabel->text(), row);
        // Without the row the window and its OK button move up by the row's height.
        const int shift = row.isEmpty() ? TAboutFrm::TranslationRowHeight : 0;
        // With the translator's line the window is 330 high and OK sits at 297; without it both
        // lose TranslationRowHeight, and the width stays.
        QCOMPARE(about.height(), 330 - shift);
        QCOMPARE(about.okButton->y(), 297 - shift);
        QCOMPARE(about.width(), 364);
    }

    void aboutCaptionsAndLinks()
    {
        // The "%s" in the translated title must come out as the product name.
        loadLanguage(QStringLiteral("French"), "[Toolbars]\nAbout=À propos de %s\n[Buttons]\nOK=Fermer\n");
        TAboutFrm about;
        QCOMPARE(about.windowTitle(), QStringLiteral("À propos de Quillora"));
        QCOMPARE(about.okButton->text(), QStringLiteral("Fermer"));
        QCOMPARE(about.mailLinkLabel->text(), SupportMailAddress());
        QCOMPARE(about.webLinkLabel->text(), ProgramWebSite());
        // Neither label is translated.
        QCOMPARE(about.mailCaptionLabel->text(), QStringLiteral("E-Mail:"));
        QCOMPARE(about.webCaptionLabel->text(), QStringLiteral("Web:"));

        about.show();
        QTest::mouseClick(about.mailLinkLabel, Qt::LeftButton);
        QTest::mouseClick(about.webLinkLabel, Qt::LeftButton);
        // Checks the order of the clicks too: first the mail address, which gains "mailto:" on
        // opening, then the site as displayed.
        QCOMPARE(m_opened, (QStringList{QStringLiteral("mailto:") + SupportMailAddress(), ProgramWebSite()}));

        QVERIFY(about.mailLinkLabel->font().underline());
        // The events are sent directly, so the result does not depend on where the real pointer
        // is. Only the entered link may change colour, and the underline stays throughout.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(about.webLinkLabel, &enter);
        QCOMPARE(linkColor(about.webLinkLabel), LinkHot);
        QCOMPARE(linkColor(about.mailLinkLabel), LinkAtRest);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(about.webLinkLabel, &leave);
        QCOMPARE(linkColor(about.webLinkLabel), LinkAtRest);
        QVERIFY(about.webLinkLabel->font().underline());
    }

    void aboutWithoutLanguageNamesTheProduct()
    {
        // No language file is loaded after init, so the built-in caption is what counts.
        TAboutFrm about;
        QCOMPARE(about.windowTitle(), QStringLiteral("About Quillora"));
        QVERIFY(!about.translationLabel->isVisibleTo(&about));
    }

    // The flag is up from the creation to the end, so a second start's diary
    // is refused meanwhile; the dialog lets itself go.
    void bothDialogsHoldMessageShowing_data()
    {
        QTest::addColumn<bool>("about");
        QTest::newRow("About") << true;
        QTest::newRow("newsletter") << false;
    }

    void bothDialogsHoldMessageShowing()
    {
        QFETCH(bool, about);
        bool sawFlag = false;
        bool sawPointer = false;
        // Capturing locals by reference works because the Show call below returns only after the
        // dialog has closed, while they still exist. The flag and the pointer are read inside the
        // callback because both are reset by the time the call returns.
        whenModal([&](QWidget *dialog) {
            sawFlag = vcl::MessageShowing;
            sawPointer = about ? dialog == AboutFrm : dialog == NewsletterFrm;
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        if (about)
            ShowAboutDialog(nullptr);
        else
            ShowNewsletterDialog(nullptr);
        QVERIFY(sawFlag);
        QVERIFY(sawPointer);
        QVERIFY(!vcl::MessageShowing);
        QVERIFY(!AboutFrm);
        QVERIFY(!NewsletterFrm);
        QVERIFY(m_opened.isEmpty());
    }

    // The subject is part of the link, with its spaces as "%20"; the two requests differ in
    // address and in subject.
    void newsletterMailsTheChosenRequest_data()
    {
        QTest::addColumn<bool>("unsubscribe");
        QTest::addColumn<QString>("link");
        QTest::newRow("subscribe") << false
                                   << QStringLiteral("mailto:") + NewsletterSubscribeAddress()
                + QStringLiteral("?subject=Subscribe%20to%20Tamberlit%20newsletter");
        QTest::newRow("unsubscribe") << true
                                     << QStringLiteral("mailto:") + NewsletterUnsubscribeAddress()
                + QStringLiteral("?subject=Unsubscribe%20from%20Tamberlit%20newsletter");
    }

    void newsletterMailsTheChosenRequest()
    {
        QFETCH(bool, unsubscribe);
        QFETCH(QString, link);
        bool subscribeFirst = false;
        whenModal([&](QWidget *dialog) {
            auto *newsletter = qobject_cast<TNewsletterFrm *>(dialog);
            // Null for a dialog of another type; the check then ends here and whenModal closes
            // that dialog.
            QVERIFY(newsletter);
            // Read before any click, because it records the choice the dialog opens with.
            subscribeFirst = newsletter->subscribeRadioButton->isChecked();
            if (unsubscribe)
                QTest::mouseClick(newsletter->unsubscribeRadioButton, Qt::LeftButton);
            QTest::mouseClick(newsletter->okButton, Qt::LeftButton);
        });
        ShowNewsletterDialog(nullptr);
        QVERIFY(subscribeFirst);
        // Comparing the whole list also proves that exactly one link was opened.
        QCOMPARE(m_opened, QStringList{link});
        QVERIFY(!NewsletterFrm);
        QVERIFY(!vcl::MessageShowing);
    }

    void newsletterCancelOpensNothing()
    {
        whenModal([](QWidget *dialog) {
            QTest::mouseClick(static_cast<TNewsletterFrm *>(dialog)->cancelButton, Qt::LeftButton);
        });
        ShowNewsletterDialog(nullptr);
        QVERIFY(m_opened.isEmpty());
        QVERIFY(!NewsletterFrm);
    }

    // The two texts treat the marker differently: in the memo every "%s" becomes the product name,
    // in the subscribe caption only the first, so "%s (%s)" ends as "Quillora (%s)".
    void newsletterTexts_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("memoStart");
        QTest::addColumn<QString>("subscribe");
        QTest::addColumn<QString>("unsubscribe");
        QTest::newRow("English") << QByteArray() << "Information about updates"
                                 << "If you like Quillora software and are interested"
                                 << "Subscribe to Quillora newsletter"
                                 << "Unsubscribe from Quillora newsletter";
        QTest::newRow("translated") << QByteArray(
            "[Toolbars]\nInformation about updates=Nouveautés\n"
            "[Miscellaneous]\nInformation about updates text=%s et encore %s.\n"
            "Subscribe to newsletter=S'abonner à %s (%s)\nUnsubscribe from newsletter=Se désabonner\n")
                                    << "Nouveautés"
                                    << "Quillora et encore Quillora."
                                    << "S'abonner à Quillora (%s)"
                                    << "Se désabonner";
    }

    void newsletterTexts()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, caption);
        QFETCH(QString, memoStart);
        QFETCH(QString, subscribe);
        QFETCH(QString, unsubscribe);
        loadLanguage(QStringLiteral("French"), file);
        TNewsletterFrm newsletter;
        QCOMPARE(newsletter.windowTitle(), caption);
        // Only the beginning is compared, since the English memo goes on after it; the next check
        // covers leftover markers in the rest.
        QVERIFY2(newsletter.explanationMemo->toPlainText().startsWith(memoStart),
                 qPrintable(newsletter.explanationMemo->toPlainText()));
        QVERIFY(!newsletter.explanationMemo->toPlainText().contains(QStringLiteral("%s")));
        QCOMPARE(newsletter.subscribeRadioButton->text(), subscribe);
        QCOMPARE(newsletter.unsubscribeRadioButton->text(), unsubscribe);
        // The size must stay the same for both languages.
        QCOMPARE(newsletter.size(), QSize(336, 254));
    }

private:
    std::unique_ptr<TestProfile> m_dir;
    QStringList m_opened;
};

// Written out because the application object has to be a vcl::TApplication, where QTEST_MAIN would
// create a plain QApplication. It must exist before any widget does.
int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestAboutNewsletter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_aboutnewsletter.moc"
