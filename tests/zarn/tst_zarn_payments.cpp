// Whole QR payments and refunds through the zarnlib-emulator stand-in
// library: what crossed into the library (its journal), the call-backs, the
// confirmation code, interrupts, failures, unreadable replies, the QR picture
// and the GUI staying alive while the library blocks.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <utility>

#include "Check.h"
#include "EmulatorClients.h"
#include "LibraryStandIn.h"
#include "LogCapture.h"
#include "QrDecode.h"
#include "TestSupport.h"
#include "ZarnLibIntegration.h"
#include "ZarnProtocol.h"

#ifndef ZARNLIB_EMULATOR_PATH
#error "ZARNLIB_EMULATOR_PATH must name the stand-in library"
#endif

namespace {

// Drives ZarnLibIntegration through whole payments against the emulator and compares three records
// of each: the journal of what reached the library, the signal lines gathered by Recorder, and the
// receipts passed to the print slot. init() clears these records and builds a fresh module before
// every test row. A test then sets the emulator's control, runs saleOf() or refund(), and reads
// the records. settle() has to run between a payment and the checks, because signals from other
// threads arrive only when the event loop runs.
const QString LibPath = QStringLiteral(ZARNLIB_EMULATOR_PATH);
// The same stand-in without the setCncp export.
const QString NoSetCncpLibPath = QStringLiteral(ZARNLIB_EMULATOR_NOSETCNCP_PATH);

// The given total replaces the sum of the lines and need not match it: openCheck(12.5) still holds
// one line of 2 x 1.5 = 3. A test can thus tell that the requested sum comes from TotalSum and not
// from adding up the lines.
Orvel::Check openCheck(double total)
{
    QJsonObject goods{{"Name", "Milk"}, {"Barcode", "460"}, {"Price", 1.5}};
    QJsonObject line{{"Goods", goods}, {"Price", 1.5}, {"Quantity", 2}, {"TotalSum", 3}};
    Orvel::Check check(QJsonObject{{"Lines", QJsonArray{line}}});
    check.TotalSum = total;
    check.StatusFlag = Orvel::Document::StatusOpen;
    return check;
}

// Every signal of the module as a line of text, in arrival order. Signals
// from the library's and the task's threads arrive queued, as in the program.
class Recorder : public QObject
{
public:
    // The recorder is the context object of its connections, so they end when it is destroyed.
    // Signals emitted on another thread are queued to the recorder's own thread, which keeps the
    // plain string lists free of concurrent writes.
    explicit Recorder(ZarnLibIntegration* module)
    {
        // The returned slot holds its own copy of the prefix, because it is called long after
        // add() has returned.
        auto add = [this](const QString& prefix) {
            return [this, prefix](const QString& text) { events << prefix + text; };
        };
        connect(module, &ZarnLibIntegration::sgnShowError, this, add("error:"));
        connect(module, &ZarnLibIntegration::sgnSetQrCode, this, add("qr:"));
        connect(module, &ZarnLibIntegration::sgnSetProgress, this, add("progress:"));
        // The event list gets just a marker and the image data goes to a separate list, so
        // expected sequences can be written without the base64 text.
        connect(module, &ZarnLibIntegration::sgnSetQrCodePixmap, this, [this](const QString& data) {
            events << QStringLiteral("pixmap");
            pixmaps << data;
        });
        connect(module, &ZarnLibIntegration::sgnSetProgressText, this, add("progressText:"));
        connect(module, &ZarnLibIntegration::sgnHideInformationWindow, this, [this] { events << "hide"; });
        connect(module, &ZarnLibIntegration::sgnShowReport, this,
                [this](const QString& title, const QString& text) { events << "report:" + title + "|" + text; });
        // This is a second connection to the same signal, made direct so that it runs on the
        // emitting thread. The queued one above runs on the recorder's thread and could not tell
        // where the signal came from.
        connect(
            module, &ZarnLibIntegration::sgnSetQrCode, this,
            [this](const QString&) {
                if (QThread::currentThread() != qApp->thread())
                    qrOffGuiThread = true;
            },
            Qt::DirectConnection);
    }
    QStringList events;
    QStringList pixmaps;
    // Written on the emitting thread and read by the test, hence atomic. It is set once and not
    // cleared, so one emission off the GUI thread is enough to leave it true.
    std::atomic<bool> qrOffGuiThread{false};
};

} // namespace

