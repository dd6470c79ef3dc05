#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTest>

#include <cmath>
#include <limits>
#include <utility>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace TestSupport {

QString binDir()
{
    const QString env = qEnvironmentVariable("ORVEL_BIN_DIR");
    if (!env.isEmpty())
        return env;
    return QCoreApplication::applicationDirPath();
}

QString sourceDir()
{
    return qEnvironmentVariable("ORVEL_SOURCE_DIR");
}

QString testHome()
{
    QString home = qEnvironmentVariable("ORVEL_TEST_HOME");
    if (home.isEmpty())
        home = QDir::tempPath() + QStringLiteral("/orvel-test-home");
    return home;
}

void resetHome()
{
    // The wipe comes first, since the data folder may lie inside the home. One that XDG_DATA_DIRS
    // places elsewhere is created but not emptied.
    QDir(testHome()).removeRecursively();
    QDir().mkpath(testHome());
    QDir().mkpath(machineDataDir());
}

QString machineDataDir()
{
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    // Empty parts are skipped, so ":/a:/b" gives "/a"; value(0) gives an empty string when no part
    // is left.
    QString first = dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts).value(0);
    if (first.isEmpty())
        first = testHome() + QStringLiteral("/data");
    QDir().mkpath(first);
    return first;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as a failure too.
    return f.write(bytes) == bytes.size();
}

// A file that cannot be opened and an empty file both give an empty array.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

double timeoutScale()
{
    // Read once per test process: changing the variable after the first call has no effect.
    static const double scale = [] {
        bool ok = false;
        const double v = qEnvironmentVariable("ORVEL_TEST_TIMEOUT_SCALE").toDouble(&ok);
        return ok && std::isfinite(v) && v > 0 ? v : 1.0;
    }();
    return scale;
}

int timeoutMs(int ms)
{
    // Rounded up, so a small wait does not shrink to 0: 3 ms at a scale of 0.5 gives 2. The limit
    // is checked before the cast, because converting a double beyond the range of int is
    // undefined.
    const double scaled = std::ceil(ms * timeoutScale());
    return scaled >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(scaled);
}

QString dataDir()
{
    return qEnvironmentVariable("ORVEL_TEST_DATA_DIR");
}

QString dataFile(const QString& name)
{
    if (QFileInfo(name).isAbsolute())
        return name;
    return dataDir() + QLatin1Char('/') + name;
}

QJsonObject dataJson(const QString& name)
{
    const QString path = dataFile(name);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("test data %s cannot be read: %s", qPrintable(path), qPrintable(f.errorString()));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    // Valid JSON of another type, such as an array, is refused here as well.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("test data %s is not a JSON object: %s", qPrintable(path), qPrintable(error.errorString()));
    return doc.object();
}

// Walks the wanted fields only, so extra keys in the entry do not matter and empty fields match
// every entry. A missing key reads as undefined, which equals no JSON value; arrays must be equal
// as a whole.
bool matchesFields(const QJsonObject& entry, const QJsonObject& fields)
{
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const QJsonValue have = entry.value(it.key());
        if (it.value().isObject()) {
            if (!have.isObject() || !matchesFields(have.toObject(), it.value().toObject()))
                return false;
        } else if (have != it.value()) {
            return false;
        }
    }
    return true;
}

QList<QJsonObject> parseJsonLines(const QByteArray& bytes)
{
    QList<QJsonObject> entries;
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (doc.isObject())
            entries.append(doc.object());
    }
    return entries;
}

QList<QJsonObject> filterEntries(const QList<QJsonObject>& entries, const QString& kind, const QJsonObject& fields)
{
    QList<QJsonObject> out;
    for (const QJsonObject& e : entries) {
        if ((kind.isEmpty() || e.value(QLatin1String("Event")).toString() == kind) && matchesFields(e, fields))
            out.append(e);
    }
    return out;
}

void endWithTestProcess(QProcess& process)
{
    const pid_t testProcess = ::getpid();
    process.setChildProcessModifier([testProcess] {
        // In the child, between fork and exec: only async-signal-safe calls.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The test died before the signal was asked for: end now.
        if (::getppid() != testProcess)
            ::_exit(127);
    });
}

ToolRun runTool(const QString& program, const QStringList& args, int timeout)
{
    ToolRun run;
    QProcess p;
    endWithTestProcess(p);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QFileInfo(program).isAbsolute() ? program : binDir() + QLatin1Char('/') + program, args);
    run.finished = p.waitForFinished(timeoutMs(timeout)) && p.exitStatus() == QProcess::NormalExit;
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(timeoutMs(3000));
    }
    run.exitCode = run.finished ? p.exitCode() : -1;
    run.output = p.readAllStandardOutput();
    run.errorOutput = p.readAllStandardError();
    return run;
}

