/*
 * Writes what its two slots receive to the debug log and passes nothing on, so the scan's other
 * receivers are unaffected by it.
 */
#include "RouterConnector.h"

#include <QDebug>

RouterConnector::RouterConnector(QObject* context, QObject* parent) : QObject(parent), m_context(context) {}

RouterConnector::~RouterConnector() = default;

void RouterConnector::scanerEvent(QString scanerData)
{
    qDebug().noquote() << QStringLiteral("%% Scanner Event received to debug slot: ") + scanerData;
}

void RouterConnector::slotTest()
{
    qDebug().noquote() << QStringLiteral("%% slotTest received debug signal");
}
