// A program of its own that sends one check through the fiscal model, so that
// a test can stop it (kill it) while the check's reply is outstanding, as
// when the cash desk program dies. Arguments: the ports of the fiscal service
// and of the data store. Prints "sending ID" before the check leaves.

#include <QCoreApplication>
#include <QJsonObject>

#include <cstdio>

#include "Check.h"
#include "FiscalOrvelPos.h"
#include "FiscalOrvelPosKeys.h"
#include "Goods.h"
#include "ModelFiscal.h"
#include "Payment.h"
#include "Storage.h"
#include "WsRequester.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: fiscal_send_check POS_PORT STORE_PORT\n");
        return 2;
    }

    FiscalOrvelPos driver;
    if (!driver.init({{OrvelPos::Setting::Host, QStringLiteral("127.0.0.1")},
                      {OrvelPos::Setting::Port, args.at(1).toInt()},
                      {OrvelPos::Setting::TransferTimeout, 120000}})) {
        std::fprintf(stderr, "driver: %s\n", qPrintable(driver.errorString()));
        return 1;
    }
    Storage storage;
    if (!storage.init({{QStringLiteral("Server"), QStringLiteral("127.0.0.1:") + args.at(2)}}) ||
        !storage.connectToServer(driver.getSerialId(), QString(), QStringLiteral("cashbox"))) {
        std::fprintf(stderr, "storage: %s\n", qPrintable(storage.errorString()));
        return 1;
    }
    ModelFiscal model(&driver, nullptr, &storage);

    Orvel::Check check(Orvel::User(), driver.getSerialId(), 0);
    Orvel::Goods goods;
    goods.Name = QStringLiteral("Молоко");
    goods.Barcode = QStringLiteral("4810000000042");
    goods.Price = 4.2;
    check.addLine(goods, 2);
    check.startRegistration(QString());
    check.addPayment(Orvel::Payment(1, check.TotalSum, QString()), false);

    std::printf("sending %s\n", qPrintable(check.Id));
    std::fflush(stdout);
    const bool ok = model.check(&check, true, false);
    std::printf("returned %d\n", ok ? 1 : 0);
    return ok ? 0 : 1;
}
