#pragma once

#include "SerialStandIn.h"

// A Mertech scales stand-in: ENQ (05) is answered with ACK (06), DC1 (11)
// with a 15-byte weight packet
//   01 02 20 20 w w w w w w u u 20 03 04
// where w is the 6-character weight field (kilograms, e.g. "00.125") and u
// the 2-character unit ("kg"). An unsettled load shows dashes in the weight
// field ("------"), an overload shows "  OL  ". Other bytes are journalled,
// not answered.
//
// Device commands (see SerialStandIn for the shared ones):
//   weight TEXT        the weight field, right-justified to 6 characters
//   unit TEXT          the unit field (2 characters)
//   stable 0|1         0: the weight field shows dashes
//   mode normal|silent|nopacket|overload
//                      silent: no answer at all; nopacket: ACK, but no
//                      packet; overload: the overload field
//   ack HEX|none|default   the answer to ENQ
//   packet HEX|default     the whole answer to DC1, instead of the packet
//   truncate N         only the first N bytes of each packet (0: whole)
//   stray HEX|none     bytes sent before every packet
//   delay MS           pause before each packet
class MertechScales : public SerialStandIn
{
    Q_OBJECT

public:
    explicit MertechScales(QObject* parent = nullptr);

    // The packet in the current state, before stray bytes and truncation.
    QByteArray packet() const;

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
        NoPacket,
        Overload
    };

    QString weightField() const;

    QString m_weight;
    QString m_unit;
    bool m_stable = true;
    Mode m_mode = Mode::Normal;
    QByteArray m_ack;
    QByteArray m_packet; // empty: the packet built from the state
    AnswerFaults m_faults;
    int m_enqCount = 0;
    int m_dc1Count = 0;
};
