// Seeds the data-store emulator with 100,000 goods and times, over the wire:
//  - a find of one goods item by barcode, as the goods search asks it
//    ("Barcode" $regex, "Deleted" $eq false, "RatingFlag" $gte 0, "+Name"),
//    and by an exact "Barcode" $eq;
//  - a search by part of a name (i$regex);
//  - a find of every goods item (the large reply), then on the client side
//    the gzip inflation and the JSON parse of that reply, separately.
// Run: bench_dalvex [COUNT] (default 100000). Prints one line per figure.

#include "BenchSupport.h"
#include "EventWait.h"
#include "Gzip.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>

namespace {

// Turns the socket's signals into blocking calls: open connects and exchange sends one request and
// waits for its message. Replies carry no link to their request here, they are simply taken in
// order of arrival, so requests must go one at a time. Call open once per Link, as a second call
// would connect the collecting handler again and queue each message twice.
class Link
{
public:
    bool open(const QString& url)
    {
        EventWait w;
        w.finishOn(&socket, &QWebSocket::connected);
        // Connected before exchange adds its own wait to the same signal. Qt runs directly
        // connected handlers in connection order, so the message is already in the list when the
        // wait is told of it.
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived, &socket,
                         [this](const QByteArray& m) { replies.append(m); });
        socket.open(QUrl(url));
        w.wait(10000);
        // The socket's state decides, so a wait that ran out after 10 seconds gives false.
        return socket.state() == QAbstractSocket::ConnectedState;
    }

    // One request; returns the raw (compressed) reply.
    QByteArray exchange(const QJsonObject& request)
    {
        EventWait w;
        w.finishOn(&socket, &QWebSocket::binaryMessageReceived);
        socket.sendBinaryMessage(QJsonDocument(request).toJson(QJsonDocument::Compact));
        if (replies.isEmpty())
            w.wait(120000);
        // An empty array means that no message came within 120 seconds.
        return replies.isEmpty() ? QByteArray() : replies.takeFirst();
    }

    QWebSocket socket;
    QList<QByteArray> replies;
};

QJsonObject cond(const char* name, const char* op, const QJsonValue& value)
{
    return {{"Name", name}, {"Type", op}, {"Value", value}};
}

// Only the first condition varies between the timed searches; the filters and the sort stay the
// same, so a difference in time comes from that condition.
QJsonObject goodsSearch(const QJsonObject& first)
{
    return {{"Type", "Goods"},
            {"Action", "find"},
            {"Conditions", QJsonArray{first, cond("Deleted", "$eq", false), cond("RatingFlag", "$gte", 0)}},
            {"OrderBy", QJsonArray{"+Name"}}};
}

// Gives -1 when the reply does not inflate, which keeps it apart from a find with no hits. JSON
// without a "Data" array counts as 0, because Qt returns empty values for what is absent.
int hits(const QByteArray& reply)
{
    QByteArray json;
    if (!gzipInflate(reply, &json))
        return -1;
    return int(QJsonDocument::fromJson(json).object().value("Data").toArray().size());
}

using Bench::barcodeOf;
using Bench::ms;

