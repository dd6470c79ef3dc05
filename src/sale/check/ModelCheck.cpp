#include "ModelCheck.h"

#include <cmath>

#include <QJsonValue>

#include "FindOptions.h"
#include "JsonText.h"
#include "MarkCode.h"
#include "ModelFiscal.h"
#include "ModuleDisplay.h"
#include "ModuleFiscal.h"
#include "ModuleLogin.h"
#include "ModuleStorage.h"
#include "OrvelKeys.h"
#include "orveldebug.h"

namespace K = Orvel::Keys;

const QString ModelCheck::logTag = QStringLiteral("ModelCheck");

const QString ModelCheck::textNotCashier =
    QStringLiteral("Пользователь не авторизован либо для проведения операции недостаточен уровень прав");
const QString ModelCheck::textNotAuthenticated = QStringLiteral(
    "Кассир не был аутентифицирован.\nПожалуйста, выберите кассира и войдите в систему со своим паролем.");
const QString ModelCheck::textMarkAwaited = QStringLiteral("Отсканируйте код маркировки для предыдущего товара");
const QString ModelCheck::textStockTooSmall =
    QStringLiteral("Недостаточное количество товара '%1'\n\nВ наличии: %2\nВсего запрашивается: %3");
const QString ModelCheck::textSaveFailed = QStringLiteral("Ошибка сохранения чека:\n");
const QString ModelCheck::textSaveRepeated =
    QStringLiteral("\n\nСохранение повторяется автоматически; пока оно не выполнится, новые документы в "
                   "программную кассу не отправляются.");
const QString ModelCheck::textNotCleared = QStringLiteral("\n\nЧек не очищен.");
const QString ModelCheck::textRtpRefundNoCheck =
    QStringLiteral("Нет открытого чека: возврат платежа ЗАРН записывается в чек возврата. Сначала укажите "
                   "товар(ы) возврата.");
const QString ModelCheck::textRtpRefundTaken = QStringLiteral("В открытом чеке уже записан платеж ЗАРН.");
const QString ModelCheck::textPredCheckDeleteFailed = QStringLiteral("Ошибка удаления предчека:\n");
const QString ModelCheck::textDuplicateMark =
    QStringLiteral("Такой код маркировки уже присвоен товару\n%1 '%2'\n(позиция в чеке %3)");
const QString ModelCheck::textBadLineIndex = QStringLiteral("Позиция %1 отсутствует в чеке");
const QString ModelCheck::textCheckBeingRegistered =
    QStringLiteral("Чек регистрируется в кассе. Дождитесь окончания операции.");
const QString ModelCheck::textPendingUnresolved =
    QStringLiteral("Не удалось узнать у кассы, зарегистрирован ли предыдущий чек. Повторите операцию позже.");
const QString ModelCheck::textNoGoods = QStringLiteral("Необходимо указать товар(ы)");
const QString ModelCheck::textRefundOnly = QStringLiteral("Возможно только проведение операции возврата.");
const QString ModelCheck::textMarksToScan =
    QStringLiteral("Присутствуют товары, которым требуется считать их коды маркировки");
const QString ModelCheck::textBadMarksAtPayment =
    QStringLiteral("При оплате не допускается указание бракованных кодов маркировки");
const QString ModelCheck::textFiscalBusy =
    QStringLiteral("Программная касса занята: дождитесь окончания операции с предыдущим документом");
const QString ModelCheck::textSeniorNeeded = QStringLiteral("Необходима авторизация старшего кассира");
const QString ModelCheck::textSeniorWrongPassword = QStringLiteral("Неверный пароль старшего кассира");
const QString ModelCheck::textCannotClear = QStringLiteral("Внимание! Чек не может быть очищен.");
const QString ModelCheck::textCannotClearPos = QStringLiteral("\nПричина: содержит платеж POS терминалом");
const QString ModelCheck::textCannotClearRtp = QStringLiteral("\nПричина: содержит платеж ЗАРН");
const QString ModelCheck::textFreeSumExceeded = QStringLiteral("Превышение максимально разрешенной суммы %1");
const QString ModelCheck::textPaymentDataRefused =
    QStringLiteral("Нет открытого чека: данные платежа не записаны в чек.");
