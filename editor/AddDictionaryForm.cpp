/*
 * Lets the user add a spelling dictionary from an affix file, a dictionary file and a language,
 * and hands it to the spell checker. InstallAddDictionaryDialog registers an opener that creates
 * the form on demand, gives it the checker, shows it and deletes it. While it is open, each change
 * to a path or to the language goes through pathsChanged, which decides whether OK is enabled. OK
 * leads through addClicked to AddDictionary, which adds the item, loads it, takes it out again on
 * failure and otherwise saves the list of dictionaries. The form closes with mrOk only when that
 * succeeds.
 */
#include "editor/AddDictionaryForm.h"

#include "editor/CommandPictures.h"
#include "editor/Hyperlinks.h"
#include "editor/RichTextActions.h"
#include "platform/spell/SpellChecker.h"
#include "platform/vcl/Color.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/MessageBox.h"
#include "settings/Registry_functions.h"
#include "settings/SpellSettings.h"
#include "shell/ColorScheme.h"
#include "shell/Drawing.h"
#include "shell/Localization_functions.h"
#include "shell/WebSite.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

// Set by the constructor and cleared by the destructor; the colour callbacks and the opener reach
// the form through it.
TAddDictionaryFrm *AddDictionaryFrm = nullptr;

namespace {

constexpr int AddDictionaryHelpTopic = 33;
constexpr vcl::TColor LinkColor = 0xC45E2B;

QString caption(const char *section, const char *key)
{
    return GetLanguageCaption(QLatin1String(section), QLatin1String(key));
}

QToolButton *ellipsisButton(QWidget *parent, const char *name)
{
    auto *button = Named(new QToolButton(parent), name);
    button->setText(QStringLiteral("..."));
    return button;
}

// A file dialog filter from its "text|pattern|text|pattern" form.
QStringList nameFilters(const QString &filter)
{
    // "Affix files (*.aff)|*.aff|All files (*.*)|*.*" splits into four parts, of which parts 0 and
    // 2 are kept. The bare patterns can go because Qt reads the pattern from the parentheses in
    // the text, so each text must carry its pattern there.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // A last text without a pattern after it is dropped, and an empty filter gives an empty list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters.append(parts.at(i));
    return filters;
}

// A folder does not count as a file; a relative path is resolved against the current directory.
bool existingFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

TAddDictionaryFrm::TAddDictionaryFrm(QWidget *parent)
    : TDialogForm(parent, AddDictionaryHelpTopic, false)
    , dictionaryPicture(Named(new QLabel(this), "cxImage3"))
    , downloadLabel(
          Named(new QLabel(QStringLiteral("You can download free dictionaries at the following URL:"), this), "Label5"))
    , dictionariesLink(Named(new QLabel(ProgramWebPage("/new_dictionaries"), this), "Label8"))
    , affixFileLabel(Named(new QLabel(QStringLiteral("Affix file (.aff):"), this), "Label1"))
    , affixFileEdit(Named(new QLineEdit(this), "beAffFile"))
    , affixFileButton(ellipsisButton(this, "beAffFileButton"))
    , dictionaryFileLabel(Named(new QLabel(QStringLiteral("Dictionary file (.dic):"), this), "Label2"))
    , dictionaryFileEdit(Named(new QLineEdit(this), "beDicFile"))
    , dictionaryFileButton(ellipsisButton(this, "beDicFileButton"))
    , languageLabel(Named(new QLabel(QStringLiteral("Language:"), this), "Label3"))
    , languageComboBox(Named(new QComboBox(this), "cbLang"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "btnAdd"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel"))
    , openDialog(Named(new QFileDialog(this), "OpenDialog1"))
{
    // Must come before RegisterFormColor, whose callbacks read the global and not this.
    AddDictionaryFrm = this;
    setObjectName(QStringLiteral("AddDictionaryFrm"));
    setWindowTitle(QStringLiteral("Add Dictionary"));
    dictionaryPicture->setFixedSize(32, 32);
    // A disabled label paints its pixmap greyed.
    dictionaryPicture->setEnabled(false);
    const QIcon picture = pictures::CommandPicture(QStringLiteral("dxBarButtonAddDictionary"));
    if (!picture.isNull())
        dictionaryPicture->setPixmap(picture.pixmap(32, 32));
    QFont linkFont = dictionariesLink->font();
    linkFont.setUnderline(true);
    dictionariesLink->setFont(linkFont);
    QPalette linkPalette = dictionariesLink->palette();
    linkPalette.setColor(QPalette::WindowText, vcl::ToQColor(LinkColor));
    dictionariesLink->setPalette(linkPalette);
    // A plain QLabel has no clicked signal, so eventFilter watches its mouse events to make it act
    // as a link.
    dictionariesLink->installEventFilter(this);
    for (QLineEdit *box : {affixFileEdit, dictionaryFileEdit})
        box->setMinimumWidth(300);
    affixFileLabel->setBuddy(affixFileEdit);
    dictionaryFileLabel->setBuddy(dictionaryFileEdit);
    languageLabel->setBuddy(languageComboBox);
    openDialog->setFileMode(QFileDialog::ExistingFile);
    openDialog->setOption(QFileDialog::DontUseNativeDialog);
    okButton->setDefault(true);
    // Off until pathsChanged finds two existing files and a chosen language.
    okButton->setEnabled(false);

    auto *top = new QHBoxLayout;
    top->addWidget(dictionaryPicture, 0, Qt::AlignTop);
    auto *download = new QVBoxLayout;
    download->addWidget(downloadLabel);
    download->addWidget(dictionariesLink);
    top->addLayout(download, 1);
    auto *fields = new QGridLayout;
    fields->addWidget(affixFileLabel, 0, 0, 1, 2);
    fields->addWidget(affixFileEdit, 1, 0);
    fields->addWidget(affixFileButton, 1, 1);
    fields->addWidget(dictionaryFileLabel, 2, 0, 1, 2);
    fields->addWidget(dictionaryFileEdit, 3, 0);
    fields->addWidget(dictionaryFileButton, 3, 1);
    fields->addWidget(languageLabel, 4, 0, 1, 2);
    fields->addWidget(languageComboBox, 5, 0, 1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(fields);
    layout->addWidget(DialogBevel(this, "dxBevel1"));
    layout->addLayout(DialogButtonRow({okButton, cancelButton}));

    connect(affixFileButton, &QToolButton::clicked, this,
            [this] { chooseFile(affixFileEdit, QStringLiteral("Affix files (*.aff)|*.aff|All files (*.*)|*.*")); });
    connect(dictionaryFileButton, &QToolButton::clicked, this, [this] {
        chooseFile(dictionaryFileEdit, QStringLiteral("Dictionary files (*.dic)|*.dic|All files (*.*)|*.*"));
    });
    // Typing and choosing a file end in the same check, because chooseFile writes its result into
    // the box and so triggers textChanged too.
    for (QLineEdit *box : {affixFileEdit, dictionaryFileEdit})
        connect(box, &QLineEdit::textChanged, this, &TAddDictionaryFrm::pathsChanged);
    // Connected before fillLanguages runs, so filling the list already calls pathsChanged; the
    // boxes are still empty then and OK stays off.
    connect(languageComboBox, &QComboBox::currentIndexChanged, this, &TAddDictionaryFrm::pathsChanged);
    connect(okButton, &QPushButton::clicked, this, &TAddDictionaryFrm::addClicked);
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });

    RegisterFormColor(
        QStringLiteral("TAddDictionaryFrm"), [] { return static_cast<QWidget *>(AddDictionaryFrm); },
        [] { AddDictionaryFrm->ApplyFormColor(); });
    ApplyFormColor();
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);
    fillLanguages();
}

TAddDictionaryFrm::~TAddDictionaryFrm()
{
    // A form that is no longer the current one must leave the registration alone, since it is
    // shared under one name and now serves the newer form.
    if (AddDictionaryFrm == this) {
        AddDictionaryFrm = nullptr;
        UnregisterFormColor(QStringLiteral("TAddDictionaryFrm"));
    }
}

// The languages of the checker's table with their identifiers; the system's
// language is chosen when the table has it, otherwise none.
void TAddDictionaryFrm::fillLanguages()
{
    // The identifier travels as the item's data, and AddDictionary reads it back from there, so
    // the order and the wording of the names do not matter.
    for (const spell::LanguageName &language : spell::LanguageNames)
        languageComboBox->addItem(QString::fromUtf8(language.name), language.lcid);
    // Adding the first item to an empty combo box selects it. findData gives -1 when the system's
    // language is missing, and setting -1 clears that selection, so the user has to choose before
    // OK is enabled.
    languageComboBox->setCurrentIndex(
        languageComboBox->findData(spell::LanguageIdFromLocale(QLocale::system().name())));
}

// Runs at each showing and not in the constructor, so the texts follow the language in force when
// the form appears.
void TAddDictionaryFrm::ApplyLanguage()
{
    if (!LanguageFile())
        return;
    setWindowTitle(caption("Spelling", "Add Dictionary"));
    okButton->setText(caption("Buttons", "OK"));
    cancelButton->setText(caption("Buttons", "Cancel"));
    // The fallback is written without the colon because AddColon supplies it.
    downloadLabel->setText(
        AddColon(GetLanguageString(QStringLiteral("Spelling"), QStringLiteral("Download dictionaries text"),
                                   QStringLiteral("You can download free dictionaries at the "
                                                  "following URL"))));
    // The file extension stays outside the translated part: "Affix file" becomes "Affix file
    // (.aff)" and then gets its colon, which matches the constructor's English label.
    affixFileLabel->setText(AddColon(caption("Spelling", "Affix file") + QStringLiteral(" (.aff)")));
    dictionaryFileLabel->setText(AddColon(caption("Spelling", "Dictionary file") + QStringLiteral(" (.dic)")));
    languageLabel->setText(AddColon(caption("Toolbars", "Language")));
}

void TAddDictionaryFrm::showEvent(QShowEvent *event)
{
    // A spontaneous show event comes from the window system, for instance when a minimised window
    // is restored, and needs no new texts.
    if (!event->spontaneous())
        ApplyLanguage();
    TDialogForm::showEvent(event);
}

bool TAddDictionaryFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == dictionariesLink) {
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress)
            SetHandCursor(dictionariesLink);
        // The link opens on release, and only with the left button inside the label, so dragging
        // off before letting go cancels the click. The position is relative to the label, as is
        // rect().
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
            && dictionariesLink->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
            OpenLinkTarget(DictionariesPageAddress());
            // The release is consumed here; events not handled above go on to the base class.
            return true;
        }
    }
    return TDialogForm::eventFilter(watched, event);
}

