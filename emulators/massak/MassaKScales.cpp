#include "MassaKScales.h"

#include <QJsonObject>

namespace {

const QByteArray Header("\xF8\x55\xCE", 3);
// Both variants have requests of this length, so bytesReceived() can cut out a candidate before
// comparing it.
constexpr int RequestSize = 8;
constexpr quint8 CodeWeight100 = 0x24;
constexpr quint8 CodeWeight1 = 0x10;
constexpr quint8 CodeError = 0x28;
constexpr quint8 ErrorOverload = 0x08;

// Bitwise CRC with polynomial 0x1021, highest bit first, starting from 0. The single byte 01
// becomes 0x0100, reaches 0x8000 after seven shifts, and the eighth shifts that bit out and leaves
// 0x1021. Empty input gives 0.
quint16 crc16(const QByteArray& bytes)
{
    quint16 crc = 0;
    for (const char c : bytes) {
        // The cast to quint8 comes first because a signed char from 0x80 up would otherwise be
        // sign-extended.
        crc ^= quint16(quint8(c)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

// Lowest byte first: 1000 (0x3E8) becomes E8 03 00 00 and -2 becomes FE FF FF FF. Shifting the
// unsigned value keeps the bit pattern of negative numbers.
void appendInt32(QByteArray& bytes, qint32 value)
{
    const quint32 u = quint32(value);
    for (int i = 0; i < 4; ++i)
        bytes.append(char((u >> (8 * i)) & 0xFF));
}

// Adds header, body length, body and checksum, with both 16-bit values lowest byte first. The
// checksum covers the body alone, and the length counts neither header nor checksum: a two-byte
// body has length 02 00 and makes a frame of 9 bytes.
QByteArray frame(const QByteArray& body)
{
    QByteArray bytes = Header;
    bytes.append(char(body.size() & 0xFF));
    bytes.append(char((body.size() >> 8) & 0xFF));
    bytes.append(body);
    const quint16 crc = crc16(body);
    bytes.append(char(crc & 0xFF));
    bytes.append(char(crc >> 8));
    return bytes;
}

// Leaves *flag untouched when the text is neither 0 nor 1, so a caller can pass a live setting
// directly.
bool readFlag(const QString& text, bool* flag)
{
    if (text == QLatin1String("0") || text == QLatin1String("1")) {
        *flag = text == QLatin1String("1");
        return true;
    }
    return false;
}

} // namespace

MassaKScales::MassaKScales(int protocol, QObject* parent) : SerialStandIn(parent), m_protocol(protocol) {}

QByteArray MassaKScales::requestFrame(int protocol)
{
    // The explicit size is needed because the frames contain a zero byte, where a NUL-terminated
    // reading would stop.
    return protocol == 1 ? QByteArray("\xF8\x55\xCE\x01\x00\xA0\xE1\x7A", RequestSize)
                         : QByteArray("\xF8\x55\xCE\x01\x00\x23\xA9\x6A", RequestSize);
}

QByteArray MassaKScales::replyFrame() const
{
    QByteArray body;
    // An overload reply carries no weight fields, and a code set by the "code" command does not
    // affect it.
    if (m_mode == Mode::Overload) {
        body.append(char(CodeError));
        body.append(char(ErrorOverload));
        return frame(body);
    }
    const quint8 ownCode = m_protocol == 1 ? CodeWeight1 : CodeWeight100;
    // -1 stands for the variant's own code, so 0 remains usable as an override.
    body.append(char(m_code >= 0 ? quint8(m_code) : ownCode));
    appendInt32(body, m_weight);
    body.append(char(quint8(m_division)));
    body.append(char(m_stable ? 1 : 0));
    // These six bytes make the protocol 100 body 13 bytes long, against 7 for protocol 1.
    if (m_protocol == 100) {
        body.append(char(m_tare != 0 ? 1 : 0)); // net flag
        body.append(char(m_weight == 0 ? 1 : 0)); // zero flag
        appendInt32(body, m_tare);
    }
    return frame(body);
}

// Input may arrive in pieces or with several requests at once, so the loop runs until no complete
// request is left. What stays in m_input is at most a possible header start or an incomplete
// request. With 00 F8 55 received, 00 is journaled as ignored and F8 55 waits for the next bytes.
void MassaKScales::bytesReceived(const QByteArray& bytes)
{
    m_input.append(bytes);
    for (;;) {
        const qsizetype start = m_input.indexOf(Header);
        if (start < 0) {
            // Keep a possible start of a header for the next chunk.
            const qsizetype keep = m_input.endsWith("\xF8\x55") ? 2 : (m_input.endsWith('\xF8') ? 1 : 0);
            if (m_input.size() > keep)
                journal(QStringLiteral("ignored"),
                        {{QStringLiteral("Hex"), hexBytes(m_input.left(m_input.size() - keep))}});
            m_input = m_input.right(keep);
            return;
        }
        if (start > 0) {
            journal(QStringLiteral("ignored"), {{QStringLiteral("Hex"), hexBytes(m_input.left(start))}});
            m_input.remove(0, start);
        }
        if (m_input.size() < RequestSize)
            return;
        const QByteArray request = m_input.left(RequestSize);
        // The bytes are taken out whether they match or not, so each pass shortens the buffer and
        // the loop ends.
        m_input.remove(0, RequestSize);
        if (request != requestFrame(m_protocol)) {
            journal(QStringLiteral("ignored"),
                    {{QStringLiteral("Hex"), hexBytes(request)},
                     {QStringLiteral("Reason"), QStringLiteral("not a request of this variant")}});
            continue;
        }
        // Counted before answering, so requests in silent mode count too.
        ++m_requests;
        journal(QStringLiteral("request"),
                {{QStringLiteral("Protocol"), m_protocol}, {QStringLiteral("Number"), m_requests}});
        answer();
    }
}

void MassaKScales::answer()
{
    if (m_mode == Mode::Silent)
        return;
    sendAnswer(m_faults, replyFrame(), describeReply());
}

QString MassaKScales::describeReply() const
{
    QString text;
    if (m_mode == Mode::Overload) {
        text = QStringLiteral("error reply: overload");
    } else {
        text = QStringLiteral("weight %1 division %2 stable %3").arg(m_weight).arg(m_division).arg(m_stable ? 1 : 0);
        if (m_protocol == 100)
            text += QStringLiteral(" tare %1").arg(m_tare);
        if (m_code >= 0)
            text += QStringLiteral(" code %1").arg(m_code, 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

// Tests both variants whatever m_protocol is, so a request of the other variant is still named.
QString MassaKScales::describeReceived(const QByteArray& bytes) const
{
    if (bytes == requestFrame(100))
        return QStringLiteral("weight request (protocol 100)");
    if (bytes == requestFrame(1))
        return QStringLiteral("weight request (protocol 1)");
    return QStringLiteral("bytes");
}

bool MassaKScales::deviceCommand(const QString& name, const QStringList& args, QJsonObject& reply)
{
    qint64 value = 0;
    if (name == QLatin1String("weight")) {
        if (!readIntArgument(args, 0, &value) || value < INT32_MIN || value > INT32_MAX)
            fail(reply, QStringLiteral("weight takes a count (signed 32-bit) and an optional division code"));
        else {
            m_weight = qint32(value);
            if (args.size() > 1) {
                if (!readIntArgument(args, 1, &value) || value < 0 || value > 255)
                    fail(reply, QStringLiteral("a division code is 0-255"));
                else
                    m_division = int(value);
            }
        }
    } else if (name == QLatin1String("division")) {
        if (!readIntArgument(args, 0, &value) || value < 0 || value > 255)
            fail(reply, QStringLiteral("a division code is 0-255"));
        else
            m_division = int(value);
    } else if (name == QLatin1String("stable")) {
        if (!readFlag(args.value(0), &m_stable))
            fail(reply, QStringLiteral("stable takes 0 or 1"));
    } else if (name == QLatin1String("tare")) {
        if (!readIntArgument(args, 0, &value) || value < INT32_MIN || value > INT32_MAX)
            fail(reply, QStringLiteral("tare takes a count (signed 32-bit)"));
        else
            m_tare = qint32(value);
    } else if (name == QLatin1String("code")) {
        QByteArray code;
        if (args.value(0) == QLatin1String("default"))
            m_code = -1;
        else if (parseHexBytes(args.value(0), &code) && code.size() == 1)
            m_code = quint8(code.at(0));
        else
            fail(reply, QStringLiteral("code takes one hexadecimal byte or \"default\""));
    } else if (name == QLatin1String("mode")) {
        const QString mode = args.value(0);
        if (mode == QLatin1String("normal"))
            m_mode = Mode::Normal;
        else if (mode == QLatin1String("silent"))
            m_mode = Mode::Silent;
        else if (mode == QLatin1String("overload"))
            m_mode = Mode::Overload;
        else
            fail(reply, QStringLiteral("mode is normal, silent or overload"));
    } else if (!m_faults.command(name, args, reply, QStringLiteral("replies"))) {
        return false;
    }
    return true;
}

QJsonObject MassaKScales::deviceState() const
{
    static const char* const modes[] = {"normal", "silent", "overload"};
    QJsonObject state{{QStringLiteral("Protocol"), m_protocol},
                      {QStringLiteral("Weight"), m_weight},
                      {QStringLiteral("Division"), m_division},
                      {QStringLiteral("Stable"), m_stable},
                      {QStringLiteral("Tare"), m_tare},
                      {QStringLiteral("Code"), m_code},
                      {QStringLiteral("Mode"), QString::fromLatin1(modes[int(m_mode)])},
                      {QStringLiteral("Requests"), m_requests},
                      {QStringLiteral("Reply"), hexBytes(replyFrame())}};
    m_faults.addState(state);
    return state;
}

void MassaKScales::resetDevice()
{
    m_weight = 0;
    m_division = 1;
    m_stable = true;
    m_tare = 0;
    m_code = -1;
    m_mode = Mode::Normal;
    m_faults = AnswerFaults();
}
