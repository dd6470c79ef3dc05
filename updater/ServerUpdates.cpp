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

// Aborts a reply on which nothing has happened for the stall time-out: no
// header, no byte of the body. Any sign of life restarts that clock, so a
// slow but moving transfer is never cut for a pause; but the whole request
// must also end by its deadline, or a server sending a byte now and then
// would keep the updater (and its lock) waiting without end.
class ReplyWatch
{
public:
    enum class Expiry {
        None,
        Stalled,
        Deadline
    };

    ReplyWatch(QNetworkReply* reply, int stallMs, int deadlineMs)
    {
        m_stall.setSingleShot(true);
        m_stall.setInterval(stallMs);
        m_deadline.setSingleShot(true);
        m_deadline.setInterval(deadlineMs);
        const auto expire = [this, reply](Expiry why) {
            m_expiry = why;
            m_stall.stop();
            m_deadline.stop();
            reply->abort();
        };
        QObject::connect(&m_stall, &QTimer::timeout, reply, [expire] { expire(Expiry::Stalled); });
        QObject::connect(&m_deadline, &QTimer::timeout, reply, [expire] { expire(Expiry::Deadline); });
        const auto alive = [this] {
            if (m_expiry == Expiry::None)
                m_stall.start();
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_stall, alive);
        QObject::connect(reply, &QNetworkReply::readyRead, &m_stall, alive);
        QObject::connect(reply, &QNetworkReply::downloadProgress, &m_stall, alive);
        QObject::connect(reply, &QNetworkReply::finished, &m_stall, [this] {
            m_stall.stop();
            m_deadline.stop();
        });
        m_stall.start();
        m_deadline.start();
    }
    Expiry expiry() const { return m_expiry; }

private:
    QTimer m_stall;
    QTimer m_deadline;
    Expiry m_expiry = Expiry::None;
};

QString secondsText(int ms)
{
    return QString::number(ms / 1000.0, 'g', 6);
}

const QString kCancelled = QStringLiteral("Прервано пользователем");

// Why a request failed: its time-out, or the network layer's text.
QString failureText(const ReplyWatch& watch, QNetworkReply* reply, int stallMs, int deadlineMs)
{
    switch (watch.expiry()) {
    case ReplyWatch::Expiry::Stalled:
        return QStringLiteral("сервер не передал данных за %1 с").arg(secondsText(stallMs));
    case ReplyWatch::Expiry::Deadline:
        return QStringLiteral("сервер не завершил ответ за %1 с").arg(secondsText(deadlineMs));
    case ReplyWatch::Expiry::None:
        break;
    }
    return reply->errorString();
}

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

bool ServerUpdates::endIfCancelled()
{
    if (!m_cancelled)
        return false;
    m_error = kCancelled;
    return true;
}

bool ServerUpdates::checkVersion()
{
    m_error.clear();
    if (endIfCancelled() || !requestVersion())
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
    QNetworkReply* raw = reply.get();
    ReplyWatch watch(raw, m_config->transferTimeoutMs, m_config->requestTimeoutMs);
    // A reply larger than a version description can be is cut off as soon
    // as its announced length or the bytes held show it.
    bool tooLarge = false;
    const auto checkSize = [raw, &tooLarge] {
        const QVariant announced = raw->header(QNetworkRequest::ContentLengthHeader);
        if (tooLarge || (raw->bytesAvailable() <= MaxVersionReplyBytes &&
                         (!announced.isValid() || announced.toLongLong() <= MaxVersionReplyBytes)))
            return;
        tooLarge = true;
        raw->abort();
    };
    connect(raw, &QNetworkReply::metaDataChanged, raw, checkSize);
    connect(raw, &QNetworkReply::readyRead, raw, checkSize);
    waitForEnd(raw);

    if (endIfCancelled())
        return false;
    if (tooLarge || raw->error() != QNetworkReply::NoError) {
        m_error = QStringLiteral("Ошибка получения версии с сервера\n\n%1")
                      .arg(tooLarge ? QStringLiteral("ответ сервера больше %1 байт").arg(MaxVersionReplyBytes)
                                    : failureText(watch, raw, m_config->transferTimeoutMs, m_config->requestTimeoutMs));
        critical(m_error);
        return false;
    }
    m_versionReply = QString::fromUtf8(raw->readAll());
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
    ReplyWatch watch(reply.get(), m_config->transferTimeoutMs, m_config->requestTimeoutMs);

    // Only the headers are wanted: once a successful reply's headers are in,
    // the transfer is aborted, so the installer is not downloaded twice.
    bool headersTaken = false;
    QVariant contentLength;
    QNetworkReply* raw = reply.get();
    connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, &headersTaken, &contentLength] {
        const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (headersTaken || status < 200 || status > 299)
            return;
        headersTaken = true;
        contentLength = raw->header(QNetworkRequest::ContentLengthHeader);
        raw->abort();
    });
    waitForEnd(raw);

    if (endIfCancelled())
        return false;
    if (!headersTaken) {
        if (raw->error() != QNetworkReply::NoError) {
            m_error = QStringLiteral("Ошибка получения объема инсталятора с сервера\n\n%1")
                          .arg(failureText(watch, raw, m_config->transferTimeoutMs, m_config->requestTimeoutMs));
            critical(m_error);
            return false;
        }
        contentLength = raw->header(QNetworkRequest::ContentLengthHeader);
    }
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

