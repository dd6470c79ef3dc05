// The scales stand-ins on their own, through a plain serial port: the reply
// frames they send, their journal of every byte (hex and decoded), and the
// control channel's refusals.
#include <QSerialPort>
#include <QtTest>

#include "ScalesStandIn.h"

namespace {

// Gathers incoming bytes until at least count have arrived or the deadline passes. The result can
// be shorter (timeout) or longer (readAll takes whatever is buffered), so callers compare the size
// or the whole content.
QByteArray readBytes(QSerialPort& port, int count)
{
    QByteArray bytes;
    QDeadlineTimer deadline(TestSupport::timeoutMs(3000));
    while (bytes.size() < count && !deadline.hasExpired()) {
        // Waits only when nothing is buffered, in slices of 50 ms, so the loop condition is looked
        // at again soon after data or the deadline.
        if (port.bytesAvailable() == 0)
            port.waitForReadyRead(50);
        bytes += port.readAll();
    }
    return bytes;
}

// The request frame of the variant the stand-in does not speak.
QByteArray otherVariantFrame(int protocol)
{
    // Protocol 1 gets the frame that the "protocol 100" row uses as its request, and any other
    // number gets the one from the "protocol 1" row.
    return QByteArray::fromHex(protocol == 1 ? "F855CE010023A96A" : "F855CE0100A0E17A");
}

bool openPort(QSerialPort& port, const QString& name)
{
    port.setPortName(name);
    // Only the name is set beforehand, so speed and framing stay at the QSerialPort defaults.
    return port.open(QIODevice::ReadWrite);
}

} // namespace

class ScalesStandInsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void massakFrames_data();
    void massakFrames();
    void mertechExchange();
    void controlRefusals();
};

void ScalesStandInsTest::init()
{
    // Qt Test calls init() before each test function and again before each data row, so both
    // protocol rows begin after a reset.
    TestSupport::resetHome();
}

void ScalesStandInsTest::massakFrames_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("decoded");
    // weight 1234 (D2 04 00 00), division 1, stable, tare 250 (FA 00 00 00)
    QTest::newRow("protocol 100") << 100 << QByteArray::fromHex("F855CE010023A96A")
                                  << QByteArray::fromHex("24D20400000101 0100 FA000000")
                                  << "weight 1234 division 1 stable 1 tare 250";
    // This shorter body ends at the stable flag. The test sets a tare of 250 for both rows, yet
    // here neither the frame nor the decoded text carries it.
    QTest::newRow("protocol 1") << 1 << QByteArray::fromHex("F855CE0100A0E17A") << QByteArray::fromHex("10D20400000101")
                                << "weight 1234 division 1 stable 1";
}

void ScalesStandInsTest::massakFrames()
{
    QFETCH(int, protocol);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, body);
    QFETCH(QString, decoded);

    ScalesStandIn<MassaKControl> device;
    QVERIFY(device.start(QStringLiteral("massak-emulator"), {QStringLiteral("--protocol"), QString::number(protocol)}));
    QVERIFY(device.control().answerWeight(1234, 1, true, 250));
    QSerialPort port;
    QVERIFY2(openPort(port, device.port()), qPrintable(port.errorString()));

    // The other variant's frame is not answered.
    port.write(otherVariantFrame(protocol));
    port.write(request);
    // Three header bytes, two length bytes, the body and two trailing bytes: 13 body bytes make a
    // reply of 20 for protocol 100, and 7 make 14 for protocol 1.
    const int size = 3 + 2 + int(body.size()) + 2;
    const QByteArray reply = readBytes(port, size);
    QCOMPARE(reply.size(), size);
    QCOMPARE(reply.left(3), QByteArray::fromHex("F855CE"));
    // The length is little-endian and counts the body alone: 0D 00 reads as 13, 07 00 as 7.
    QCOMPARE(quint8(reply.at(3)) | (quint8(reply.at(4)) << 8), int(body.size()));
    QCOMPARE(reply.mid(5, body.size()), body);

    const QString requestHex = QString::fromLatin1(request.toHex(' ').toUpper());
    QVERIFY(!device.process().waitForJournal("request", {{"Protocol", protocol}}).isEmpty());
    // The unanswered frame was written first, so its entry is looked up only after the wait for
    // the later request entry.
    QVERIFY(device.process().journalHas("ignored"));
    // The stand-in writes its journal line after the bytes have left, so the
    // reply can be read before the line is there.
    QVERIFY(
        !device.process()
             .waitForJournal("sent", {{"Hex", QString::fromLatin1(reply.toHex(' ').toUpper())}, {"Decoded", decoded}})
             .isEmpty());
    // The bytes may reach the stand-in in one read or in several: the request
    // appears once in all it received.
    QString received;
    // Chunks are joined with the same single space that toHex(' ') puts between bytes, so a
    // request split into "F8 55" and "CE 01 ..." still matches as one run.
    for (const QJsonObject& e : device.process().journal("received"))
        received += QLatin1Char(' ') + e.value("Hex").toString();
    QCOMPARE(received.count(requestHex), 1);
}

