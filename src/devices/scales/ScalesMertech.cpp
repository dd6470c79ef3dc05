#include "ScalesMertech.h"

#include <QLocale>

#include <cmath>

#include "ScalesSerial.h"
#include "orveldebug.h"

namespace {

const QString LogTag = QStringLiteral("SCALESMERT");

const QString TextWrongConfiguration = QStringLiteral("Неверная конфигурация плагина");

const int DefaultBaudRate = 4800;

// The cast keeps a byte above 7F from being widened as a negative number where char is signed: F8
// gives "F8", and 5 is padded to "05".
QString byteHex(char byte)
{
    return QStringLiteral("%1").arg(quint8(byte), 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

ScalesMertech::ScalesMertech(QObject* parent) : ScalesSerialDriver(LogTag, parent) {}

ScalesMertech::~ScalesMertech() = default;

bool ScalesMertech::isInitialized()
{
    return configured;
}

double ScalesMertech::roundWeight(double value, int decimals)
{
    return ScalesSerial::roundWeight(value, decimals);
}

bool ScalesMertech::init(QJsonObject section)
{
    if (skipEmptySection(section))
        return true;
    return initPort(section, DefaultBaudRate, TextWrongConfiguration);
}

void ScalesMertech::getWeight()
{
    logNewRequest();
    waitCount = 0;
    pollTimer.start();
}

void ScalesMertech::onTimer()
{
    if (endedUnconfigured())
        return;

    ++waitCount;
    if (waitCount > MaxTicks) {
        logDebug(LogTag, this, QStringLiteral("onTimer all attempts exceeded"));
        finishRequest(false, 0);
        return;
    }

    if (!reopenIfLost() || !serialPort.isOpen() || closeOnError())
        return;

    if (waitCount > 1)
        logDebug(LogTag, this, QStringLiteral("onTimer wait %1 anseer from scales...").arg(waitCount));

    if (waitCount == 1 && !askWeight())
        return;

    if (serialPort.bytesAvailable() == PacketSize)
        readPacket();
}

// Blocks the calling thread for up to AckWaitMs. The reply must be the single byte ACK; with
// silence or anything else DC1 is not sent, and the remaining ticks run to the limit.
bool ScalesMertech::askWeight()
{
    // Bytes still in the port (a late packet of an abandoned request, line
    // noise) would be taken for the answer to ENQ and spoil the request.
    const QByteArray stale = serialPort.readAll();
    serialPort.clear(QSerialPort::Input);
    if (!stale.isEmpty())
        logDebug(LogTag, this,
                 QStringLiteral("discard %1 stale bytes [%2]").arg(stale.size()).arg(ScalesSerial::hexText(stale)));

    serialPort.write(QByteArray(1, ENQ));
    logDebug(LogTag, this, QStringLiteral(">> write packet ENQ=%1").arg(byteHex(ENQ)));
    if (!serialPort.waitForReadyRead(AckWaitMs))
        return false;
    const QByteArray answer = serialPort.readAll();
    logDebug(LogTag, this,
             QStringLiteral("<< read packet on ENQ=%1 [%2]").arg(answer.size()).arg(ScalesSerial::hexText(answer)));
    if (answer != QByteArray(1, ACK))
        return false;
    serialPort.write(QByteArray(1, DC1));
    logDebug(LogTag, this, QStringLiteral("write packet DC1=%1").arg(byteHex(DC1)));
    return true;
}

// Bytes 0 and 1 must be 01 02, bytes 13 and 14 must be 03 04, and bytes 10 and 11 the unit. Bytes
// 4 to 9 hold the weight as text: "01.250" followed by "kg" is reported as 1.25.
void ScalesMertech::readPacket()
{
    const QByteArray packet = serialPort.read(PacketSize);
    logDebug(LogTag, this,
             QStringLiteral("<< read packet on DC1len=%1 [%2]").arg(packet.size()).arg(ScalesSerial::hexText(packet)));
    if (packet.at(0) != 0x01 || packet.at(1) != 0x02) {
        logWarning(LogTag, this, QStringLiteral("Scale packet parse error: head of packet mismatch."));
        finishRequest(false, 0);
        return;
    }
    if (packet.at(13) != 0x03 || packet.at(14) != 0x04) {
        logWarning(LogTag, this, QStringLiteral("Scale packet parse error: tail of packet mismatch."));
        finishRequest(false, 0);
        return;
    }
    if (packet.mid(10, 2) != "kg") {
        logDebug(LogTag, this, QStringLiteral("Weight is not in 'kg' unit"));
        finishRequest(false, 0);
        return;
    }

    QString text = QString::fromLatin1(packet.mid(4, 6));
    text.replace(QStringLiteral("00."), QStringLiteral("0."));
    logDebug(LogTag, this, QStringLiteral("weight: ") + text);
    bool isNumber = false;
    const double value = text.toDouble(&isNumber);
    // Dashes or letters in the field mean the scales show no weight (an
    // overload, an unsettled load); that is no weight of 0.
    if (!isNumber || !std::isfinite(value)) {
        logWarning(LogTag, this, QStringLiteral("Scale packet parse error: weight is not a number."));
        finishRequest(false, 0);
        return;
    }
    const double weight = roundWeight(value, 3);
    finishRequest(true, weight);
    logInfo(LogTag, this,
            QStringLiteral("Scale data received complete netto=%1")
                .arg(QString::number(weight, 'g', QLocale::FloatingPointShortest)));
}

void ScalesMertech::finishRequest(bool ready, double netto)
{
    ScalesSerialDriver::finishRequest(ready, ready ? netto : 0, 0);
}
