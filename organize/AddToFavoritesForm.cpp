/*
 * Runs a dialog that saves a titled link into a chosen favourites folder. Showing it refills the
 * two boxes from the diary's open or focused record and fills the folder tree. The change handlers
 * of the boxes share LastTitle and LastLink, and comparing these decides whether the Text box
 * still mirrors the Link box. The link-kind menu writes into the Link box, so its values pass
 * through the same handler as typed ones. OK checks the link, supplies a missing title, stores the
 * favourite, rebuilds the favourites menu and closes.
 */
#include "organize/AddToFavoritesForm.h"

#include "database/DatabaseMessages.h"
#include "database/Databases.h"
#include "editor/DatabaseEntryLinkForm.h"
#include "editor/EditorDialogs.h"
#include "editor/HyperlinkForm.h"
#include "organize/Favorites.h"
#include "organize/OrganizeFavoritesForm.h"
#include "records/DiaryTree.h"
#include "records/DiaryTreeNode.h"
#include "records/DiaryView.h"
#include "shell/ColorScheme.h"
#include "shell/Localization_functions.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

// Set by the constructor and cleared by the destructor, so it is null while no dialog exists.
TAddToFavoritesFrm *AddToFavoritesFrm = nullptr;

namespace {

// Joined with the decimal record ID to form a link to a diary entry: ID 12 gives this prefix
// followed by 12.
const QString EntryLinkPrefix = QStringLiteral("ZedovAR-");
const QString ExplanationText = QStringLiteral("Using this dialog box  you can create a hyperlink to a file, folder, "
                                               "URL, E-mail address or any entry in the program database.");
const QString InvalidLinkKey = QStringLiteral("Hyperlink message1");
const QString InvalidLinkText = QStringLiteral("The 'Link' value is not valid.");

// The text an untitled entry shows: its date, with the time when it has one.
QString dateText(const QDateTime &date)
{
    const QLocale locale;
    // A time of exactly midnight counts as no time, so an entry stamped 00:00 shows its date
    // alone.
    if (date.time() == QTime(0, 0))
        return locale.toString(date.date(), QLocale::ShortFormat);
    return locale.toString(date, QLocale::ShortFormat);
}

} // namespace

