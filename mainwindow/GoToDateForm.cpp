#include "mainwindow/GoToDateForm.h"

#include "platform/vcl/Application.h"
#include "settings/OptionsForm.h"
#include "shell/ColorScheme.h"
#include "shell/Localization_functions.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

TGoToDateFrm *GoToDateFrm = nullptr;

TGoToDateFrm::TGoToDateFrm(QWidget *parent)
    : QDialog(parent)
    , Label1(new QLabel(QStringLiteral("Date:"), this))
    , cxDateEdit1(new QDateEdit(QDate::currentDate(), this))
    , cxButton1(new QPushButton(QStringLiteral("OK"), this))
    , cxButton2(new QPushButton(QStringLiteral("Cancel"), this))
{
    GoToDateFrm = this;
    setObjectName(QStringLiteral("GoToDateFrm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Go To Date"));
    Label1->setObjectName(QStringLiteral("Label1"));
    cxDateEdit1->setObjectName(QStringLiteral("cxDateEdit1"));
    cxDateEdit1->setCalendarPopup(true);
    cxDateEdit1->setButtonSymbols(QAbstractSpinBox::NoButtons);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setDefault(true);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    Label1->setBuddy(cxDateEdit1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(cxDateEdit1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    layout->addLayout(buttons);

    connect(cxDateEdit1->findChild<QLineEdit *>(), &QLineEdit::textChanged, this,
            [this] { cxDateEdit1PropertiesEditValueChanged(); });
    connect(cxButton1, &QPushButton::clicked, this, &TGoToDateFrm::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);

    ApplyFormColor();
    if (!(OptionsFrm && OptionsFrm->NoButtonGlyphs)) {
        cxButton1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
        cxButton2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    }
    ApplyLanguage();
}

TGoToDateFrm::~TGoToDateFrm()
{
    if (GoToDateFrm == this)
        GoToDateFrm = nullptr;
}

void TGoToDateFrm::ApplyFormColor()
{
    ApplyWindowColor(this);
}

void TGoToDateFrm::ApplyLanguage()
{
    if (!LanguageFile())
        return;
    setWindowTitle(GetLanguageCaption(QStringLiteral("Toolbars"), QStringLiteral("Go To Date")));
    Label1->setText(AddColon(GetLanguageCaption(QStringLiteral("Text Editor Toolbars"), QStringLiteral("Date"))));
    cxButton1->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("OK")));
    cxButton2->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
}

void TGoToDateFrm::cxDateEdit1PropertiesEditValueChanged()
{
    // The box puts its last valid date back while it handles the change:
    // today is set after that.
    if (cxDateEdit1->findChild<QLineEdit *>()->text().isEmpty())
        QTimer::singleShot(0, this, [this] { cxDateEdit1->setDate(QDate::currentDate()); });
}

void TGoToDateFrm::cxButton1Click()
{
    if (cxDateEdit1->hasFocus())
        cxDateEdit1->interpretText();
    const bool cleared = cxDateEdit1->findChild<QLineEdit *>()->text().isEmpty();
    const QDate day = cleared ? QDate::currentDate() : cxDateEdit1->date();
    if (GoToDate)
        GoToDate(day);
    accept();
}

void TGoToDateFrm::showEvent(QShowEvent *event)
{
    if (!vcl::MessageShowing) {
        vcl::MessageShowing = true;
        SetByThisDialog = true;
    }
    QDialog::showEvent(event);
}

void TGoToDateFrm::done(int result)
{
    if (SetByThisDialog) {
        vcl::MessageShowing = false;
        SetByThisDialog = false;
    }
    QDialog::done(result);
}
