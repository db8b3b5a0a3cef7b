/*
 * Checks how the main window takes its texts from language files, both when it is created and when
 * another language is picked in its menu. The tests prepare the program folder's Language
 * directory and the stored language first, then build a window and call FormCreate, which reads
 * both. From then on they read captions back from the widgets or trigger an item of the Language
 * menu. That order matters: a file or setting put in place after FormCreate is not seen by that
 * first translation. The last test covers the clearing of temporary files.
 */
#include "editor/RibbonGroup.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainWindowPainting.h"
#include "mainwindow/NavigationPanel.h"
#include "mainwindow/RibbonDisplay.h"
#include "mainwindow/VoicePage.h"
#include "mainwindow/WindowStyle.h"
#include "platform/widgets/DrawGrid.h"
#include "platform/widgets/PictureBox.h"
#include "records/TreeLoading.h"
#include "shell/ComponentTexts.h"
#include "shell/Helpers.h"
#include "platform/registry/Registry.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/SettingsGroup.h"
#include "settings/SmallGroups.h"
#include "shell/Localization_functions.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QTabWidget>
#include <QToolBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

// The main window's creation loads the stored language; choosing another one
// in the Language menu translates the open window again.
class TestMainLanguage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Gives the tests two languages to start with. They appear in the menu sorted by name, so
    // Deutsch is item 0 and French item 1 unless a test adds a file. A failed copy ends init and
    // the test is not run.
    void init()
    {
        m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        const QString language = m_dir->path() + QStringLiteral("/bin/Language");
        QDir().mkpath(language);
        for (const char *name : {"French.qlrk", "Deutsch.qlrk"})
            QVERIFY(QFile::copy(QStringLiteral(QUILLORA_TEST_DATA "/Language/") + QLatin1String(name),
                                language + QLatin1Char('/') + QLatin1String(name)));
    }

    // The windows are locals of the tests and are gone by now, so the folder can be removed.
    void cleanup() { m_dir.reset(); }

    // The window's texts from a language file: menus, ribbon tabs and
    // groups, bars, page-button hints with their counts, the tree's fixed
    // nodes, the access box keeping its selection, the calendar's Today
    // button, the ribbon's display options and quick-access menus, and a bar
    // message. Access keys are left out here (see below).
    void translationSetsTheWindowsTexts_data()
    {
        // A target is a kind, optionally followed by a colon and a name. "menu:dxBarSubItemFile"
        // asks for the title of that menu, while "today" has no name at all.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected");
        // Each row runs the whole test again with its own profile and window. Expected texts are
        // compared exactly, so the trailing space in "Notes " counts, and two rows expect English
        // wording even with the test language loaded.
        const std::pair<const char *, QString> rows[] = {
            {"menu:dxBarSubItemFile", u"Fichier"_qs},
            {"menu:dxBarSubItemView", u"Affichage"_qs},
            {"menu:dxBarSubItemRecords", u"Notes"_qs},
            {"menu:dxBarSubItemTable", u"Tableau"_qs},
            {"menu:dxBarSubItemInsertRC", u"Insertion"_qs},
            {"menu:dxBarSubItemFavoritesRibbon", u"Favoris"_qs},
            // A translation with its own dots gets no second ellipsis.
            {"action:dxBarButtonOptions", u"Options du programme..."_qs},
            {"action:dxBarButtonCheckUpdates", u"Mises à jour..."_qs},
            {"action:dxBarButtonAbout", u"À propos de Quillora"_qs},
            {"action:dxBarButtonHomepage", u"Visiter le site de Quillora"_qs},
            {"action:dxBarButtonEmptyDeleted", u"Vider « Corbeille »"_qs},
            {"action:dxBarButtonSaveGoogleDrive", u"Enregistrer sur Google Drive..."_qs},
            {"action:dxBarButtonRemoveOneDrive", u"Remove from OneDrive"_qs},
            {"action:dxBarButtonClose", u"Quitter"_qs},
            {"qat:dxBarButtonFindRecord", u"Chercher une note"_qs},
            {"tab:dxRibbon1Tab1", u"Général"_qs},
            {"tab:dxRibbon1Tab3", u"Insertion"_qs},
            {"tab:dxRibbon1Tab6", u"Aide"_qs},
            {"tab:dxRibbon1Tab2", u"Affichage"_qs},
            {"group:dxBarManagerMainBarEntries", u"Notes "_qs},
            {"group:dxBarManagerMainBarStyle", u"Apparence"_qs},
            {"group:dxBarManagerPageBreakBar", u"Saut de page"_qs},
            {"group:dxBarManagerMainBarInformation", u"Informations"_qs},
            {"launcher:dxBarManagerMainBarFont", u"Police"_qs},
            {"bar:dxBarManagerMainBarStandard", u"Barre standard"_qs},
            {"application", u"Fichier"_qs},
            {"page:text", u"Général"_qs},
            {"page:attachments", u"Pièces jointes (0)"_qs},
            {"page:voice", u"Journal sonore (0)"_qs},
            {"tree:root", u"Journal"_qs},
            {"tree:deleted", u"Corbeille"_qs},
            {"navigation", u"Journal"_qs},
            {"combo:0", u"Privé"_qs},
            {"combo:current", u"Utilisateurs choisis"_qs},
            {"modified", u"Modifié:"_qs},
            // The strip of an entry without categories paints its hint.
            {"strip", u"Cliquez ici pour ajouter une catégorie"_qs},
            {"today", u"Aujourd'hui:"_qs},
            {"calendar", u"Aujourd'hui"_qs},
            {"text:Toolbar message2", u"Réinitialiser « %s » ?\r\nVraiment ?"_qs},
            {"text:(No suggestions)", u"(Aucune suggestion)"_qs},
            {"text:Ignore words with numbers", u"Ignorer les mots avec chiffres"_qs},
            {"text:Spelling message1", u"The spelling check is complete."_qs},
            {"display", u"Options d'affichage du ruban"_qs},
            {"display:RibbonAutoHide", u"Masquer le ruban automatiquement"_qs},
            {"display:RibbonShowTabs", u"Afficher les onglets"_qs},
            {"display:RibbonShowTabsAndCommands", u"Afficher les onglets et les commandes"_qs},
            {"note:RibbonAutoHide", u"Masquer le ruban. Cliquez en haut de l'application pour l'afficher."_qs},
            {"note:RibbonShowTabs",
             u"Afficher seulement les onglets. Cliquez sur un onglet pour voir les commandes."_qs},
            {"note:RibbonShowTabsAndCommands", u"Afficher toujours les onglets et les commandes."_qs},
            {"quickaccess", u"Personnaliser la barre d'accès rapide"_qs},
            {"quickaccess:QuickAccessMenuTitle", u"Personnaliser la barre d'accès rapide"_qs},
            {"quickaccess:QuickAccessPosition", u"Afficher la barre d'accès rapide sous le ruban"_qs},
            {"quickaccess:MinimizeRibbon", u"Réduire le ruban"_qs},
            {"action:dxBarLargeButtonMinimizedRibbon", u"Réduire le ruban"_qs},
        };
        // The target doubles as the row's name in the test output and is read as Latin-1, so
        // accented letters belong in the expected text.
        for (const auto &[target, expected] : rows)
            QTest::newRow(target) << QString::fromLatin1(target) << expected;
    }
    void translationSetsTheWindowsTexts()
    {
        QFETCH(QString, target);
        QFETCH(QString, expected);
        // The file and the stored name must both be in place before FormCreate, which loads the
        // language.
        installTestingLanguage();
        SaveLanguage(QStringLiteral("Testing"), true);
        TMainFrm window;
        // The tree is filled between construction and FormCreate, so the translation finds both
        // fixed nodes under their English captions. It is the IDs, 0 for the root and -1 for the
        // deleted items, that mark them.
        TDiaryTreeNode *root = window.dxTreeDiary->AddChild(nullptr, QStringLiteral("Diary"));
        root->Data.ID = 0;
        TDiaryTreeNode *deleted = window.dxTreeDiary->AddChild(root, QStringLiteral("Deleted Items"));
        deleted->Data.ID = -1;
        // Focused as code does it, so that no entry is asked for.
        window.dxTreeDiary->Tag = 1;
        // With the root selected, the navigation row can expect the panel's hint to show the
        // root's translated caption, Journal.
        window.dxTreeDiary->SelectOnly(root);
        window.dxTreeDiary->Tag = 0;
        // Chosen before the translation replaces the box's items. The "combo:current" row then
        // expects the same third item in its new wording, which fails if refilling the box loses
        // the index.
        window.accessComboBox->setCurrentIndex(2);
        window.FormCreate();

        // Splits at the first colon: "text:(No suggestions)" gives the kind "text" and the name
        // "(No suggestions)". Without a colon the name is empty, which the display and
        // quick-access branches use to mean the button itself.
        const auto kind = target.section(QLatin1Char(':'), 0, 0);
        const auto name = target.section(QLatin1Char(':'), 1);
        // Stays empty when no branch knows the kind, so a mistyped target fails the comparison at
        // the end.
        QString actual;
        if (kind == u"menu")
            actual = window.findChild<QMenu *>(name)->title();
        else if (kind == u"action")
            actual = window.BarItem(name)->text();
        else if (kind == u"qat") {
            // Read from the button that the bar made for the action, because the button's text is
            // what the user sees and the action's text would not prove it.
            QToolBar *bar = window.WindowBars->quickAccessToolBar;
            actual = qobject_cast<QToolButton *>(bar->widgetForAction(window.BarItem(name)))->text();
        } else if (kind == u"tab") {
            // The page is found by its object name and then turned into an index, so the row does
            // not depend on the order of the tabs.
            QTabWidget *tabs = window.WindowBars->ribbonTabWidget;
            actual = tabs->tabText(tabs->indexOf(tabs->findChild<QWidget *>(name)));
        } else if (kind == u"group")
            actual = window.findChild<RibbonGroup *>(name)->titleLabel()->text();
        else if (kind == u"launcher")
            actual = window.findChild<QToolButton *>(name + QStringLiteral("CaptionButton"))->toolTip();
        else if (kind == u"bar")
            actual = window.findChild<QToolBar *>(name)->windowTitle();
        else if (kind == u"application")
            actual = window.WindowBars->applicationButton->text();
        else if (kind == u"page")
            actual = (name == u"text"              ? window.PBTextButton
                          : name == u"attachments" ? window.PBAttachmentsButton
                                                   : window.PBVoiceButton)
                         ->toolTip();
        else if (kind == u"tree")
            actual
                = (name == u"root" ? window.dxTreeDiary->TopItem(0) : FindTreeNodeById(QStringLiteral("-1")))->Caption;
        else if (kind == u"navigation")
            actual = window.NavigationPanel->captionPaintBox->Hint;
        else if (kind == u"combo")
            actual = name == u"current" ? window.accessComboBox->currentText() : window.accessComboBox->itemText(0);
        else if (kind == u"modified")
            actual = window.modifiedLabel->text();
        else if (kind == u"strip") {
            // A painted hint cannot be read back as text, so the strip is painted again with the
            // expected words at the same size and font and compared pixel by pixel. The second
            // comparison, with the English words, must differ; otherwise the first would also pass
            // for a painting that ignores its text.
            const QImage strip = window.CategoriesImage->Picture();
            QVERIFY(strip == ::PaintEntryCategories(strip.size(), {}, expected, window.CategoriesImage->font()));
            QVERIFY(strip
                    != ::PaintEntryCategories(strip.size(), {}, QStringLiteral("Click here to add a category"),
                                              window.CategoriesImage->font()));
            // The hint goes through the common comparison as well, so this row checks both the
            // picture and the tooltip.
            actual = window.CategoriesImage->Hint;
        } else if (kind == u"today")
            actual = window.NavigationPanel->TodayText;
        else if (kind == u"calendar")
            actual = window.navigatorCalendar->findChild<QToolButton *>(QStringLiteral("cxDateNavigator1TodayButton"))
                         ->text();
        else if (kind == u"text")
            actual = ComponentText(name);
        else if (kind == u"display" || kind == u"note") {
            // Serves two kinds of row: "display" reads an item's text and "note" its status tip.
            // With no name the button's tooltip is taken and the item is not used.
            QToolButton *button = window.WindowBars->Display->OptionsButton;
            // The menu is never opened here, so the signal is sent by hand to let the code that
            // prepares the menu run before its items are looked up.
            Q_EMIT button->menu()->aboutToShow();
            QAction *item = button->menu()->findChild<QAction *>(name);
            actual = name.isEmpty() ? button->toolTip() : kind == u"note" ? item->statusTip() : item->text();
        } else if (kind == u"quickaccess") {
            QToolButton *button = window.WindowBars->quickAccessMenuButton;
            // Sent by hand for the same reason as with the display options menu.
            Q_EMIT button->menu()->aboutToShow();
            actual = name.isEmpty() ? button->toolTip() : button->menu()->findChild<QAction *>(name)->text();
        }
        // The access keys the menus get are checked below.
        QCOMPARE(PlainCaption(actual), expected);
    }

    // An empty language file gives every text its English default, and the
    // main menu gets access keys on letters not yet taken at its level.
    void emptyLanguageFileGivesEnglishWithAccessKeys()
    {
        // An empty byte array is still a value, so the helper writes a file that holds just the
        // byte-order mark instead of copying the test language.
        installTestingLanguage(QByteArray());
        SaveLanguage(QStringLiteral("Testing"), true);
        TMainFrm window;
        window.FormCreate();
        QStringList titles;
        for (QAction *menu : window.menuBar()->actions())
            titles << menu->text();
        // Letters are taken in menu order. File has F, so Favorites moves on to its a; Format
        // finds F taken as well and gets o; Tools finds T used by Table and o by Format, and ends
        // up with l. Inserting or reordering a menu can therefore change the keys of the ones
        // after it.
        QCOMPARE(titles,
                 (QStringList{u"&File"_qs, u"&View"_qs, u"&Records"_qs, u"F&avorites"_qs, u"&Edit"_qs, u"&Insert"_qs,
                              u"F&ormat"_qs, u"&Table"_qs, u"Too&ls"_qs, u"&Help"_qs, u"&Database"_qs}));
        // Favorites already uses A on the menu bar, yet both Attachments Manager and About get it
        // too, because letters are counted separately for each menu level.
        QCOMPARE(window.dxBarButtonOptions->text(), u"&Options..."_qs);
        QCOMPARE(window.dxBarButtonAttachmentsManager->text(), u"&Attachments Manager..."_qs);
        QCOMPARE(window.dxBarButtonAbout->text(), u"&About Quillora"_qs);
        QCOMPARE(window.NavigationPanel->TodayText, u"Today:"_qs);
        QCOMPARE(window.WindowBars->ribbonTabWidget->tabText(0), u"General"_qs);
        QCOMPARE(ComponentText(u"(No suggestions)"_qs), u"(No suggestions)"_qs);
        // With nothing in the file the requested text itself comes back, its letter case
        // untouched.
        QCOMPARE(ComponentText(u"Ignore words in MiXeDcASe"_qs), u"Ignore words in MiXeDcASe"_qs);
        // The Language menu's items keep their names as they are.
        QVERIFY(std::any_of(window.dxBarSubItemLanguage->actions().cbegin(),
                            window.dxBarSubItemLanguage->actions().cend(),
                            [](const QAction *item) { return item->text() == u"Testing"_qs; }));
    }

    // A language whose file went after the menu was filled: the warning
    // names the file, and English is loaded and stored.
    void removedLanguageFileFallsBackToEnglish()
    {
        installTestingLanguage();
        // Starting in French makes the later English captions proof of a real change, as they
        // could not be left over from the start.
        SaveLanguage(QStringLiteral("French"), true);
        TMainFrm window;
        window.FormCreate();
        const QString path = vcl::ProgramPath(QStringLiteral("Language/Testing.qlrk"));
        // Removed after FormCreate, so the menu still offers a language that can no longer be
        // loaded.
        QVERIFY(QFile::remove(path));
        // Kept as a local list because the iterator found below points into it and is used until
        // the end of the test.
        const QList<QAction *> items = window.dxBarSubItemLanguage->actions();
        const auto testing
            = std::find_if(items.begin(), items.end(), [](QAction *item) { return item->text() == u"Testing"_qs; });
        QVERIFY(testing != items.end());
        // The count runs on through the whole program, so the test compares against this starting
        // value and not against a fixed number.
        const int shown = vcl::MessageBox::shownCount();
        // The answer is set before the trigger, since the warning appears during it and nobody is
        // there to confirm it.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        (*testing)->trigger();
        QCOMPARE(vcl::MessageBox::shownCount(), shown + 1);
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Cannot find the ") + path + QStringLiteral(" file."));
        // Reads the stored setting back, which shows that the fallback was saved and not just
        // displayed.
        QCOMPARE(LoadLanguage(true), u"English"_qs);
        QCOMPARE(window.dxBarSubItemFile->title(), u"&File"_qs);
        QCOMPARE(window.WindowBars->ribbonTabWidget->tabText(0), u"General"_qs);
        // The failed choice must not leave its item checked.
        QVERIFY(!(*testing)->isChecked());
    }

    void storedLanguageTranslatesAndASecondOneSwitches()
    {
        SaveLanguage(QStringLiteral("French"), true);
        // Held by pointer so that the test can destroy the window itself and look at the language
        // state afterwards.
        auto window = std::make_unique<TMainFrm>();
        window->FormCreate();

        QCOMPARE(window->dxBarSubItemFile->title(), QStringLiteral("&Fichier"));
        QCOMPARE(window->dxBarButtonOptions->text(), QStringLiteral("&Options du programme..."));
        QCOMPARE(window->dxBarSubItemLanguage->title(), QStringLiteral("&Langue"));
        // Messages are looked up by key with an English default; getting the French wording shows
        // that the file is in use beyond the window's own captions.
        QCOMPARE(GetMessageString(QStringLiteral("Database message1"), QStringLiteral("Database not found.")),
                 QStringLiteral("Journal introuvable.\r\nVérifiez le chemin."));
        // Sorted by name: Deutsch, then French. The checked item 1 is the stored language.
        const QList<QAction *> items = window->dxBarSubItemLanguage->actions();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0)->text(), QStringLiteral("Deutsch"));
        QVERIFY(items.at(1)->isChecked());

        // An open entry's line keeps the form it was shown in when opened.
        const QDateTime stamp(QDate(2026, 3, 29), QTime(2, 30, 15));
        // The entry's ID and time are set directly, without opening an entry, so that the switch
        // has a modified line to build again.
        window->CurrentEntryID = QStringLiteral("7");
        window->EntryModifiedTime = stamp;

        items.at(0)->trigger();
        QCOMPARE(window->dxBarSubItemFile->title(), QStringLiteral("&Datei"));
        // The label is put together from the newly loaded ModifiedText, a space and the time in
        // the locale's short format. Comparing with ModifiedText keeps the German wording out of
        // the test.
        QCOMPARE(window->modifiedLabel->text(),
                 window->ModifiedText + QLatin1Char(' ') + QLocale().toString(stamp, QLocale::ShortFormat));
        // The translation carries its own dots: no second ellipsis.
        QCOMPARE(window->dxBarButtonOptions->text(), QStringLiteral("&Einstellungen..."));
        QVERIFY(items.at(0)->isChecked());
        QVERIFY(!items.at(1)->isChecked());
        // The switch has to be stored too, or the next start would come up in French again.
        QCOMPARE(LoadLanguage(true), QStringLiteral("Deutsch"));
        QCOMPARE(items.at(0)->text(), QStringLiteral("Deutsch"));

        // The loaded language file goes away with the window, so nothing may use it after this
        // point.
        window.reset();
        QVERIFY(!LanguageFile());
    }

    // The English file the program ships lists English in the menu, and
    // choosing it brings every text back to its built-in wording.
    void shippedEnglishFileSwitchesBack()
    {
        // The shipped file is found through an environment variable. If that is not set, the path
        // has no program folder in front, the copy fails and the test stops here.
        QVERIFY(QFile::copy(qEnvironmentVariable("QUILLORA_BIN_DIR") + QStringLiteral("/Language/English.qlrk"),
                            vcl::ProgramPath(QStringLiteral("Language/English.qlrk"))));
        SaveLanguage(QStringLiteral("French"), true);
        TMainFrm window;
        window.FormCreate();
        QCOMPARE(window.dxBarSubItemFile->title(), QStringLiteral("&Fichier"));
        // The added file sorts between the other two: Deutsch 0, English 1, French 2.
        const QList<QAction *> items = window.dxBarSubItemLanguage->actions();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(1)->text(), QStringLiteral("English"));
        // Taken before the switch to show that choosing English by its file raises no warning,
        // unlike the fallback for a missing file.
        const int shown = vcl::MessageBox::shownCount();
        items.at(1)->trigger();
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        QVERIFY(items.at(1)->isChecked());
        QVERIFY(!items.at(2)->isChecked());
        QCOMPARE(LoadLanguage(true), QStringLiteral("English"));
        QCOMPARE(window.dxBarSubItemFile->title(), QStringLiteral("&File"));
        QCOMPARE(window.dxBarButtonOptions->text(), QStringLiteral("&Options..."));
        QCOMPARE(window.WindowBars->ribbonTabWidget->tabText(0), QStringLiteral("General"));
        // The message was French until the switch; now the lookup has to give the English wording
        // again.
        QCOMPARE(GetMessageString(QStringLiteral("Database message1"), QStringLiteral("Database not found.")),
                 QStringLiteral("Database not found."));
    }

    void databaseButtonAndItsDiariesGetNoAccessKeys()
    {
        SaveLanguage(QStringLiteral("French"), true);
        TMainFrm window;
        window.FormCreate();
        // The diary's name and the extra menu entry are put in place before the language changes,
        // so the second translation passes over them. They are the user's own names, and an added
        // ampersand would alter what is shown.
        window.SetDatabaseButton(QStringLiteral("Travel journal"), QStringLiteral("/diaries/travel.qlrn"), 103);
        window.dxBarPopupMenuDatabase->addAction(QStringLiteral("Home diary"));

        // Choosing a language translates the window again and gives the menus their keys.
        window.dxBarSubItemLanguage->actions().at(0)->trigger();
        // The File menu has its German key, so the pass that hands out keys did run. Without this
        // check the two plain texts below would prove little.
        QCOMPARE(window.dxBarSubItemFile->title(), QStringLiteral("&Datei"));
        QCOMPARE(window.dxBarPopupMenuDatabase->title(), QStringLiteral("Travel journal"));
        QCOMPARE(window.dxBarPopupMenuDatabase->actions().constLast()->text(), QStringLiteral("Home diary"));
    }

    void voicePageTakesItsTextsAndKeepsTheMode()
    {
        // Written by the test itself so that it decides which texts have a translation and which
        // are left out.
        QFile file(vcl::ProgramPath(QStringLiteral("Language/Test.qlrk")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A language file in UTF-8 carries its byte-order mark.
        file.write("\xEF\xBB\xBF[Common]\nName=Nom\nWebCam=Caméra:\nRecord Mode=Mode\nAudio=Son\nVideo=Vidéo\n"
                   "Volume=Volume sonore\nRecording=Enregistrement\n"
                   "[Buttons]\nPlay=Lire\nNext Record=Suivant\nFull Screen=Plein écran\n"
                   "[Toolbars]\nFile=Fichier\nDelete=Supprimer\n");
        // Closed before the window is built, so that the complete content is on disk when the
        // language is read.
        file.close();
        // The window starts in French and is switched afterwards, so the texts below come from a
        // translation of an open window.
        SaveLanguage(QStringLiteral("French"), true);
        TMainFrm window;
        window.FormCreate();
        TVoicePage &page = *window.VoicePage;
        // Selects the video mode before the switch. Its item is renamed by the translation, and
        // the current text must follow as "Vidéo" and not jump back to the first item.
        page.recordModeComboBox->setCurrentIndex(1);
        // Fetched after FormCreate, which fills the menu from the files in the folder.
        const auto languages = window.dxBarSubItemLanguage->actions();
        const auto test = std::find_if(languages.begin(), languages.end(),
                                       [](QAction *item) { return item->text() == QLatin1String("Test"); });
        QVERIFY(test != languages.end());
        (*test)->trigger();

        // Labels get one colon, also where the translation has its own.
        QCOMPARE(page.nameLabel->text(), QStringLiteral("Nom:"));
        QCOMPARE(page.webCamLabel->text(), QStringLiteral("Caméra:"));
        QCOMPARE(page.recordModeLabel->text(), QStringLiteral("Mode:"));
        // The file has no entry for the microphone, so the label shows the English default and not
        // the French text loaded before. The previous-record hint and the waiting text below fall
        // back in the same way.
        QCOMPARE(page.microphoneLabel->text(), QStringLiteral("Microphone:"));
        QCOMPARE(page.recordModeComboBox->itemText(0), QStringLiteral("Son"));
        QCOMPARE(page.recordModeComboBox->currentText(), QStringLiteral("Vidéo"));
        QCOMPARE(page.BtnPlay->toolTip(), QStringLiteral("Lire"));
        QCOMPARE(page.BtnNext->toolTip(), QStringLiteral("Suivant"));
        QCOMPARE(page.BtnPrev->toolTip(), QStringLiteral("Previous Record"));
        QCOMPARE(page.BtnFullScreen->toolTip(), QStringLiteral("Plein écran"));
        // This text stands in the Toolbars section, whereas the play and next hints come from
        // Buttons, so the section matters in the lookup.
        QCOMPARE(page.BtnDelete->toolTip(), QStringLiteral("Supprimer"));
        QCOMPARE(page.volumeBar->toolTip(), QStringLiteral("Volume sonore"));
        // Texts that the window keeps for later use are renewed as well. This one stays without a
        // colon, while the file label turns "Fichier" into "Fichier:".
        QCOMPARE(window.RecordingText, QStringLiteral("Enregistrement"));
        QCOMPARE(window.FileLabelText, QStringLiteral("Fichier:"));
        QCOMPARE(window.PleaseWaitText, QStringLiteral("Please wait..."));
    }

    void noLanguageFileKeepsTheDesignedTexts()
    {
        // The whole folder goes, including the two files from init, and no language is stored. The
        // window must then start with an empty Language menu and without a message.
        QDir(vcl::ProgramPath(QStringLiteral("Language"))).removeRecursively();
        const int shown = vcl::MessageBox::shownCount();
        TMainFrm window;
        window.FormCreate();
        // The title keeps its access key, although no language file supplied any text.
        QCOMPARE(window.dxBarSubItemFile->title(), QStringLiteral("&File"));
        QVERIFY(window.dxBarSubItemLanguage->actions().isEmpty());
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        // The main window's creation marks the next start as no first start.
        QVERIFY(reg::Registry().keyExists(QString::fromLatin1(settings::RegistryRoot) + QStringLiteral("\\MainForm")));
    }

    void tempFilesAreClearedAtCreationAndDestruction()
    {
        const QString folder = vcl::ProgramPath(QStringLiteral("TmpFiles"));
        QDir().mkpath(folder);
        // A failed check inside the lambda leaves the lambda alone and not the test. The file is
        // closed when the lambda ends, so it does not stay open while the window clears the
        // folder.
        auto leave = [&folder](const char *name) {
            QFile file(folder + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("left over");
        };
        // Stands for a file from an earlier run: it is there before the window exists.
        leave("from-last-run.jpg");
        auto window = std::make_unique<TMainFrm>();
        window->FormCreate();
        // Checked before the next file is written, so that clearing at creation and clearing at
        // destruction are proved separately.
        QVERIFY(QDir(folder).isEmpty());

        leave("opened-attachment.pdf");
        // Destroyed in the middle of the test, because the folder has to be examined after the
        // window is gone.
        window.reset();
        QVERIFY(QDir(folder).isEmpty());
    }

private:
    // The test language of the main window, or a file of that name with content.
    void installTestingLanguage(const std::optional<QByteArray> &content = std::nullopt)
    {
        // QFile::copy does not overwrite an existing file, so an older one is removed first.
        // Removing a file that is not there does no harm.
        const QString target = vcl::ProgramPath(QStringLiteral("Language/Testing.qlrk"));
        QFile::remove(target);
        if (!content) {
            // A failed check returns from this helper and is recorded, but the calling test
            // carries on with its next line.
            QVERIFY(QFile::copy(QStringLiteral(QUILLORA_MAIN_TEST_DATA "/Language/Testing.qlrk"), target));
            return;
        }
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The byte-order mark goes in front of the content, so an empty content gives a file of
        // three bytes.
        file.write("\xEF\xBB\xBF" + *content);
    }

    std::unique_ptr<TestProfile> m_dir;
};

// The application object is created before the test object and outlives it, as widgets need it for
// as long as they exist.
int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestMainLanguage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainlanguage.moc"
