#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

#include "ModuleScales.h"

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
class ScalesMertech : public ModuleScales
{
    Q_OBJECT
    Q_INTERFACES(Module)

public:
    // Ticks a request may take; the next one fails it.
    static constexpr int MaxTicks = 5;
    static constexpr int PollIntervalMs = 1000;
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
    void onClose() override;
    bool isSoftwareModule() override;

    // ModuleScales
    QString getPluginName() override;
    Q_INVOKABLE void getWeight() override;

    Q_INVOKABLE bool isInitialized();
    // The period of the poll: PollIntervalMs, unless a test shortens it so
    // that its requests do not take seconds.
    void setPollInterval(int ms) { pollTimer.setInterval(ms); }
    // The `initialized` flag: init opened the port. The controller keeps the
    // module only when it is set.
    bool isPortOpened() const { return initialized; }

    // floor(x x 10^n + 0.5) / 10^n.
    static double roundWeight(double value, int decimals);

private:
    bool openPort();
    void onTimer();
    // Tick 1: ENQ, ACK, DC1; false when the tick ends without DC1.
    bool askWeight();
    // A 15-byte packet: ends the request either way.
    void readPacket();
    void finishRequest(bool ready, double netto);

    bool initialized = false;
    bool serialOpened = false;
    int waitCount = 0;
    QString portName;
    int baudRate = 0;
    bool configured = false;
    QSerialPort serialPort;
    QTimer pollTimer;
};