const QString ModelCheck::textPaymentsNotMatching =
    QStringLiteral("Сумма оплаты %1 не совпадает с суммой чека %2. Повторите оплату.");
const QString ModelCheck::textNegativePayment =
    QStringLiteral("Сумма оплаты не может быть отрицательной: %1. Повторите оплату.");
const QString ModelCheck::textBadChange = QStringLiteral("Неверная сумма сдачи: %1. Повторите оплату.");
const QString ModelCheck::textChangeOverCash = QStringLiteral("Сдача %1 больше суммы наличных %2. Повторите оплату.");
const QString ModelCheck::textDiscountOver100 = QStringLiteral("Скидка не может превышать 100% (указано %1%)");
const QString ModelCheck::textPredCheckPieces =
    QStringLiteral("Предчек не может быть добавлен: количество маркированного товара '%1' должно быть целым "
                   "числом штук от 1 до %2 (указано %3)");
const QString ModelCheck::textPosSaleInFlight =
    QStringLiteral("Оплата через POS терминал на сумму %1 от %2 не была завершена программой: неизвестно, "
                   "прошла ли она.\nПроверьте последний чек POS терминала, прежде чем проводить оплату повторно. "
                   "Если оплата прошла, продолжите оформление без POS оплаты.");
const QString ModelCheck::textPosRefundInFlight =
    QStringLiteral("Возврат через POS терминал на сумму %1 от %2 не был завершен программой: неизвестно, "
                   "прошел ли он.\nПроверьте последний чек POS терминала, прежде чем проводить возврат повторно. "
                   "Если возврат прошел, продолжите оформление без POS возврата.");
const QString ModelCheck::textRegistrationUndecided =
    QStringLiteral("Не установлено, зарегистрирован ли чек в кассе. Старший кассир или администратор должен "
                   "проверить контрольную ленту программной кассы и указать, зарегистрирован ли чек.");
const QString ModelCheck::textNothingUndecided =
    QStringLiteral("Нет чека, для которого требуется решение о регистрации.");
const QString ModelCheck::textSettleNeedsSenior =
    QStringLiteral("Необходима авторизация старшего кассира или администратора");
const QString ModelCheck::textSettleWrongPassword =
    QStringLiteral("Неверный пароль старшего кассира или администратора");

namespace {

const QString kFreeDelete = QStringLiteral("FreeDelete");
const QString kAlwaysAskQuantity = QStringLiteral("AlwaysAskQuantity");
const QString kAskQuantity0 = QStringLiteral("AskQuantity0");
const QString kIncrementCountOnSameArticle = QStringLiteral("IncrementCountOnSameArticle");
const QString kMaxFreeSum = QStringLiteral("MaxFreeSum");
const QString kCheckMarkValidate = QStringLiteral("CheckMarkValidate");
const QString kCheckMarkGTIN = QStringLiteral("CheckMarkGTIN");
// A key of the goods record outside the goods fields, set by the back office.
const QString kStockQuantity = QStringLiteral("StockQuantity");
const QString kType = QStringLiteral("Type");

bool boolSetting(const QJsonObject& section, const QString& key, bool fallback)
{
    // A missing key or a value of another type, such as the text "true", gives the fallback.
    const QJsonValue v = section.value(key);
    return v.isBool() ? v.toBool() : fallback;
}

// A JSON integer, else the fallback.
int intSetting(const QJsonObject& section, const QString& key, int fallback)
{
    const QJsonValue v = section.value(key);
    if (!v.isDouble())
        return fallback;
    const double d = v.toDouble();
    // A fraction such as 1000.5 is refused rather than cut off, and the range test keeps the cast
    // to int below from overflowing.
    if (d != std::floor(d) || std::fabs(d) > 2147483647.0)
        return fallback;
    return int(d);
}

// List-model roles, numbered from 0 as the check panel reads them.
enum Role {
    RoleName = 0,
    RoleBarcode,
    RolePrice,
    RoleQuantity,
    RoleTotalSum,
    RoleDiscount,
    RoleSurcharge,
    RoleTax,
    RoleMarkType,
    RoleMarkReaded1,
    RoleMarkReaded2,
    RoleMarkBrak1,
    RoleMarkBrak2,
    RoleIsSale,
};

} // namespace

