#include "ScalesMassaK.h"

#include <QtEndian>

#include "ScalesSerial.h"
#include "orveldebug.h"

namespace {

const QString LogTag = QStringLiteral("SCALESMK");

const QString TextWrongProtocol = QStringLiteral("Весы МассаК: неверно указан номер протокола весов.");
const QString TextWrongPort = QStringLiteral("Весы МассаК: неверно указаны параметры COM порта");

const int DefaultProtocol = 100;
const int DefaultBaudRate = 57600;

const QByteArray ReplyHeader("\xF8\x55\xCE", 3);
constexpr char AnswerCode100 = 0x24;
constexpr char AnswerCode1 = 0x10;
// A reply must hold more than this many bytes to be read at all.
constexpr int RequestSize = 8;
// The shortest reply the scales send (an error reply: header, length, code
// and error byte).
constexpr int MinReplySize = 9;

} // namespace

ScalesMassaK::ScalesMassaK(QObject* parent) : ScalesSerialDriver(LogTag, parent) {}

ScalesMassaK::~ScalesMassaK() = default;

// Stays true when the port failed to open, as init() sets configured before it calls openPort();
// isPortOpened() tells the two cases apart.
bool ScalesMassaK::isInitialized()
{
    return configured;
}

bool ScalesMassaK::init(QJsonObject section)
{
    if (skipEmptySection(section))
        return true;

    protocol = section.value(QStringLiteral("Protocol")).toInt(DefaultProtocol);
    logInfo(LogTag, this, QStringLiteral("Scale protocol value is: %1").arg(protocol));
    if (protocol != 1 && protocol != 100) {
        error = TextWrongProtocol;
        logWarning(LogTag, this, QStringLiteral("Wrong Scale protocol value"));
        return false;
    }
    return initPort(section, DefaultBaudRate, TextWrongPort);
}

// The length is passed explicitly because the fifth byte is zero: built from the bare literal, the
// array would stop after four bytes.
QByteArray ScalesMassaK::requestFrame(int protocol)
{
    // The last two bytes are fixed values of each frame, not computed here.
    return protocol == 1 ? QByteArray("\xF8\x55\xCE\x01\x00\xA0\xE1\x7A", RequestSize)
                         : QByteArray("\xF8\x55\xCE\x01\x00\x23\xA9\x6A", RequestSize);
}

void ScalesMassaK::getWeight()
{
    logNewRequest();
    SendAskWeight();
    pollTimer.start();
    waitCount = 0;
}

void ScalesMassaK::SendAskWeight()
{
    const QByteArray frame = requestFrame(protocol);
    qint64 written = -1;
    // A port lost since the last request (the scales were unplugged and
    // plugged in again) is reopened before the frame is written, so that
    // this request is answered; one that cannot be reopened yet is left to
    // the poll, and the frame is not written to a closed port.
    if (reopenIfLost() && serialPort.isOpen()) {
        // Whatever is left from an earlier (or abandoned) request goes.
        serialPort.clear();
        written = serialPort.write(frame);
    }
    logDebug(LogTag, this, QStringLiteral("SendAskWeight len=%1 [%2]").arg(written).arg(ScalesSerial::hexText(frame)));
}

void ScalesMassaK::onTimer()
{
    if (endedUnconfigured())
        return;
    // Every tick that does not end the request counts, so a port that never
    // comes back still ends it after the usual number of ticks.
    if (!reopenIfLost()) {
        countTick(false);
        return;
    }
    const qint64 available = serialPort.bytesAvailable();
    if (closeOnError()) {
        countTick(false);
        return;
    }

    if (available > RequestSize) {
        pollTimer.stop();
        double netto = 0;
        double tara = 0;
        const bool ready = readAnswer(netto, tara);
        emit sgnSendWeight(ready, netto, tara);
        return;
    }

    countTick(true);
}

