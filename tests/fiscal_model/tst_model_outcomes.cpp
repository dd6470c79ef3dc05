// The fiscal model when the register's reply does not come: lost and late
// replies, refusals and an unreachable register for each kind of document,
// the retries while the register cannot be reached, one document at a time,
// and a restart while a check's reply is outstanding. Both emulators run;
// the fiscal service's journal tells what it really registered, the data
// store what the model stored.

#include <memory>

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include "Cancellation.h"
#include "Check.h"
#include "FiscalOrvelPosKeys.h"
#include "ModelTestEnv.h"
#include "OrvelKeys.h"

namespace D = Orvel::Keys::Document;
namespace C = Orvel::Keys::Check;

namespace {

// The driver gives up on a reply after this long.
constexpr int TransferTimeoutMs = 700;
// A late reply comes well after that.
constexpr int LateReplyMs = 1500;

Orvel::Goods goods(const QString& name, double price)
{
    Orvel::Goods g;
    g.Name = name;
    g.Barcode = QStringLiteral("4810000000011");
    g.Price = price;
    return g;
}

} // namespace

class TestModelOutcomes : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ModelTestEnv> env;

    // A check as the check model hands it over: registration started, paid
    // in cash.
    std::unique_ptr<Orvel::Check> paidCheck(double price, bool refund = false)
    {
        std::unique_ptr<Orvel::Check> check;
        if (refund)
            check.reset(Orvel::Check::createRefund(env->cashier, env->driver->getSerialId(), nullptr));
        else
            check = std::make_unique<Orvel::Check>(env->cashier, env->driver->getSerialId(), 0);
        check->addLine(goods(QStringLiteral("Хлеб"), price), 1);
        check->startRegistration(QString());
        check->addPayment(Orvel::Payment(1, check->TotalSum, QString()), false);
        return check;
    }

    // Stored cash documents of a type with a given status.
    QList<QJsonObject> stored(const QString& type, int status)
    {
        QList<QJsonObject> result;
        for (const QJsonObject& document : env->storedDocuments(type)) {
            if (document.value(D::StatusFlag).toInt() == status)
                result.append(document);
        }
        return result;
    }

