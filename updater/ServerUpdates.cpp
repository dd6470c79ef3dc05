/*
 * Talks to the update server: checkVersion fetches the version text, lets UpdaterConfig parse it,
 * asks for the installer's size and prepares the storage folder; download then streams the
 * installer into the path LocalData gives. The calls look synchronous, but they wait in EventWait
 * with events running, so sltCancelledFromUI can arrive in the middle of a download. Each request
 * has a StallWatch, which ends it when the server falls silent. Failures return false, with the
 * reason in m_error.
 */
#include "ServerUpdates.h"

#include "EventWait.h"
#include "LocalData.h"
#include "UpdaterConfig.h"
#include "UpdaterIdentity.h"
#include "orveldebug.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace {

void info(const QString& text)
{
    logInfo(QString::fromLatin1(UpdaterLog::Server), nullptr, text);
}

void critical(const QString& text)
{
    logCritical(QString::fromLatin1(UpdaterLog::Server), nullptr, text);
}

struct ReplyDeleter
{
    // The reply is released through the event loop, since one of its signals may still be on the
    // call stack or queued.
    void operator()(QNetworkReply* reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// Aborts a reply on which nothing has happened for the time-out: no header,
// no byte of the body. Any sign of life restarts the clock, so a slow but
// moving transfer is never cut; a stalled one is.
class StallWatch
{
public:
    StallWatch(QNetworkReply* reply, int timeoutMs)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(timeoutMs);
        // The flag is set before abort(), which emits finished at once: the handler of that signal
        // in download() already asks timedOut() to choose its message.
        QObject::connect(&m_timer, &QTimer::timeout, reply, [this, reply] {
            m_timedOut = true;
            reply->abort();
        });
        // start() on a running timer begins the interval anew: with a limit of 30 s and the last
        // byte at 20 s, the abort moves to 50 s.
        const auto alive = [this] { m_timer.start(); };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_timer, alive);
        QObject::connect(reply, &QNetworkReply::readyRead, &m_timer, alive);
        QObject::connect(reply, &QNetworkReply::downloadProgress, &m_timer, alive);
        QObject::connect(reply, &QNetworkReply::finished, &m_timer, [this] { m_timer.stop(); });
        m_timer.start();
    }
    bool timedOut() const { return m_timedOut; }

private:
    QTimer m_timer;
    bool m_timedOut = false;
};

} // namespace

ServerUpdates::ServerUpdates(UpdaterConfig* config, LocalData* localData, QObject* parent)
    : QObject(parent), m_config(config), m_localData(localData), m_applicationName(config->ApplicationName),
      m_updateServerAddr(config->UpdateServerAddr)
{}

QUrl ServerUpdates::versionUrl() const
{
    // The name is appended with no separator, so the configured address must end in a slash for it
    // to become a path segment of its own.
    return QUrl(m_updateServerAddr + QStringLiteral("version"), QUrl::TolerantMode);
}

QUrl ServerUpdates::installerUrl() const
{
    return QUrl(m_updateServerAddr + m_config->serverFilename, QUrl::TolerantMode);
}

QString ServerUpdates::timeoutText() const
{
    return QStringLiteral("сервер не передал данных за %1 с")
        .arg(QString::number(m_config->transferTimeoutMs / 1000.0, 'g', 6));
}

// The order is fixed: requestVersion fills m_versionReply, the parser works on it, and the size
// request and prepareStorage both use the server's file name from the configuration. The first
// failure ends the chain, and prepareStorage, which deletes files, comes last so that an
// unreachable server costs nothing on disk.
bool ServerUpdates::checkVersion()
{
    m_error.clear();
    if (!requestVersion())
        return false;
    if (!m_config->parseServerVersion(m_versionReply)) {
        m_error = m_config->lastError;
        return false;
    }
    if (!requestContentSize())
        return false;
    if (!m_localData->prepareStorage()) {
        m_error = m_localData->error();
        return false;
    }
    return true;
}

