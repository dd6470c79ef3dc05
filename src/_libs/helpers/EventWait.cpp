#include "EventWait.h"

#include <QTimer>

void EventWait::finish()
{
    m_finished = true;
    if (m_running)
        m_loop.quit();
}

bool EventWait::wait(int timeoutMs)
{
    if (m_finished)
        return true;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    bool timedOut = false;
    if (timeoutMs >= 0) {
        QObject::connect(&timer, &QTimer::timeout, &m_guard, [this, &timedOut] {
            timedOut = true;
            m_loop.quit();
        });
        timer.start(timeoutMs);
    }
    m_running = true;
    while (!m_finished && !timedOut)
        m_loop.exec();
    m_running = false;
    return m_finished;
}

void pauseWithEvents(int ms)
{
    EventWait w;
    w.wait(ms);
}