ModelCheck::ModelCheck(QJsonObject section, ModuleStorage* storage, ModuleLogin* auth, ModelFiscal* modelFiscal,
                       ModuleDisplay* display)
    : QAbstractListModel(nullptr)
{
    init(section);
    this->storage = storage;
    this->auth = auth;
    this->modelFiscal = modelFiscal;
    this->display = display;
    if (display)
        display->showLock(); // the locked text until a sale begins
    // Lines keep an index into this table in Tax, not the rate itself, so the order of the entries
    // is part of the data. Index 0 stands for no VAT, and its rate of -1 keeps it apart from the
    // real 0 % at index 1.
    taxTable = {
        {QStringLiteral("нет"), -1.0},    {QStringLiteral("НДС 0%"), 0.0},   {QStringLiteral("НДС 10%"), 0.1},
        {QStringLiteral("НДС 20%"), 0.2}, {QStringLiteral("НДС 25%"), 0.25},
    };
    logDebug(logTag, this, QStringLiteral("ModelCheck"));
}

ModelCheck::~ModelCheck() = default;

void ModelCheck::init(QJsonObject section)
{
    logDebug(logTag, this, QStringLiteral("init ") + compactJson(section));
    freeDelete = boolSetting(section, kFreeDelete, false);
    alwaysAskQuantity = boolSetting(section, kAlwaysAskQuantity, false);
    askQuantity0 = boolSetting(section, kAskQuantity0, false);
    incrementCountOnSameArticle = boolSetting(section, kIncrementCountOnSameArticle, false);
    maxFreeSum = intSetting(section, kMaxFreeSum, 1000);
    // Both mark tests are on unless the section holds an explicit false, while the options above
    // that default to false have to be switched on.
    checkMarkValidate = boolSetting(section, kCheckMarkValidate, true);
    checkMarkGTIN = boolSetting(section, kCheckMarkGTIN, true);
    logInfo(logTag, this,
            QStringLiteral("CheckMarkValidate is %1,  CheckMarkGTIN is %2")
                .arg(int(checkMarkValidate))
                .arg(int(checkMarkGTIN)));
}

// ------------------------------------------------------------- list model

int ModelCheck::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !currentCheck)
        return 0;
    return int(currentCheck->Lines.size());
}

QVariant ModelCheck::data(const QModelIndex& index, int role) const
{
    // The line index is tested again because a view may still ask with an index from before the
    // check was replaced.
    if (!currentCheck || !index.isValid() || !currentCheck->isLineIndexValid(index.row()))
        return QVariant();
    const Orvel::CheckLine& l = currentCheck->line(index.row());
    switch (role) {
    case RoleBarcode:
        return l.Goods.Barcode;
    case RolePrice:
        return l.Price;
    case RoleQuantity:
        return l.Quantity;
    case RoleTotalSum:
        return l.TotalSum;
    case RoleDiscount:
        return l.DiscountSum;
    case RoleSurcharge:
        return l.SurchargeSum;
    case RoleTax:
        return l.Tax;
    case RoleMarkType:
        return l.MarkType;
    case RoleMarkReaded1:
        // Any stored text counts as read, the placeholder included, so a defective code is
        // reported as read and as defective at the same time.
        return !l.MarkSI.isEmpty();
    case RoleMarkReaded2:
        return !l.MarkUKZ.isEmpty();
    case RoleMarkBrak1:
        return l.MarkSI == MarkCode::defectivePlaceholder;
    case RoleMarkBrak2:
        return l.MarkUKZ == MarkCode::defectivePlaceholder;
    case RoleIsSale:
        return l.Goods.Sale;
    default:
        // RoleName ends here together with any role that is not listed.
        return l.Goods.Name;
    }
}

