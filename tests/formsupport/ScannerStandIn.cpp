/*
 * Keeps a lock state with a log of the requests, and turns a test's call into a scan signal.
 */
#include "ScannerStandIn.h"

namespace FormTest {

ScannerStandIn::ScannerStandIn(QObject* parent) : QObject(parent) {}

void ScannerStandIn::setLocked(bool state)
{
    // Repeated states are logged too: from unlocked, true and true give two entries but one
    // signal.
    m_lockCalls.append(state);
    if (m_locked != state) {
        m_locked = state;
        emit lockedChanged();
    }
}

void ScannerStandIn::listenTo(QObject* object)
{
    Q_UNUSED(object)
}

QVariantList ScannerStandIn::lockCalls() const
{
    return m_lockCalls;
}

void ScannerStandIn::clearLockCalls()
{
    m_lockCalls.clear();
}

void ScannerStandIn::sendRtP(const QString& scanerData)
{
    emit scanerEventRtP(scanerData);
}

} // namespace FormTest