// The widgets are children of the dialog, so Qt frees them with it. The link-kind actions have no
// initializer here and stay unset until the loop in the body fills them; ApplyLanguage
// dereferences them and must therefore run after it.
TAddToFavoritesFrm::TAddToFavoritesFrm(QWidget *parent)
    : TDialogForm(parent, 31, false)
    , explanationLabel(Named(new QLabel(ExplanationText, this), "Label1"))
    , textLabel(Named(new QLabel(QStringLiteral("Text:"), this), "Label2"))
    , titleTextEdit(Named(new QLineEdit(this), "cxTextEdit1"))
    , linkLabel(Named(new QLabel(QStringLiteral("Link:"), this), "Label3"))
    , linkButtonEdit(Named(new QLineEdit(this), "cxButtonEdit1"))
    , addToLabel(Named(new QLabel(QStringLiteral("Add to:"), this), "Label4"))
    , favoritesTree(Named(new TFavoritesTree(this), "dxTreeFavorites"))
    , newFolderButton(Named(new QPushButton(QStringLiteral("New Folder"), this), "cxButton3"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2"))
    , hyperlinkPopupMenu(Named(new QMenu(this), "dxBarPopupMenuHyperlink"))
    , hyperlinkRibbonPopupMenu(Named(new QMenu(this), "dxRibbonPopupMenuHyperlink"))
{
    AddToFavoritesFrm = this;
    setObjectName(QStringLiteral("AddToFavoritesFrm"));
    setWindowTitle(QStringLiteral("Add to Favorites"));
    explanationLabel->setWordWrap(true);
    linkKindButton
        = linkButtonEdit->addAction(style()->standardIcon(QStyle::SP_FileLinkIcon), QLineEdit::LeadingPosition);
    linkKindButton->setObjectName(QStringLiteral("cxButtonEdit1Button"));
    // Neither button is the default one: Enter in a box does not close the dialog.
    okButton->setAutoDefault(false);
    cancelButton->setAutoDefault(false);
    newFolderButton->setAutoDefault(false);
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);
    favoritesTree->setMinimumHeight(180);

    // One row per link kind. `member` is the address of the field that receives the action, which
    // lets a single loop create, connect and store them.
    const struct
    {
        QAction **member;
        const char *name;
        const char *caption;
        void (TAddToFavoritesFrm::*click)();
    } kinds[] = {
        {&webAddressLinkButton, "dxBarButtonWebAddressLink", "Web Address", &TAddToFavoritesFrm::webAddressLinkClick},
        {&emailAddressLinkButton, "dxBarButtonEmailAddressLink", "E-mail Address",
         &TAddToFavoritesFrm::emailAddressLinkClick},
        {&fileLinkButton, "dxBarButtonFileLink", "File...", &TAddToFavoritesFrm::fileLinkClick},
        {&folderLinkButton, "dxBarButtonFolderLink", "Folder...", &TAddToFavoritesFrm::folderLinkClick},
        {&databaseEntryLinkButton, "dxBarButtonDatabaseEntryLink", "Database Entry...",
         &TAddToFavoritesFrm::databaseEntryLinkClick},
    };
    for (const auto &kind : kinds) {
        auto *item = new QAction(QLatin1String(kind.caption), this);
        item->setObjectName(QLatin1String(kind.name));
        connect(item, &QAction::triggered, this, kind.click);
        // Both menus share the same action objects, so one setText in ApplyLanguage changes the
        // caption in either menu.
        hyperlinkPopupMenu->addAction(item);
        hyperlinkRibbonPopupMenu->addAction(item);
        *kind.member = item;
    }

    auto *grid = new QGridLayout(this);
    grid->addWidget(explanationLabel, 0, 0, 1, 2);
    grid->addWidget(textLabel, 1, 0);
    grid->addWidget(titleTextEdit, 1, 1);
    grid->addWidget(linkLabel, 2, 0);
    grid->addWidget(linkButtonEdit, 2, 1);
    grid->addWidget(addToLabel, 3, 0, 1, 2);
    grid->addWidget(favoritesTree, 4, 0, 1, 2);
    auto *row = DialogButtonRow({okButton, cancelButton});
    // New Folder goes in front of the row, and the stretch inserted behind it at index 1 keeps it
    // apart from OK and Cancel.
    row->insertWidget(0, newFolderButton);
    row->insertStretch(1, 1);
    grid->addLayout(row, 5, 0, 1, 2);
    resize(420, 440);

    connect(titleTextEdit, &QLineEdit::textChanged, this, &TAddToFavoritesFrm::titleTextChanged);
    connect(linkButtonEdit, &QLineEdit::textChanged, this, &TAddToFavoritesFrm::linkTextChanged);
    connect(linkKindButton, &QAction::triggered, this, &TAddToFavoritesFrm::linkButtonClick);
    connect(newFolderButton, &QPushButton::clicked, this, &TAddToFavoritesFrm::newFolderClick);
    connect(okButton, &QPushButton::clicked, this, &TAddToFavoritesFrm::okClick);
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // The callbacks capture nothing and look up the global when they run, so the first yields null
    // once the dialog is gone. The second dereferences it and may run only while it is set.
    RegisterFormColor(
        QStringLiteral("TAddToFavoritesFrm"), [] { return static_cast<QWidget *>(AddToFavoritesFrm); },
        [] { AddToFavoritesFrm->ApplyFormColor(); });

    ApplyFormColor();
    ApplyLanguage();
}

TAddToFavoritesFrm::~TAddToFavoritesFrm()
{
    // If a second dialog was created before this one is destroyed, the global already points to
    // the newer one and must keep doing so.
    if (AddToFavoritesFrm == this)
        AddToFavoritesFrm = nullptr;
}

void TAddToFavoritesFrm::ApplyLanguage()
{
    // With no language file the English captions set by the constructor stay.
    if (!LanguageFile())
        return;
    const QString toolbars = QStringLiteral("Toolbars");
    const QString hyperlinks = QStringLiteral("Hyperlinks");
    setWindowTitle(GetLanguageCaption(toolbars, QStringLiteral("Add to Favorites")));
    okButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("OK")));
    cancelButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
    explanationLabel->setText(GetLanguageString(hyperlinks, QStringLiteral("Hyperlink text"), ExplanationText));
    // The lookup keys carry no colon or ellipsis, so the punctuation is added to the translated
    // caption afterwards.
    textLabel->setText(AddColon(GetLanguageCaption(QStringLiteral("Page Setup"), QStringLiteral("Text"))));
    linkLabel->setText(AddColon(GetLanguageCaption(hyperlinks, QStringLiteral("Link"))));
    webAddressLinkButton->setText(GetLanguageCaption(hyperlinks, QStringLiteral("Web Address")));
    emailAddressLinkButton->setText(GetLanguageCaption(hyperlinks, QStringLiteral("E-mail Address")));
    fileLinkButton->setText(AddEllipsis(GetLanguageCaption(toolbars, QStringLiteral("File"))));
    folderLinkButton->setText(AddEllipsis(GetLanguageCaption(hyperlinks, QStringLiteral("Folder"))));
    databaseEntryLinkButton->setText(AddEllipsis(GetLanguageCaption(hyperlinks, QStringLiteral("Database Entry"))));
    newFolderButton->setText(GetLanguageCaption(toolbars, QStringLiteral("New Folder")));
    addToLabel->setText(AddColon(GetLanguageCaption(hyperlinks, QStringLiteral("Add to"))));
}

