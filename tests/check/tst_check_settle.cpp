// A sale or refund whose registration reply is lost while the register's
// numbering then cannot tell what became of it (it moved by two, or the
// register gives no number): the check is blocked in registration and the
// cashier is told, until a senior cashier or an administrator, with his
// password, says whether the register has it. Through the real check model,
// fiscal model, fiscal driver, data-store module and authentication module
// against both emulators; the fiscal service's journal tells what it really
// registered, the data store what the program stored.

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
const QString Bread = QStringLiteral("4810000010093"); // 1.45

const QString Senior = QStringLiteral("Петров Сергей"); // senior cashier, "2222"
const QString Admin = QStringLiteral("Администратор"); // "admin"

} // namespace

class TstCheckSettle : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SaleTestEnv> env;
    std::unique_ptr<ModelCheck> model;
    // The register's next number, noted before the check was sent.
    int noted = -1;
    // What payUndecided() paid: the check's total and lines, and the
    // pre-check it took in (when asked to).
    double total = 0;
    int lines = 0;
    QString preCheckId;

    int checkRequests() const { return int(env->pos->journal(QStringLiteral("request"), {{"Path", "/check"}}).size()); }

    // The next question about the register's numbering gets this answer:
    // "moved" two numbers on from the noted one, "none" no number at all.
    void spoilNumbering(const QString& numbering)
    {
        const QJsonValue docNumber = numbering == QLatin1String("moved") ? QJsonValue(noted + 2) : QJsonValue("нет");
        QVERIFY(env->posControl().queue(
            QJsonObject{{"Kind", "patch"}, {"Set", QJsonObject{{"DocNumber", docNumber}}}, {"Method", "info"}}));
    }

    // Coffee (after the bread of a pre-check, withPreCheck) paid or refunded
    // in cash; the reply is lost, after the register registered the check
    // (registerTookIt) or before it saw it, and the numbering then cannot
    // tell.
    void payUndecided(bool refund, bool registerTookIt, const QString& numbering = QStringLiteral("moved"),
                      bool withPreCheck = false)
    {
        if (withPreCheck) {
            const Orvel::PredCheck preCheck = SaleTestEnv::preCheckOf({Bread});
            preCheckId = preCheck.Id;
            QVERIFY(model->setPredCheck(preCheck));
        }
        model->sltDataFound(SaleTestEnv::shopGoods(Coffee), 1);
        QVERIFY(model->getCheckIsOpen());
        QVERIFY(env->driver->readNextDocNumber(noted));
        // The number is noted from a normal answer, then the check's reply
        // goes astray.
        QVERIFY(env->posControl().queue(
            QJsonArray{QJsonObject{{"Kind", "patch"}, {"Set", QJsonObject()}, {"Method", "info"}},
                       QJsonObject{{"Kind", registerTookIt ? "dropReply" : "close"}, {"Method", "check"}}}));
        spoilNumbering(numbering);
        total = model->getTotalValue();
        lines = model->getLinesCount();
        const bool paid =
            refund ? model->doRefund(total, 0, 0, true, false) : model->doPayment(total, 0, 0, 0, true, false);
        QVERIFY(!paid);
        QCOMPARE(env->registered(model->check()->Id).size(), registerTookIt ? 1 : 0);
    }

    // After an answer, the check and the store agree with it, and the
    // register has the check once (or, not registered, not yet).
    void verifySettled(const QString& id, bool refund, bool asRegistered, const QString& decider)
    {
        const QJsonObject stored = env->storedCheck(id);
        QVERIFY(!model->isRegistrationUndecided());
        QCOMPARE(model->check()->Id, id);
        QCOMPARE(model->check()->Refund, refund);
        QVERIFY(!stored.contains(ModelFiscal::NotedDocNumberKey));
        if (!asRegistered) {
            QVERIFY(model->getCheckIsOpen());
            QVERIFY(model->check()->Payments.isEmpty());
            QCOMPARE(model->getLinesCount(), lines);
            QCOMPARE(stored.value("StatusFlag").toInt(), int(Orvel::Document::StatusOpen));
            QVERIFY(stored.value("Payments").toArray().isEmpty());
            QVERIFY(!stored.contains(ModelFiscal::SettledByHandKey));
            QVERIFY(env->registered(id).isEmpty());
            // Paid again, it is registered once.
            QVERIFY(refund ? model->doRefund(total, 0, 0, true, false) : model->doPayment(total, 0, 0, 0, true, false));
            QCOMPARE(env->registered(id).size(), 1);
            QCOMPARE(env->storedCheck(id).value("Number").toString(),
                     QString::number(env->registered(id).first().value("Number").toInt()));
            return;
        }

        // Registered under the number noted before it was sent, without the
        // register's signature, and marked as settled by that user.
        const QString number = QString::number(noted);
        QCOMPARE(model->check()->StatusFlag, int(Orvel::Document::StatusRegistered));
        QCOMPARE(model->getNumber(), number);
        QCOMPARE(stored.value("StatusFlag").toInt(), int(Orvel::Document::StatusRegistered));
        QCOMPARE(stored.value("Number").toString(), number);
        QCOMPARE(stored.value("Signature").toString(), ModelFiscal::lostReplySignature(noted));
        QCOMPARE(stored.value(ModelFiscal::ReplyLostKey), QJsonValue(true));
        QCOMPARE(stored.value("Refund").toBool(), refund);
        const QJsonObject mark = stored.value(ModelFiscal::SettledByHandKey).toObject();
        QCOMPARE(mark.value("UserId").toString(), SaleTestEnv::shopUser(decider).Id);
        QCOMPARE(mark.value("UserName").toString(), decider);
        const QDateTime at = QDateTime::fromString(mark.value("At").toString(), Qt::ISODateWithMs);
        QVERIFY2(at.isValid() && qAbs(at.secsTo(QDateTime::currentDateTime())) < 60,
                 qPrintable(mark.value("At").toString()));

        // Never sent again: the next goods open a new check, and the
        // register still has it once.
        model->sltDataFound(SaleTestEnv::shopGoods(Bread), 1);
        QVERIFY(model->check()->Id != id);
        QCOMPARE(env->registered(id).size(), 1);
        QCOMPARE(checkRequests(), 1);
        QCOMPARE(env->storedCheck(id).value("StatusFlag").toInt(), int(Orvel::Document::StatusRegistered));
    }

