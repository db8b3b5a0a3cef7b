/*
 * Polls for the active modal window from a timer, which keeps firing in the event loop of a modal
 * dialog, and so answers prompts while the test's own call is still blocked.
 */
#include "PasswordPrompts.h"

#include "database/ui/LoginDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

PasswordPrompts::PasswordPrompts(QStringList answers)
    : remaining(std::move(answers))
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &PasswordPrompts::poll);
    m_timer.start();
}

void PasswordPrompts::poll()
{
    // A message box over a prompt (the wrong-password note) is confirmed.
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
        boxTexts.append(box->text());
        box->accept();
        return;
    }
    auto *prompt = qobject_cast<TPasswordFrm *>(QApplication::activeModalWidget());
    // The property marks a prompt as answered, so a later tick that still finds it open does not
    // use up the next answer.
    if (!prompt || !prompt->isVisible() || prompt->property("answered").toBool())
        return;
    prompt->setProperty("answered", true);
    wrongPasswordShown.append(prompt->wrongPassword);
    promptPaths.append(prompt->databasePathLabel->toolTip());
    // Once the answers run out, further prompts are cancelled, so a test does not hang on an
    // unexpected one.
    const QString answer = remaining.isEmpty() ? QString() : remaining.takeFirst();
    if (answer.isEmpty()) {
        prompt->cancelPrompt();
        return;
    }
    prompt->passwordTextEdit->setText(answer);
    prompt->acceptPassword();
}