class ZarnPayments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void configuration_data();
    void configuration();
    void relativeLibraryPathIsTakenFromProgramFolder();
    void saleEndToEnd();
    void saleWithPayersQrCode();
    void saleRefusedBeforeTheLibrary_data();
    void saleRefusedBeforeTheLibrary();
    void refundEndToEnd();
    void confirmationCode();
    void setCncpOutsidePaymentOnlyLogs();
    void interruptStopsThePayment();
    void interruptBeforeTheLibraryCallStopsThePayment();
    void libraryFailures_data();
    void libraryFailures();
    void replyFillingTheWholeBuffer();
    void qrTextTooLongForACode();
    void qrCallbackWithNulTerminatedText();
    void guiStaysAliveAndSecondPaymentIsRefused();
    void secondTapWhileTheReceiptPrintsKeepsTheOutcome_data();
    void secondTapWhileTheReceiptPrintsKeepsTheOutcome();
    void libraryNotLoadable_data();
    void libraryNotLoadable();
    void selfTest();

private:
    // A failed QVERIFY leaves just this helper: the test is marked as failed, but the calling
    // function runs on.
    void setControl(const QJsonObject& control) { QVERIFY(standIn->setControl(control)); }
    QList<QJsonObject> journal(const QString& event) const { return standIn->journal(event); }
    void makeModule(const QJsonObject& extra = {});
    // Runs a sale of the check with next number 58 and waits for the queued
    // signals.
    void saleOf(const Orvel::Check& check, const QString& payerQr = QString(), double sum = 0);
    void settle();

    std::unique_ptr<TestSupport::LibraryStandIn> standIn;
    std::unique_ptr<ZarnLibIntegration> module;
    std::unique_ptr<Recorder> recorder;
    QStringList printed;
    bool printAnswer = true;
};

// Runs once, so all tests share this emulator object, and init() has to clear what the previous
// test left in it.
void ZarnPayments::initTestCase()
{
    TestSupport::resetHome();
    standIn = std::make_unique<TestSupport::LibraryStandIn>("ZARNLIB_EMULATOR", QStringLiteral("zarnlib"));
}

// Runs before every row of every test. The control is emptied first, so that a delay or failure
// set by one test does not reach the next.
void ZarnPayments::init()
{
    setControl({});
    standIn->forgetJournal();
    printed.clear();
    printAnswer = true;
    makeModule();
}

