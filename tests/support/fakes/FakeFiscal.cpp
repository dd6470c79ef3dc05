/*
 * Simulates a fiscal register in memory. The operations here pass through run(), which logs the
 * call, picks the planned outcome and sets the error text; the operation then turns that outcome
 * into its return value and side effects. Document operations share registerDocument(), which
 * numbers a document and appends it to documents, and rollback() and getLastDocNumbers() later
 * search that list. run() rewrites the error text each time, so errorString() describes the latest
 * call to go through it.
 */
#include "FakeFiscal.h"

#include <QJsonArray>

#include "Cancellation.h"
#include "Check.h"
#include "IssuingCash.h"
#include "MoneyOrder.h"

const QString FakeFiscal::RefusedText = QStringLiteral("Касса отклонила операцию");
const QString FakeFiscal::UnknownText = QStringLiteral("Нет ответа от кассы");

namespace {

// A value that is not an array gives an empty list. An element that is not a text becomes an empty
// entry and is not skipped, so positions are kept.
QStringList texts(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& t : v.toArray())
        out.append(t.toString());
    return out;
}

} // namespace

FakeFiscal::FakeFiscal(QObject* parent) : ModuleFiscal(parent) {}

void FakeFiscal::setOutcome(const QString& operation, Outcome outcome, const QString& errorText)
{
    // insert() replaces an earlier plan for the same name, so setting Done here ends a lasting
    // failure.
    m_lasting.insert(operation, {outcome, errorText});
}

void FakeFiscal::failNext(const QString& operation, Outcome outcome, const QString& errorText)
{
    // Plans are taken from the front, one per call: two failNext() calls for "check" decide the
    // next two checks, in that order.
    m_next[operation].append({outcome, errorText});
}

void FakeFiscal::setReplies(const QJsonObject& r)
{
    // Writes only when the key is present; a present value that is not a text leaves an empty
    // string.
    auto text = [&r](const char* key, QString* into) {
        if (r.contains(QLatin1String(key)))
            *into = r.value(QLatin1String(key)).toString();
    };
    text("SerialId", &serialId);
    text("RegisterId", &registerId);
    text("Model", &modelName);
    text("RegistrationText", &registrationText);
    text("XReportText", &xReportText);
    if (r.contains(QLatin1String("CloseShiftReply")))
        closeShiftReply = r.value(QLatin1String("CloseShiftReply")).toObject();
    if (r.contains(QLatin1String("CashIn")))
        cashIn = r.value(QLatin1String("CashIn")).toDouble();
    if (r.contains(QLatin1String("MarkMode")))
        marking = r.value(QLatin1String("MarkMode")).toBool();
    if (r.contains(QLatin1String("ExtraReports")))
        extraReports = texts(r.value(QLatin1String("ExtraReports")));
    // This is the last number used, not the next one: with 41 here the next registered document
    // gets 42.
    if (r.contains(QLatin1String("LastDocNumber")))
        m_lastNumber = r.value(QLatin1String("LastDocNumber")).toInt();
    // No date is passed, so the shift's open date is reset to the empty default even when the
    // shift is opened.
    if (r.contains(QLatin1String("ShiftOpened")))
        setShiftOpened(r.value(QLatin1String("ShiftOpened")).toBool());
    if (r.contains(QLatin1String("PaymOtherNames")))
        paymOtherNames = texts(r.value(QLatin1String("PaymOtherNames")));
    if (r.contains(QLatin1String("ExternalCheckParams")))
        externalCheckParams = texts(r.value(QLatin1String("ExternalCheckParams")));
}

void FakeFiscal::setShiftOpened(bool opened, const QString& openDate)
{
    // Changes the state without emitting stateChanged(); openShift() and closeShift() emit it
    // themselves once they know the call succeeded.
    state.shiftOpened = opened;
    state.shiftOpenDate = openDate;
    state.deviceInfoValid = true;
}

