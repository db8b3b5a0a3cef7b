/*
 * Places dialogs, builds their common parts and gives them a shared base class. TDialogForm
 * colours the window, turns F1 into help when a topic is set, and passes every result through
 * done(), where a plain rejection becomes mrCancel.
 */
#include "shell/DialogForms.h"

#include "platform/vcl/Application.h"
#include "settings/OptionsForm.h"
#include "shell/ColorScheme.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>

void PlaceDialog(QWidget *dialog, QWidget *over)
{
    if (!dialog)
        return;
    if (!over && vcl::Application())
        over = vcl::Application()->mainWindow();
    // Sized first, because the centring below needs the final frame size.
    dialog->adjustSize();
    const QSize size = dialog->frameGeometry().size();
    QRect area;
    if (over && over->isVisible()) {
        area = over->frameGeometry();
    } else {
        const QScreen *screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
        if (screen)
            area = screen->availableGeometry();
    }
    if (!area.isValid())
        return;
    // Over a window at left 100 and 1000 wide, a dialog 400 wide goes to 100 + 300 = 400. A dialog
    // wider than the window sticks out equally on both sides.
    dialog->move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}

void SetButtonGlyph(QAbstractButton *button, QStyle::StandardPixmap picture)
{
    if (!button)
        return;
    if (OptionsFrm && OptionsFrm->NoButtonGlyphs)
        button->setIcon(QIcon());
    else
        button->setIcon(button->style()->standardIcon(picture));
}

QString StoredLanguageText(const QString &section, const QString &key, const QString &english)
{
    const LanguageStrings *file = LanguageFile();
    return file ? file->value(section, key, english) : english;
}

QWidget *DialogBevel(QWidget *parent, const char *name)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QHBoxLayout *DialogButtonRow(std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton *button : buttons)
        row->addWidget(button);
    return row;
}

TDialogForm::TDialogForm(QWidget *parent, int helpTopic, bool ownsMessageShowing)
    : QDialog(parent)
    , m_helpTopic(helpTopic)
    , m_ownsMessageShowing(ownsMessageShowing)
{}

void TDialogForm::ApplyFormColor()
{
    ApplyWindowColor(this);
}

void TDialogForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1 && HelpTopic() > 0) {
        ShowHelp(HelpTopic());
        return;
    }
    QDialog::keyPressEvent(event);
}

void TDialogForm::done(int result)
{
    // Cleared before the base call, so that code run by the dialog's finished signal already sees
    // the flag down.
    if (m_ownsMessageShowing)
        vcl::MessageShowing = false;
    QDialog::done(result == QDialog::Rejected ? mrCancel : result);
}
