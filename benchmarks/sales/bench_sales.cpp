// The resident memory of the whole program over many sales, worked through
// its forms as a cashier works them: orvel-front-driven (OrvelFront with its
// line-command driver) on every stand-in, the sample shop in the data store.
// Each sale scans one to three goods through the keyboard wedge and pays
// them in cash with the payment form's keys (Ctrl+Enter, F1, Ctrl+Enter);
// every tenth sale is followed by a refund from the cash-operations menu,
// every 25th by the annulment of the last document, and every 20th by the
// about form, the goods search and the discount form opened and closed.
// The program's resident memory (and its C heap) is read every 50 sales.
// Run: bench_sales [SALES] (default 1000). Prints a line per reading and
// the growth after the first 100 sales; exit code 1 when a step failed.

#include "BenchSupport.h"
#include "ScenarioSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Piece goods of the sample shop without marking codes.
const QStringList kGoods{QStringLiteral("4810000010017"), QStringLiteral("4810000010093"),
                         QStringLiteral("4810000010185"), QStringLiteral("4810000010345"),
                         QStringLiteral("4810000010260")};

class Cashier
{
public:
    explicit Cashier(FrontProcess& front) : front(front) {}

    // The goods scanned into a new check, one after another.
    bool scan(int count, int offset)
    {
        for (int i = 0; i < count; ++i) {
            if (!front.wedgeScan(kGoods.at((offset + i) % kGoods.size())) ||
                !front.waitFor(
                    QStringLiteral("modelCheck.getCheckIsOpen() && modelCheck.getLinesCount() === %1").arg(i + 1),
                    10000))
                return step("scan");
        }
        return true;
    }

    // The open check paid in cash: the pay key, the cash set key, OK.
    bool payInCash()
    {
        return (front.key(QStringLiteral("Ctrl+Return")) && front.waitShown(QStringLiteral("Оплата чека")) &&
                front.waitFocus(QStringLiteral("cashField")) && front.key(QStringLiteral("F1")) &&
                front.key(QStringLiteral("Ctrl+Return")) &&
                front.waitFor(QStringLiteral("!modelCheck.getCheckIsOpen() && modelCheck.getNumber() !== ''"),
                              15000)) ||
               step("pay");
    }

    // One scanned item given back and refunded in cash.
    bool refund(int offset)
    {
        return (scan(1, offset) && front.cashOperation(QStringLiteral("Возврат средств платежа")) &&
                front.waitShown(QStringLiteral("Сумма возврата денежных средств")) &&
                front.waitFocus(QStringLiteral("cashField")) && front.key(QStringLiteral("F1")) &&
                front.key(QStringLiteral("Ctrl+Return")) &&
                front.waitFor(QStringLiteral("modelCheck.getRefund() && !modelCheck.getCheckIsOpen()"), 15000)) ||
               step("refund");
    }

    // The last payment document annulled.
    bool annul()
    {
        return (front.cashOperation(QStringLiteral("Аннулирование платежного документа")) &&
                front.waitShown(QStringLiteral("ynRollback")) && front.click(QStringLiteral("Да")) &&
                front.waitShown(QStringLiteral("Принять")) && front.click(QStringLiteral("Принять")) &&
                front.waitShown(QStringLiteral("Операция аннулирования успешно завершена."), 15000)) ||
               step("annulment");
    }

    // The about form (made anew at each opening), the goods search and the
    // discount form, each opened and closed.
    bool browse()
    {
        return (front.key(QStringLiteral("F1")) && front.waitFor(formsOpen(true)) &&
                front.key(QStringLiteral("Escape")) && front.waitFor(formsOpen(false)) &&
                front.key(QStringLiteral("F7")) && front.waitShown(QStringLiteral("fmGoodsSearch")) &&
                front.key(QStringLiteral("Escape")) && front.waitFor(formsOpen(false)) &&
                front.key(QStringLiteral("F9")) && front.waitShown(QStringLiteral("Дисконт")) &&
                front.key(QStringLiteral("Escape")) && front.waitFor(formsOpen(false))) ||
               step("forms");
    }

    QString failure;

private:
    // True when some form (a popup) is open, or none when open is false.
    static QString formsOpen(bool open)
    {
        return QStringLiteral("Array.prototype.some.call(mainWindow.Overlay.overlay.children, "
                              "function(item) { return item.visible }) === %1")
            .arg(open ? QStringLiteral("true") : QStringLiteral("false"));
    }

    bool step(const char* what)
    {
        failure = QString::fromLatin1(what) + QStringLiteral(": ") + front.failure();
        return false;
    }

    FrontProcess& front;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int sales = argc > 1 ? std::max(200, QString::fromLocal8Bit(argv[1]).toInt()) : 1000;

    // A home of its own: the machine-wide data folder, the journals.
    QTemporaryDir home;
    home.setAutoRemove(qEnvironmentVariableIsEmpty("BENCH_KEEP"));
    Bench::useHome(home.path());

    ScenarioStandIns standIns;
    if (!standIns.start()) {
        std::fprintf(stderr, "stand-ins: %s\n", qPrintable(standIns.error()));
        return 1;
    }
    FrontProcess front;
    if (!front.start(standIns.configuration()) ||
        !front.logIn(QStringLiteral("Иванова Анна"), QStringLiteral("1111")) || !front.openShift()) {
        std::fprintf(stderr, "start: %s\n", qPrintable(front.failure()));
        return 1;
    }

    Cashier cashier(front);
    QElapsedTimer clock;
    clock.start();
    qint64 at100 = -1;
    qint64 highest = 0;
    qint64 lowest = 0;
    for (int sale = 1; sale <= sales; ++sale) {
        bool ok = cashier.scan(1 + sale % 3, sale) && cashier.payInCash();
        if (ok && sale % 10 == 0)
            ok = cashier.refund(sale);
        if (ok && sale % 25 == 0)
            ok = cashier.annul();
        if (ok && sale % 20 == 0)
            ok = cashier.browse();
        if (!ok) {
            std::fprintf(stderr, "sale %d: %s\n", sale, qPrintable(cashier.failure));
            front.reportFailure(QStringLiteral("bench-sales"));
            return 1;
        }
        if (sale % 50 == 0 || sale == 1) {
            QByteArray answer;
            if (!front.send(QStringLiteral("memory"), &answer)) {
                std::fprintf(stderr, "memory: %s\n", qPrintable(front.failure()));
                return 1;
            }
            const QJsonObject figures = QJsonDocument::fromJson(answer).object();
            const qint64 kb = qint64(figures.value(QStringLiteral("ResidentKb")).toDouble());
            std::printf("after %4d sales: resident %7.1f MB, C heap in use %6.1f MB, free in it %5.1f MB  (%.0f s)\n",
                        sale, kb / 1024.0, figures.value(QStringLiteral("HeapInUseKb")).toDouble() / 1024,
                        figures.value(QStringLiteral("HeapFreeKb")).toDouble() / 1024, clock.elapsed() / 1000.0);
            std::fflush(stdout);
            if (sale == 100)
                at100 = highest = lowest = kb;
            else if (sale > 100) {
                highest = std::max(highest, kb);
                lowest = std::min(lowest, kb);
            }
        }
    }
    std::printf("after the first 100 sales: resident %.1f MB, then between %.1f and %.1f MB "
                "(growth %.1f MB over %d sales)\n",
                at100 / 1024.0, lowest / 1024.0, highest / 1024.0, (highest - at100) / 1024.0, sales - 100);
    front.kill();
    return 0;
}