// Replaces the current module, so a test may call it again after init() to get other settings.
// Entries of extra win over the default section, because insert() overwrites an existing key. The
// recorder is attached after the module's init() and therefore sees nothing emitted during
// configuration.
void ZarnPayments::makeModule(const QJsonObject& extra)
{
    recorder.reset();
    module = std::make_unique<ZarnLibIntegration>();
    QJsonObject section{{"LibPath", LibPath}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        section.insert(it.key(), it.value());
    QVERIFY2(module->init(section), qPrintable(module->errorString()));
    recorder = std::make_unique<Recorder>(module.get());
    // The module gets the slot's return value, which works for a direct call on the module's own
    // thread; a queued connection would lose it. When a test connects a further slot to this
    // signal, both run and the value of the one connected last is used.
    connect(module.get(), &ZarnLibIntegration::sgnPrintText, module.get(), [this](const QString& text) {
        printed << text;
        return printAnswer;
    });
}

// The 50 ms need not cover the payment itself: sale() returns after the library has finished, even
// with the 800 ms delay used below. The wait is for signals still in the queue at that moment.
void ZarnPayments::settle()
{
    // Signals queued from the library's and the task's threads.
    QTest::qWait(50);
    QCoreApplication::processEvents();
}

// A sum of 0 leaves the amount to the check: a total of 12.5 is requested as 12.5, while a sum of
// 5 on a check of 7 requests 5. Each call connects two more slots to the module. The earlier ones
// still run, but the value returned by the newest is used, so a repeated call pays its own check.
void ZarnPayments::saleOf(const Orvel::Check& check, const QString& payerQr, double sum)
{
    connect(module.get(), &ZarnLibIntegration::sgnGetCheckContent, module.get(), [check] { return check; });
    connect(module.get(), &ZarnLibIntegration::sgnGetNextCheckNumber, module.get(), [] { return 58; });
    module->sale(payerQr, sum);
    settle();
}

// The columns "ok" and "initialized" differ in the first row alone: an empty section counts as a
// success that leaves the module unconfigured. In the other rows both are true or both are false.
void ZarnPayments::configuration_data()
{
    QTest::addColumn<QJsonObject>("section");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("initialized");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("empty") << QJsonObject() << true << false << QString() << "Skip configuration";
    QTest::newRow("no such file") << QJsonObject{{"LibPath", "/nonexistent/OrvelZarnLib.so"}} << false << false
                                  << "Неверная конфигурация пути библиотеки OrvelZarn: /nonexistent/OrvelZarnLib.so"
                                  << "Wrong OrvelZarn lib configuration /nonexistent/OrvelZarnLib.so";
    // Without a LibPath key the default file name is used, taken from the program's folder, and
    // the message shows the resulting full path.
    QTest::newRow("default library name, not there")
        << QJsonObject{{"ShowReport", true}} << false << false
        << "Неверная конфигурация пути библиотеки OrvelZarn: " +
               QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("OrvelZarnLib.dll")
        << "Wrong OrvelZarn lib configuration ";
    // A LibPath that is present but empty does not fall back to the default name; the message ends
    // right after the colon.
    QTest::newRow("empty path") << QJsonObject{{"LibPath", ""}} << false << false
                                << "Неверная конфигурация пути библиотеки OrvelZarn: "
                                << "Wrong OrvelZarn lib configuration ";
    // The path is valid here, so the failure can come from the empty name alone. A missing name is
    // no error and gives OVZARN, as the next row shows.
    QTest::newRow("empty integration") << QJsonObject{{"LibPath", LibPath}, {"IntegrationName", ""}} << false << false
                                       << "Неверно указано название интеграции"
                                       << "Wrong OrvelZarn IntegrationName";
    QTest::newRow("defaults") << QJsonObject{{"LibPath", LibPath}} << true << true << QString()
                              << "IntegrationName: [OVZARN]";
    QTest::newRow("scan mode") << QJsonObject{{"LibPath", LibPath}, {"ModeScanMobileQrCode", true}} << true << true
                               << QString() << "Mode Scan Mobile Qr Code: [1]";
}

void ZarnPayments::configuration()
{
    QFETCH(QJsonObject, section);
    QFETCH(bool, ok);
    QFETCH(bool, initialized);
    QFETCH(QString, error);
    QFETCH(QString, logLine);
    LogCapture log;
    // A module of its own is used because the one made by init() is already configured. The log
    // capture is created before it so that the lines written during init() are caught.
    ZarnLibIntegration zarn;
    QCOMPARE(zarn.init(section), ok);
    QCOMPARE(zarn.isInitialized(), initialized);
    QCOMPARE(zarn.errorString(), error);
    QVERIFY2(log.contains(logLine), qPrintable(log.lines().join('\n')));
    // A key missing from the section reads as false, so this line also holds for the rows where
    // init() fails.
    QCOMPARE(zarn.isModeScanMobileQrCode(), section.value("ModeScanMobileQrCode").toBool());
    QVERIFY(!zarn.isSoftwareModule());
}

// The first half relies on the emulator lying outside the program's folder; otherwise the bare
// file name would be found there and the load from the current folder could not be told apart.
void ZarnPayments::relativeLibraryPathIsTakenFromProgramFolder()
{
    // A copy of the library in the current folder is not the one configured.
    QTemporaryDir work;
    const QString name = QFileInfo(LibPath).fileName();
    QVERIFY(QFile::copy(LibPath, work.filePath(name)));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));
    ZarnLibIntegration fromCurrent;
    // The outcome is stored and checked later, because a failing QVERIFY here would return before
    // the current folder is restored.
    const bool loadedFromCurrent = fromCurrent.init({{"LibPath", name}});
    const QString expected = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(name);
    // The same library named relative to the program's folder is found.
    ZarnLibIntegration fromProgram;
    const QString relative = QDir(QCoreApplication::applicationDirPath()).relativeFilePath(LibPath);
    const bool loadedFromProgram = fromProgram.init({{"LibPath", relative}});
    // The current folder belongs to the whole process. It is put back before the first check that
    // can return early, so later tests do not run inside a temporary folder that has been deleted.
    QDir::setCurrent(previous);
    QVERIFY(!loadedFromCurrent);
    QCOMPARE(fromCurrent.errorString(),
             "Неверная конфигурация пути библиотеки OrvelZarn: " + QDir::cleanPath(expected));
    QVERIFY2(loadedFromProgram, qPrintable(fromProgram.errorString()));
}

