#include "DisplayEscPos.h"

#include <QTextCodec>

#include "CheckLine.h"
#include "EventWait.h"
#include "orveldebug.h"

namespace {

const QString LogTag = QStringLiteral("DISP_E_P");

const QString TextWrongConfiguration = QStringLiteral("Неверная конфигурация плагина");
const QString TextOpenError = QStringLiteral("Ошибка открытия порта ");

const QString Greeting = QStringLiteral("ДОБРО ПОЖАЛОВАТЬ!");
const QString LockText = QStringLiteral("КАССА НЕ РАБОТАЕТ");
const QString ClosedText = QStringLiteral("ОТКЛЮЧЕНО");
const QString SumLabel = QStringLiteral("СУММА: ");
const QString TotalLabel = QStringLiteral("ИТОГО: ");
const QString FormFeed = QStringLiteral("\f");

const QString DefaultCharset = QStringLiteral("Windows-1251");

// One display per program: the charset name and the widths are shared.
QString g_charsetName = DefaultCharset;
DisplayEscPos::Widths g_widths{40, 20, 7, 6, 7};

QString hexText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

} // namespace

DisplayEscPos::Widths DisplayEscPos::widths()
{
    return g_widths;
}

QString DisplayEscPos::charsetName()
{
    return g_charsetName;
}

DisplayEscPos::DisplayEscPos(QObject* parent) : ModuleDisplay(parent)
{
    totalTimer.setSingleShot(true);
    totalTimer.setInterval(TotalReturnMs);
    // A coarse timer may fire up to 5% (1.5 s) early.
    totalTimer.setTimerType(Qt::PreciseTimer);
    connect(&totalTimer, &QTimer::timeout, this, &DisplayEscPos::onTotalTimeout);
    connect(&serialPort, &QSerialPort::errorOccurred, this, &DisplayEscPos::onPortError, Qt::QueuedConnection);
}

DisplayEscPos::~DisplayEscPos() = default;

QString DisplayEscPos::getPluginName()
{
    return QStringLiteral("plgDisplay");
}

bool DisplayEscPos::isSoftwareModule()
{
    return false;
}

bool DisplayEscPos::init(QJsonObject section)
{
    if (section.isEmpty()) {
        logInfo(LogTag, this, QStringLiteral("Skip configuration"));
        return true;
    }

    portName = section.value(QStringLiteral("Port")).toString();
    baudRate = section.value(QStringLiteral("Baudrate")).toInt(0);
    logDebug(LogTag, this, QStringLiteral("Init with port [%1] baudrate [%2]").arg(portName).arg(baudRate));
    g_charsetName = section.value(QStringLiteral("DefaultCharsetName")).toString(DefaultCharset);
    codec = QTextCodec::codecForName(g_charsetName.toLatin1());

    if (portName.isEmpty() || baudRate == 0) {
        error = TextWrongConfiguration;
        logWarning(LogTag, this, QStringLiteral("Wrong configuration"));
        return false;
    }
    // Without a codec no text can be encoded; another codec would show the
    // customer garbage, so the display is refused.
    if (!codec) {
        error = TextWrongConfiguration;
        logWarning(LogTag, this, QStringLiteral("Unknown charset [%1]").arg(g_charsetName));
        return false;
    }

    settings = section;
    initialized = true;
    if (!openPort()) {
        error = TextOpenError + portName;
        logWarning(LogTag, this,
                   QStringLiteral("Open port ") + portName + QStringLiteral(" error ") + serialPort.errorString());
        return false;
    }

    g_widths.len = section.value(QStringLiteral("DSP_LEN")).toInt(g_widths.len);
    g_widths.name = section.value(QStringLiteral("DSP_LEN_NAME")).toInt(g_widths.name);
    g_widths.price = section.value(QStringLiteral("DSP_LEN_PRICE")).toInt(g_widths.price);
    g_widths.quantity = section.value(QStringLiteral("DSP_LEN_QNT")).toInt(g_widths.quantity);
    g_widths.total = section.value(QStringLiteral("DSP_LEN_TOT")).toInt(g_widths.total);
    logDebug(LogTag, this,
             QStringLiteral("Params DSP_LEN:%1 DSP_LEN_NAME:%2 DSP_LEN_PRICE:%3 DSP_LEN_QNT:%4 DSP_LEN_TOT:%5 ")
                 .arg(g_widths.len)
                 .arg(g_widths.name)
                 .arg(g_widths.price)
                 .arg(g_widths.quantity)
                 .arg(g_widths.total));
    return true;
}

void DisplayEscPos::onClose()
{
    logDebug(LogTag, this, QStringLiteral("onClose"));
    totalTimer.stop();
    if (!serialPort.isOpen())
        return;
    clearScreen();
    writeText(QStringLiteral("onClose"), ClosedText);
    serialPort.flush();
    // The port writes from the event loop: keep it running so the text
    // reaches the display before the port closes.
    pauseWithEvents(CloseWaitMs);
    serialPort.close();
}