private slots:
    // Each case starts on empty services: a check left in registration by
    // one case is never restored by the next.
    void init()
    {
        env = std::make_unique<SaleTestEnv>();
        env->posTransferTimeoutMs = 1000;
        QVERIFY2(env->startForSale(1000), qPrintable(env->failure));
        model = env->newCheckModel();
    }

    void cleanup()
    {
        model.reset();
        env.reset();
    }

    // The cashier is told (once, with the numbers), and the check stays in
    // registration as stored: nothing changes it, pays it again or clears it.
    void undecidedOutcomeBlocksTheCheck_data()
    {
        QTest::addColumn<bool>("refund");
        QTest::addColumn<bool>("registerTookIt");
        QTest::addColumn<QString>("numbering");
        QTest::newRow("sale, numbering moved by two") << false << true << "moved";
        QTest::newRow("sale, register gives no number") << false << true << "none";
        QTest::newRow("refund, numbering moved by two") << true << false << "moved";
    }

    void undecidedOutcomeBlocksTheCheck()
    {
        QFETCH(bool, refund);
        QFETCH(bool, registerTookIt);
        QFETCH(QString, numbering);
        QVERIFY(env->logIn(Orvel::User::RoleCashier | Orvel::User::RoleSeniorCashier)); // may clear a check
        QSignalSpy undecided(model.get(), &ModelCheck::sgnRegistrationUndecided);
        payUndecided(refund, registerTookIt, numbering);
        if (QTest::currentTestFailed())
            return;
        const QString id = model->check()->Id;

        QCOMPARE(undecided.size(), 1);
        const QString text = undecided.first().at(0).toString();
        QVERIFY2(text.contains(QStringLiteral("Не удалось установить")), qPrintable(text));
        if (numbering == QLatin1String("moved"))
            QVERIFY2(text.contains(QString::number(noted + 2)) && text.contains(QString::number(noted)),
                     qPrintable(text));
        QVERIFY(model->isRegistrationUndecided());
        QCOMPARE(model->check()->StatusFlag, int(Orvel::Document::StatusRegistering));
        QCOMPARE(model->check()->Refund, refund);
        const QJsonObject stored = env->storedCheck(id);
        QCOMPARE(stored.value("StatusFlag").toInt(), int(Orvel::Document::StatusRegistering));
        QCOMPARE(stored.value(ModelFiscal::NotedDocNumberKey).toInt(), noted);

        QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);
        model->sltDataFound(SaleTestEnv::shopGoods(Bread), 1);
        QVERIFY(!model->doPayment(11.9, 0, 0, 0, true, false));
        QVERIFY(!model->doRefund(11.9, 0, 0, true, false));
        model->resetCheck();
        QCOMPARE(errors.size(), 4);
        for (const QList<QVariant>& e : errors)
            QCOMPARE(e.at(0).toString(), ModelCheck::textRegistrationUndecided);
        QCOMPARE(undecided.size(), 1);
        QVERIFY(model->isRegistrationUndecided());
        QCOMPARE(model->check()->Id, id);
        QCOMPARE(model->getLinesCount(), 1);
        QCOMPARE(env->storedCheck(id), stored);
        QCOMPARE(checkRequests(), 1);
        QCOMPARE(env->registered(id).size(), registerTookIt ? 1 : 0);
        QVERIFY(env->pos->journal(QStringLiteral("request"), {{"Path", "/cancellation"}}).isEmpty());
    }

    // A senior cashier or an administrator says what the control tape
    // shows: registered (completed and stored, its pre-check used up, never
    // sent again) or not (open again, and paid again it is registered once).
    void settledByASenior_data()
    {
        QTest::addColumn<bool>("refund");
        QTest::addColumn<bool>("registerTookIt");
        QTest::addColumn<QString>("decider");
        QTest::addColumn<QString>("password");
        QTest::newRow("sale registered, senior cashier") << false << true << Senior << "2222";
        QTest::newRow("sale registered, administrator") << false << true << Admin << "admin";
        QTest::newRow("sale not registered, senior cashier") << false << false << Senior << "2222";
        QTest::newRow("refund registered, senior cashier") << true << true << Senior << "2222";
        QTest::newRow("refund not registered, administrator") << true << false << Admin << "admin";
    }

    void settledByASenior()
    {
        QFETCH(bool, refund);
        QFETCH(bool, registerTookIt);
        QFETCH(QString, decider);
        QFETCH(QString, password);
        payUndecided(refund, registerTookIt, QStringLiteral("moved"), true);
        if (QTest::currentTestFailed())
            return;
        const QString id = model->check()->Id;

        QVERIFY(!env->fiscal->getLastError().isEmpty());
        QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);
        QVERIFY(model->settleUndecidedRegistration(registerTookIt, SaleTestEnv::shopUser(decider), password));
        QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.first().at(0).toString()));
        // Settled, the register's state is no longer in error (the status bar's dot).
        QCOMPARE(env->fiscal->getLastError(), QString());
        // The pre-check is used up with a registered check only.
        QCOMPARE(env->storedPredCheck(preCheckId).value("Deleted").toBool(), registerTookIt);
        verifySettled(id, refund, registerTookIt, decider);
    }

    // Refused, with the reason shown and nothing changed: the user's roles
    // and password are those the data store holds.
    void refused_data()
    {
        QTest::addColumn<bool>("undecided");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("claimedRoles"); // written over the user's record (0: as it is)
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain cashier") << true << "Иванова Анна" << 0 << "1111" << ModelCheck::textSettleNeedsSenior;
        QTest::newRow("cashier whose record claims the senior role")
            << true << "Иванова Анна" << int(Orvel::User::RoleCashier | Orvel::User::RoleSeniorCashier) << "1111"
            << ModelCheck::textSettleNeedsSenior;
        QTest::newRow("consultant") << true << "Сидорова Ольга" << 0 << "3333" << ModelCheck::textSettleNeedsSenior;
        QTest::newRow("senior cashier, wrong password")
            << true << Senior << 0 << "1111" << ModelCheck::textSettleWrongPassword;
        QTest::newRow("administrator, wrong password")
            << true << Admin << 0 << "2222" << ModelCheck::textSettleWrongPassword;
        QTest::newRow("nothing undecided") << false << Senior << 0 << "2222" << ModelCheck::textNothingUndecided;
    }

    void refused()
    {
        QFETCH(bool, undecided);
        QFETCH(QString, name);
        QFETCH(int, claimedRoles);
        QFETCH(QString, password);
        QFETCH(QString, text);
        if (undecided)
            payUndecided(false, true);
        else
            model->sltDataFound(SaleTestEnv::shopGoods(Coffee), 1);
        if (QTest::currentTestFailed())
            return;
        const QString id = model->check()->Id;
        const QJsonObject before = model->check()->toJson();
        const QJsonObject stored = env->storedCheck(id);
        Orvel::User user = SaleTestEnv::shopUser(name);
        QVERIFY(!user.Id.isEmpty());
        if (claimedRoles != 0)
            user.RoleFlag = claimedRoles;

        QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);
        for (bool answer : {true, false})
            QVERIFY(!model->settleUndecidedRegistration(answer, user, password));
        QCOMPARE(errors.size(), 2);
        for (const QList<QVariant>& e : errors)
            QCOMPARE(e.at(0).toString(), text);
        QCOMPARE(model->isRegistrationUndecided(), undecided);
        QCOMPARE(model->check()->toJson(), before);
        QCOMPARE(env->storedCheck(id), stored);
        QCOMPARE(checkRequests(), undecided ? 1 : 0);
        QCOMPARE(env->registered(id).size(), undecided ? 1 : 0);
    }

    // The program stops with the check blocked; started again on the same
    // store, it restores the check, finds that the numbering still cannot
    // tell, blocks it and tells the cashier, and a senior cashier settles it.
    void restartKeepsItUndecided_data()
    {
        QTest::addColumn<bool>("registerTookIt");
        QTest::newRow("registered") << true;
        QTest::newRow("not registered") << false;
    }

    void restartKeepsItUndecided()
    {
        QFETCH(bool, registerTookIt);
        payUndecided(false, registerTookIt);
        if (QTest::currentTestFailed())
            return;
        const QString id = model->check()->Id;

        model.reset();
        QVERIFY2(env->restartProgramObjects(), qPrintable(env->failure));
        model = env->newCheckModel();
        spoilNumbering(QStringLiteral("moved"));
        QSignalSpy undecided(model.get(), &ModelCheck::sgnRegistrationUndecided);
        model->restoreOldLastCheck();
        QCOMPARE(undecided.size(), 1);
        QVERIFY(model->isRegistrationUndecided());
        QCOMPARE(model->check()->Id, id);
        QCOMPARE(model->check()->StatusFlag, int(Orvel::Document::StatusRegistering));

        QSignalSpy errors(model.get(), &ModelCheck::sgnShowError);
        model->sltDataFound(SaleTestEnv::shopGoods(Bread), 1);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().at(0).toString(), ModelCheck::textRegistrationUndecided);

        QVERIFY(
            model->settleUndecidedRegistration(registerTookIt, SaleTestEnv::shopUser(Senior), QStringLiteral("2222")));
        QCOMPARE(errors.size(), 1);
        verifySettled(id, false, registerTookIt, Senior);
    }
};

QTEST_GUILESS_MAIN(TstCheckSettle)
#include "tst_check_settle.moc"
