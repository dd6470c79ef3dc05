#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace TestSupport {

// Folder of the build's programs (build/bin), taken from ORVEL_BIN_DIR or,
// failing that, the folder of the running test.
QString binDir();

// The project's source folder (ORVEL_SOURCE_DIR), for fixtures and samples.
QString sourceDir();

// The test's private home (ORVEL_TEST_HOME): holds the XDG folders that CTest
// points the test at. resetHome() wipes and recreates it, so nothing depends on
// an earlier run's leftovers.
QString testHome();
void resetHome();

// The machine-wide data folder the program sees (first entry of XDG_DATA_DIRS),
// created on demand.
QString machineDataDir();

// Writes bytes to a file, creating its folder; returns false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// The one place that stretches time-outs on a slow machine: ms times the
// factor in ORVEL_TEST_TIMEOUT_SCALE (a positive number, 1 when unset or not
// valid). Every wait of the test support goes through it; tests use it for
// their own QTRY_*_WITH_TIMEOUT and signal-spy waits on peers.
double timeoutScale();
int timeoutMs(int ms);

// The test's own folder of canned data (ORVEL_TEST_DATA_DIR, the `data/`
// folder next to the test's sources) and a file in it; an absolute name is
// taken as it is.
QString dataDir();
QString dataFile(const QString& name);
// A JSON object read from dataFile(name); a missing or broken file is a
// fatal test error (the fixture itself is wrong), reported with its path.
QJsonObject dataJson(const QString& name);

// Journal entries: one JSON object per line, with the kind of entry in
// "Event" (emulators/common/Journal). An entry matches `fields` when it holds
// every key of `fields` with an equal value; a nested object in `fields`
// matches an object that holds its keys in the same way, so
// {"Request": {"Action": "find"}} finds every find request.
bool matchesFields(const QJsonObject& entry, const QJsonObject& fields);
// The objects of JSON lines (a journal's text); blank lines and lines that
// are not a JSON object are passed over.
QList<QJsonObject> parseJsonLines(const QByteArray& bytes);
// The entries of one kind (every kind for an empty one) matching `fields`.
QList<QJsonObject> filterEntries(const QList<QJsonObject>& entries, const QString& kind,
                                 const QJsonObject& fields = {});

// Makes the program that process starts next end with the test process: it
// is killed (SIGKILL) when the test dies, however it dies (a crash, its
// CTest time-out), so no stand-in is left running. Linux's parent-death
// signal, set in the child before the program starts; it follows the thread
// that starts the process, so start it from a thread that lives as long as
// the test (the main thread). Every process the test support starts has it.
void endWithTestProcess(QProcess& process);

// One run of a program from build/bin that exits by itself (a stand-in's
// command-line mode such as "--dump"); finished is false when it did not end
// within the (scaled) time-out, and it is then killed.
struct ToolRun
{
    bool finished = false;
    int exitCode = -1;
    QByteArray output; // standard output
    QByteArray errorOutput;
};
ToolRun runTool(const QString& program, const QStringList& args, int timeoutMs = 10000);

// The stand-in fixture: one emulator program from build/bin, started on a
// free loopback port ("--listen 127.0.0.1:0"), its port read from its line
// "listening on PORT". Stopped (killed if it does not end) on destruction.
//
// Options, set before start():
//   withJournal()   adds "--journal FILE" with a fresh file in the test's
//                   home; journal(), journalHas() and waitForJournal() read it.
//   withPty()       a serial stand-in: also waits for its line "pty PATH"
//                   (ptyPath()). Without it a "pty PATH" line among the
//                   announcements is still taken, just not awaited.
//   withoutListen() a stand-in without a network side: no "--listen" and no
//                   port line. withPty().withoutListen() is a serial stand-in
//                   that prints only "pty PATH".
// The announcement lines come first, in any order among themselves; any
// other line before them fails the start.
//
//   TestSupport::EmulatorProcess emu("dalvex-emulator", {"--seed", seed});
//   emu.withJournal();
//   QVERIFY2(emu.start(), qPrintable(emu.startError()));
//   ... emu.port() ...
//   QVERIFY(!emu.waitForJournal("request", {{"Request", QJsonObject{{"Action", "save"}}}}).isEmpty());
class EmulatorProcess
{
public:
    EmulatorProcess(const QString& program, const QStringList& extraArgs = {});
    ~EmulatorProcess();

    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    // The journal file's name in the test's home; empty: the program's name
    // with ".jsonl" (and a number from the second journal of that program on).
    EmulatorProcess& withJournal(const QString& fileName = QString());
    EmulatorProcess& withPty();
    EmulatorProcess& withoutListen();

