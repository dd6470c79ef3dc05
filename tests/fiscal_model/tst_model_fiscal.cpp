#include <memory>

#include <QtTest>

#include "Check.h"
#include "FiscalOrvelPosKeys.h"
#include "ModelTestEnv.h"
#include "MoneyOrder.h"
#include "OrvelKeys.h"

namespace D = Orvel::Keys::Document;
namespace C = Orvel::Keys::Check;
namespace K = OrvelPos::Key;

namespace {

// The key that marks a stored check as annulled. Tests also check that it is absent, not just that
// it is false.
const QString RollbackMark = QStringLiteral("rollback");
// Anchored only at the start, so milliseconds may follow the seconds. The day-first format that
// the look-ups return for display does not match.
const QString StoredPositionPattern = QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d");

QJsonObject fault(const QString& kind, const QString& method, const QJsonObject& more = {})
{
    // The extra fields go in first, so Kind and Method win over equal keys among them. With an
    // empty method the key is left out altogether.
    QJsonObject f = more;
    f.insert(QStringLiteral("Kind"), kind);
    if (!method.isEmpty())
        f.insert(QStringLiteral("Method"), method);
    return f;
}

Orvel::Goods goods(const QString& name, const QString& barcode, double price)
{
    // Fields not set here keep their defaults; jewelryCheck() sets MarkType itself afterwards.
    Orvel::Goods g;
    g.Name = name;
    g.Barcode = barcode;
    g.Price = price;
    return g;
}

} // namespace

class TestModelFiscal : public QObject
{
    Q_OBJECT

private:
    // Owns both emulator processes as well as the model, so resetting it ends everything a test
    // has started.
    std::unique_ptr<ModelTestEnv> env;

    // A check as the check model hands it over: open, lines added, then
    // registration started and paid in cash.
    std::unique_ptr<Orvel::Check> paidCheck(double price = 12.5, double quantity = 2)
    {
        // The payment is built from TotalSum after the line is added, so it covers the check
        // exactly: with the defaults 12.5 * 2 = 25.
        auto check = std::make_unique<Orvel::Check>(env->cashier, env->driver->getSerialId(), 0);
        check->addLine(goods(QStringLiteral("Хлеб"), QStringLiteral("4810000000011"), price), quantity);
        check->startRegistration(QString());
        check->addPayment(Orvel::Payment(1, check->TotalSum, QString()), false);
        return check;
    }

    // Registers a paid sale check through the model.
    std::unique_ptr<Orvel::Check> registeredCheck(double price = 12.5)
    {
        // The quantity is 1, so the total equals the price and tests can add up prices directly.
        auto check = paidCheck(price, 1);
        // A refused check gives a null pointer, so a caller has to verify the result before using
        // it.
        if (!env->model->check(check.get(), true, false))
            return nullptr;
        return check;
    }

private slots:
    void init()
    {
        env = std::make_unique<ModelTestEnv>();
        // A failure here makes Qt Test skip the test function, so the tests can rely on a started
        // environment.
        QVERIFY2(env->start(), qPrintable(env->failure));
    }

    // The old environment must be gone before the next init(): the assignment there would
    // otherwise construct the new one, which resets the home, while the old processes were still
    // running.
    void cleanup() { env.reset(); }

    // A registered check comes back completed, and is stored with its
    // number, signature, position and the flags the model set.
    void checkRegisteredAndStored()
    {
        QVERIFY(env->model->openShift());
        auto check = paidCheck();
        // The spies are created after the shift is opened, so they count only what registering the
        // check emits.
        QSignalSpy errors(env->model.get(), &ModelFiscal::sgnShowFiscalError);
        QSignalSpy states(env->model.get(), &ModelFiscal::sgnStateChanged);

        QVERIFY(env->model->check(check.get(), true, false));
        QVERIFY(!check->Number.isEmpty());
        QVERIFY(!check->Signature.isEmpty());
        QVERIFY(check->Position.isValid());
        QCOMPARE(check->StatusFlag, int(Orvel::Document::StatusRegistered));
        QCOMPARE(errors.count(), 0);
        QVERIFY(states.count() >= 1);
        QVERIFY(env->model->getLastError().isEmpty());

        const QList<QJsonObject> sent = env->posRequests(OrvelPos::Method::Check);
        QCOMPARE(sent.size(), 1);
        // The call passed true and then false, and the request has to carry Noprint as true and
        // the cloud flag as false. Comparing with QJsonValue also fails when a key is missing,
        // which toBool() would hide for false.
        QCOMPARE(sent.first().value(K::Noprint), QJsonValue(true));
        QCOMPARE(sent.first().value(K::ElCheckPrintCloudUrl), QJsonValue(false));

        const QJsonObject stored = env->storedDocument(C::TypeName, D::Signature, check->Signature);
        QVERIFY2(!stored.isEmpty(), "registered check not stored");
        QCOMPARE(stored.value(D::Number).toString(), check->Number);
        // Compared as text with milliseconds, so a position stored with less precision would fail
        // here.
        QCOMPARE(stored.value(D::Position).toString(), check->Position.toString(Qt::ISODateWithMs));
        QCOMPARE(stored.value(D::StatusFlag).toInt(), int(Orvel::Document::StatusRegistered));
        QCOMPARE(stored.value(D::SerialId).toString(), env->driver->getSerialId());
        // Two pieces at 12.5 each.
        QCOMPARE(stored.value(D::TotalSum).toDouble(), 25.0);
        QCOMPARE(stored.value(D::Author).toObject().value(Orvel::Keys::Catalog::Name).toString(), env->cashier.Name);
        QCOMPARE(stored.value(K::Noprint), QJsonValue(true));
        // The open check is saved before it is sent, as refusedCheckNotStored() shows. A count of
        // one therefore proves that the registered version replaced it and was not added beside
        // it.
        QCOMPARE(env->storedDocuments(C::TypeName).size(), 1);

        // A check that already carries a signature is neither sent nor
        // stored again.
        const int saves = env->storeRequests(QStringLiteral("save")).size();
        // A copy taken through JSON, to show that the second call leaves the check as it was even
        // though its two flags are the other way round.
        const Orvel::Check before(check->toJson(false));
        QVERIFY(env->model->check(check.get(), false, true));
        QCOMPARE(env->posRequests(OrvelPos::Method::Check).size(), 1);
        QCOMPARE(env->storeRequests(QStringLiteral("save")).size(), saves);
        QCOMPARE(check->toJson(false), before.toJson(false));
    }

