#include "ModelFiscal.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>
#include <optional>

#include "Cancellation.h"
#include "CashShift.h"
#include "Check.h"
#include "EventWait.h"
#include "FindOptions.h"
#include "FiscalOrvelPosKeys.h"
#include "IssuingCash.h"
#include "ModuleFiscal.h"
#include "ModuleLogin.h"
#include "ModuleStorage.h"
#include "MoneyOrder.h"
#include "OrvelKeys.h"
#include "OrvelPatterns.h"
#include "orveldebug.h"

namespace {

const QString LogTag = QStringLiteral("FM");

// Kept key of a stored check: present (as a JSON bool) once the check was
// annulled, or once the annulment was looked at.
const QString RollbackMarkKey = QStringLiteral("rollback");

// Keys of the maps handed to the QML that are not data-model keys.
const QString MapUid = QStringLiteral("UID");
const QString MapOriginalCode = QStringLiteral("OriginalCode");

// How a stored check's position is shown in those maps.
const QString MapPositionFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");

// QR refunds look this far back.
constexpr int RtpLookBackDays = 100;

// How much of a stored check's QR payment has been refunded so far.
double rtpRefunded(const Orvel::Check& check)
{
    return check.keptObject().value(ModelFiscal::RtpRefundedKey).toDouble(0);
}

const QString TextNoConnection = QStringLiteral("Нет связи с программной кассой");
const QString TextBusy =
    QStringLiteral("Программная касса занята: дождитесь окончания операции с предыдущим документом");
// While the register cannot be reached after a document's outcome stayed
// unknown: %1 the pause in seconds, %2 the reason.
const QString TextOutcomeUnknown =
    QStringLiteral("Программная касса не ответила, зарегистрирован ли документ. Пока это не выяснится, "
                   "документ не будет отправлен снова. Повторная проверка через %1 с. Причина: %2");
// The register's numbering cannot tell: %1 what it says.
const QString TextUndecided =
    QStringLiteral("Не удалось установить, зарегистрирован ли документ: %1. Проверьте последний документ "
                   "программной кассы (контрольную ленту), прежде чем проводить его снова.");
const QString TextNumberMoved = QStringLiteral("номер следующего документа программной кассы %1, а ожидался %2 или %3");
const QString TextNoNumbering = QStringLiteral("программная касса не сообщает номер следующего документа");
// A check sent before (its reply never handled) that cannot be settled now.
const QString TextPendingUnknown =
    QStringLiteral("Не удалось выяснить, зарегистрирован ли чек, отправленный в программную кассу ранее: %1");
const QString TextSettleFirst =
    QStringLiteral("Сначала нужно выяснить, зарегистрирован ли чек, отправленный в программную кассу ранее. %1");
// A person's answer for a check whose outcome is not undecided.
const QString TextNothingToSettle =
    QStringLiteral("Для этого чека не требуется решение о регистрации: результат его регистрации известен.");
const QString TextNoNotedNumber =
    QStringLiteral("Чек нельзя отметить как зарегистрированный: неизвестен номер, под которым программная касса "
                   "могла его зарегистрировать.");
// The "registering" copy of a check was not stored: %1 the store's message.
const QString TextNotStoredBeforeSending =
    QStringLiteral("Ошибка сохранения чека:\n%1\n\nЧек не отправлен в программную кассу.");
// A record that follows from a registered document was not stored: %1 what
// it is, %2 the store's message.
const QString TextUnsaved = QStringLiteral(
    "%1: зарегистрировано программной кассой, но не сохранено в базе данных:\n%2\n\nСохранение повторяется "
    "автоматически. Пока оно не выполнится, новые документы в программную кассу не отправляются.");
const QString TextUnsavedBlocks = QStringLiteral(
    "Документ не отправлен в программную кассу: %1 ещё не сохранено в базе данных (%2). Сохранение повторяется "
    "автоматически; проверьте связь с кассовым сервером.");
// The register annuls its last payment document only: %1 what that is.
const QString TextRollbackOnlyLast =
    QStringLiteral("Аннулировать можно только последний документ кассы: последним был %1");
const QString TextRollbackLastRefund = QStringLiteral("возврат №%1");
const QString TextRollbackLastAnnulled = QStringLiteral("чек №%1, он уже аннулирован");
const QString TextRollbackLastOther = QStringLiteral("документ №%1");
const QString TextRollbackNoDocument =
    QStringLiteral("В текущей смене программной кассы нет платежного документа для аннулирования.");
const QString TextRollbackCannotAsk =
    QStringLiteral("Не удалось узнать у программной кассы её последний платежный документ: %1");
// The check confirmed for annulment is no longer the one to annul: %1 its number.
const QString TextRollbackOfferGone =
    QStringLiteral("Чек №%1 больше нельзя аннулировать: последний документ кассы изменился. Повторите операцию.");
// The QR payment of check %1 has been refunded whole.
const QString TextRtpRefundedWhole = QStringLiteral("Платеж ЗАРН чека №%1 уже возвращен полностью.");

// Keys of the mark a check settled by hand keeps (ModelFiscal::SettledByHandKey).
const QString SettledUserId = QStringLiteral("UserId");
const QString SettledUserName = QStringLiteral("UserName");
const QString SettledAt = QStringLiteral("At");

// The number of a document as an integer, or -1 when it is not one.
int numberValue(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : -1;
}

bool sameDocumentNumber(const QString& a, const QString& b)
{
    const int na = numberValue(a);
    const int nb = numberValue(b);
    if (na >= 0 && nb >= 0)
        return na == nb;
    return !a.trimmed().isEmpty() && a.trimmed() == b.trimmed();
}

} // namespace

const QString ModelFiscal::JewelryGtin = QStringLiteral("4814130000092");
const QString ModelFiscal::NotedDocNumberKey = QStringLiteral("FiscalDocNumber");
const QString ModelFiscal::ReplyLostKey = QStringLiteral("FiscalReplyLost");
const QString ModelFiscal::SettledByHandKey = QStringLiteral("FiscalSettledByHand");
const QString ModelFiscal::ChangeKey = QStringLiteral("FiscalChange");
const QString ModelFiscal::ChangeDescription = QStringLiteral("СДАЧА");
const QString ModelFiscal::RtpRefundedKey = QStringLiteral("RtpRefundedSum");

QString ModelFiscal::lostReplySignature(int number)
{
    return QStringLiteral("NOREPLY-%1").arg(number);
}

