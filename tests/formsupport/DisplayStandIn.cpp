/*
 * Appends one text entry for each call to a single list, so a test can check both order and splash
 * text.
 */
#include "DisplayStandIn.h"

namespace FormTest {

DisplayStandIn::DisplayStandIn(QObject* parent) : QObject(parent) {}

void DisplayStandIn::showLock()
{
    m_calls.append(QStringLiteral("showLock"));
}

void DisplayStandIn::showSplash(const QString& text)
{
    m_calls.append(QStringLiteral("showSplash:") + text);
}

} // namespace FormTest