QHash<int, QByteArray> ModelCheck::roleNames() const
{
    return {
        {RoleName, "name"},
        {RoleBarcode, "barcode"},
        {RolePrice, "price"},
        {RoleQuantity, "quantity"},
        {RoleTotalSum, "totalSum"},
        {RoleDiscount, "discount"},
        {RoleSurcharge, "surcharge"},
        {RoleTax, "tax"},
        {RoleMarkType, "marktype"},
        {RoleMarkReaded1, "markreaded1"},
        {RoleMarkReaded2, "markreaded2"},
        {RoleMarkBrak1, "markbrak1"},
        {RoleMarkBrak2, "markbrak2"},
        {RoleIsSale, "issale"},
    };
}

// ------------------------------------------------------------ state queries

bool ModelCheck::isOpenCheck() const
{
    // A check in registration is not open, so openCheckIfNeeded would replace it; callers must
    // therefore run refuseWhileRegistering before that.
    return currentCheck && currentCheck->StatusFlag == Orvel::Document::StatusOpen && !currentCheck->Deleted;
}

bool ModelCheck::getCheckIsOpen()
{
    return isOpenCheck();
}

bool ModelCheck::isPosPaymentMade() const
{
    return isOpenCheck() && !currentCheck->PosRRN.isEmpty();
}

bool ModelCheck::isPaymentTaken() const
{
    // Either identifier, that of a card terminal payment or that of a request-to-pay, means money
    // was taken, and addGoods and setPredCheck then leave the lines alone.
    return isOpenCheck() && (!currentCheck->PosRRN.isEmpty() || !currentCheck->RtpUid.isEmpty());
}

bool ModelCheck::isRegistering() const
{
    return currentCheck && currentCheck->StatusFlag == Orvel::Document::StatusRegistering;
}

bool ModelCheck::isMarkAwaiting()
{
    return firstLineAwaitingMark() >= 0;
}

bool ModelCheck::refuseWhileRegistering()
{
    if (fiscalWaits > 0) {
        logDebug(logTag, this, QStringLiteral("refused: a fiscal operation is in progress"));
        emit sgnShowError(textCheckBeingRegistered);
        return true;
    }
    if (!isRegistering())
        return false;
    if (registrationUndecided) {
        logDebug(logTag, this, QStringLiteral("refused: the check's registration is undecided"));
        emit sgnShowError(textRegistrationUndecided);
        return true;
    }
    if (pendingUnresolved && resolvePendingCurrentCheck())
        return false;
    if (registrationUndecided)
        return true; // just found out: sgnRegistrationUndecided has told the cashier
    logDebug(logTag, this, QStringLiteral("refused: the check is being registered"));
    emit sgnShowError(pendingUnresolved ? textPendingUnresolved : textCheckBeingRegistered);
    return true;
}

bool ModelCheck::refuseWithoutUser()
{
    if (auth && auth->isAppUserAuthed())
        return false;
    logDebug(logTag, this, QStringLiteral("refused: no user is logged in"));
    emit sgnShowError(textNotAuthenticated);
    return true;
}

bool ModelCheck::refuseWithoutCashier(const QString& text)
{
    if (auth && auth->isUserCashier())
        return false;
    emit sgnShowError(text);
    return true;
}

bool ModelCheck::refuseBadLineIndex(int idx)
{
    if (currentCheck && currentCheck->isLineIndexValid(idx))
        return false;
    logWarning(logTag, this, QStringLiteral("line index out of range: %1").arg(idx));
    // The cashier sees positions counted from 1. The sum is made in 64 bits so that the largest
    // int does not overflow.
    emit sgnShowError(textBadLineIndex.arg(qint64(idx) + 1));
    return true;
}

QString ModelCheck::serialId() const
{
    // Without a fiscal module the serial is empty, and new checks and the searches for stored ones
    // then use that empty text.
    if (!modelFiscal || !modelFiscal->fiscalModule())
        return QString();
    return modelFiscal->fiscalModule()->getSerialId();
}

// ---------------------------------------------------------------- tax table

QString ModelCheck::taxIndexToText(int taxIndex)
{
    // Index 0 and indexes outside the table give an empty text; 3 gives "НДС 20%".
    if (taxIndex > 0 && taxIndex < taxTable.size())
        return taxTable.at(taxIndex).name;
    return QString();
}

