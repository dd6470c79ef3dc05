#include "UpdaterRig.h"

#include "EmulatorClients.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>

using TestSupport::EmulatorProcess;

namespace {

// Shared by the rig's own server and the one in installerBytes(), so both offer the same file
// under the same version; just the journal differs.
QStringList serverArgs(const QString& journal)
{
    return {"--installer", TestSupport::binDir() + QStringLiteral("/orvel-installer-emulator"),
            "--version",   QString::fromLatin1(UpdaterRig::kServerVersion),
            "--filename",  QString::fromLatin1(UpdaterRig::kInstaller),
            "--base",      "/updates/",
            "--journal",   journal};
}

} // namespace

UpdaterRig::UpdaterRig()
{
    TestSupport::resetHome();
    home = TestSupport::testHome();
    updaterDir = home + QStringLiteral("/updater");
    appDir = home + QStringLiteral("/app");
    QDir().mkpath(updaterDir);
    // QFile::copy() does not overwrite, so this relies on the home having just been wiped.
    QFile::copy(TestSupport::binDir() + QStringLiteral("/OrvelUpdater"), updaterDir + QStringLiteral("/OrvelUpdater"));
    // Gives every rig a control file from the start. It uses home and appDir, so it has to come
    // after they are set.
    setTools(QStringLiteral("ok"), QStringLiteral("ok"));
}

QString UpdaterRig::storagePath(const QString& name) const
{
    return updaterDir + QStringLiteral("/Storage/") + name;
}

QString UpdaterRig::logPath() const
{
    return updaterDir + QStringLiteral("/logs/orvelupdater.log");
}

// The extra arguments follow the standard ones. A second call builds the new server object first
// and then drops the old one, so pointers from server() go stale.
bool UpdaterRig::startServer(const QStringList& extraArgs)
{
    m_server = std::make_unique<EmulatorProcess>(QStringLiteral("updateserver-emulator"),
                                                 serverArgs(home + QStringLiteral("/server.journal")) + extraArgs);
    return m_server->start();
}

// Needs a server object, so startServer() must have been called. The result ends in a slash, ready
// for a file name.
QString UpdaterRig::serverAddr() const
{
    return m_server->url() + QStringLiteral("/updates/");
}

// Blocks until the server has answered: the request runs asynchronously, and the local event loop
// drives it until finished() arrives. Like serverAddr(), it needs startServer() first. An HTTP
// error status counts as failure too.
bool UpdaterRig::setServer(const QJsonObject& changes) const
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(m_server->url() + QStringLiteral("/_control")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = manager.post(request, QJsonDocument(changes).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const bool ok = reply->error() == QNetworkReply::NoError;
    delete reply;
    return ok;
}

QByteArray UpdaterRig::installerBytes()
{
    // A failed fetch leaves this empty, so the next call tries again; once filled, no further
    // server is started.
    static QByteArray bytes;
    if (!bytes.isEmpty())
        return bytes;
    // The journal goes to the temp folder, not the home, so it cannot mix with a rig's files. The
    // process id in its name keeps test programs running at the same time apart.
    EmulatorProcess server(
        QStringLiteral("updateserver-emulator"),
        serverArgs(QDir::tempPath() + QStringLiteral("/orvel-rig-%1.journal").arg(QCoreApplication::applicationPid())));
    if (!server.start())
        return {};
    QNetworkAccessManager manager;
    QNetworkReply* reply =
        manager.get(QNetworkRequest(QUrl(server.url() + QStringLiteral("/updates/") + QLatin1String(kInstaller))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (reply->error() == QNetworkReply::NoError)
        bytes = reply->readAll();
    delete reply;
    QFile::remove(QDir::tempPath() + QStringLiteral("/orvel-rig-%1.journal").arg(QCoreApplication::applicationPid()));
    return bytes;
}

void UpdaterRig::installApp(const QString& version)
{
    QDir().mkpath(appDir);
    TestSupport::writeFile(appDir + QStringLiteral("/version.txt"), version.toUtf8() + "\n");
    const QString tool = appDir + QStringLiteral("/maintenancetool.exe");
    // QFile::copy() refuses an existing target, so the old tool goes first and installApp() can be
    // called again for another version.
    QFile::remove(tool);
    QFile::copy(TestSupport::binDir() + QStringLiteral("/maintenancetool.exe"), tool);
}

QString UpdaterRig::installedVersion() const
{
    // Trimming takes off the newline that installApp() writes after the version.
    return QString::fromUtf8(TestSupport::readFile(appDir + QStringLiteral("/version.txt"))).trimmed();
}

void UpdaterRig::setTools(const QString& maintenance, const QString& installer, const QJsonObject& extra)
{
    QJsonObject control{{"journal", home + QStringLiteral("/tools.journal")},
                        {"targetDir", appDir},
                        {"version", QString::fromLatin1(kServerVersion)},
                        {"maintenanceTool", TestSupport::binDir() + QStringLiteral("/maintenancetool.exe")},
                        {"maintenance", maintenance},
                        {"installer", installer},
                        // Mode "late": the folder goes a little after the
                        // tool's exit, well within the updater's wait.
                        {"lateMs", 300}};
    // Insert replaces a key that is already there, so extra can override any default: {"lateMs":
    // 1000} takes the place of 300. The object is built anew on each call, so earlier extras do
    // not carry over.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        control.insert(it.key(), it.value());
    TestSupport::writeFile(home + QStringLiteral("/tools.json"), QJsonDocument(control).toJson());
}

void UpdaterRig::writeConf(const QJsonObject& current, const QJsonObject& extra)
{
    // Without a server object a fixed loopback address is written. The address is read at this
    // moment, so a server started later needs another writeConf().
    QJsonObject conf{{"ApplicationName", "OrvelFront"},
                     {"ApplicationPath", QDir::toNativeSeparators(appDir)},
                     {"UpdateServerAddr", m_server ? serverAddr() : QStringLiteral("http://127.0.0.1:9/updates/")}};
    // An empty object leaves the key out altogether instead of writing "current": {}.
    if (!current.isEmpty())
        conf.insert(QStringLiteral("current"), current);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        conf.insert(it.key(), it.value());
    TestSupport::writeFile(updaterDir + QStringLiteral("/OrvelUpdater.conf"), QJsonDocument(conf).toJson());
}

// Reads the file afresh, so after a run it shows what the program left there. Text that is not a
// JSON object gives an empty object.
QJsonObject UpdaterRig::conf() const
{
    return QJsonDocument::fromJson(TestSupport::readFile(updaterDir + QStringLiteral("/OrvelUpdater.conf"))).object();
}

QProcessEnvironment UpdaterRig::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ORVEL_TEST_UPDATER_NO_PAUSE"), QStringLiteral("1"));
    env.insert(QStringLiteral("ORVEL_INSTALLERTOOLS_CONTROL"), home + QStringLiteral("/tools.json"));
    // These two may be set in the shell that runs the tests and would then steer every run. A test
    // that wants them passes them through run()'s extraEnv, which is applied later.
    env.remove(QStringLiteral("ORVEL_TEST_UPDATER_ANSWER"));
    env.remove(QStringLiteral("ORVEL_TEST_UPDATER_CANCEL_AT"));
    return env;
}

QProcessEnvironment UpdaterRig::answering(const QString& answer)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("ORVEL_TEST_UPDATER_ANSWER"), answer);
    return env;
}

