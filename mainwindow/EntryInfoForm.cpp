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

QString caption(const char *section, const char *key)
{
    return AddColon(GetLanguageString(QLatin1String(section), QLatin1String(key), QLatin1String(key)));
}

QString userText(const std::optional<QString> &name, const QString &userDeleted)
{
    if (!name)
        return {};
    return name->isEmpty() ? userDeleted : *name;
}

} // namespace

TEntryInfoFrm::TEntryInfoFrm(QWidget *parent)
    : TDialogForm(parent, 36, true)
    , Image4(label(this, "Image4"))
    , cxLabel1(label(this, "cxLabel1"))
    , cxLabel2(label(this, "cxLabel2"))
    , cxLabel3(label(this, "cxLabel3"))
    , cxLabel4(label(this, "cxLabel4"))
    , cxLabel5(label(this, "cxLabel5"))
    , cxLabel6(label(this, "cxLabel6"))
    , cxLabel8(label(this, "cxLabel8"))
    , cxLabel9(label(this, "cxLabel9"))
    , cxLabel10(label(this, "cxLabel10"))
    , cxLabel11(label(this, "cxLabel11"))
    , cxLabel12(label(this, "cxLabel12"))
    , cxLabel13(label(this, "cxLabel13"))
    , cxLabel14(label(this, "cxLabel14"))
    , cxLabel15(label(this, "cxLabel15"))
    , cxLabel16(label(this, "cxLabel16"))
    , cxLabel17(label(this, "cxLabel17"))
    , dxBevel1(DialogBevel(this, "dxBevel1"))
    , cxLabel7(label(this, "cxLabel7"))
    , cxListView1(new QListWidget(this))
    , dxBevel2(DialogBevel(this, "dxBevel2"))
    , cxButton1(new QPushButton(this))
{
    EntryInfoFrm = this;
    setObjectName(QStringLiteral("EntryInfoFrm"));
    setAttribute(Qt::WA_DeleteOnClose);
    cxListView1->setObjectName(QStringLiteral("cxListView1"));
    cxListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxListView1->setFixedHeight(110);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setDefault(true);
    SetButtonGlyph(cxButton1, QStyle::SP_DialogOkButton);
    Image4->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    Image4->setFixedSize(32, 32);
    for (QLabel *value : {cxLabel10, cxLabel11, cxLabel12, cxLabel13, cxLabel14, cxLabel15, cxLabel16, cxLabel17}) {
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setMinimumWidth(220);
    }

    auto *grid = new QGridLayout(this);
    grid->addWidget(Image4, 0, 0, 2, 1, Qt::AlignTop);
    const QList<QPair<QLabel *, QLabel *>> rows
        = {{cxLabel1, cxLabel10}, {cxLabel2, cxLabel11}, {cxLabel3, cxLabel12}, {cxLabel4, cxLabel13},
           {cxLabel5, cxLabel14}, {cxLabel6, cxLabel15}, {cxLabel8, cxLabel16}, {cxLabel9, cxLabel17}};
    for (int row = 0; row < rows.size(); ++row) {
        grid->addWidget(rows.at(row).first, row, 1);
        grid->addWidget(rows.at(row).second, row, 2);
    }
    grid->addWidget(dxBevel1, 8, 0, 1, 3);
    grid->addWidget(cxLabel7, 9, 0, 1, 3);
    grid->addWidget(cxListView1, 10, 0, 1, 3);
    grid->addWidget(dxBevel2, 11, 0, 1, 3);
    grid->addLayout(DialogButtonRow({cxButton1}), 12, 0, 1, 3);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(cxButton1, &QPushButton::clicked, this, [this] { done(mrOk); });
    RegisterFormColor(
        QStringLiteral("TEntryInfoFrm"), [] { return static_cast<QWidget *>(EntryInfoFrm); },
        [] { EntryInfoFrm->ApplyFormColor(); });
    ApplyFormColor();
    ApplyLanguage();
}

TEntryInfoFrm::~TEntryInfoFrm()
{
    if (EntryInfoFrm == this)
        EntryInfoFrm = nullptr;
}

void TEntryInfoFrm::ApplyLanguage()
{
    setWindowTitle(
        GetLanguageString(QStringLiteral("Toolbars"), QStringLiteral("Information"), QStringLiteral("Information")));
    cxLabel1->setText(caption("Paragraph", "Type"));
    cxLabel2->setText(caption("Toolbars", "Title"));
    cxLabel3->setText(caption("Common", "Created"));
    cxLabel4->setText(caption("Users", "Created by"));
    cxLabel5->setText(caption("Common", "Modified"));
    cxLabel6->setText(caption("Users", "Modified by"));
    cxLabel8->setText(caption("Common", "Deleted"));
    cxLabel9->setText(caption("Users", "Deleted by"));
    cxLabel7->setText(caption("Users", "Available for users"));
    cxButton1->setText(GetLanguageString(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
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
    const std::optional<TEntryInfo> info = ReadEntryInfo(id);
    if (!info) {
        vcl::MessageBox::show(GetMessageString(RecordNotFoundKey, RecordNotFoundText), vcl::MsgIcon::Warning);
        return;
    }
    auto *dialog = EntryInfoFrm ? EntryInfoFrm : new TEntryInfoFrm;
    dialog->cxLabel10->setText(info->IsFolder ? dialog->FolderText : dialog->EntryText);
    dialog->cxLabel11->setText(info->Title);
    dialog->cxLabel12->setText(info->Created);
    dialog->cxLabel13->setText(userText(info->CreatedBy, dialog->UserDeletedText));
    dialog->cxLabel14->setText(info->Modified);
    dialog->cxLabel15->setText(userText(info->ModifiedBy, dialog->UserDeletedText));
    dialog->cxLabel16->setText(info->Deleted);
    dialog->cxLabel17->setText(userText(info->DeletedBy, dialog->UserDeletedText));
    // Outside the recycle bin the Deleted rows go and the window closes up.
    for (QLabel *row : {dialog->cxLabel8, dialog->cxLabel9, dialog->cxLabel16, dialog->cxLabel17})
        row->setVisible(info->InRecycleBin);
    dialog->cxListView1->clear();
    const QIcon userIcon = dialog->style()->standardIcon(QStyle::SP_DirHomeIcon);
    if (info->AllUsers)
        dialog->cxListView1->addItem(new QListWidgetItem(userIcon, dialog->AllUsersText));
    for (const QString &name : info->Users)
        dialog->cxListView1->addItem(new QListWidgetItem(userIcon, name.isEmpty() ? dialog->UserDeletedText : name));
    PlaceDialog(dialog);
    dialog->exec();
}