// Marks a document operation as running for as long as it lives.
class ModelFiscal::DocumentScope
{
public:
    explicit DocumentScope(ModelFiscal* model) : m_model(model) {}
    ~DocumentScope() { m_model->documentInProgress = false; }
    DocumentScope(const DocumentScope&) = delete;
    DocumentScope& operator=(const DocumentScope&) = delete;

private:
    ModelFiscal* m_model;
};

ModelFiscal::ModelFiscal(ModuleFiscal* fiscal, ModuleLogin* auth, ModuleStorage* storage)
    : QObject(nullptr), fiscal(fiscal), auth(auth), storage(storage)
{
    if (fiscal)
        connect(fiscal, SIGNAL(stateChanged()), this, SLOT(slotStateChanged()));
    unsavedTimer.setInterval(DefaultUnsavedRetryMs);
    connect(&unsavedTimer, &QTimer::timeout, this, &ModelFiscal::retryUnsavedRecords);
    // The store's module declares its signals itself.
    if (storage)
        connect(storage, SIGNAL(connected()), this, SLOT(retryUnsavedRecords()));
}

ModelFiscal::~ModelFiscal()
{
    // What the store never took: a check among them is settled at the next
    // start from its "registering" copy; the rest is for the maintainer.
    for (const Unsaved& u : std::as_const(unsaved))
        logCritical(
            LogTag, nullptr,
            QStringLiteral("%1 %2 (%3) never stored: %4")
                .arg(u.type, u.id, u.label, QString::fromUtf8(QJsonDocument(u.json).toJson(QJsonDocument::Compact))));
}

void ModelFiscal::setLastError(const QString& text)
{
    if (lastError != text)
        lastError = text;
}

Orvel::User ModelFiscal::currentAuthor()
{
    return auth ? auth->getAppUser() : Orvel::User();
}

void ModelFiscal::store(const Orvel::Document& document)
{
    // For records that do not follow from a registration (a check open
    // again): one that is lost leaves the stored copy as it was, which a
    // restart settles.
    if (storage)
        storage->save(document.collectionName(), document.typeName(), document.toJson(false));
}

void ModelFiscal::storeRegistered(const Orvel::Document& document, bool tellCashier)
{
    noteRegisteredNumber(document.Number);
    storeUntilSaved(document, tellCashier);
}

// ---------------------------------------------------------------------------
// Records of registered documents that the store refused

void ModelFiscal::setUnsavedRetryInterval(int ms)
{
    unsavedTimer.setInterval(ms);
}

StorageResult ModelFiscal::storeUntilSaved(const Orvel::Document& document, bool tellCashier)
{
    return storeUntilSaved(document.collectionName(), document.typeName(), document.toJson(false),
                           document.presentation(), tellCashier);
}

StorageResult ModelFiscal::storeUntilSaved(const QString& collection, const QString& type, const QJsonObject& json,
                                           const QString& label, bool tellCashier)
{
    StorageResult saved;
    saved.status = 0;
    if (!storage)
        return saved;
    const QString id = json.value(Orvel::Keys::DataObject::Id).toString();
    const bool queued = !unsaved.isEmpty() || flushingUnsaved;
    if (!queued) {
        saved = storage->save(collection, type, json);
        if (saved.isOk())
            return saved;
        unsavedReason = saved.message;
    }
    // Kept: in place of an earlier version of the same record, or after the
    // others, so that the store gets the records in the order they came.
    const Unsaved record{collection, type, id, json, label, ++unsavedVersions};
    const auto same =
        std::find_if(unsaved.begin(), unsaved.end(), [&](const Unsaved& u) { return u.type == type && u.id == id; });
    if (same != unsaved.end())
        *same = record;
    else
        unsaved.append(record);
    if (queued) {
        // Behind records that are still kept: tried after them.
        flushUnsaved();
        const bool stored = std::none_of(unsaved.cbegin(), unsaved.cend(),
                                         [&](const Unsaved& u) { return u.version == record.version; });
        if (stored)
            return saved;
        saved.status = 1;
        saved.message = unsavedReason;
    }
    logCritical(
        LogTag, this,
        QStringLiteral("%1 %2 (%3) not stored, kept to be stored later: %4").arg(type, id, label, saved.message));
    if (!unsavedTimer.isActive())
        unsavedTimer.start();
    if (tellCashier) {
        showError(TextUnsaved.arg(label, saved.message));
        unsavedNotice = lastError;
    }
    return saved;
}

bool ModelFiscal::flushUnsaved()
{
    if (unsaved.isEmpty())
        return true;
    // A flush that waits for the store already runs (this is a handler
    // inside its wait): it saves whatever is kept when it gets there.
    if (flushingUnsaved || !storage)
        return false;
    flushingUnsaved = true;
    while (!unsaved.isEmpty()) {
        const Unsaved next = unsaved.first();
        const StorageResult result = storage->save(next.collection, next.type, next.json);
        if (!result.isOk()) {
            unsavedReason = result.message;
            logWarning(LogTag, this,
                       QStringLiteral("%1 %2 still not stored: %3").arg(next.type, next.id, result.message));
            break;
        }
        logInfo(LogTag, this, QStringLiteral("%1 %2 (%3) stored at last").arg(next.type, next.id, next.label));
        // A newer version kept during the wait is saved next.
        unsaved.erase(
            std::remove_if(unsaved.begin(), unsaved.end(), [&](const Unsaved& u) { return u.version == next.version; }),
            unsaved.end());
    }
    flushingUnsaved = false;
    if (!unsaved.isEmpty())
        return false;
    unsavedTimer.stop();
    unsavedReason.clear();
    // The notice of what was not stored is answered now.
    if (!unsavedNotice.isEmpty() && lastError == unsavedNotice)
        lastError.clear();
    unsavedNotice.clear();
    emit sgnStateChanged();
    return true;
}

void ModelFiscal::retryUnsavedRecords()
{
    flushUnsaved();
}

bool ModelFiscal::refuseWhileUnsaved()
{
    if (flushUnsaved())
        return false;
    showError(TextUnsavedBlocks.arg(unsaved.first().label, unsavedReason));
    unsavedNotice = lastError;
    return true;
}

std::unique_ptr<Orvel::Check> ModelFiscal::latestVersion(Orvel::Check* found) const
{
    std::unique_ptr<Orvel::Check> check(found);
    if (!check)
        return check;
    for (const Unsaved& u : unsaved) {
        if (u.type == check->typeName() && u.id == check->Id)
            return std::make_unique<Orvel::Check>(u.json);
    }
    return check;
}

// ---------------------------------------------------------------------------
// State and errors

