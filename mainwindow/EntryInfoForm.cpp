/*
 * Shows one record's details in a modal window: type, title, who created, changed and deleted it,
 * and which users may see it. ShowEntryInfo reads the record first, then takes the open window
 * from the global EntryInfoFrm or makes one, fills the labels and the list, and runs it. The
 * constructor ends with ApplyLanguage, which also stores the words that ShowEntryInfo later picks
 * between, so a window has to be built before it can be filled. The global pointer is set by the
 * constructor and cleared by the destructor.
 */
#include "mainwindow/EntryInfoForm.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "records/RecordMessages.h"
#include "records/EntryInfo.h"
#include "shell/ColorScheme.h"
#include "shell/DialogForms.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

TEntryInfoFrm *EntryInfoFrm = nullptr;

namespace {

QLabel *label(QWidget *parent, const char *name)
{
    auto *widget = new QLabel(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The key is passed twice, as the key and as the third argument, just as the direct
// GetLanguageString calls below repeat their English wording.
QString caption(const char *section, const char *key)
{
    return AddColon(GetLanguageString(QLatin1String(section), QLatin1String(key), QLatin1String(key)));
}

// Tells apart two kinds of missing name: no value gives an empty label, while an empty string
// gives the "User deleted" text. Other names go through ShownTitle.
QString userText(const std::optional<QString> &name, const QString &userDeleted)
{
    if (!name)
        return {};
    return name->isEmpty() ? userDeleted : ShownTitle(*name);
}

} // namespace

TEntryInfoFrm::TEntryInfoFrm(QWidget *parent)
    : TDialogForm(parent, 36, true)
    , infoImage(label(this, "Image4"))
    , typeCaptionLabel(label(this, "cxLabel1"))
    , titleCaptionLabel(label(this, "cxLabel2"))
    , createdCaptionLabel(label(this, "cxLabel3"))
    , createdByCaptionLabel(label(this, "cxLabel4"))
    , modifiedCaptionLabel(label(this, "cxLabel5"))
    , modifiedByCaptionLabel(label(this, "cxLabel6"))
    , deletedCaptionLabel(label(this, "cxLabel8"))
    , deletedByCaptionLabel(label(this, "cxLabel9"))
    , typeLabel(label(this, "cxLabel10"))
    , titleLabel(label(this, "cxLabel11"))
    , createdLabel(label(this, "cxLabel12"))
    , createdByLabel(label(this, "cxLabel13"))
    , modifiedLabel(label(this, "cxLabel14"))
    , modifiedByLabel(label(this, "cxLabel15"))
    , deletedLabel(label(this, "cxLabel16"))
    , deletedByLabel(label(this, "cxLabel17"))
    , upperBevel(DialogBevel(this, "dxBevel1"))
    , usersCaptionLabel(label(this, "cxLabel7"))
    , usersListView(Named(new QListWidget(this), "cxListView1"))
    , lowerBevel(DialogBevel(this, "dxBevel2"))
    , okButton(Named(new QPushButton(this), "cxButton1"))
{
    // Set before the colour registration below, whose callbacks find the window through this
    // pointer.
    EntryInfoFrm = this;
    setObjectName(QStringLiteral("EntryInfoFrm"));
    // QDialog::exec deletes a dialog with this attribute once its loop ends, so each closed window
    // is gone and the next call builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    usersListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    usersListView->setSelectionMode(QAbstractItemView::SingleSelection);
    usersListView->setFixedHeight(110);
    okButton->setDefault(true);
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    infoImage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    infoImage->setFixedSize(32, 32);
    for (QLabel *value : {typeLabel, titleLabel, createdLabel, createdByLabel, modifiedLabel, modifiedByLabel,
                          deletedLabel, deletedByLabel}) {
        // Titles and user names are free text; without this a title such as <b>x</b> would be
        // taken for rich text and lose its tags.
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setMinimumWidth(220);
    }

    auto *grid = new QGridLayout(this);
    grid->addWidget(infoImage, 0, 0, 2, 1, Qt::AlignTop);
    // The order here is the order on screen and fills grid rows 0 to 7. The widgets below use
    // fixed rows from 8 on, so another pair means shifting those numbers.
    const QList<QPair<QLabel *, QLabel *>> rows
        = {{typeCaptionLabel, typeLabel},         {titleCaptionLabel, titleLabel},
           {createdCaptionLabel, createdLabel},   {createdByCaptionLabel, createdByLabel},
           {modifiedCaptionLabel, modifiedLabel}, {modifiedByCaptionLabel, modifiedByLabel},
           {deletedCaptionLabel, deletedLabel},   {deletedByCaptionLabel, deletedByLabel}};
    for (int row = 0; row < rows.size(); ++row) {
        grid->addWidget(rows.at(row).first, row, 1);
        grid->addWidget(rows.at(row).second, row, 2);
    }
    grid->addWidget(upperBevel, 8, 0, 1, 3);
    grid->addWidget(usersCaptionLabel, 9, 0, 1, 3);
    grid->addWidget(usersListView, 10, 0, 1, 3);
    grid->addWidget(lowerBevel, 11, 0, 1, 3);
    grid->addLayout(DialogButtonRow({okButton}), 12, 0, 1, 3);
    // Ties the window to its size hint, so it shrinks when ShowEntryInfo hides the Deleted rows,
    // and the user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(okButton, &QPushButton::clicked, this, [this] { done(mrOk); });
    RegisterFormColor(
        QStringLiteral("TEntryInfoFrm"), [] { return static_cast<QWidget *>(EntryInfoFrm); },
        [] { EntryInfoFrm->ApplyFormColor(); });
    ApplyFormColor();
    ApplyLanguage();
}

TEntryInfoFrm::~TEntryInfoFrm()
{
    // Another window may have taken over the pointer by now, and it must stay reachable.
    if (EntryInfoFrm == this)
        EntryInfoFrm = nullptr;
}

// Renews the captions and the stored words only. Value labels and list rows already filled keep
// their text until ShowEntryInfo fills them again.
void TEntryInfoFrm::ApplyLanguage()
{
    setWindowTitle(
        GetLanguageString(QStringLiteral("Toolbars"), QStringLiteral("Information"), QStringLiteral("Information")));
    typeCaptionLabel->setText(caption("Paragraph", "Type"));
    titleCaptionLabel->setText(caption("Toolbars", "Title"));
    createdCaptionLabel->setText(caption("Common", "Created"));
    createdByCaptionLabel->setText(caption("Users", "Created by"));
    modifiedCaptionLabel->setText(caption("Common", "Modified"));
    modifiedByCaptionLabel->setText(caption("Users", "Modified by"));
    deletedCaptionLabel->setText(caption("Common", "Deleted"));
    deletedByCaptionLabel->setText(caption("Users", "Deleted by"));
    usersCaptionLabel->setText(caption("Users", "Available for users"));
    okButton->setText(GetLanguageString(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
    FolderText = GetLanguageString(QStringLiteral("Hyperlinks"), QStringLiteral("Folder"), QStringLiteral("Folder"));
    EntryText
        = GetLanguageString(QStringLiteral("Common"), QStringLiteral("Diary entry"), QStringLiteral("Diary entry"));
    AllUsersText = GetLanguageString(QStringLiteral("Users"), QStringLiteral("All users"), QStringLiteral("All users"));
    UserDeletedText
        = GetLanguageString(QStringLiteral("Users"), QStringLiteral("User deleted"), QStringLiteral("User deleted"));
}

void TEntryInfoFrm::showEvent(QShowEvent *event)
{
    vcl::MessageShowing = true;
    QDialog::showEvent(event);
}

void ShowEntryInfo(const QString &id)
{
    if (id.isEmpty() || id == QLatin1String("0") || id == QLatin1String("-1"))
        return;
    // Read before any window is made, so a missing record ends in the message alone.
    const std::optional<TEntryInfo> info = ReadEntryInfo(id);
    if (!info) {
        vcl::MessageBox::show(GetMessageString(RecordNotFoundKey, RecordNotFoundText), vcl::MsgIcon::Warning);
        return;
    }
    auto *dialog = EntryInfoFrm ? EntryInfoFrm : new TEntryInfoFrm;
    dialog->typeLabel->setText(info->IsFolder ? dialog->FolderText : dialog->EntryText);
    dialog->titleLabel->setText(ShownTitle(info->Title));
    dialog->createdLabel->setText(info->Created);
    // An unset CreatedBy leaves the label blank; an empty one reads "User deleted".
    dialog->createdByLabel->setText(userText(info->CreatedBy, dialog->UserDeletedText));
    dialog->modifiedLabel->setText(info->Modified);
    dialog->modifiedByLabel->setText(userText(info->ModifiedBy, dialog->UserDeletedText));
    dialog->deletedLabel->setText(info->Deleted);
    dialog->deletedByLabel->setText(userText(info->DeletedBy, dialog->UserDeletedText));
    // Outside the recycle bin the Deleted rows go and the window closes up.
    for (QLabel *row :
         {dialog->deletedCaptionLabel, dialog->deletedByCaptionLabel, dialog->deletedLabel, dialog->deletedByLabel})
        row->setVisible(info->InRecycleBin);
    // A reused window still holds the rows of the record shown before.
    dialog->usersListView->clear();
    const QIcon userIcon = dialog->style()->standardIcon(QStyle::SP_DirHomeIcon);
    // The "All users" row comes first and does not replace the names: with AllUsers set and two
    // names, one of them empty, the list reads "All users", the name, "User deleted".
    if (info->AllUsers)
        dialog->usersListView->addItem(new QListWidgetItem(userIcon, dialog->AllUsersText));
    for (const QString &name : info->Users)
        dialog->usersListView->addItem(
            new QListWidgetItem(userIcon, name.isEmpty() ? dialog->UserDeletedText : ShownTitle(name)));
    // Placed only after filling, because the text and the visible rows decide the window's size.
    PlaceDialog(dialog);
    // Blocks until the window closes; the dialog pointer must not be used after this call.
    dialog->exec();
}
