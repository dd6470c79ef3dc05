// A scanned pre-check barcode through the real pre-check model into the real
// check model, as the program wires them: the lines reach the open check and
// the stored check, a used pre-check leaves the store, a template stays.

#include <QJsonArray>
#include <QtTest>

#include <memory>

#include "ModelCheck.h"
#include "ModelPredCheck.h"
#include "SaleTestEnv.h"

class TstPredCheckIntoCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        env = std::make_unique<SaleTestEnv>();
        QVERIFY2(env->start(true), qPrintable(env->failure));
    }

    void cleanupTestCase() { env.reset(); }

    void scannedPreCheckEntersTheCheck_data()
    {
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<bool>("isTemplate");
        QTest::newRow("used pre-check") << "9900000000017" << false;
        QTest::newRow("template") << "9900000000024" << true;
    }

    void scannedPreCheckEntersTheCheck()
    {
        QFETCH(QString, barcode);
        QFETCH(bool, isTemplate);
        QVERIFY(env->logIn(Orvel::User::RoleCashier));
        const Orvel::PredCheck pc(SaleTestEnv::shopRecord("PredCheck", "Barcode", barcode));
        QVERIFY(!pc.Lines.isEmpty());

        ModelCheck check(QJsonObject(), env->storage(), env->login(), env->fiscal.get(), nullptr);
        ModelPredCheck preChecks(env->storage());
        connect(&preChecks, &ModelPredCheck::sgnAddPredCheck, &check, &ModelCheck::setPredCheck);

        preChecks.scanerEvent(barcode);

        QVERIFY(check.check());
        QCOMPARE(check.check()->Lines.size(), pc.Lines.size());
        const QJsonObject stored = env->storedCheck(check.check()->Id);
        QCOMPARE(stored.value("Lines").toArray().size(), pc.Lines.size());
        QCOMPARE(env->storedPredCheck(pc.Id).value("Deleted").toBool(), !isTemplate);
    }

private:
    std::unique_ptr<SaleTestEnv> env;
};

QTEST_GUILESS_MAIN(TstPredCheckIntoCheck)
#include "tst_predcheck_into_check.moc"