void ModelFiscal::slotStateChanged()
{
    ++stateChangeCount;
    lastError = fiscal ? fiscal->errorString() : QString();
    if (!lastError.isEmpty()) {
        logDebug(LogTag, this, QStringLiteral("slot stateCganged, errors: ") + lastError);
        emit sgnShowFiscalError(lastError);
    } else {
        logDebug(LogTag, this, QStringLiteral("slot stateCganged, no errors"));
    }
    emit sgnStateChanged();
}

void ModelFiscal::reportFailure(const QString& fallback)
{
    lastError = fiscal ? fiscal->errorString() : QString();
    if (lastError.isEmpty())
        lastError = fallback;
    logWarning(LogTag, this, lastError);
    emit sgnShowFiscalError(lastError);
    emit sgnStateChanged();
}

void ModelFiscal::showError(const QString& text)
{
    lastError = text;
    logWarning(LogTag, this, text);
    emit sgnShowFiscalError(text);
    emit sgnStateChanged();
}

void ModelFiscal::noteRegisteredNumber(const QString& number)
{
    const int n = numberValue(number);
    if (n > lastRegisteredNumber)
        lastRegisteredNumber = n;
}

void ModelFiscal::slotSetUser(QString name, QString textRoles)
{
    logDebug(LogTag, this, QStringLiteral("slot sgnSetUser ") + name);
    // A logout (empty name) sends nothing to the register.
    if (fiscal && !name.isEmpty() && !textRoles.isEmpty())
        fiscal->setCashierName(name);
    slotStateChanged();
}

int ModelFiscal::sltGetNextCheckNumber()
{
    if (!fiscal)
        return 0;
    // Ask the register for its numbering now: a number read at log-in is
    // stale after the first document. The device-information request behind
    // the registration text announces its success with stateChanged().
    const quint64 before = stateChangeCount;
    QString ignored;
    fiscal->getRegistrationTextInfo(ignored);
    const bool refreshed = stateChangeCount != before;

    // The last document number; a fresh register reports 0, so its next
    // document is 1. A negative value means the register gave no number.
    // Counted wide: a number after the largest int is no number.
    const int last = fiscal->getLastDocNumber();
    qint64 next = last >= 0 ? qint64(last) + 1 : 0;
    if (!refreshed && lastRegisteredNumber > 0 && qint64(lastRegisteredNumber) + 1 > next)
        next = qint64(lastRegisteredNumber) + 1;
    if (next > std::numeric_limits<int>::max()) {
        logCritical(LogTag, this, QStringLiteral("next check number out of range (after %1)").arg(next - 1));
        return 0;
    }
    logDebug(LogTag, this,
             QStringLiteral("next check number %1 (%2)")
                 .arg(next)
                 .arg(refreshed ? QStringLiteral("from the register") : QStringLiteral("register not refreshed")));
    return int(next);
}

QString ModelFiscal::getRegistrationTextInfo()
{
    if (!fiscal)
        return QString();
    QString text;
    if (!fiscal->getRegistrationTextInfo(text))
        return fiscal->errorString();
    return text;
}

QString ModelFiscal::getShiftStateText()
{
    if (!fiscal)
        return QString();
    const FiscalState state = fiscal->getState();
    QString text = state.shiftOpened ? QStringLiteral("открыта") : QStringLiteral("закрыта");
    if (!state.shiftOpenDate.isEmpty())
        text += QStringLiteral(" ") + state.shiftOpenDate;
    return text;
}

// Runs one driver operation and refreshes the fiscal state after it, whatever
// its result; the operations differ only in whether they start with a clean
// error text.
bool ModelFiscal::callAndRefresh(bool clearError, const std::function<bool(ModuleFiscal&)>& op)
{
    if (clearError)
        lastError.clear();
    const bool ok = fiscal && op(*fiscal);
    slotStateChanged();
    return ok;
}

// ---------------------------------------------------------------------------
// Shift and reports

bool ModelFiscal::openShift()
{
    if (!beginDocument())
        return false;
    DocumentScope scope(this);
    return callAndRefresh(true, [&](ModuleFiscal& f) { return f.openShift(); });
}

bool ModelFiscal::closeShift()
{
    namespace K = OrvelPos::Key;
    lastError.clear();
    if (!fiscal)
        return false;
    if (!beginDocument())
        return false;
    DocumentScope scope(this);
    const QString serialId = fiscal->getSerialId();
    const Orvel::User author = currentAuthor();

    QJsonObject reply;
    const bool ok = fiscal->closeShift(reply);
    if (ok) {
        // The shift's number is taken only as a text; otherwise the shift
        // takes the number of its counters (readCounters).
        const QString docNumber = reply.value(K::DocNumber).toString();
        double saleSum = 0;
        const QJsonArray counters = reply.value(K::CurrCounters).toArray();
        if (!counters.isEmpty())
            saleSum = counters.first().toObject().value(Orvel::Keys::CashShift::SaleSum).toDouble(0);

        Orvel::CashShift shift(author, serialId, saleSum);
        shift.reset();
        shift.startRegistration(docNumber);
        shift.setRegistered();
        shift.readCounters(reply);
        storeUntilSaved(shift, true);
        emit sgnShiftWasClosed();
    }
    slotStateChanged();
    return ok;
}

bool ModelFiscal::xReport()
{
    return callAndRefresh(true, [&](ModuleFiscal& f) { return f.xReport(); });
}

QString ModelFiscal::xReportScreen()
{
    QString text;
    const bool ok = callAndRefresh(true, [&](ModuleFiscal& f) { return f.xReportScreen(text); });
    return ok ? text : QString();
}

bool ModelFiscal::controlTape()
{
    return callAndRefresh(true, [&](ModuleFiscal& f) { return f.controlTape(); });
}

double ModelFiscal::getCashIn()
{
    double cash = -1;
    callAndRefresh(true, [&](ModuleFiscal& f) {
        cash = f.getCashIn();
        return cash >= 0;
    });
    return cash;
}

// ---------------------------------------------------------------------------
// Documents

bool ModelFiscal::moneyOrder(double sum, bool isDeposit)
{
    lastError.clear();
    if (!fiscal)
        return false;
    if (!beginDocument())
        return false;
    DocumentScope scope(this);
    Orvel::MoneyOrder document(currentAuthor(), fiscal->getSerialId(), sum);
    document.IsDeposit = isDeposit;
    document.reset();

    int noted = -1;
    if (!fiscal->readNextDocNumber(noted)) {
        slotStateChanged();
        return false;
    }
    const QDateTime sentAt = QDateTime::currentDateTime();
    if (!isRegistered(sendDocument(document, noted, sentAt, [&](ModuleFiscal& f) { return f.moneyOrder(document); })))
        return false;
    storeRegistered(document, true);
    return true;
}

