// The whole controller destroyed and built again in one process, against the
// same stand-ins: what the data store holds brings the open check back
// unchanged.
#include "AppFixture.h"

#include "Auth.h"
#include "ModelCheck.h"
#include "ModelUsers.h"
#include "OrvelDataModel.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

bool logIn(AppRun& app, const QString& name, const QString& password)
{
    auto* users = app.as<ModelUsers>(QStringLiteral("modelUsers"));
    auto* auth = app.as<Auth>(QStringLiteral("plgAuth"));
    for (int i = 0; users && auth && i < users->rowCount(); ++i) {
        if (users->getUserByIndex(i).Name == name)
            return auth->logInAppUser(users->getUserByIndex(i), password);
    }
    return false;
}

QByteArray text(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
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
        QVERIFY(logIn(app, QStringLiteral("Иванова Анна"), QStringLiteral("1111")));
        for (const char* code : {"4810000010017", "4810000010093", "4810000010017"})
            QVERIFY2(app.scanThroughDropFile(QString::fromLatin1(code)), code);
        const ModelCheck* before = app.as<ModelCheck>("modelCheck");
        QVERIFY(before && before->check());
        const int lines = int(before->check()->Lines.size());
        QCOMPARE(lines, 3);
        const QJsonObject open = before->check()->toJson(false);
        const QList<QJsonObject> saves = standIns->store->journalWhere("request", [&](const QJsonObject& e) {
            const QJsonObject request = e.value("Request").toObject();
            return request.value("Action") == "save" && request.value("Data")["Id"] == open.value("Id");
        });
        QVERIFY(!saves.isEmpty());
        const QJsonObject stored = saves.last().value("Request")["Data"].toObject();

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
};

QTEST_MAIN(TstAppRebuild)
#include "tst_app_rebuild.moc"