void ZarnPayments::saleEndToEnd()
{
    // ShowReport is what makes the final "report:" entry appear in the events compared below.
    makeModule({{"ShowReport", true}});
    LogCapture log;
    saleOf(openCheck(12.5));
    QVERIFY(module->getResult());

    const QList<QJsonObject> executes = journal("execute");
    QCOMPARE(executes.size(), 1);
    // The check number crosses as text although the slot returns the integer 58. Each check line
    // is flattened to name, barcode, price, quantity and sum, so 2 pieces at 1.5 become "Milk 460
    // 1.5 2 3".
    const QJsonObject expected{{"totalSum", 12.5},
                               {"checkNumber", "58"},
                               {"payerQrCode", ""},
                               {"checkLines", QJsonArray{"Milk 460 1.5 2 3"}},
                               {"integration", "OVZARN"}};
    QCOMPARE(executes[0].value("Request").toObject(), expected);
    // Sent in the indented form, with its exact length and the buffer size.
    QCOMPARE(executes[0].value("RequestText").toString(),
             QString::fromUtf8(QJsonDocument(expected).toJson(QJsonDocument::Indented)));
    // The length is counted in UTF-8 bytes and not in QString characters; the two would differ as
    // soon as a goods name held a Cyrillic letter.
    QCOMPARE(executes[0].value("RequestLength").toInt(), executes[0].value("RequestText").toString().toUtf8().size());
    QCOMPARE(executes[0].value("ReplyCapacity").toInt(), 4096);

    // The reply the library gave is what the getters and the receipt show.
    const QJsonObject reply =
        QJsonDocument::fromJson(journal("reply").value(0).value("Reply").toString().toUtf8()).object();
    QCOMPARE(module->getPaymentUid(), reply.value("paymentUid").toString());
    QCOMPARE(module->getInvoiceId(), reply.value("invoiceId").toString());
    QCOMPARE(module->getTotalSum(), 12.5);
    QCOMPARE(module->getCncp(), 0);
    QCOMPARE(printed.size(), 1);
    // The expected receipt is built from the module's own parsed data, so this proves that the
    // right text was printed once; the next line checks that the library's payment id really is in
    // it.
    QCOMPARE(printed[0], Zarn::saleReceiptText("58", module->lastRtpData()));
    QVERIFY(printed[0].contains("\n  " + module->getPaymentUid() + "\n"));

    // Call-backs: the QR text with its picture, then progress; the picture
    // decodes to the text.
    const QString qrText = journal("qr").value(0).value("Text").toString();
    QVERIFY(qrText.startsWith("https://"));
    const QString progress = journal("progress").value(0).value("Text").toString();
    QCOMPARE(recorder->events,
             QStringList({"progressText:Создается QR код для сканирования покупателем...", "qr:" + qrText, "pixmap",
                          "progress:" + progress, "hide", "report:Успешно завершено|" + printed[0]}));
    // Shows that the library's call-back did not run on the GUI thread, while the order of the
    // events above still held through the queue.
    QVERIFY(recorder->qrOffGuiThread);
    QString decoded, failure;
    // Where zbarimg cannot be run, the picture is not decoded and the test can still pass.
    if (haveZbarimg()) {
        QVERIFY2(decodeQrImage(imageFromDataUrl(recorder->pixmaps[0]), &decoded, &failure), qPrintable(failure));
        QCOMPARE(decoded, qrText);
    }
    QVERIFY(log.contains("Received QR from library by callback: " + qrText));
    QVERIFY(log.contains("Received progress from library by callback: " + progress));
    QVERIFY(log.contains("OK, executed result is:\n" + journal("reply").value(0).value("Reply").toString() + "]"));
}

