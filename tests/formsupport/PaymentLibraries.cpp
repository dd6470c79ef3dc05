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

namespace {

// A stand-in library's files in the test's home, its control file giving the
// library's default answers; null with the reason.
std::unique_ptr<TestSupport::LibraryStandIn> standInFiles(const QByteArray& envPrefix, const QString& fileBase,
                                                          QString& failure)
{
    auto files = std::make_unique<TestSupport::LibraryStandIn>(envPrefix, fileBase);
    if (!files->setControl(QJsonObject())) {
        failure = QStringLiteral("cannot write ") + files->controlPath();
        return nullptr;
    }
    return files;
}

} // namespace

PaymentLibraries::PaymentLibraries() = default;

// The modules unload their libraries before the stand-ins' files go.
PaymentLibraries::~PaymentLibraries()
{
    zarn.reset();
    terminal.reset();
}

bool PaymentLibraries::startTerminal(bool print, bool showReport, QString& failure)
{
    m_terminalFiles = standInFiles("EBRIDGE_EMULATOR", QStringLiteral("ebridge"), failure);
    if (!m_terminalFiles)
        return false;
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
    m_zarnFiles = standInFiles("ZARNLIB_EMULATOR", QStringLiteral("zarnlib"), failure);
    if (!m_zarnFiles)
        return false;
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
