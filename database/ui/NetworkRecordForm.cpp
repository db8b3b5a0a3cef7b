#include "database/ui/NetworkRecordForm.h"

#include "platform/vcl/Application.h"
#include "shell/ColorScheme.h"
#include "shell/DialogForms.h"
#include "shell/Localization_functions.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

TNetworkRecordFrm *NetworkRecordFrm = nullptr;

namespace {

const QString MessageText
    = QStringLiteral("This record has been modified by another user. Do you want to create a new record or overwrite?");

} // namespace

TNetworkRecordFrm::TNetworkRecordFrm(QWidget *parent)
    : TDialogForm(parent, 0, true)
    , Image4(Named(new QLabel(this), "Image4"))
    , Label1(Named(new QLabel(MessageText, this), "Label1"))
    , cxRadioButton1(Named(new QRadioButton(QStringLiteral("Create a new record"), this), "cxRadioButton1"))
    , cxRadioButton2(Named(new QRadioButton(QStringLiteral("Overwrite existing record"), this), "cxRadioButton2"))
    , dxBevel1(DialogBevel(this, "dxBevel1"))
    , cxButton1(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
    , cxButton2(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2"))
{
    NetworkRecordFrm = this;
    setObjectName(QStringLiteral("NetworkRecordFrm"));
    setWindowTitle(QStringLiteral("Network"));
    Image4->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 31));
    Image4->setFixedSize(32, 31);
    Image4->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setFixedWidth(263);
    Label1->setMinimumHeight(47);
    cxRadioButton1->setChecked(true);
    cxButton1->setDefault(true);

    auto *grid = new QGridLayout(this);
    grid->addWidget(Image4, 0, 0, Qt::AlignTop);
    grid->addWidget(Label1, 0, 1);
    grid->addWidget(cxRadioButton1, 1, 1);
    grid->addWidget(cxRadioButton2, 2, 1);
    grid->addWidget(dxBevel1, 3, 0, 1, 2);
    grid->addLayout(DialogButtonRow({cxButton1, cxButton2}), 4, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(cxButton1, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    RegisterFormColor(
        QStringLiteral("TNetworkRecordFrm"), [] { return static_cast<QWidget *>(NetworkRecordFrm); },
        [] { NetworkRecordFrm->ApplyFormColor(); });
    ApplyFormColor();
    vcl::MessageShowing = true;
    SetButtonGlyph(cxButton1, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cxButton2, QStyle::SP_DialogCancelButton);
    ApplyLanguage();
}

TNetworkRecordFrm::~TNetworkRecordFrm()
{
    if (NetworkRecordFrm == this)
        NetworkRecordFrm = nullptr;
}

void TNetworkRecordFrm::ApplyLanguage()
{
    if (!LanguageFile())
        return;
    setWindowTitle(
        StoredLanguageText(QStringLiteral("Miscellaneous"), QStringLiteral("Network"), QStringLiteral("Network")));
    cxButton1->setText(StoredLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
    cxButton2->setText(
        StoredLanguageText(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")));
    Label1->setText(GetMessageString(QStringLiteral("Records message13"), MessageText));
    cxRadioButton1->setText(StoredLanguageText(QStringLiteral("Miscellaneous"), QStringLiteral("Create a new record"),
                                               QStringLiteral("Create a new record")));
    cxRadioButton2->setText(StoredLanguageText(QStringLiteral("Miscellaneous"),
                                               QStringLiteral("Overwrite existing record"),
                                               QStringLiteral("Overwrite existing record")));
}

NetworkConflictChoice AskNetworkConflict()
{
    std::unique_ptr<TNetworkRecordFrm> dialog(NetworkRecordFrm ? NetworkRecordFrm : new TNetworkRecordFrm);
    PlaceDialog(dialog.get());
    if (dialog->exec() != mrOk)
        return NetworkConflictChoice::NotSaved;
    return dialog->cxRadioButton1->isChecked() ? NetworkConflictChoice::NewRecord : NetworkConflictChoice::Overwrite;
}
