#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace FormTest {

// A stand-in for the pole display module as the forms see it ("plgDisplay"):
// it records the calls the forms make, as "showLock" and "showSplash:TEXT".
class DisplayStandIn : public QObject
{
    Q_OBJECT

public:
    explicit DisplayStandIn(QObject* parent = nullptr);

    Q_INVOKABLE void showLock();
    Q_INVOKABLE void showSplash(const QString& text);

    // For the tests: the calls so far, in order.
    Q_INVOKABLE QStringList calls() const { return m_calls; }
    Q_INVOKABLE void clearCalls() { m_calls.clear(); }

private:
    QStringList m_calls;
};

} // namespace FormTest
