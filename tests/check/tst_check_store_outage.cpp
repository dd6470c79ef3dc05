// The data store unreachable around a sale, a refund or the clearing of a
// check: the register and the store still tell one story. A document whose
// "registering" copy the store did not take never reaches the register; a
// document the register registered while the store was away is stored as
// registered once the store is back (or settled from its "registering" copy
// at a restart), and nothing else goes to the register meanwhile. Through the
// real check model, fiscal model, fiscal driver and data-store module against
// both emulators; the store is taken away by closing its connections and
// refusing new ones.

#include <memory>

#include <QJsonArray>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "EmulatorClients.h"
#include "ModelCheck.h"
#include "OrvelKeys.h"
#include "SaleTestEnv.h"

namespace {

const QString Milk = QStringLiteral("4810000010017"); // 2.35
const QString Bread = QStringLiteral("4810000010093"); // 1.45
const double Total = 3.8;

} // namespace

class TstCheckStoreOutage : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SaleTestEnv> env;
    std::unique_ptr<ModelCheck> model;
    std::unique_ptr<QSignalSpy> errors;

    void newModel()
    {
        model = env->newCheckModel();
        errors = std::make_unique<QSignalSpy>(model.get(), &ModelCheck::sgnShowError);
    }

    bool storeDown() { return env->storeControl().goAway(); }
    bool storeUp() { return env->storeControl().clear(); }

    int sentTo(const QString& path) const
    {
        return int(env->pos->journal(QStringLiteral("request"), {{"Path", path}}).size());
    }

    // Every text the cashier was shown, by the check model and by the fiscal model.
    QString shown(const QSignalSpy& fiscalErrors) const
    {
        QStringList texts;
        for (const QList<QVariant>& e : *errors)
            texts << e.first().toString();
        for (const QList<QVariant>& e : fiscalErrors)
            texts << e.first().toString();
        return texts.join(QStringLiteral("\n---\n"));
    }

    // A new open check of milk and bread (and, with preCheck, bread from a
    // pre-check in place of the scanned one).
    QString openCheck(const Orvel::PredCheck* preCheck = nullptr)
    {
        model->sltDataFound(SaleTestEnv::shopGoods(Milk), 1);
        if (preCheck)
            model->setPredCheck(*preCheck);
        else
            model->sltDataFound(SaleTestEnv::shopGoods(Bread), 1);
        return model->check() ? model->check()->Id : QString();
    }

    bool pay(const QString& document)
    {
        if (document == QLatin1String("refund"))
            return model->doRefund(Total, 0, 0, true, false);
        return model->doPayment(5, 0, 0, Total - 5, true, false);
    }