int ModelCheck::taxIndexOfRate(double rate) const
{
    for (int i = 0; i < taxTable.size(); ++i) {
        if (taxTable.at(i).rate == rate)
            return i;
    }
    // Goods records keep the VAT rate in percent (20 for 20 %), the table as
    // a fraction: a percent rate finds its entry too.
    if (rate > 1) {
        // Comparing for equality works because the division rounds to the same double as the
        // literal: 20 / 100 is 0.2, 10 / 100 is 0.1.
        const double fraction = rate / 100;
        for (int i = 0; i < taxTable.size(); ++i) {
            if (taxTable.at(i).rate == fraction)
                return i;
        }
    }
    // A rate not in the table, 18 for example, ends at index 0, the entry without VAT.
    return 0;
}

// --------------------------------------------------------------- restoring

void ModelCheck::restoreOldLastCheck()
{
    if (refuseWhileRegistering())
        return;
    if (!storage)
        return;
    const QString serial = serialId();

    // A check whose registration was started but whose outcome this program
    // never saw: the fiscal model compares it with the register, so it comes
    // back as registered or as open, and is never registered twice.
    std::unique_ptr<Orvel::Check> pending = findPendingCheck(serial);
    if (pending) {
        logInfo(logTag, this,
                QStringLiteral("restoreOldLastCheck - check %1 was left in registration").arg(pending->Id));
        currentCheck = std::move(pending);
        pendingUnresolved = true;
        registrationUndecided = false;
        // Shown as it is when not resolved: asked about again before any
        // change, or blocked until settled.
        if (!resolvePendingCurrentCheck() && !registrationUndecided)
            checkUpdated();
        tellPosInFlight();
        return;
    }

    std::unique_ptr<Orvel::Check> stored(storage->restoreOldLastCheck(serial));
    if (!stored || stored->TotalSum == 0)
        return;
    currentCheck = std::move(stored);
    pendingUnresolved = false;
    registrationUndecided = false;
    checkUpdated();
    tellPosInFlight();
}

std::unique_ptr<Orvel::Check> ModelCheck::findPendingCheck(const QString& serial)
{
    // The caller has to make sure that storage is not null, as restoreOldLastCheck does.
    FindOptions o;
    o.type = K::Document::CollectionName;
    o.conditions.append(FindCondition(K::DataObject::Deleted, FindCondition::Eq, false));
    o.conditions.append(FindCondition(K::Document::SerialId, FindCondition::Eq, serial));
    o.conditions.append(
        FindCondition(K::Document::StatusFlag, FindCondition::Eq, int(Orvel::Document::StatusRegistering)));
    o.conditions.append(FindCondition(kType, FindCondition::Eq, K::Check::TypeName));
    o.orderBy.append(QStringLiteral("-") + K::Document::Position);
    // One record is enough, since a single check can be current; the order by Position decides
    // which one is taken.
    o.limit = 1;
    const StorageResult result = storage->find(o);
    if (!result.isOk() || !result.data.isArray() || result.data.toArray().isEmpty())
        return nullptr;
    return std::make_unique<Orvel::Check>(result.data.toArray().first().toObject());
}

bool ModelCheck::resolvePendingCurrentCheck()
{
    if (!modelFiscal || !isRegistering())
        return false;
    ModelFiscal::PendingOutcome outcome;
    {
        // The check stays current (and unchanged by anything else) while the
        // fiscal model asks the register about it.
        FiscalWaitScope wait(*this);
        outcome = modelFiscal->resolvePendingCheck(*currentCheck);
    }
    switch (outcome) {
    case ModelFiscal::PendingRegistered:
        logInfo(logTag, this, QStringLiteral("check %1 left in registration was registered").arg(currentCheck->Id));
        break;
    case ModelFiscal::PendingNotRegistered:
        logInfo(logTag, this, QStringLiteral("check %1 left in registration is open again").arg(currentCheck->Id));
        break;
    case ModelFiscal::PendingUnknown: {
        logWarning(logTag, this,
                   QStringLiteral("check %1 left in registration: the register could not tell (%2)")
                       .arg(currentCheck->Id, modelFiscal->getLastError()));
        const QString undecided = modelFiscal->undecidedReason(currentCheck->Id);
        if (!undecided.isEmpty())
            blockUndecided(undecided);
        return false;
    }
    }
    // The fiscal model has stored the check as it now is; a registered one
    // finished as after a payment (change, used pre-checks).
    pendingUnresolved = false;
    checkUpdated();
    return true;
}