// With a code supplied by the payer the module shows that code itself and the library issues none.
// The check's total of 7 and the sum of 5 differ on purpose, to show that an explicit sum wins.
void ZarnPayments::saleWithPayersQrCode()
{
    const QString payerCode = "https://pay.example.by/payer/ABC123";
    saleOf(openCheck(7), payerCode, 5);
    QVERIFY(module->getResult());
    const QJsonObject request = journal("execute").value(0).value("Request").toObject();
    QCOMPARE(request.value("payerQrCode").toString(), payerCode);
    QCOMPARE(request.value("totalSum").toDouble(), 5.0);
    QCOMPARE(recorder->events.mid(0, 3),
             QStringList({"progressText:Отсканирован QR код покупателя.", "qr:" + payerCode, "pixmap"}));
    QVERIFY(!recorder->qrOffGuiThread); // drawn on the GUI thread, not by the library
    QVERIFY(journal("qr").isEmpty());
}

// Each row spoils one condition and keeps the other two good: the status is 1, the total is 0.0,
// or the next number is 0, which counts as no number.
void ZarnPayments::saleRefusedBeforeTheLibrary_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("nextNumber");
    QTest::addColumn<QString>("error");
    QTest::newRow("check not open") << 12.5 << 1 << 58 << "Имеющийся чек не может быть оплачен";
    QTest::newRow("nothing to pay") << 0.0 << 0 << 58 << "Имеющийся чек не может быть оплачен";
    QTest::newRow("no next number") << 12.5 << 0 << 0 << "Невозможно установить номер следующего кассового документа.";
}

// The slots are connected by hand because saleOf() would answer 58 for the next number in every
// row.
void ZarnPayments::saleRefusedBeforeTheLibrary()
{
    QFETCH(double, total);
    QFETCH(int, status);
    QFETCH(int, nextNumber);
    QFETCH(QString, error);
    Orvel::Check check = openCheck(total);
    check.StatusFlag = status;
    connect(module.get(), &ZarnLibIntegration::sgnGetCheckContent, module.get(), [check] { return check; });
    connect(module.get(), &ZarnLibIntegration::sgnGetNextCheckNumber, module.get(),
            [nextNumber] { return nextNumber; });
    module->sale(QString(), 0);
    settle();
    QVERIFY(!module->getResult());
    // The error is the last event here, with no "hide" after it, unlike the failures that come
    // from the library.
    QCOMPARE(recorder->events.last(), "error:" + error);
    QVERIFY(journal("execute").isEmpty());
    QVERIFY(printed.isEmpty());
}

void ZarnPayments::refundEndToEnd()
{
    makeModule({{"ShowReport", true}, {"IntegrationName", "SHOP7"}});
    // Overrides one field of the emulator's reply. The 8.3 is what remains of the original
    // payment, kept apart from the 4.2 being refunded so that a mix-up in the getter or the
    // receipt would show.
    setControl({{"Reply", QJsonObject{{"totalSum", 8.3}}}});
    module->refund("U1", "57", 4.2);
    settle();
    QVERIFY(module->getResult());
    const QJsonObject expected{
        {"totalSum", 4.2}, {"checkNumber", "57"}, {"refund", true}, {"paymentUid", "U1"}, {"integration", "SHOP7"}};
    QCOMPARE(journal("execute").value(0).value("Request").toObject(), expected);
    QCOMPARE(module->getTotalSum(), 8.3);
    QCOMPARE(module->getPaymentUid(), QString("U1"));
    QCOMPARE(printed.size(), 1);
    QCOMPARE(printed[0], Zarn::refundReceiptText("57", module->lastRtpData(), 4.2));
    QVERIFY(printed[0].contains("Возвращена сумма:\n  4.20\nОстаток суммы по исходной операции:\n  8.30\n"));
    QCOMPARE(recorder->events.last(), "report:Возврат произведен успешно|" + printed[0]);
    QVERIFY(journal("qr").isEmpty());
}

// The emulator holds the payment until a code arrives, so this works only because sale() processes
// events while it waits. A blocked GUI thread could not deliver the code before the 5000 ms run
// out.
void ZarnPayments::confirmationCode()
{
    setControl({{"WaitCncp", true}, {"CncpTimeoutMs", 5000}});
    LogCapture log;
    // The cashier types the payer's code once the QR code is shown.
    connect(
        module.get(), &ZarnLibIntegration::sgnSetQrCode, module.get(), [this] { module->setCncp(1234); },
        Qt::QueuedConnection);
    saleOf(openCheck(3));
    QVERIFY(module->getResult());
    QCOMPARE(module->getCncp(), 1234);
    const QList<QJsonObject> set = journal("setCncp");
    QCOMPARE(set.size(), 1);
    QCOMPARE(set[0].value("Cncp").toInt(), 1234);
    // The code reached the library during the running payment and not after it.
    QVERIFY(set[0].value("Running").toBool());
    QVERIFY(log.contains("SetCncp 1234"));
    QVERIFY(printed.value(0).contains("КПСО:\n  1234\n"));
}