// Worked out at the moment of the click, so the page matches the program's language at that time.
QString TAddDictionaryFrm::DictionariesPageAddress()
{
    return ProgramWebPage(LanguageName() == QLatin1String("Russian") ? "/ru/new_dictionaries" : "/new_dictionaries");
}

void TAddDictionaryFrm::pathsChanged()
{
    // An index of -1 means that no language is chosen.
    okButton->setEnabled(existingFile(affixFileEdit->text()) && existingFile(dictionaryFileEdit->text())
                         && languageComboBox->currentIndex() >= 0);
}

void TAddDictionaryFrm::chooseFile(QLineEdit *box, const QString &filter)
{
    openDialog->selectFile(QString());
    openDialog->setNameFilters(nameFilters(filter));
    // Cancelling leaves the box as it was. A chosen path is stored as absolute, so it does not
    // depend on the current directory later.
    if (openDialog->exec() == QDialog::Accepted && !openDialog->selectedFiles().isEmpty())
        box->setText(QFileInfo(openDialog->selectedFiles().constFirst()).absoluteFilePath());
}

void TAddDictionaryFrm::addClicked()
{
    // TargetSpellChecker is set by the opener before the form is shown; without it OK does
    // nothing.
    if (!TargetSpellChecker || !okButton->isEnabled())
        return;
    // After a failure the form stays open with its entries, so that the user can correct them and
    // try again.
    if (AddDictionary(*TargetSpellChecker))
        done(mrOk);
}

