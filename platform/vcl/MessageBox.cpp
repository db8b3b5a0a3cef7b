/*
 * Shows message boxes and turns the pressed button into a MsgResult, or answers without a window
 * when none can or should open. Both public show functions go through showBox, which stores the
 * text and then checks in turn for an ending program, a queued answer and a missing QApplication
 * before it opens a box. The queue, the last text and the count are shared by the whole process
 * without a lock, so callers must keep to one thread.
 */
#include "platform/vcl/MessageBox.h"

#include "platform/vcl/Application.h"

#include <QApplication>
#include <QList>
#include <QMessageBox>

#include <cstdio>

namespace vcl {

namespace {
QList<MsgResult> g_nextAnswers;
QString g_lastText;
// Includes calls answered from the queue or for want of a QApplication, but not those made while
// the program ends, although these still set g_lastText.
int g_shownCount = 0;

QMessageBox::StandardButtons toButtons(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
        return QMessageBox::Ok;
    case MsgButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon toIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton toButton(MsgResult answer)
{
    switch (answer) {
    case MsgResult::Ok:
        return QMessageBox::Ok;
    case MsgResult::Cancel:
        return QMessageBox::Cancel;
    case MsgResult::Yes:
        return QMessageBox::Yes;
    case MsgResult::No:
        return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

// Also gives the answer for a box that never opened: NoButton reaches the default branch, so YesNo
// yields No, and OkCancel and YesNoCancel yield Cancel.
MsgResult fromButton(int button, MsgButtons buttons)
{
    switch (button) {
    case QMessageBox::Ok:
        return MsgResult::Ok;
    case QMessageBox::Yes:
        return MsgResult::Yes;
    case QMessageBox::No:
        return MsgResult::No;
    case QMessageBox::Cancel:
        return MsgResult::Cancel;
    default:
        // Closed by the window frame or Escape.
        return buttons == MsgButtons::Ok   ? MsgResult::Ok
            : buttons == MsgButtons::YesNo ? MsgResult::No
                                           : MsgResult::Cancel;
    }
}

MsgResult showBox(const QString &text, MsgIcon icon, MsgButtons buttons, std::optional<MsgResult> defaultButton)
{
    g_lastText = text;
    // Nobody answers while the program ends: the box goes to the standard
    // error, and the answer is the one of closing it.
    if (const TApplication *app = Application(); app && app->ending()) {
        std::fprintf(stderr, "Quillora: %s\n", qPrintable(text));
        return fromButton(QMessageBox::NoButton, buttons);
    }
    ++g_shownCount;
    // Comes before the QApplication check, so queued answers also work in a program without
    // widgets. The answer is returned as queued, whether or not the box has that button.
    if (!g_nextAnswers.isEmpty())
        return g_nextAnswers.takeFirst();
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return fromButton(QMessageBox::NoButton, buttons);

    // exec() runs an event loop in which a second box can open; putting back the saved value keeps
    // the flag up for the outer box when the inner one closes.
    const bool wasShowing = MessageShowing;
    MessageShowing = true;
    QMessageBox box(toIcon(icon), QString::fromLatin1(MessageBox::Caption), text, toButtons(buttons));
    // Messages splice in outside text (link targets, file names, titles):
    // never read it as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    if (defaultButton)
        box.setDefaultButton(toButton(*defaultButton));
    const int result = box.exec();
    MessageShowing = wasShowing;
    return fromButton(result, buttons);
}
} // namespace

MsgResult MessageBox::show(const QString &text, MsgIcon icon, MsgButtons buttons)
{
    return showBox(text, icon, buttons, std::nullopt);
}

MsgResult MessageBox::showWithDefault(const QString &text, MsgIcon icon, MsgButtons buttons, MsgResult defaultButton)
{
    return showBox(text, icon, buttons, defaultButton);
}

void MessageBox::setNextAnswer(MsgResult answer)
{
    // Each queued answer serves one box, oldest first.
    g_nextAnswers.append(answer);
}

void MessageBox::clearNextAnswer()
{
    g_nextAnswers.clear();
}

QString MessageBox::lastText()
{
    return g_lastText;
}

int MessageBox::shownCount()
{
    return g_shownCount;
}

} // namespace vcl
