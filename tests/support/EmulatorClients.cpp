#include "EmulatorClients.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QFile>
#include <QTest>

QJsonObject OrvelPosControl::command(const QJsonObject& command) const
{
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/_control").arg(m_port)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = manager.post(request, QJsonDocument(command).toJson(QJsonDocument::Compact));
    (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000);
    const QJsonObject result = QJsonDocument::fromJson(reply->readAll()).object();
    delete reply;
    return result;
}

bool OrvelPosControl::queue(const QJsonArray& faults) const
{
    return command({{"Command", "queue"}, {"Faults", faults}}).value("Status").toInt(-1) == 0;
}

bool OrvelPosControl::clear() const
{
    return command({{"Command", "clear"}}).value("Status").toInt(-1) == 0;
}

QJsonObject OrvelPosControl::state() const
{
    return command({{"Command", "state"}}).value("State").toObject();
}

QStringList OrvelPosControl::printerLines() const
{
    QStringList lines;
    for (const QJsonValue& v : command({{"Command", "printer"}}).value("Lines").toArray())
        lines.append(v.toString());
    return lines;
}

bool OrvelPosControl::setCash(double cash) const
{
    return command({{"Command", "setCash"}, {"Cash", cash}}).value("Status").toInt(-1) == 0;
}

bool OrvelPosControl::registerThenDrop(const QString& method) const
{
    return queue(QJsonObject{{"Kind", "dropReply"}, {"Method", method}});
}

bool OrvelPosControl::registerThenAnswerLate(const QString& method, int ms) const
{
    return queue(QJsonObject{{"Kind", "lateReply"}, {"Method", method}, {"Ms", ms}});
}

bool OrvelPosControl::refuse(const QString& method, int status, const QString& error) const
{
    return queue(QJsonObject{{"Kind", "status"}, {"Method", method}, {"Status", status}, {"Error", error}});
}

bool OrvelPosControl::patchReply(const QString& method, const QJsonObject& set) const
{
    return queue(QJsonObject{{"Kind", "patch"}, {"Method", method}, {"Set", set}});
}

QList<QJsonObject> readJsonLines(const QString& path)
{
    QList<QJsonObject> result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (doc.isObject())
            result.append(doc.object());
    }
    return result;
}
