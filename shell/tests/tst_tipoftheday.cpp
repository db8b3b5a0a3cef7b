/*
 * Drives the tip window through its whole life: stored settings go in through SaveTipsSettings,
 * ShowTipOfTheDay opens the window, clicks and keys act on it, and LoadTipsSettings shows what
 * closing has stored. The window is reached through the global TipOfTheDayFrm, and the loaded
 * language, the run's options and the scheme colours are shared by the whole process too, so tests
 * set them up or put them back. Language files are written into the test profile and must be
 * loaded before their texts can appear. Index stepping and the gradient formula are also tested as
 * static functions, without a window.
 */
#include "platform/vcl/Application.h"
#include "platform/vcl/ProgramDir.h"
#include "platform/widgets/DrawGrid.h"
#include "settings/ProgramOptions.h"
#include "settings/SmallGroups.h"
#include "shell/ColorScheme.h"
#include "shell/Localization_functions.h"
#include "shell/TipOfTheDayForm.h"
#include "tests/support/TestProfile.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <climits>
#include <memory>

namespace {

const QColor LinkAtRest(43, 94, 196);
const QColor LinkHot(255, 111, 75);

QColor linkColor(const QLabel *link)
{
    return link->palette().color(QPalette::WindowText);
}

// Returns void because QVERIFY leaves with a bare return. A failure here ends only this helper;
// the calling test goes on and is still reported as failed.
void writeLanguage(const QString &name, const QByteArray &text)
{
    QDir().mkpath(vcl::ProgramPath(QStringLiteral("Language")));
    QFile file(vcl::ProgramPath(QStringLiteral("Language/") + name + QStringLiteral(".qlrk")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // UTF-8 with its mark; without one a language file is ANSI text.
    file.write("\xEF\xBB\xBF");
    file.write(text);
}

// Closes the window as the user does and waits until it has let itself go.
void closeTipWindow()
{
    // A QPointer turns null when its object is destroyed, so it can tell that the window is really
    // gone and not just hidden.
    QPointer<TTipOfTheDayFrm> window = TipOfTheDayFrm;
    QVERIFY(window);
    window->close();
    // The wait runs the event loop, which a deferred deletion needs before it can happen.
    QTRY_VERIFY(!window);
    QVERIFY(!TipOfTheDayFrm);
}

} // namespace

class TestTipOfTheDay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        // A loaded language outlives the test that loaded it, so each test starts by dropping it.
        ReleaseLanguageFile();
        SetLanguageName(QStringLiteral("English"));
        // The options live as long as the process, and closing the window with its box cleared
        // turns this one off. It is set again so that the order of the tests doesn't matter.
        settings::Options().showTips = true;
    }

    void cleanup()
    {
        // Several tests end with the window still open, as does one that fails half-way. Deleting
        // null does nothing when the window has already gone, and the profile is released only
        // after the window.
        delete TipOfTheDayFrm;
        ReleaseLanguageFile();
        m_dir.reset();
    }