void ZarnPayments::setCncpOutsidePaymentOnlyLogs()
{
    // With the library loaded by a finished payment, the skip below can be due only to no payment
    // being in progress. The log and the journal are started afresh afterwards, so they hold just
    // the two late calls.
    saleOf(openCheck(3)); // the library is loaded
    LogCapture log;
    standIn->forgetJournal();
    module->setCncp(1234);
    module->interrupt();
    QVERIFY(log.contains("SetCncp skip, lib is not in progress"));
    QVERIFY(log.contains("Interrupt"));
    QVERIFY(journal("setCncp").isEmpty());
    QVERIFY(journal("interrupt").isEmpty());
}

// Nobody enters a code, so without the interrupt the library would wait for up to 20000 ms. The
// limit of 10000 ms below lies well under that, so a payment that merely timed out cannot pass as
// interrupted.
void ZarnPayments::interruptStopsThePayment()
{
    setControl({{"WaitCncp", true}, {"CncpTimeoutMs", 20000}});
    LogCapture log;
    connect(
        module.get(), &ZarnLibIntegration::sgnSetProgress, module.get(), [this] { module->interrupt(); },
        Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    saleOf(openCheck(3));
    QVERIFY(clock.elapsed() < 10000);
    QVERIFY(!module->getResult());
    QCOMPARE(journal("interrupt").value(0).value("Running").toBool(), true);
    QVERIFY(recorder->events.contains("error:Операция прервана"));
    QVERIFY(log.contains("executed result [0], last error is:\nОперация прервана]"));
    QVERIFY(printed.isEmpty());
}

void ZarnPayments::interruptBeforeTheLibraryCallStopsThePayment()
{
    // The QR window is open while the fiscal model is asked for the next
    // number (it waits for its service with events processed): "Прервать"
    // pressed then closes the window, so the payment must not start after it.
    LogCapture log;
    bool interrupted = false;
    // saleOf() connects its own slot for the number after this one. Both run, so the interrupt
    // happens here while the value used is the later slot's, also 58.
    connect(module.get(), &ZarnLibIntegration::sgnGetNextCheckNumber, module.get(), [&] {
        // The exchange lets the first request alone interrupt. The second payment below passes
        // through this same slot and has to get through.
        if (!std::exchange(interrupted, true))
            module->interrupt();
        return 58;
    });
    saleOf(openCheck(3));
    QVERIFY(!module->getResult());
    QVERIFY(journal("execute").isEmpty());
    QVERIFY(printed.isEmpty());
    QVERIFY(log.contains("Interrupt"));
    QCOMPARE(recorder->events.last(), QString("hide"));
    // The next payment is not affected.
    recorder->events.clear();
    // Calls sale() directly, since the slots connected by saleOf() are still in place and provide
    // the check and the number.
    module->sale(QString(), 0);
    settle();
    QVERIFY(module->getResult());
    // Exactly one entry: the second payment reached the library and the interrupted one did not.
    QCOMPARE(journal("execute").size(), 1);
}

void ZarnPayments::libraryFailures_data()
{
    QTest::addColumn<QJsonObject>("control");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("declined") << QJsonObject{{"Outcome", "failure"}, {"ErrorText", "Недостаточно средств"}}
                              << "Недостаточно средств"
                              << "last error is:\nНедостаточно средств]";
    // The cashier gets a general message when the library gives no text, while the log keeps the
    // empty text as it came, with the bracket directly after the line break.
    QTest::newRow("declined without a text")
        << QJsonObject{{"Outcome", "failure"}, {"ErrorText", ""}} << "Ошибка выполнения операции OrvelZarnLib"
        << "last error is:\n]";
    QTest::newRow("not JSON") << QJsonObject{{"Outcome", "notJson"}}
                              << "Ошибка распознавания ответа библиотеки OrvelZarnLib"
                              << "Ошибка разбора параметров:\n";
}

void ZarnPayments::libraryFailures()
{
    QFETCH(QJsonObject, control);
    QFETCH(QString, error);
    QFETCH(QString, logLine);
    setControl(control);
    LogCapture log;
    saleOf(openCheck(3));
    QVERIFY(!module->getResult());
    // One error, then the information window goes; nothing printed.
    QCOMPARE(recorder->events.filter("error:"), QStringList{"error:" + error});
    QCOMPARE(recorder->events.last(), QString("hide"));
    QVERIFY(printed.isEmpty());
    QVERIFY2(!log.matching(logLine).isEmpty(), qPrintable(log.lines().join('\n')));
}

// The reply uses the whole capacity of 4096. A module that gave up the last character for a
// terminator would report 4095 here, and the payment id shows that the full text was still parsed.
void ZarnPayments::replyFillingTheWholeBuffer()
{
    setControl({{"Outcome", "fullBuffer"}});
    saleOf(openCheck(3));
    QVERIFY(module->getResult());
    QCOMPARE(module->getLastMessage().size(), 4096);
    QVERIFY(!module->getPaymentUid().isEmpty());
}

void ZarnPayments::qrTextTooLongForACode()
{
    // The encoder throws on the library's thread; the payment goes on.
    const QString tooLong(3500, 'q'); // byte mode: at most 2953 bytes
    setControl({{"QrText", tooLong}});
    LogCapture log;
    saleOf(openCheck(3));
    QVERIFY(module->getResult());
    QVERIFY(recorder->events.contains("error:Невозможно построить изображение QR кода"));
    // The picture signal is still sent after the error, with the URL prefix and no image data
    // behind it.
    QCOMPARE(recorder->pixmaps, QStringList{"data:image/png;base64,"});
    QVERIFY(!log.criticalLines().filter("cannot be drawn").isEmpty());
}

// The event is compared as a whole string, so a NUL character left at the end of the text would
// make the entry differ and fail the test.
void ZarnPayments::qrCallbackWithNulTerminatedText()
{
    setControl({{"QrText", "https://pay.example.by/rtpraschet/nul-terminated"}, {"QrLengthNul", true}});
    saleOf(openCheck(3));
    QVERIFY(recorder->events.contains("qr:https://pay.example.by/rtpraschet/nul-terminated"));
}

// The timer fires every 30 ms while the library takes 800 ms. If sale() blocked the GUI thread,
// little more than the 50 ms of settle() would be left for ticks, too short to expect three.
void ZarnPayments::guiStaysAliveAndSecondPaymentIsRefused()
{
    setControl({{"DelayMs", 800}});
    int ticks = 0;
    QTimer timer;
    timer.setInterval(30);
    connect(&timer, &QTimer::timeout, this, [&] {
        // The third tick comes at about 90 ms, well inside the delay, so this call is nested in
        // the event processing of the first payment. One tick later the result must still read as
        // not successful, because that payment has not finished.
        if (++ticks == 3)
            module->sale(QString(), 1); // a second tap on "pay"
        if (ticks == 4)
            QVERIFY(!module->getResult());
    });
    timer.start();
    saleOf(openCheck(3));
    timer.stop();
    QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
    QVERIFY(recorder->events.contains("error:" + ZarnLibIntegration::busyText()));
    QCOMPARE(journal("execute").size(), 1);
    // The refused call must not spoil the first payment: its result is a success and one receipt
    // was printed.
    QVERIFY(module->getResult());
    QCOMPARE(printed.size(), 1);
}

void ZarnPayments::secondTapWhileTheReceiptPrintsKeepsTheOutcome_data()
{
    QTest::addColumn<bool>("refund");
    QTest::newRow("sale") << false;
    QTest::newRow("refund") << true;
}

void ZarnPayments::secondTapWhileTheReceiptPrintsKeepsTheOutcome()
{
    // The fiscal model prints the receipt while it waits for its service
    // with events processed. A second tap meanwhile (the payment form resets
    // the result, then pays) is refused, and the finished payment still reads
    // as a success for its own caller.
    QFETCH(bool, refund);
    bool nestedResult = true;
    bool tapped = false;
    // Connected after the fixture's print slot, which still runs and collects the text; the value
    // returned here is the one the module gets.
    connect(module.get(), &ZarnLibIntegration::sgnPrintText, module.get(), [&, refund](const QString&) {
        // Guards against recursion: should a receipt be printed again, it is accepted at once
        // without another nested tap.
        if (std::exchange(tapped, true))
            return true;
        // The local loop keeps the print call from returning until the second tap has been
        // handled, so the tap falls between the library's reply and the end of the payment.
        QEventLoop printing;
        QTimer::singleShot(0, &printing, [&, refund] {
            module->resetResult();
            if (refund)
                module->refund("U2", "60", 1);
            else
                module->sale(QString(), 1);
            // The variable starts as true, so the false expected below can come only from this
            // reading after the refused call.
            nestedResult = module->getResult();
            printing.quit();
        });
        printing.exec();
        return true;
    });
    if (refund) {
        module->refund("U1", "57", 4.2);
        settle();
    } else {
        saleOf(openCheck(3));
    }
    QVERIFY(tapped);
    QVERIFY(!nestedResult);
    QVERIFY(recorder->events.contains("error:" + ZarnLibIntegration::busyText()));
    QCOMPARE(journal("execute").size(), 1);
    // resetResult() ran during printing, so a success here means the module sets the outcome after
    // the print slot has returned.
    QVERIFY(module->getResult());
    QVERIFY(!module->getPaymentUid().isEmpty());
}

void ZarnPayments::libraryNotLoadable_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("logLine");
    // The files can be written here because initTestCase(), which resets the home folder, runs
    // before any data function.
    const QString fake = TestSupport::testHome() + "/libnotalibrary.so";
    QVERIFY(TestSupport::writeFile(fake, "not a shared object"));
    const QString text = TestSupport::testHome() + "/OrvelZarnLib.txt";
    QVERIFY(TestSupport::writeFile(text, "not a library file name"));
    QTest::newRow("not a shared object") << fake << "Error loading library [" + fake + "]";
    QTest::newRow("not a library file name") << text << "Error: File [" + text + "] is not correct OrvelZarnLib";
    QTest::newRow("setCncp missing") << NoSetCncpLibPath
                                     << "Error binding setCncp function to library - function not resolved";
}

