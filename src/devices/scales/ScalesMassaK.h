#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "ScalesSerial.h"

// Massa-K scales on a serial port, with the maker's byte-frame protocol in
// variant 1 or 100 (section "ScalesMK": "Protocol", "Port", "Baudrate").
//
// One weighing request at a time: getWeight() clears the port, sends the
// 8-byte request frame of the variant and polls every second; the first tick
// that finds more than 8 bytes decodes them, and sgnSendWeight reports the
// result. The request fails after five ticks without an answer. Every tick
// that does not end the request counts towards those five, whether the port
// was waiting, lost or failing to reopen, so each request ends with exactly
// one sgnSendWeight. A second getWeight() abandons the running request: its
// answer is discarded with the port's buffers, or passed over when it comes
// after them, and only the new request is answered. A port lost between
// requests is reopened before the next request frame is written.
//
// The port, its poll and the module's common answers are the shared
// ScalesSerialDriver's; this class holds the protocol variant and the frames.
class ScalesMassaK : public ScalesSerialDriver
{
    Q_OBJECT
    Q_INTERFACES(Module)

public:
    // Ticks without an answer that a request waits (the fifth fails it).
    static constexpr int MaxWaitTicks = 4;

    explicit ScalesMassaK(QObject* parent = nullptr);
    ~ScalesMassaK() override;

    // Module
    bool init(QJsonObject settings) override;

    // ModuleScales
    Q_INVOKABLE void getWeight() override;

    // True once the configuration was accepted (kept instances only).
    Q_INVOKABLE bool isInitialized();

    // The request frame of a protocol variant (100, or 1).
    static QByteArray requestFrame(int protocol);
    // Weight bytes (signed 32-bit, least significant first) times the factor
    // of the division code (0: 0.0001, 1: 0.001, 2: 0.01, 3: 0.1, other: 1),
    // in kilograms.
    static double decodeWeight(const QByteArray& bytes, int divisionCode);
    // Decodes a reply of the variant: weight and tare in kilograms, rounded
    // to 3 decimals (tare 0 when the reply does not carry one). On failure
    // netto and tara are 0 and `failure` holds the log line naming the fault.
    static bool decodeAnswer(const QByteArray& answer, int protocol, double& netto, double& tara, QString& failure);
    // Where the newest reply starts in the bytes read at a tick: 0 unless
    // they begin with a reply header and another header follows the first
    // reply. Two replies wait when a request was abandoned before its reply
    // came (it then arrives after the port was cleared for the new request);
    // the newer one answers the running request.
    static qsizetype newestReplyStart(const QByteArray& bytes);

private:
    void SendAskWeight();
    bool readAnswer(double& netto, double& tara);
    void onTimer() override;
    // Ends the request when this tick was its last one; true when it ended.
    bool countTick(bool logWait);

    int protocol = 100;
};