    void tipIndexSteps_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("expected");
        QTest::newRow("next") << "next" << 4 << 5;
        QTest::newRow("next to the last") << "next" << 9 << 10;
        // There are eleven tips with indexes 0 to 10, so 10 steps forward to 0 and 0 steps back to
        // 10.
        QTest::newRow("next after the last wraps") << "next" << 10 << 0;
        QTest::newRow("previous") << "previous" << 5 << 4;
        QTest::newRow("previous before the first wraps") << "previous" << 0 << 10;
        QTest::newRow("stored first") << "stored" << 0 << 0;
        QTest::newRow("stored last") << "stored" << 10 << 10;
        // A stored index outside 0 to 10 goes back to 0 and is not clamped to the nearest end: 11
        // gives 0, not 10.
        QTest::newRow("stored one past the tips") << "stored" << 11 << 0;
        QTest::newRow("stored far past the tips") << "stored" << INT_MAX << 0;
        QTest::newRow("stored negative") << "stored" << -1 << 0;
        QTest::newRow("stored most negative") << "stored" << INT_MIN << 0;
    }

    void tipIndexSteps()
    {
        QFETCH(QString, step);
        QFETCH(int, from);
        QFETCH(int, expected);
        // Any step other than "next" or "previous" lands in the last branch, so a misspelt word in
        // the table would test TipIndexFromSetting.
        if (step == QLatin1String("next"))
            QCOMPARE(TTipOfTheDayFrm::NextTipIndex(from), expected);
        else if (step == QLatin1String("previous"))
            QCOMPARE(TTipOfTheDayFrm::PreviousTipIndex(from), expected);
        else
            QCOMPARE(TTipOfTheDayFrm::TipIndexFromSetting(from), expected);
    }

    // What the window shows for the stored index, and what it stores when it closes.
    void storedIndexOpensAndMovesOn_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("storedAfter");
        QTest::newRow("first") << 0 << 0 << 1;
        QTest::newRow("last goes round to the first") << 10 << 10 << 0;
        // The stored value is first corrected and then advanced: 11 opens tip 0, and closing
        // stores 1, not 12.
        QTest::newRow("past the tips reads as the first") << 11 << 0 << 1;
        QTest::newRow("far past the tips") << 1000 << 0 << 1;
        QTest::newRow("negative") << -5 << 0 << 1;
    }

    void storedIndexOpensAndMovesOn()
    {
        QFETCH(int, stored);
        QFETCH(int, shown);
        QFETCH(int, storedAfter);
        // The braces fill ShowTips and then TipNumber.
        SaveTipsSettings(true, {true, stored});
        ShowTipOfTheDay(nullptr);
        QVERIFY(TipOfTheDayFrm);
        // TipNumber stays on the visible tip while the window is open; the step to the next one
        // shows up only in what is stored after closing.
        QCOMPARE(TipOfTheDayFrm->TipNumber, shown);
        QCOMPARE(TipOfTheDayFrm->tipMemo->toPlainText(), TipOfTheDayFrm->Tips.at(shown));
        QVERIFY(!TipOfTheDayFrm->tipMemo->toPlainText().isEmpty());
        closeTipWindow();
        QCOMPARE(LoadTipsSettings(true).TipNumber, storedAfter);
    }

    void buttonsPageRoundAndTheWindowStandsAlone()
    {
        // Starting on the last tip lets one click on each button cross the wrap: 10 goes to 0,
        // back to 10, then to 9.
        SaveTipsSettings(true, {true, 10});
        ShowTipOfTheDay(nullptr);
        TTipOfTheDayFrm *window = TipOfTheDayFrm;
        // No owner: the desktop gives it a taskbar entry; the main window stays usable.
        QVERIFY(window->isWindow());
        QVERIFY(!window->parentWidget());
        QVERIFY(!window->isModal());
        // With this attribute off, Qt doesn't count the window when it decides whether the last
        // one has closed and the application should quit.
        QVERIFY(!window->testAttribute(Qt::WA_QuitOnClose));
        QCOMPARE(window->size(), QSize(410, 299));

        QTest::mouseClick(window->BtnNext, Qt::LeftButton);
        QCOMPARE(window->TipNumber, 0);
        QCOMPARE(window->tipMemo->toPlainText(), window->Tips.at(0));
        QTest::mouseClick(window->BtnPrev, Qt::LeftButton);
        QCOMPARE(window->TipNumber, 10);
        QTest::mouseClick(window->BtnPrev, Qt::LeftButton);
        QCOMPARE(window->TipNumber, 9);
        QCOMPARE(window->tipMemo->toPlainText(), window->Tips.at(9));

        // The command again: the same window, brought up, still on its tip.
        ShowTipOfTheDay(nullptr);
        QCOMPARE(TipOfTheDayFrm, window);
        QCOMPARE(window->TipNumber, 9);

        QTest::mouseClick(window->okButton, Qt::LeftButton);
        QTRY_VERIFY(!TipOfTheDayFrm);
        // The window closed on tip 9, so 10 is stored; paging moves the stored position along with
        // it.
        QCOMPARE(LoadTipsSettings(true).TipNumber, 10);
    }

    void escapeClosesAndTheStartupBoxIsStored()
    {
        SaveTipsSettings(true, {true, 3});
        ShowTipOfTheDay(nullptr);
        QVERIFY(TipOfTheDayFrm->showAtStartupCheckBox->isChecked());
        TipOfTheDayFrm->showAtStartupCheckBox->setChecked(false);
        QPointer<TTipOfTheDayFrm> window = TipOfTheDayFrm;
        QVERIFY(QTest::qWaitForWindowActive(window));
        // The key goes to the text box and not to the window, so Escape has to work while the box
        // has the focus.
        QTest::keyClick(window->tipMemo, Qt::Key_Escape);
        QTRY_VERIFY(!window);
        const settings::TipsSettings tips = LoadTipsSettings(true);
        QCOMPARE(tips.ShowTips, false);
        QCOMPARE(tips.TipNumber, 4);
        // The options of the run follow, so their next save keeps the choice.
        QVERIFY(!settings::Options().showTips);

        // The other direction, starting from a cleared box. ShowTipOfTheDay opens the window
        // although ShowTips is false; the flag only decides the state of the box here.
        SaveTipsSettings(true, {false, 4});
        ShowTipOfTheDay(nullptr);
        QVERIFY(!TipOfTheDayFrm->showAtStartupCheckBox->isChecked());
        TipOfTheDayFrm->showAtStartupCheckBox->setChecked(true);
        closeTipWindow();
        QCOMPARE(LoadTipsSettings(true).ShowTips, true);
        QVERIFY(settings::Options().showTips);
    }

    // The built-in tips carry the product name where they say "%s", every time.
    void builtInTipsTakeTheProductName()
    {
        // The load has to report success although this test writes no None.qlrk itself.
        QVERIFY(LoadLanguageFile(vcl::ProgramPath(QStringLiteral("Language/None.qlrk"))));
        // Tip 5 names the product twice, so it shows that more than the first marker is replaced.
        SaveTipsSettings(true, {true, 5});
        ShowTipOfTheDay(nullptr);
        TTipOfTheDayFrm *window = TipOfTheDayFrm;
        QCOMPARE(window->tipMemo->toPlainText(),
                 QStringLiteral("Using the Auto Backup feature, you can create the backup copies of Quillora databases "
                                "automatically. See the \"Backup\" item in the Quillora \"Options\" window."));
        for (const QString &tip : std::as_const(window->Tips))
            QVERIFY2(!tip.contains(QStringLiteral("%s")), qPrintable(tip));
        QCOMPARE(window->Tips.size(), TTipOfTheDayFrm::TipCount);
        QVERIFY(window->Tips.at(0).startsWith(QStringLiteral("Quillora supports various interface types")));
        QVERIFY(window->Tips.at(10).contains(QStringLiteral("interested in Quillora updates")));
        QCOMPARE(window->windowTitle(), QStringLiteral("Tip of the day"));
        QCOMPARE(window->headingLabel->text(), QStringLiteral("Did you know..."));
        QCOMPARE(window->moreInfoLabel->text(), QStringLiteral("More info..."));
    }

    // The key numbers in the language file are not list indexes: Tip8 fills index 5, Tip5 index 4,
    // Tip15 index 1 and Tip17 index 8. No key is written for index 9.
    void translationSplicesOnlyTheMarkedTips_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two markers") << 5 << "Copies de Quillora et Quillora.";
        // The file holds "100%%s compact". The first percent sign stays and "%s" after it becomes
        // the name; printf rules would have read "%%" as one escaped percent sign and left the
        // "s".
        QTest::newRow("a marker next to a percent") << 4 << "100%Quillora compact";
        // Only certain tips have their marker replaced. In the others "%s" is ordinary text and
        // has to come through unchanged.
        QTest::newRow("unmarked tip keeps its text") << 1 << "Envoyez %s par courriel.";
        // The pair "#n#r" in the file stands for a line break and is read as a carriage return and
        // a line feed.
        QTest::newRow("a line break") << 8 << "Glissez\r\nsur le calendrier.";
        QTest::newRow("missing key: English") << 9
                                              << "Quillora can save text as a template. Then you can insert a text "
                                                 "from the created templates into your entries. See the \"File - "
                                                 "Templates\" program main menu item. To insert a template text "
                                                 "into each new entry automatically, please configure the program "
                                                 "Options.";
    }

    void translationSplicesOnlyTheMarkedTips()
    {
        QFETCH(int, index);
        QFETCH(QString, expected);
        writeLanguage(QStringLiteral("French"),
                      "[Tip of the Day]\nTip8=Copies de %s et %s.\nTip5=100%%s compact\n"
                      "Tip15=Envoyez %s par courriel.\nTip17=Glissez#n#rsur le calendrier.\n");
        QVERIFY(LoadLanguageFile(vcl::ProgramPath(QStringLiteral("Language/French.qlrk"))));
        SaveTipsSettings(true, {true, index});
        ShowTipOfTheDay(nullptr);
        QCOMPARE(TipOfTheDayFrm->Tips.at(index), expected);
        // The text box hands back its line breaks as a single "\n", while Tips keeps "\r\n". The
        // replacement works on a copy because it changes the string in place.
        QCOMPARE(TipOfTheDayFrm->tipMemo->toPlainText(),
                 QString(expected).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }

    void captionsComeFromTheLanguageAndFollowAChange()
    {
        SaveTipsSettings(true, {true, 6});
        ShowTipOfTheDay(nullptr);
        TTipOfTheDayFrm *window = TipOfTheDayFrm;
        // Moves off the stored tip: if the language change reloaded the setting, the window would
        // fall back from 7 to 6.
        window->BtnNext->click();
        QCOMPARE(window->TipNumber, 7);

        // The captions come from three sections: the title from Toolbars, the OK button from
        // Buttons and the rest from the tip section. Tip11 is the text for index 7, the tip on
        // screen.
        writeLanguage(QStringLiteral("French"),
                      "[Toolbars]\nTip of the day=Astuce du jour\n[Buttons]\nOK=Valider\n"
                      "[Tip of the Day]\nDid you know=Le saviez-vous\nMore info=Plus d'informations...\n"
                      "Previous Tip=Astuce précédente\nNext Tip=Astuce suivante\n"
                      "Show tips at startup=Afficher au démarrage\nTip11=Collez de diverses façons.\n");
        QVERIFY(LoadLanguageFile(vcl::ProgramPath(QStringLiteral("Language/French.qlrk"))));
        // The open window follows at once and keeps its tip.
        QCOMPARE(TipOfTheDayFrm, window);
        QCOMPARE(window->TipNumber, 7);
        QCOMPARE(window->tipMemo->toPlainText(), QStringLiteral("Collez de diverses façons."));
        QCOMPARE(window->windowTitle(), QStringLiteral("Astuce du jour"));
        QCOMPARE(window->okButton->text(), QStringLiteral("Valider"));
        // The file has no dots after this heading, so the window adds them. The text for the link
        // already ends in dots and must not get a second set.
        QCOMPARE(window->headingLabel->text(), QStringLiteral("Le saviez-vous..."));
        QCOMPARE(window->moreInfoLabel->text(), QStringLiteral("Plus d'informations..."));
        QCOMPARE(window->BtnPrev->toolTip(), QStringLiteral("Astuce précédente"));
        QCOMPARE(window->BtnNext->toolTip(), QStringLiteral("Astuce suivante"));
        QCOMPARE(window->showAtStartupCheckBox->text(), QStringLiteral("Afficher au démarrage"));

        // The link sits between the arrows and the heading over the separator.
        const QRect link = window->moreInfoLabel->geometry();
        // geometry() is relative to the parent widget, so these comparisons hold only while the
        // compared widgets share one parent.
        QVERIFY(link.left() > window->BtnPrev->geometry().right());
        QVERIFY(link.right() < window->BtnNext->geometry().left());
        // The gaps on both sides of the link may differ by one pixel, because an odd remainder
        // can't be halved: 101 free pixels split into 50 and 51.
        QVERIFY(qAbs((link.left() - window->BtnPrev->geometry().right())
                     - (window->BtnNext->geometry().left() - link.right()))
                <= 1);
        const QRect heading = window->headingLabel->geometry();
        const QRect bevel = window->buttonsBevel->geometry();
        QVERIFY(qAbs((heading.left() - bevel.left()) - (bevel.right() - heading.right())) <= 1);
    }

    void moreInfoOpensTheTopicOfTheTipOnScreen_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("topic");
        QTest::newRow("interface types") << 0 << 30;
        QTest::newRow("send by email") << 1 << 28;
        QTest::newRow("auto backup") << 5 << 14;
        QTest::newRow("calendar") << 8 << 2;
        QTest::newRow("newsletter") << 10 << 13;
    }

    void moreInfoOpensTheTopicOfTheTipOnScreen()
    {
        QFETCH(int, index);
        QFETCH(int, topic);
        SaveTipsSettings(true, {true, index});
        ShowTipOfTheDay(nullptr);
        TTipOfTheDayFrm *window = TipOfTheDayFrm;
        QList<int> topics;
        // Replaces the call that would open the help, so the test only records the topic number.
        // The lambda keeps a reference to the local list, which therefore has to outlive the last
        // request.
        window->ShowHelpTopic = [&topics](int t) { topics << t; };
        QTest::mouseClick(window->moreInfoLabel, Qt::LeftButton);
        QCOMPARE(topics, QList<int>{topic});
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window->tipMemo, Qt::Key_F1);
        // F1 adds a second entry with the same topic as the link. The extra parentheses keep the
        // comma in the braces from splitting the macro's arguments.
        QCOMPARE(topics, (QList<int>{topic, topic}));
    }

    void linkTurnsHotUnderTheMouse()
    {
        ShowTipOfTheDay(nullptr);
        QLabel *link = TipOfTheDayFrm->moreInfoLabel;
        QCOMPARE(linkColor(link), LinkAtRest);
        QVERIFY(!link->font().underline());
        QVERIFY(link->font().bold());
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        // Enter and leave events are made by hand and sent straight to the label, so the result
        // doesn't depend on where the real pointer is. sendEvent returns after delivery, and the
        // colour can be checked at once.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(link, &enter);
        QCOMPARE(linkColor(link), LinkHot);
        QVERIFY(link->font().underline());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
        QCOMPARE(linkColor(link), LinkAtRest);
        QVERIFY(!link->font().underline());
    }

    // The expected values follow two integer formulas per colour channel. Up to the middle it is
    // window - (window - shape) * x / w, after it shape + (window - shape) * x / w. At the middle
    // both give an even mix, so the line never reaches the pure shape colour: red 200 over black
    // gives 200 - 200 * 197 / 394 = 100.
    void gradientLineColumns_data()
    {
        QTest::addColumn<uint>("shape");
        QTest::addColumn<uint>("window");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("w");
        QTest::addColumn<uint>("expected");
        const uint black = 0x000000;
        const uint sand = vcl::RGB(200, 100, 50);
        QTest::newRow("left edge: the window colour") << black << sand << 0 << 394 << sand;
        // The cast matters because a row's values must have exactly the type the column was
        // declared with.
        QTest::newRow("middle: half-way") << black << sand << 197 << 394 << uint(vcl::RGB(100, 50, 25));
        QTest::newRow("right of the middle") << black << sand << 198 << 394 << uint(vcl::RGB(100, 50, 25));
        // The last column is 393, not 394, so it stops just short of the window colour: 200 * 393
        // / 394 truncates to 199.
        QTest::newRow("right edge: nearly the window colour")
            << black << sand << 393 << 394 << uint(vcl::RGB(199, 99, 49));
        // (0 - 255) * 1 / 4 truncates toward zero to -63.
        QTest::newRow("lighter shape, truncated toward zero")
            << uint(vcl::RGB(255, 255, 255)) << black << 1 << 4 << uint(vcl::RGB(63, 63, 63));
        // Here the rounding goes the other way: (0 - 255) * 3 / 4 truncates to -191, and 255 - 191
        // is 64, one more than the 63 on the left side.
        QTest::newRow("lighter shape, right half")
            << uint(vcl::RGB(255, 255, 255)) << black << 3 << 4 << uint(vcl::RGB(64, 64, 64));
    }

    void gradientLineColumns()
    {
        QFETCH(uint, shape);
        QFETCH(uint, window);
        QFETCH(int, x);
        QFETCH(int, w);
        QFETCH(uint, expected);
        QCOMPARE(uint(TTipOfTheDayFrm::GradientLineColor(shape, window, x, w)), expected);
    }

    void gradientLineIsPaintedInTheSchemeColours()
    {
        // The scheme colours are global, so they are copied here and restored below.
        const TSchemeColors saved = SchemeColors;
        SchemeColors.ShapeColor = 0x000000;
        SchemeColors.WindowColor = vcl::RGB(200, 100, 50);
        ShowTipOfTheDay(nullptr);
        TipOfTheDayFrm->ApplyFormColor();
        // grab() paints the widget during the call, so it has to come while the test colours are
        // still set.
        const QImage line = TipOfTheDayFrm->gradientLinePaintBox->grab().toImage();
        // Restored before the first comparison, because a failing QCOMPARE returns at once and
        // would leave the test colours to later tests.
        SchemeColors = saved;
        // The width is the one used in the data rows above. grab() returns device pixels, so this
        // and the column numbers hold at a pixel ratio of 1; at 2 the image would be 788 wide.
        QCOMPARE(line.width(), 394);
        QCOMPARE(QColor(line.pixel(0, 0)), QColor(200, 100, 50));
        QCOMPARE(QColor(line.pixel(197, 0)), QColor(100, 50, 25));
        QCOMPARE(QColor(line.pixel(393, 0)), QColor(199, 99, 49));
    }

private:
    std::unique_ptr<TestProfile> m_dir;
};

// Written by hand because the window runs under vcl::TApplication, which has to exist before any
// widget is made. qExec returns the number of failed tests, so the exit code is 0 only when none
// failed.
int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestTipOfTheDay test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tipoftheday.moc"
