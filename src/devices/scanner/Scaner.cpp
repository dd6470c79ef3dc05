#include "Scaner.h"

#include <QDebug>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonValue>
#include <QKeyEvent>
#include <QRegExp>

#include "OrvelPatterns.h"
#include "SettingsManager.h"
#include "orveldebug.h"

namespace {

const QString kTag = QStringLiteral("SCANNER");
const QString kPluginName = QStringLiteral("plgScaner");

// Keys of the section "Scaner" and of one rule.
const QString kPort = QStringLiteral("Port");
const QString kBaudrate = QStringLiteral("Baudrate");
const QString kRules = QStringLiteral("Rules");
const QString kRuleType = QStringLiteral("Type");
const QString kRuleRegex = QStringLiteral("Regex");
const QString kRuleComment = QStringLiteral("Comment");

constexpr int kDefaultBaudrate = 9600;

// A rule pattern in the classic Qt syntax, case-sensitive, against the
// whole scan.
bool ruleMatches(const QString& pattern, const QString& scan)
{
    QRegExp re(pattern, Qt::CaseSensitive);
    return re.exactMatch(scan);
}

bool isWholeMatch(const QRegularExpression& re, const QString& scan)
{
    return re.match(scan).hasMatch();
}

// A GS1 code with a GTIN (AI 01) followed by a serial number (AI 21).
bool hasGs1MarkShape(const QString& scan)
{
    return scan.size() > 19 && scan.startsWith(QLatin1String("01")) && scan.mid(16, 2) == QLatin1String("21");
}

// The first line feed or carriage return, whichever comes first; -1 when
// there is none. A scanner ends its codes with CR, LF or CR LF; taking the
// earlier of the two keeps a CR-ended code from swallowing the next one.
// Neither byte occurs inside a UTF-8 sequence, so the bytes can be split into
// lines before they are decoded.
qsizetype firstTerminator(const QByteArray& bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\n' || c == '\r')
            return i;
    }
    return -1;
}

} // namespace

Scaner::Scaner(QObject* parent) : ModuleScaner(parent)
{
    connect(&fileTimer, &QTimer::timeout, this, &Scaner::checkBarcodeFile);
    fileTimer.start(filePollMs);
    connect(&serialPort, &QSerialPort::errorOccurred, this, &Scaner::onSerialError, Qt::QueuedConnection);
}

Scaner::~Scaner()
{
    if (serialPort.isOpen())
        serialPort.close();
}

bool Scaner::init(QJsonObject settings)
{
    Module::init(settings);
    if (!initSerialPort(settings))
        return false;
    return loadRules(settings);
}

void Scaner::onClose()
{
    logDebug(kPluginName, this, QStringLiteral("onClose"));
    fileTimer.stop();
    serialTimer.stop();
    if (serialPort.isOpen())
        serialPort.close();
}

bool Scaner::isSoftwareModule()
{
    return false;
}

QString Scaner::getPluginName()
{
    return kPluginName;
}

QString Scaner::barcodeFilePath()
{
    return dataFolderPath(QStringLiteral(".OrvelFront")) + QStringLiteral("barcode.bin");
}

void Scaner::listenTo(QObject* object)
{
    if (object)
        object->installEventFilter(this);
}

void Scaner::setLocked(bool state)
{
    locked = state;
    endBurst();
    qDebug() << "plgScaner setLocked" << state;
}

void Scaner::endBurst()
{
    keyBuffer.clear();
    keyClock.invalidate();
}

// ------------------------------------------------------------------ routing

void Scaner::routeEvent(const QString& received)
{
    // Every source's scan loses the white space around it before any rule
    // or pattern is tried: a drop file or a scanner may end the code with a
    // line feed, which is no part of it, and '$' in the built-in patterns
    // also matches before a final line feed, so such a scan would otherwise
    // reach a receiver, and be stored, with the line feed in it.
    const QString scan = received.trimmed();
    if (isEnvironmentBusy()) {
        logInfo(kTag, this, QStringLiteral("Scanner route event interrupt by Environment busy"));
        return;
    }
    qDebug().noquote().nospace() << "scaner emit [" << scan << "]";

    for (const QString& pattern : qAsConst(goodsRules)) {
        if (ruleMatches(pattern, scan)) {
            logDebug(kPluginName, this, QStringLiteral("Scanner match: Goods"));
            emit scanerEventGoods(scan);
            return;
        }
    }
    for (const QString& pattern : qAsConst(predCheckRules)) {
        if (ruleMatches(pattern, scan)) {
            logDebug(kPluginName, this, QStringLiteral("Scanner match: PredCheck"));
            emit scanerEventPredCheck(scan);
            return;
        }
    }
    for (const QString& pattern : qAsConst(userRules)) {
        if (ruleMatches(pattern, scan)) {
            logDebug(kPluginName, this, QStringLiteral("Scanner match: User"));
            emit scanerEventUser(scan);
            return;
        }
    }

    if (isWholeMatch(markUuidRegex, scan) || isWholeMatch(markDigits16Regex, scan)) {
        emit scanerEventMark(scan);
        return;
    }
    if (isPayLink(scan)) {
        emit scanerEventRtP(scan);
        return;
    }
    if (hasGs1MarkShape(scan)) {
        // A marking code the check does not take may still be the goods'
        // own code: the goods search gets it then.
        if (emit scanerEventMark(scan))
            return;
        emit scanerEventGoods(scan);
        return;
    }
    logDebug(kPluginName, this, QStringLiteral("Scanner didn't match anything, route to goods"));
    emit scanerEventGoods(scan);
}

