/*
 * Opens the notice through ShowProgramNotice, reads its labels while it is up and compares them
 * with the expected texts. The call does not return until the notice is closed, so each test first
 * queues a zero timer whose function reads or clicks the form and then presses OK. The language,
 * the form pointer and the desktop opener are state shared by the whole process, so they are put
 * back after use. Every test, and every row of the text table, starts with a new profile and no
 * language file loaded.
 */
#include "platform/shell/ShellOpen.h"
#include "platform/vcl/MessageShowing.h"
#include "records/ProgramForm.h"
#include "shell/Localization_functions.h"
#include "tests/support/TestProfile.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

// The notice of a missing program or media element: its texts in both
// modes, the rules for translations that lost their markers, and the link.
class tst_programnotice final : public QObject
{
    Q_OBJECT

private:
    // A copy of what the notice showed, since the form is no longer there once the call has
    // returned. The defaults are empty texts and false, so a notice that never came up fails the
    // comparisons.
    struct Shown
    {
        QString title, message, link, hint, address;
        bool messageShowing = false;
    };

    // Opens the notice as the program does and reads it while it is up.
    static Shown show(const QString &program, const QString &address, const QString &codec = {},
                      const QString &package = {})
    {
        // Owned jointly with the timer function: should the notice return without running an event
        // loop, the function would fire after this method has ended and still have a valid object
        // to write to.
        auto shown = std::make_shared<Shown>();
        // Queued before the notice opens, because the call below blocks; the notice's own event
        // loop then runs the function.
        QTimer::singleShot(0, [shown] {
            if (!ProgramFrm)
                return;
            *shown = {ProgramFrm->windowTitle(),     ProgramFrm->messageLabel->text(), ProgramFrm->linkLabel->text(),
                      ProgramFrm->hintLabel->text(), ProgramFrm->DownloadAddress,      vcl::MessageShowing};
            // Ends the notice and lets the call below return, so everything has to be copied
            // before this click.
            ProgramFrm->okButton->click();
        });
        ShowProgramNotice(nullptr, program, address, codec, package);
        return *shown;
    }

    // Writes the text as a language file into the profile's program folder and loads it. The
    // method returns void because QVERIFY leaves a failing function with a plain return.
    void loadLanguage(const QByteArray &text)
    {
        const QString folder = m_profile->programDir() + QStringLiteral("/Language");
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/Probe.qlrk");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
        // Closing flushes the buffered text to disk; without it the loader could read an empty or
        // partial file.
        out.close();
        QVERIFY(LoadLanguageFile(file));
    }

    std::unique_ptr<TestProfile> m_profile;

private Q_SLOTS:
    void init()
    {
        m_profile = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        // The English texts are expected unless a test loads a translation, so none may be left
        // from before.
        ReleaseLanguageFile();
    }
    void cleanup()
    {
        // The language file lies in the profile's folder, so it is released before the profile
        // goes.
        ReleaseLanguageFile();
        m_profile.reset();
        // A form pointer that outlived its notice would make the next test read the wrong form.
        QVERIFY(!ProgramFrm);
    }

