#pragma once

#include "LibraryStandIn.h"

#include <memory>

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class PosTerminalEBridge;
class ZarnLibIntegration;

namespace FormTest {

// The program's bank terminal module (PosTerminalEBridge) and QR payment
// module (ZarnLibIntegration) loaded on their stand-in libraries inside the
// test itself. The libraries read their control files afresh at every call
// and journal what crossed their boundary; both files live in the test's
// home (TestSupport::LibraryStandIn), so start the modules after
// Services::start(), which wipes it. A suite starts the modules it
// publishes.
class PaymentLibraries
{
public:
    PaymentLibraries();
    ~PaymentLibraries();

    // Loads the bank terminal module on the ebridge-emulator library,
    // printing its receipts and showing its reports or not; the stand-in
    // approves every operation. False with the reason.
    bool startTerminal(bool print, bool showReport, QString& failure);
    // Loads the QR payment module on the zarnlib-emulator library, asking
    // for the payer's code and showing its report or not; the stand-in's
    // payments are paid at once. False with the reason.
    bool startZarn(bool scanMobileQrCode, bool showReport, QString& failure);
    // Configures the QR payment module again.
    bool configureZarn(bool scanMobileQrCode, bool showReport);

    // The stand-ins' next answers (their control keys); an empty map gives
    // their default answers. False when the file could not be written.
    bool setTerminalControl(const QVariantMap& control) const;
    bool setZarnControl(const QVariantMap& control) const;

    // The request texts of the card operations the terminal library
    // received ("PerformCardOperation"), in order.
    QStringList terminalRequests() const;
    // The QR library's journal entries of one "Event" ("execute", "setCncp",
    // "interrupt", "reply", ...), in order.
    QVariantList zarnEvents(const QString& event) const;

    std::unique_ptr<PosTerminalEBridge> terminal;
    std::unique_ptr<ZarnLibIntegration> zarn;

private:
    std::unique_ptr<TestSupport::LibraryStandIn> m_terminalFiles;
    std::unique_ptr<TestSupport::LibraryStandIn> m_zarnFiles;
};

} // namespace FormTest
