#pragma once

#include "Journal.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

class QTcpSocket;

// How the server behaves; every field can be changed at run time.
struct ServerBehaviour
{
    QString version = QStringLiteral("3.0.10"); // "version" of the description
    QString filename = QStringLiteral("OrvelFrontSetup.exe"); // name the file is served under
    QString describedFilename; // "filename" of the description (empty: filename)
    qint64 describedSize = -1; // "filesize" of the description (-1: the real size)
    QString md5 = QStringLiteral("upper"); // "upper", "lower", "wrong", "missing"
    int versionStatus = 200; // HTTP status of the version request
    int fileStatus = 200; // HTTP status of the file request (GET and HEAD)
    QString versionBody; // sent instead of the description when not empty
    bool versionStall = false; // the version request is never answered
    qint64 versionPadTo = -1; // the description is padded with blanks to this many bytes (still valid JSON)
    int versionTrickleMs = 0; // the version reply's body goes out one byte every so many ms (0: at once)
    bool contentLength = true; // false: the file is sent without Content-Length
    qint64 rate = 0; // bytes per second of the file body (0: as fast as possible)
    qint64 breakAfter = -1; // the connection is cut after this many body bytes
    qint64 stallAfter = -1; // no more body bytes after this many; the connection stays
    // The body is sent chunked, still announcing the whole file's
    // Content-Length, and ends properly after this many bytes: a reply that
    // the client's network layer takes as complete although it is short.
    qint64 chunkedEndAfter = -1;

    QJsonObject toJson() const;
    // Takes the keys given (unknown keys or wrong types: false with *error).
    bool apply(const QJsonObject& json, QString* error);
};

struct UpdateRequest
{
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

class UpdateConnection;

// The server: "GET base + 'version'" answers the version description of the
// installer; "GET base + filename" (and HEAD) answers the installer bytes;
// "/_control" (GET: the behaviour, POST: a JSON object of behaviour keys,
// {"reset": true} first restores the start-up behaviour) steers it.
class UpdateServer : public QObject
{
    Q_OBJECT
public:
    UpdateServer(QByteArray content, const ServerBehaviour& behaviour, const QString& basePath, Journal* journal,
                 QObject* parent = nullptr);

    bool listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const { return m_server.serverPort(); }

    const QByteArray& content() const { return m_content; }
    QString md5Upper() const { return m_md5; }
    ServerBehaviour& behaviour() { return m_behaviour; }
    const QString& basePath() const { return m_basePath; }
    Journal* journal() const { return m_journal; }

    QJsonObject description() const;
    // Answers the control resource; returns the reply body.
    QByteArray control(const UpdateRequest& request, int* status);

private:
    QTcpServer m_server;
    QByteArray m_content;
    QString m_md5;
    ServerBehaviour m_behaviour;
    ServerBehaviour m_initial;
    QString m_basePath;
    Journal* m_journal;
};

// One client connection: requests one after another, each answered in full
// (or cut, or stalled, as the behaviour says) before the next is read.
class UpdateConnection : public QObject
{
    Q_OBJECT
public:
    UpdateConnection(QTcpSocket* socket, UpdateServer* server);

private:
    void onReadyRead();
    void processBuffer();
    void handle(const UpdateRequest& request);
    void sendSimple(const UpdateRequest& request, int status, const QByteArray& body, const QByteArray& contentType);
    // The version reply with its body sent byte by byte, one every
    // behaviour().versionTrickleMs.
    void sendTrickled(const UpdateRequest& request, const QByteArray& body, const QByteArray& contentType);
    void replyDone(const UpdateRequest& request, int status, const QByteArray& body);
    QByteArray replyHead(int status, const QByteArray& contentType, qint64 length) const;
    void startFile(const UpdateRequest& request);
    void sendChunkedShort(const UpdateRequest& request, QByteArray head);
    void pump();
    void finishTransfer(const QString& end);
    void onDisconnected();

    QTcpSocket* m_socket;
    UpdateServer* m_server;
    QByteArray m_buffer;
    bool m_busy = false;
    bool m_closeAfter = false;

    // The file transfer in progress.
    bool m_transferring = false;
    QByteArray m_method;
    QByteArray m_path;
    QByteArray m_requestType; // the request's Content-Type (tells the download from the size request)
    qint64 m_queued = 0; // body bytes handed to the socket
    qint64 m_written = 0; // body bytes the socket has written out
    qint64 m_headerBytes = 0; // header bytes still to be written out
    bool m_withLength = true;
    bool m_stalled = false;
    double m_budget = 0; // bytes allowed now when a rate is set
    QTimer m_rateTimer;
    QTimer m_trickleTimer;
    ServerBehaviour m_plan; // behaviour taken when the transfer started
};