void ScalesStandInsTest::mertechExchange()
{
    ScalesStandIn<MertechControl> device;
    QVERIFY(device.start(QStringLiteral("mertech-emulator")));
    QVERIFY(device.control().showWeight(QStringLiteral("1.5")));
    QSerialPort port;
    QVERIFY2(openPort(port, device.port()), qPrintable(port.errorString()));

    port.write(QByteArray::fromHex("05"));
    QCOMPARE(readBytes(port, 1), QByteArray::fromHex("06"));
    port.write(QByteArray::fromHex("11"));
    // The weight sits right-aligned in six characters from offset 4, so "1.5" arrives as three
    // spaces and "1.5", followed by the unit at offset 10.
    QCOMPARE(readBytes(port, 15), QByteArray("\x01\x02\x20\x20   1.5kg\x20\x03\x04", 15));

    QVERIFY(device.control().showUnstable());
    port.write(QByteArray::fromHex("11"));
    // An unstable weight keeps the packet at 15 bytes and fills the same six-character field with
    // dashes.
    QCOMPARE(readBytes(port, 15).mid(4, 6), QByteArray("------"));
    QVERIFY(device.control().run(QStringLiteral("ack none")));
    port.write(QByteArray::fromHex("05"));
    // Silence has no event to wait for, so the test allows 200 ms. qWait keeps the event loop
    // running, which lets the port notice a reply if one comes.
    QTest::qWait(200);
    QCOMPARE(port.bytesAvailable(), 0);

    QVERIFY(device.process().journalHas("received", {{"Hex", "05"}, {"Decoded", "ENQ"}}));
    QVERIFY(device.process().journalHas("sent", {{"Hex", "06"}, {"Decoded", "ACK"}}));
    QVERIFY(device.process().journalHas("received", {{"Hex", "11"}, {"Decoded", "DC1"}}));
    QVERIFY(device.process().journalHas("sent", {{"Hex", "01 02 20 20 20 20 20 31 2E 35 6B 67 20 03 04"},
                                                 {"Decoded", "packet weight \"   1.5\" unit \"kg\""}}));
}

void ScalesStandInsTest::controlRefusals()
{
    ScalesStandIn<MassaKControl> device;
    QVERIFY(device.start(QStringLiteral("massak-emulator")));
    // All the commands go to one running device, so a refused command must also leave the control
    // channel able to answer the next one.
    for (const char* command : {"weight many", "weight 1 256", "stable 2", "code 123", "mode loud", "truncate -1",
                                "stray xyz", "inject 1", "frobnicate", "plug"}) {
        const QJsonObject reply = device.control().command(QString::fromLatin1(command));
        QCOMPARE(reply.value("Status").toString(), QStringLiteral("error"));
        QVERIFY2(!reply.value("Message").toString().isEmpty(), command);
    }
    // The port name is a symbolic link. Pulling out makes the name stop resolving, and plugging in
    // again must bring the link back under the same name.
    QVERIFY(device.control().pullOut());
    QVERIFY(!QFile::exists(device.port()));
    QCOMPARE(device.control().state().value("Plugged").toBool(), false);
    QVERIFY(device.control().plugIn());
    QVERIFY(QFileInfo(device.port()).isSymLink());
    QVERIFY(device.process().journalHas("unplugged"));
}

// Creates a main() with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(ScalesStandInsTest)
#include "tst_scales_standins.moc"
