#include "editor/RichTextActions.h"
#include "platform/widgets/DrawGrid.h"
#include "settings/OptionsForm.h"
#include "shell/Localization_functions.h"
#include "shell/PopupMenuControlsForm.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <memory>

// A change of language reaches every long-lived window: the options dialog,
// the hidden panels form and the editing actions take their texts again.
class TestRetranslation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        const QString folder = m_dir->programDir() + QStringLiteral("/Language");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(QStringLiteral(QUILLORA_TEST_DATA "/Language/Deutsch.qlrk"),
                            folder + QStringLiteral("/Deutsch.qlrk")));
    }

    void cleanup()
    {
        ReleaseLanguageFile();
        m_dir.reset();
    }

    void languageMenuTranslatesTheLongLivedWindows()
    {
        TOptionsFrm options;
        TPopupMenuControlsFrm panels;
        TRichTextActionsDM actions;
        QMenu languageMenu;
        FillLanguageMenu(&languageMenu, true);

        auto text = [&options](const char *name) { return options.findChild<QAbstractButton *>(name)->text(); };
        auto formLabel = [](QWidget *field) {
            auto *form = qobject_cast<QFormLayout *>(field->parentWidget()->layout());
            return qobject_cast<QLabel *>(form->labelForField(field))->text();
        };
        auto *tabs = options.findChild<QTabWidget *>();
        auto *positions = options.findChild<QComboBox *>("cxComboBox4");
        auto *days = options.findChild<QSpinBox *>("cxSpinEdit2");
        struct Case
        {
            const char *what;
            std::function<QString()> shown;
            QString english;
            QString translated;
        };
        const QList<Case> cases = {
            {"options caption", [&] { return options.windowTitle(); }, "Options - Quillora",
             "Einstellungen - Quillora"},
            {"options page", [&] { return tabs->tabText(0); }, "General", "Allgemein"},
            {"options check box", [&] { return text("cxCheckBox2"); }, "Show splash screen at startup",
             "Startbild zeigen"},
            {"product name spliced in", [&] { return text("cxCheckBox1"); }, "Run Quillora at Windows startup",
             "Quillora beim Start ausfuehren"},
            {"colon put back", [&] { return text("cxCheckBox18"); }, "Picture:", "Bild:"},
            {"label of a row", [&] { return formLabel(options.hotkeyTextEdit); },
             "Hotkeys to call up the program:", "Tastenkuerzel:"},
            {"OK button", [&] { return text("cxButton1"); }, "OK", "Gut"},
            {"untranslated button", [&] { return text("cxButton3"); }, "Default", "Default"},
            {"picture position", [&] { return positions->itemText(1); }, "Stretched", "Gestreckt"},
            {"days", [&] { return days->suffix(); }, " day(s)", " Tag(e)"},
            {"colour panel header", [&] { return panels.ColorsHeaderPB->Hint; }, "Colors", "Farben"},
            {"standard colours header", [&] { return panels.StandardColorsHeaderPB->Hint; }, "Standard Colors",
             "Standardfarben"},
            {"folder panel header", [&] { return panels.FolderPicturesPB->Hint; }, "Folder Pictures", "Ordnerbilder"},
            {"table panel caption", [&] { return panels.TableHeaderPB->Hint; }, "Insert Table", "Tabelle einfuegen"},
            {"table size prefix", [&] { return panels.TableSizePrefix; }, "Table", "Tabelle"},
            {"editing action", [&] { return actions.Action("rvActionFontBold1")->text(); }, "&Bold", "Fett"},
            {"editing action hint", [&] { return actions.Action("rvActionFontBold1")->toolTip(); }, "Bold", "Fett"},
            {"ellipsis put back", [&] { return actions.Action("rvActionInsertPicture1")->text(); }, "&Picture...",
             "Bild..."},
            {"untranslated action", [&] { return actions.Action("rvActionCopy1")->text(); }, "&Copy", "&Copy"},
        };
        for (const Case &c : cases)
            QVERIFY2(c.shown() == c.english, qPrintable(QStringLiteral("%1 before: %2").arg(c.what, c.shown())));

        QAction *deutsch = nullptr;
        for (QAction *item : languageMenu.actions())
            if (item->text() == QLatin1String("Deutsch"))
                deutsch = item;
        QVERIFY(deutsch);
        deutsch->trigger();
        QCOMPARE(LanguageName(), QStringLiteral("Deutsch"));
        for (const Case &c : cases)
            QVERIFY2(c.shown() == c.translated, qPrintable(QStringLiteral("%1: %2").arg(c.what, c.shown())));

        // Back to English (no file of its own): every text is the built-in one again.
        LanguageItemClick(QStringLiteral("English"));
        for (const Case &c : cases)
            QVERIFY2(c.shown() == c.english, qPrintable(QStringLiteral("%1 after: %2").arg(c.what, c.shown())));
    }

    void aWindowCreatedAfterTheChangeTranslatesItself()
    {
        QVERIFY(LoadLanguageFile(m_dir->programDir() + QStringLiteral("/Language/Deutsch.qlrk")));
        TOptionsFrm options;
        TRichTextActionsDM actions;
        QCOMPARE(options.windowTitle(), QStringLiteral("Einstellungen - Quillora"));
        QCOMPARE(actions.Action("rvActionFontBold1")->text(), QStringLiteral("Fett"));
    }

private:
    std::unique_ptr<TestProfile> m_dir;
};

QTEST_MAIN(TestRetranslation)
#include "tst_retranslation.moc"