    // Starts the program and waits (up to the scaled timeoutMs) for its
    // announcement lines. False when it did not start, exited or announced
    // something else; startError() says why.
    bool start(int timeoutMs = 10000);
    // Asks the program to end (SIGTERM), kills it when it does not.
    void stop();
    // Stops the program and starts it again with the same arguments on the
    // same port, as a service restarted in place: its clients keep their
    // address, and its journal goes on after the entries of the run before.
    bool restart(int timeoutMs = 10000);
    bool isRunning() const;

    quint16 port() const { return m_port; }
    QString url(const QString& scheme = QStringLiteral("http")) const;
    // The pseudo-terminal of a serial stand-in (withPty), once started.
    QString ptyPath() const { return m_ptyPath; }
    // Everything the program printed on standard error so far (for diagnostics).
    QByteArray errorOutput();
    // Why start() failed, with the program's standard error; empty after a
    // successful start.
    QString startError() const { return m_startError; }
    QProcess& process() { return m_process; }

    // The journal file (withJournal), empty without one.
    QString journalPath() const { return m_journalPath; }
    // The entries written since the start (or since the last forgetJournal()),
    // of one kind (every kind when empty) and matching `fields` (see
    // matchesFields).
    QList<QJsonObject> journal(const QString& kind = QString(), const QJsonObject& fields = {}) const;
    // The same with a test of one's own.
    QList<QJsonObject> journalWhere(const QString& kind, const std::function<bool(const QJsonObject&)>& test) const;
    bool journalHas(const QString& kind, const QJsonObject& fields = {}) const
    {
        return !journal(kind, fields).isEmpty();
    }
    // Waits (up to the scaled timeoutMs, processing events) until a matching
    // entry is in the journal and returns the first one; an empty object
    // when none came.
    QJsonObject waitForJournal(const QString& kind, const QJsonObject& fields = {}, int timeoutMs = 5000) const;
    QJsonObject waitForJournalWhere(const QString& kind, const std::function<bool(const QJsonObject&)>& test,
                                    int timeoutMs = 5000) const;
    // Later journal reads skip every entry written so far (a test case's own
    // exchange, apart from the ones before it).
    void forgetJournal();

    // A stand-in steered through its standard input (the serial scanner
    // stand-in): writes `line` and a newline; false when it is not running
    // or the write failed.
    bool writeLine(const QByteArray& line);
    // The next line the program prints on standard output after its
    // announcements, without the newline; a null QByteArray when none came
    // within the (scaled) time-out. The event loop runs meanwhile (so the
    // code under test reads what the stand-in sends it) and whileWaiting,
    // when given, runs between looks every few milliseconds.
    QByteArray readLine(int timeoutMs = 10000, const std::function<void()>& whileWaiting = {});
    // One command as a JSON line on standard input, and the JSON object the
    // program answers with on its next line of output; an empty object when
    // no answer (or no JSON object) came.
    QJsonObject command(const QJsonObject& command, const std::function<void()>& whileWaiting = {},
                        int timeoutMs = 10000);

private:
    QString m_program;
    QStringList m_args;
    QProcess m_process;
    quint16 m_port = 0;
    QByteArray m_stderr;
    QString m_startError;
    QString m_ptyPath;
    bool m_listen = true;
    bool m_pty = false;
    bool m_journal = false;
    // Set by restart() for the next start: the port and the journal stay.
    bool m_restarting = false;
    QString m_journalName;
    QString m_journalPath;
    qint64 m_journalOffset = 0;
};

} // namespace TestSupport
