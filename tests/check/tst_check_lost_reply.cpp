// A sale paid in cash with change, made from a pre-check, is stored the same
// way whichever way its registration is completed: from the register's reply,
// or, the reply lost, found registered by the register's numbering when the
// program starts again or before its next document, or declared registered
// by a senior cashier. In every case the stored check holds the payments
// with the change and the keys the driver added while sending it, the
// pre-check is deleted, and the register has the check once. Through the real check model, fiscal model, fiscal driver,
// data-store module and authentication module against both emulators.

#include <memory>

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include "EmulatorClients.h"
#include "ModelCheck.h"
#include "OrvelKeys.h"
#include "SaleTestEnv.h"

namespace {

const QString Coffee = QStringLiteral("4810000010239"); // 11.90
const QString Bread = QStringLiteral("4810000010093"); // 1.45, on the pre-check
const double Total = 13.35;
const double Cash = 20;
const double Change = -6.65; // as the payment form passes it

const QStringList PaidWithChange{QStringLiteral("1:20:"), QStringLiteral("1:6.65:СДАЧА")};

} // namespace

class TstCheckLostReply : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SaleTestEnv> env;
    std::unique_ptr<ModelCheck> model;

    // The stored check is registered once, as the register has it, with the
    // cash and the change, its pre-check deleted; the change and the noted
    // number are not left on it, and the register never saw the change.
    void verifyFinished(const QString& id, const QString& preCheckId, bool replyLost)
    {
        const QList<QJsonObject> reg = env->registered(id);
        QCOMPARE(reg.size(), 1);
        const QList<QJsonObject> sent = env->pos->journal(QStringLiteral("request"), {{"Path", "/check"}});
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = sent.first().value("Body").toObject();
        QCOMPARE(body.value("Id").toString(), id);
        QCOMPARE(SaleTestEnv::paymentsOf(body.value("Payments").toArray()), QStringList{QStringLiteral("1:20:")});
        QVERIFY(!body.contains(ModelFiscal::ChangeKey));

        const QJsonObject stored = env->storedCheck(id);
        QCOMPARE(stored.value("StatusFlag").toInt(), int(Orvel::Document::StatusRegistered));
        QCOMPARE(stored.value("Number").toString(), QString::number(reg.first().value("Number").toInt()));
        QCOMPARE(stored.value("TotalSum").toDouble(), Total);
        QCOMPARE(stored.value("Lines").toArray().size(), 2);
        QCOMPARE(SaleTestEnv::paymentsOf(stored.value("Payments").toArray()), PaidWithChange);
        QCOMPARE(stored.value("PredChecks").toArray().size(), 1);
        QCOMPARE(stored.value("ExternalParam").toString(), QStringLiteral("Скидка"));
        QCOMPARE(stored.value("Header").toString(), QStringLiteral("Скидочная карта"));
        QCOMPARE(stored.value("Noprint"), QJsonValue(true));
        QVERIFY(!stored.contains(ModelFiscal::ChangeKey));
        QVERIFY(!stored.contains(ModelFiscal::NotedDocNumberKey));
        QCOMPARE(stored.value(ModelFiscal::ReplyLostKey).toBool(), replyLost);
        QCOMPARE(env->storedPredCheck(preCheckId).value("Deleted").toBool(), true);
    }

private slots:
    void init()
    {
        env = std::make_unique<SaleTestEnv>();
        env->posTransferTimeoutMs = 1000;
        // An external parameter printed on the check: the driver adds its
        // keys to the check while it sends it.
        env->posSettings = QJsonObject{{"ExternalCheckParams", QJsonObject{{"Скидка", "Скидочная карта"}}},
                                       {"ExternalCheckParamsPrint", true}};
        QVERIFY2(env->startForSale(1000), qPrintable(env->failure));
        env->fiscal->switchExternalCheckParam();
        QCOMPARE(env->fiscal->getExternalCheckParam(), QStringLiteral("Скидочная карта"));
        model = env->newCheckModel();
    }

    void cleanup()
    {
        model.reset();
        env.reset();
    }

    void completedAsWithItsReply_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("reply received") << "reply";
        QTest::newRow("reply lost, found registered at once") << "at once";
        QTest::newRow("reply lost, found registered at restart") << "restart";
        QTest::newRow("reply lost, found registered before the next document") << "next document";
        QTest::newRow("reply lost, declared registered by a senior cashier") << "by hand";
    }

    void completedAsWithItsReply()
    {
        QFETCH(QString, path);
        const Orvel::PredCheck preCheck = SaleTestEnv::preCheckOf({Bread});
        QVERIFY(model->setPredCheck(preCheck));
        model->sltDataFound(SaleTestEnv::shopGoods(Coffee), 1);
        QCOMPARE(model->getTotalValue(), Total);
        const QString id = model->check()->Id;

        int noted = -1;
        QVERIFY(env->driver->readNextDocNumber(noted));
        if (path != QLatin1String("reply")) {
            // The register registers the check and its reply is lost; then,
            // asked for its numbering, it tells at once, or it is busy, or
            // its numbering has moved by two (a person has to tell).
            QJsonArray faults{QJsonObject{{"Kind", "patch"}, {"Set", QJsonObject()}, {"Method", "info"}},
                              QJsonObject{{"Kind", "dropReply"}, {"Method", "check"}}};
            if (path == QLatin1String("by hand"))
                faults.append(
                    QJsonObject{{"Kind", "patch"}, {"Set", QJsonObject{{"DocNumber", noted + 2}}}, {"Method", "info"}});
            else if (path != QLatin1String("at once"))
                faults.append(
                    QJsonObject{{"Kind", "status"}, {"Status", 2}, {"Error", "Касса занята"}, {"Method", "info"}});
            QVERIFY(env->posControl().queue(faults));
        }

        const bool paid = model->doPayment(Cash, 0, 0, Change, true, false);
        QCOMPARE(paid, path == QLatin1String("reply") || path == QLatin1String("at once"));
        QCOMPARE(env->registered(id).size(), 1);

        if (path == QLatin1String("restart")) {
            model.reset();
            QVERIFY2(env->restartProgramObjects(), qPrintable(env->failure));
            model = env->newCheckModel();
            model->restoreOldLastCheck();
        } else if (path == QLatin1String("next document")) {
            // The fiscal model finds it out on its own: the program could
            // stop before the check model looks at the check again.
            QVERIFY(env->fiscal->moneyOrder(5, true));
            verifyFinished(id, preCheck.Id, true);
            if (QTest::currentTestFailed())
                return;
            QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);
            model->sltDataFound(SaleTestEnv::shopGoods(Bread), 1);
            QVERIFY(errors.isEmpty());
            QVERIFY(model->check()->Id != id);
        } else if (path == QLatin1String("by hand")) {
            QVERIFY(model->isRegistrationUndecided());
            QVERIFY(model->settleUndecidedRegistration(true, SaleTestEnv::shopUser(QStringLiteral("Петров Сергей")),
                                                       QStringLiteral("2222")));
        }
        if (path != QLatin1String("next document")) {
            // The check model shows the finished check.
            QCOMPARE(model->check()->Id, id);
            QCOMPARE(model->check()->StatusFlag, int(Orvel::Document::StatusRegistered));
            QCOMPARE(model->getTxtPaymentsValues(), QStringLiteral("20.00\n6.65"));
        }
        verifyFinished(id, preCheck.Id, path != QLatin1String("reply"));
    }
};

QTEST_GUILESS_MAIN(TstCheckLostReply)
#include "tst_check_lost_reply.moc"
