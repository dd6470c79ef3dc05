/*
 * Lets a test play the devices: calls are recorded, and answers go back through the signals of the
 * module interfaces. Scales and bank terminal take their answers from queues, first in first out,
 * which setReplies() fills from JSON. The scanner works the other way round, as the test starts
 * each scan itself.
 */
#include "FakeDevices.h"

#include <QJsonArray>
#include <QTimer>

bool FakeScaner::scan(Kind kind, const QString& data)
{
    if (isEnvironmentBusy()) {
        record(QStringLiteral("dropped"), {int(kind), data});
        return false;
    }
    record(QStringLiteral("scan"), {int(kind), data});
    switch (kind) {
    case Goods:
        emit scanerEventGoods(data);
        return true;
    case PredCheck:
        emit scanerEventPredCheck(data);
        return true;
    case User:
        emit scanerEventUser(data);
        return true;
    case Mark:
        return scanerEventMark(data);
    case RtP:
        return scanerEventRtP(data);
    }
    return false;
}

void FakeScales::getWeight()
{
    record(QStringLiteral("getWeight"));
    if (weights.isEmpty())
        return;
    // Taken from the queue now even if sent later, so two calls in a row get two weights in order.
    // The timer holds its own copy and, with this as its context, is dropped when the scales are
    // destroyed.
    const Weight w = weights.takeFirst();
    if (answerAtOnce) {
        emit sgnSendWeight(w.ready, w.netto, w.tara);
        return;
    }
    QTimer::singleShot(0, this, [this, w] { emit sgnSendWeight(w.ready, w.netto, w.tara); });
}

void FakeScales::setReplies(const QJsonObject& replies)
{
    for (const QJsonValue& v : replies.value(QLatin1String("Weights")).toArray()) {
        // Missing keys take defaults: {"Netto": 1.25} queues a ready weight with a tara of 0.
        const QJsonObject o = v.toObject();
        queueWeight(o.value(QLatin1String("Ready")).toBool(true), o.value(QLatin1String("Netto")).toDouble(),
                    o.value(QLatin1String("Tara")).toDouble());
    }
}

void FakeDisplay::showSplash(QString info)
{
    record(QStringLiteral("showSplash"), {info});
}

void FakeDisplay::showGoode(const Orvel::Check& check, int lineIndex)
{
    // Stored as JSON at the time of the call, so later changes to the check do not alter the
    // record.
    record(QStringLiteral("showGoode"), {check.toJson(false), lineIndex});
}

void FakeDisplay::showTotal(const Orvel::Check& check)
{
    record(QStringLiteral("showTotal"), {check.toJson(false)});
}

void FakeDisplay::showLock()
{
    record(QStringLiteral("showLock"));
}

void FakePosTerminal::setReplies(const QJsonObject& replies)
{
    for (const QJsonValue& v : replies.value(QLatin1String("Outcomes")).toArray()) {
        const QJsonObject o = v.toObject();
        Outcome out;
        // Success unless the entry says otherwise, even when it holds a ResultCode.
        out.result = o.value(QLatin1String("Result")).toBool(true);
        out.code = o.value(QLatin1String("ResultCode")).toInt(0);
        out.rrn = o.value(QLatin1String("RRN")).toString();
        out.originalCode = o.value(QLatin1String("OriginalCode")).toString();
        out.receipt = o.value(QLatin1String("Receipt")).toString();
        queueOutcome(out);
    }
}

void FakePosTerminal::operate(const QString& operation, const QVariantList& args)
{
    record(operation, args);
    // Set before onOperation runs, so the getters already give this outcome inside it. The first
    // generated RRN is "000000000001"; the counter moves only when the outcome has none.
    m_last = outcomes.isEmpty() ? Outcome() : outcomes.takeFirst();
    if (m_last.rrn.isEmpty())
        m_last.rrn = QStringLiteral("%1").arg(++m_rrn, 12, 10, QLatin1Char('0'));
    if (m_last.originalCode.isEmpty())
        m_last.originalCode = m_last.rrn;
    m_running = true;
    if (onOperation)
        onOperation(operation);
    // Cleared before the receipt goes out, so a receiver of the signal finds the terminal free
    // unless setBusy() holds it.
    m_running = false;
    if (!m_last.receipt.isEmpty())
        emit sgnPrintBankCheck(m_last.receipt);
}