bool ModelFiscal::issuingCash(double sum, QString rrn)
{
    lastError.clear();
    if (!fiscal)
        return false;
    if (!beginDocument())
        return false;
    DocumentScope scope(this);
    Orvel::IssuingCash document(currentAuthor(), fiscal->getSerialId(), sum);
    document.reset();

    int noted = -1;
    if (!fiscal->readNextDocNumber(noted)) {
        slotStateChanged();
        return false;
    }
    const QDateTime sentAt = QDateTime::currentDateTime();
    const Sent sent = sendDocument(document, noted, sentAt, [&](ModuleFiscal& f) {
        const bool ok = f.issuingCash(document);
        // The reference number is kept with the document, not sent to the
        // register.
        document.PosRRN = rrn;
        return ok;
    });
    if (!isRegistered(sent))
        return false;
    storeRegistered(document, true);
    return true;
}

bool ModelFiscal::rollback(bool noprint, bool elCheck, QString rrn)
{
    lastError.clear();
    if (!fiscal)
        return false;
    if (!beginDocument())
        return false;
    DocumentScope scope(this);
    // Whatever happens now, an earlier annulment no longer allows a mark.
    rollbackPending = false;
    lastCanceledDocNumber.clear();
    const QString offered = rollbackOffer;
    rollbackOffer.clear();
    // The register annuls its last payment document, whichever that is:
    // only the check the cashier confirmed may be that document.
    QString refusal;
    const std::unique_ptr<Orvel::Check> target = annulmentTarget(&refusal);
    if (!target || (!offered.isEmpty() && !sameDocumentNumber(offered, target->Number))) {
        if (target)
            refusal = TextRollbackOfferGone.arg(offered);
        showError(refusal.isEmpty() ? QStringLiteral("Нет чеков, которые можно аннулировать") : refusal);
        return false;
    }
    Orvel::Cancellation document(currentAuthor(), fiscal->getSerialId(), 0);
    document.reset();

    int noted = -1;
    if (!fiscal->readNextDocNumber(noted)) {
        slotStateChanged();
        return false;
    }
    const QDateTime sentAt = QDateTime::currentDateTime();
    const Sent sent =
        sendDocument(document, noted, sentAt, [&](ModuleFiscal& f) { return f.rollback(document, noprint, elCheck); });
    if (!isRegistered(sent))
        return false;
    if (sent == Sent::RegisteredWithoutReply)
        completeRollbackWithoutReply(document);
    document.PosRRN = rrn;
    storeRegistered(document, true);
    rollbackPending = true;
    lastCanceledDocNumber = document.CanceledDocNumber;
    logInfo(LogTag, this,
            QStringLiteral("rollback registered as %1, annulled document %2")
                .arg(document.Number, document.CanceledDocNumber));
    return true;
}

bool ModelFiscal::check(Orvel::Check* check, bool noPrint, bool elCheckPrintCloudUrl)
{
    return this->check(check, noPrint, elCheckPrintCloudUrl, 0);
}

bool ModelFiscal::check(Orvel::Check* check, bool noPrint, bool elCheckPrintCloudUrl, double change)
{
    lastError.clear();
    if (!check || !fiscal)
        return false;
    if (!check->Signature.isEmpty()) {
        logInfo(LogTag, nullptr, QStringLiteral("Skip: check was already closed."));
        return true;
    }
    // Its first registration may have gone through: only a person can
    // tell now, and until then it is not sent again.
    if (const QString reason = undecided.value(check->Id); !reason.isEmpty()) {
        showError(reason);
        return false;
    }
    if (!beginDocument())
        return false;
    DocumentScope scope(this);
    // A check sent before and since found registered is never sent again.
    if (const std::optional<Settled> found = takeSettled(check->Id); found && found->number > 0) {
        completeWithoutReply(*check, found->number, found->position);
        finishRegisteredCheck(*check, change, false);
        slotStateChanged();
        return true;
    }

    check->keptObject().insert(OrvelPos::Key::Noprint, noPrint);
    check->keptObject().insert(OrvelPos::Key::ElCheckPrintCloudUrl, elCheckPrintCloudUrl);
    replaceJewelryGtin(*check);

    int noted = -1;
    if (!fiscal->readNextDocNumber(noted)) {
        // Nothing has been sent.
        slotStateChanged();
        return false;
    }
    const QDateTime sentAt = QDateTime::currentDateTime();

    // Stored as "registering" with the noted number before it leaves, so
    // that a restart never offers it for a second registration; and with the
    // change, so that a check found registered later is finished as one
    // whose reply came.
    StorageResult saved;
    const auto storeAsSent = [&] {
        Orvel::Check sent(check->toJson(false));
        if (sent.StatusFlag != Orvel::Document::StatusRegistering)
            sent.startRegistration(sent.Number);
        sent.Position = sentAt;
        sent.keptObject().insert(NotedDocNumberKey, noted);
        if (change != 0)
            sent.keptObject().insert(ChangeKey, std::fabs(change));
        if (storage)
            saved = storage->save(sent.collectionName(), sent.typeName(), sent.toJson(false));
        return sent;
    };
    Orvel::Check sent = storeAsSent();
    if (!saved.isOk()) {
        // A check the store does not know to be in registration could be
        // offered again after a restart: it is not sent.
        logCritical(
            LogTag, this,
            QStringLiteral("check %1 not stored before registration, not sent: %2").arg(sent.Id, saved.message));
        showError(TextNotStoredBeforeSending.arg(saved.message));
        return false;
    }

    const Sent outcome = sendDocument(*check, noted, sentAt, [&](ModuleFiscal& f) { return f.check(*check); });
    if (outcome == Sent::CannotAsk || outcome == Sent::Undecided) {
        // Stored again as it left: the driver adds the keys of the external
        // parameter while it sends, and a registered check keeps them.
        sent = storeAsSent();
    }
    switch (outcome) {
    case Sent::Registered:
    case Sent::RegisteredWithoutReply:
        // The check model saves it again and tells the cashier when the
        // store refuses.
        finishRegisteredCheck(*check, change, false);
        return true;
    case Sent::Failed:
        storeCancelled(sent);
        return false;
    case Sent::CannotAsk:
        // Stays "registering"; settled before the next document.
        unresolved.insert(sent.Id, sent.toJson(false));
        return false;
    case Sent::Undecided:
        // Stays "registering" in the store: only a person can tell now.
        undecided.insert(sent.Id, lastError);
        return false;
    }
    return false;
}

