#pragma once

// One pole display stand-in for a test: poledisplay-emulator on a
// pseudo-terminal behind a link in the test's home, and its control client.

#include <QStringList>

#include <memory>

#include "DisplayEscPos.h"
#include "SerialEmulatorClients.h"
#include "TestSupport.h"

class DisplayStandIn
{
public:
    // name tells the links of several stand-ins apart.
    bool start(const QString& name = QStringLiteral("display"), const QStringList& args = {})
    {
        m_link = TestSupport::testHome() + QStringLiteral("/tty-") + name;
        m_process = std::make_unique<TestSupport::EmulatorProcess>(
            QStringLiteral("poledisplay-emulator"), QStringList{QStringLiteral("--link"), m_link} + args);
        m_process->withJournal(name + QStringLiteral(".jsonl")).withPty();
        if (!m_process->start())
            return false;
        m_control = std::make_unique<PoleDisplayControl>(m_process->port());
        return m_process->ptyPath() == m_link;
    }
    void stop()
    {
        m_control.reset();
        m_process.reset();
    }

    QString port() const { return m_link; }
    const PoleDisplayControl& control() const { return *m_control; }
    TestSupport::EmulatorProcess& process() { return *m_process; }

    // A section for the driver on this display (default widths unless the
    // extra keys say otherwise).
    QJsonObject section(const QJsonObject& extra = {}) const
    {
        QJsonObject s{{"Port", m_link}, {"Baudrate", 9600}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            s.insert(it.key(), it.value());
        return s;
    }

private:
    std::unique_ptr<TestSupport::EmulatorProcess> m_process;
    std::unique_ptr<PoleDisplayControl> m_control;
    QString m_link;
};