FakeFiscal::Outcome FakeFiscal::run(const QString& operation, const QVariantList& args)
{
    record(operation, args);
    // The callback runs before the plan is looked up, so it can still plan the outcome of this
    // very call, and before the operation changes any state.
    if (onCall)
        onCall(operation);
    // A queued plan wins over the operation's lasting one, which wins over the plan stored under
    // the empty name. With none of them, value() returns a default Planned, which is Done.
    Planned plan;
    auto queued = m_next.find(operation);
    // A used-up queue stays in the hash, and takeFirst() must not be called on an empty list.
    if (queued != m_next.end() && !queued->isEmpty())
        plan = queued->takeFirst();
    else if (m_lasting.contains(operation))
        plan = m_lasting.value(operation);
    else
        plan = m_lasting.value(QString());
    // Done leaves the text empty, even if one was planned with it, and the other outcomes leave a
    // non-empty text. openShift() and closeShift() rely on this to tell Done from Unknown.
    if (plan.outcome == Done)
        m_error.clear();
    else if (!plan.errorText.isEmpty())
        m_error = plan.errorText;
    else
        m_error = plan.outcome == Refused ? RefusedText : UnknownText;
    return plan.outcome;
}

bool FakeFiscal::registerDocument(const QString& operation, Orvel::Document& document, const QVariantList& extra)
{
    const Outcome outcome = run(operation, QVariantList{document.toJson(false)} + extra);
    if (outcome == Refused)
        return false;
    Registered r;
    r.operation = operation;
    // The copy is taken before completeRegistration(), so the number and signature assigned here
    // are found in the Registered entry, not in its JSON.
    r.document = document.toJson(false);
    // An Unknown outcome uses up a number too. After 7, such a document is kept as 8 with "UID-8"
    // and answered false, the caller gets false, and the next document becomes 9.
    r.number = QString::number(++m_lastNumber);
    r.signature = QStringLiteral("UID-") + r.number;
    r.answered = outcome == Done;
    documents.append(r);
    if (outcome == Unknown)
        return false;
    document.completeRegistration(r.number, r.signature, QDateTime::currentDateTime());
    return true;
}

// Searches from the newest entry, unanswered ones included. The pointer refers into documents and
// may dangle after the next append, so use or copy the entry before registering anything.
const FakeFiscal::Registered* FakeFiscal::lastOf(const QString& operation) const
{
    for (auto it = documents.crbegin(); it != documents.crend(); ++it) {
        if (it->operation == operation)
            return &*it;
    }
    return nullptr;
}

bool FakeFiscal::setCashierName(const QString& name)
{
    if (run(QStringLiteral("setCashierName"), {name}) != Done)
        return false;
    cashierNames.append(name);
    state.deviceInfoValid = true;
    emit stateChanged();
    return true;
}

void FakeFiscal::makeReport(int index)
{
    run(QStringLiteral("makeReport"), {index});
}

