#pragma once

#include <QEventLoop>
#include <QObject>
#include <QPointer>

// A wait that keeps the GUI alive without spinning the processor: it runs a
// local event loop that sleeps until an event arrives, and ends when finish()
// is called or the time limit runs out.
//
// Waits may nest (a reply handler or a timer may start another wait while one
// is running): each wait owns its loop and its flag, and finish() ends only
// that wait. An outer wait finished while an inner one runs returns as soon
// as the inner loop has returned.
//
// A wait still runs to its end after the application was told to quit, so
// an operation in flight (a registration, a save) is never cut off; the
// application's own loop returns once the wait is over.
class EventWait
{
public:
    EventWait() = default;
    EventWait(const EventWait&) = delete;
    EventWait& operator=(const EventWait&) = delete;

    // Marks the wait as done; safe to call before wait() and more than once.
    void finish();
    bool isFinished() const { return m_finished; }

    // Waits until finish() or timeoutMs (negative: no limit) has passed.
    // Returns true when finished, false on time-out.
    bool wait(int timeoutMs = -1);

    // Ends the wait whenever `sender` emits `signal` (any signature).
    template <typename Sender, typename Signal>
    void finishOn(const Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, &m_guard, [this] { finish(); });
    }

private:
    QEventLoop m_loop;
    QObject m_guard; // context of finishOn() connections; dies with the wait
    bool m_finished = false;
    bool m_running = false;
};

// A fixed pause with event processing (sleeps in the event loop).
void pauseWithEvents(int ms);
