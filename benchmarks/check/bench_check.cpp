// The check at shop scale, against the data-store emulator seeded with
// 100,000 goods and the fiscal-service emulator:
//  - a scan handed to the goods search until sgnCheckUpdated has been
//    emitted and the check saved (the whole road of one scanned item:
//    query, one hit, the add-goods pipeline, the save of the open check),
//    over 1,000 scans, a new check every 20 lines;
//  - adding a line to a check that already holds 500 lines (the save of
//    the whole check grows with it), straight into the pipeline and by a
//    scan;
//  - editing a line of a check of 600 lines (quantity, discount by sum) and
//    paying such a check in cash: registered by the fiscal service and
//    stored;
//  - a scan until its line is in the check model, with the quick-sale list
//    reloaded after every change of the check as the check panel asks for
//    it, on stores of as many goods with none, 2,000 and 20,000 of them
//    rated (quick-sale goods); the cashier's next scan comes 100 ms after
//    the program is idle again. Also the reload itself, the debug log a
//    scan writes (with the reload it asks for), and how many reloads a
//    burst of 20 scans with no pause between them gives.
// Run: bench_check [COUNT] (default 100000). Prints one line per figure; the
// models' log lines are dropped, not written.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include "FakeLogin.h"
#include "FiscalOrvelPos.h"
#include "BenchSupport.h"
#include "FiscalOrvelPosKeys.h"
#include "ModelCheck.h"
#include "ModelFiscal.h"
#include "ModelSalesHotList.h"
#include "Search.h"
#include "Storage.h"
#include "TestSupport.h"
#include "WsRequester.h"