// -------------------------------------------------------------- adding goods

Orvel::Goods ModelCheck::setGoodsPrice(Orvel::Goods g, double newPrice)
{
    // The caller's record keeps its price; the changed copy is the result.
    Orvel::Goods copy(g);
    copy.Price = newPrice;
    return copy;
}

double ModelCheck::quantityInCheck(const Orvel::Goods& goods) const
{
    // Only the open check counts: a paid check's lines are no longer asked for.
    if (!isOpenCheck())
        return 0;
    return currentCheck->quantityOfGoods(goods);
}

bool ModelCheck::checkStockQuantity(const Orvel::Goods& goods, double requested)
{
    const QJsonValue stock = goods.keptObject().value(kStockQuantity);
    // Goods without a numeric stock value are not limited.
    if (!stock.isDouble())
        return false;
    const double inStock = stock.toDouble();
    logDebug(logTag, this, QStringLiteral("stockQuantity detected %1").arg(QString::number(inStock)));
    // True means refused. With 5 in stock and 3 in the check, 2 more make 5 and pass, while 3 more
    // make 6 and are refused.
    if (requested > inStock) {
        emit sgnShowError(textStockTooSmall.arg(goods.Name, QString::number(inStock), QString::number(requested)));
        return true;
    }
    return false;
}

void ModelCheck::sltDataFound(Orvel::Goods goods, double quantity)
{
    if (!auth || !auth->isUserCashier()) {
        logDebug(logTag, this, QStringLiteral("Slot sltDataFound: rejected by user is not cashier"));
        emit sgnShowError(textNotCashier);
        return;
    }
    addGoods(goods, quantity);
}

void ModelCheck::sltDataFound(Orvel::Goods goods)
{
    // Quantity 0 leaves it to addGoods to ask or to take one piece.
    sltDataFound(goods, 0);
}

void ModelCheck::sltAddGoods(Orvel::Goods goods, double quantity)
{
    // The quick-sale list and the QML's answers reach this slot directly;
    // the QML tests the cashier first, and so does the model.
    if (!auth || !auth->isUserCashier()) {
        logDebug(logTag, this, QStringLiteral("Slot sltAddGoods: rejected by user is not cashier"));
        emit sgnShowError(textNotAuthenticated);
        return;
    }
    addGoods(goods, quantity);
}

void ModelCheck::openCheckIfNeeded()
{
    if (isOpenCheck())
        return;
    const Orvel::User author = auth ? auth->getAppUser() : Orvel::User();
    currentCheck = std::make_unique<Orvel::Check>(author, serialId(), 0);
    pendingUnresolved = false;
    registrationUndecided = false;
}