    // Each row becomes one run of englishTexts, with init and cleanup around it. The column names
    // are looked up as strings, so they must match those in QFETCH and QTEST exactly. An empty
    // codec selects the notice for a missing program, any other value the one for a missing media
    // element.
    void englishTexts_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("hint");
        QTest::newRow("program") << QString() << QString() << "Plennic"
                                 << "Cannot find Plennic. If this program is not installed on your computer, you "
                                    "can download it at our website."
                                 << "Click here to download Plennic"
                                 << "If Plennic is already installed on your computer, please run it manually. "
                                    "Then next time you pressing this button it will be detected automatically.";
        // Two names are in play: the message names the missing element, while the link and the
        // hint name the package that brings it.
        QTest::newRow("element and its package")
            << "vp8enc"
            << "gstreamer1.0-plugins-good"
            << "Video codec not found"
            << "Cannot find vp8enc. This video codec is necessary for video compression. You can download it on "
               "the Internet."
            << "Click here to download gstreamer1.0-plugins-good"
            << "Please restart Quillora after you download and install gstreamer1.0-plugins-good.";
        // Without a package the element's own name steps in, so the link and the hint say x264enc.
        QTest::newRow("element of no known package")
            << "x264enc" << QString() << "Video codec not found"
            << "Cannot find x264enc. This video codec is necessary for video compression. You can download it on "
               "the Internet."
            << "Click here to download x264enc"
            << "Please restart Quillora after you download and install x264enc.";
        // The notice names what the element does: no sound element is called
        // a video codec, and a missing decoder says the note is not played.
        QTest::newRow("voice encoder")
            << "opusenc"
            << "gstreamer1.0-plugins-base"
            << "Audio codec not found"
            << "Cannot find opusenc. This audio encoder is necessary to record sound. You can download it on the "
               "Internet."
            << "Click here to download gstreamer1.0-plugins-base"
            << "Please restart Quillora after you download and install gstreamer1.0-plugins-base.";
        QTest::newRow("sound decoder")
            << "opusdec"
            << "gstreamer1.0-plugins-base"
            << "Audio codec not found"
            << "Cannot find opusdec. This audio decoder is necessary to play sound, so the note is not played. You "
               "can download it on the Internet."
            << "Click here to download gstreamer1.0-plugins-base"
            << "Please restart Quillora after you download and install gstreamer1.0-plugins-base.";
        QTest::newRow("video decoder")
            << "vp8dec"
            << "gstreamer1.0-plugins-good"
            << "Video codec not found"
            << "Cannot find vp8dec. This video decoder is necessary to play video notes, so the note is not played. "
               "You can download it on the Internet."
            << "Click here to download gstreamer1.0-plugins-good"
            << "Please restart Quillora after you download and install gstreamer1.0-plugins-good.";
        // A muxer neither encodes nor decodes, so it gets a message of its own but keeps the video
        // title.
        QTest::newRow("file writer")
            << "webmmux"
            << "gstreamer1.0-plugins-good"
            << "Video codec not found"
            << "Cannot find webmmux. This element is necessary to write recordings into their files. You can "
               "download it on the Internet."
            << "Click here to download gstreamer1.0-plugins-good"
            << "Please restart Quillora after you download and install gstreamer1.0-plugins-good.";
    }
    void englishTexts()
    {
        QFETCH(QString, codec);
        QFETCH(QString, package);
        // With a codec, the program passed is the one to restart, which the hint names; without
        // one, it is the program that is missing.
        const QString program = codec.isEmpty() ? QStringLiteral("Plennic") : QStringLiteral("Quillora");
        const Shown shown = show(program, QStringLiteral("https://example.org/get"), codec, package);
        // QTEST compares with the column of that name in the current row.
        QTEST(shown.title, "title");
        QTEST(shown.message, "message");
        QTEST(shown.link, "link");
        QTEST(shown.hint, "hint");
        // The notice holds the message flag while it is up, and gives it back.
        QVERIFY(shown.messageShowing);
        // The flag was true while the notice was up, so false here shows that closing it cleared
        // the flag.
        QVERIFY(!vcl::MessageShowing);
    }

    // A translation without "%s" gives way to the English text; one of the
    // restart line with "%s" but no "%d" keeps the name and no program.
    void translationsThatLostTheirMarkers()
    {
        // The link text lacks its "%s" on purpose, and the restart line has "%s" but no "%d". The
        // other two message texts keep their marker and have to be used as translated.
        loadLanguage("[Miscellaneous]\n"
                     "Run Program window text1=Kann %s nicht finden.\n"
                     "Run Program window text2=Hier klicken\n"
                     "Codec window text1=%s fehlt.\n"
                     "Codec window text2=Bitte %s installieren.\n"
                     "[Messages]\nMultimedia message4=Videocodec fehlt\n");
        const Shown program = show(QStringLiteral("Plennic"), QStringLiteral("https://example.org/get"));
        QCOMPARE(program.message, QStringLiteral("Kann Plennic nicht finden."));
        // "Hier klicken" has no place for the name, so the whole English sentence is used instead
        // of a link that names nothing.
        QCOMPARE(program.link, QStringLiteral("Click here to download Plennic"));
        // The package differs from the one given for vp8enc in the table above: the link and the
        // hint repeat what the caller passed.
        const Shown codec = show(QStringLiteral("Quillora"), QStringLiteral("https://example.org/get"),
                                 QStringLiteral("vp8enc"), QStringLiteral("gstreamer1.0-plugins-base"));
        QCOMPARE(codec.title, QStringLiteral("Videocodec fehlt"));
        QCOMPARE(codec.message, QStringLiteral("vp8enc fehlt."));
        // The link falls back to English in this mode too, although the message and the hint
        // beside it stay translated.
        QCOMPARE(codec.link, QStringLiteral("Click here to download gstreamer1.0-plugins-base"));
        // The only marker takes the package, so Quillora, the program to restart, does not appear.
        QCOMPARE(codec.hint, QStringLiteral("Bitte gstreamer1.0-plugins-base installieren."));
    }

    // A click on the link opens the page and leaves the notice open.
    void linkOpensThePageAndStays()
    {
        QList<QUrl> opened;
        // Takes the place of the desktop's opener, so no browser starts and the address is
        // recorded; true reports success to the caller. It holds a reference to the local list.
        shell::SetDesktopOpenerForTesting([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        const QString page = DebianPackagePage(QStringLiteral("gstreamer1.0-plugins-good"));
        bool stillOpen = false;
        // Capturing by reference works because the notice blocks below until this function has
        // pressed OK, so the locals are still alive.
        QTimer::singleShot(0, [&] {
            QLabel *link = ProgramFrm->linkLabel;
            QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
            // The mouse click is delivered before mouseClick returns, so a link that closed the
            // notice would show here. The pointer is read again because the form could be gone by
            // then.
            stillOpen = ProgramFrm && ProgramFrm->isVisible();
            ProgramFrm->okButton->click();
        });
        ShowProgramNotice(nullptr, QStringLiteral("Quillora"), page, QStringLiteral("vp8enc"),
                          QStringLiteral("gstreamer1.0-plugins-good"));
        // Removed before the checks, since a failing one returns at once and would leave an opener
        // that refers to a list no longer alive.
        shell::SetDesktopOpenerForTesting({});
        QVERIFY(stillOpen);
        // Comparing whole lists also proves that one click opened the page exactly once.
        QCOMPARE(opened,
                 QList<QUrl>{QUrl(QStringLiteral("https://packages.debian.org/bookworm/"
                                                 "gstreamer1.0-plugins-good"))});
    }
};

// The class with Q_OBJECT is declared in this source, so the moc output is included below, after
// the declaration it depends on.
QTEST_MAIN(tst_programnotice)
#include "tst_programnotice.moc"
