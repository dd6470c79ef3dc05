#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace TestSupport {

// A stand-in shared library that the module under test loads in-process (the
// bank terminal's and the QR payment's): it reads how to answer from a
// control file and writes a JSON-lines journal of what crossed into it, both
// named by environment variables, PREFIX_CONTROL and PREFIX_JOURNAL.
//
// Constructing it points both variables at fresh files in the test's home
// (so build it after TestSupport::resetHome()); the library reads them each
// time it is loaded.
//
//   TestSupport::LibraryStandIn zarn("ZARNLIB_EMULATOR", "zarnlib");
//   QVERIFY(zarn.setControl({{"ResultCode", 0}}));
//   zarn.forgetJournal();
//   ... module->sale(3) ...
//   QCOMPARE(zarn.journal("execute").size(), 1);
class LibraryStandIn
{
public:
    // envPrefix: "EBRIDGE_EMULATOR"; fileBase: the files' names in the
    // test's home ("ebridge": ebridge.jsonl and ebridge-control.json).
    LibraryStandIn(const QByteArray& envPrefix, const QString& fileBase);

    QString journalPath() const { return m_journalPath; }
    QString controlPath() const { return m_controlPath; }

    // Writes the control file (an empty object: the library's defaults).
    bool setControl(const QJsonObject& control) const;
    // The journal entries of one "Event" (every one when empty), matching
    // `fields` (see TestSupport::matchesFields), written since construction
    // or the last forgetJournal(), in order.
    QList<QJsonObject> journal(const QString& event = QString(), const QJsonObject& fields = {}) const;
    // Later journal reads skip every entry written so far.
    void forgetJournal();

private:
    QString m_journalPath;
    QString m_controlPath;
    int m_journalMark = 0;
};

} // namespace TestSupport
