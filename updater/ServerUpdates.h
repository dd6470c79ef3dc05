#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class LocalData;
class QNetworkReply;
class UpdaterConfig;

// The updater's HTTP client of the update server: the version description of
// the current installer, the installer's size, and the download of the
// installer into the download folder with progress reports and a cancel from
// the progress window.
//
// Every request is a GET whose end is awaited in a local event loop on the
// GUI thread. No wait is endless: a request on which no byte arrives for the
// configured transfer time-out (UpdaterConfig::transferTimeoutMs), or that
// has not ended by its deadline (requestTimeoutMs for the version and the
// size, downloadTimeoutMs for the download), is aborted with a clear error.
// What a request takes is bounded too: the version reply by
// MaxVersionReplyBytes, the download by the described size plus one byte.
// Operations clear error() first and leave the reason there when they fail.
class ServerUpdates : public QObject
{
    Q_OBJECT
public:
    // Data are taken from the transfer in blocks of this size (1 MiB).
    static constexpr qint64 BlockSize = 0x100000;
    // The largest version reply taken: a version description is four short
    // values, well under a kilobyte; anything near this size is not one,
    // and is not held in memory.
    static constexpr qint64 MaxVersionReplyBytes = 64 * 1024;

    ServerUpdates(UpdaterConfig* config, LocalData* localData, QObject* parent = nullptr);

    // Version description, size of the installer, download folder.
    bool checkVersion();
    // Downloads the server's installer into the download folder.
    bool download();

    QString error() const { return m_error; }
    QString versionReply() const { return m_versionReply; }
    qint64 serverContentLength() const { return m_serverContentLength; }
    bool isCancelled() const { return m_cancelled; }

    // Request addresses: the server address with the suffix appended as it
    // stands (no separator added), read leniently.
    QUrl versionUrl() const;
    QUrl installerUrl() const;

signals:
    void sgnSetProgress(int value);

public slots:
    // The person cancelled in the progress window: the running request is
    // aborted at once, and checkVersion() and download() end with
    // "Прервано пользователем".
    void sltCancelledFromUI();

private:
    bool requestVersion();
    bool requestContentSize();
    void reportProgress(qint64 currentSize);
    // Waits in a local event loop until the reply has finished; a cancel
    // meanwhile aborts it.
    void waitForEnd(QNetworkReply* reply);
    // After a cancel: sets the cancel's error text and returns true.
    bool endIfCancelled();

    bool m_cancelled = false;
    UpdaterConfig* m_config;
    LocalData* m_localData;
    QString m_error;
    QString m_applicationName;
    QString m_updateServerAddr;
    QString m_versionReply;
    qint64 m_serverContentLength = 0;
    QPointer<QNetworkReply> m_activeReply; // the request being waited for
};
