// Registers thousands of checks with the fiscal-service emulator, one HTTP
// request per connection as the driver sends them, and prints the check
// throughput of each batch together with the size of the state file, so
// that a request that grows dearer with the register's size shows at once.
// Run: bench_orvelpos [CHECKS] [BATCH] [EMULATOR] (defaults 3000, 500, the
// orvelpos-emulator of this build). Prints one line per batch, with --state
// and then without it.

#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// One POST over a fresh connection; the reply's JSON object (empty when
// there was none).
QJsonObject post(quint16 port, const QString& method, const QJsonObject& body)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000))
        return {};
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    socket.write("POST /" + method.toUtf8() +
                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nConnection: close\r\n"
                 "Content-Length: " +
                 QByteArray::number(json.size()) + "\r\n\r\n" + json);
    QByteArray got;
    // The reply's own length header is not read: the request asks for "Connection: close", and the
    // server closing the connection marks the end. Bytes already buffered keep the loop going even
    // when the wait itself fails.
    while (socket.waitForReadyRead(10000) || socket.bytesAvailable() > 0) {
        got += socket.readAll();
        if (socket.state() != QAbstractSocket::ConnectedState)
            break;
    }
    // Picks up what arrived together with the disconnect.
    got += socket.readAll();
    // The body starts after the blank line that ends the headers. The HTTP status is not looked
    // at; a body that is not a JSON object gives an empty object, just as a failed connection
    // does.
    return QJsonDocument::fromJson(got.mid(got.indexOf("\r\n\r\n") + 4)).object();
}

// Carries the "OrvelKey" from one reply into the next request, so the calls of one session have to
// go through the same object, in order.
class Client
{
public:
    explicit Client(quint16 port) : m_port(port) {}
    QJsonObject call(const QString& method, QJsonObject body = {})
    {
        body.insert(QStringLiteral("OrvelKey"), m_key);
        const QJsonObject reply = post(m_port, method, body);
        // A reply without a key leaves the last one in use.
        if (!reply.value(QStringLiteral("OrvelKey")).toString().isEmpty())
            m_key = reply.value(QStringLiteral("OrvelKey")).toString();
        return reply;
    }

private:
    quint16 m_port;
    QString m_key;
};

// A sale of three lines as the driver sends it (full check JSON).
QJsonObject sale(int i)
{
    QJsonArray lines;
    double total = 0;
    for (int l = 0; l < 3; ++l) {
        // For check 9 (9 % 7 is 2) the prices are 3.25, 4.25 and 5.25, in all 12.75. Quarters are
        // exact in a double, so the total and the payment equal the sum of the lines without
        // rounding.
        const double price = 1.25 + l + (i % 7);
        total += price;
        lines.append(QJsonObject{{"Goods", QJsonObject{{"Name", QStringLiteral("Товар %1").arg(l)},
                                                       {"Barcode", QStringLiteral("481000000001%1").arg(l)},
                                                       {"Price", price}}},
                                 {"Quantity", 1},
                                 {"Price", price},
                                 {"TotalSum", price},
                                 {"DiscountSum", 0},
                                 {"SurchargeSum", 0},
                                 {"MarkSI", ""},
                                 {"MarkUKZ", ""}});
    }
    return {{"Id", QStringLiteral("check-%1").arg(i)},
            {"Refund", false},
            {"TotalSum", total},
            {"DiscountSum", 0},
            {"SurchargeSum", 0},
            {"Lines", lines},
            {"Payments", QJsonArray{QJsonObject{{"TypeFlag", 1}, {"Sum", total}}}},
            {"Corrections", QJsonArray()},
            {"Noprint", true},
            {"ElCheckPrintCloudUrl", false}};
}

// One measurement against an emulator process of its own, so both runs start from a new process
// and can use the same check ids. An empty statePath leaves out --state. False means that the
// emulator did not start or that a check was refused.
bool run(const QString& program, const QString& statePath, int checks, int batch)
{
    QStringList args;
    if (!statePath.isEmpty())
        args << QStringLiteral("--state") << statePath;
    TestSupport::EmulatorProcess emulator(program, args);
    if (!emulator.start()) {
        std::fprintf(stderr, "the emulator did not start: %s\n", emulator.errorOutput().constData());
        return false;
    }
    Client c(emulator.port());
    // The session is set up in this order before the first check, outside the timed part.
    c.call(QStringLiteral("init"));
    c.call(QStringLiteral("open"), {{"Pin", ""}, {"Cashier", "Бенч"}});
    c.call(QStringLiteral("openshift"));

    std::printf("%s\n", statePath.isEmpty() ? "without --state" : "with --state");
    QElapsedTimer all;
    all.start();
    for (int from = 0; from < checks; from += batch) {
        QElapsedTimer timer;
        timer.start();
        // The second condition cuts the last batch short: 1,200 checks in batches of 500 give
        // 1-500, 501-1000 and 1001-1200, and the rates below divide by the 200 really sent.
        for (int i = from; i < from + batch && i < checks; ++i) {
            const QJsonObject reply = c.call(QStringLiteral("check"), sale(i));
            // A reply without a numeric "Status", such as the empty object after a failed
            // connection, reads as -1 and counts as a refusal.
            if (reply.value(QStringLiteral("Status")).toInt(-1) != 0) {
                std::fprintf(stderr, "check %d refused: %s\n", i,
                             QJsonDocument(reply).toJson(QJsonDocument::Compact).constData());
                return false;
            }
        }
        // Read before the file size is taken. The time covers building each check's JSON and
        // opening its connection as well as the emulator's work.
        const double seconds = timer.nsecsElapsed() / 1e9;
        const int done = qMin(from + batch, checks);
        const qint64 size = statePath.isEmpty() ? 0 : QFileInfo(statePath).size();
        std::printf("  checks %5d-%5d: %7.1f checks/s, %6.2f ms/check, state file %8.1f KiB\n", from + 1, done,
                    (done - from) / seconds, seconds * 1000 / (done - from), size / 1024.0);
        // Shows each batch as it finishes, even when the output goes to a pipe or a file.
        std::fflush(stdout);
    }
    std::printf("  total: %d checks in %.1f s\n", checks, all.nsecsElapsed() / 1e9);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int checks = args.size() > 1 ? args.at(1).toInt() : 3000;
    const int batch = args.size() > 2 ? args.at(2).toInt() : 500;
    const QString program = args.size() > 3 ? args.at(3) : QStringLiteral("orvelpos-emulator");
    // A batch of 0 would never advance the loop in run(), so it is refused here; text that is not
    // a number converts to 0 as well.
    if (checks <= 0 || batch <= 0) {
        std::fprintf(stderr, "usage: bench_orvelpos [CHECKS] [BATCH] [EMULATOR]\n");
        return 2;
    }
    QTemporaryDir dir;
    if (!run(program, dir.filePath(QStringLiteral("state.json")), checks, batch))
        return 1;
    // The same checks again without a state file, so the difference between the two runs shows
    // what keeping that file costs.
    if (!run(program, QString(), checks, batch))
        return 1;
    return 0;
}
