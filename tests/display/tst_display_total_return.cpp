// The pole display's return to the greeting after a total, with the driver's
// own timer shortened from 30 s to ReturnMs (the steps keep their order and
// spacing relative to it): a newer total restarts the wait (an earlier
// total's timer cannot clear it), and a goods line shown after a total stays.
#include <QElapsedTimer>
#include <QtTest>

#include "DisplayChecks.h"
#include "DisplayStandIn.h"

namespace {

constexpr int ReturnMs = 4000;
// The steps of the scenario are this far apart.
constexpr int StepMs = 500;

} // namespace

class DisplayTotalReturnTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void greetingReturnsAfterTheLastTotal();

private:
    DisplayStandIn m_twoTotals;
    DisplayStandIn m_totalThenGoods;
};

void DisplayTotalReturnTest::initTestCase()
{
    TestSupport::resetHome();
    QVERIFY(m_twoTotals.start(QStringLiteral("two-totals")));
    QVERIFY(m_totalThenGoods.start(QStringLiteral("total-then-goods")));
}

void DisplayTotalReturnTest::cleanupTestCase()
{
    m_twoTotals.stop();
    m_totalThenGoods.stop();
}

void DisplayTotalReturnTest::greetingReturnsAfterTheLastTotal()
{
    const QString greeting = QStringLiteral("ДОБРО ПОЖАЛОВАТЬ!");
    DisplayEscPos twoTotals;
    DisplayEscPos totalThenGoods;
    twoTotals.setTotalReturnInterval(ReturnMs);
    totalThenGoods.setTotalReturnInterval(ReturnMs);
    QVERIFY(twoTotals.init(m_twoTotals.section()));
    QVERIFY(totalThenGoods.init(m_totalThenGoods.section()));

    QElapsedTimer clock;
    clock.start();
    twoTotals.showTotal(checkWithLine(1, 1, false, 1, 10));
    totalThenGoods.showTotal(checkWithLine(1, 1, false, 1, 10));
    QTest::qWait(StepMs);
    totalThenGoods.showGoode(checkWithLine(2, 1, false, 2, 12), 0);
    QTest::qWait(StepMs);
    twoTotals.showTotal(checkWithLine(1, 1, false, 1, 20));
    const qint64 secondTotalAt = clock.elapsed();

    // The first total's time is over: the newer total is still shown.
    QTest::qWait(int(ReturnMs + StepMs - clock.elapsed()));
    QCOMPARE(m_twoTotals.control().screen(), QStringLiteral("ИТОГО: 20.00        "));
    QCOMPARE(m_totalThenGoods.control().screen(), QStringLiteral("2.00   *1       2.00        СУММА: 12.00"));

    // ReturnMs after the newer total the greeting comes back.
    QTRY_COMPARE_WITH_TIMEOUT(m_twoTotals.control().screen(), greeting, TestSupport::timeoutMs(4000));
    QVERIFY2(clock.elapsed() >= secondTotalAt + ReturnMs - 100,
             qPrintable(QString::number(clock.elapsed() - secondTotalAt)));
    QCOMPARE(m_totalThenGoods.control().screen(), QStringLiteral("2.00   *1       2.00        СУММА: 12.00"));
    // One greeting only: the earlier total left no second timer behind.
    const int clears = m_twoTotals.control().clears();
    QTest::qWait(500);
    QCOMPARE(m_twoTotals.control().clears(), clears);
}

QTEST_GUILESS_MAIN(DisplayTotalReturnTest)
#include "tst_display_total_return.moc"