ModelFiscal::PendingOutcome ModelFiscal::resolvePendingCheck(Orvel::Check& check)
{
    lastError.clear();
    if (check.StatusFlag == Orvel::Document::StatusRegistered)
        return PendingRegistered;
    if (check.StatusFlag != Orvel::Document::StatusRegistering)
        return PendingNotRegistered;
    if (!fiscal) {
        showError(TextPendingUnknown.arg(TextNoConnection));
        return PendingUnknown;
    }
    if (!beginDocument(false))
        return PendingUnknown;
    DocumentScope scope(this);

    // Found out since it was last asked about (before another document).
    if (const std::optional<Settled> found = takeSettled(check.Id)) {
        if (found->number > 0) {
            completeWithoutReply(check, found->number, found->position);
            finishFoundRegistered(check);
            return PendingRegistered;
        }
        storeCancelled(check);
        return PendingNotRegistered;
    }

    if (!check.keptObject().contains(NotedDocNumberKey)) {
        // The number is noted before a check leaves: this one never left.
        logInfo(LogTag, this, QStringLiteral("check %1 was never sent: open again").arg(check.Id));
        check.cancelRegistration();
        store(check);
        return PendingNotRegistered;
    }
    const int noted = check.keptObject().value(NotedDocNumberKey).toInt(-1);
    int seen = -1;
    switch (compareNumbering(noted, &seen)) {
    case Verdict::Registered:
        unresolved.remove(check.Id);
        undecided.remove(check.Id);
        completeWithoutReply(check, noted, check.Position);
        finishFoundRegistered(check);
        return PendingRegistered;
    case Verdict::NotRegistered:
        unresolved.remove(check.Id);
        undecided.remove(check.Id);
        logInfo(LogTag, this,
                QStringLiteral("check %1 was not registered (next number %2): open again").arg(check.Id).arg(seen));
        storeCancelled(check);
        return PendingNotRegistered;
    case Verdict::CannotAsk:
        unresolved.insert(check.Id, check.toJson(false));
        showError(TextPendingUnknown.arg(fiscal->errorString().isEmpty() ? TextNoConnection : fiscal->errorString()));
        return PendingUnknown;
    case Verdict::Undecided:
        unresolved.remove(check.Id);
        undecided.insert(check.Id, undecidedText(noted, seen));
        showError(undecided.value(check.Id));
        return PendingUnknown;
    }
    return PendingUnknown;
}

bool ModelFiscal::settleUndecidedCheck(Orvel::Check& check, bool registered, const Orvel::User& decidedBy)
{
    lastError.clear();
    const auto refuse = [this](const QString& text) {
        lastError = text;
        logWarning(LogTag, this, text);
        return false;
    };
    if (check.StatusFlag != Orvel::Document::StatusRegistering || undecided.value(check.Id).isEmpty())
        return refuse(TextNothingToSettle);
    const int noted = check.keptObject().value(NotedDocNumberKey).toInt(-1);
    if (registered && noted < 0)
        return refuse(TextNoNotedNumber);
    if (!beginDocument(false))
        return false;
    DocumentScope scope(this);

    const QString who = QStringLiteral("%1 (%2)").arg(decidedBy.Name, decidedBy.Id);
    if (registered) {
        completeWithoutReply(check, noted, check.Position);
        check.keptObject().insert(SettledByHandKey,
                                  QJsonObject{{SettledUserId, decidedBy.Id},
                                              {SettledUserName, decidedBy.Name},
                                              {SettledAt, QDateTime::currentDateTime().toString(Qt::ISODateWithMs)}});
        finishRegisteredCheck(check, notedChange(check), false);
        logInfo(LogTag, this,
                QStringLiteral("check %1 declared registered as number %2 by %3").arg(check.Id).arg(noted).arg(who));
    } else {
        storeCancelled(check);
        logInfo(LogTag, this, QStringLiteral("check %1 declared not registered by %2: open again").arg(check.Id, who));
    }
    undecided.remove(check.Id);
    unresolved.remove(check.Id);
    settled.remove(check.Id);
    // The error that announced the undecided outcome is answered now.
    lastError.clear();
    emit sgnStateChanged();
    return true;
}

void ModelFiscal::retryFiscalOutcome()
{
    if (retryWait)
        retryWait->finish();
}

bool ModelFiscal::beginDocument(bool settle)
{
    if (documentInProgress) {
        showError(TextBusy);
        return false;
    }
    documentInProgress = true;
    // Nothing goes to the register while a registered document is not
    // stored: the store must hear of every document in the order they came.
    if (refuseWhileUnsaved() || (settle && !settleUnresolved())) {
        documentInProgress = false;
        return false;
    }
    return true;
}

ModelFiscal::Sent ModelFiscal::sendDocument(Orvel::Document& document, int noted, const QDateTime& sentAt,
                                            const std::function<bool(ModuleFiscal&)>& send)
{
    const bool ok = send(*fiscal);
    const ModuleFiscal::RequestOutcome outcome = fiscal->lastRequestOutcome();
    if (ok || outcome != ModuleFiscal::RequestOutcome::Unknown) {
        // Registered, refused, or never sent: the register said so (or
        // never saw it).
        slotStateChanged();
        return ok ? Sent::Registered : Sent::Failed;
    }

    // Sent, and no usable answer: the register may have registered it.
    const QString sendError = fiscal->errorString().isEmpty() ? TextNoConnection : fiscal->errorString();
    logWarning(LogTag, this,
               QStringLiteral("%1: no answer from the register (%2); finding out whether it registered number %3")
                   .arg(document.typeName(), sendError)
                   .arg(noted));
    int seen = -1;
    switch (findOutRegistration(noted, &seen)) {
    case Verdict::Registered:
        completeWithoutReply(document, noted, sentAt);
        slotStateChanged();
        return Sent::RegisteredWithoutReply;
    case Verdict::NotRegistered:
        logInfo(LogTag, this,
                QStringLiteral("%1 was not registered (next number %2)").arg(document.typeName()).arg(seen));
        showError(sendError);
        return Sent::Failed;
    case Verdict::Undecided:
        showError(undecidedText(noted, seen));
        return Sent::Undecided;
    case Verdict::CannotAsk:
        showError(TextUndecided.arg(fiscal->errorString().isEmpty() ? sendError : fiscal->errorString()));
        return Sent::CannotAsk;
    }
    return Sent::Undecided;
}

