#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>

#include "Storage.h"
#include "TestSupport.h"
#include "WsRequester.h" // complete type for Storage::requester()

// The data-store emulator seeded with the sample shop (samples/shop.json)
// and a data-store module connected to it, for the sale models' tests.
class ShopStore
{
public:
    ShopStore();
    ~ShopStore();

    // Starts the emulator and connects; false with a reason in `failure`.
    bool start();
    // Stops the emulator and waits until the module has seen the link go.
    bool stop();
    QString failure;

    std::unique_ptr<TestSupport::EmulatorProcess> emulator;
    std::unique_ptr<Storage> storage;
    QString journal;

    // The requests the store received with that "Type" and "Action".
    QList<QJsonObject> requests(const QString& collection, const QString& action) const;
    // A record as stored, deleted ones included (empty when there is none).
    QJsonObject stored(const QString& collection, const QString& id);
};
