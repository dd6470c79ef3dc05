#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "TestSupport.h"

// One call a fake received: the operation's name and its arguments.
struct FakeCall
{
    QString name;
    QVariantList args;
};

// The calls a fake received, in order. Every fake of this library keeps one,
// so a model test compares what the model asked for:
//   QCOMPARE(display.callNames(), (QStringList{"showSplash", "showTotal"}));
class FakeCallLog
{
public:
    QList<FakeCall> calls;

    QStringList callNames() const;
    int callCount(const QString& name) const;
    // The arguments of the last call of that name (empty when none came).
    QVariantList lastArgs(const QString& name) const;
    void clearCalls() { calls.clear(); }

protected:
    void record(const QString& name, const QVariantList& args = {}) { calls.append({name, args}); }
};

// A canned reply: a JSON object read from the test's data/ folder
// (TestSupport::dataFile), or given inline. A missing or broken file stops
// the test with its path.
//   storage.seed(TestReply("shop.json"));
//   fiscal.setReplies(TestReply("fiscal.json"));
class TestReply
{
public:
    explicit TestReply(const QString& fileName) : m_object(TestSupport::dataJson(fileName)) {}
    static TestReply fromJson(const QJsonObject& object)
    {
        TestReply r;
        r.m_object = object;
        return r;
    }

    const QJsonObject& object() const { return m_object; }
    operator QJsonObject() const { return m_object; }
    QJsonValue value(const QString& key) const { return m_object.value(key); }

private:
    TestReply() = default;
    QJsonObject m_object;
};
