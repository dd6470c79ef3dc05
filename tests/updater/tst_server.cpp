// The updater's server client against the update-server stand-in: the size
// request reads only the headers, a cancel ends the transfer at once, a
// stalled transfer ends after the transfer time-out (a slow one does not), a
// trickling one at its deadline, replies are held to their size, the
// progress reports, and how the address is joined.
#include "EmulatorClients.h"
#include "LocalData.h"
#include "LogCapture.h"
#include "ServerUpdates.h"
#include "TestSupport.h"
#include "UpdaterConfig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QtTest>

#include <memory>

using TestSupport::EmulatorProcess;

namespace {

QString journalPath()
{
    return TestSupport::testHome() + QStringLiteral("/server.journal");
}

QString updaterDir()
{
    return TestSupport::testHome() + QStringLiteral("/updater");
}

// Replies to requests for the installer file, in order.
QList<QJsonObject> fileReplies()
{
    QList<QJsonObject> out;
    for (const QJsonObject& e : readJsonLines(journalPath())) {
        if (e.value("Event").toString() == QLatin1String("reply") &&
            e.value("Path").toString() == QLatin1String("/updates/Setup.exe"))
            out.append(e);
    }
    return out;
}

} // namespace

class TstServer : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EmulatorProcess> m_server;
    std::unique_ptr<UpdaterConfig> m_config;
    std::unique_ptr<LocalData> m_local;
    std::unique_ptr<LogCapture> m_log;

    bool startServer(const QStringList& args)
    {
        m_server = std::make_unique<EmulatorProcess>(
            QStringLiteral("updateserver-emulator"),
            QStringList{"--journal", journalPath(), "--base", "/updates/", "--filename", "Setup.exe"} + args);
        return m_server->start();
    }

    // timeoutMs: the stall time-out; deadlineMs (when positive): the overall
    // limit of every request.
    std::unique_ptr<ServerUpdates> client(const QString& suffix = QStringLiteral("/updates/"), int timeoutMs = 5000,
                                          int deadlineMs = 0)
    {
        m_config->UpdateServerAddr = m_server->url() + suffix;
        m_config->transferTimeoutMs = timeoutMs;
        if (deadlineMs > 0) {
            m_config->requestTimeoutMs = deadlineMs;
            m_config->downloadTimeoutMs = deadlineMs;
        }
        m_local = std::make_unique<LocalData>(m_config.get());
        return std::make_unique<ServerUpdates>(m_config.get(), m_local.get());
    }

