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
// configured transfer time-out (UpdaterConfig::transferTimeoutMs) is aborted
// with a clear error. Operations clear error() first and leave the reason
// there when they fail.
class ServerUpdates : public QObject
{
    Q_OBJECT
public:
    // Data are taken from the transfer in blocks of this size (1 MiB).
    static constexpr qint64 BlockSize = 0x100000;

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
    // The person cancelled in the progress window: a running download is
    // aborted at once and download() ends with "Прервано пользователем".
    void sltCancelledFromUI();

private:
    bool requestVersion();
    bool requestContentSize();
    void reportProgress(qint64 currentSize);
    QString timeoutText() const;

    bool m_cancelled = false;
    UpdaterConfig* m_config;
    LocalData* m_localData;
    QString m_error;
    QString m_applicationName;
    QString m_updateServerAddr;
    QString m_versionReply;
    qint64 m_serverContentLength = 0;
    QPointer<QNetworkReply> m_downloadReply; // while download() runs
};
