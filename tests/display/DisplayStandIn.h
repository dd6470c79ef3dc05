#pragma once

// One pole display stand-in for a test (TestSupport::SerialDevice) and the
// driver's section for it.

#include <QStringList>

#include "DisplayEscPos.h"
#include "SerialEmulatorClients.h"
#include "TestSupport.h"

class DisplayStandIn : public TestSupport::SerialDevice<PoleDisplayControl>
{
public:
    // name tells the links of several stand-ins apart.
    bool start(const QString& name = QStringLiteral("display"), const QStringList& args = {})
    {
        return SerialDevice::start(QStringLiteral("poledisplay-emulator"), name, args);
    }

    // A section for the driver on this display (default widths unless the
    // extra keys say otherwise).
    QJsonObject section(const QJsonObject& extra = {}) const
    {
        QJsonObject s{{"Port", port()}, {"Baudrate", 9600}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            s.insert(it.key(), it.value());
        return s;
    }
};