private slots:
    void init()
    {
        env = std::make_unique<SaleTestEnv>();
        QVERIFY2(env->startForSale(1000), qPrintable(env->failure));
        QVERIFY(env->logIn(Orvel::User::RoleCashier | Orvel::User::RoleSeniorCashier));
        env->fiscal->setUnsavedRetryInterval(200);
        newModel();
    }

    void cleanup()
    {
        errors.reset();
        model.reset();
        env.reset();
    }

    // The store is away when the cashier pays, refunds or clears: nothing
    // reaches the register, the check stays open as it was, the cashier
    // sees why. With the store back the same operation is done once.
    void storeAwayBeforeTheDocument_data()
    {
        QTest::addColumn<QString>("document");
        QTest::newRow("sale") << "sale";
        QTest::newRow("refund") << "refund";
        QTest::newRow("cancellation") << "cancellation";
    }

    void storeAwayBeforeTheDocument()
    {
        QFETCH(QString, document);
        const QString id = openCheck();
        QCOMPARE(model->getTotalValue(), Total);
        QSignalSpy fiscalErrors(env->fiscal.get(), &ModelFiscal::sgnShowFiscalError);
        const bool cancellation = document == QLatin1String("cancellation");
        const QString path = cancellation ? QStringLiteral("/cancellation") : QStringLiteral("/check");

        QVERIFY(storeDown());
        if (cancellation)
            model->resetCheck();
        else
            QVERIFY(!pay(document));
        QCOMPARE(sentTo(path), 0);
        QVERIFY(env->registered(id).isEmpty());
        QVERIFY2(shown(fiscalErrors).contains(QStringLiteral("Ошибка сохранения чека:\n")),
                 qPrintable(shown(fiscalErrors)));
        QVERIFY2(shown(fiscalErrors)
                     .contains(cancellation ? QStringLiteral("Чек не очищен.")
                                            : QStringLiteral("Чек не отправлен в программную кассу.")),
                 qPrintable(shown(fiscalErrors)));
        QVERIFY(model->getCheckIsOpen());
        QCOMPARE(model->check()->Id, id);
        QCOMPARE(model->check()->Lines.size(), 2);
        QVERIFY(model->check()->Payments.isEmpty());

        QVERIFY(storeUp());
        if (cancellation) {
            model->resetCheck();
            QCOMPARE(sentTo(path), 1);
            QCOMPARE(env->storedCheck(id).value("Deleted").toBool(), true);
            // Started again, the cleared check does not come back to be
            // cancelled a second time.
            model.reset();
            QVERIFY2(env->restartProgramObjects(), qPrintable(env->failure));
            newModel();
            model->restoreOldLastCheck();
            QVERIFY(!model->getCheckIsOpen());
            QCOMPARE(sentTo(path), 1);
            return;
        }
        QVERIFY(pay(document));
        QCOMPARE(env->registered(id).size(), 1);
        QCOMPARE(env->storedCheck(id).value("StatusFlag").toInt(), int(Orvel::Document::StatusRegistered));
    }

    // The store goes away while the register registers the document: it is
    // registered, the cashier is told it is not stored yet, and no other
    // document reaches the register until the store has it. Once the store
    // is back it holds the document as the register gave it, its used
    // pre-check deleted; killed before that, the program settles it at its
    // next start from the "registering" copy. Registered once in every case.
    void storeAwayWhileRegistering_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("restart");
        QTest::newRow("sale") << "sale" << false;
        QTest::newRow("refund") << "refund" << false;
        QTest::newRow("sale, killed before the store is back") << "sale" << true;
    }

    void storeAwayWhileRegistering()
    {
        QFETCH(QString, document);
        QFETCH(bool, restart);
        const Orvel::PredCheck preCheck = SaleTestEnv::preCheckOf({Bread});
        const QString id = openCheck(&preCheck);
        QCOMPARE(model->getTotalValue(), Total);
        QSignalSpy fiscalErrors(env->fiscal.get(), &ModelFiscal::sgnShowFiscalError);

        // The register registers at once and answers late; the store goes
        // away meanwhile, once the register has the check (and so the store
        // its "registering" copy).
        QVERIFY(env->posControl().registerThenAnswerLate(QStringLiteral("check"), 1500));
        QTimer watch;
        bool away = false;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (away || env->registered(id).isEmpty())
                return;
            away = true;
            watch.stop();
            QVERIFY(storeDown());
        });
        watch.start(20);
        QVERIFY(pay(document));
        QVERIFY(away);
        QCOMPARE(env->registered(id).size(), 1);
        const QJsonObject reply = env->registered(id).first();
        QVERIFY2(shown(fiscalErrors).contains(ModelCheck::textSaveFailed), qPrintable(shown(fiscalErrors)));
        QVERIFY2(shown(fiscalErrors).contains(ModelCheck::textSaveRepeated), qPrintable(shown(fiscalErrors)));
        QVERIFY(env->fiscal->hasUnsavedRecords());

        // No other document goes to the register meanwhile.
        const int checksSent = sentTo(QStringLiteral("/check"));
        model->sltDataFound(SaleTestEnv::shopGoods(Milk), 1);
        QVERIFY(model->getCheckIsOpen());
        const int before = fiscalErrors.count();
        QVERIFY(!model->doPayment(2.35, 0, 0, 0, true, false));
        QVERIFY(!env->fiscal->moneyOrder(5, true));
        model->resetCheck();
        QCOMPARE(sentTo(QStringLiteral("/check")), checksSent);
        QCOMPARE(sentTo(QStringLiteral("/moneyOrder")), 0);
        QCOMPARE(sentTo(QStringLiteral("/cancellation")), 0);
        QVERIFY(fiscalErrors.count() > before);
        QVERIFY2(fiscalErrors.last().first().toString().contains(QStringLiteral("ещё не сохранено в базе данных")),
                 qPrintable(fiscalErrors.last().first().toString()));

        if (restart) {
            // Killed: what was kept is gone with the program.
            model.reset();
            env->fiscal.reset();
            QVERIFY(storeUp());
            QVERIFY2(env->restartProgramObjects(), qPrintable(env->failure));
            newModel();
            model->restoreOldLastCheck();
            QCOMPARE(model->check()->Id, id);
            QCOMPARE(model->check()->StatusFlag, int(Orvel::Document::StatusRegistered));
        } else {
            QVERIFY(storeUp());
            QTRY_VERIFY_WITH_TIMEOUT(!env->fiscal->hasUnsavedRecords(), TestSupport::timeoutMs(10000));
        }
        const QJsonObject stored = env->storedCheck(id);
        QCOMPARE(stored.value("StatusFlag").toInt(), int(Orvel::Document::StatusRegistered));
        QCOMPARE(stored.value("Refund").toBool(), document == QLatin1String("refund"));
        QCOMPARE(stored.value("Number").toString(), QString::number(reply.value("Number").toInt()));
        if (!restart)
            QCOMPARE(stored.value("Signature").toString(), reply.value("UID").toString());
        QCOMPARE(env->storedPredCheck(preCheck.Id).value("Deleted").toBool(), true);
        QCOMPARE(env->registered(id).size(), 1);

        // Everything stored: the next document goes through.
        newModel();
        const QString next = openCheck();
        QVERIFY(model->doPayment(Total, 0, 0, 0, true, false));
        QCOMPARE(env->registered(next).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TstCheckStoreOutage)
#include "tst_check_store_outage.moc"
