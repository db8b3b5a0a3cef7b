/*
 * Asks for a day and passes it to the GoToDate callback. The constructor builds, colours and
 * captions the controls and publishes the dialog in GoToDateFrm until it is destroyed. OK goes
 * through cxButton1Click to accept and Cancel goes to reject; both end in done, which gives back
 * the MessageShowing flag that showEvent may have taken. An emptied date box counts as today.
 */
#include "mainwindow/GoToDateForm.h"

#include "platform/vcl/Application.h"
#include "settings/OptionsForm.h"
#include "shell/DialogForms.h"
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
    , dateCaptionLabel(Named(new QLabel(QStringLiteral("Date:"), this), "Label1"))
    , dateEdit(Named(new QDateEdit(QDate::currentDate(), this), "cxDateEdit1"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2"))
{
    GoToDateFrm = this;
    setObjectName(QStringLiteral("GoToDateFrm"));
    // The dialog deletes itself once closed, so it must be created with new, and nothing may use a
    // kept pointer to it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Go To Date"));
    dateEdit->setCalendarPopup(true);
    dateEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    okButton->setDefault(true);
    dateCaptionLabel->setBuddy(dateEdit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dateCaptionLabel);
    layout->addWidget(dateEdit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);

    // The line edit inside the date box is watched because an emptied text is no date and would
    // not show up as a new one.
    connect(dateEdit->findChild<QLineEdit *>(), &QLineEdit::textChanged, this,
            [this] { cxDateEdit1PropertiesEditValueChanged(); });
    connect(okButton, &QPushButton::clicked, this, &TGoToDateFrm::cxButton1Click);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    ApplyFormColor();
    if (!(OptionsFrm && OptionsFrm->NoButtonGlyphs)) {
        okButton->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
        cancelButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    }
    ApplyLanguage();
}

TGoToDateFrm::~TGoToDateFrm()
{
    // A newer dialog may have put itself here; its pointer must survive the end of this one.
    if (GoToDateFrm == this)
        GoToDateFrm = nullptr;
}

void TGoToDateFrm::ApplyFormColor()
{
    ApplyWindowColor(this);
}

void TGoToDateFrm::ApplyLanguage()
{
    // Without a language file the English captions from the constructor stay.
    if (!LanguageFile())
        return;
    setWindowTitle(GetLanguageCaption(QStringLiteral("Toolbars"), QStringLiteral("Go To Date")));
    dateCaptionLabel->setText(
        AddColon(GetLanguageCaption(QStringLiteral("Text Editor Toolbars"), QStringLiteral("Date"))));
    okButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("OK")));
    cancelButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
}

void TGoToDateFrm::cxDateEdit1PropertiesEditValueChanged()
{
    // The box puts its last valid date back while it handles the change:
    // today is set after that.
    if (dateEdit->findChild<QLineEdit *>()->text().isEmpty())
        QTimer::singleShot(0, this, [this] { dateEdit->setDate(QDate::currentDate()); });
}

void TGoToDateFrm::cxButton1Click()
{
    // Enter can press OK while the box still has the focus, so the typed text is turned into a
    // date first.
    if (dateEdit->hasFocus())
        dateEdit->interpretText();
    // The text decides here, as a date box has no empty date to return.
    const bool cleared = dateEdit->findChild<QLineEdit *>()->text().isEmpty();
    const QDate day = cleared ? QDate::currentDate() : dateEdit->date();
    if (GoToDate)
        GoToDate(day);
    accept();
}

void TGoToDateFrm::showEvent(QShowEvent *event)
{
    // If someone else already holds the flag, it stays theirs and done leaves it alone.
    if (!vcl::MessageShowing) {
        vcl::MessageShowing = true;
        SetByThisDialog = true;
    }
    QDialog::showEvent(event);
}

void TGoToDateFrm::done(int result)
{
    // The flag is released before the base class ends the dialog, so whatever runs on the result
    // finds it clear.
    if (SetByThisDialog) {
        vcl::MessageShowing = false;
        SetByThisDialog = false;
    }
    QDialog::done(result);
}