bool DisplayEscPos::openPort()
{
    serialPort.setPortName(portName);
    serialPort.setBaudRate(baudRate, QSerialPort::AllDirections);
    serialPort.setDataBits(QSerialPort::Data8);
    serialPort.setParity(QSerialPort::NoParity);
    serialPort.setStopBits(QSerialPort::OneStop);
    return serialPort.open(QIODevice::ReadWrite);
}

void DisplayEscPos::onPortError()
{
    // A display whose device went away keeps reporting its error from the
    // event loop until the port is closed (on Linux a hung-up terminal does
    // so on every pass, which spins the processor). The display is not
    // reopened: from here on the show operations do nothing.
    const QSerialPort::SerialPortError lost = serialPort.error();
    if (!serialPort.isOpen() || (lost != QSerialPort::ResourceError && lost != QSerialPort::ReadError))
        return;
    error = serialPort.errorString();
    logWarning(LogTag, this, QStringLiteral("Port %1 lost, closed: %2").arg(portName, error));
    serialPort.close();
    serialPort.clearError();
}

bool DisplayEscPos::writeText(const QString& context, const QString& text)
{
    const QByteArray bytes = codec ? codec->fromUnicode(text) : QByteArray();
    const qint64 written = bytes.isEmpty() ? 0 : serialPort.write(bytes);
    if (written > 0) {
        logDebug(LogTag, this,
                 QStringLiteral("Write ctx=%1 len=%2 [%3]").arg(context).arg(bytes.size()).arg(hexText(bytes)));
        return true;
    }
    error = serialPort.errorString();
    logWarning(LogTag, this,
               QStringLiteral("Write ctx=%1 len=%2 [%3] error: %4").arg(context).arg(bytes.size()).arg(text, error));
    return false;
}

bool DisplayEscPos::clearScreen()
{
    return writeText(QStringLiteral("CLS"), FormFeed);
}

void DisplayEscPos::showSplash(QString info)
{
    totalShown = false;
    if (!initialized || !serialPort.isOpen())
        return;
    if (info.isEmpty())
        info = Greeting;
    if (clearScreen())
        writeText(QStringLiteral("splash"), info);
    serialPort.flush();
}

void DisplayEscPos::showSplash()
{
    showSplash(QString());
}

void DisplayEscPos::showLock()
{
    showSplash(LockText);
}

void DisplayEscPos::showGoode(const Orvel::Check& check, int lineIndex)
{
    totalShown = false;
    if (!initialized || !serialPort.isOpen())
        return;
    if (!check.isLineIndexValid(lineIndex)) {
        logWarning(LogTag, this, QStringLiteral("showGoode: the check has no line %1").arg(lineIndex));
        return;
    }
    const QString text = goodsText(check, lineIndex);
    if (clearScreen())
        writeText(QStringLiteral("showGoode"), text);
}

void DisplayEscPos::showTotal(const Orvel::Check& check)
{
    if (!initialized || !serialPort.isOpen() || !clearScreen())
        return;
    writeText(QStringLiteral("showTotal"), totalText(check));
    totalShown = true;
    // A newer total replaces the pending return: an earlier total's timer
    // must not clear this text before its own 30 s are up.
    totalTimer.start();
}

void DisplayEscPos::onTotalTimeout()
{
    if (totalShown)
        showSplash(QString());
}

QString DisplayEscPos::formatSum(double value)
{
    return QString::number(value, 'f', 2);
}

QString DisplayEscPos::formatQuantityFractional(double value)
{
    return QString::number(value, 'f', 3);
}

QString DisplayEscPos::formatQuantityWhole(double value)
{
    return QString::number(value, 'f', 0);
}

QString DisplayEscPos::goodsText(const Orvel::Check& check, int lineIndex)
{
    const Orvel::CheckLine line = check.line(lineIndex);
    const Orvel::Goods goods = line.Goods;
    const QString price = formatSum(line.Price);
    // Goods sold by weight show 3 decimals, other goods none. A quantity of
    // other goods that is not whole (a service sold by the hour) keeps its
    // decimals too: rounded to a whole number it would not be the quantity
    // charged.
    const QString fractional = formatQuantityFractional(line.Quantity);
    const bool whole = fractional.endsWith(QLatin1String(".000"));
    const QString quantity =
        QStringLiteral("*") + (goods.FractionFlag == 1 || !whole ? fractional : formatQuantityWhole(line.Quantity));
    const QString sum = formatSum(line.TotalSum);
    const int rowWidth = g_widths.price + g_widths.quantity + g_widths.total;

    // Price and quantity from the left (the "*" keeps them apart), the line
    // sum right-aligned: with values that fit their fields this is exactly
    // the three padded fields side by side.
    const QString left = price.leftJustified(g_widths.price) + quantity;
    const int gap = rowWidth - int(left.size()) - int(sum.size());
    if (gap >= 1) {
        return left + QString(gap, QLatin1Char(' ')) + sum +
               (SumLabel + formatSum(check.TotalSum)).rightJustified(g_widths.name);
    }
    // Quantity and sum would touch or overflow the row: the sum takes the
    // second row.
    return left.leftJustified(rowWidth) + sum.rightJustified(g_widths.name);
}

QString DisplayEscPos::totalText(const Orvel::Check& check)
{
    return (TotalLabel + formatSum(check.TotalSum)).leftJustified(g_widths.name);
}
