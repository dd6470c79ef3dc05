#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace FormTest {

// A stand-in for the scanner module as the forms see it ("plgScaner"): it
// records every setLocked() call of the forms and sends scans on request.
class ScannerStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool locked READ isLocked NOTIFY lockedChanged)

public:
    explicit ScannerStandIn(QObject* parent = nullptr);

    bool isLocked() const { return m_locked; }

    // The scanner module's operations the forms call.
    Q_INVOKABLE void setLocked(bool state);
    Q_INVOKABLE void listenTo(QObject* object);

    // For the tests: the states passed to setLocked(), in order.
    Q_INVOKABLE QVariantList lockCalls() const;
    Q_INVOKABLE void clearLockCalls();
    // Sends a scan routed as a pay link, as the scanner module does.
    Q_INVOKABLE void sendRtP(const QString& scanerData);

signals:
    void lockedChanged();
    bool scanerEventRtP(QString scanerData);
    bool scanerEventGoods(QString scanerData);

private:
    bool m_locked = false;
    QVariantList m_lockCalls;
};

} // namespace FormTest