ModelFiscal::Verdict ModelFiscal::compareNumbering(int noted, int* seen)
{
    *seen = -1;
    if (!fiscal->readNextDocNumber(*seen))
        return Verdict::CannotAsk;
    if (noted < 0 || *seen < 0)
        return Verdict::Undecided;
    if (*seen == noted)
        return Verdict::NotRegistered;
    if (noted < std::numeric_limits<int>::max() && *seen == noted + 1)
        return Verdict::Registered;
    return Verdict::Undecided;
}

ModelFiscal::Verdict ModelFiscal::findOutRegistration(int noted, int* seen)
{
    for (int attempt = 1;; ++attempt) {
        const Verdict verdict = compareNumbering(noted, seen);
        if (verdict != Verdict::CannotAsk)
            return verdict;
        // Only an unreachable register is asked again; one that answers
        // with a refusal will not say more the next time.
        const ModuleFiscal::RequestOutcome outcome = fiscal->lastRequestOutcome();
        if (outcome != ModuleFiscal::RequestOutcome::NotSent && outcome != ModuleFiscal::RequestOutcome::Unknown)
            return Verdict::CannotAsk;

        const QString reason = fiscal->errorString().isEmpty() ? TextNoConnection : fiscal->errorString();
        const QString text = TextOutcomeUnknown.arg((outcomeRetryMs + 999) / 1000).arg(reason);
        lastError = text;
        logWarning(LogTag, this, QStringLiteral("outcome unknown, try %1: %2").arg(attempt).arg(reason));
        if (attempt == 1)
            emit sgnShowFiscalError(text);
        emit sgnFiscalOutcomeUnknown(text);
        emit sgnStateChanged();

        EventWait pause;
        retryWait = &pause;
        pause.wait(outcomeRetryMs);
        retryWait = nullptr;
    }
}

QString ModelFiscal::undecidedText(int noted, int seen) const
{
    if (noted < 0 || seen < 0)
        return TextUndecided.arg(TextNoNumbering);
    return TextUndecided.arg(TextNumberMoved.arg(seen).arg(noted).arg(qint64(noted) + 1));
}

void ModelFiscal::completeWithoutReply(Orvel::Document& document, int number, const QDateTime& sentAt)
{
    // The register's signature and time came with the lost reply; the
    // document keeps a marked stand-in for the signature and the time it was
    // sent, so that it is never sent again and can be found by signature.
    document.completeRegistration(QString::number(number), lostReplySignature(number), sentAt);
    document.keptObject().insert(ReplyLostKey, true);
    document.keptObject().remove(NotedDocNumberKey);
    logWarning(LogTag, this,
               QStringLiteral("%1 %2 registered as number %3; the register's reply was lost")
                   .arg(document.typeName(), document.Id)
                   .arg(number));
}

void ModelFiscal::completeRollbackWithoutReply(Orvel::Cancellation& document)
{
    // What the reply would have said: the annulled document (the register's
    // last annulled one) and its total (from the stored check, when it is a
    // sale check of this register).
    int lastSale = 0;
    int lastRollback = 0;
    if (fiscal->getLastDocNumbers(lastSale, lastRollback) && lastRollback > 0) {
        document.CanceledDocNumber = QString::number(lastRollback);
        if (storage) {
            std::unique_ptr<Orvel::Check> annulled(
                storage->getCheckByNumber(fiscal->getSerialId(), QString(), document.CanceledDocNumber));
            if (annulled)
                document.TotalSum = annulled->TotalSum;
        }
    }
}

void ModelFiscal::finishRegisteredCheck(Orvel::Check& check, double change, bool tellCashier)
{
    check.keptObject().remove(ChangeKey);
    // Registered: only a forced payment is taken now.
    if (change != 0)
        check.addPayment(Orvel::Payment(Orvel::Payment::TypeCash, std::fabs(change), ChangeDescription), true);
    storeRegistered(check, tellCashier);
}

void ModelFiscal::finishFoundRegistered(Orvel::Check& check)
{
    // Nobody saves this check after this model: the cashier is told here.
    finishRegisteredCheck(check, notedChange(check), true);
    for (const QString& failure : deleteUsedPreChecks(check.PredChecks, false))
        logCritical(LogTag, this,
                    QStringLiteral("check %1: a used pre-check was not deleted yet: %2").arg(check.Id, failure));
}

QList<Orvel::PredCheck> ModelFiscal::usedPreChecksDeleted(const QList<Orvel::PredCheck>& preChecks)
{
    QList<Orvel::PredCheck> used;
    for (const Orvel::PredCheck& preCheck : preChecks) {
        if (preCheck.Template)
            continue;
        used.append(preCheck);
        used.last().Deleted = true;
    }
    return used;
}

QStringList ModelFiscal::deleteUsedPreChecks(const QList<Orvel::PredCheck>& preChecks, bool tellCashier)
{
    QStringList failures;
    for (const Orvel::PredCheck& used : usedPreChecksDeleted(preChecks)) {
        const StorageResult result = storeUntilSaved(used, tellCashier);
        if (!result.isOk())
            failures.append(result.message);
    }
    return failures;
}

double ModelFiscal::notedChange(const Orvel::Check& check)
{
    return check.keptObject().value(ChangeKey).toDouble(0);
}

void ModelFiscal::storeCancelled(Orvel::Check& check)
{
    check.cancelRegistration();
    check.keptObject().remove(NotedDocNumberKey);
    check.keptObject().remove(ChangeKey);
    store(check);
}

bool ModelFiscal::settleUnresolved()
{
    for (auto it = unresolved.begin(); it != unresolved.end();) {
        Orvel::Check stored(it.value());
        const int noted = stored.keptObject().value(NotedDocNumberKey).toInt(-1);
        int seen = -1;
        switch (compareNumbering(noted, &seen)) {
        case Verdict::Registered:
            completeWithoutReply(stored, noted, stored.Position);
            finishFoundRegistered(stored);
            settled.insert(stored.Id, {noted, stored.Position});
            break;
        case Verdict::NotRegistered:
            storeCancelled(stored);
            settled.insert(stored.Id, {0, QDateTime()});
            break;
        case Verdict::Undecided:
            // Left "registering" in the store; resolvePendingCheck() will
            // tell the cashier.
            undecided.insert(stored.Id, undecidedText(noted, seen));
            logWarning(LogTag, this,
                       QStringLiteral("check %1 cannot be settled: %2").arg(stored.Id, undecided.value(stored.Id)));
            break;
        case Verdict::CannotAsk:
            showError(TextSettleFirst.arg(fiscal->errorString().isEmpty() ? TextNoConnection : fiscal->errorString()));
            return false;
        }
        it = unresolved.erase(it);
    }
    return true;
}

