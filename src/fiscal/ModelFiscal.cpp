#include "ModelFiscal.h"

#include <memory>

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include "Cancellation.h"
#include "CashShift.h"
#include "Check.h"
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

ModelFiscal::ModelFiscal(ModuleFiscal* fiscal, ModuleLogin* auth, ModuleStorage* storage)
    : QObject(nullptr), fiscal(fiscal), auth(auth), storage(storage)
{
    if (fiscal)
        connect(fiscal, SIGNAL(stateChanged()), this, SLOT(slotStateChanged()));
}

ModelFiscal::~ModelFiscal() = default;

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
    // The result is not looked at: a document the register has registered
    // stays registered whether or not the store took it.
    if (storage)
        storage->save(document.collectionName(), document.typeName(), document.toJson(false));
}

void ModelFiscal::storeRegistered(const Orvel::Document& document)
{
    noteRegisteredNumber(document.Number);
    store(document);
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
    const int last = fiscal->getLastDocNumber();
    int next = last >= 0 ? last + 1 : 0;
    if (!refreshed && lastRegisteredNumber > 0 && lastRegisteredNumber + 1 > next)
        next = lastRegisteredNumber + 1;
    logDebug(LogTag, this,
             QStringLiteral("next check number %1 (%2)")
                 .arg(next)
                 .arg(refreshed ? QStringLiteral("from the register") : QStringLiteral("register not refreshed")));
    return next;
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
    return callAndRefresh(true, [&](ModuleFiscal& f) { return f.openShift(); });
}

bool ModelFiscal::closeShift()
{
    namespace K = OrvelPos::Key;
    lastError.clear();
    if (!fiscal)
        return false;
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
        store(shift);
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
    Orvel::MoneyOrder document(currentAuthor(), fiscal->getSerialId(), sum);
    document.IsDeposit = isDeposit;
    document.reset();

    const bool ok = fiscal->moneyOrder(document);
    slotStateChanged();
    if (ok) {
        storeRegistered(document);
    }
    return ok;
}

bool ModelFiscal::issuingCash(double sum, QString rrn)
{
    lastError.clear();
    if (!fiscal)
        return false;
    Orvel::IssuingCash document(currentAuthor(), fiscal->getSerialId(), sum);
    document.reset();

    const bool ok = fiscal->issuingCash(document);
    // The reference number is kept with the document, not sent to the
    // register.
    document.PosRRN = rrn;
    slotStateChanged();
    if (ok) {
        storeRegistered(document);
    }
    return ok;
}

bool ModelFiscal::rollback(bool noprint, bool elCheck, QString rrn)
{
    lastError.clear();
    // Whatever happens now, an earlier annulment no longer allows a mark.
    rollbackPending = false;
    lastCanceledDocNumber.clear();
    if (!fiscal)
        return false;
    Orvel::Cancellation document(currentAuthor(), fiscal->getSerialId(), 0);
    document.reset();

    const bool ok = fiscal->rollback(document, noprint, elCheck);
    slotStateChanged();
    if (ok) {
        document.PosRRN = rrn;
        storeRegistered(document);
        rollbackPending = true;
        lastCanceledDocNumber = document.CanceledDocNumber;
        logInfo(LogTag, this,
                QStringLiteral("rollback registered as %1, annulled document %2")
                    .arg(document.Number, document.CanceledDocNumber));
    }
    return ok;
}

bool ModelFiscal::check(Orvel::Check* check, bool noPrint, bool elCheckPrintCloudUrl)
{
    lastError.clear();
    if (!check || !fiscal)
        return false;
    if (!check->Signature.isEmpty()) {
        logInfo(LogTag, nullptr, QStringLiteral("Skip: check was already closed."));
        return true;
    }

    check->keptObject().insert(OrvelPos::Key::Noprint, noPrint);
    check->keptObject().insert(OrvelPos::Key::ElCheckPrintCloudUrl, elCheckPrintCloudUrl);
    replaceJewelryGtin(*check);

    const bool ok = fiscal->check(*check);
    slotStateChanged();
    if (!ok)
        return false;

    storeRegistered(*check);
    return true;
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

QVariantMap ModelFiscal::getLastCheckDataAvailForRollback()
{
    namespace C = Orvel::Keys::Check;
    namespace D = Orvel::Keys::Document;
    if (!fiscal || !storage)
        return {};
    const FiscalState state = fiscal->getState();
    // Only checks of the current shift can be annulled; without an open
    // shift whose start is known there is nothing to offer.
    const QString from = shiftStartPosition(state.shiftOpened, state.shiftOpenDate);
    if (from.isEmpty()) {
        logDebug(LogTag, this,
                 QStringLiteral("no open shift with a known start (%1): nothing to annul").arg(state.shiftOpenDate));
        return {};
    }
    std::unique_ptr<Orvel::Check> found(storage->getCheckByNumber(fiscal->getSerialId(), from, QString()));
    if (!found || found->keptObject().value(RollbackMarkKey).isBool())
        return {};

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

QVariantMap ModelFiscal::getRtpDataOfCheck(QString checkNumber)
{
    namespace C = Orvel::Keys::Check;
    namespace D = Orvel::Keys::Document;
    if (!fiscal || !storage)
        return {};
    const QString from =
        QDateTime::currentDateTime().addDays(-RtpLookBackDays).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    std::unique_ptr<Orvel::Check> found(storage->getCheckByNumber(fiscal->getSerialId(), from, checkNumber));
    if (!found || found->keptObject().value(RollbackMarkKey).isBool())
        return {};

    QVariantMap map;
    map.insert(D::Number, found->Number);
    map.insert(C::RtpInvoiceId, found->RtpInvoiceId);
    map.insert(C::RtpUid, found->RtpUid);
    map.insert(C::RtpSum, found->RtpSum);
    map.insert(C::RtpCncp, found->RtpCncp);
    map.insert(D::Position, found->Position.toString(MapPositionFormat));
    return map;
}

void ModelFiscal::setCheckRollbackStateByUID(QString uid)
{
    if (!fiscal || !storage)
        return;
    std::unique_ptr<Orvel::Check> found(storage->getCheckByUID(fiscal->getSerialId(), uid));
    if (!found)
        return;

    // Mark only the check that the register really annulled, and only once
    // per annulment.
    if (!rollbackPending) {
        showError(QStringLiteral("Чек №%1 не отмечен как аннулированный: программная касса не "
                                 "сообщала об аннулировании документа.")
                      .arg(found->Number));
        return;
    }
    if (!sameDocumentNumber(lastCanceledDocNumber, found->Number)) {
        const QString canceled = lastCanceledDocNumber.trimmed().isEmpty()
                                     ? QStringLiteral("без номера")
                                     : QStringLiteral("№") + lastCanceledDocNumber;
        showError(QStringLiteral("Программная касса аннулировала документ %1, а не чек №%2. "
                                 "Чек №%2 не отмечен как аннулированный.")
                      .arg(canceled, found->Number));
        return;
    }
    rollbackPending = false;
    lastCanceledDocNumber.clear();

    found->keptObject().insert(RollbackMarkKey, true);
    store(*found);
}

void ModelFiscal::setCheckRollbackPosSumByUID(QString uid)
{
    if (!fiscal || !storage)
        return;
    std::unique_ptr<Orvel::Check> found(storage->getCheckByUID(fiscal->getSerialId(), uid));
    if (!found)
        return;
    if (found->PosSum > 0)
        found->PosSum = -found->PosSum;
    store(*found);
}
