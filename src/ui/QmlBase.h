#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QString>
#include <QStringList>
#include <QVariant>

class QQmlContext;

// The QML engine wrapper: owns the program's one engine, loads forms by URL,
// publishes objects and values as root-context names and supplies the QML
// warning fragments that the log handler drops.
class QmlBase
{
public:
    QmlBase();
    ~QmlBase();

    QmlBase(const QmlBase&) = delete;
    QmlBase& operator=(const QmlBase&) = delete;

    // Loads a form ("qrc:/content/..."). Failures show nothing; the engine's
    // own warnings reach the log.
    void load(const QString& url);

    // The root object created by the last load, or null when it failed to
    // load. Lets the caller refuse to wait on a window that never appeared.
    QObject* lastLoadedObject() const { return m_lastLoaded; }

    void registerContext(const QString& name, QObject* object);
    void registerContext(const QString& name, const QVariant& value);
    void registerContext(const QString& name, QAbstractListModel* model);

    static QStringList getDebugMessagesFilter();

    // A pause that keeps the GUI alive.
    void delay(qint64 msecs);

    QQmlApplicationEngine* engine() { return &m_engine; }
    QQmlContext* rootContext() const { return m_rootContext; }

private:
    QQmlApplicationEngine m_engine;
    QQmlContext* m_rootContext = nullptr;
    QPointer<QObject> m_lastLoaded;
};