bool ServerUpdates::requestVersion()
{
    const QString address = m_updateServerAddr + QStringLiteral("version");
    const QUrl url = versionUrl();
    if (!url.isValid()) {
        m_error = QStringLiteral("Неверный адрес информации о версии\n\n%1").arg(address);
        critical(m_error);
        return false;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
    ReplyPtr reply(manager.get(request));
    StallWatch watch(reply.get(), m_config->transferTimeoutMs);
    EventWait wait;
    wait.finishOn(reply.get(), &QNetworkReply::finished);
    // A reply that finished before the connection was made would not signal again, so its state is
    // checked once by hand.
    if (reply->isFinished())
        wait.finish();
    wait.wait();

    if (reply->error() != QNetworkReply::NoError) {
        m_error = QStringLiteral("Ошибка получения версии с сервера\n\n%1")
                      .arg(watch.timedOut() ? timeoutText() : reply->errorString());
        critical(m_error);
        return false;
    }
    m_versionReply = QString::fromUtf8(reply->readAll());
    return true;
}

bool ServerUpdates::requestContentSize()
{
    const QString address = m_updateServerAddr + m_config->serverFilename;
    const QUrl url = installerUrl();
    if (!url.isValid()) {
        m_error = QStringLiteral("Неверный адрес инсталятора сервера\n\n%1").arg(address);
        critical(m_error);
        return false;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, true);
    ReplyPtr reply(manager.get(request));
    StallWatch watch(reply.get(), m_config->transferTimeoutMs);

    // Only the headers are wanted: once a successful reply's headers are in,
    // the transfer is aborted, so the installer is not downloaded twice.
    bool headersTaken = false;
    QVariant contentLength;
    QNetworkReply* raw = reply.get();
    connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, &headersTaken, &contentLength] {
        const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (headersTaken || status < 200 || status > 299)
            return;
        // Set before abort(), because the abort makes the reply end with an error; after the wait
        // this flag tells the wanted abort from a real failure.
        headersTaken = true;
        contentLength = raw->header(QNetworkRequest::ContentLengthHeader);
        raw->abort();
    });
    EventWait wait;
    wait.finishOn(raw, &QNetworkReply::finished);
    if (raw->isFinished())
        wait.finish();
    wait.wait();
    // The handler holds references to local variables and the reply is deleted only later, so it
    // is cut off before they go out of scope.
    raw->disconnect();

    if (!headersTaken) {
        if (raw->error() != QNetworkReply::NoError) {
            m_error = QStringLiteral("Ошибка получения объема инсталятора с сервера\n\n%1")
                          .arg(watch.timedOut() ? timeoutText() : raw->errorString());
            critical(m_error);
            return false;
        }
        contentLength = raw->header(QNetworkRequest::ContentLengthHeader);
    }
    // A server need not announce a length, for instance with a chunked transfer; that counts as a
    // failure here.
    if (!contentLength.isValid()) {
        m_error = QStringLiteral("Сервер не содержит информации об объеме инсталятора\n%1").arg(address);
        critical(m_error);
        return false;
    }
    m_serverContentLength = contentLength.toLongLong();
    info(QStringLiteral("Server content size is [%1]").arg(m_serverContentLength));
    return true;
}

void ServerUpdates::reportProgress(qint64 currentSize)
{
    // The division runs in double and the result is cut, not rounded: 999 of 1000 bytes gives 99.
    // A size of 0 or less gives 0 instead of a division by zero.
    const int percent =
        m_config->serverFilesize > 0 ? int(double(currentSize) / double(m_config->serverFilesize) * 100.0) : 0;
    info(QStringLiteral("Downloaded %1 of %2 (%3 %)").arg(currentSize).arg(m_config->serverFilesize).arg(percent));
    emit sgnSetProgress(percent);
}