bool FakeFiscal::openShift()
{
    if (run(QStringLiteral("openShift")) == Refused)
        return false;
    setShiftOpened(true, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // Unknown reaches this point as well: the shift is already open, but the error text makes the
    // call return false without a signal.
    if (!m_error.isEmpty())
        return false;
    emit stateChanged();
    return true;
}

bool FakeFiscal::closeShift(QJsonObject& reply)
{
    if (run(QStringLiteral("closeShift")) == Refused)
        return false;
    setShiftOpened(false, QStringLiteral("---"));
    if (!m_error.isEmpty())
        return false;
    // Keys the caller already had in reply are overwritten by the same canned keys and others
    // stay; a failed call returns earlier and leaves reply alone.
    for (auto it = closeShiftReply.constBegin(); it != closeShiftReply.constEnd(); ++it)
        reply.insert(it.key(), it.value());
    emit stateChanged();
    return true;
}

bool FakeFiscal::xReport()
{
    return run(QStringLiteral("xReport")) == Done;
}

bool FakeFiscal::xReportScreen(QString& text)
{
    const bool ok = run(QStringLiteral("xReportScreen")) == Done;
    // A failure clears the caller's text, whereas getRegistrationTextInfo() hands out its text
    // whatever the outcome.
    text = ok ? xReportText : QString();
    return ok;
}

bool FakeFiscal::getRegistrationTextInfo(QString& text)
{
    const bool ok = run(QStringLiteral("getRegistrationTextInfo")) == Done;
    text = registrationText;
    if (ok) {
        state.deviceInfoValid = true;
        emit stateChanged();
    }
    return ok;
}

bool FakeFiscal::controlTape()
{
    return run(QStringLiteral("controlTape")) == Done;
}

bool FakeFiscal::markMode()
{
    return run(QStringLiteral("markMode")) == Done && marking;
}

double FakeFiscal::getCashIn()
{
    // -1 stands for both Refused and Unknown, because 0 is a valid amount of cash.
    return run(QStringLiteral("getCashIn")) == Done ? cashIn : -1;
}

void FakeFiscal::openBox()
{
    run(QStringLiteral("openBox"));
}

bool FakeFiscal::printCopy(int number)
{
    return run(QStringLiteral("printCopy"), {number}) == Done;
}

bool FakeFiscal::printCopyZ(int number)
{
    return run(QStringLiteral("printCopyZ"), {number}) == Done;
}

bool FakeFiscal::printLast()
{
    return run(QStringLiteral("printLast")) == Done;
}

bool FakeFiscal::moneyOrder(Orvel::MoneyOrder& document)
{
    return registerDocument(QStringLiteral("moneyOrder"), document);
}

bool FakeFiscal::issuingCash(Orvel::IssuingCash& document)
{
    return registerDocument(QStringLiteral("issuingCash"), document);
}

bool FakeFiscal::rollback(Orvel::Cancellation& document, bool noPrint, bool elCheckPrintCloudUrl)
{
    // The register annuls its last check and answers with its number and sum.
    const Registered* last = lastOf(QStringLiteral("check"));
    // Number and sum are copied now because registerDocument() appends to documents, which may
    // move the entry last points to. Without an earlier check they are empty and 0.
    const QString canceled = last ? last->number : QString();
    const double total = last ? last->document.value(QStringLiteral("TotalSum")).toDouble() : 0;
    if (!registerDocument(QStringLiteral("rollback"), document, {noPrint, elCheckPrintCloudUrl}))
        return false;
    // Filled in only after a Done outcome, so a refused or unanswered rollback leaves these fields
    // of the caller's document as they were.
    document.CanceledDocNumber = canceled;
    document.TotalSum = total;
    return true;
}

bool FakeFiscal::check(Orvel::Check& check)
{
    return registerDocument(QStringLiteral("check"), check);
}

bool FakeFiscal::cancellation(Orvel::Check& check)
{
    // Only the sum is logged; no document is registered and no number is used up.
    return run(QStringLiteral("cancellation"), {check.TotalSum}) == Done;
}

bool FakeFiscal::printText(const QString& text)
{
    if (run(QStringLiteral("printText"), {text}) != Done)
        return false;
    printedTexts.append(text);
    return true;
}

void FakeFiscal::switchPaymOther()
{
    run(QStringLiteral("switchPaymOther"));
    if (paymOtherNames.isEmpty())
        return;
    // The index moves before it is read: with names A, B, C the first switch selects B, then C,
    // then A. The return above also prevents a division by zero here.
    m_paymOtherIndex = (m_paymOtherIndex + 1) % paymOtherNames.size();
    paymOther = paymOtherNames.at(m_paymOtherIndex);
}

void FakeFiscal::setPaymOtherTo(const QString& name)
{
    run(QStringLiteral("setPaymOtherTo"), {name});
    // The index used by switchPaymOther() is not moved, so the next switch continues from the
    // earlier position, not from this name.
    paymOther = name;
}

bool FakeFiscal::getLastDocNumbers(int& lastSale, int& lastRollback)
{
    // Both are zeroed first, so 0 means either a failed call or no document of that kind.
    lastSale = 0;
    lastRollback = 0;
    if (run(QStringLiteral("getLastDocNumbers")) != Done)
        return false;
    if (const Registered* r = lastOf(QStringLiteral("check")))
        lastSale = r->number.toInt();
    if (const Registered* r = lastOf(QStringLiteral("rollback")))
        lastRollback = r->number.toInt();
    return true;
}

bool FakeFiscal::hasExternalCheckParams()
{
    run(QStringLiteral("hasExternalCheckParams"));
    return !externalCheckParams.isEmpty();
}

void FakeFiscal::switchExternalCheckParam()
{
    run(QStringLiteral("switchExternalCheckParam"));
    if (!externalCheckParams.isEmpty())
        m_externalIndex = (m_externalIndex + 1) % externalCheckParams.size();
}

QString FakeFiscal::getExternalCheckParam()
{
    run(QStringLiteral("getExternalCheckParam"));
    // value() gives an empty string when the index is past the end, as with an empty list or after
    // a shorter one was set.
    return externalCheckParams.value(m_externalIndex);
}
