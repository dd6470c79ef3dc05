/*
 * Answers a test's questions about the recorded calls by going through the list in order, or from
 * its end when the latest call is wanted.
 */
#include "FakeCalls.h"

QStringList FakeCallLog::callNames() const
{
    QStringList names;
    for (const FakeCall& c : calls)
        names.append(c.name);
    return names;
}

int FakeCallLog::callCount(const QString& name) const
{
    int n = 0;
    for (const FakeCall& c : calls)
        n += c.name == name ? 1 : 0;
    return n;
}

QVariantList FakeCallLog::lastArgs(const QString& name) const
{
    for (auto it = calls.crbegin(); it != calls.crend(); ++it) {
        if (it->name == name)
            return it->args;
    }
    return {};
}