std::optional<ModelFiscal::Settled> ModelFiscal::takeSettled(const QString& id)
{
    const auto it = settled.constFind(id);
    if (it == settled.constEnd())
        return std::nullopt;
    const Settled found = it.value();
    settled.erase(it);
    return found;
}

void ModelFiscal::replaceJewelryGtin(Orvel::Check& check)
{
    for (int i = 0; i < check.Lines.size(); ++i) {
        Orvel::CheckLine& line = check.Lines[i];
        if (line.MarkSI.isEmpty())
            continue;
        const auto decoding =
            QByteArray::fromBase64Encoding(line.MarkSI.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoding.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
            continue;
        const QString decoded = QString::fromUtf8(decoding.decoded.trimmed());
        if (!markUuidRegex.match(decoded).hasMatch() && !markDigits16Regex.match(decoded).hasMatch())
            continue;

        Orvel::Goods goods = line.Goods;
        if (goods.Barcode == JewelryGtin)
            continue;
        logInfo(LogTag, nullptr,
                QStringLiteral("Jewelry marking code found at line %1: change original GTIN %2 to fixed GTIN %3")
                    .arg(QString::number(i), goods.Barcode, JewelryGtin));
        goods.Name = goods.Name + QStringLiteral(" {") + goods.Barcode + QStringLiteral("}");
        goods.Barcode = JewelryGtin;
        line.Goods = goods;
    }
}

bool ModelFiscal::cancellation(Orvel::Check& check)
{
    lastError.clear();
    if (!fiscal) {
        showError(QStringLiteral("Отмена чека не выполнена: программная касса недоступна"));
        return false;
    }
    if (!beginDocument())
        return false;
    DocumentScope scope(this);
    const bool ok = fiscal->cancellation(check);
    if (!ok)
        reportFailure(QStringLiteral("Программная касса не выполнила отмену чека"));
    return ok;
}

// ---------------------------------------------------------------------------
// Copies and printing

bool ModelFiscal::printCopy(int number)
{
    return callAndRefresh(false, [&](ModuleFiscal& f) { return f.printCopy(number); });
}

bool ModelFiscal::printCopyZ(int number)
{
    return callAndRefresh(false, [&](ModuleFiscal& f) { return f.printCopyZ(number); });
}

bool ModelFiscal::printLast()
{
    return callAndRefresh(false, [&](ModuleFiscal& f) { return f.printLast(); });
}

bool ModelFiscal::printText(QString text)
{
    return callAndRefresh(false, [&](ModuleFiscal& f) { return f.printText(text); });
}

void ModelFiscal::openBox()
{
    if (fiscal)
        fiscal->openBox();
}

// ---------------------------------------------------------------------------
// Inline accessors: no error handling of their own

bool ModelFiscal::markMode()
{
    return fiscal && fiscal->markMode();
}

QString ModelFiscal::getPaymOther()
{
    return fiscal ? fiscal->paymOther : QString();
}

void ModelFiscal::switchPaymOther()
{
    if (fiscal)
        fiscal->switchPaymOther();
}

void ModelFiscal::setPaymOtherTo(QString pName)
{
    if (fiscal)
        fiscal->setPaymOtherTo(pName);
}

bool ModelFiscal::getExternalCheckParamsConfigured()
{
    return fiscal && fiscal->hasExternalCheckParams();
}

void ModelFiscal::switchExternalCheckParam()
{
    if (fiscal)
        fiscal->switchExternalCheckParam();
}

QString ModelFiscal::getExternalCheckParam()
{
    return fiscal ? fiscal->getExternalCheckParam() : QString();
}

// ---------------------------------------------------------------------------
// Stored checks

QString ModelFiscal::shiftStartPosition(bool shiftOpened, const QString& shiftOpenDate)
{
    if (!shiftOpened)
        return QString();
    // The register's opening date has a blank where the stored format has
    // its "T"; "---" (after a closing) and an empty text are no date.
    QString text = shiftOpenDate.trimmed();
    const int blank = text.indexOf(QLatin1Char(' '));
    if (blank > 0)
        text[blank] = QLatin1Char('T');
    QDateTime opened = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!opened.isValid())
        opened = QDateTime::fromString(text, Qt::ISODate);
    if (!opened.isValid())
        return QString();
    // The stored documents write their positions this way, and texts of
    // this form compare in time order.
    return opened.toString(Qt::ISODateWithMs);
}

std::unique_ptr<Orvel::Check> ModelFiscal::storedCheckByNumber(const QString& number, const QString& from)
{
    namespace D = Orvel::Keys::Document;
    FindOptions o;
    o.type = D::CollectionName;
    o.conditions.append(FindCondition(Orvel::Keys::DataObject::Deleted, FindCondition::Eq, false));
    o.conditions.append(FindCondition(D::SerialId, FindCondition::Eq, fiscal->getSerialId()));
    o.conditions.append(FindCondition(QStringLiteral("Type"), FindCondition::Eq, Orvel::Keys::Check::TypeName));
    o.conditions.append(FindCondition(D::Number, FindCondition::Eq, number));
    if (!from.isEmpty())
        o.conditions.append(FindCondition(D::Position, FindCondition::Gte, from));
    o.orderBy.append(QStringLiteral("-") + D::Position);
    o.limit = 1;
    const StorageResult result = storage->find(o);
    if (!result.isOk() || !result.data.isArray() || result.data.toArray().isEmpty())
        return nullptr;
    return latestVersion(new Orvel::Check(result.data.toArray().first().toObject()));
}

QString ModelFiscal::lastPaymentDocumentOtherThan(const QString& number)
{
    // The register's last payment document: the number of its last sale or
    // refund check.
    int lastPayment = 0;
    int lastRollback = 0;
    if (!fiscal->getLastDocNumbers(lastPayment, lastRollback))
        return TextRollbackCannotAsk.arg(fiscal->errorString().isEmpty() ? TextNoConnection : fiscal->errorString());
    if (sameDocumentNumber(QString::number(lastPayment), number))
        return QString();
    if (lastPayment <= 0)
        return TextRollbackNoDocument;
    const FiscalState state = fiscal->getState();
    const std::unique_ptr<Orvel::Check> last =
        storedCheckByNumber(QString::number(lastPayment), shiftStartPosition(state.shiftOpened, state.shiftOpenDate));
    if (last && last->Refund)
        return TextRollbackOnlyLast.arg(TextRollbackLastRefund.arg(lastPayment));
    if (last && last->keptObject().value(RollbackMarkKey).isBool())
        return TextRollbackOnlyLast.arg(TextRollbackLastAnnulled.arg(lastPayment));
    return TextRollbackOnlyLast.arg(TextRollbackLastOther.arg(lastPayment));
}

