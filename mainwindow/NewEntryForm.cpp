#include "mainwindow/NewEntryForm.h"

#include "platform/vcl/Application.h"
#include "settings/OptionsForm.h"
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
    if (!QLocale().toDate(title.left(n), QLocale::ShortFormat).isValid())
        return title;
    return dateText + title.mid(n);
}

TNewEntryFrm::TNewEntryFrm(QWidget *parent)
    : QDialog(parent)
    , Label1(new QLabel(QStringLiteral("Date:")))
    , cxDateEdit1(new QDateEdit)
    , Label2(new QLabel(QStringLiteral("Title:")))
    , cxTextEdit1(new QLineEdit)
    , cxButton1(new QPushButton(QStringLiteral("OK")))
    , cxButton2(new QPushButton(QStringLiteral("Cancel")))
{
    setObjectName(QStringLiteral("NewEntryFrm"));
    setWindowTitle(QStringLiteral("New"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    cxDateEdit1->setObjectName(QStringLiteral("cxDateEdit1"));
    cxDateEdit1->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    cxDateEdit1->setCalendarPopup(true);
    cxDateEdit1->setDate(QDate::currentDate());
    cxTextEdit1->setObjectName(QStringLiteral("cxTextEdit1"));
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton1->setDefault(true);

    auto *form = new QFormLayout;
    form->addRow(Label1, cxDateEdit1);
    form->addRow(Label2, cxTextEdit1);
    cxTextEdit1->setMinimumWidth(320);
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(cxButton1, QDialogButtonBox::AcceptRole);
    buttons->addButton(cxButton2, QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(cxButton1, &QPushButton::clicked, this, &QDialog::accept);
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    connect(cxDateEdit1, &QDateEdit::dateChanged, this, &TNewEntryFrm::cxDateEdit1PropertiesChange);
    connect(cxDateEdit1->findChild<QLineEdit *>(), &QLineEdit::textEdited, this,
            &TNewEntryFrm::cxDateEdit1PropertiesChange);

    ApplyWindowColor(this);
    if (OptionsFrm && OptionsFrm->NoButtonGlyphs) {
        cxButton1->setIcon({});
        cxButton2->setIcon({});
    }
    ApplyLanguage();
}

TNewEntryFrm::~TNewEntryFrm()
{
    if (NewEntryFrm == this)
        NewEntryFrm = nullptr;
}

void TNewEntryFrm::ApplyLanguage()
{
    if (!LanguageFile())
        return;
    const QString toolbars = QStringLiteral("Toolbars");
    setWindowTitle(GetLanguageCaption(toolbars, QStringLiteral("New")));
    Label1->setText(AddColon(GetLanguageCaption(QStringLiteral("Text Editor Toolbars"), QStringLiteral("Date"))));
    Label2->setText(AddColon(GetLanguageCaption(toolbars, QStringLiteral("Title"))));
    cxButton1->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("OK")));
    cxButton2->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
}

void TNewEntryFrm::cxDateEdit1PropertiesChange()
{
    const QString text = cxDateEdit1->findChild<QLineEdit *>()->text();
    if (text.isEmpty()) {
        cxDateEdit1->setDate(QDate::currentDate());
        return;
    }
    const QString title = ReplaceTitleDatePrefix(cxTextEdit1->text(), text);
    if (title != cxTextEdit1->text())
        cxTextEdit1->setText(title);
}

void TNewEntryFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    vcl::MessageShowing = true;
    cxTextEdit1->setText(cxDateEdit1->text() + QLatin1Char(' '));
    cxTextEdit1->setFocus();
    cxTextEdit1->setCursorPosition(int(cxTextEdit1->text().size()));
}

void TNewEntryFrm::done(int result)
{
    vcl::MessageShowing = false;
    QDialog::done(result);
}

void TNewEntryFrm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp(2);
        return;
    }
    QDialog::keyPressEvent(event);
}
