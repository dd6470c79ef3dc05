#pragma once

#include "SerialStandIn.h"

// A Massa-K scales stand-in speaking the byte-frame protocol in one of its two
// variants (1 or 100). The device answers each weight request frame
//   protocol 100: F8 55 CE 01 00 23 A9 6A
//   protocol 1:   F8 55 CE 01 00 A0 E1 7A
// with one reply frame: F8 55 CE, the body length (2 bytes, least significant
// first), the body, and a CRC-16 (CCITT, over the body):
//   protocol 100 body (13 bytes): 24, weight (int32 LE), division code,
//     stable flag, net flag, zero flag, tare (int32 LE)      -> 20 bytes
//   protocol 1 body (7 bytes): 10, weight (int32 LE), division code,
//     stable flag                                             -> 14 bytes
//   error body (2 bytes): 28, error code (08 = overload)     -> 9 bytes
// Weights count division units (code 0: 0.1 g, 1: 1 g, 2: 10 g, 3: 100 g).
// Frames of the other variant and other bytes are journalled, not answered.
//
// Device commands (see SerialStandIn for the shared ones):
//   weight COUNT [CODE]   the weight in division units, and the division code
//   division CODE         the division code (0-255)
//   stable 0|1            the stable flag
//   tare COUNT            the tare (protocol 100), in division units
//   code HEX|default      the answer code byte (default 24 or 10)
//   mode normal|silent|overload
//                         silent: no answer; overload: the error reply
//   truncate N            only the first N bytes of each reply (0: whole)
//   stray HEX|none        bytes sent before every reply
//   delay MS              pause before each reply
class MassaKScales : public SerialStandIn
{
    Q_OBJECT

public:
    explicit MassaKScales(int protocol, QObject* parent = nullptr);

    static QByteArray requestFrame(int protocol);
    // The reply to a request in the current state, before truncation.
    QByteArray replyFrame() const;

protected:
    void bytesReceived(const QByteArray& bytes) override;
    QString describeReceived(const QByteArray& bytes) const override;
    bool deviceCommand(const QString& name, const QStringList& args, QJsonObject& reply) override;
    QJsonObject deviceState() const override;
    void resetDevice() override;

private:
    enum class Mode {
        Normal,
        Silent,
        Overload
    };

    void answer();
    QString describeReply() const;

    const int m_protocol;
    QByteArray m_input;
    qint32 m_weight = 0;
    int m_division = 1;
    bool m_stable = true;
    qint32 m_tare = 0;
    int m_code = -1; // -1: the variant's own answer code
    Mode m_mode = Mode::Normal;
    AnswerFaults m_faults;
    int m_requests = 0;
};
