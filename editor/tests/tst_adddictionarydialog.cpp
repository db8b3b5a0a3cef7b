/*
 * Drives the dialog with small real files in a test profile and reads the outcome from the
 * checker's list, the saved settings and the last message. Each test starts from a new profile,
 * data module, window, editor and checker, built by init and taken down by cleanup. Tests of the
 * command go through runDialog, which queues its answer before triggering the action, because the
 * trigger does not return until the modal dialog closes. The tests of the OK button's state and of
 * the link build the dialog directly.
 */
#include "editor/AddDictionaryForm.h"
#include "editor/RichTextActions.h"
#include "platform/richtext/RichEditor.h"
#include "platform/shell/ShellOpen.h"
#include "platform/spell/SpellChecker.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/SettingsGroup.h"
#include "settings/SpellSettings.h"
#include "shell/Localization_functions.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <iterator>
#include <memory>

using settings::SettingsGroup;

namespace {

// The number the language box holds as item data for German; the checker's item and the saved
// settings are expected to carry the same one.
constexpr int German = 1031;

// A failed QVERIFY leaves only this helper, not the caller. The file is closed, and so flushed,
// when the helper returns, before a dialog looks for it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Called from inside the tests, so init has set up the profile by then.
SettingsGroup dictionaryGroup()
{
    return SettingsGroup(true, QStringLiteral("SpellCheck\\Dictionaries"), QStringLiteral("SpellCheck.ini"),
                         QStringLiteral("Dictionaries"));
}

} // namespace