// With MaxWaitTicks at 4, ticks one to four return false and the fifth ends the request, about
// five seconds after getWeight() at the default interval.
bool ScalesMassaK::countTick(bool logWait)
{
    ++waitCount;
    if (waitCount <= MaxWaitTicks) {
        if (logWait)
            logDebug(LogTag, this, QStringLiteral("onTimer wait %1 anseer from scales...").arg(waitCount));
        return false;
    }
    logDebug(LogTag, this, QStringLiteral("onTimer all attempts exceeded"));
    finishRequest(false, 0, 0);
    return true;
}

bool ScalesMassaK::readAnswer(double& netto, double& tara)
{
    QByteArray answer = serialPort.readAll();
    logDebug(LogTag, this,
             QStringLiteral("readAnswer len=%1 [%2]").arg(answer.size()).arg(ScalesSerial::hexText(answer)));
    const qsizetype newest = newestReplyStart(answer);
    if (newest > 0) {
        logDebug(LogTag, this, QStringLiteral("readAnswer drop %1 bytes of an abandoned request").arg(newest));
        answer.remove(0, newest);
    }
    QString failure;
    if (!decodeAnswer(answer, protocol, netto, tara, failure)) {
        logDebug(LogTag, this, failure);
        return false;
    }
    return true;
}

qsizetype ScalesMassaK::newestReplyStart(const QByteArray& bytes)
{
    if (!bytes.startsWith(ReplyHeader))
        return 0;
    // Replies follow one another, each at least MinReplySize bytes long, so
    // a header is looked for only past that length from the last one: the
    // header bytes that a weight or tare field might happen to hold inside a
    // reply are not taken for the start of another.
    qsizetype start = 0;
    for (;;) {
        const qsizetype next = bytes.indexOf(ReplyHeader, start + MinReplySize);
        if (next < 0)
            return start;
        start = next;
    }
}

// Example: bytes D2 04 00 00 are the count 1234, and division code 1 makes it 1.234. FF FF FF FF
// is -1, so the same code gives -0.001. Fewer than four bytes give 0, which keeps the read inside
// the array.
double ScalesMassaK::decodeWeight(const QByteArray& bytes, int divisionCode)
{
    if (bytes.size() < 4)
        return 0;
    const qint32 count = qFromLittleEndian<qint32>(bytes.constData());
    double factor = 1;
    switch (divisionCode) {
    case 0:
        factor = 0.0001;
        break;
    case 1:
        factor = 0.001;
        break;
    case 2:
        factor = 0.01;
        break;
    case 3:
        factor = 0.1;
        break;
    default:
        break;
    }
    return double(count) * factor;
}

bool ScalesMassaK::decodeAnswer(const QByteArray& answer, int protocol, double& netto, double& tara, QString& failure)
{
    netto = 0;
    tara = 0;
    const auto fail = [&failure](const char* text) {
        failure = QString::fromLatin1(text);
        return false;
    };
    if (!answer.startsWith(ReplyHeader))
        return fail("readAnswer malformed header");
    if (answer.size() < MinReplySize)
        return fail("readAnswer too short");
    if (protocol == 100) {
        if (answer.at(5) != AnswerCode100)
            return fail("readAnswer incorrect answe pos 5r");
        if (answer.size() < 16)
            return fail("readAnswer too short (2)");
    } else {
        if (answer.at(5) != AnswerCode1)
            return fail("readAnswer incorrect answer pos 5");
        if (answer.size() < 14)
            return fail("readAnswer too short (2)");
    }
    if (answer.at(11) == 0)
        return fail("readAnswer not stable");

    const int divisionCode = quint8(answer.at(10));
    netto = ScalesSerial::roundWeight(decodeWeight(answer.mid(6, 4), divisionCode), 3);
    if (protocol == 100 && answer.size() >= 18)
        tara = ScalesSerial::roundWeight(decodeWeight(answer.mid(14, 4), divisionCode), 3);
    return true;
}