bool Scaner::loadRules(const QJsonObject& settings)
{
    if (!settings.contains(kRules))
        return true;
    const QJsonValue rules = settings.value(kRules);
    if (!rules.isArray()) {
        error = QStringLiteral("Неверный формат секции Rules");
        return false;
    }
    for (const QJsonValue& value : rules.toArray()) {
        const QJsonObject rule = value.toObject();
        const QString type = rule.value(kRuleType).toString();
        const QString regex = rule.value(kRuleRegex).toString();
        if (rule.isEmpty() || type.isEmpty() || regex.isEmpty())
            continue;
        const QString comment = rule.value(kRuleComment).toString();

        QStringList* list = nullptr;
        if (type == QLatin1String("Goods"))
            list = &goodsRules;
        else if (type == QLatin1String("PredCheck"))
            list = &predCheckRules;
        else if (type == QLatin1String("User"))
            list = &userRules;
        else if (type == QLatin1String("Mark"))
            list = &markRules;
        else
            continue;

        const QRegExp re(regex, Qt::CaseSensitive);
        if (!re.isValid()) {
            // It could never match; say so instead of ignoring it silently.
            logWarning(kPluginName, this,
                       QStringLiteral("Skip %1 rule [%2]: invalid pattern: %3").arg(type, regex, re.errorString()));
            continue;
        }
        list->append(regex);
        logDebug(kPluginName, this, QStringLiteral("Found %1 rule [%2] %3").arg(type, regex, comment));
    }
    return true;
}

// ----------------------------------------------------------- keyboard wedge

bool Scaner::maskedFieldHasFocus()
{
    const QObject* focus = QGuiApplication::focusObject();
    if (!focus)
        return false;
    // Text inputs of the QML (TextInput, TextField) tell their echo mode:
    // 0 shows the text; no echo, password and password-on-edit hide it.
    const QVariant echoMode = focus->property("echoMode");
    return echoMode.isValid() && echoMode.toInt() != 0;
}

bool Scaner::eventFilter(QObject* watched, QEvent* event)
{
    if (locked)
        return QObject::eventFilter(watched, event);
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    if (maskedFieldHasFocus()) {
        endBurst();
        return QObject::eventFilter(watched, event);
    }

    auto* key = static_cast<QKeyEvent*>(event);
    const bool firstKey = !keyClock.isValid();
    const qint64 gap = firstKey ? 0 : keyClock.elapsed();
    keyClock.start();

    // The first key after start, or after a lock change, starts a burst.
    if (firstKey || gap > burstGapMs) {
        keyBuffer = key->text();
        return QObject::eventFilter(watched, event);
    }
    const QString text = key->text();
    if (text == QLatin1String("\r")) {
        const QString scan = keyBuffer;
        keyBuffer.clear();
        // An Enter that closes no characters is the cashier's key (Ctrl+Enter
        // typed quickly: the Ctrl press starts a burst), not an empty scan.
        if (!scan.isEmpty())
            routeEvent(scan);
    } else if (key->key() > 128 || (key->key() >= 1 && key->key() <= 32) || text.isEmpty()) {
        // Space, control and special keys, and keys without text, are no
        // part of a code.
        event->setAccepted(false);
    } else {
        keyBuffer.append(text);
    }
    return QObject::eventFilter(watched, event);
}

// ------------------------------------------------------------ serial scanner