// The Add Dictionary dialog: when OK may be pressed, what OK does to the
// shared spell checker and the settings, and the dictionaries link.
class TestAddDictionaryDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The profile is made first and taken down last, so the module and the checker never exist
        // without it.
        m_profile = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        m_dm = std::make_unique<TRichTextActionsDM>();
        m_window = std::make_unique<QWidget>();
        m_editor = new richtext::RichEditor(m_window.get());
        auto *layout = new QVBoxLayout(m_window.get());
        layout->addWidget(m_editor);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_checker = new spell::SpellChecker(m_window.get());
        m_dm->DataModuleCreate(m_checker);
        m_dm->BindEditor(m_editor, TEditorWindowControls{});
        m_dm->SetTargetEditor(m_editor);
        // The tests count from an empty list: one item after the first round, two after the
        // second.
        QVERIFY(m_checker->dictionaries().isEmpty());
        // A dictionary of two words the machine's own dictionaries do not know.
        writeFile(m_profile->filePath(QStringLiteral("tiny.aff")), "SET UTF-8\nTRY esianrtolcdugmphbyfvkwz\n");
        writeFile(m_profile->filePath(QStringLiteral("tiny.dic")), "2\nquillion\nzephyrine\n");
        // The same two words without the leading count line, for the dictionary that has to fail
        // to load.
        writeFile(m_profile->filePath(QStringLiteral("words.dic")), "quillion\nzephyrine\n");
        // An answer left over from an earlier test would otherwise be used up by this test's first
        // message.
        vcl::MessageBox::clearNextAnswer();
    }
    void cleanup()
    {
        // The module goes before the window, since it was given the editor and the checker that
        // belong to the window.
        m_dm.reset();
        m_window.reset();
        m_profile.reset();
    }

    // File names are relative to the profile folder, and an empty one means no path. The language
    // column tells whether German is chosen or the box is left without a choice.
    void okNeedsBothFilesAndALanguage_data()
    {
        QTest::addColumn<QString>("affix");
        QTest::addColumn<QString>("dictionary");
        QTest::addColumn<bool>("language");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("nothing chosen") << ""
                                        << "" << true << false;
        QTest::newRow("the affix file alone") << "tiny.aff"
                                              << "" << true << false;
        QTest::newRow("the dictionary file alone") << ""
                                                   << "tiny.dic" << true << false;
        QTest::newRow("a dictionary file that is not there") << "tiny.aff"
                                                             << "gone.dic" << true << false;
        // "." leads to the profile folder itself, a path that exists but is no file, so existence
        // alone must not enable OK.
        QTest::newRow("a folder for the affix file") << "."
                                                     << "tiny.dic" << true << false;
        QTest::newRow("both files, no language") << "tiny.aff"
                                                 << "tiny.dic" << false << false;
        QTest::newRow("both files and a language") << "tiny.aff"
                                                   << "tiny.dic" << true << true;
    }
    void okNeedsBothFilesAndALanguage()
    {
        QFETCH(QString, affix);
        QFETCH(QString, dictionary);
        QFETCH(bool, language);
        QFETCH(bool, enabled);
        // An empty name stays empty, so that a path not chosen is tested as empty text and not as
        // a path inside the profile.
        auto path = [this](const QString &name) { return name.isEmpty() ? name : m_profile->filePath(name); };
        TAddDictionaryFrm dialog;
        QVERIFY(!dialog.okButton->isEnabled());
        QCOMPARE(dialog.languageComboBox->count(), int(std::size(spell::LanguageNames)));
        // Index -1 leaves the box without a current item, which is how a missing language is set
        // up.
        dialog.languageComboBox->setCurrentIndex(language ? dialog.languageComboBox->findData(German) : -1);
        dialog.affixFileEdit->setText(path(affix));
        dialog.dictionaryFileEdit->setText(path(dictionary));
        QCOMPARE(dialog.okButton->isEnabled(), enabled);
        if (!language) {
            // Reached anyway, OK's work gives the checker no item without a language.
            QVERIFY(!dialog.AddDictionary(*m_checker));
            QVERIFY(m_checker->dictionaries().isEmpty());
        }
        // Only the row with both files and a language goes on, as the next step needs OK to be
        // enabled first.
        if (!enabled)
            return;
        // A file taken away is noticed at the next edit of a path.
        QVERIFY(QFile::remove(path(affix)));
        // Setting the same text again would not count as a change, so a space is added and taken
        // away to make the dialog look at the files anew.
        dialog.dictionaryFileEdit->setText(path(dictionary) + QLatin1Char(' '));
        dialog.dictionaryFileEdit->setText(path(dictionary));
        QVERIFY(!dialog.okButton->isEnabled());
    }

    // Through the command, twice with the same pair: two items, both loaded
    // and both saved with the chosen language, and the autocorrect lists are
    // written with them.
    void theSamePairTwiceGivesTwoItems()
    {
        for (int round = 1; round <= 2; ++round) {
            // Stays -1 if the answer never gets as far as OK, so the comparison with mrOk fails
            // then.
            int result = -1;
            runDialog([&](TAddDictionaryFrm *dialog) {
                QCOMPARE(dialog->TargetSpellChecker, m_checker);
                // In the second round this shows that the dialog comes up without the paths of the
                // first.
                QVERIFY(dialog->affixFileEdit->text().isEmpty());
                chooseTinyDictionary(dialog);
                dialog->okButton->click();
                result = dialog->result();
            });
            QCOMPARE(result, int(mrOk));
            QCOMPARE(m_checker->dictionaries().size(), round);
            const spell::Dictionary &added = m_checker->dictionaries().last();
            QVERIFY(added.Loaded && added.Enabled);
            QCOMPARE(added.Kind, spell::DictionaryKind::Hunspell);
            QCOMPARE(added.Language, German);
            QCOMPARE(added.GrammarFile, m_profile->filePath(QStringLiteral("tiny.aff")));
            QCOMPARE(added.DictionaryFile, m_profile->filePath(QStringLiteral("tiny.dic")));
        }
        // The word is known only from tiny.dic. The second spelling differs in one letter and must
        // be refused, which rules out a checker that accepts everything.
        QVERIFY(m_checker->isCorrect(QStringLiteral("zephyrine")));
        QVERIFY(!m_checker->isCorrect(QStringLiteral("zephyrene")));
        const SettingsGroup g = dictionaryGroup();
        QCOMPARE(g.readInteger(QStringLiteral("DictionaryCount"), 0), 2);
        for (int i = 0; i < 2; ++i) {
            // Items are numbered from 0, so two of them give Dictionary_0 and Dictionary_1. _Path
            // holds the word file and _GrammarPath the affix file.
            const QString stem = QStringLiteral("Dictionary_%1").arg(i);
            QCOMPARE(g.readString(stem + QStringLiteral("_Path")), m_profile->filePath(QStringLiteral("tiny.dic")));
            QCOMPARE(g.readString(stem + QStringLiteral("_GrammarPath")),
                     m_profile->filePath(QStringLiteral("tiny.aff")));
            QCOMPARE(g.readInteger(stem + QStringLiteral("_Language"), 0), German);
        }
        QVERIFY(QFile::exists(settings::DictionariesFolder() + QStringLiteral("/User.lst")));
        // The next start finds both again.
        spell::SpellChecker again;
        LoadDictionaries(true, again);
        QCOMPARE(again.dictionaries().size(), 2);
    }

    // A dictionary file without its word count loads nothing: the item goes
    // again, the message says why, the settings stay as they were and the
    // dialog stays open with the paths for another choice.
    void aDictionaryThatDoesNotLoadIsNotKept()
    {
        bool stillOpen = false;
        QString affixAfter;
        // Set beforehand because the message comes up inside the click on OK, where the test
        // cannot answer it.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        runDialog([&](TAddDictionaryFrm *dialog) {
            chooseTinyDictionary(dialog);
            dialog->dictionaryFileEdit->setText(m_profile->filePath(QStringLiteral("words.dic")));
            // The file exists, so OK is enabled; that it lacks the count shows only when it is
            // loaded.
            QVERIFY(dialog->okButton->isEnabled());
            dialog->okButton->click();
            // Both values are copied while the dialog exists, since it is gone once runDialog
            // returns.
            stillOpen = dialog->isVisible();
            affixAfter = dialog->affixFileEdit->text();
            dialog->cancelButton->click();
        });
        QVERIFY(stillOpen);
        QCOMPARE(affixAfter, m_profile->filePath(QStringLiteral("tiny.aff")));
        QVERIFY(m_checker->dictionaries().isEmpty());
        QVERIFY(vcl::MessageBox::lastText().startsWith(QLatin1String("The dictionary was not added.")));
        QVERIFY(vcl::MessageBox::lastText().contains(QLatin1String("words.dic")));
        QVERIFY(vcl::MessageBox::lastText().contains(QLatin1String("number of its words")));
        // The key must not exist at all: a saved count of 0 would already be a change to the
        // settings.
        QVERIFY(!dictionaryGroup().exists(QStringLiteral("DictionaryCount")));
    }

    void cancelAndEscapeAddNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Esc") << true;
    }
    void cancelAndEscapeAddNothing()
    {
        QFETCH(bool, escape);
        runDialog([&](TAddDictionaryFrm *dialog) {
            // With a complete choice OK would add the dictionary, so the way of closing alone
            // decides that nothing is kept.
            chooseTinyDictionary(dialog);
            if (escape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                dialog->cancelButton->click();
        });
        QVERIFY(m_checker->dictionaries().isEmpty());
        QVERIFY(!dictionaryGroup().exists(QStringLiteral("DictionaryCount")));
        QVERIFY(!QFile::exists(settings::DictionariesFolder() + QStringLiteral("/User.lst")));
    }

    void theLinkOpensTheDictionariesPage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("page");
        QTest::newRow("Russian") << "Russian"
                                 << "https://quillora.org/ru/new_dictionaries";
        QTest::newRow("English") << "English"
                                 << "https://quillora.org/new_dictionaries";
        QTest::newRow("no language loaded") << ""
                                            << "https://quillora.org/new_dictionaries";
        // The language name is compared with letter case: "Russian" opens the Russian page, while
        // "russian" opens the same page as English.
        QTest::newRow("russian in small letters") << "russian"
                                                  << "https://quillora.org/new_dictionaries";
    }
    void theLinkOpensTheDictionariesPage()
    {
        QFETCH(QString, language);
        QFETCH(QString, page);
        const QString before = LanguageName();
        SetLanguageName(language);
        QList<QUrl> opened;
        // Records the address in place of opening a browser and reports success. It refers to the
        // local list, so it has to be removed before this function ends.
        shell::SetDesktopOpenerForTesting([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        {
            TAddDictionaryFrm dialog;
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // The label shows the same address for every language; only the page opened by the
            // click differs.
            QCOMPARE(dialog.dictionariesLink->text(), QStringLiteral("https://quillora.org/new_dictionaries"));
            QTest::mouseClick(dialog.dictionariesLink, Qt::LeftButton);
            QCOMPARE(dialog.dictionariesLink->cursor().shape(), Qt::PointingHandCursor);
        }
        shell::SetDesktopOpenerForTesting({});
        SetLanguageName(before);
        // Compared after the opener and the language are put back, because a failed comparison
        // returns at once and later tests would inherit both.
        QCOMPARE(opened, QList<QUrl>{QUrl(page)});
    }

private:
    // Leaves the dialog in the state in which OK is enabled; a test may then replace one of the
    // paths.
    void chooseTinyDictionary(TAddDictionaryFrm *dialog)
    {
        dialog->affixFileEdit->setText(m_profile->filePath(QStringLiteral("tiny.aff")));
        dialog->dictionaryFileEdit->setText(m_profile->filePath(QStringLiteral("tiny.dic")));
        dialog->languageComboBox->setCurrentIndex(dialog->languageComboBox->findData(German));
    }

    // Runs the dialog through the command and lets answer work on it.
    void runDialog(const std::function<void(TAddDictionaryFrm *)> &answer)
    {
        QAction *action = m_dm->Action(QStringLiteral("rvActionAddDictionary1"));
        QVERIFY(action->isEnabled());
        bool answered = false;
        // The timer is set before the trigger and fires in the dialog's own event loop, the one
        // place where the test can act while the trigger is still waiting.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<TAddDictionaryFrm *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Set only when the expected dialog is the active modal one; otherwise it stays false
            // and the check after the trigger reports it.
            answered = true;
            QCOMPARE(dialog, AddDictionaryFrm);
            answer(dialog);
            // A failed check inside answer leaves only that function, with the dialog still open.
            // Closing it here lets the trigger return, so the test fails instead of hanging.
            if (dialog->isVisible())
                dialog->reject();
        });
        action->trigger();
        QVERIFY(answered);
        // The global pointer names the dialog while it is open and has to be null again
        // afterwards.
        QVERIFY(!AddDictionaryFrm);
    }

    std::unique_ptr<TestProfile> m_profile;
    std::unique_ptr<TRichTextActionsDM> m_dm;
    std::unique_ptr<QWidget> m_window;
    // The window owns the editor and is handed to the checker as parent, so neither pointer may be
    // used after cleanup until the next init sets it.
    richtext::RichEditor *m_editor = nullptr;
    spell::SpellChecker *m_checker = nullptr;
};

// Supplies main with an application object that runs the slots. The moc file is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestAddDictionaryDialog)
#include "tst_adddictionarydialog.moc"
