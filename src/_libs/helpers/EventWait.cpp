#include "EventWait.h"

#include <QCoreApplication>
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
    while (!m_finished && !timedOut) {
        // Once the application has been told to quit (the main window closed
        // during a wait), Qt refuses to start new event loops on this thread:
        // exec() returns -1 at once. The operation being waited for must
        // still end (a fiscal reply, a data-store save), so go on sleeping
        // in the thread's event dispatcher until something happens.
        if (m_loop.exec() == -1)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    m_running = false;
    return m_finished;
}

void pauseWithEvents(int ms)
{
    EventWait w;
    w.wait(ms);
}