void ModelCheck::addGoods(const Orvel::Goods& goods, double quantity)
{
    if (refuseWhileRegistering())
        return;
    if (isPaymentTaken())
        return; // the check panel shows the payment state
    if (isMarkAwaiting()) {
        emit sgnShowError(textMarkAwaited);
        return;
    }

    // The argument stays as received; the stock and price tests read it.
    Orvel::Goods copy(goods);

    // A synchronous question: the connected sales-group list answers it.
    if (copy.Departament == 0 && !copy.SalesGroup.isEmpty())
        copy.Departament = sgnGetDepartamentOfSalesGroup(copy.SalesGroup);

    if (copy.Barcode.size() == 13 && copy.FractionFlag != 2)
        copy.CodeType = 1;
    if (copy.FractionFlag == 2)
        copy.CodeType = 3;
    else if (copy.FractionFlag == 3)
        copy.CodeType = 4;

    if (copy.MarkType != 0) {
        if (copy.FractionFlag == 0)
            quantity = 1; // one marked piece per line, one code per piece
        if (!goods.temp_MarkDataAux.isEmpty()) {
            QString code = goods.temp_MarkDataAux;
            QString errorText;
            if (!ValidateMarkCode(code, copy.Barcode, &errorText)) {
                emit sgnShowError(errorText);
                return;
            }
            // A code already in the check is refused here as on a scan.
            const int holder = lineHoldingMark(MarkCode::fromStored(code));
            if (holder >= 0) {
                showDuplicateMark(holder);
                return;
            }
            copy.temp_MarkDataAux = code;
        }
    }

    // A quantity that is not a finite number, or a negative one, counts as
    // one piece; 0 lets the model decide whether to ask.
    double adjusted = quantity;
    if (!std::isfinite(quantity) || quantity < 0) {
        adjusted = 1;
    } else if (quantity == 0) {
        if (alwaysAskQuantity || copy.FractionFlag == 1) {
            emit sgnAskQuantityOfGoods(copy, copy.Name, copy.FractionFlag);
            return;
        }
        adjusted = 1;
    }

    if (checkStockQuantity(goods, adjusted + quantityInCheck(goods)))
        return;

    if (goods.Price == 0 && (copy.FractionFlag == 2 || askQuantity0)) {
        emit sgnAskPriceOfService(copy, copy.Name, quantity);
        return;
    }

    // The department question may have waited: a registration started
    // meanwhile must not lose its check to a new one.
    if (refuseWhileRegistering())
        return;
    openCheckIfNeeded();
    const int index = addGoodsLine(copy, adjusted, incrementCountOnSameArticle && copy.MarkType == 0);
    emit sgnMoveFocusTo(index);
    if (display && !currentCheck->Lines.isEmpty())
        display->showGoode(*currentCheck, int(currentCheck->Lines.size()) - 1);
    currentIndex = index;
    checkUpdated();
    saveCheck();
}

int ModelCheck::addGoodsLine(const Orvel::Goods& goods, double quantity, bool merge)
{
    const int index = merge ? currentCheck->addOrMergeLine(goods, quantity) : currentCheck->addLine(goods, quantity);
    // The new line takes the VAT of its goods. This is set on the line
    // itself: Check::setLineTax leaves sale goods alone (they keep their
    // index when a tax is set on the whole check), and a sale goods line
    // must still carry its own VAT to the register.
    if (index >= 0)
        currentCheck->line(index).Tax = taxIndexOfRate(goods.VATrate);
    return index;
}

// ---------------------------------------------------------------- pre-checks

namespace {

// Marked goods sold by the piece: one line, one piece, one code.
bool isMarkedPiece(const Orvel::Goods& goods)
{
    return goods.MarkType != 0 && goods.FractionFlag == 0;
}

// The most pieces one pre-check line of marked goods may stand for: each
// becomes a line whose code the cashier scans.
constexpr int kMaxMarkedPieces = 1000;

// The number of pieces a pre-check line of marked piece goods stands for
// (a quantity of 0 or less counts one, as Check::addLine counts it); 0 when
// it is not a whole number of pieces up to kMaxMarkedPieces.
int markedPieces(double quantity)
{
    if (!std::isfinite(quantity))
        return 0;
    if (quantity <= 0)
        return 1;
    const double pieces = Orvel::roundQuantity(quantity);
    if (pieces != std::floor(pieces) || pieces > kMaxMarkedPieces)
        return 0;
    return int(pieces);
}

} // namespace

bool ModelCheck::refuseBadPredCheckPieces(const Orvel::PredCheck& predCheck)
{
    for (const Orvel::CheckLine& line : predCheck.Lines) {
        if (!isMarkedPiece(line.Goods) || markedPieces(line.Quantity) > 0)
            continue;
        logWarning(logTag, this,
                   QStringLiteral("pre-check %1 refused: %2 pieces of marked goods '%3'")
                       .arg(predCheck.Id, QString::number(line.Quantity), line.Goods.Name));
        emit sgnShowError(
            textPredCheckPieces.arg(line.Goods.Name).arg(kMaxMarkedPieces).arg(QString::number(line.Quantity)));
        return true;
    }
    return false;
}