// ---------------------------------------------------------------------------
// EmulatorProcess

namespace {

// Journals of one program started in this test, to give the second one
// another file.
QHash<QString, int>& journalCounts()
{
    // Shared by all fixtures of the test process and keyed by file name without folder, so
    // programs of the same name in two folders still get different journals.
    static QHash<QString, int> counts;
    return counts;
}

// The trailing space belongs to the prefix: cutting its 13 characters off "listening on 40123"
// leaves "40123" for the number conversion.
const QByteArray kListening("listening on ");
const QByteArray kPty("pty ");

} // namespace

EmulatorProcess::EmulatorProcess(const QString& program, const QStringList& extraArgs)
    : m_program(program), m_args(extraArgs)
{}

EmulatorProcess::~EmulatorProcess()
{
    stop();
}

EmulatorProcess& EmulatorProcess::withJournal(const QString& fileName)
{
    // Only noted here; start() turns the name into a path, once, and keeps that path for later
    // starts.
    m_journal = true;
    m_journalName = fileName;
    return *this;
}

EmulatorProcess& EmulatorProcess::withPty()
{
    m_pty = true;
    return *this;
}

EmulatorProcess& EmulatorProcess::withoutListen()
{
    m_listen = false;
    return *this;
}

bool EmulatorProcess::start(int timeout)
{
    m_startError.clear();
    const bool restarting = std::exchange(m_restarting, false);
    const quint16 listenPort = restarting ? m_port : 0;
    m_port = 0;
    m_ptyPath.clear();
    QString path = m_program;
    if (!QFileInfo(path).isAbsolute())
        path = binDir() + QLatin1Char('/') + m_program;
    QStringList args;
    if (m_listen)
        args << QStringLiteral("--listen") << QStringLiteral("127.0.0.1:%1").arg(listenPort);
    if (m_journal && restarting) {
        args << QStringLiteral("--journal") << m_journalPath;
    } else if (m_journal) {
        if (m_journalPath.isEmpty()) {
            QString name = m_journalName;
            if (name.isEmpty()) {
                const QString base = QFileInfo(m_program).fileName();
                const int n = ++journalCounts()[base];
                name = n == 1 ? base + QStringLiteral(".jsonl") : QStringLiteral("%1-%2.jsonl").arg(base).arg(n);
            }
            m_journalPath = testHome() + QLatin1Char('/') + name;
        }
        // A journal of this run only, even when the home was not reset.
        QDir().mkpath(QFileInfo(m_journalPath).absolutePath());
        QFile::remove(m_journalPath);
        m_journalOffset = 0;
        args << QStringLiteral("--journal") << m_journalPath;
    }
    args += m_args;
    m_process.setProgram(path);
    m_process.setArguments(args);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    endWithTestProcess(m_process);
    m_process.start();

    const int limit = timeoutMs(timeout);
    auto fail = [&](const QString& why) {
        m_stderr += m_process.readAllStandardError();
        m_startError = QStringLiteral("%1: %2 %3").arg(m_program, why, QString::fromLocal8Bit(m_stderr));
        qWarning("%s", qPrintable(m_startError));
        stop();
        return false;
    };
    if (!m_process.waitForStarted(limit))
        return fail(QStringLiteral("did not start (%1)").arg(m_process.errorString()));

    bool wantPort = m_listen;
    bool wantPty = m_pty;
    QDeadlineTimer deadline(limit);
    while (wantPort || wantPty) {
        if (!m_process.canReadLine()) {
            if (m_process.state() != QProcess::Running)
                return fail(QStringLiteral("exited before announcing itself"));
            if (deadline.hasExpired())
                return fail(QStringLiteral("did not announce itself within %1 ms").arg(limit));
            m_process.waitForReadyRead(int(qBound(qint64(1), deadline.remainingTime(), qint64(limit))));
            continue;
        }
        const QByteArray line = m_process.readLine().trimmed();
        if (wantPort && line.startsWith(kListening)) {
            bool ok = false;
            m_port = line.mid(kListening.size()).toUShort(&ok);
            if (!ok || m_port == 0)
                return fail(QStringLiteral("reported no valid port: '%1'").arg(QString::fromUtf8(line)));
            wantPort = false;
        } else if (m_ptyPath.isEmpty() && line.startsWith(kPty) && line.size() > kPty.size()) {
            // A serial stand-in names its pseudo-terminal, awaited or not.
            m_ptyPath = QString::fromLocal8Bit(line.mid(kPty.size()));
            wantPty = false;
        } else {
            return fail(QStringLiteral("announced '%1' instead of its %2")
                            .arg(QString::fromUtf8(line), wantPort ? QStringLiteral("port") : QStringLiteral("pty")));
        }
    }
    m_stderr += m_process.readAllStandardError();
    return true;
}

