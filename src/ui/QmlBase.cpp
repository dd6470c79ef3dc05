/*
 * Keeps one QML engine running and hands it forms, names and values. The constructor registers the
 * steady list type, so it is known before the first load() of a form that imports it.
 * registerContext() writes into the engine's root context, which load() uses for the objects it
 * creates; load() then records the root object for the caller to test.
 */
#include "QmlBase.h"

#include "EventWait.h"
#include "SteadyListModel.h"
#include "orveldebug.h"

#include <limits>

#include <QQmlContext>
#include <QUrl>

namespace {

const QString kTag = QStringLiteral("QmlBase");

// QML warnings that carry no information for the shop and would flood the
// logs; every message containing one of these fragments is dropped.
const QStringList qmlDebugMessagesFilter = {
    QStringLiteral("Detected anchors on an item that is managed by a layout"),
    QStringLiteral("Property 'open' of object"),
    QStringLiteral("Could not attach Keys property"),
    QStringLiteral("Cannot read property 'width' of null"),
    QStringLiteral("Cannot read property 'left' of null"),
    QStringLiteral("Cannot read property 'right' of null"),
    QStringLiteral("Cannot anchor to an item that isn't a parent or sibling"),
    QStringLiteral("root is not defined"),
    QStringLiteral("geometry="),
    QStringLiteral(") already taken"),
};

} // namespace

QmlBase::QmlBase() : m_engine(nullptr)
{
    m_rootContext = m_engine.rootContext();
    SteadyListModel::registerQmlType();
    logDebug(kTag, nullptr, QStringLiteral("QmlBase constructed."));
}

QmlBase::~QmlBase() = default;

void QmlBase::load(const QString& url)
{
    const QUrl target(url);
    QObject* created = nullptr;
    bool reported = false;
    // The engine's load() returns nothing, so the result is taken from objectCreated, whose object
    // is null on failure. The lambda holds references to locals and must be disconnected before
    // they go out of scope.
    const QMetaObject::Connection conn =
        QObject::connect(&m_engine, &QQmlApplicationEngine::objectCreated, [&](QObject* object, const QUrl& objectUrl) {
            if (objectUrl == target && !reported) {
                created = object;
                reported = true;
            }
        });
    m_engine.load(target);
    QObject::disconnect(conn);
    m_lastLoaded = created;
    logDebug(kTag, nullptr, QStringLiteral("load complete."));
}

void QmlBase::registerContext(const QString& name, QObject* object)
{
    m_rootContext->setContextProperty(name, object);
    logDebug(kTag, nullptr, QStringLiteral("registerContext %1").arg(name));
}

void QmlBase::registerContext(const QString& name, const QVariant& value)
{
    m_rootContext->setContextProperty(name, value);
    logDebug(kTag, nullptr, QStringLiteral("registerContext %1").arg(name));
}

void QmlBase::registerContext(const QString& name, QAbstractListModel* model)
{
    // The cast selects the QObject overload; without it this function would call itself endlessly.
    registerContext(name, static_cast<QObject*>(model));
}

QStringList QmlBase::getDebugMessagesFilter()
{
    return qmlDebugMessagesFilter;
}

// Zero or less returns at once. Longer pauses are capped at the int maximum: 3,000,000,000 ms
// becomes 2,147,483,647 instead of overflowing.
void QmlBase::delay(qint64 msecs)
{
    // Sleeps in a local event loop instead of spinning on processEvents.
    if (msecs > 0)
        pauseWithEvents(int(qMin<qint64>(msecs, std::numeric_limits<int>::max())));
}
