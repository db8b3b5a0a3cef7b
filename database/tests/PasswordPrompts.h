#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

// Answers the password prompts that come up modally, in order: each answer is
// typed and confirmed, an empty answer cancels. Records whether each prompt
// opened with the wrong-password note and the file it named, and confirms
// message boxes.
class PasswordPrompts final : public QObject
{
    Q_OBJECT

public:
    explicit PasswordPrompts(QStringList answers);

    QStringList remaining;
    QList<bool> wrongPasswordShown;
    // The diary file each prompt named.
    QStringList promptPaths;
    QStringList boxTexts;

private:
    void poll();
    QTimer m_timer;
};