void ModelCheck::remakePredCheckLines(int first)
{
    // Check::addPredCheck appends each pre-check line as it stands: its
    // goods and quantity, without a tax index. They are made again as the
    // same goods scanned are: with the tax index of the goods' VAT rate, and
    // a line of marked piece goods as that many pieces of one, each awaiting
    // its own code.
    const QList<Orvel::CheckLine> taken = currentCheck->Lines.mid(first);
    for (int i = int(currentCheck->Lines.size()) - 1; i >= first; --i)
        currentCheck->removeLine(i);
    for (const Orvel::CheckLine& line : taken) {
        if (!isMarkedPiece(line.Goods)) {
            addGoodsLine(line.Goods, line.Quantity, false);
            continue;
        }
        // A code the pre-check brought along belongs to one piece only.
        Orvel::Goods piece(line.Goods);
        addGoodsLine(piece, 1, false);
        piece.temp_MarkDataAux.clear();
        for (int n = markedPieces(line.Quantity); n > 1; --n)
            addGoodsLine(piece, 1, false);
    }
}

bool ModelCheck::setPredCheck(Orvel::PredCheck predCheck)
{
    if (refuseWithoutUser() || refuseWhileRegistering())
        return false;
    if (isPaymentTaken())
        return false;
    if (predCheck.Lines.isEmpty()) {
        // Nothing to take (the empty pre-check the form hands over when no
        // row is picked): attached, it would be written to the store as a
        // new, deleted pre-check once the check is paid.
        logDebug(logTag, this, QStringLiteral("setPredCheck %1 without lines, not taken").arg(predCheck.Id));
        return false;
    }
    if (refuseBadPredCheckPieces(predCheck))
        return false;
    openCheckIfNeeded();
    const int first = int(currentCheck->Lines.size());
    const bool taken = currentCheck->addPredCheck(predCheck) == 1;
    if (taken)
        remakePredCheckLines(first);
    checkUpdated();
    const bool saved = saveCheck();
    if (display && currentCheck && !currentCheck->Lines.isEmpty())
        display->showGoode(*currentCheck, int(currentCheck->Lines.size()) - 1);
    return taken && saved;
}

// ------------------------------------------------------------ update, save

void ModelCheck::checkUpdated()
{
    logDebug(logTag, this, QStringLiteral("emit sgnCheckUpdated..."));
    // Handlers of the signal run before the reset, so they should read the check itself and not
    // rely on the views having reloaded. The full reset is needed because a change may touch any
    // number of lines.
    emit sgnCheckUpdated();
    beginResetModel();
    endResetModel();
}

bool ModelCheck::saveCheck()
{
    if (!currentCheck || !storage)
        return false;
    // Everything needed is copied before the first wait: the check may be
    // replaced by a handler that runs inside it.
    const QJsonObject json = currentCheck->toJson(false);
    const QString collection = currentCheck->collectionName();
    const QString type = currentCheck->typeName();
    const QString label = currentCheck->presentation();
    const bool closed = !isOpenCheck();
    const QList<Orvel::PredCheck> predChecks = closed ? currentCheck->PredChecks : QList<Orvel::PredCheck>();

    // A closed check follows from a registration (or a cancellation): it is
    // stored in the end, whatever the store says now.
    const bool untilSaved = closed && modelFiscal;
    const auto save = [&](const QString& c, const QString& t, const QJsonObject& j, const QString& what) {
        return untilSaved ? modelFiscal->storeUntilSaved(c, t, j, what, false) : storage->save(c, t, j);
    };
    const StorageResult result = save(collection, type, json, label);
    const bool ok = result.isOk();
    if (!ok)
        emit sgnShowError(textSaveFailed + result.message + (untilSaved ? textSaveRepeated : QString()));

    for (const Orvel::PredCheck& used : ModelFiscal::usedPreChecksDeleted(predChecks)) {
        const StorageResult deleted =
            save(used.collectionName(), used.typeName(), used.toJson(false), used.presentation());
        // Kept with the check when that was refused: the cashier knows.
        if (!deleted.isOk() && (ok || !untilSaved))
            emit sgnShowError(textPredCheckDeleteFailed + deleted.message);
    }
    return ok;
}
