// The whole controller destroyed and built again in one process, against the
// same stand-ins: what the data store holds brings the open check back
// unchanged.
#include "AppFixture.h"

#include "Auth.h"
#include "EmulatorClients.h"
#include "ModelCheck.h"
#include "ModelFiscal.h"
#include "ModelUsers.h"
#include "OrvelDataModel.h"

#include <QJsonDocument>
#include <QTimer>
#include <QtTest>

namespace {

QByteArray text(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// The saves of the check with that "Id" that the data store received, as
// their data.
QList<QJsonObject> savesOf(const TestSupport::EmulatorProcess& store, const QString& id)
{
    QList<QJsonObject> saves;
    for (const QJsonObject& entry : store.journal("request")) {
        const QJsonObject request = entry.value("Request").toObject();
        if (request.value("Action") == "save" && request.value("Data")["Id"] == id)
            saves << request.value("Data").toObject();
    }
    return saves;
}

} // namespace

class TstAppRebuild : public QObject
{
    Q_OBJECT

    // Fresh stand-ins for each case: nothing is left from the one before.
    std::unique_ptr<StandIns> standIns;
    AppRun app;

private slots:
    void initTestCase() { Orvel::registerMetaTypes(); }

    void init()
    {
        TestSupport::resetHome();
        standIns = std::make_unique<StandIns>();
        QVERIFY2(standIns->start(), qPrintable(standIns->error()));
    }

    void cleanup()
    {
        app.stop();
        standIns.reset();
    }

    void openCheckComesBack()
    {
        QVERIFY2(app.start(standIns->configuration()), qPrintable(app.error()));
        QVERIFY(app.logIn(QStringLiteral("Иванова Анна"), QStringLiteral("1111")));
        for (const char* code : {"4810000010017", "4810000010093", "4810000010017"})
            QVERIFY2(app.scanThroughDropFile(QString::fromLatin1(code)), code);
        const ModelCheck* before = app.as<ModelCheck>("modelCheck");
        QVERIFY(before && before->check());
        const int lines = int(before->check()->Lines.size());
        QCOMPARE(lines, 3);
        const QJsonObject open = before->check()->toJson(false);
        const QList<QJsonObject> saves = savesOf(*standIns->store, open.value("Id").toString());
        QVERIFY(!saves.isEmpty());
        const QJsonObject stored = saves.last();

        app.stop();
        QVERIFY(!app.object("modelCheck"));

        QVERIFY2(app.start(standIns->configuration()), qPrintable(app.error()));
        auto* after = app.as<ModelCheck>("modelCheck");
        QVERIFY(after);
        QVERIFY(!after->check());
        // As the check panel does when it starts.
        after->restoreOldLastCheck();
        QVERIFY(after->check());
        // The check as the last save left it in the store, and as the model
        // held it (the save adds the program's identity and the type).
        const QJsonObject restored = after->check()->toJson(false);
        QCOMPARE(text(restored), text(stored));
        QJsonObject held = restored;
        held.remove(QStringLiteral("FrontInfo"));
        held.remove(QStringLiteral("Type"));
        QCOMPARE(text(held), text(open));
        QCOMPARE(after->rowCount(), lines);
    }

    // The register registers the check and holds its reply back; the
    // controller is destroyed before the reply comes. Built again, it finds
    // the check in registration, the register's numbering tells that it was
    // registered, and it is stored so, once; the register registered it once.
    void registrationInFlightComesBackRegistered()
    {
        QJsonObject conf = standIns->configuration();
        QJsonObject fiscalSection = conf.value("OrvelPK").toObject();
        fiscalSection.insert("TransferTimeout", 1000); // the driver gives up on the reply after 1 s
        conf.insert("OrvelPK", fiscalSection);

        QVERIFY2(app.start(conf), qPrintable(app.error()));
        QVERIFY(app.logIn(QStringLiteral("Иванова Анна"), QStringLiteral("1111")));
        QVERIFY(app.as<ModelFiscal>("fm")->openShift());
        for (const char* code : {"4810000010017", "4810000010093"})
            QVERIFY2(app.scanThroughDropFile(QString::fromLatin1(code)), code);
        auto* check = app.as<ModelCheck>("modelCheck");
        QVERIFY(check && check->check());
        const QString id = check->check()->Id;
        const double total = check->check()->TotalSum;

        // The reply to the check comes only after 60 s, long after the
        // controller is gone. Once the register has taken the check it
        // refuses to say its numbering for one question, so the fiscal model
        // cannot find out before the controller is destroyed.
        OrvelPosControl register_(standIns->fiscal->port());
        QVERIFY(register_.queue(QJsonObject{{"Kind", "lateReply"}, {"Method", "check"}, {"Ms", 60000}}));
        bool refusing = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (!refusing && standIns->fiscal->journalHas("registered"))
                refusing = register_.queue(
                    QJsonObject{{"Kind", "status"}, {"Method", "info"}, {"Status", 5}, {"Error", "Касса занята"}});
        });
        watch.start(10);
        QVERIFY(!check->doPayment(total, 0, 0, 0, false, false));
        watch.stop();
        QVERIFY(refusing);
        QCOMPARE(check->check()->StatusFlag, int(Orvel::Document::StatusRegistering));
        QCOMPARE(standIns->fiscal->journal("registered").size(), 1);
        QVERIFY(standIns->fiscal->journal("reply", {{"Path", "/check"}}).isEmpty());

        app.stop();

        QVERIFY2(app.start(conf), qPrintable(app.error()));
        auto* after = app.as<ModelCheck>("modelCheck");
        QVERIFY(after);
        standIns->store->forgetJournal();
        after->restoreOldLastCheck();
        QVERIFY(after->check());
        QCOMPARE(after->check()->Id, id);
        QCOMPARE(after->check()->StatusFlag, int(Orvel::Document::StatusRegistered));
        QVERIFY(!after->check()->Number.isEmpty());

        // Stored once as registered; the register registered it once, and
        // its held-back reply has still not been sent.
        const QList<QJsonObject> saves = savesOf(*standIns->store, id);
        QCOMPARE(saves.size(), 1);
        QCOMPARE(saves.first().value("StatusFlag").toInt(), int(Orvel::Document::StatusRegistered));
        QCOMPARE(standIns->fiscal->journal("registered").size(), 1);
        QCOMPARE(standIns->fiscal->journal("request", {{"Path", "/check"}}).size(), 1);
    }
};

QTEST_MAIN(TstAppRebuild)
#include "tst_app_rebuild.moc"