// Takes its own copy of the samples, so sorting leaves the caller's list in the order measured.
// The list must not be empty.
void report(const char* what, QVector<qint64> samples)
{
    std::sort(samples.begin(), samples.end());
    const qint64 median = Bench::percentile(samples, 50);
    const qint64 p95 = Bench::percentile(samples, 95);
    std::printf("%-44s median %8.3f ms  p95 %8.3f ms  max %8.3f ms  (%d runs)\n", what, ms(median), ms(p95),
                ms(samples.last()), int(samples.size()));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Text that is not a number converts to 0 and so ends in the usage message.
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    if (count <= 0) {
        std::fprintf(stderr, "usage: bench_dalvex [COUNT]\n");
        return 2;
    }

    QTemporaryDir dir;
    const QString seed = dir.filePath(QStringLiteral("goods.json"));
    QElapsedTimer t;
    t.start();
    if (!TestSupport::writeFile(seed, Bench::goodsSeed(count, [](int) { return 20; })))
        return 1;
    // The clock was started before goodsSeed ran, so this figure covers generating the JSON as
    // well as writing it.
    std::printf("seed file: %d goods, %.1f MB, written in %.0f ms\n", count, QFileInfo(seed).size() / 1048576.0,
                double(t.elapsed()));

    TestSupport::EmulatorProcess emulator(QStringLiteral("dalvex-emulator"), {QStringLiteral("--seed"), seed});
    t.restart();
    // The long limit leaves room for loading the whole seed, which is part of the start.
    if (!emulator.start(300000)) {
        std::fprintf(stderr, "the emulator did not start: %s\n", qPrintable(emulator.startError()));
        return 1;
    }
    std::printf("emulator start with seeding: %.0f ms\n", double(t.elapsed()));

    Link link;
    if (!link.open(emulator.url(QStringLiteral("ws")) + QStringLiteral("/ws"))) {
        std::fprintf(stderr, "cannot connect\n");
        return 1;
    }

    // The first query of a kind builds the emulator's indexes.
    QElapsedTimer e;
    e.start();
    // Kept out of the samples below so that building the indexes does not distort them. The
    // printed time includes inflating and parsing the reply, since hits runs before the clock is
    // read. Item 12345 is not a deleted one (12345 % 97 = 26), but a COUNT of 12345 or less has no
    // such item.
    const int first = hits(link.exchange(goodsSearch(cond("Barcode", "$regex", barcodeOf(12345)))));
    std::printf("first barcode find (builds indexes): %.3f ms, %d hit(s)\n", ms(e.nsecsElapsed()), first);

    // A fixed seed makes each run with the same COUNT ask for the same items.
    QRandomGenerator rng(42);
    QVector<qint64> regexTimes, eqTimes, nameTimes;
    int wrong = 0;
    for (int i = 0; i < 300; ++i) {
        int n = rng.bounded(count);
        if (n % 97 == 0)
            ++n; // not a deleted one
        // Stepping past a deleted last item would leave the range, so it wraps to 0: with 98
        // goods, 97 becomes 98 and then 0. Item 0 is itself deleted, which the check below allows
        // for.
        n %= count;
        e.restart();
        const QByteArray r1 = link.exchange(goodsSearch(cond("Barcode", "$regex", barcodeOf(n))));
        regexTimes.append(e.nsecsElapsed());
        e.restart();
        const QByteArray r2 = link.exchange(goodsSearch(cond("Barcode", "$eq", barcodeOf(n))));
        eqTimes.append(e.nsecsElapsed());
        // Decoding happens here, after both clocks were read, so the two figures are round trips
        // only. An item that is not deleted must be found exactly once; for a deleted one the two
        // operators only have to agree.
        if ((n % 97 != 0 && hits(r1) != 1) || hits(r1) != hits(r2))
            ++wrong;
    }
    report("find by barcode ($regex, as the search asks)", regexTimes);
    report("find by barcode ($eq)", eqTimes);
    for (int i = 0; i < 20; ++i) {
        e.restart();
        // The seed spells the word in mixed case, so this relies on a match that ignores case. The
        // hits are not counted, because the drawn number need not belong to this word: 20 does (20
        // % 12 = 8), while 21 can match only as the start of a longer number such as 212.
        link.exchange(goodsSearch(cond("Name", "i$regex", QStringLiteral("ПЕЧЕНЬЕ СОРТ %1").arg(rng.bounded(count)))));
        nameTimes.append(e.nsecsElapsed());
    }
    report("find by part of a name (i$regex)", nameTimes);

    // A goods item saved with a new barcode is found by it at once.
    QVector<qint64> saveTimes, afterSaveTimes;
    for (int i = 0; i < 50; ++i) {
        // Takes the odd items 1 to 99. They get new barcodes, so this has to come after the finds
        // that look for the seeded ones. Item 97, seeded as deleted, is saved here as not deleted
        // and is expected to be found like the rest.
        const int n = 1 + 2 * i;
        // Seeded barcodes begin with 481, so a 13-digit code beginning with 999 can match only an
        // item saved in this loop.
        const QString barcode = QStringLiteral("999%1").arg(i, 10, 10, QLatin1Char('0'));
        e.restart();
        link.exchange({{"Type", "Goods"},
                       {"Action", "save"},
                       {"Data", QJsonObject{{"Id", QStringLiteral("goods-%1").arg(n)},
                                            {"Deleted", false},
                                            {"Name", QStringLiteral("Новый товар %1").arg(i)},
                                            {"Barcode", barcode},
                                            {"Price", 1.0},
                                            {"RatingFlag", 0}}}});
        saveTimes.append(e.nsecsElapsed());
        e.restart();
        if (hits(link.exchange(goodsSearch(cond("Barcode", "$regex", barcode)))) != 1)
            ++wrong;
        // Unlike the barcode finds above, this time includes inflating and parsing the reply, as
        // hits has already run.
        afterSaveTimes.append(e.nsecsElapsed());
    }
    report("save one goods item", saveTimes);
    report("find by barcode right after a save", afterSaveTimes);
    if (wrong)
        std::printf("WARNING: %d barcode finds gave an unexpected number of hits\n", wrong);

    // The large reply: every goods item not deleted, sorted by name.
    qint64 bestRound = -1, bestInflate = -1, bestParse = -1;
    qint64 compressed = 0, inflatedSize = 0;
    int records = 0;
    for (int i = 0; i < 3; ++i) {
        e.restart();
        const QByteArray reply =
            link.exchange({{"Type", "Goods"},
                           {"Action", "find"},
                           {"Conditions", QJsonArray{cond("Deleted", "$eq", false), cond("RatingFlag", "$gte", 0)}},
                           {"OrderBy", QJsonArray{"+Name"}}});
        // Read before the reply is touched, so that the client's own work is timed separately
        // below.
        const qint64 round = e.nsecsElapsed();
        QByteArray json;
        e.restart();
        if (!gzipInflate(reply, &json)) {
            std::fprintf(stderr, "the large reply did not inflate\n");
            return 1;
        }
        const qint64 inflate = e.nsecsElapsed();
        e.restart();
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        const qint64 parse = e.nsecsElapsed();
        // Counted after the parse time is taken, so walking the document adds nothing to it.
        records = int(doc.object().value("Data").toArray().size());
        compressed = reply.size();
        inflatedSize = json.size();
        // The three steps keep their best times independently, so the printed figures may come
        // from different rounds; -1 stands for no round yet. The sizes and the record count are
        // those of the last round.
        if (bestRound < 0 || round < bestRound)
            bestRound = round;
        if (bestInflate < 0 || inflate < bestInflate)
            bestInflate = inflate;
        if (bestParse < 0 || parse < bestParse)
            bestParse = parse;
    }
    std::printf("large reply: %d records, %.1f MB gzip -> %.1f MB JSON\n", records, compressed / 1048576.0,
                inflatedSize / 1048576.0);
    std::printf("  round trip (find, sort, serialise, gzip, send): %9.1f ms (best of 3)\n", ms(bestRound));
    std::printf("  client gzipInflate:                             %9.1f ms (best of 3)\n", ms(bestInflate));
    std::printf("  client QJsonDocument::fromJson:                 %9.1f ms (best of 3)\n", ms(bestParse));
    // The figures are printed even when a find gave an unexpected count; the exit code tells a
    // calling script of it.
    return wrong ? 1 : 0;
}