// init() accepts all these paths, since the files exist; the fault shows only when a payment tries
// to load the library.
void ZarnPayments::libraryNotLoadable()
{
    QFETCH(QString, path);
    QFETCH(QString, logLine);
    recorder.reset();
    module = std::make_unique<ZarnLibIntegration>();
    QVERIFY(module->init({{"LibPath", path}}));
    recorder = std::make_unique<Recorder>(module.get());
    LogCapture log;
    saleOf(openCheck(3));
    QVERIFY(!module->getResult());
    QCOMPARE(recorder->events.filter("error:"), QStringList{"error:Невозможно подключить библиотеку OrvelZarnLib"});
    QCOMPARE(recorder->events.last(), QString("hide"));
    QVERIFY2(log.contains(logLine), qPrintable(log.lines().join('\n')));
    // The next payment tries again, and the library is never called.
    saleOf(openCheck(3));
    // One log capture spans both payments, so two matching lines prove that a failed load is not
    // remembered and the second payment tries again.
    QCOMPARE(log.matching(logLine).size(), 2);
    QVERIFY(journal("execute").isEmpty());
}

// The self-test runs on a reply held by the module: a receipt is printed and the getters are
// filled, yet nothing is executed in the library.
void ZarnPayments::selfTest()
{
    LogCapture log;
    module->doTest();
    settle();
    QCOMPARE(printed.size(), 1);
    // The expected time is converted from UTC to the machine's zone, so the test holds anywhere:
    // at UTC+3 the receipt shows 08:59:35. The 710 ms are dropped by the format.
    const QDateTime local = QDateTime(QDate(2026, 7, 24), QTime(5, 59, 35, 710), Qt::UTC).toLocalTime();
    QVERIFY(printed[0].contains("Дата операции:\n  " + local.toString("dd.MM.yyyy hh:mm:ss") + "\n"));
    QVERIFY(printed[0].contains("Сумма операции:\n  2.34\nКПСО:\n  12345\n"));
    QCOMPARE(module->getInvoiceId().size(), 30);
    QCOMPARE(module->getPaymentUid().size(), 35);
    QVERIFY(recorder->events.contains("qr:12345"));
    QVERIFY(log.contains("Answer parsed ok"));
    QVERIFY(log.contains("Check promt result: 1"));
    QVERIFY(journal("execute").isEmpty());
}

// Creates the application object before the test class runs; the queued signals, qApp->thread()
// and applicationDirPath() all depend on it.
QTEST_MAIN(ZarnPayments)
#include "tst_zarn_payments.moc"