private slots:
    void init()
    {
        env = std::make_unique<ModelTestEnv>();
        QVERIFY2(env->start(TransferTimeoutMs), qPrintable(env->failure));
        env->model->setOutcomeRetryInterval(50);
        QVERIFY(env->model->openShift());
    }

    void cleanup() { env.reset(); }

    // After the model's handling, the register holds exactly one
    // registration or none, and the cash documents agree with it.
    void oneRegistrationOrNone_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("registered");

        for (const char* document : {"sale", "refund", "annulment"}) {
            QTest::addRow("%s, registered then dropped", document) << document << "registerThenDrop" << true;
            QTest::addRow("%s, registered then answered late", document) << document << "answerLate" << true;
            QTest::addRow("%s, refused", document) << document << "refuse" << false;
            QTest::addRow("%s, unreachable", document) << document << "unreachable" << false;
        }
    }

    void oneRegistrationOrNone()
    {
        QFETCH(QString, document);
        QFETCH(QString, fault);
        QFETCH(bool, registered);
        const bool annulment = document == QLatin1String("annulment");
        const QString method = annulment ? OrvelPos::Method::Rollback : OrvelPos::Method::Check;
        const QString type = annulment ? Orvel::Keys::Cancellation::TypeName : C::TypeName;

        QVERIFY(env->control().setCash(100));
        std::unique_ptr<Orvel::Check> sale;
        if (annulment) {
            sale = paidCheck(10);
            QVERIFY(env->model->check(sale.get(), true, false));
        }
        const int registeredBefore = env->posRegistrations(method).size();
        const int storedBefore = stored(type, Orvel::Document::StatusRegistered).size();
        const int noted = annulment ? sale->Number.toInt() + 1 : env->driver->getLastDocNumber() + 1;

        if (fault == QLatin1String("registerThenDrop"))
            QVERIFY(env->control().registerThenDrop(method));
        else if (fault == QLatin1String("answerLate"))
            QVERIFY(env->control().registerThenAnswerLate(method, LateReplyMs));
        else if (fault == QLatin1String("refuse"))
            QVERIFY(env->control().refuse(method, 12, QStringLiteral("Документ не принят")));
        else
            env->pos->stop();

        std::unique_ptr<Orvel::Check> check;
        bool ok = false;
        if (annulment) {
            ok = env->model->rollback(true, false, QStringLiteral("RRN-1"));
        } else {
            check = paidCheck(7.5, document == QLatin1String("refund"));
            ok = env->model->check(check.get(), true, false);
        }
        QCOMPARE(ok, registered);

        // What the register did, from its journal.
        const QList<QJsonObject> registrations = env->posRegistrations(method).mid(registeredBefore);
        QCOMPARE(registrations.size(), registered ? 1 : 0);

        // What the store holds: the registered document, with the number
        // the register gave it; never a check left "registering".
        const QList<QJsonObject> documents = stored(type, Orvel::Document::StatusRegistered).mid(storedBefore);
        QCOMPARE(documents.size(), registered ? 1 : 0);
        QVERIFY(stored(type, Orvel::Document::StatusRegistering).isEmpty());
        if (!annulment && !registered) {
            QVERIFY(check->Signature.isEmpty());
            QVERIFY(check->Number.isEmpty());
        }
        if (!registered)
            return;

        const QJsonObject registration = registrations.first();
        const QJsonObject storedDocument = documents.first();
        const QString number = QString::number(registration.value(D::Number).toInt());
        QCOMPARE(number, QString::number(noted));
        QCOMPARE(storedDocument.value(D::Number).toString(), number);
        // No reply came: the document keeps a stand-in for the signature and
        // is marked as registered without its reply.
        QCOMPARE(storedDocument.value(D::Signature).toString(), ModelFiscal::lostReplySignature(noted));
        QCOMPARE(storedDocument.value(ModelFiscal::ReplyLostKey), QJsonValue(true));
        QVERIFY(!storedDocument.contains(ModelFiscal::NotedDocNumberKey));
        QVERIFY(QDateTime::fromString(storedDocument.value(D::Position).toString(), Qt::ISODateWithMs).isValid());
        QVERIFY(env->model->getLastError().isEmpty());

        if (annulment) {
            // Filled from the register's report and the stored check.
            QCOMPARE(storedDocument.value(Orvel::Keys::Cancellation::CanceledDocNumber).toString(), sale->Number);
            QCOMPARE(storedDocument.value(D::TotalSum).toDouble(), 10.0);
            QCOMPARE(storedDocument.value(Orvel::Keys::Cancellation::PosRRN).toString(), QStringLiteral("RRN-1"));
            return;
        }
        QCOMPARE(storedDocument.value(Orvel::Keys::DataObject::Id).toString(), check->Id);
        QCOMPARE(storedDocument.value(C::Refund).toBool(), document == QLatin1String("refund"));
        QCOMPARE(check->Number, number);
        QCOMPARE(check->StatusFlag, int(Orvel::Document::StatusRegistered));
        // Paying it again sends nothing.
        QVERIFY(env->model->check(check.get(), true, false));
        QCOMPARE(env->posRegistrations(method).size(), registeredBefore + 1);
    }

    // While the register cannot be reached after a lost reply, the model
    // keeps asking; the cashier sees why and can ask again at once.
    void asksAgainWhileUnreachable()
    {
        env->model->setOutcomeRetryInterval(60000);
        // The number is noted normally, the check's reply is lost, and the
        // next two questions get no answer either.
        QVERIFY(env->control().patchReply(OrvelPos::Method::Info, {}));
        QVERIFY(env->control().registerThenDrop(OrvelPos::Method::Check));
        QVERIFY(env->control().queue(QJsonObject{{"Kind", "close"}, {"Method", OrvelPos::Method::Info}}));
        QVERIFY(env->control().queue(QJsonObject{{"Kind", "close"}, {"Method", OrvelPos::Method::Info}}));

        QSignalSpy shown(env->model.get(), &ModelFiscal::sgnShowFiscalError);
        QSignalSpy unknown(env->model.get(), &ModelFiscal::sgnFiscalOutcomeUnknown);
        // The cashier presses "retry" each time the message comes.
        connect(env->model.get(), &ModelFiscal::sgnFiscalOutcomeUnknown, env->model.get(),
                [this] { QTimer::singleShot(0, env->model.get(), &ModelFiscal::retryFiscalOutcome); });

        auto check = paidCheck(3.3);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(env->model->check(check.get(), false, false));
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));

        QCOMPARE(unknown.count(), 2);
        const QString text = unknown.first().first().toString();
        QVERIFY2(text.contains(QStringLiteral("зарегистрирован ли документ")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Нет связи с программной кассой")), qPrintable(text));
        // Shown once, not at every try.
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.first().first().toString(), text);
        QVERIFY(env->model->getLastError().isEmpty());

        QCOMPARE(env->posRegistrations(OrvelPos::Method::Check).size(), 1);
        QCOMPARE(env->posRequests(OrvelPos::Method::Check).size(), 1);
        QCOMPARE(stored(C::TypeName, Orvel::Document::StatusRegistered).size(), 1);
        QCOMPARE(check->Signature, ModelFiscal::lostReplySignature(check->Number.toInt()));
    }

    // When the register's numbering moved by more than one while the reply
    // was lost, nothing can be decided: the cashier is told to look, the
    // check stays "registering" in the store (never offered for annulment),
    // and asking again later still decides nothing.
    void numberingThatCannotTell()
    {
        const int noted = env->driver->getLastDocNumber() + 1;
        QVERIFY(env->control().patchReply(OrvelPos::Method::Info, {}));
        QVERIFY(env->control().registerThenDrop(OrvelPos::Method::Check));
        QVERIFY(env->control().patchReply(OrvelPos::Method::Info, {{"DocNumber", noted + 2}}));
        QSignalSpy shown(env->model.get(), &ModelFiscal::sgnShowFiscalError);

        auto check = paidCheck(4);
        QVERIFY(!env->model->check(check.get(), false, false));
        QCOMPARE(shown.count(), 1);
        const QString text = shown.first().first().toString();
        QVERIFY2(text.contains(QStringLiteral("Не удалось установить")) && text.contains(QString::number(noted + 2)),
                 qPrintable(text));
        QCOMPARE(env->model->getLastError(), text);
        // Not sent again while only a person can tell.
        QCOMPARE(env->model->undecidedReason(check->Id), text);
        QVERIFY(!env->model->check(check.get(), false, false));
        QCOMPARE(env->model->getLastError(), text);
        QCOMPARE(env->posRequests(OrvelPos::Method::Check).size(), 1);

        const QJsonObject pending = env->storedDocument(C::TypeName, Orvel::Keys::DataObject::Id, check->Id);
        QCOMPARE(pending.value(D::StatusFlag).toInt(), int(Orvel::Document::StatusRegistering));
        QCOMPARE(pending.value(ModelFiscal::NotedDocNumberKey).toInt(), noted);
        QVERIFY(env->model->getLastCheckDataAvailForRollback().isEmpty());

        Orvel::Check stored(pending);
        QVERIFY(env->control().patchReply(OrvelPos::Method::Info, {{"DocNumber", noted + 2}}));
        QCOMPARE(env->model->resolvePendingCheck(stored), ModelFiscal::PendingUnknown);
        QCOMPARE(stored.StatusFlag, int(Orvel::Document::StatusRegistering));
        QVERIFY(!env->model->getLastError().isEmpty());
        // The register's own numbering (one on) settles it.
        QCOMPARE(env->model->resolvePendingCheck(stored), ModelFiscal::PendingRegistered);
        QCOMPARE(stored.Number, QString::number(noted));
        QCOMPARE(env->posRegistrations(OrvelPos::Method::Check).size(), 1);
    }

    // A person's answer for a check the numbering could not decide: taken
    // once, never with a number made up, and the register ends up with the
    // check once.
    void settledByHand_data()
    {
        QTest::addColumn<bool>("numberNoted"); // the register gave its next number before the check left
        QTest::addColumn<bool>("registered"); // what the register did, and what the person says
        QTest::addColumn<bool>("accepted");
        QTest::newRow("number noted, registered") << true << true << true;
        QTest::newRow("number noted, not registered") << true << false << true;
        QTest::newRow("no number noted, registered") << false << true << false;
        QTest::newRow("no number noted, not registered") << false << false << true;
    }

    void settledByHand()
    {
        QFETCH(bool, numberNoted);
        QFETCH(bool, registered);
        QFETCH(bool, accepted);
        const int noted = env->driver->getLastDocNumber() + 1;
        QVERIFY(env->control().patchReply(OrvelPos::Method::Info,
                                          numberNoted ? QJsonObject() : QJsonObject{{"DocNumber", "нет"}}));
        if (registered)
            QVERIFY(env->control().registerThenDrop(OrvelPos::Method::Check));
        else
            QVERIFY(env->control().queue(QJsonObject{{"Kind", "close"}, {"Method", OrvelPos::Method::Check}}));
        QVERIFY(env->control().patchReply(OrvelPos::Method::Info, {{"DocNumber", noted + 2}}));
        auto sent = paidCheck(5);
        QVERIFY(!env->model->check(sent.get(), false, false));
        QVERIFY(!env->model->undecidedReason(sent->Id).isEmpty());

        const Orvel::User senior(QJsonObject{{Orvel::Keys::DataObject::Id, QStringLiteral("senior-1")},
                                             {Orvel::Keys::Catalog::Name, QStringLiteral("Петров Сергей")}});
        const QJsonObject pending = env->storedDocument(C::TypeName, Orvel::Keys::DataObject::Id, sent->Id);
        Orvel::Check check(pending);
        QCOMPARE(env->model->settleUndecidedCheck(check, registered, senior), accepted);
        const QJsonObject after = env->storedDocument(C::TypeName, Orvel::Keys::DataObject::Id, sent->Id);
        if (!accepted) {
            QVERIFY2(env->model->getLastError().contains(QStringLiteral("неизвестен номер")),
                     qPrintable(env->model->getLastError()));
            QCOMPARE(after, pending);
            QCOMPARE(check.toJson(false), Orvel::Check(pending).toJson(false));
            QVERIFY(!env->model->undecidedReason(sent->Id).isEmpty());
            return;
        }
        QVERIFY(env->model->undecidedReason(sent->Id).isEmpty());
        QVERIFY(!after.contains(ModelFiscal::NotedDocNumberKey));
        // Asked again, it is taken no more.
        QVERIFY(!env->model->settleUndecidedCheck(check, !registered, senior));
        QCOMPARE(env->storedDocument(C::TypeName, Orvel::Keys::DataObject::Id, sent->Id), after);

        if (registered) {
            QCOMPARE(after.value(D::StatusFlag).toInt(), int(Orvel::Document::StatusRegistered));
            QCOMPARE(after.value(D::Number).toString(), QString::number(noted));
            QCOMPARE(after.value(D::Signature).toString(), ModelFiscal::lostReplySignature(noted));
            QCOMPARE(after.value(D::Position).toString(), pending.value(D::Position).toString());
            QCOMPARE(after.value(ModelFiscal::SettledByHandKey).toObject().value("UserId").toString(),
                     QStringLiteral("senior-1"));
            // Never sent again.
            QVERIFY(env->model->check(&check, false, false));
        } else {
            QCOMPARE(check.StatusFlag, int(Orvel::Document::StatusOpen));
            QVERIFY(check.Payments.isEmpty());
            QCOMPARE(after.value(D::StatusFlag).toInt(), int(Orvel::Document::StatusOpen));
            QVERIFY(!after.contains(ModelFiscal::SettledByHandKey));
            // Paid again, it is registered once.
            check.startRegistration(QString());
            check.addPayment(Orvel::Payment(1, check.TotalSum, QString()), false);
            QVERIFY(env->model->check(&check, false, false));
        }
        QCOMPARE(env->posRegistrations(OrvelPos::Method::Check).size(), 1);
    }

    // A second document while one waits for the register is refused, and
    // the first is registered once.
    void oneDocumentAtATime()
    {
        QVERIFY(env->control().registerThenAnswerLate(OrvelPos::Method::Check, 400));
        auto check = paidCheck(2);
        bool again = true;
        bool deposit = true;
        QString refusal;
        QTimer::singleShot(100, env->model.get(), [&] {
            QVERIFY(env->model->isDocumentInProgress());
            again = env->model->check(check.get(), false, false);
            refusal = env->model->getLastError();
            deposit = env->model->moneyOrder(5, true);
        });

        QVERIFY(env->model->check(check.get(), false, false));
        QVERIFY(!again);
        QVERIFY(!deposit);
        QVERIFY2(refusal.contains(QStringLiteral("занята")), qPrintable(refusal));
        QVERIFY(!env->model->isDocumentInProgress());
        QCOMPARE(env->posRequests(OrvelPos::Method::Check).size(), 1);
        QCOMPARE(env->posRegistrations(OrvelPos::Method::Check).size(), 1);
        QVERIFY(env->posRequests(OrvelPos::Method::MoneyOrder).isEmpty());
        // Completed from the late reply itself.
        QCOMPARE(check->Signature, env->posRegistrations(OrvelPos::Method::Check).first().value("UID").toString());
    }

    // The fiscal model and its driver die (in a process of their own) while
    // a check's reply is outstanding; new ones find the stored check and
    // settle it from the register's numbering, never sending it again.
    void restartWhileReplyOutstanding_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("registered");
        // The register registers it at once and answers a minute later.
        QTest::newRow("registered before the stop") << "lateReply" << true;
        // The register holds the request a minute before looking at it, and
        // never does once its client has gone.
        QTest::newRow("not taken before the stop") << "delay" << false;
    }

    void restartWhileReplyOutstanding()
    {
        QFETCH(QString, fault);
        QFETCH(bool, registered);
        const int noted = env->driver->getLastDocNumber() + 1;
        QVERIFY(env->control().queue(QJsonObject{{"Kind", fault}, {"Method", OrvelPos::Method::Check}, {"Ms", 60000}}));

        QProcess sender;
        sender.setProgram(TestSupport::binDir() + QStringLiteral("/fiscal_send_check"));
        sender.setArguments({QString::number(env->pos->port()), QString::number(env->store.emulator().port())});
        sender.start();
        QVERIFY(sender.waitForStarted(5000));
        // Wait until the register has the check (registered or held).
        const QString event = registered ? QStringLiteral("registered") : QStringLiteral("fault");
        QTRY_VERIFY_WITH_TIMEOUT(env->pos->journalHas(event, {{"Path", "/check"}}), 10000);
        sender.kill();
        QVERIFY(sender.waitForFinished(5000));
        const QString id = QString::fromUtf8(sender.readAllStandardOutput()).section(QLatin1Char(' '), 1, 1).trimmed();
        QVERIFY2(!id.isEmpty(), sender.readAllStandardError().constData());

        // The check was stored as registering, with the number noted.
        const QJsonObject pending = env->storedDocument(C::TypeName, Orvel::Keys::DataObject::Id, id);
        QCOMPARE(pending.value(D::StatusFlag).toInt(), int(Orvel::Document::StatusRegistering));
        QCOMPARE(pending.value(ModelFiscal::NotedDocNumberKey).toInt(), noted);

        QVERIFY2(env->recreateFiscal(), qPrintable(env->failure));
        Orvel::Check check(pending);
        const ModelFiscal::PendingOutcome outcome = env->model->resolvePendingCheck(check);
        QCOMPARE(outcome, registered ? ModelFiscal::PendingRegistered : ModelFiscal::PendingNotRegistered);

        const QJsonObject after = env->storedDocument(C::TypeName, Orvel::Keys::DataObject::Id, id);
        QVERIFY(!after.contains(ModelFiscal::NotedDocNumberKey));
        if (registered) {
            QCOMPARE(check.StatusFlag, int(Orvel::Document::StatusRegistered));
            QCOMPARE(check.Number, QString::number(noted));
            QCOMPARE(after.value(D::StatusFlag).toInt(), int(Orvel::Document::StatusRegistered));
            QCOMPARE(after.value(D::Number).toString(), QString::number(noted));
            QCOMPARE(after.value(D::Signature).toString(), ModelFiscal::lostReplySignature(noted));
            QCOMPARE(after.value(D::Position).toString(), pending.value(D::Position).toString());
            // Never offered for a second registration.
            QVERIFY(env->model->check(&check, false, false));
        } else {
            QCOMPARE(check.StatusFlag, int(Orvel::Document::StatusOpen));
            QVERIFY(check.Payments.isEmpty());
            QCOMPARE(after.value(D::StatusFlag).toInt(), int(Orvel::Document::StatusOpen));
            // Paid again, it is registered once.
            check.startRegistration(QString());
            check.addPayment(Orvel::Payment(1, check.TotalSum, QString()), false);
            QVERIFY(env->model->check(&check, false, false));
        }
        QCOMPARE(env->posRegistrations(OrvelPos::Method::Check).size(), 1);
        QCOMPARE(env->posRegistrations(OrvelPos::Method::Check).first().value(D::Number).toInt(), noted);
    }
};

QTEST_GUILESS_MAIN(TestModelOutcomes)
#include "tst_model_outcomes.moc"
