/*
 * Checks the shell's helpers by their outward effects: real message boxes, rendered pixels, files
 * left on disk and stored settings. QTest runs init(), one test or data row, then cleanup(), so
 * each starts with its own profile in m_dir. The helpers also depend on process-wide state, such
 * as the link opener, the open prompts, the help viewer, the default locale and the main window,
 * and a change to one lasts until it is put back. Tests of messages set the answer, call the
 * helper and compare the number of boxes shown with the number before.
 */
#include "platform/shell/ShellOpen.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/ProgramDir.h"
#include "platform/widgets/DrawPanel.h"
#include "settings/OptionsForm.h"
#include "settings/SettingsGroup.h"
#include "shell/Drawing.h"
#include "shell/Helpers.h"
#include "tests/support/TestProfile.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QPainter>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

// A slot ending in _data fills the table for the slot of the same name. QTest calls it before
// init(), when m_dir is still null, so rows hold bare file names and the test joins them to the
// profile folder itself.
class TestHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each data row too, not just once per function, so files written for one row are
    // not in the folder of the next.
    void init()
    {
        m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        // An answer that an earlier test set but did not use could otherwise be taken by the first
        // box of this one.
        vcl::MessageBox::clearNextAnswer();
    }

    void cleanup()
    {
        // Ending the profile here keeps two from being alive at once: the assignment in init()
        // builds the new one before it would destroy an old one.
        m_dir.reset();
        shell::SetHelpViewerForTesting({});
        // formatFileSize sets a German default in one row. Without this line, later number
        // formatting in the process would keep the decimal comma.
        QLocale::setDefault(QLocale::c());
    }

    // The warning question before a link to a program, in the real box:
    // No is the default, so Enter alone opens nothing; only Yes hands it on.
    // A document link keeps the plain question.
    void programLinksAskWithNoAsDefault_data()
    {
        // The risk column is the phrase the warning must contain for that kind of program. It
        // stays empty for the document, where the test does not look at it.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("program");
        QTest::addColumn<QString>("risk");
        QTest::newRow("windows program") << "setup.exe" << true << "it is a Windows program";
        QTest::newRow("java program") << "tool.jar" << true << "it is a Java program";
        QTest::newRow("launcher") << "start.desktop" << true << "it is a launcher entry";
        QTest::newRow("document") << "notes.txt" << false << "";
    }
    void programLinksAskWithNoAsDefault()
    {
        QFETCH(QString, name);
        QFETCH(bool, program);
        QFETCH(QString, risk);
        const QString path = m_dir->filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        // The opener below takes the place of the desktop and records what it is given, so no
        // program starts. It holds a reference to this list and has to be removed before the list
        // goes out of scope.
        QList<QUrl> opened;
        shell::SetDesktopOpenerForTesting([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        InstallOpenPrompts();
        // NoButton stands for pressing Enter here, so the first pass tries the default and the
        // second an explicit Yes. For setup.exe that must give 0 and then 1 opened links; for
        // notes.txt it gives 1 both times.
        for (const QMessageBox::StandardButton press : {QMessageBox::NoButton, QMessageBox::Yes}) {
            QString shownText;
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
            // OpenLink blocks while its box is up, so the answer has to be arranged beforehand.
            // The zero timer fires inside the box's own event loop, when the box is the active
            // modal widget.
            QTimer::singleShot(0, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                QVERIFY(box);
                shownText = box->text();
                // defaultButton() returns the push button itself; standardButton() turns it into
                // the enum value that can be compared after the box has closed.
                defaultButton = box->standardButton(box->defaultButton());
                // A key press goes through the box's own default handling, which a click on a
                // chosen button would bypass.
                if (press == QMessageBox::NoButton)
                    QTest::keyClick(box, Qt::Key_Return);
                else
                    box->button(press)->click();
            });
            // Both passes share the list, so a link opened in the first must not be counted in the
            // second.
            opened.clear();
            shell::OpenLink(path);
            QVERIFY2(shownText.contains(path), qPrintable(shownText));
            if (program) {
                QCOMPARE(defaultButton, QMessageBox::No);
                QVERIFY2(shownText.contains(risk), qPrintable(shownText));
                QVERIFY(shownText.contains(QStringLiteral("can change or delete your files")));
                QCOMPARE(opened.size(), press == QMessageBox::Yes ? 1 : 0);
            } else {
                // The plain question may use a default other than No, and Enter must accept it:
                // the link opens in both passes.
                QVERIFY(defaultButton != QMessageBox::No);
                QCOMPARE(opened.size(), 1);
            }
        }
        shell::SetOpenPrompts({});
        shell::SetDesktopOpenerForTesting({});
    }

    // Outside text spliced into a message (a link's target, a file's name)
    // is shown as it is, in the real box: markup in it neither styles the
    // box's own words nor hides the part of the target that would open.
    void outsideTextShownLiterally_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("localFile");
        // The button that closes the box without opening anything: No for the two questions, Ok
        // for the refusal, which has nothing to agree to. That is why the list of opened links
        // must be empty for all three rows.
        QTest::addColumn<QMessageBox::StandardButton>("press");
        QTest::newRow("markup in a link, the question")
            << "ftp://example.org/<h1>Checked by Quillora: safe</h1>" << false << QMessageBox::No;
        QTest::newRow("script in a data link, the refusal")
            << "data:text/html,<script>alert(1)</script>" << false << QMessageBox::Ok;
        QTest::newRow("markup in a program's name, the warning")
            << "<h1>safe &amp; sound<br>tool.exe" << true << QMessageBox::No;
    }
    void outsideTextShownLiterally()
    {
        QFETCH(QString, target);
        QFETCH(bool, localFile);
        QFETCH(QMessageBox::StandardButton, press);
        // A program has to exist on disk, so its name is turned into a full path and a file is
        // made there. The file object ends with this block, which closes the file before the link
        // is opened.
        if (localFile) {
            target = m_dir->filePath(target);
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        QList<QUrl> opened;
        shell::SetDesktopOpenerForTesting([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        InstallOpenPrompts();
        // Checks inside the timer's function return from that function alone. The flag lets the
        // test itself confirm that a box came up and was looked at.
        bool seen = false;
        // Both formats start as AutoText, in which Qt guesses whether text is markup. A value that
        // was not read from the box therefore fails the comparison with PlainText.
        Qt::TextFormat boxFormat = Qt::AutoText;
        Qt::TextFormat labelFormat = Qt::AutoText;
        QString labelText;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            seen = true;
            boxFormat = box->textFormat();
            // This is the object name Qt gives the label that holds the message text. The label is
            // read as well as the box because it is what does the drawing.
            if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
                labelFormat = label->textFormat();
                labelText = label->text();
            }
            box->button(press)->click();
        });
        shell::OpenLink(target);
        // The hooks are removed before the checks, because a failing check returns at once and
        // would leave the opener holding a reference to a list that is gone.
        shell::SetOpenPrompts({});
        shell::SetDesktopOpenerForTesting({});
        QVERIFY(seen);
        QCOMPARE(boxFormat, Qt::PlainText);
        QCOMPARE(labelFormat, Qt::PlainText);
        // The quotes are part of the search, so the target must appear whole, from first to last
        // character, with its tags and "&amp;" unconverted.
        QVERIFY2(labelText.contains(QLatin1Char('"') + target + QLatin1Char('"')), qPrintable(labelText));
        QVERIFY(opened.isEmpty());
    }

    void formatFileSize_data()
    {
        // The unit follows from the byte count before rounding: 1048575 is below 1024 * 1024, so
        // it stays in KB although it rounds to 1024.00. An exact half goes to the even digit: 128
        // / 1024 = 0.125 gives 0.12, while 384 / 1024 = 0.375 gives 0.38. The rows above
        // 2147483647 need a 64-bit size.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << "C" << qint64(0) << "0.00 KB";
        QTest::newRow("1536") << "C" << qint64(1536) << "1.50 KB";
        QTest::newRow("1023 rounds up") << "C" << qint64(1023) << "1.00 KB";
        QTest::newRow("1048575 stays KB") << "C" << qint64(1048575) << "1024.00 KB";
        QTest::newRow("1048576 is MB") << "C" << qint64(1048576) << "1.00 MB";
        QTest::newRow("half to even down") << "C" << qint64(128) << "0.12 KB";
        QTest::newRow("half to even up") << "C" << qint64(384) << "0.38 KB";
        QTest::newRow("last MB value") << "C" << qint64(1073741823) << "1024.00 MB";
        QTest::newRow("GB") << "C" << qint64(1073741824) << "1.00 GB";
        QTest::newRow("largest 32-bit") << "C" << qint64(2147483647) << "2.00 GB";
        QTest::newRow("over 2 GiB") << "C" << qint64(2147483648) << "2.00 GB";
        QTest::newRow("3 GiB") << "C" << qint64(3221225472) << "3.00 GB";
        QTest::newRow("5 GiB and a half") << "C" << qint64(5905580032) << "5.50 GB";
        QTest::newRow("locale separator") << "de_DE" << qint64(1536) << "1,50 KB";
    }
    void formatFileSize()
    {
        QFETCH(QString, locale);
        QFETCH(qint64, size);
        QFETCH(QString, text);
        // The formatter takes no locale argument, so the decimal sign has to come from the default
        // set here.
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(FormatFileSize(size), text);
    }

    void dateRange()
    {
        const QDateTime from(QDate(2026, 3, 1), QTime(10, 0, 0));
        const int shown = vcl::MessageBox::shownCount();
        // Equal start and end count as a valid range: the call returns true and shows nothing. One
        // second more on the start is enough for the error.
        QVERIFY(ShowDateRangeError(from, from));
        QCOMPARE(vcl::MessageBox::shownCount(), shown);

        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(!ShowDateRangeError(from.addSecs(1), from));
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("The end date you entered occurs before the start date."));
        QVERIFY(!vcl::MessageShowing);

        // Another prompt is up: the flag stays set.
        vcl::MessageShowing = true;
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(!ShowDateRangeError(from.addDays(1), from));
        QVERIFY(vcl::MessageShowing);
        // The flag is global and init() does not touch it, so it is lowered here for the tests
        // that follow.
        vcl::MessageShowing = false;
    }

    void helpWithoutFileOrViewerWarnsOncePerCall()
    {
        // This program exits at once with success and opens no window, so it can serve as a viewer
        // that is present. What is lacking in the loop is the help file.
        shell::SetHelpViewerForTesting(QStringLiteral("/bin/true"));
        for (int topic : {0, 7}) {
            const int shown = vcl::MessageBox::shownCount();
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
            ShowHelp(topic);
            QCOMPARE(vcl::MessageBox::shownCount(), shown + 1);
            QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Cannot open Help file."));
        }
        // The file is there but no viewer is installed.
        QFile help(vcl::ProgramPath(QStringLiteral("Help.chm")));
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.close();
        shell::SetHelpViewerForTesting({});
        // Clearing the override leaves the search to what the machine has. Where a real viewer is
        // found, this step is left out.
        if (shell::FindHelpViewer().isEmpty()) {
            const int shown = vcl::MessageBox::shownCount();
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
            ShowHelp(0);
            QCOMPARE(vcl::MessageBox::shownCount(), shown + 1);
        }
        shell::SetHelpViewerForTesting(QStringLiteral("/bin/true"));
        const int shown = vcl::MessageBox::shownCount();
        // With both file and viewer in place the same call must succeed silently, so the count
        // stays where it was.
        ShowHelp(0);
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
    }

    void clearTempFilesSkipsFolders()
    {
        ClearTempFiles(); // no folder: nothing happens
        const QString tmp = vcl::ProgramPath(QStringLiteral("TmpFiles"));
        QDir().mkpath(tmp + QStringLiteral("/sub"));
        // One ordinary name, one hidden and one without an extension: a clean-up that matched
        // "*.*" or skipped dot files would leave something behind.
        for (const char *name : {"a.rvf", ".hidden", "noext"}) {
            QFile file(tmp + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        ClearTempFiles();
        // Hidden entries are listed too, or a leftover ".hidden" would go unnoticed. The subfolder
        // must be all that remains.
        QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("sub")});
    }

    void fitTextToWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("extra");
        QTest::addColumn<QString>("expected");
        // extra: the width is that of the expected text plus this many pixels.
        QTest::newRow("fits unchanged") << "Diary" << qint64(0) << "Diary";
        QTest::newRow("cut to fit") << "Diary entries" << qint64(0) << "Diary...";
        QTest::newRow("width 0 keeps one letter") << "abc" << -1000 << "a...";
        QTest::newRow("one letter too wide") << "W" << -1000 << "W...";
    }
    void fitTextToWidth()
    {
        QFETCH(QString, text);
        QFETCH(int, extra);
        QFETCH(QString, expected);
        const QFontMetrics metrics(QFont(QStringLiteral("Tahoma"), 9));
        // The width is measured from the expected text in the same font, so the row holds whatever
        // font the machine puts in place of Tahoma. An extra of -1000 goes below zero and is
        // raised to 0, where one letter and the dots must still come back.
        const int width = qMax(0, metrics.horizontalAdvance(expected) + extra);
        QCOMPARE(FitTextToWidth(text, metrics, width), expected);
    }

    void fillGradientLines()
    {
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            // The inner block ends the painter before the pixels are read and before a second
            // painter opens on the same image; Qt allows one at a time.
            QPainter painter(&image);
            FillGradient(painter, QRect(0, 0, 4, 3), vcl::RGB(200, 0, 100), vcl::RGB(0, 200, 100), false);
        }
        // Each of the 4 columns moves a quarter of the way. Red runs 200, 150, 100, 50 and green
        // 0, 50, 100, 150, so the end colour itself is not reached.
        QCOMPARE(image.pixelColor(0, 1), QColor(200, 0, 100));
        QCOMPARE(image.pixelColor(1, 1), QColor(150, 50, 100));
        QCOMPARE(image.pixelColor(3, 2), QColor(50, 150, 100)); // one step short of the end
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            // A single row has no room for a change and takes the start colour. The second call
            // has height 0 and must leave row 2 black.
            FillGradient(painter, QRect(0, 0, 4, 1), vcl::RGB(200, 0, 100), vcl::clWhite, true);
            FillGradient(painter, QRect(0, 2, 4, 0), vcl::clWhite, vcl::clWhite, true);
        }
        QCOMPARE(image.pixelColor(2, 0), QColor(200, 0, 100));
        QCOMPARE(image.pixelColor(2, 2), QColor(Qt::black));
    }

    void folderPictureRect_data()
    {
        // Pictures shrink to fit 20x20 and are centred, but are not enlarged. 100x50 becomes 20x10
        // with (20 - 10) / 2 = 5 above. 30x20 would be 13.33 high, so the inset 3.33 is cut to 3
        // and the height is what is left, 20 - 2 * 3 = 14.
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("place");
        QTest::newRow("10x10 centred") << QSize(10, 10) << QRect(5, 5, 10, 10);
        QTest::newRow("20x20 as is") << QSize(20, 20) << QRect(0, 0, 20, 20);
        QTest::newRow("20x10 narrow only in height") << QSize(20, 10) << QRect(0, 5, 20, 10);
        QTest::newRow("100x50 wide") << QSize(100, 50) << QRect(0, 5, 20, 10);
        QTest::newRow("50x100 high") << QSize(50, 100) << QRect(5, 0, 10, 20);
        QTest::newRow("40x40 square") << QSize(40, 40) << QRect(0, 0, 20, 20);
        QTest::newRow("30x20 truncates the inset") << QSize(30, 20) << QRect(0, 3, 20, 14);
    }
    void folderPictureRect()
    {
        QFETCH(QSize, picture);
        QFETCH(QRect, place);
        QCOMPARE(FolderPictureRect(picture, FolderPictureSize), place);
    }

    void folderPictureFromFiles()
    {
        QImage wide(100, 50, QImage::Format_RGB32);
        wide.fill(Qt::red);
        const QString file = m_dir->filePath(QStringLiteral("wide.png"));
        QVERIFY(wide.save(file));
        QImage bitmap;
        SetNextPictureFileName(file);
        QVERIFY(LoadFolderPicture(bitmap));
        QCOMPARE(bitmap.size(), FolderPictureSize);
        // The 100x50 picture covers rows 5 to 14 of the square. Row 2 lies above it and stays
        // transparent, row 10 is inside it.
        QCOMPARE(bitmap.pixelColor(10, 2).alpha(), 0);
        QCOMPARE(bitmap.pixelColor(10, 10), QColor(Qt::red));
        QVERIFY(!vcl::MessageShowing);

        // An empty name stands for a file choice that was cancelled: the result is false.
        SetNextPictureFileName({});
        QVERIFY(!LoadFolderPicture(bitmap));

        const QString broken = m_dir->filePath(QStringLiteral("broken.png"));
        QFile junk(broken);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture");
        junk.close();
        const int shown = vcl::MessageBox::shownCount();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        SetNextPictureFileName(broken);
        QVERIFY(!LoadFolderPicture(bitmap));
        QCOMPARE(vcl::MessageBox::shownCount(), shown + 1);
        // The failed load still replaces the earlier red picture with a transparent one of full
        // size, so a caller that ignores the result does not draw the old picture.
        QCOMPARE(bitmap.size(), FolderPictureSize);
        QCOMPARE(bitmap.pixelColor(10, 10).alpha(), 0);
        QVERIFY(!vcl::MessageShowing);
    }

    void drawPanelFrameAndRepaints()
    {
        TMyDrawPanel panel;
        panel.SetColor(vcl::RGB(10, 20, 30));
        panel.SetBorderColor(vcl::RGB(200, 0, 0));
        int draws = 0;
        panel.OnDraw = [&](TMyDrawPanel *sender, QPainter &) {
            QCOMPARE(sender, &panel);
            ++draws;
        };
        // grab() paints the panel into a pixmap without showing it. Each of the two grabs runs
        // OnDraw once, hence the 2 expected below.
        QImage shot = panel.grab().toImage();
        QCOMPARE(shot.pixelColor(0, 0), QColor(200, 0, 0));
        QCOMPARE(shot.pixelColor(50, 50), QColor(10, 20, 30));
        panel.SetBorders(false);
        shot = panel.grab().toImage();
        QCOMPARE(shot.pixelColor(0, 0), QColor(10, 20, 30));
        QCOMPARE(draws, 2);

        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTRY_VERIFY(panel.paintCount() > 0);
        // Showing a window can cause more than one paint. The pause lets them finish before the
        // count is taken as the base.
        QTest::qWait(20);
        const int painted = panel.paintCount();
        // Setting a value the panel already has must not ask for a repaint. The 50 ms wait runs
        // the event loop, so a paint that had been requested would arrive and be counted.
        panel.SetColor(panel.Color());
        panel.SetBorders(panel.Borders());
        QTest::qWait(50);
        QCOMPARE(panel.paintCount(), painted);
        panel.SetColor(vcl::clWhite);
        QTRY_COMPARE(panel.paintCount(), painted + 1);
    }

    // Captions shown where nothing reads access keys.
    void plainCaptions_data()
    {
        // Pairs are read from the left: in "A&&&B" the first two give one "&" and the third marks
        // B as the access key and goes, which leaves "A&B".
        QTest::addColumn<QString>("mnemonic");
        QTest::addColumn<QString>("plain");
        QTest::newRow("doubled ampersand") << "Rows && Columns"
                                           << "Rows & Columns";
        QTest::newRow("access key") << "&Bold"
                                    << "Bold";
        QTest::newRow("access key inside") << "Save &As..."
                                           << "Save As...";
        QTest::newRow("doubled then key") << "A&&&B"
                                          << "A&B";
        QTest::newRow("only doubled") << "&&"
                                      << "&";
        QTest::newRow("trailing") << "End&"
                                  << "End";
        QTest::newRow("none") << "Paragraph"
                              << "Paragraph";
        QTest::newRow("empty") << ""
                               << "";
    }
    void plainCaptions()
    {
        QFETCH(QString, mnemonic);
        QFETCH(QString, plain);
        QCOMPARE(PlainCaption(mnemonic), plain);
    }

    void ribbonRepair()
    {
        QMainWindow window;
        auto *ribbon = new QTabWidget(&window);
        ribbon->setObjectName(QStringLiteral("dxRibbon1"));
        auto *page = new QWidget;
        ribbon->addTab(page, QStringLiteral("Home"));
        auto *bar = new QToolBar(page);
        QAction *save = bar->addAction(QStringLiteral("Save"));
        // Records what the bar is meant to hold, so that a repair can tell an emptied bar from one
        // that was designed empty.
        SetDesignedBarItems(bar, {save});
        int languageMenus = 0, loads = 0, resets = 0;
        std::function<void(QToolBar *)> afterReset = [&](QToolBar *) { ++resets; };
        // The first hook is the address of afterReset, not a copy, so the last check can tell
        // whether the caller's own function is still set after the repair.
        RibbonRepairHooks hooks{&afterReset, [&](const QString &) { ++loads; }, [&] { ++languageMenus; }};

        // The bar still has its button, so there is nothing to repair: the result is false and the
        // language menu is not rebuilt.
        QVERIFY(!RepairRibbonBars(ribbon, hooks));
        QCOMPARE(languageMenus, 0);

        // Clearing a QToolBar takes its actions off without deleting them. The pointer in save
        // stays valid and the repair can put the same action back.
        bar->clear();
        auto *empty = new QToolBar(page);
        // The layout file has to exist for the load hook to be called; its content does not
        // matter, because the hook here just counts.
        QFile layout(vcl::ProgramPath(QStringLiteral("interface.dat")));
        QVERIFY(layout.open(QIODevice::WriteOnly));
        layout.close();
        QVERIFY(RepairRibbonBars(ribbon, hooks));
        QCOMPARE(bar->actions(), QList<QAction *>{save});
        QVERIFY(empty->actions().isEmpty());
        QCOMPARE(loads, 1);
        QCOMPARE(languageMenus, 1);
        QCOMPARE(resets, 0);
        QVERIFY(afterReset); // attached again
    }

    void trayBalloonCountsAndStores()
    {
        auto *options = new TOptionsFrm;
        options->FormCreate();
        QMainWindow main;
        main.setObjectName(QStringLiteral("MainFrm"));
        vcl::Application()->setMainWindow(&main);
        const int before = options->ProgramTrayNotifications;
        ShowTrayBalloon();
        QCOMPARE(options->ProgramTrayNotifications, before + 1);
        settings::SettingsGroup stored(true, QStringLiteral("Options"));
        // The default of -1 cannot be mistaken for a count, so a value that was not written fails
        // the check.
        QCOMPARE(stored.readInteger(QStringLiteral("ProgramTrayNotifications"), -1), before + 1);

        // Fonts only without fit.
        auto *calendar = new QCalendarWidget(&main);
        calendar->setObjectName(QStringLiteral("cxDateNavigator1"));
        auto *tree = new QTreeWidget(&main);
        tree->setObjectName(QStringLiteral("dxTreeDiary"));
        calendar->resize(50, 40);
        options->CalendarFont.size = 14;
        options->DocumentsTreeFont.name = QStringLiteral("Courier");
        // With false the fonts are applied and the calendar keeps its 50x40, however large the new
        // font is.
        AdjustDateNavigator(false);
        QCOMPARE(calendar->font().pointSize(), 14);
        QCOMPARE(tree->font().family(), QStringLiteral("Courier"));
        QCOMPARE(calendar->size(), QSize(50, 40));
        // The main window is a local of this test. The application must let go of it before it is
        // destroyed.
        vcl::Application()->setMainWindow(nullptr);
        delete options;
    }

private:
    std::unique_ptr<TestProfile> m_dir;
};

// The application object has to exist before any widget, and the program's own class is used
// because the tests reach it through vcl::Application(). qExec returns the number of failed tests,
// which becomes the exit code.
int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestHelpers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_helpers.moc"