bool ServerUpdates::download()
{
    m_error.clear();
    // A cancel that came earlier stops here, before the file in the storage is opened and
    // truncated.
    if (m_cancelled)
        return false;

    QFile file(m_localData->installerPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = QStringLiteral("Невозможно создать файл ") + file.errorString();
        critical(m_error);
        return false;
    }
    const QString address = m_updateServerAddr + m_config->serverFilename;
    info(QStringLiteral("Start downloading file %1 from [%2]").arg(m_config->serverFilename, address));

    QNetworkAccessManager manager;
    QNetworkRequest request(installerUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    ReplyPtr reply(manager.get(request));
    QNetworkReply* raw = reply.get();
    m_downloadReply = raw;
    StallWatch watch(raw, m_config->transferTimeoutMs);
    EventWait wait;
    bool failed = false;
    qint64 received = 0;

    connect(raw, &QNetworkReply::readyRead, raw, [&] {
        // Only whole blocks are taken here; a shorter tail stays buffered for the finished
        // handler. m_cancelled is tested on each turn because reportProgress emits a signal, and
        // its receiver may cancel from within the loop.
        while (!m_cancelled && !failed && raw->bytesAvailable() > BlockSize - 1) {
            const QByteArray block = raw->read(BlockSize);
            received += block.size();
            if (file.write(block) != block.size()) {
                // Set before abort(), whose finished signal runs the other handler at once; that
                // handler must then skip its own writing to the closed file.
                failed = true;
                m_error = QStringLiteral("Ошибка записи данных в файл ") + file.errorString();
                critical(m_error);
                file.close();
                raw->abort();
                return;
            }
            reportProgress(file.size());
        }
    });
    connect(raw, &QNetworkReply::finished, raw, [&] {
        if (!m_cancelled && !failed) {
            const QByteArray rest = raw->readAll();
            received += rest.size();
            if (file.write(rest) != rest.size()) {
                failed = true;
                m_error = QStringLiteral("Ошибка записи данных в файл ") + file.errorString();
                critical(m_error);
            }
            const qint64 size = file.size();
            file.close();
            // The network layer may end a reply without an error although
            // fewer bytes came than announced (a connection cut at an unlucky
            // moment): that is a broken transfer, not a complete one.
            const QVariant announced = raw->header(QNetworkRequest::ContentLengthHeader);
            // The first cause wins: a write failure keeps its message, then comes a network error,
            // then the length check. With 1000 bytes announced and 600 received the transfer
            // fails; with no announced length that check falls away.
            if (!failed && raw->error() != QNetworkReply::NoError) {
                failed = true;
                m_error =
                    QStringLiteral("Ошибка загрузки файла ") + (watch.timedOut() ? timeoutText() : raw->errorString());
                critical(m_error);
            } else if (!failed && announced.isValid() && received != announced.toLongLong()) {
                failed = true;
                m_error = QStringLiteral("Ошибка загрузки файла передача прервана: получено %1 из %2 байт")
                              .arg(received)
                              .arg(announced.toLongLong());
                critical(m_error);
            } else if (!failed) {
                reportProgress(size);
                info(QStringLiteral("Complete downloaded"));
            }
        }
        wait.finish();
    });
    wait.wait();
    raw->disconnect();
    m_downloadReply.clear();
    file.close();
    if (m_cancelled)
        m_error = QStringLiteral("Прервано пользователем");
    // True means only that the transfer was whole; the MD5 is checked by
    // LocalData::CheckLocalDownloaded.
    return !m_cancelled && !failed;
}

void ServerUpdates::sltCancelledFromUI()
{
    logWarning(QString::fromLatin1(UpdaterLog::Server), nullptr, QStringLiteral("Interrupt from UI"));
    m_error = QStringLiteral("Прервано пользователем");
    // Set before the abort, since the finished handler runs inside it and must already see the
    // cancel.
    m_cancelled = true;
    // Aborting ends the transfer now; the partial file stays and is found
    // too short (and deleted) at the next start.
    if (QNetworkReply* reply = m_downloadReply.data())
        reply->abort();
}