void ServerUpdates::waitForEnd(QNetworkReply* reply)
{
    m_activeReply = reply;
    EventWait wait;
    wait.finishOn(reply, &QNetworkReply::finished);
    if (reply->isFinished())
        wait.finish();
    wait.wait();
    reply->disconnect();
    m_activeReply.clear();
}

bool ServerUpdates::download()
{
    m_error.clear();
    if (endIfCancelled())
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
    ReplyWatch watch(raw, m_config->transferTimeoutMs, m_config->downloadTimeoutMs);
    bool failed = false;
    qint64 received = 0;
    // One byte past the described size shows that the file is not the one
    // described (the next start finds it too long and deletes it); more is
    // not taken.
    const qint64 limit = qint64(m_config->serverFilesize) + 1;

    // Writes what came, up to the limit; false (with the error set) when the
    // transfer must stop.
    const auto store = [&](QByteArray data) {
        const bool tooMuch = received + data.size() > limit;
        if (tooMuch)
            data.truncate(limit - received);
        received += data.size();
        if (file.write(data) != data.size()) {
            m_error = QStringLiteral("Ошибка записи данных в файл ") + file.errorString();
        } else if (tooMuch) {
            m_error = QStringLiteral("Ошибка загрузки файла сервер передаёт больше заявленных %1 байт")
                          .arg(m_config->serverFilesize);
        } else {
            return true;
        }
        failed = true;
        critical(m_error);
        return false;
    };

    connect(raw, &QNetworkReply::readyRead, raw, [&] {
        while (!m_cancelled && !failed && raw->bytesAvailable() > BlockSize - 1) {
            if (!store(raw->read(BlockSize))) {
                file.close();
                raw->abort();
                return;
            }
            reportProgress(file.size());
        }
    });
    connect(raw, &QNetworkReply::finished, raw, [&] {
        if (m_cancelled || failed)
            return;
        // An aborted reply (time-out) is closed: nothing is left to read.
        const bool stored = store(raw->isOpen() ? raw->readAll() : QByteArray());
        const qint64 size = file.size();
        file.close();
        if (!stored)
            return;
        // The network layer may end a reply without an error although
        // fewer bytes came than announced (a connection cut at an unlucky
        // moment): that is a broken transfer, not a complete one.
        const QVariant announced = raw->header(QNetworkRequest::ContentLengthHeader);
        if (raw->error() != QNetworkReply::NoError) {
            failed = true;
            m_error = QStringLiteral("Ошибка загрузки файла ") +
                      failureText(watch, raw, m_config->transferTimeoutMs, m_config->downloadTimeoutMs);
            critical(m_error);
        } else if (announced.isValid() && received != announced.toLongLong()) {
            failed = true;
            m_error = QStringLiteral("Ошибка загрузки файла передача прервана: получено %1 из %2 байт")
                          .arg(received)
                          .arg(announced.toLongLong());
            critical(m_error);
        } else {
            reportProgress(size);
            info(QStringLiteral("Complete downloaded"));
        }
    });
    waitForEnd(raw);
    file.close();
    if (endIfCancelled())
        return false;
    return !failed;
}

void ServerUpdates::sltCancelledFromUI()
{
    logWarning(QString::fromLatin1(UpdaterLog::Server), nullptr, QStringLiteral("Interrupt from UI"));
    m_error = kCancelled;
    m_cancelled = true;
    // Aborting ends the running request now; a partial download stays and
    // is found too short (and deleted) at the next start.
    if (QNetworkReply* reply = m_activeReply.data())
        reply->abort();
}