std::unique_ptr<Orvel::Check> ModelFiscal::annulmentTarget(QString* refusal)
{
    refusal->clear();
    const FiscalState state = fiscal->getState();
    // Only checks of the current shift can be annulled; without an open
    // shift whose start is known there is nothing to offer.
    const QString from = shiftStartPosition(state.shiftOpened, state.shiftOpenDate);
    if (from.isEmpty()) {
        logDebug(LogTag, this,
                 QStringLiteral("no open shift with a known start (%1): nothing to annul").arg(state.shiftOpenDate));
        return nullptr;
    }
    std::unique_ptr<Orvel::Check> found =
        latestVersion(storage->getCheckByNumber(fiscal->getSerialId(), from, QString()));
    // A check still "registering" (its outcome not found out) is no
    // registered check to annul.
    if (!found || found->StatusFlag != Orvel::Document::StatusRegistered ||
        found->keptObject().value(RollbackMarkKey).isBool())
        return nullptr;
    *refusal = lastPaymentDocumentOtherThan(found->Number);
    if (!refusal->isEmpty()) {
        logWarning(LogTag, this, QStringLiteral("check %1 cannot be annulled: %2").arg(found->Number, *refusal));
        return nullptr;
    }
    return found;
}

QVariantMap ModelFiscal::getLastCheckDataAvailForRollback()
{
    namespace C = Orvel::Keys::Check;
    namespace D = Orvel::Keys::Document;
    lastError.clear();
    rollbackOffer.clear();
    if (!fiscal || !storage)
        return {};
    QString refusal;
    const std::unique_ptr<Orvel::Check> found = annulmentTarget(&refusal);
    if (!found) {
        if (!refusal.isEmpty())
            showError(refusal);
        return {};
    }
    rollbackOffer = found->Number;

    QVariantMap map;
    map.insert(D::Number, found->Number);
    map.insert(C::PosRRN, found->PosRRN);
    map.insert(C::PosSum, found->PosSum);
    map.insert(D::TotalSum, found->TotalSum);
    map.insert(D::Position, found->Position.toString(MapPositionFormat));
    map.insert(MapUid, found->Signature);
    map.insert(MapOriginalCode, found->PosOriginalCode);
    return map;
}

std::unique_ptr<Orvel::Check> ModelFiscal::checkForRtpRefund(const QString& checkNumber)
{
    const QString from =
        QDateTime::currentDateTime().addDays(-RtpLookBackDays).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return latestVersion(storage->getCheckByNumber(fiscal->getSerialId(), from, checkNumber));
}

QVariantMap ModelFiscal::getRtpDataOfCheck(QString checkNumber)
{
    namespace C = Orvel::Keys::Check;
    namespace D = Orvel::Keys::Document;
    lastError.clear();
    if (!fiscal || !storage)
        return {};
    const std::unique_ptr<Orvel::Check> found = checkForRtpRefund(checkNumber);
    if (!found || found->StatusFlag != Orvel::Document::StatusRegistered ||
        found->keptObject().value(RollbackMarkKey).isBool())
        return {};
    const double left = Orvel::roundMoney(found->RtpSum - rtpRefunded(*found), 2);
    if (found->keptObject().contains(RtpRefundedKey) && left <= 0) {
        showError(TextRtpRefundedWhole.arg(found->Number));
        return {};
    }

    QVariantMap map;
    map.insert(D::Number, found->Number);
    map.insert(C::RtpInvoiceId, found->RtpInvoiceId);
    map.insert(C::RtpUid, found->RtpUid);
    map.insert(C::RtpSum, left);
    map.insert(C::RtpCncp, found->RtpCncp);
    map.insert(D::Position, found->Position.toString(MapPositionFormat));
    return map;
}

bool ModelFiscal::recordRtpRefund(QString checkNumber, QString rtpUid, double sum)
{
    if (!fiscal || !storage || !std::isfinite(sum) || sum <= 0)
        return false;
    const std::unique_ptr<Orvel::Check> found = checkForRtpRefund(checkNumber);
    if (!found || found->RtpUid.isEmpty() || found->RtpUid != rtpUid) {
        logCritical(LogTag, this,
                    QStringLiteral("QR refund of %1 (UID %2) not recorded: no such stored QR payment")
                        .arg(checkNumber, rtpUid));
        return false;
    }
    const double refunded = Orvel::roundMoney(rtpRefunded(*found) + sum, 2);
    found->keptObject().insert(RtpRefundedKey, refunded);
    logInfo(LogTag, this,
            QStringLiteral("QR refund of check %1 recorded: %2 of %3 refunded")
                .arg(found->Number)
                .arg(refunded)
                .arg(found->RtpSum));
    return storeUntilSaved(*found, true).isOk();
}

bool ModelFiscal::setCheckRollbackStateByUID(QString uid)
{
    if (!fiscal || !storage)
        return false;
    std::unique_ptr<Orvel::Check> found = latestVersion(storage->getCheckByUID(fiscal->getSerialId(), uid));
    if (!found)
        return false;

    // Mark only the check that the register really annulled, and only once
    // per annulment.
    if (!rollbackPending) {
        showError(QStringLiteral("Чек №%1 не отмечен как аннулированный: программная касса не "
                                 "сообщала об аннулировании документа.")
                      .arg(found->Number));
        return false;
    }
    if (!sameDocumentNumber(lastCanceledDocNumber, found->Number)) {
        const QString canceled = lastCanceledDocNumber.trimmed().isEmpty()
                                     ? QStringLiteral("без номера")
                                     : QStringLiteral("№") + lastCanceledDocNumber;
        showError(QStringLiteral("Программная касса аннулировала документ %1, а не чек №%2. "
                                 "Чек №%2 не отмечен как аннулированный.")
                      .arg(canceled, found->Number));
        return false;
    }
    rollbackPending = false;
    lastCanceledDocNumber.clear();

    found->keptObject().insert(RollbackMarkKey, true);
    // Kept until stored when the store refuses: the annulment is registered.
    storeUntilSaved(*found, true);
    return true;
}

void ModelFiscal::setCheckRollbackPosSumByUID(QString uid)
{
    if (!fiscal || !storage)
        return;
    std::unique_ptr<Orvel::Check> found = latestVersion(storage->getCheckByUID(fiscal->getSerialId(), uid));
    if (!found)
        return;
    if (found->PosSum > 0)
        found->PosSum = -found->PosSum;
    // The card part has been reversed on the terminal: recorded for good.
    storeUntilSaved(*found, true);
}
