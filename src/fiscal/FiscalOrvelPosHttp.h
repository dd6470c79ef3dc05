#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

// The HTTP transport of the OrvelPOS driver: one POST over a connection of its
// own, sent exactly once.
//
// A fiscal request must never reach the register twice: a document sent again
// after the service dropped the connection without answering may be
// registered twice. Qt's network access manager silently re-sends a POST in
// that case, so the driver speaks HTTP/1.1 over a plain socket instead: one
// connection per request ("Connection: close"), no retries, no redirects, no
// proxy.
//
// post() waits for the reply in a local event loop that sleeps until the
// socket or a timer has something to say (nested waits are safe: each call
// owns its socket and its wait), and gives up after the time limit.
class FiscalOrvelPosHttp : public QObject
{
public:
    struct Reply
    {
        // True once the connection was made and the request handed to it:
        // from then on the service may have acted on it.
        bool sent = false;
        // True when a complete HTTP response arrived.
        bool answered = false;
        // True when the time limit ended the wait.
        bool timedOut = false;
        int httpStatus = 0;
        QByteArray body;
        // What went wrong when there is no answer (for the log).
        QString problem;
    };

    // Largest reply accepted; a longer one counts as no answer.
    static constexpr qint64 MaxReplySize = 64 * 1024 * 1024;

    explicit FiscalOrvelPosHttp(QObject* parent = nullptr);

    // POSTs body (Content-Type "application/json") to url and waits at most
    // timeoutMs (negative: no limit) for the whole response.
    Reply post(const QUrl& url, const QByteArray& body, int timeoutMs);

    // Parses a complete response in `data`. Returns true when `data` holds
    // the whole response (then `reply` is filled); false while more bytes are
    // needed or the response is malformed (then `malformed` is set).
    // `closed` tells that the peer has closed the connection, which completes
    // a response without a length.
    static bool parseResponse(const QByteArray& data, bool closed, Reply* reply, bool* malformed);
};