private slots:
    void init()
    {
        TestSupport::resetHome();
        QDir().mkpath(updaterDir());
        m_config = std::make_unique<UpdaterConfig>(updaterDir());
        m_config->ApplicationName = QStringLiteral("OrvelFront");
        m_log = std::make_unique<LogCapture>();
    }

    void cleanup()
    {
        m_server.reset();
        m_log.reset();
    }

    // The whole installer at 4 MB/s would take ten seconds; only its headers
    // are wanted.
    void sizeRequestReadsOnlyTheHeaders()
    {
        QVERIFY(startServer({"--set", "rate=4000000"}));
        auto updates = client();
        QElapsedTimer timer;
        timer.start();
        QVERIFY2(updates->checkVersion(), qPrintable(updates->error()));
        QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(updates->serverContentLength(), qint64(40000001));
        QVERIFY(m_log->contains(QStringLiteral("Server content size is [40000001]")));

        QTRY_COMPARE(fileReplies().size(), 1);
        const QJsonObject reply = fileReplies().constFirst();
        QCOMPARE(reply.value("Method").toString(), QStringLiteral("GET"));
        QCOMPARE(reply.value("End").toString(), QStringLiteral("client-closed"));
        QVERIFY(reply.value("Bytes").toDouble() < 8000000);
    }

    void cancelEndsTheTransferAtOnce()
    {
        QVERIFY(startServer({"--set", "rate=4000000"}));
        auto updates = client();
        QVERIFY(updates->checkVersion());
        int reports = 0;
        connect(updates.get(), &ServerUpdates::sgnSetProgress, updates.get(), [&] {
            if (++reports == 1)
                updates->sltCancelledFromUI();
        });
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!updates->download());
        QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(updates->error(), QStringLiteral("Прервано пользователем"));
        QCOMPARE(reports, 1);
        QVERIFY(m_log->contains(QStringLiteral("Interrupt from UI")));
        // The part written so far stays; the next start finds it too short.
        const QFileInfo partial(m_local->installerPath());
        QVERIFY(partial.exists());
        QVERIFY(partial.size() >= ServerUpdates::BlockSize && partial.size() < 40000001);
        QTRY_COMPARE(fileReplies().size(), 2);
        QCOMPARE(fileReplies().constLast().value("End").toString(), QStringLiteral("client-closed"));
    }

    // No wait is endless: a request on which nothing arrives for the stall
    // time-out ends, and so does one that trickles on past its deadline
    // (every byte would restart the stall clock). And what the server sends
    // is held to what a reply can be: a version description is small, and
    // the installer has the size that the description gave; the download
    // stops one byte past it, so that the file is found too long (and
    // deleted) at the next start. What an aborted reply still holds is not
    // read.
    void serverHeldToLimits_data()
    {
        QTest::addColumn<QStringList>("serverArgs");
        QTest::addColumn<int>("deadlineMs"); // 0: the defaults
        QTest::addColumn<bool>("checkOk");
        QTest::addColumn<bool>("downloadOk");
        QTest::addColumn<QString>("error");
        QTest::addColumn<qint64>("fileSize"); // -1: no file; -2: not looked at

        const QString cap = QString::number(ServerUpdates::MaxVersionReplyBytes);
        const QString tooLarge =
            QStringLiteral("Ошибка получения версии с сервера\n\nответ сервера больше %1 байт").arg(cap);
        QTest::newRow("version never answered")
            << QStringList{"--set", "versionStall=true"} << 0 << false << false
            << "Ошибка получения версии с сервера\n\nсервер не передал данных за 0.5 с" << qint64(-1);
        QTest::newRow("download stalls") << QStringList{"--set", "stallAfter=3000000"} << 0 << true << false
                                         << "Ошибка загрузки файла сервер не передал данных за 0.5 с" << qint64(-2);
        // 40 MB at 20 MB/s: two seconds in all, but never half a second
        // without a byte.
        QTest::newRow("slow but moving") << QStringList{"--set", "rate=20000000"} << 0 << true << true << ""
                                         << qint64(40000001);
        // About 130 bytes, one every 100 ms.
        QTest::newRow("version trickles past the deadline")
            << QStringList{"--set", "versionTrickleMs=100"} << 1500 << false << false
            << "Ошибка получения версии с сервера\n\nсервер не завершил ответ за 1.5 с" << qint64(-1);
        // 40 MB at 2 MB/s: twenty seconds.
        QTest::newRow("download runs past the deadline")
            << QStringList{"--set", "rate=2000000"} << 1500 << true << false
            << "Ошибка загрузки файла сервер не завершил ответ за 1.5 с" << qint64(-2);
        QTest::newRow("version reply of the largest size")
            << QStringList{"--set", "versionPadTo=" + cap} << 0 << true << true << "" << qint64(40000001);
        QTest::newRow("version reply one byte larger")
            << QStringList{"--set", QStringLiteral("versionPadTo=%1").arg(ServerUpdates::MaxVersionReplyBytes + 1)} << 0
            << false << false << tooLarge << qint64(-1);
        QTest::newRow("version reply of 30 MB")
            << QStringList{"--set", "versionPadTo=30000000"} << 0 << false << false << tooLarge << qint64(-1);
        // 60,000,000 bytes sent against 40,000,001 described.
        QTest::newRow("file larger than described")
            << QStringList{"--size", "60000000", "--set", "describedSize=40000001"} << 0 << true << false
            << "Ошибка загрузки файла сервер передаёт больше заявленных 40000001 байт" << qint64(40000002);
    }

    void serverHeldToLimits()
    {
        QFETCH(QStringList, serverArgs);
        QFETCH(int, deadlineMs);
        QFETCH(bool, checkOk);
        QFETCH(bool, downloadOk);
        QFETCH(QString, error);
        QFETCH(qint64, fileSize);
        QVERIFY(startServer(serverArgs));
        auto updates = client(QStringLiteral("/updates/"), 500, deadlineMs);
        QList<int> values;
        connect(updates.get(), &ServerUpdates::sgnSetProgress, updates.get(), [&](int v) { values.append(v); });
        QElapsedTimer timer;
        timer.start();
        bool ok = updates->checkVersion();
        QCOMPARE(ok, checkOk);
        if (ok)
            ok = updates->download();
        QCOMPARE(ok, downloadOk);
        QCOMPARE(updates->error(), error);
        QVERIFY2(timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));
        const QFileInfo file(m_local->installerPath());
        if (fileSize != -2)
            QCOMPARE(file.exists() ? file.size() : -1, fileSize);
        for (int v : values)
            QVERIFY2(v <= 100, qPrintable(QString::number(v)));
        QVERIFY2(!m_log->contains(QStringLiteral("device not open")), qPrintable(m_log->lines().join('\n')));
    }

    // A reply that ends in good order but short of its announced length is
    // a failed download: the network layer may take it as complete (as it
    // does after a connection cut at an unlucky moment).
    void replyShorterThanAnnouncedFails()
    {
        QVERIFY(startServer({"--set", "chunkedEndAfter=5000000"}));
        auto updates = client();
        QVERIFY2(updates->checkVersion(), qPrintable(updates->error()));
        QVERIFY(!updates->download());
        QCOMPARE(updates->error(),
                 QStringLiteral("Ошибка загрузки файла передача прервана: получено 5000000 из 40000001 байт"));
        QVERIFY(!m_log->contains(QStringLiteral("Complete downloaded")));
        QCOMPARE(QFileInfo(m_local->installerPath()).size(), qint64(5000000));
    }

    // Reports after each block of 1 MiB: 1,048,576 of 50,000,000 is 2 %,
    // 2,097,152 is 4 % (4.19 cut); the end reports 100 %.
    void progressReports()
    {
        QVERIFY(startServer({"--size", "50000000"}));
        auto updates = client();
        QVERIFY(updates->checkVersion());
        QList<int> values;
        connect(updates.get(), &ServerUpdates::sgnSetProgress, updates.get(), [&](int v) { values.append(v); });
        QVERIFY(updates->download());
        QVERIFY(values.size() >= 3);
        QCOMPARE(values.at(0), 2);
        QCOMPARE(values.at(1), 4);
        QCOMPARE(values.constLast(), 100);
        QVERIFY(m_log->contains(QStringLiteral("Downloaded 2097152 of 50000000 (4 %)")));
        QVERIFY(m_log->contains(QStringLiteral("Complete downloaded")));
    }

    // The suffix is appended as it stands: without the trailing slash the
    // last path segment runs into "version".
    void addressWithoutTrailingSlash()
    {
        QVERIFY(startServer({}));
        auto updates = client(QStringLiteral("/updates"));
        QVERIFY(!updates->checkVersion());
        QVERIFY2(updates->error().startsWith(QStringLiteral("Ошибка получения версии с сервера\n\n")),
                 qPrintable(updates->error()));
        QTRY_VERIFY(!readJsonLines(journalPath()).isEmpty());
        bool asked = false;
        for (const QJsonObject& e : readJsonLines(journalPath()))
            asked = asked || e.value("Path").toString() == QLatin1String("/updatesversion");
        QVERIFY(asked);
    }
};

QTEST_GUILESS_MAIN(TstServer)
#include "tst_server.moc"