bool Scaner::initSerialPort(const QJsonObject& settings)
{
    const QString port = settings.value(kPort).toString();
    const int baudrate = settings.value(kBaudrate).toInt(kDefaultBaudrate);
    if (port.isEmpty()) {
        logInfo(kTag, this, QStringLiteral("Comm scanner port not defined, skip initialization."));
        return true;
    }
    logDebug(kTag, this, QStringLiteral("Init with port [%1] baudrate [%2]").arg(port).arg(baudrate));
    serialPort.setPortName(port);
    serialPort.setBaudRate(baudrate, QSerialPort::AllDirections);
    serialPort.setDataBits(QSerialPort::Data8);
    serialPort.setParity(QSerialPort::NoParity);
    serialPort.setStopBits(QSerialPort::OneStop);
    if (!serialPort.open(QIODevice::ReadWrite)) {
        error = QStringLiteral("Ошибка открытия COM порта сканера штрихкодов ") + port;
        logWarning(kTag, this,
                   QStringLiteral("Open port ") + port + QStringLiteral(" error ") + serialPort.errorString());
        return false;
    }
    connect(&serialTimer, &QTimer::timeout, this, &Scaner::pollSerialPort, Qt::UniqueConnection);
    serialTimer.start(serialPollMs);
    serialOpened = true;
    return true;
}

void Scaner::onSerialError(QSerialPort::SerialPortError serialError)
{
    // A lost device (a resource error; on a hung-up terminal a read error,
    // since every read then comes back empty) keeps signalling until the port
    // is closed, so it is closed at once rather than at the next poll.
    if (serialError == QSerialPort::ResourceError || serialError == QSerialPort::ReadError)
        closeLostPort();
}

void Scaner::closeLostPort()
{
    if (!serialPort.isOpen())
        return;
    const QSerialPort::SerialPortError lost = serialPort.error();
    if (lost != QSerialPort::ResourceError && lost != QSerialPort::ReadError)
        return;
    qWarning("Serial port scanner resource error - try close");
    serialPort.close();
    serialPort.clearError();
    // What was half received belongs to a scan that will never be finished.
    serialBuffer.clear();
}

void Scaner::pollSerialPort()
{
    if (serialOpened && !serialPort.isOpen()) {
        qWarning("Serial port scanner - try reopen");
        if (!serialPort.open(QIODevice::ReadWrite)) {
            qWarning("Serial port scanner - unable open port");
            return;
        }
        qInfo("Serial port scanner - sucess reopened port");
    }
    if (!serialPort.isOpen())
        return;

    const qint64 available = serialPort.bytesAvailable();
    const QSerialPort::SerialPortError portError = serialPort.error();
    if (portError == QSerialPort::ResourceError || portError == QSerialPort::ReadError) {
        closeLostPort();
        return;
    }
    if (available <= 0)
        return;

    const QByteArray bytes = serialPort.readAll();
    // The limit counts characters, as the scans are texts; only an
    // unterminated remainder can be this long.
    if (serialBuffer.size() > serialBufferLimit && QString::fromUtf8(serialBuffer).size() > serialBufferLimit)
        serialBuffer.clear();
    serialBuffer.append(bytes);
    routeSerialLines();
}

void Scaner::routeSerialLines()
{
    // Each scan is taken out of the buffer before it is routed: a receiver
    // that waits for the data store lets this poll run again meanwhile, and
    // that run must continue with the next scan, not repeat this one.
    for (;;) {
        const qsizetype end = firstTerminator(serialBuffer);
        if (end < 0)
            return; // the rest of this scan is still on its way
        const QString scan = QString::fromUtf8(serialBuffer.left(end)).trimmed();
        serialBuffer.remove(0, end + 1);
        // A terminator right at the start (the LF of a CR LF that came in a
        // read of its own) ends nothing.
        if (end == 0 || scan.isEmpty())
            continue;
        logDebug(kPluginName, this, QStringLiteral("Scanner COMM received ") + scan);
        routeEvent(scan);
    }
}

// ---------------------------------------------------------------- drop file

void Scaner::checkBarcodeFile()
{
    const QString path = barcodeFilePath();
    if (!QFileInfo::exists(path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logCritical(kTag, this, file.errorString());
        return; // tried again on the next tick
    }
    const QString scan = QString::fromUtf8(file.readAll());
    file.close();
    // The file goes before the scan is routed: a receiver that waits for the
    // data store lets this timer run again meanwhile, and the same scan must
    // not be routed twice. A file that cannot be removed is not routed at
    // all, or it would be routed again every few seconds.
    if (!file.remove()) {
        logCritical(kTag, this, QStringLiteral("Unable to remove %1: %2").arg(file.fileName(), file.errorString()));
        return;
    }
    routeEvent(scan);
    logDebug(kTag, nullptr, QStringLiteral("Perform scanner data from file ") + file.fileName());
}