UpdaterRig::Result UpdaterRig::run(const QStringList& args, const QProcessEnvironment& extraEnv, int timeoutMs) const
{
    Result result;
    QProcessEnvironment env = environment();
    // Can add or replace variables but not remove one.
    for (const QString& key : extraEnv.keys())
        env.insert(key, extraEnv.value(key));
    QProcess process;
    process.setProcessEnvironment(env);
    // Started from elsewhere: the program works in its own folder.
    process.setWorkingDirectory(home);
    QElapsedTimer timer;
    timer.start();
    process.start(updaterDir + QStringLiteral("/OrvelUpdater"), args);
    if (process.waitForStarted(TestSupport::timeoutMs(10000))) {
        // False here means the time ran out. The second wait after kill() lets the process really
        // end before QProcess is destroyed.
        if (!process.waitForFinished(TestSupport::timeoutMs(timeoutMs))) {
            process.kill();
            process.waitForFinished(TestSupport::timeoutMs(5000));
        } else if (process.exitStatus() == QProcess::NormalExit) {
            // Set just for a normal exit: after a crash the code has no meaning, so -1 stays, as
            // it does for a failed start or a time-out.
            result.exitCode = process.exitCode();
        }
    }
    result.ms = timer.elapsed();
    result.errorOutput = process.readAllStandardError();
    // This is the whole file, so lines still there from an earlier run are included.
    result.log = QString::fromUtf8(TestSupport::readFile(logPath()));
    return result;
}

QList<QJsonObject> UpdaterRig::toolEvents() const
{
    return readJsonLines(home + QStringLiteral("/tools.journal"));
}

QList<QJsonObject> UpdaterRig::serverEvents() const
{
    return readJsonLines(home + QStringLiteral("/server.journal"));
}

// Start events get the tool's name in front: Event "started" with Tool "installer" becomes
// "installer started". Other events keep their plain name.
QStringList UpdaterRig::toolEventNames() const
{
    QStringList names;
    for (const QJsonObject& e : toolEvents()) {
        const QString event = e.value("Event").toString();
        names.append(event == QLatin1String("started") ? e.value("Tool").toString() + QLatin1Char(' ') + event : event);
    }
    return names;
}

// All the conditions must hold in one reply entry. A missing "Complete" reads as false, so such a
// transfer is not counted.
int UpdaterRig::completeDownloads() const
{
    int n = 0;
    for (const QJsonObject& e : serverEvents()) {
        if (e.value("Event").toString() == QLatin1String("reply") &&
            e.value("Method").toString() == QLatin1String("GET") &&
            e.value("Path").toString() == QStringLiteral("/updates/") + QLatin1String(kInstaller) &&
            e.value("RequestContentType").toString() == QLatin1String("application/octet-stream") &&
            e.value("Complete").toBool())
            ++n;
    }
    return n;
}

// Counts by exclusion: each request entry whose path is not /updates/version adds one, whatever
// its method.
int UpdaterRig::fileRequests() const
{
    int n = 0;
    for (const QJsonObject& e : serverEvents()) {
        if (e.value("Event").toString() == QLatin1String("request") &&
            e.value("Path").toString() != QLatin1String("/updates/version"))
            ++n;
    }
    return n;
}

// An empty list gives true. On failure *missing gets the first text not found, so the pointer must
// be valid; on success it is left untouched.
bool containsInOrder(const QString& log, const QStringList& texts, QString* missing)
{
    qsizetype from = 0;
    for (const QString& text : texts) {
        const qsizetype at = log.indexOf(text, from);
        if (at < 0) {
            *missing = text;
            return false;
        }
        // The search goes on behind the match, so one occurrence cannot serve two texts. In "a b
        // a" the list a, a is found at 0 and 4, while b, b fails: after the b at 2 the search
        // starts at 3.
        from = at + text.size();
    }
    return true;
}