// Returns true once the dictionary is loaded into the checker, even if saving the list failed
// afterwards. False means that the checker holds no new item.
bool TAddDictionaryFrm::AddDictionary(spell::SpellChecker &checker)
{
    // Without a language the item would get none: OK is off then.
    const QVariant language = languageComboBox->currentData();
    if (!language.isValid())
        return false;
    // The index identifies the new item for both loading and removal, so nothing may add or remove
    // dictionaries in between.
    const int index
        = checker.addHunspellDictionary(affixFileEdit->text(), dictionaryFileEdit->text(), language.toInt(), true);
    QString error;
    bool loaded = false;
    {
        // Loading can take a while, hence the wait cursor. The guard restores it at the end of
        // this block, also when loading throws, and so before the message box below appears.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        loaded = checker.loadDictionary(index, &error);
    }
    if (!loaded) {
        // An item that cannot check anything would only be saved and fail
        // again at every start.
        checker.removeDictionary(index);
        vcl::MessageBox::show(QStringLiteral("The dictionary was not added. %1").arg(error), vcl::MsgIcon::Warning);
        return false;
    }
    try {
        // Saved only after a successful load, so the stored list does not gain an item that failed
        // here.
        SaveDictionaries(SettingsInRegistry(), checker);
    } catch (const vcl::Exception &failure) {
        // The dictionary checks for the rest of the run all the same.
        vcl::MessageBox::show(failure.message(), vcl::MsgIcon::Warning);
    }
    return true;
}

// The opener keeps a reference to the module, so the module must live as long as the opener can be
// called.
void InstallAddDictionaryDialog(TRichTextActionsDM &module)
{
    module.SetDialogOpener(QStringLiteral("rvActionAddDictionary1"),
                           [&module](richtext::RichEditor *, QAction *action) {
                               // Without a checker there is nothing to add to, and the command
                               // opens no dialog.
                               if (!module.SpellChecker)
                                   return;
                               if (!AddDictionaryFrm)
                                   AddDictionaryFrm = new TAddDictionaryFrm(module.GetActionForm(action));
                               // Has to be set before the form is shown, because addClicked
                               // returns at once while it is null.
                               AddDictionaryFrm->TargetSpellChecker = module.SpellChecker;
                               module.ShowEditorDialog(AddDictionaryFrm, action);
                               // Relies on ShowEditorDialog returning only when the dialog is
                               // finished. Deleting the form here means that the next call starts
                               // with empty boxes and a freshly selected language.
                               delete AddDictionaryFrm;
                               AddDictionaryFrm = nullptr;
                           });
}
