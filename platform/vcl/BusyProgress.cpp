#include "platform/vcl/BusyProgress.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QWidget>

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace vcl {

namespace {

constexpr int BarSteps = 1000;

} // namespace

BusyProgress::BusyProgress(QString label, QWidget *parent)
    : m_label(std::move(label))
    , m_parent(parent)
{
    m_started.start();
    m_sincePause.start();
#ifdef __GLIBC__
    // What earlier work freed goes back to the system first: the pool's
    // threads that take part cannot use it, and it would add to the peak.
    malloc_trim(0);
#endif
}

BusyProgress::~BusyProgress()
{
    if (m_dialog)
        QGuiApplication::restoreOverrideCursor();
#ifdef __GLIBC__
    // Long work leaves much freed memory behind, some of it in the arenas
    // of the pool's threads: it goes back to the system now, so that it
    // does not add to what the next long step takes.
    malloc_trim(0);
#endif
}

void BusyProgress::stage(double upTo)
{
    m_stageFrom = std::max(m_stageFrom, m_done);
    m_stageTo = std::clamp(upTo, m_stageFrom, 1.0);
}

void BusyProgress::step(double done)
{
    m_done = m_stageFrom + std::clamp(done, 0.0, 1.0) * (m_stageTo - m_stageFrom);
    if (m_sincePause.elapsed() >= PauseEveryMs)
        pause();
}

void BusyProgress::pause()
{
    m_longestHold = std::max(m_longestHold, m_sincePause.elapsed());
    if (!m_dialog && m_started.elapsed() >= ShowAfterMs) {
        m_dialog = std::make_unique<QProgressDialog>(m_label, QString(), 0, BarSteps, m_parent);
        m_dialog->setObjectName(QStringLiteral("BusyProgressDialog"));
        if (m_parent)
            m_dialog->setWindowTitle(m_parent->window()->windowTitle());
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setCancelButton(nullptr);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumDuration(0);
        m_dialog->show();
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    }
    if (m_dialog)
        m_dialog->setValue(int(m_done * BarSteps));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_sincePause.restart();
}

} // namespace vcl
