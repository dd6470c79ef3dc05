// Waits that keep events flowing: nesting, time-outs, and a wait that runs
// while the application is quitting.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <ctime>

#include "EventWait.h"

class TstEventWait : public QObject
{
    Q_OBJECT

private slots:
    void finishedBySignal()
    {
        EventWait w;
        QTimer t;
        t.setSingleShot(true);
        w.finishOn(&t, &QTimer::timeout);
        t.start(20);
        QVERIFY(w.wait(5000));
    }

    void timesOut()
    {
        EventWait w;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!w.wait(50));
        QVERIFY(clock.elapsed() >= 50);
    }

    void innerWaitEndsOuterOnlyAfterReturn()
    {
        EventWait outer;
        bool innerDone = false;
        QTimer::singleShot(10, [&] {
            EventWait inner;
            QTimer::singleShot(10, [&] { outer.finish(); });
            QTimer::singleShot(40, [&] { inner.finish(); });
            innerDone = inner.wait(5000);
        });
        QVERIFY(outer.wait(5000));
        QVERIFY(innerDone);
    }

    // Closing the main window during a wait quits the application: the wait
    // must still end when its operation ends (not hang, not spin), and the
    // application's loop must return after it.
    void waitRunsToItsEndWhileQuitting()
    {
        bool waited = false;
        qint64 cpuMs = -1;
        QTimer::singleShot(0, [&] {
            QCoreApplication::quit();
            EventWait w;
            QTimer reply;
            reply.setSingleShot(true);
            w.finishOn(&reply, &QTimer::timeout);
            reply.start(300);
            const std::clock_t c0 = std::clock();
            waited = w.wait(5000);
            cpuMs = (std::clock() - c0) * 1000 / CLOCKS_PER_SEC;
        });
        QElapsedTimer clock;
        clock.start();
        QCoreApplication::exec();
        QVERIFY(waited);
        QVERIFY2(clock.elapsed() < 4000, "the wait ran into its time-out");
        QVERIFY2(cpuMs < 150, qPrintable(QStringLiteral("the wait spun: %1 ms of processor time").arg(cpuMs)));
    }
};

QTEST_GUILESS_MAIN(TstEventWait)
#include "tst_eventwait.moc"
