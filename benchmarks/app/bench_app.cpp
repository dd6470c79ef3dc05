// The whole program with every stand-in up (data store with a shop of 400
// goods, fiscal service, scales, pole display, bank terminal and QR payment
// libraries):
//  - the time from the start of a process to its main form shown (exposed),
//  - its resident memory then,
//  - and its resident memory after 200 goods lines have been added to the
//    open check (each barcode handed to the goods search as a scan would be).
// For each run the parent starts fresh stand-ins and runs itself as a child
// (--child): the program's own start (runOrvelFront) with the measurements
// hooked in once the main form is shown; each child is one program start.
// Run: bench_app [RUNS] (default 3). Prints one line per figure; the platform
// is offscreen unless QT_QPA_PLATFORM says otherwise.

#include "AppFixture.h"
#include "BenchSupport.h"

#include "Auth.h"
#include "FrontMain.h"
#include "ModelCheck.h"
#include "ModelUsers.h"
#include "QmlBase.h"
#include "Search.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QQmlContext>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kLines = 200;
constexpr int kGoods = 400;

QString barcodeOf(int i)
{
    return QStringLiteral("48199%1").arg(i, 8, 10, QLatin1Char('0'));
}

// The sample shop's users, sales groups and the rest, with kGoods piece
// goods of their own barcodes in place of its goods.
QByteArray makeSeed()
{
    QJsonObject shop =
        QJsonDocument::fromJson(TestSupport::readFile(TestSupport::sourceDir() + "/samples/shop.json")).object();
    const QJsonObject model = shop.value("Goods").toArray().first().toObject();
    QJsonArray goods;
    for (int i = 0; i < kGoods; ++i) {
        QJsonObject item = model;
        item.insert("Id", QStringLiteral("bench-goods-%1").arg(i));
        item.insert("Name", QStringLiteral("Товар для замера %1").arg(i));
        item.insert("Barcode", barcodeOf(i));
        item.insert("VendorCode", QStringLiteral("B%1").arg(i));
        item.insert("Price", 1.0 + (i % 50) * 0.25);
        item.insert("FractionFlag", 0);
        item.insert("MarkType", 0);
        item.insert("RatingFlag", 0);
        item.insert("Deleted", false);
        goods.append(item);
    }
    shop.insert("Goods", goods);
    return QJsonDocument(shop).toJson(QJsonDocument::Compact);
}

qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void report(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// The bench's part of a child run, once the main form is up: waits until
// it is exposed, logs a cashier in, adds the lines, and ends the run (exit
// code 1 when a step failed).
void measure(QmlBase& qmlBase, QWindow* window)
{
    QElapsedTimer guard;
    guard.start();
    while (!window->isExposed() && guard.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    report(qPrintable(QStringLiteral("shown %1").arg(residentKb())));

    // A cashier logs in through the checked call.
    QObject* usersObject = qmlBase.rootContext()->contextProperty("modelUsers").value<QObject*>();
    auto* users = qobject_cast<ModelUsers*>(usersObject);
    auto* auth = qobject_cast<Auth*>(qmlBase.rootContext()->contextProperty("plgAuth").value<QObject*>());
    bool loggedIn = false;
    for (int i = 0; users && auth && i < users->rowCount(); ++i) {
        const Orvel::User user = users->getUserByIndex(i);
        if (user.Name == QStringLiteral("Иванова Анна"))
            loggedIn = auth->logInAppUser(user, QStringLiteral("1111"));
    }
    if (!loggedIn) {
        std::fprintf(stderr, "no cashier logged in\n");
        QCoreApplication::exit(1);
        return;
    }

    // The goods, each handed to the goods search as a scan; each adds a line
    // and saves the whole check.
    auto* search = qobject_cast<Search*>(qmlBase.rootContext()->contextProperty("plgGoodsSearch").value<QObject*>());
    auto* check = qobject_cast<ModelCheck*>(qmlBase.rootContext()->contextProperty("modelCheck").value<QObject*>());
    if (!search || !check) {
        QCoreApplication::exit(1);
        return;
    }
    QElapsedTimer adding;
    adding.start();
    for (int i = 0; i < kLines; ++i)
        search->sltScanerEvent(barcodeOf(i));
    QCoreApplication::processEvents();
    report(qPrintable(QStringLiteral("lines %1 %2 %3").arg(check->rowCount()).arg(residentKb()).arg(adding.elapsed())));

    // The main form asks before it closes; this close is allowed.
    window->setProperty("closeAllowed", true);
    window->close();
}

// One program start: the program's own start (runOrvelFront) with the
// bench's measurements once the main form is shown.
int runChild(int argc, char* argv[])
{
    FrontHooks hooks;
    hooks.mainWindowShown = [](QmlBase& qmlBase, QWindow* window) {
        QTimer::singleShot(0, window, [&qmlBase, window] { measure(qmlBase, window); });
    };
    return runOrvelFront(argc, argv, hooks);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;

    // A home of its own: the machine-wide data folder, the journals.
    QTemporaryDir home;
    home.setAutoRemove(qEnvironmentVariableIsEmpty("BENCH_KEEP"));
    Bench::useHome(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    const QString seed = home.path() + "/shop.json";
    if (!TestSupport::writeFile(seed, makeSeed()))
        return 1;
    QList<double> startMs;
    QList<double> shownMb;
    QList<double> linesMb;
    QList<double> addMs;
    for (int run = 0; run < runs; ++run) {
        // Fresh stand-ins for each start: the check panel brings back the
        // check an earlier run left open, which would grow from run to run.
        StandIns standIns(seed);
        if (!standIns.start()) {
            std::fprintf(stderr, "stand-ins: %s\n", qPrintable(standIns.error()));
            return 1;
        }
        const QString conf = TestSupport::machineDataDir() + "/.OrvelFront/OrvelFront.conf";
        if (!TestSupport::writeFile(conf, QJsonDocument(standIns.configuration()).toJson()))
            return 1;

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        double shownAt = -1;
        while (child.state() != QProcess::NotRunning || child.canReadLine()) {
            if (!child.canReadLine() && !child.waitForReadyRead(60000))
                break;
            while (child.canReadLine()) {
                const QStringList words = QString::fromUtf8(child.readLine()).trimmed().split(' ');
                if (words.value(0) == QLatin1String("shown")) {
                    shownAt = double(clock.nsecsElapsed()) / 1e6;
                    startMs << shownAt;
                    shownMb << words.value(1).toDouble() / 1024;
                } else if (words.value(0) == QLatin1String("lines")) {
                    linesMb << words.value(2).toDouble() / 1024;
                    addMs << words.value(3).toDouble();
                    std::printf("run %d: %s lines added in %s ms\n", run + 1, qPrintable(words.value(1)),
                                qPrintable(words.value(3)));
                }
            }
        }
        child.waitForFinished(30000);
        if (shownAt < 0 || child.exitCode() != 0) {
            std::fprintf(stderr, "run %d failed (exit code %d)\n", run + 1, child.exitCode());
            return 1;
        }
        std::printf("run %d: main form shown after %.0f ms\n", run + 1, shownAt);
    }
    std::printf("process start to main form shown: median %.0f ms (%d runs)\n", median(startMs), runs);
    std::printf("resident memory after the main form: median %.1f MB\n", median(shownMb));
    std::printf("resident memory after %d goods lines: median %.1f MB\n", kLines, median(linesMb));
    std::printf("%d goods lines added (search, check, save of the whole check each): median %.0f ms\n", kLines,
                median(addMs));
    return 0;
}
