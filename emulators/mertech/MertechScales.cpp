#include "MertechScales.h"

#include <QJsonObject>

namespace {

constexpr char ENQ = 0x05;
constexpr char ACK = 0x06;
constexpr char DC1 = 0x11;
constexpr int FieldSize = 6;

// packet() appends the weight text without padding, so each of these weight texts must be exactly
// FieldSize characters long.
const QString DefaultWeight = QStringLiteral("00.000");
const QString DefaultUnit = QStringLiteral("kg");
const QString UnstableField = QStringLiteral("------");
const QString OverloadField = QStringLiteral("  OL  ");

QString controlName(char c)
{
    switch (c) {
    case ENQ:
        return QStringLiteral("ENQ");
    case ACK:
        return QStringLiteral("ACK");
    case DC1:
        return QStringLiteral("DC1");
    case 0x15:
        return QStringLiteral("NAK");
    default:
        // The cast keeps bytes from 0x80 up positive where char is signed: F8 would otherwise go
        // in as -8.
        return QStringLiteral("%1").arg(quint8(c), 2, 16, QLatin1Char('0')).toUpper();
    }
}

} // namespace

MertechScales::MertechScales(QObject* parent) : SerialStandIn(parent)
{
    resetDevice();
}

QString MertechScales::weightField() const
{
    // Overload wins over an unstable load. Neither replaces m_weight, so the set weight shows
    // again once both conditions end.
    if (m_mode == Mode::Overload)
        return OverloadField;
    if (!m_stable)
        return UnstableField;
    return m_weight;
}

QByteArray MertechScales::packet() const
{
    // The parts add up to 4 + 6 + 2 + 3 = 15 bytes, provided the weight and unit keep their fixed
    // widths.
    QByteArray bytes("\x01\x02\x20\x20", 4);
    bytes.append(weightField().toLatin1());
    bytes.append(m_unit.toLatin1());
    bytes.append("\x20\x03\x04", 3);
    return bytes;
}

void MertechScales::bytesReceived(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (c == ENQ) {
            ++m_enqCount;
            if (m_mode != Mode::Silent && !m_ack.isEmpty()) {
                QStringList names;
                for (const char a : m_ack)
                    names << controlName(a);
                send(m_ack, names.join(QLatin1Char(' ')));
            }
        } else if (c == DC1) {
            ++m_dc1Count;
            if (m_mode == Mode::Silent || m_mode == Mode::NoPacket)
                continue;
            QByteArray answer = m_packet.isEmpty() ? packet() : m_packet;
            QString decoded = m_packet.isEmpty()
                                  ? QStringLiteral("packet weight \"%1\" unit \"%2\"").arg(weightField(), m_unit)
                                  : QStringLiteral("set packet");
            sendAnswer(m_faults, answer, decoded);
        } else {
            journal(QStringLiteral("ignored"), {{QStringLiteral("Hex"), hexBytes(QByteArray(1, c))}});
        }
    }
}

QString MertechScales::describeReceived(const QByteArray& bytes) const
{
    QStringList names;
    for (const char c : bytes)
        names << controlName(c);
    return names.join(QLatin1Char(' '));
}

bool MertechScales::deviceCommand(const QString& name, const QStringList& args, QJsonObject& reply)
{
    QByteArray bytes;
    const QString arg = args.value(0);
    if (name == QLatin1String("weight")) {
        if (args.size() != 1 || arg.size() > FieldSize || arg.toLatin1().size() != arg.size())
            fail(reply, QStringLiteral("weight takes a field of at most 6 Latin-1 characters"));
        else
            m_weight = arg.rightJustified(FieldSize, QLatin1Char(' '));
    } else if (name == QLatin1String("unit")) {
        if (args.size() != 1 || arg.size() != 2 || arg.toLatin1().size() != 2)
            fail(reply, QStringLiteral("unit takes 2 Latin-1 characters"));
        else
            m_unit = arg;
    } else if (name == QLatin1String("stable")) {
        if (arg != QLatin1String("0") && arg != QLatin1String("1"))
            fail(reply, QStringLiteral("stable takes 0 or 1"));
        else
            m_stable = arg == QLatin1String("1");
    } else if (name == QLatin1String("mode")) {
        if (arg == QLatin1String("normal"))
            m_mode = Mode::Normal;
        else if (arg == QLatin1String("silent"))
            m_mode = Mode::Silent;
        else if (arg == QLatin1String("nopacket"))
            m_mode = Mode::NoPacket;
        else if (arg == QLatin1String("overload"))
            m_mode = Mode::Overload;
        else
            fail(reply, QStringLiteral("mode is normal, silent, nopacket or overload"));
    } else if (name == QLatin1String("ack")) {
        if (arg == QLatin1String("none"))
            m_ack.clear();
        else if (arg == QLatin1String("default"))
            m_ack = QByteArray(1, ACK);
        else if (parseHexBytes(args.join(QString()), &bytes) && !bytes.isEmpty())
            m_ack = bytes;
        else
            fail(reply, QStringLiteral("ack takes hexadecimal bytes, \"none\" or \"default\""));
    } else if (name == QLatin1String("packet")) {
        if (arg == QLatin1String("default"))
            m_packet.clear();
        else if (parseHexBytes(args.join(QString()), &bytes) && !bytes.isEmpty())
            m_packet = bytes;
        else
            fail(reply, QStringLiteral("packet takes hexadecimal bytes or \"default\""));
    } else if (!m_faults.command(name, args, reply, QStringLiteral("packets"))) {
        return false;
    }
    return true;
}

QJsonObject MertechScales::deviceState() const
{
    static const char* const modes[] = {"normal", "silent", "nopacket", "overload"};
    QJsonObject state{{QStringLiteral("Weight"), m_weight},
                      {QStringLiteral("Unit"), m_unit},
                      {QStringLiteral("Stable"), m_stable},
                      {QStringLiteral("Mode"), QString::fromLatin1(modes[int(m_mode)])},
                      {QStringLiteral("Ack"), hexBytes(m_ack)},
                      {QStringLiteral("Packet"), hexBytes(m_packet.isEmpty() ? packet() : m_packet)},
                      {QStringLiteral("Enq"), m_enqCount},
                      {QStringLiteral("Dc1"), m_dc1Count}};
    m_faults.addState(state);
    return state;
}

void MertechScales::resetDevice()
{
    m_weight = DefaultWeight;
    m_unit = DefaultUnit;
    m_stable = true;
    m_mode = Mode::Normal;
    m_ack = QByteArray(1, ACK);
    m_packet.clear();
    m_faults = AnswerFaults();
}