void TAddToFavoritesFrm::showEvent(QShowEvent *event)
{
    FillFromRecord();
    FillFavoritesFolderTree(favoritesTree, false);
    // Taken after the prefill, because linkTextChanged leaves LastLink alone when the Text box has
    // its own title. A prefilled title "Trip" then differs from its entry link and survives later
    // link edits, while two empty boxes compare equal and the Text box follows the link.
    LastTitle = titleTextEdit->text();
    LastLink = linkButtonEdit->text();
    TDialogForm::showEvent(event);
    // After the window's first focus, which would select the whole text.
    QTimer::singleShot(0, this, [this] {
        // The dialog is the timer's context object, so Qt drops this call if the dialog is
        // destroyed first.
        titleTextEdit->setFocus();
        titleTextEdit->deselect();
        titleTextEdit->end(false);
    });
}

void TAddToFavoritesFrm::FillFromRecord()
{
    // Clearing first means that a showing without a usable record starts with both boxes empty,
    // not with the values of the last one.
    titleTextEdit->clear();
    linkButtonEdit->clear();
    if (!DiaryView || !DatabasesDM)
        return;
    // An open entry wins; the focused tree node is looked at only when this ID is empty.
    const QString entryID = DiaryView->CurrentEntryID;
    if (!entryID.isEmpty()) {
        fb::Statement query(DatabasesDM->connection.readTransaction,
                            QStringLiteral("Select Diary_Date, Title from Diary where ID = :ID"));
        query.setParam(QStringLiteral("ID"), entryID.toLongLong());
        query.open();
        if (query.next()) {
            const QString title = query.value(1).toString();
            // The title is set before the link. If no row was found the Text box is still empty at
            // that point, and linkTextChanged copies the link into it.
            titleTextEdit->setText(title.isEmpty() ? dateText(query.value(0).toDateTime()) : title);
        }
        query.close();
        linkButtonEdit->setText(EntryLinkPrefix + entryID);
        return;
    }
    const TDiaryTreeNode *node = DiaryView->dxTreeDiary->FocusedNode();
    // The root is not offered as a link target; with it or nothing focused both boxes stay empty.
    if (node && node != DiaryView->dxTreeDiary->Root()) {
        titleTextEdit->setText(node->Caption);
        linkButtonEdit->setText(EntryLinkPrefix + QString::number(node->Data.ID));
    }
}

void TAddToFavoritesFrm::titleTextChanged()
{
    // Runs for text set by code as well as typed text. That is how LastTitle becomes equal to
    // LastLink after linkTextChanged has copied a link.
    LastTitle = titleTextEdit->text();
}

