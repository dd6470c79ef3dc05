// The drop file is looked at every 5 s from the module's construction on,
// before init and without any configuration.

#include <QElapsedTimer>
#include <QFileInfo>
#include <QtTest>

#include "ScanReceiver.h"
#include "Scaner.h"
#include "TestSupport.h"

class TstScannerTimers : public QObject
{
    Q_OBJECT

private slots:
    void dropFileIsPolledFromConstruction()
    {
        TestSupport::resetHome();
        const QString path = Scaner::barcodeFilePath();
        QVERIFY(TestSupport::writeFile(path, "4810000010017"));
        QElapsedTimer clock;
        clock.start();
        Scaner scaner;
        ScanReceiver receiver(scaner);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.got, QStringList{"goods:4810000010017"}, Scaner::filePollMs + 2000);
        // Not at once; the module's coarse timer may fire up to 5% early.
        QVERIFY2(clock.elapsed() >= Scaner::filePollMs * 94 / 100, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!QFileInfo::exists(path));
    }
};

QTEST_GUILESS_MAIN(TstScannerTimers)
#include "tst_scanner_timers.moc"
