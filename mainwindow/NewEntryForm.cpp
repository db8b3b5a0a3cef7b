/*
 * Runs a small dialog whose title line begins with the chosen date and follows it. Showing the
 * dialog fills the title with the date, and later changes in the date box go through
 * cxDateEdit1PropertiesChange to ReplaceTitleDatePrefix, which swaps only that prefix. The
 * application-wide flag vcl::MessageShowing is raised when the dialog shows and lowered in done.
 */
#include "mainwindow/NewEntryForm.h"

#include "platform/vcl/Application.h"
#include "settings/OptionsForm.h"
#include "shell/DialogForms.h"
#include "shell/ColorScheme.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

TNewEntryFrm *NewEntryFrm = nullptr;

QString ReplaceTitleDatePrefix(const QString &title, const QString &dateText)
{
    if (dateText.isEmpty() || title.isEmpty())
        return title;
    const qsizetype n = dateText.size();
    // With the new text `3/15/24`, the title `3/14/24 Trip` gives the prefix `3/14/24`, a valid US
    // date, and becomes `3/15/24 Trip`. A title such as `Holiday plans` fails the test and is
    // returned unchanged.
    if (!QLocale().toDate(title.left(n), QLocale::ShortFormat).isValid())
        return title;
    return dateText + title.mid(n);
}

TNewEntryFrm::TNewEntryFrm(QWidget *parent)
    : QDialog(parent)
    , dateCaptionLabel(Named(new QLabel(QStringLiteral("Date:")), "Label1"))
    , dateEdit(Named(new QDateEdit, "cxDateEdit1"))
    , titleCaptionLabel(Named(new QLabel(QStringLiteral("Title:")), "Label2"))
    , titleTextEdit(Named(new QLineEdit, "cxTextEdit1"))
    , okButton(Named(new QPushButton(QStringLiteral("OK")), "cxButton1"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel")), "cxButton2"))
{
    setObjectName(QStringLiteral("NewEntryFrm"));
    setWindowTitle(QStringLiteral("New"));
    // The same short format that ReplaceTitleDatePrefix parses; with another one the prefix in the
    // title would no longer be recognised.
    dateEdit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    dateEdit->setCalendarPopup(true);
    // Set before the signals are connected, so the first date does not run the change handler.
    dateEdit->setDate(QDate::currentDate());
    okButton->setDefault(true);

    auto *form = new QFormLayout;
    form->addRow(dateCaptionLabel, dateEdit);
    form->addRow(titleCaptionLabel, titleTextEdit);
    titleTextEdit->setMinimumWidth(320);
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(okButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancelButton, QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(dateEdit, &QDateEdit::dateChanged, this, &TNewEntryFrm::cxDateEdit1PropertiesChange);
    // dateChanged reports new dates, while textEdited also reports each keystroke in the line edit
    // inside the date box.
    connect(dateEdit->findChild<QLineEdit *>(), &QLineEdit::textEdited, this,
            &TNewEntryFrm::cxDateEdit1PropertiesChange);

    ApplyWindowColor(this);
    if (OptionsFrm && OptionsFrm->NoButtonGlyphs) {
        okButton->setIcon({});
        cancelButton->setIcon({});
    }
    ApplyLanguage();
}

TNewEntryFrm::~TNewEntryFrm()
{
    // Clears the global pointer only if it refers to this dialog, so destroying one instance does
    // not lose another.
    if (NewEntryFrm == this)
        NewEntryFrm = nullptr;
}

void TNewEntryFrm::ApplyLanguage()
{
    // Without a language file the English texts from the constructor stay.
    if (!LanguageFile())
        return;
    const QString toolbars = QStringLiteral("Toolbars");
    setWindowTitle(GetLanguageCaption(toolbars, QStringLiteral("New")));
    dateCaptionLabel->setText(
        AddColon(GetLanguageCaption(QStringLiteral("Text Editor Toolbars"), QStringLiteral("Date"))));
    titleCaptionLabel->setText(AddColon(GetLanguageCaption(toolbars, QStringLiteral("Title"))));
    okButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("OK")));
    cancelButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
}

void TNewEntryFrm::cxDateEdit1PropertiesChange()
{
    const QString text = dateEdit->findChild<QLineEdit *>()->text();
    if (text.isEmpty()) {
        // An emptied box falls back to today. If that changes the date, dateChanged runs this
        // handler again, with text this time.
        dateEdit->setDate(QDate::currentDate());
        return;
    }
    const QString title = ReplaceTitleDatePrefix(titleTextEdit->text(), text);
    // setText moves the cursor to the end and drops the undo history, so it is called only for a
    // real change.
    if (title != titleTextEdit->text())
        titleTextEdit->setText(title);
}

void TNewEntryFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    vcl::MessageShowing = true;
    // Each showing starts the title anew, replacing earlier text. The cursor goes behind the
    // space, so typing continues after the date.
    titleTextEdit->setText(dateEdit->text() + QLatin1Char(' '));
    titleTextEdit->setFocus();
    titleTextEdit->setCursorPosition(int(titleTextEdit->text().size()));
}

void TNewEntryFrm::done(int result)
{
    // OK, Cancel and Escape all end in done, so the flag is lowered on each path. It drops before
    // the base class hides the dialog and emits its signals.
    vcl::MessageShowing = false;
    QDialog::done(result);
}

void TNewEntryFrm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp(2);
        return;
    }
    // Other keys must reach QDialog, which handles Enter and Escape.
    QDialog::keyPressEvent(event);
}
