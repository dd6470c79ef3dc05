#include "PaymentLibraries.h"

#include "PosTerminalEBridge.h"
#include "ZarnLibIntegration.h"

#include <QJsonObject>

#ifndef EBRIDGE_EMULATOR_PATH
#error "EBRIDGE_EMULATOR_PATH must name the bank terminal stand-in library"
#endif
#ifndef ZARNLIB_EMULATOR_PATH
#error "ZARNLIB_EMULATOR_PATH must name the QR payment stand-in library"
#endif

namespace FormTest {

PaymentLibraries::PaymentLibraries() = default;

// The modules unload their libraries before the stand-ins' files go.
PaymentLibraries::~PaymentLibraries()
{
    zarn.reset();
    terminal.reset();
}

bool PaymentLibraries::startTerminal(bool print, bool showReport, QString& failure)
{
    m_terminalFiles = std::make_unique<TestSupport::LibraryStandIn>("EBRIDGE_EMULATOR", QStringLiteral("ebridge"));
    if (!setTerminalControl(QVariantMap())) {
        failure = QStringLiteral("cannot write ") + m_terminalFiles->controlPath();
        return false;
    }
    terminal = std::make_unique<PosTerminalEBridge>();
    if (!terminal->init(QJsonObject{{QStringLiteral("EBridgeLib"), QStringLiteral(EBRIDGE_EMULATOR_PATH)},
                                    {QStringLiteral("Print"), print},
                                    {QStringLiteral("ShowReport"), showReport}})) {
        failure = QStringLiteral("bank terminal init: ") + terminal->errorString();
        return false;
    }
    return true;
}

bool PaymentLibraries::startZarn(bool scanMobileQrCode, bool showReport, QString& failure)
{
    m_zarnFiles = std::make_unique<TestSupport::LibraryStandIn>("ZARNLIB_EMULATOR", QStringLiteral("zarnlib"));
    if (!setZarnControl(QVariantMap())) {
        failure = QStringLiteral("cannot write ") + m_zarnFiles->controlPath();
        return false;
    }
    zarn = std::make_unique<ZarnLibIntegration>();
    if (!configureZarn(scanMobileQrCode, showReport)) {
        failure = QStringLiteral("QR payment module init: ") + zarn->errorString();
        return false;
    }
    return true;
}

bool PaymentLibraries::configureZarn(bool scanMobileQrCode, bool showReport)
{
    return zarn->init(QJsonObject{{QStringLiteral("LibPath"), QStringLiteral(ZARNLIB_EMULATOR_PATH)},
                                  {QStringLiteral("IntegrationName"), QStringLiteral("OVZARN")},
                                  {QStringLiteral("ModeScanMobileQrCode"), scanMobileQrCode},
                                  {QStringLiteral("ShowReport"), showReport}});
}

bool PaymentLibraries::setTerminalControl(const QVariantMap& control) const
{
    return m_terminalFiles && m_terminalFiles->setControl(QJsonObject::fromVariantMap(control));
}

bool PaymentLibraries::setZarnControl(const QVariantMap& control) const
{
    return m_zarnFiles && m_zarnFiles->setControl(QJsonObject::fromVariantMap(control));
}

QStringList PaymentLibraries::terminalRequests() const
{
    QStringList result;
    if (!m_terminalFiles)
        return result;
    for (const QJsonObject& entry :
         m_terminalFiles->journal(QStringLiteral("request"),
                                  QJsonObject{{QStringLiteral("Function"), QStringLiteral("PerformCardOperation")}}))
        result.append(entry.value(QStringLiteral("Request")).toString());
    return result;
}

QVariantList PaymentLibraries::zarnEvents(const QString& event) const
{
    QVariantList result;
    if (!m_zarnFiles)
        return result;
    for (const QJsonObject& entry : m_zarnFiles->journal(event))
        result.append(entry.toVariantMap());
    return result;
}

} // namespace FormTest