void EmulatorProcess::stop()
{
    // Does nothing for a program that has ended or never started, so a failed start() and the
    // destructor may both call it.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(timeoutMs(3000))) {
            m_process.kill();
            m_process.waitForFinished(timeoutMs(3000));
        }
    }
}

bool EmulatorProcess::restart(int timeout)
{
    stop();
    m_restarting = true;
    return start(timeout);
}

bool EmulatorProcess::isRunning() const
{
    // A process that is still starting does not count as running.
    return m_process.state() == QProcess::Running;
}

QString EmulatorProcess::url(const QString& scheme) const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(m_port);
}

QByteArray EmulatorProcess::errorOutput()
{
    // Reading empties the QProcess buffer, so the text is gathered in m_stderr and repeated calls
    // return all of it.
    m_stderr += m_process.readAllStandardError();
    return m_stderr;
}

namespace {

// The complete lines of a journal from a byte offset on; a line still being
// written (no newline yet) is left for the next read.
QList<QJsonObject> readEntries(const QString& path, qint64 offset, qint64* end = nullptr)
{
    // Set before anything can fail, so a missing file or one without a complete line leaves the
    // caller's offset where it was.
    if (end)
        *end = offset;
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return {};
    const QByteArray bytes = f.readAll();
    const qsizetype last = bytes.lastIndexOf('\n');
    if (last < 0)
        return {};
    // One past the last newline: for the bytes {"a":1}, a newline and {"b" read from offset 0, the
    // newline is at 7, so the end is 8 and the next read starts at the unfinished line.
    if (end)
        *end = offset + last + 1;
    return parseJsonLines(bytes.left(last));
}

} // namespace

QList<QJsonObject> EmulatorProcess::journal(const QString& kind, const QJsonObject& fields) const
{
    // Does not move the offset, so repeated calls return the same entries again until
    // forgetJournal().
    return filterEntries(readEntries(m_journalPath, m_journalOffset), kind, fields);
}

QList<QJsonObject> EmulatorProcess::journalWhere(const QString& kind,
                                                 const std::function<bool(const QJsonObject&)>& test) const
{
    QList<QJsonObject> out;
    for (const QJsonObject& e : journal(kind))
        if (test(e))
            out.append(e);
    return out;
}

QJsonObject EmulatorProcess::waitForJournal(const QString& kind, const QJsonObject& fields, int timeout) const
{
    return waitForJournalWhere(
        kind, [&fields](const QJsonObject& e) { return matchesFields(e, fields); }, timeout);
}

QJsonObject EmulatorProcess::waitForJournalWhere(const QString& kind,
                                                 const std::function<bool(const QJsonObject&)>& test, int timeout) const
{
    QJsonObject found;
    (void)QTest::qWaitFor(
        [&] {
            // Looks at all entries since the offset, so one written before the wait began ends it
            // at once. Call forgetJournal() before the action when only a new entry should count.
            const QList<QJsonObject> hits = journalWhere(kind, test);
            if (hits.isEmpty())
                return false;
            found = hits.first();
            return true;
        },
        timeoutMs(timeout));
    return found;
}

void EmulatorProcess::forgetJournal()
{
    qint64 end = m_journalOffset;
    // Called only for the end offset; a line still being written is not skipped and shows up in
    // later reads.
    readEntries(m_journalPath, m_journalOffset, &end);
    m_journalOffset = end;
}

bool EmulatorProcess::writeLine(const QByteArray& line)
{
    if (!isRunning())
        return false;
    const QByteArray bytes = line + '\n';
    // True means that QProcess accepted the bytes, not that the program has read them.
    return m_process.write(bytes) == bytes.size();
}

QByteArray EmulatorProcess::readLine(int timeout, const std::function<void()>& whileWaiting)
{
    QDeadlineTimer deadline(timeoutMs(timeout));
    while (!m_process.canReadLine() && !deadline.hasExpired() && isRunning()) {
        QTest::qWait(5);
        if (whileWaiting)
            whileWaiting();
    }
    // Asks for a line again instead of looking at the deadline, since one may have arrived just as
    // the time ran out or the program ended.
    if (!m_process.canReadLine())
        return {};
    QByteArray line = m_process.readLine();
    line.chop(line.endsWith('\n') ? 1 : 0);
    return line;
}

QJsonObject EmulatorProcess::command(const QJsonObject& command, const std::function<void()>& whileWaiting, int timeout)
{
    // The compact form has no line breaks, which keeps the command on one line. The next unread
    // line is taken as its answer, so read any earlier output first.
    if (!writeLine(QJsonDocument(command).toJson(QJsonDocument::Compact)))
        return {};
    return QJsonDocument::fromJson(readLine(timeout, whileWaiting)).object();
}

} // namespace TestSupport
