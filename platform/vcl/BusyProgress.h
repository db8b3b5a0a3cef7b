#pragma once

// Long work of the main thread that cannot be cancelled (a save that must
// end) and keeps the windows painting: the work calls step() as it goes. At
// most every 50 ms the event loop runs what is not user input (painting,
// timers, the engine's events); input waits until the work is done. After
// ShowAfterMs a modal progress window without buttons says what is done.
// At its end the memory the work freed goes back to the system.

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

namespace vcl {

class BusyProgress final
{
public:
    static constexpr int ShowAfterMs = 400;
    static constexpr int PauseEveryMs = 50;

    BusyProgress(QString label, QWidget *parent);
    ~BusyProgress();
    BusyProgress(const BusyProgress &) = delete;
    BusyProgress &operator=(const BusyProgress &) = delete;

    // `done` of the current stage, 0 to 1; the stage is a share of the bar.
    void step(double done);
    // The next stage takes the bar from where it stands to `upTo` (0 to 1).
    void stage(double upTo);
    // Lets the loop run now, whatever the time since the last pause.
    void pause();

    [[nodiscard]] bool shown() const { return m_dialog != nullptr; }
    // The longest time the work held the loop between two pauses, in ms.
    [[nodiscard]] qint64 longestHold() const { return m_longestHold; }

private:
    QString m_label;
    QPointer<QWidget> m_parent;
    QElapsedTimer m_started;
    QElapsedTimer m_sincePause;
    double m_stageFrom = 0;
    double m_stageTo = 1;
    double m_done = 0;
    qint64 m_longestHold = 0;
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace vcl