void TAddToFavoritesFrm::linkTextChanged()
{
    const QString link = linkButtonEdit->text();
    // Equal values mean the Text box still holds the last copied link. Typing "a" then "ab" as the
    // link gives the titles "a" and "ab"; once the user changes the title to "Home", the values
    // differ and "abc" leaves it alone. Emptying the Text box makes it follow again at the next
    // link change.
    if (LastTitle == LastLink || titleTextEdit->text().isEmpty()) {
        LastLink = link;
        titleTextEdit->setText(link);
    }
    // An entry link is replaced only through the link kinds.
    ShowLinkBoxState(linkButtonEdit);
}

void TAddToFavoritesFrm::linkButtonClick()
{
    QMenu *menu = MainWindowClassicStyle() ? hyperlinkPopupMenu : hyperlinkRibbonPopupMenu;
    // The point (0, height) is the lower left corner of the Link box, so the menu opens directly
    // under it. popup() returns at once; the chosen action does the work later.
    menu->popup(linkButtonEdit->mapToGlobal(QPoint(0, linkButtonEdit->height())));
}

void TAddToFavoritesFrm::setLink(const QString &link)
{
    // Going through the box fires textChanged, so a picked link updates the title by the same rule
    // as a typed one.
    linkButtonEdit->setText(link);
}

void TAddToFavoritesFrm::webAddressLinkClick()
{
    setLink(QStringLiteral("http://"));
    linkButtonEdit->setFocus();
    // Puts the cursor behind the prefix without selecting it, so that typing continues the address
    // and does not replace the prefix.
    linkButtonEdit->end(false);
}

void TAddToFavoritesFrm::emailAddressLinkClick()
{
    setLink(QStringLiteral("mailto:"));
    linkButtonEdit->setFocus();
    linkButtonEdit->end(false);
}

void TAddToFavoritesFrm::focusAfterPick()
{
    // A read-only Link box has nothing to type into, so the cursor goes to the title instead.
    QLineEdit *box = linkButtonEdit->isReadOnly() ? titleTextEdit : linkButtonEdit;
    box->setFocus();
    box->end(false);
}

void TAddToFavoritesFrm::fileLinkClick()
{
    const QString file = ChooseLinkFile(this);
    // An empty result leaves the present link unchanged; the focus is still put back into a box.
    if (!file.isEmpty())
        setLink(file);
    focusAfterPick();
}

void TAddToFavoritesFrm::folderLinkClick()
{
    const QString folder = ChooseLinkFolder(this);
    if (!folder.isEmpty())
        setLink(folder);
    focusAfterPick();
}

void TAddToFavoritesFrm::databaseEntryLinkClick()
{
    ShowDatabaseEntryLinkDialog(this, [this](const QString &title, const QString &link) {
        // The title goes in before the link, so the link's change handler sees the new title. An
        // empty title lets the link be copied into the Text box.
        titleTextEdit->setText(title);
        setLink(link);
    });
}

void TAddToFavoritesFrm::newFolderClick()
{
    // With no folder selected the new one is created under the root of the favourites tree.
    QTreeWidgetItem *node = favoritesTree->currentItem() ? favoritesTree->currentItem() : FavoritesRoot(favoritesTree);
    favoritesTree->setFocus();
    AddFavoritesFolder(node, favoritesTree);
}

bool TAddToFavoritesFrm::IsValidFavoriteLink(const QString &link)
{
    // Needs no dialog state, hence static, so a link can be tested without opening the dialog.
    return IsUsableLinkTarget(link);
}

void TAddToFavoritesFrm::okClick()
{
    const QString link = linkButtonEdit->text();
    // A refused link shows a warning and leaves the dialog open with both boxes as they were.
    if (!IsValidFavoriteLink(link)) {
        ShowDatabaseMessage(InvalidLinkKey, InvalidLinkText, vcl::MsgIcon::Warning);
        return;
    }
    // Trimming serves the test only: a title of blanks is replaced by the link, while " Home " is
    // passed on with its spaces.
    if (titleTextEdit->text().trimmed().isEmpty())
        titleTextEdit->setText(link);
    const QString parent = QString::number(FavoriteId(favoritesTree->currentItem()));
    // When storing fails the dialog stays open with the input intact. The menu is rebuilt only
    // after a success, so that it is made from the new state.
    if (!AddFavoritesLink(parent, titleTextEdit->text(), link))
        return;
    RebuildFavoritesMenu();
    done(mrOk);
}
