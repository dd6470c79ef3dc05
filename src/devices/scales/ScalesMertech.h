#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "ScalesSerial.h"

// Mertech scales on a serial port (section "ScalesMT": "Port", "Baudrate"):
// ENQ (05) is answered by ACK (06), DC1 (11) by a 15-byte text weight packet
//   01 02 . . w w w w w w k g . 03 04   (weight in kilograms as 6 characters)
//
// One weighing request at a time, polled every second: the first tick
// discards whatever is left in the port, sends ENQ, waits up to 500 ms for
// the ACK (blocking the GUI thread that long) and sends DC1; a later tick
// that finds exactly 15 bytes reads the packet. A packet in another unit or
// with a weight field that is not a number (an overload or unstable display)
// is a failure. Every tick counts, so a request ends by its sixth tick at the
// latest, with exactly one sgnSendWeight (tara is always 0). A second
// getWeight() abandons the running request and starts afresh.
//
// The port, its poll and the module's common answers are the shared
// ScalesSerialDriver's; this class holds the control-byte exchange.
class ScalesMertech : public ScalesSerialDriver
{
    Q_OBJECT
    Q_INTERFACES(Module)

public:
    // Ticks a request may take; the next one fails it.
    static constexpr int MaxTicks = 5;
    // How long the first tick waits for the ACK.
    static constexpr int AckWaitMs = 500;
    static constexpr int PacketSize = 15;

    static constexpr char ENQ = 0x05;
    static constexpr char ACK = 0x06;
    static constexpr char DC1 = 0x11;

    explicit ScalesMertech(QObject* parent = nullptr);
    ~ScalesMertech() override;

    // Module
    bool init(QJsonObject settings) override;

    // ModuleScales
    Q_INVOKABLE void getWeight() override;

    Q_INVOKABLE bool isInitialized();

    // floor(x x 10^n + 0.5) / 10^n.
    static double roundWeight(double value, int decimals);

private:
    void onTimer() override;
    // Tick 1: ENQ, ACK, DC1; false when the tick ends without DC1.
    bool askWeight();
    // A 15-byte packet: ends the request either way.
    void readPacket();
    // Ends the request; a failure carries no weight, and tara is always 0.
    void finishRequest(bool ready, double netto);
};
