#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class TPopupMenuControlsFrm;
class TSecondStartReceiver;

// Takes second starts from the first moment of start-up, so a second start
// while this copy sits at a prompt (login, diary password) ends at once: the
// paths it hands over wait, in their order, until the hidden panels form
// exists and can open them.
class TStartupHandOver final : public QObject
{
public:
    explicit TStartupHandOver(QObject *parent = nullptr);
    ~TStartupHandOver() override;

    // Starts listening under the hidden panels form's caption; false when
    // another copy already listens.
    bool listen();
    [[nodiscard]] bool isReceiving() const;

    // From now on the paths go to the form's OpenDatabaseFile; those that
    // waited follow as soon as the message loop runs.
    void forwardTo(TPopupMenuControlsFrm &panels);
    [[nodiscard]] QStringList pendingPaths() const { return m_pending; }

private:
    void receivePath(const QString &path);
    void openPending();

    TSecondStartReceiver *m_receiver;
    TPopupMenuControlsFrm *m_panels = nullptr;
    QStringList m_pending;
};
