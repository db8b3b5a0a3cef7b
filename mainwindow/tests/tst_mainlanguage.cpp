#include "mainwindow/MainForm.h"
#include "mainwindow/VoicePage.h"
#include "platform/registry/Registry.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/SettingsGroup.h"
#include "settings/SmallGroups.h"
#include "shell/Localization_functions.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>

// The main window's creation loads the stored language; choosing another one
// in the Language menu translates the open window again.
class TestMainLanguage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        const QString language = m_dir->path() + QStringLiteral("/bin/Language");
        QDir().mkpath(language);
        for (const char *name : {"French.qlrk", "Deutsch.qlrk"})
            QVERIFY(QFile::copy(QStringLiteral(QUILLORA_TEST_DATA "/Language/") + QLatin1String(name),
                                language + QLatin1Char('/') + QLatin1String(name)));
    }

    void cleanup() { m_dir.reset(); }

    void storedLanguageTranslatesAndASecondOneSwitches()
    {
        SaveLanguage(QStringLiteral("French"), true);
        auto window = std::make_unique<TMainFrm>();
        window->FormCreate();

        QCOMPARE(window->dxBarSubItemFile->title(), QStringLiteral("&Fichier"));
        QCOMPARE(window->dxBarButtonOptions->text(), QStringLiteral("&Options du programme..."));
        QCOMPARE(window->dxBarSubItemLanguage->title(), QStringLiteral("&Langue"));
        QCOMPARE(GetMessageString(QStringLiteral("Database message1"), QStringLiteral("Database not found.")),
                 QStringLiteral("Journal introuvable.\r\nVérifiez le chemin."));
        const QList<QAction *> items = window->dxBarSubItemLanguage->actions();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0)->text(), QStringLiteral("Deutsch"));
        QVERIFY(items.at(1)->isChecked());

        items.at(0)->trigger();
        QCOMPARE(window->dxBarSubItemFile->title(), QStringLiteral("&Datei"));
        // The translation carries its own dots: no second ellipsis.
        QCOMPARE(window->dxBarButtonOptions->text(), QStringLiteral("&Einstellungen..."));
        QVERIFY(items.at(0)->isChecked());
        QVERIFY(!items.at(1)->isChecked());
        QCOMPARE(LoadLanguage(true), QStringLiteral("Deutsch"));
        QCOMPARE(items.at(0)->text(), QStringLiteral("Deutsch"));

        window.reset();
        QVERIFY(!LanguageFile());
    }

    void databaseButtonAndItsDiariesGetNoAccessKeys()
    {
        SaveLanguage(QStringLiteral("French"), true);
        TMainFrm window;
        window.FormCreate();
        window.SetDatabaseButton(QStringLiteral("Travel journal"), QStringLiteral("/diaries/travel.qlrn"), 103);
        window.dxBarPopupMenuDatabase->addAction(QStringLiteral("Home diary"));

        // Choosing a language translates the window again and gives the menus their keys.
        window.dxBarSubItemLanguage->actions().at(0)->trigger();
        QCOMPARE(window.dxBarSubItemFile->title(), QStringLiteral("&Datei"));
        QCOMPARE(window.dxBarPopupMenuDatabase->title(), QStringLiteral("Travel journal"));
        QCOMPARE(window.dxBarPopupMenuDatabase->actions().constLast()->text(), QStringLiteral("Home diary"));
    }

    void voicePageTakesItsTextsAndKeepsTheMode()
    {
        QFile file(vcl::ProgramPath(QStringLiteral("Language/Test.qlrk")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A language file in UTF-8 carries its byte-order mark.
        file.write("\xEF\xBB\xBF[Common]\nName=Nom\nWebCam=Caméra:\nRecord Mode=Mode\nAudio=Son\nVideo=Vidéo\n"
                   "Volume=Volume sonore\nRecording=Enregistrement\n"
                   "[Buttons]\nPlay=Lire\nNext Record=Suivant\nFull Screen=Plein écran\n"
                   "[Toolbars]\nFile=Fichier\nDelete=Supprimer\n");
        file.close();
        SaveLanguage(QStringLiteral("French"), true);
        TMainFrm window;
        window.FormCreate();
        TVoicePage &page = *window.VoicePage;
        page.recordModeComboBox->setCurrentIndex(1);
        const auto languages = window.dxBarSubItemLanguage->actions();
        const auto test = std::find_if(languages.begin(), languages.end(),
                                       [](QAction *item) { return item->text() == QLatin1String("Test"); });
        QVERIFY(test != languages.end());
        (*test)->trigger();

        // Labels get one colon, also where the translation has its own.
        QCOMPARE(page.nameLabel->text(), QStringLiteral("Nom:"));
        QCOMPARE(page.webCamLabel->text(), QStringLiteral("Caméra:"));
        QCOMPARE(page.recordModeLabel->text(), QStringLiteral("Mode:"));
        QCOMPARE(page.microphoneLabel->text(), QStringLiteral("Microphone:"));
        QCOMPARE(page.recordModeComboBox->itemText(0), QStringLiteral("Son"));
        QCOMPARE(page.recordModeComboBox->currentText(), QStringLiteral("Vidéo"));
        QCOMPARE(page.BtnPlay->toolTip(), QStringLiteral("Lire"));
        QCOMPARE(page.BtnNext->toolTip(), QStringLiteral("Suivant"));
        QCOMPARE(page.BtnPrev->toolTip(), QStringLiteral("Previous Record"));
        QCOMPARE(page.BtnFullScreen->toolTip(), QStringLiteral("Plein écran"));
        QCOMPARE(page.BtnDelete->toolTip(), QStringLiteral("Supprimer"));
        QCOMPARE(page.volumeBar->toolTip(), QStringLiteral("Volume sonore"));
        QCOMPARE(window.RecordingText, QStringLiteral("Enregistrement"));
        QCOMPARE(window.FileLabelText, QStringLiteral("Fichier:"));
        QCOMPARE(window.PleaseWaitText, QStringLiteral("Please wait..."));
    }

    void noLanguageFileKeepsTheDesignedTexts()
    {
        QDir(vcl::ProgramPath(QStringLiteral("Language"))).removeRecursively();
        const int shown = vcl::MessageBox::shownCount();
        TMainFrm window;
        window.FormCreate();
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
        auto leave = [&folder](const char *name) {
            QFile file(folder + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("left over");
        };
        leave("from-last-run.jpg");
        auto window = std::make_unique<TMainFrm>();
        window->FormCreate();
        QVERIFY(QDir(folder).isEmpty());

        leave("opened-attachment.pdf");
        window.reset();
        QVERIFY(QDir(folder).isEmpty());
    }

private:
    std::unique_ptr<TestProfile> m_dir;
};

int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestMainLanguage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainlanguage.moc"
