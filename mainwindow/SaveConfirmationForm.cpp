#include "mainwindow/SaveConfirmationForm.h"

#include "platform/vcl/Application.h"
#include "settings/ProgramOptions.h"
#include "settings/Registry_functions.h"
#include "settings/SmallGroups.h"
#include "shell/ColorScheme.h"
#include "shell/DialogForms.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

TSaveConfirmationFrm *SaveConfirmationFrm = nullptr;

TSaveConfirmationFrm::TSaveConfirmationFrm(QWidget *parent)
    : TDialogForm(parent, 2, true)
    , Image4(Named(new QLabel(this), "Image4"))
    , Label1(Named(new QLabel(this), "Label1"))
    , dxBevel1(DialogBevel(this, "dxBevel1"))
    , cxButton1(Named(new QPushButton(this), "cxButton1"))
    , cxButton3(Named(new QPushButton(this), "cxButton3"))
    , cxButton2(Named(new QPushButton(this), "cxButton2"))
    , dxBevel2(DialogBevel(this, "dxBevel2"))
    , cxCheckBox1(Named(new QCheckBox(this), "cxCheckBox1"))
{
    SaveConfirmationFrm = this;
    setObjectName(QStringLiteral("SaveConfirmationFrm"));
    setAttribute(Qt::WA_DeleteOnClose);
    Image4->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    Image4->setFixedSize(32, 32);
    Label1->setWordWrap(true);
    Label1->setMinimumWidth(260);
    cxButton1->setDefault(true);
    SetButtonGlyph(cxButton1, QStyle::SP_DialogYesButton);
    SetButtonGlyph(cxButton3, QStyle::SP_DialogNoButton);
    SetButtonGlyph(cxButton2, QStyle::SP_DialogCancelButton);

    auto *grid = new QGridLayout(this);
    grid->addWidget(Image4, 0, 0, Qt::AlignTop);
    grid->addWidget(Label1, 0, 1);
    grid->addWidget(dxBevel1, 1, 0, 1, 2);
    grid->addLayout(DialogButtonRow({cxButton1, cxButton3, cxButton2}), 2, 0, 1, 2);
    grid->addWidget(dxBevel2, 3, 0, 1, 2);
    grid->addWidget(cxCheckBox1, 4, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(cxButton1, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(cxButton3, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    RegisterFormColor(
        QStringLiteral("TSaveConfirmationFrm"), [] { return static_cast<QWidget *>(SaveConfirmationFrm); },
        [] { SaveConfirmationFrm->ApplyFormColor(); });
    ApplyFormColor();
    vcl::MessageShowing = true;
    ApplyLanguage();
}

TSaveConfirmationFrm::~TSaveConfirmationFrm()
{
    if (SaveConfirmationFrm == this)
        SaveConfirmationFrm = nullptr;
}

void TSaveConfirmationFrm::ApplyLanguage()
{
    setWindowTitle(GetLanguageString(QStringLiteral("Miscellaneous"), QStringLiteral("Confirmation"),
                                     QStringLiteral("Confirmation")));
    Label1->setText(
        GetMessageString(QStringLiteral("Records message9"), QStringLiteral("The record was modified. Save changes?")));
    cxButton1->setText(GetLanguageString(QStringLiteral("Buttons"), QStringLiteral("Yes"), QStringLiteral("Yes")));
    cxButton3->setText(GetLanguageString(QStringLiteral("Buttons"), QStringLiteral("No"), QStringLiteral("No")));
    cxButton2->setText(
        GetLanguageString(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")));
    cxCheckBox1->setText(GetLanguageString(QStringLiteral("Backup and Restore"),
                                           QStringLiteral("Don't show this message again"),
                                           QStringLiteral("Don't show this message again")));
}

void TSaveConfirmationFrm::done(int result)
{
    // The tick counts whatever button closed the dialog.
    if (cxCheckBox1->isChecked() && settings::OptionsHeld()) {
        settings::Options().saveConfirmation = false;
        SaveSaveConfirmation(SettingsInRegistry());
    }
    TDialogForm::done(result);
}

int AskSaveConfirmation()
{
    if (!SaveConfirmationFrm)
        new TSaveConfirmationFrm;
    PlaceDialog(SaveConfirmationFrm);
    return SaveConfirmationFrm->exec();
}