namespace {

using Bench::barcodeOf;
using Bench::ms;

void report(const char* what, QVector<qint64> samples)
{
    std::sort(samples.begin(), samples.end());
    std::printf("%-52s median %7.3f ms  p99 %7.3f ms  max %7.3f ms  (%d runs)\n", what,
                ms(Bench::percentile(samples, 50)), ms(Bench::percentile(samples, 99)), ms(samples.last()),
                int(samples.size()));
}

// Runs the event loop (at the level of the caller, as the program's own loop
// does between two scans) until done() holds or timeoutMs has passed.
// The bytes the program's debug log would take for the messages since the
// last reset: each message with the line's time, level and thread columns.
std::atomic<qint64> loggedBytes{0};

void countLogLine(QtMsgType, const QMessageLogContext&, const QString& message)
{
    constexpr int kColumns = 44; // "dd-MM-yyyy HH:mm:ss.zzz [D] [thread id] " and the line end
    loggedBytes += message.toUtf8().size() + kColumns;
}

void dropLogLine(QtMsgType, const QMessageLogContext&, const QString&) {}

bool idleUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    QTimer tick; // wakes the loop to look at the clock
    tick.start(5);
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Scans to line with the quick-sale list wired as the check panel wires it,
// on a store of count goods of which about `rated` are rated. False when
// the store did not start or a scan went wrong.
bool quickSaleFigures(int count, int rated, const QString& serialId, FakeLogin& login, ModelFiscal& fiscal,
                      const QString& seedPath)
{
    const int every = rated > 0 ? count / rated : 0;
    if (!TestSupport::writeFile(seedPath, Bench::goodsSeed(
                                              count, [](int) { return 20; },
                                              [every](int i) { return every > 0 && i % every == 0 ? 1 + i % 7 : 0; })))
        return false;
    TestSupport::EmulatorProcess store(QStringLiteral("dalvex-emulator"), {QStringLiteral("--seed"), seedPath});
    if (!store.start(300000)) {
        std::fprintf(stderr, "the data-store emulator did not start: %s\n", qPrintable(store.startError()));
        return false;
    }
    Storage storage;
    storage.init({{QStringLiteral("Server"), QStringLiteral("127.0.0.1:%1").arg(store.port())}});
    if (!storage.connectToServer(serialId, QString(), QStringLiteral("cashbox"))) {
        std::fprintf(stderr, "storage: %s\n", qPrintable(storage.errorString()));
        return false;
    }
    Search search;
    search.init(QJsonObject());
    search.storage = &storage;
    ModelSalesHotList hot(&storage);
    int reloads = 0;
    QObject::connect(&hot, &QAbstractItemModel::modelReset, [&] { ++reloads; });

    QVector<qint64> reloadTimes;
    QElapsedTimer e;
    for (int i = 0; i < 5; ++i) {
        e.restart();
        hot.loadData();
        reloadTimes.append(e.nsecsElapsed());
    }
    const int listed = hot.rowCount();

    std::unique_ptr<ModelCheck> model;
    QString scanned;
    qint64 lineAt = -1;
    const auto newModel = [&] {
        model = std::make_unique<ModelCheck>(QJsonObject(), &storage, &login, &fiscal, nullptr);
        QObject::connect(&search, SIGNAL(dataFound(Orvel::Goods, double)), model.get(),
                         SLOT(sltDataFound(Orvel::Goods, double)));
        // As the check panel: every change of the check asks for a reload.
        QObject::connect(model.get(), &ModelCheck::sgnCheckUpdated, &hot, &ModelSalesHotList::sltRefresh);
        // The line is in the model (and so on the screen) at this reset.
        QObject::connect(model.get(), &QAbstractItemModel::modelReset, [&] {
            if (lineAt < 0 && model->check() && !model->check()->Lines.isEmpty() &&
                model->check()->Lines.last().Goods.Barcode == scanned)
                lineAt = e.nsecsElapsed();
        });
    };

    QRandomGenerator rng(7);
    const auto randomBarcode = [&] {
        int n = rng.bounded(count);
        if (n % 97 == 0)
            n = (n + 1) % count;
        return barcodeOf(n);
    };

    constexpr int kScans = 100;
    QVector<qint64> lineTimes, scanTimes;
    int missed = 0;
    newModel();
    search.sltScanerEvent(randomBarcode()); // the store builds its indexes
    idleUntil([&] { return reloads > 5; }, 30000);
    loggedBytes = 0;
    qInstallMessageHandler(countLogLine);
    for (int i = 0; i < kScans; ++i) {
        if (i % 20 == 0)
            newModel();
        scanned = randomBarcode();
        lineAt = -1;
        const int before = reloads;
        e.restart();
        search.sltScanerEvent(scanned);
        scanTimes.append(e.nsecsElapsed());
        if (lineAt < 0)
            ++missed;
        else
            lineTimes.append(lineAt);
        if (!idleUntil([&] { return reloads > before; }, 30000))
            ++missed;
        idleUntil([] { return false; }, 100);
    }
    qInstallMessageHandler(dropLogLine);
    const double logPerScan = double(loggedBytes) / kScans / 1024.0;

    // A burst: 20 scans with no pause between them, then idle.
    const int beforeBurst = reloads;
    for (int i = 0; i < 20; ++i) {
        scanned = randomBarcode();
        search.sltScanerEvent(scanned);
    }
    idleUntil([&] { return reloads > beforeBurst; }, 30000);
    idleUntil([] { return false; }, 300);
    const int burstReloads = reloads - beforeBurst;

    std::printf("%d goods, %d of them in the quick-sale list:\n", count, listed);
    const QByteArray name = QStringLiteral("  scan -> line in the check model (%1 rated)").arg(listed).toUtf8();
    report(name.constData(), lineTimes);
    report("  scan -> check saved", scanTimes);
    report("  the quick-sale reload itself", reloadTimes);
    std::printf("  debug log per scan: %.1f KB\n", logPerScan);
    std::printf("  a burst of 20 scans: %d reload(s)\n", burstReloads);
    storage.onClose();
    if (missed)
        std::printf("WARNING: %d scans without their line or reload\n", missed);
    return missed == 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The models' log lines are not part of what is timed (nor printed).
    qInstallMessageHandler(dropLogLine);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    if (count < 1000) {
        std::fprintf(stderr, "usage: bench_check [COUNT >= 1000]\n");
        return 2;
    }

    QTemporaryDir dir;
    const QString seed = dir.filePath(QStringLiteral("goods.json"));
    if (!TestSupport::writeFile(seed, Bench::goodsSeed(count, [](int i) { return i % 3 == 0 ? 10 : 20; })))
        return 1;

    QElapsedTimer t;
    t.start();
    TestSupport::EmulatorProcess store(QStringLiteral("dalvex-emulator"), {QStringLiteral("--seed"), seed});
    if (!store.start(300000)) {
        std::fprintf(stderr, "the data-store emulator did not start: %s\n", qPrintable(store.startError()));
        return 1;
    }
    TestSupport::EmulatorProcess pos(QStringLiteral("orvelpos-emulator"));
    if (!pos.start()) {
        std::fprintf(stderr, "the fiscal-service emulator did not start: %s\n", qPrintable(pos.startError()));
        return 1;
    }
    std::printf("emulators started, %d goods seeded: %.0f ms\n", count, double(t.elapsed()));

    FiscalOrvelPos driver;
    if (!driver.init({{OrvelPos::Setting::Host, QStringLiteral("127.0.0.1")},
                      {OrvelPos::Setting::Port, int(pos.port())},
                      {OrvelPos::Setting::TransferTimeout, 3000}})) {
        std::fprintf(stderr, "driver: %s\n", qPrintable(driver.errorString()));
        return 1;
    }
    Storage storage;
    storage.init({{QStringLiteral("Server"), QStringLiteral("127.0.0.1:%1").arg(store.port())}});
    if (!storage.connectToServer(driver.getSerialId(), QString(), QStringLiteral("cashbox"))) {
        std::fprintf(stderr, "storage: %s\n", qPrintable(storage.errorString()));
        return 1;
    }
    driver.storage = &storage;
    FakeLogin login;
    login.logIn(Orvel::User(QJsonObject{{"Name", QStringLiteral("Иванова Анна")}, {"RoleFlag", 2}}));
    ModelFiscal fiscal(&driver, &login, &storage);
    driver.start();

    Search search;
    search.init(QJsonObject());
    search.storage = &storage;

    std::unique_ptr<ModelCheck> model;
    int updates = 0;
    int errors = 0;
    const auto newModel = [&] {
        model = std::make_unique<ModelCheck>(QJsonObject(), &storage, &login, &fiscal, nullptr);
        QObject::connect(&search, SIGNAL(dataFound(Orvel::Goods, double)), model.get(),
                         SLOT(sltDataFound(Orvel::Goods, double)));
        QObject::connect(model.get(), &ModelCheck::sgnCheckUpdated, [&] { ++updates; });
        QObject::connect(model.get(), &ModelCheck::sgnShowError, [&](const QString& text) {
            if (++errors <= 3)
                std::fprintf(stderr, "error: %s\n", qPrintable(text));
        });
    };

    QRandomGenerator rng(42);
    const auto randomBarcode = [&] {
        int n = rng.bounded(count);
        if (n % 97 == 0)
            n = (n + 1) % count; // not a deleted one
        return barcodeOf(n);
    };

    // The first query of a kind builds the emulator's indexes.
    newModel();
    t.restart();
    search.sltScanerEvent(randomBarcode());
    std::printf("first scan (the store builds its indexes): %.3f ms\n", double(t.nsecsElapsed()) / 1e6);

    // 1,000 scans, a new check every 20 lines.
    QVector<qint64> scanTimes;
    QElapsedTimer e;
    int missed = 0;
    for (int i = 0; i < 1000; ++i) {
        if (i % 20 == 0)
            newModel();
        const QString barcode = randomBarcode();
        const int before = updates;
        e.restart();
        search.sltScanerEvent(barcode);
        scanTimes.append(e.nsecsElapsed());
        if (updates != before + 1 || !model->check() || model->check()->Lines.last().Goods.Barcode != barcode)
            ++missed;
    }
    report("scan -> sgnCheckUpdated, check saved (1-20 lines)", scanTimes);

    // A check of 500 lines, built from a pre-check, then 50 more lines each
    // way (straight into the pipeline, and by a scan).
    newModel();
    Orvel::PredCheck big;
    QList<Orvel::Goods> goods;
    for (int i = 0; i < 600; ++i) {
        const QJsonArray found =
            storage
                .find([&] {
                    FindOptions o;
                    o.type = QStringLiteral("Goods");
                    o.conditions.append(FindCondition(QStringLiteral("Barcode"), FindCondition::Eq, randomBarcode()));
                    return o;
                }())
                .data.toArray();
        if (!found.isEmpty())
            goods.append(Orvel::Goods(found.first().toObject()));
    }
    for (int i = 0; i < 500; ++i)
        big.Lines.append(Orvel::CheckLine(goods.at(i % goods.size()), 1));
    model->setPredCheck(big);
    const qsizetype jsonBytes = QJsonDocument(model->check()->toJson()).toJson(QJsonDocument::Compact).size();
    std::printf("check of %d lines: %.1f KB as stored\n", int(model->check()->Lines.size()), jsonBytes / 1024.0);

    {
        QVector<qint64> jsonTimes, textTimes, saveTimes;
        for (int i = 0; i < 10; ++i) {
            e.restart();
            const QJsonObject json = model->check()->toJson(false);
            jsonTimes.append(e.nsecsElapsed());
            e.restart();
            const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
            textTimes.append(e.nsecsElapsed());
            e.restart();
            storage.save(QStringLiteral("CashDocuments"), QStringLiteral("Check"), json);
            saveTimes.append(e.nsecsElapsed());
        }
        report("  of which: the check's JSON form", jsonTimes);
        report("  of which: its compact text", textTimes);
        report("  of which: the save round trip", saveTimes);
    }
    QVector<qint64> addTimes, scanAddTimes;
    for (int i = 0; i < 50; ++i) {
        const int before = updates;
        e.restart();
        model->sltDataFound(goods.at(500 + i % 50), 1);
        addTimes.append(e.nsecsElapsed());
        if (updates != before + 1)
            ++missed;
    }
    report("add a line to a check of 500-550 lines", addTimes);
    for (int i = 0; i < 50; ++i) {
        const int before = updates;
        e.restart();
        search.sltScanerEvent(randomBarcode());
        scanAddTimes.append(e.nsecsElapsed());
        if (updates != before + 1)
            ++missed;
    }
    report("scan into a check of 550-600 lines", scanAddTimes);

    // Edits of a line of the 600-line check; each ends with the save of the
    // whole check, as adding does.
    QVector<qint64> quantityTimes, discountTimes;
    for (int i = 0; i < 20; ++i) {
        const int before = updates;
        e.restart();
        model->setQuantityOfGoods(i * 7, 2);
        quantityTimes.append(e.nsecsElapsed());
        model->setCurrentIndex(i * 7 + 1);
        e.restart();
        model->setDiscountSumToCheckLine(0.1);
        discountTimes.append(e.nsecsElapsed());
        if (updates != before + 2)
            ++missed;
    }
    report("change a quantity in a check of 600 lines", quantityTimes);
    report("line discount by sum in a check of 600 lines", discountTimes);

    // Paying checks of 600 lines in cash: the fiscal model stores the check
    // before sending it and once registered, and the check model stores it
    // with its change.
    if (!fiscal.openShift()) {
        std::fprintf(stderr, "open shift: %s\n", qPrintable(fiscal.getLastError()));
        return 1;
    }
    QVector<qint64> payTimes;
    for (int i = 0; i < 5; ++i) {
        if (i > 0) {
            Orvel::PredCheck next; // a pre-check of its own (a new "Id")
            for (int k = 0; k < 600; ++k)
                next.Lines.append(Orvel::CheckLine(goods.at(k % goods.size()), 1));
            model->setPredCheck(next);
        }
        const double total = model->getTotalValue();
        e.restart();
        const bool paid = model->doPayment(total + 10, 0, 0, -10, true, false);
        payTimes.append(e.nsecsElapsed());
        if (!paid)
            ++missed;
    }
    report("pay a check of 600 lines in cash (registered, stored)", payTimes);

    for (const int rated : {0, 2000, 20000}) {
        if (!quickSaleFigures(count, rated, driver.getSerialId(), login, fiscal,
                              dir.filePath(QStringLiteral("goods-rated-%1.json").arg(rated))))
            ++missed;
    }

    if (missed || errors)
        std::printf("WARNING: %d scans did not end in a saved check, %d error texts\n", missed, errors);
    storage.onClose();
    return missed || errors ? 1 : 0;
}