    // A check the service refused is not stored as registered (what the
    // store keeps is the open check, as it was before it was sent), and the
    // cashier sees why.
    void refusedCheckNotStored()
    {
        QVERIFY(env->model->openShift());
        const QString reason = QStringLiteral("Чек не принят");
        // Queued before the check is sent, so the reply to it carries status 12 and this reason.
        QVERIFY(env->queuePosFault(fault(QStringLiteral("status"), OrvelPos::Method::Check,
                                         {{QStringLiteral("Status"), 12}, {QStringLiteral("Error"), reason}})));
        auto check = paidCheck();
        QSignalSpy errors(env->model.get(), &ModelFiscal::sgnShowFiscalError);

        QVERIFY(!env->model->check(check.get(), false, false));
        QVERIFY(check->Signature.isEmpty());
        QCOMPARE(env->model->getLastError(), reason);
        QCOMPARE(errors.count(), 1);
        // The reason has to reach both getLastError() and the signal word for word, with nothing
        // added by the model.
        QCOMPARE(errors.first().first().toString(), reason);
        const QList<QJsonObject> stored = env->storedDocuments(C::TypeName);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().value(D::StatusFlag).toInt(), int(Orvel::Document::StatusOpen));
        QVERIFY(stored.first().value(D::Signature).toString().isEmpty());
        // paidCheck() has already added a payment to the object in memory, so an empty list here
        // shows that the stored version dates from before registration started.
        QVERIFY(stored.first().value(C::Payments).toArray().isEmpty());
        QVERIFY(!stored.first().contains(ModelFiscal::NotedDocNumberKey));
    }

    // Jewelry goods are sent and stored under the fixed GTIN; other lines
    // stay as they were.
    void jewelryCheck()
    {
        QVERIFY(env->model->openShift());
        auto check = std::make_unique<Orvel::Check>(env->cashier, env->driver->getSerialId(), 0);
        Orvel::Goods ring = goods(QStringLiteral("Кольцо"), QStringLiteral("4810000000028"), 300);
        // Both goods get MarkType 1, so the type alone cannot decide which line is changed. What
        // differs is the mark: the ring's is shaped like a UUID, while the chain's contains its
        // own barcode 4810000000035.
        ring.MarkType = 1;
        check->addLine(ring, 1);
        // The mark is held as base64 text, so the raw string is encoded before it is assigned.
        check->line(0).MarkSI = QString::fromLatin1(QByteArray("0f8fad5b-d9cb-469f-a165-70867728950e").toBase64());
        Orvel::Goods chain = goods(QStringLiteral("Цепочка"), QStringLiteral("4810000000035"), 200);
        chain.MarkType = 1;
        check->addLine(chain, 1);
        check->line(1).MarkSI = QString::fromLatin1(QByteArray("0104810000000035215XYZ1234567890").toBase64());
        check->startRegistration(QString());
        check->addPayment(Orvel::Payment(1, check->TotalSum, QString()), false);

        QVERIFY(env->model->check(check.get(), false, false));

        const QJsonArray sentLines = env->posRequests(OrvelPos::Method::Check).last().value(C::Lines).toArray();
        QCOMPARE(sentLines.size(), 2);
        const QJsonObject sentRing = sentLines.at(0).toObject().value(Orvel::Keys::CheckLine::Goods).toObject();
        QCOMPARE(sentRing.value(Orvel::Keys::Goods::Barcode).toString(), ModelFiscal::JewelryGtin);
        // The barcode field now holds the fixed GTIN, so the original barcode survives only in
        // braces after the name.
        QCOMPARE(sentRing.value(Orvel::Keys::Catalog::Name).toString(), QStringLiteral("Кольцо {4810000000028}"));
        const QJsonObject sentChain = sentLines.at(1).toObject().value(Orvel::Keys::CheckLine::Goods).toObject();
        // The chain keeps its own barcode although it went out in the same check as the ring.
        QCOMPARE(sentChain.value(Orvel::Keys::Goods::Barcode).toString(), QStringLiteral("4810000000035"));

        const QJsonObject stored = env->storedDocument(C::TypeName, D::Signature, check->Signature);
        // The stored lines must carry the same replacement as the sent ones; a change made only to
        // the outgoing request would pass the checks above and fail here.
        const QJsonObject storedRing =
            stored.value(C::Lines).toArray().at(0).toObject().value(Orvel::Keys::CheckLine::Goods).toObject();
        QCOMPARE(storedRing.value(Orvel::Keys::Goods::Barcode).toString(), ModelFiscal::JewelryGtin);
        QCOMPARE(storedRing.value(Orvel::Keys::Catalog::Name).toString(), QStringLiteral("Кольцо {4810000000028}"));
    }

    // Closing the shift stores one shift document with the service's
    // number and counters; a refused closing stores nothing.
    void closeShift()
    {
        QVERIFY(env->model->openShift());
        // Two sales of one piece each, so the counters expected below are 2 and 25 + 15.5 = 40.5.
        QVERIFY(registeredCheck(25));
        QVERIFY(registeredCheck(15.5));
        QSignalSpy closed(env->model.get(), &ModelFiscal::sgnShiftWasClosed);

        QVERIFY(env->model->closeShift());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(env->model->getShiftStateText(), QStringLiteral("закрыта ---"));

        const QList<QJsonObject> replies = env->posReplies(OrvelPos::Method::CloseShift);
        QCOMPARE(replies.size(), 1);
        // The service may give the number as a string or as a JSON number, so both forms are
        // turned into text, 7 into "7" for instance, before the comparison with the stored one.
        const QJsonValue docNumber = replies.first().value(K::DocNumber);
        const QString expectedNumber = docNumber.isString() ? docNumber.toString() : QString::number(docNumber.toInt());

        const QList<QJsonObject> shifts = env->storedDocuments(Orvel::Keys::CashShift::TypeName);
        QCOMPARE(shifts.size(), 1);
        const QJsonObject shift = shifts.first();
        // Checked before the comparison, because an empty number in the reply would otherwise
        // match an empty stored one.
        QVERIFY(!expectedNumber.isEmpty());
        QCOMPARE(shift.value(D::Number).toString(), expectedNumber);
        QCOMPARE(shift.value(D::StatusFlag).toInt(), int(Orvel::Document::StatusRegistered));
        QCOMPARE(shift.value(Orvel::Keys::CashShift::SaleCount).toInt(), 2);
        QCOMPARE(shift.value(Orvel::Keys::CashShift::SaleSum).toDouble(), 40.5);
        QCOMPARE(shift.value(D::TotalSum).toDouble(), 40.5);
        QCOMPARE(shift.value(D::SerialId).toString(), env->driver->getSerialId());
        QCOMPARE(shift.value(D::Author).toObject().value(Orvel::Keys::Catalog::Name).toString(), env->cashier.Name);

        // Refused: nothing stored, no signal, the error shown.
        QVERIFY(env->model->openShift());
        // Queued only after the shift has been opened again, since the refusal has to hit the
        // second closing and not the first.
        QVERIFY(env->queuePosFault(
            fault(QStringLiteral("status"), OrvelPos::Method::CloseShift,
                  {{QStringLiteral("Status"), 3}, {QStringLiteral("Error"), QStringLiteral("Смена не закрыта")}})));
        QSignalSpy errors(env->model.get(), &ModelFiscal::sgnShowFiscalError);
        QVERIFY(!env->model->closeShift());
        // This spy has been counting since before the first closing, so a count that stays at 1
        // means that the refused closing emitted nothing.
        QCOMPARE(closed.count(), 1);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(env->model->getLastError(), QStringLiteral("Смена не закрыта"));
        // The one document is from the first closing.
        QCOMPARE(env->storedDocuments(Orvel::Keys::CashShift::TypeName).size(), 1);
        // A refused closing must leave the model reporting an open shift, not the closed text seen
        // earlier.
        QVERIFY(env->model->getShiftStateText().startsWith(QStringLiteral("открыта ")));
    }

    // Deposits, withdrawals and cash issues are stored with their fields;
    // the reference number of a cash issue is stored but not sent.
    void moneyDocuments()
    {
        QVERIFY(env->model->openShift());
        QVERIFY(env->model->moneyOrder(100, true));
        QVERIFY(env->model->moneyOrder(30, false));
        QVERIFY(env->model->issuingCash(40, QStringLiteral("RRN-777")));

        const QList<QJsonObject> orders = env->storedDocuments(Orvel::Keys::MoneyOrder::TypeName);
        QCOMPARE(orders.size(), 2);
        // The order in which the store returns documents is not relied on, so the two orders are
        // told apart by their flag.
        const QJsonObject deposit =
            orders.at(0).value(Orvel::Keys::MoneyOrder::IsDeposit).toBool() ? orders.at(0) : orders.at(1);
        const QJsonObject withdrawal =
            orders.at(0).value(Orvel::Keys::MoneyOrder::IsDeposit).toBool() ? orders.at(1) : orders.at(0);
        QCOMPARE(deposit.value(Orvel::Keys::MoneyOrder::IsDeposit), QJsonValue(true));
        QCOMPARE(deposit.value(D::TotalSum).toDouble(), 100.0);
        // A missing key would also read as false through toBool(); comparing with
        // QJsonValue(false) demands that the flag is really stored.
        QCOMPARE(withdrawal.value(Orvel::Keys::MoneyOrder::IsDeposit), QJsonValue(false));
        QCOMPARE(withdrawal.value(D::TotalSum).toDouble(), 30.0);
        for (const QJsonObject& order : orders) {
            QVERIFY(!order.value(D::Number).toString().isEmpty());
            QVERIFY(!order.value(D::Signature).toString().isEmpty());
            QCOMPARE(order.value(D::StatusFlag).toInt(), int(Orvel::Document::StatusRegistered));
            QCOMPARE(order.value(D::Author).toObject().value(Orvel::Keys::Catalog::Name).toString(), env->cashier.Name);
        }
        const QList<QJsonObject> sentOrders = env->posRequests(OrvelPos::Method::MoneyOrder);
        QCOMPARE(sentOrders.size(), 2);
        // The journal keeps the order of the calls, so here index 0 is the deposit and no sorting
        // is needed.
        QCOMPARE(sentOrders.at(0).value(Orvel::Keys::MoneyOrder::IsDeposit), QJsonValue(true));

        const QList<QJsonObject> issues = env->storedDocuments(Orvel::Keys::IssuingCash::TypeName);
        QCOMPARE(issues.size(), 1);
        QCOMPARE(issues.first().value(Orvel::Keys::IssuingCash::PosRRN).toString(), QStringLiteral("RRN-777"));
        QCOMPARE(issues.first().value(D::TotalSum).toDouble(), 40.0);
        QVERIFY(!issues.first().value(D::Number).toString().isEmpty());
        const QList<QJsonObject> sentIssues = env->posRequests(OrvelPos::Method::IssuingCash);
        QCOMPARE(sentIssues.size(), 1);
        // Passes both when the key is absent and when it is empty; what matters is that RRN-777
        // does not leave for the service.
        QVERIFY(sentIssues.first().value(Orvel::Keys::IssuingCash::PosRRN).toString().isEmpty());

        // A refused withdrawal is not stored.
        QVERIFY(env->queuePosFault(fault(
            QStringLiteral("status"), OrvelPos::Method::MoneyOrder,
            {{QStringLiteral("Status"), 4}, {QStringLiteral("Error"), QStringLiteral("Недостаточно наличных")}})));
        // The two orders stored earlier are the deposit of 100 and the withdrawal of 30, so the
        // count has to stay at 2 after this refusal.
        QVERIFY(!env->model->moneyOrder(1000, false));
        QCOMPARE(env->model->getLastError(), QStringLiteral("Недостаточно наличных"));
        QCOMPARE(env->storedDocuments(Orvel::Keys::MoneyOrder::TypeName).size(), 2);
    }

    // The whole annulment: look-up of the last check of the shift, the
    // annulment document, the card-part and annulment marks on the check.
    void rollbackOfLastCheck()
    {
        QVERIFY(env->model->openShift());
        auto check = paidCheck(10, 1);
        // The card fields are set before the check is registered, so that they are stored with it
        // and the look-up below can return them.
        check->PosRRN = QStringLiteral("R-1");
        check->PosSum = 10;
        check->PosOriginalCode = QStringLiteral("OC-1");
        QVERIFY(env->model->check(check.get(), false, false));

        const QVariantMap data = env->model->getLastCheckDataAvailForRollback();
        QCOMPARE(data.value(D::Number).toString(), check->Number);
        // The UID in the map is the check's signature, and it is the value that the two marking
        // calls below expect.
        QCOMPARE(data.value(QStringLiteral("UID")).toString(), check->Signature);
        QCOMPARE(data.value(C::PosRRN).toString(), QStringLiteral("R-1"));
        QCOMPARE(data.value(C::PosSum).toDouble(), 10.0);
        QCOMPARE(data.value(D::TotalSum).toDouble(), 10.0);
        QCOMPARE(data.value(QStringLiteral("OriginalCode")).toString(), QStringLiteral("OC-1"));
        // The look-up returns the time formatted for display, while the stored document keeps it
        // in ISO form.
        QCOMPARE(data.value(D::Position).toString(), check->Position.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));

        env->model->setCheckRollbackPosSumByUID(check->Signature);
        // The card sum is kept with its sign turned, 10 becoming -10, and this happens before the
        // annulment itself is sent.
        QCOMPARE(env->storedDocument(C::TypeName, D::Signature, check->Signature).value(C::PosSum).toDouble(), -10.0);

        // One spy covers both the annulment and the marking after it, so the zero checked further
        // down speaks for the two steps together.
        QSignalSpy errors(env->model.get(), &ModelFiscal::sgnShowFiscalError);
        QVERIFY(env->model->rollback(true, false, QStringLiteral("RRN-9")));
        const QList<QJsonObject> cancellations = env->storedDocuments(Orvel::Keys::Cancellation::TypeName);
        QCOMPARE(cancellations.size(), 1);
        const QJsonObject cancellation = cancellations.first();
        QCOMPARE(cancellation.value(Orvel::Keys::Cancellation::CanceledDocNumber).toString(), check->Number);
        QCOMPARE(cancellation.value(Orvel::Keys::Cancellation::PosRRN).toString(), QStringLiteral("RRN-9"));
        QCOMPARE(cancellation.value(D::TotalSum).toDouble(), 10.0);
        QVERIFY(!cancellation.value(D::Number).toString().isEmpty());
        const QJsonObject sent = env->posRequests(OrvelPos::Method::Rollback).last();
        QCOMPARE(sent.value(K::Noprint), QJsonValue(true));
        // As with a cash issue, the reference number is stored in the document but not sent to the
        // service.
        QVERIFY(sent.value(Orvel::Keys::Cancellation::PosRRN).toString().isEmpty());

        // Marking is a separate step and must follow rollback(), because it depends on which
        // document the service reported as annulled. Here that is this very check, so the mark is
        // accepted.
        env->model->setCheckRollbackStateByUID(check->Signature);
        QCOMPARE(errors.count(), 0);
        const QJsonObject marked = env->storedDocument(C::TypeName, D::Signature, check->Signature);
        QCOMPARE(marked.value(RollbackMark), QJsonValue(true));
        // The second update must keep the first: the negative card sum is still there beside the
        // mark.
        QCOMPARE(marked.value(C::PosSum).toDouble(), -10.0);
        // Once marked, the check is no longer offered, so it cannot be picked for annulment twice.
        QVERIFY(env->model->getLastCheckDataAvailForRollback().isEmpty());
    }

    // The register annuls its last payment document, whichever that is: a
    // sale check is offered, and annulled, only while it is that document.
    // After a refund, or once the newest sale was annulled, nothing is
    // offered or sent and the cashier is told what the last document is.
    void rollbackOnlyOfTheRegistersLastDocument()
    {
        QVERIFY(env->model->openShift());
        auto first = registeredCheck(20);
        QVERIFY(first);
        // A later refund becomes the service's last payment document.
        std::unique_ptr<Orvel::Check> refund(
            Orvel::Check::createRefund(env->cashier, env->driver->getSerialId(), nullptr));
        refund->addLine(goods(QStringLiteral("Хлеб"), QStringLiteral("4810000000011"), 20), 1);
        refund->startRegistration(QString());
        refund->addPayment(Orvel::Payment(1, refund->TotalSum, QString()), false);
        QVERIFY(env->model->check(refund.get(), true, false));

        const int rollbacksBefore = env->posRequests(OrvelPos::Method::Rollback).size();
        QSignalSpy errors(env->model.get(), &ModelFiscal::sgnShowFiscalError);
        QVERIFY(env->model->getLastCheckDataAvailForRollback().isEmpty());
        const QString onlyLast = QStringLiteral("Аннулировать можно только последний документ кассы: последним был ");
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.last().first().toString(), onlyLast + QStringLiteral("возврат №") + refund->Number);
        QCOMPARE(env->model->getLastError(), errors.last().first().toString());
        QVERIFY(!env->model->rollback(true, false, QString()));
        QCOMPARE(errors.last().first().toString(), onlyLast + QStringLiteral("возврат №") + refund->Number);
        QCOMPARE(env->posRequests(OrvelPos::Method::Rollback).size(), rollbacksBefore);
        QVERIFY(env->storedDocuments(Orvel::Keys::Cancellation::TypeName).isEmpty());
        QVERIFY(!env->model->setCheckRollbackStateByUID(first->Signature));
        QVERIFY(!env->storedDocument(C::TypeName, D::Signature, first->Signature).contains(RollbackMark));

        // A new sale is the last document: offered and annulled. Then the
        // earlier sale is not offered in its place.
        auto second = registeredCheck(30);
        QVERIFY(second);
        const QVariantMap data = env->model->getLastCheckDataAvailForRollback();
        QCOMPARE(data.value(D::Number).toString(), second->Number);
        QVERIFY(env->model->rollback(true, false, QString()));
        QCOMPARE(env->storedDocuments(Orvel::Keys::Cancellation::TypeName)
                     .first()
                     .value(Orvel::Keys::Cancellation::CanceledDocNumber)
                     .toString(),
                 second->Number);
        QVERIFY(env->model->setCheckRollbackStateByUID(data.value(QStringLiteral("UID")).toString()));
        QVERIFY(env->storedDocument(C::TypeName, D::Signature, second->Signature).contains(RollbackMark));
        // The newest sale is annulled: nothing more to offer, and the first
        // sale never takes its place.
        const int shown = errors.count();
        QVERIFY(env->model->getLastCheckDataAvailForRollback().isEmpty());
        QCOMPARE(errors.count(), shown);
        QVERIFY(!env->model->rollback(true, false, QString()));
        QCOMPARE(env->storedDocuments(Orvel::Keys::Cancellation::TypeName).size(), 1);

        // Without an annulment reported by the service nothing is marked.
        QVERIFY(!env->model->setCheckRollbackStateByUID(first->Signature));
        QVERIFY(!env->storedDocument(C::TypeName, D::Signature, first->Signature).contains(RollbackMark));
    }

    // Mended: the current-shift condition is sent in the stored format and
    // checks of an earlier shift are never offered; with the shift closed no
    // query is made at all.
    void rollbackLooksOnlyAtTheCurrentShift()
    {
        QVERIFY(env->model->openShift());
        const FiscalState state = env->driver->getState();
        QVERIFY(state.shiftOpened);
        // The expected bound is computed with the model's own conversion from the driver's state,
        // and is checked for being non-empty so that the comparison below cannot pass on two empty
        // strings.
        const QString from = ModelFiscal::shiftStartPosition(state.shiftOpened, state.shiftOpenDate);
        QVERIFY2(!from.isEmpty(), qPrintable(state.shiftOpenDate));

        // A registered sale of this register from before the shift opened.
        Orvel::Check old(env->cashier, env->driver->getSerialId(), 0);
        // Built by hand and completed with a time 60 seconds before the shift began. It belongs to
        // this register and is registered, so its time is what has to exclude it.
        old.addLine(goods(QStringLiteral("Молоко"), QStringLiteral("4810000000042"), 3), 1);
        old.completeRegistration(QStringLiteral("5"), QStringLiteral("OLD-UID"),
                                 QDateTime::fromString(from, Qt::ISODateWithMs).addSecs(-60));
        QVERIFY(env->saveDocument(C::TypeName, old.toJson(false)));

        QVERIFY(env->model->getLastCheckDataAvailForRollback().isEmpty());
        // The last find request is the one the look-up has just made. It must be read before
        // anything else queries the store, and storedDocument() would do so too.
        const QJsonArray conditions =
            env->storeRequests(QStringLiteral("find")).last().value(QStringLiteral("Conditions")).toArray();
        QString sentPosition;
        // If no condition on the position was sent, the string stays empty and the comparison with
        // the non-empty bound fails.
        for (const QJsonValue& c : conditions) {
            if (c.toObject().value(QStringLiteral("Name")).toString() == D::Position)
                sentPosition = c.toObject().value(QStringLiteral("Value")).toString();
        }
        QCOMPARE(sentPosition, from);
        QVERIFY2(QRegularExpression(StoredPositionPattern).match(sentPosition).hasMatch(), qPrintable(sentPosition));

        auto current = registeredCheck(7);
        QVERIFY(current);
        // Shows that the bound lets a sale of the open shift through, so the empty result above
        // did not come from a look-up that finds nothing at all.
        QCOMPARE(env->model->getLastCheckDataAvailForRollback().value(D::Number).toString(), current->Number);

        QVERIFY(env->model->closeShift());
        // Counted after the closing, so that queries made by closing the shift are not blamed on
        // the look-up.
        const int finds = env->storeRequests(QStringLiteral("find")).size();
        QVERIFY(env->model->getLastCheckDataAvailForRollback().isEmpty());
        QCOMPARE(env->storeRequests(QStringLiteral("find")).size(), finds);
    }

    // The QR refund look-up by number and its 100-day window.
    void rtpDataOfCheck()
    {
        QVERIFY(env->model->openShift());
        auto check = paidCheck(50, 1);
        // Set before registration, so the values reach the store with the check. The look-up is
        // then given only the number.
        check->RtpUid = QStringLiteral("RTP-UID");
        check->RtpInvoiceId = QStringLiteral("INV-1");
        check->RtpSum = 50;
        check->RtpCncp = 3;
        QVERIFY(env->model->check(check.get(), false, false));

        const QVariantMap data = env->model->getRtpDataOfCheck(check->Number);
        QCOMPARE(data.value(D::Number).toString(), check->Number);
        QCOMPARE(data.value(C::RtpUid).toString(), QStringLiteral("RTP-UID"));
        QCOMPARE(data.value(C::RtpInvoiceId).toString(), QStringLiteral("INV-1"));
        QCOMPARE(data.value(C::RtpSum).toDouble(), 50.0);
        QCOMPARE(data.value(C::RtpCncp).toInt(), 3);
        QCOMPARE(data.value(D::Position).toString(), check->Position.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
        // A number that no stored check has gives an empty map.
        QVERIFY(env->model->getRtpDataOfCheck(QStringLiteral("99999")).isEmpty());

        // Stored checks 99 and 101 days old.
        for (int days : {99, 101}) {
            // The age goes into every identifier: 99 gives number 9099 and OLD-99, 101 gives 9101
            // and OLD-101. A full day on either side of the limit keeps the result independent of
            // how long the test runs.
            Orvel::Check old(env->cashier, env->driver->getSerialId(), 0);
            old.RtpUid = QStringLiteral("OLD-%1").arg(days);
            old.completeRegistration(QString::number(9000 + days), QStringLiteral("UID-%1").arg(days),
                                     QDateTime::currentDateTime().addDays(-days));
            QVERIFY(env->saveDocument(C::TypeName, old.toJson(false)));
        }
        QCOMPARE(env->model->getRtpDataOfCheck(QStringLiteral("9099")).value(C::RtpUid).toString(),
                 QStringLiteral("OLD-99"));
        // This check is in the store under the right number, so only its age can keep it out.
        QVERIFY(env->model->getRtpDataOfCheck(QStringLiteral("9101")).isEmpty());
    }

    // Mended: the next check number is the service's real next number.
    void nextCheckNumber()
    {
        // A fresh register: nothing registered yet, so the next number is 1.
        QCOMPARE(env->driver->getLastDocNumber(), 0);
        // Asked before a shift is open: the last number is 0, so the next is 0 + 1 = 1.
        QCOMPARE(env->model->sltGetNextCheckNumber(), 1);

        QVERIFY(env->model->openShift());
        // Asked again after the shift is opened and not assumed to be 1 still, since opening a
        // shift may itself use up a number.
        const int first = env->model->sltGetNextCheckNumber();
        auto a = registeredCheck();
        QVERIFY(a);
        QCOMPARE(a->Number, QString::number(first));

        // Two QR sales in a row never get the same number.
        const int second = env->model->sltGetNextCheckNumber();
        // Only growth is required here. The exact value is proved by the next check, which has to
        // receive this number.
        QVERIFY(second > first);
        auto b = registeredCheck();
        QVERIFY(b);
        QCOMPARE(b->Number, QString::number(second));

        // A document registered past the model still moves the number on.
        Orvel::MoneyOrder deposit(env->cashier, env->driver->getSerialId(), 5);
        deposit.IsDeposit = true;
        // Sent through the driver directly, so the model takes no part in it. The driver fills in
        // deposit.Number, and the next number must be one more: after a deposit numbered 4, for
        // example, it is 5.
        QVERIFY(env->driver->moneyOrder(deposit));
        const int third = env->model->sltGetNextCheckNumber();
        QCOMPARE(third, deposit.Number.toInt() + 1);
        auto c = registeredCheck();
        QVERIFY(c);
        QCOMPARE(c->Number, QString::number(third));
    }

    // Mended: a cancellation the service refused or never answered is shown.
    void cancellationFailureShown_data()
    {
        // Each row pairs a fault with the text that the shown error has to contain.
        QTest::addColumn<QJsonObject>("posFault");
        QTest::addColumn<QString>("expected");

        QTest::newRow("refused with a reason")
            << fault(QStringLiteral("status"), OrvelPos::Method::Cancellation,
                     {{QStringLiteral("Status"), 9}, {QStringLiteral("Error"), QStringLiteral("Отмена невозможна")}})
            << QStringLiteral("Отмена невозможна");
        // No error text comes with the status, so the model has to supply a message of its own.
        QTest::newRow("refused without a reason")
            << fault(QStringLiteral("status"), OrvelPos::Method::Cancellation, {{QStringLiteral("Status"), 9}})
            << QStringLiteral("Программная касса не выполнила отмену чека");
        // An unreadable answer and a missing one share the same text, as both count as lost
        // contact with the service.
        QTest::newRow("answer not JSON") << fault(QStringLiteral("notjson"), OrvelPos::Method::Cancellation)
                                         << QStringLiteral("Нет связи с программной кассой");
        // init() starts the driver with the default time-out of 3000 ms, so this row ends only
        // when that time has run out.
        QTest::newRow("never answered") << fault(QStringLiteral("hang"), OrvelPos::Method::Cancellation)
                                        << QStringLiteral("Нет связи с программной кассой");
    }

    void cancellationFailureShown()
    {
        QFETCH(QJsonObject, posFault);
        QFETCH(QString, expected);
        QVERIFY(env->model->openShift());
        auto check = paidCheck();
        // paidCheck() only builds the object and sends nothing, so the queued fault is there for
        // the cancellation alone.
        QVERIFY(env->queuePosFault(posFault));
        QSignalSpy errors(env->model.get(), &ModelFiscal::sgnShowFiscalError);

        QVERIFY(!env->model->cancellation(*check));
        QCOMPARE(errors.count(), 1);
        // The shown text may carry more than the expected words, so it is searched for them;
        // getLastError() must then equal the whole of it.
        QVERIFY2(errors.first().first().toString().contains(expected), qPrintable(errors.first().first().toString()));
        QCOMPARE(env->model->getLastError(), errors.first().first().toString());
    }

    void cancellationSucceeds()
    {
        QVERIFY(env->model->openShift());
        auto check = paidCheck();
        QSignalSpy errors(env->model.get(), &ModelFiscal::sgnShowFiscalError);
        QVERIFY(env->model->cancellation(*check));
        QCOMPARE(errors.count(), 0);
        QCOMPARE(env->posRequests(OrvelPos::Method::Cancellation).size(), 1);
        // The sum sent is the total of the check, 12.5 * 2 = 25.
        QCOMPARE(env->posRequests(OrvelPos::Method::Cancellation).first().value(K::Sum).toDouble(), 25.0);
        // A cancelled check was never registered, so no version of it, not even an open one, may
        // be left in the store.
        QCOMPARE(env->storedDocuments(C::TypeName).size(), 0);
    }

    // Reports, printing and the drawer go through to the service; failures
    // give the failure values and show the error.
    void reportsAndPrinting()
    {
        QVERIFY(env->model->openShift());
        const QString stateText = env->model->getShiftStateText();
        // The prefix with its space is 8 characters long, so a size above 8 means that something
        // follows it.
        QVERIFY2(stateText.startsWith(QStringLiteral("открыта ")) && stateText.size() > 8, qPrintable(stateText));
        QVERIFY(env->model->getRegistrationTextInfo().contains(env->driver->getSerialId()));

        // The cash is set in the service itself, so the value read next can only have come from
        // there. A reply without a status gives -1 and fails.
        QCOMPARE(
            env->posControl({{QStringLiteral("Command"), QStringLiteral("setCash")}, {QStringLiteral("Cash"), 123.45}})
                .value(QStringLiteral("Status"))
                .toInt(-1),
            0);
        QCOMPARE(env->model->getCashIn(), 123.45);
        QVERIFY(env->model->xReportScreen().startsWith(QStringLiteral("<pre>")));
        QVERIFY(env->model->xReport());
        QVERIFY(env->model->controlTape());
        QVERIFY(env->model->printText(QStringLiteral("КВИТАНЦИЯ ТЕРМИНАЛА")));
        QCOMPARE(env->posRequests(OrvelPos::Method::PrintText).last().value(K::Text).toString(),
                 QStringLiteral("КВИТАНЦИЯ ТЕРМИНАЛА"));
        env->model->openBox();
        QCOMPARE(env->posRequests(OrvelPos::Method::OpenBox).size(), 1);
        // A check is registered first so that printLast() has a document to print.
        QVERIFY(registeredCheck());
        QVERIFY(env->model->printLast());

        // Created after the successful calls, so it counts only the two failures that follow.
        QSignalSpy errors(env->model.get(), &ModelFiscal::sgnShowFiscalError);
        QVERIFY(env->queuePosFault(fault(QStringLiteral("notjson"), OrvelPos::Method::Info)));
        // Failure is reported as -1, because 0 is a possible amount of cash in the drawer.
        QCOMPARE(env->model->getCashIn(), -1.0);
        QVERIFY(env->queuePosFault(fault(QStringLiteral("notjson"), OrvelPos::Method::XReport)));
        QVERIFY(env->model->xReportScreen().isEmpty());
        // One error for each of the two failed calls.
        QCOMPARE(errors.count(), 2);
        QCOMPARE(env->model->getLastError(), QStringLiteral("Нет связи с программной кассой"));
        // The next successful operation clears the error.
        QVERIFY(env->model->xReport());
        // getLastError() describes the latest operation only, so a caller has to read it before
        // starting another one.
        QVERIFY(env->model->getLastError().isEmpty());
    }

    // A login opens the cashier on the register; a name without roles (or a
    // logout) sends nothing, and both refresh the state.
    void userChanges()
    {
        // Starting the environment may already have opened a cashier, so the test compares with
        // this count and not with zero.
        const int opens = env->posRequests(OrvelPos::Method::Open).size();
        QSignalSpy states(env->model.get(), &ModelFiscal::sgnStateChanged);

        env->model->slotSetUser(QStringLiteral("Сидоров"), QString());
        env->model->slotSetUser(QString(), QString());
        QCOMPARE(env->posRequests(OrvelPos::Method::Open).size(), opens);
        // One refresh for each of the two calls, even though neither sent a request to open a
        // cashier.
        QCOMPARE(states.count(), 2);

        env->model->slotSetUser(QStringLiteral("Сидоров"), QStringLiteral("КАССИР"));
        const QList<QJsonObject> sent = env->posRequests(OrvelPos::Method::Open);
        // Exactly one more request than before, so the two earlier calls did not leave an opening
        // behind to be sent late.
        QCOMPARE(sent.size(), opens + 1);
        QCOMPARE(sent.last().value(K::Cashier).toString(), QStringLiteral("Сидоров"));
        // At least one more than the two before; the exact number is left open, since a login may
        // refresh the state more than once.
        QVERIFY(states.count() >= 3);
    }
};

// The guiless variant runs the tests with a QCoreApplication, which gives signals and network
// replies an event loop without needing a display.
QTEST_GUILESS_MAIN(TestModelFiscal)
#include "tst_model_fiscal.moc"
