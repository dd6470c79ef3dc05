/*
 * Runs ModelFiscal against an in-memory register and data store, so its rules can be checked
 * without any service. A test sets the public fields of the two fakes, hands them to a fresh
 * model, calls an operation and then reads what the fakes recorded: the register calls in order,
 * the lastError seen during them, how often the numbering was asked for, and the saved documents.
 * The error rules are driven by one table of named operations that feeds both the rows and the
 * calls. The later tests script the register's next document numbers, from which the model decides
 * whether a check that got no reply was registered.
 */
#include <functional>
#include <limits>
#include <optional>

#include <QtTest>

#include "Cancellation.h"
#include "Check.h"
#include "FiscalOrvelPosKeys.h"
#include "IssuingCash.h"
#include "ModelFiscal.h"
#include "ModuleFiscal.h"
#include "ModuleStorage.h"
#include "MoneyOrder.h"
#include "OrvelKeys.h"

// A register that answers every operation with `result` and leaves
// `errorText` as its error text. Each operation notes what the model's
// lastError was while it ran, so a test can tell whether the model cleared it.
class FakeFiscal : public ModuleFiscal
{
    Q_OBJECT

public:
    // One switch for every operation that goes through run(). The numbering questions do not
    // follow it: readNextDocNumber() is scripted by nextNumbers alone.
    bool result = true;
    // Independent of result: a test may set a text here while the operations succeed, which is how
    // errorRules tells a refreshed model from one that was not.
    QString errorText;
    // Number given to registered documents.
    QString number = QStringLiteral("41");
    // How a failed operation ended, and the error text it leaves (when set).
    RequestOutcome failure = RequestOutcome::Refused;
    QString failureText;
    // Answers to readNextDocNumber(), in turn (none: the register cannot be
    // asked); once used up, "no numbering" (-1).
    QList<std::optional<int>> nextNumbers;
    // Counts every question, also the unanswered ones and those asked after the list is used up.
    // These questions do not appear in calls, so this is the way to see that the model asked, or
    // did not.
    int numberReads = 0;
    // How the latest request ended, as the model reads it through lastRequestOutcome(). Both run()
    // and a scripted numbering answer overwrite it.
    RequestOutcome outcome = RequestOutcome::Done;
    QJsonObject closeShiftReply;
    // Set by the test after the model exists, because the model's constructor already needs this
    // object. While it is null, seenError stays empty.
    ModelFiscal* model = nullptr;
    QStringList calls;
    // Overwritten by each recorded call, so after an operation that makes several calls it holds
    // what the last of them saw.
    QString seenError;

    QString errorString() override { return errorText; }
    RequestOutcome lastRequestOutcome() override { return outcome; }
    // Plays the scripted answers in order. With nextNumbers = {5, 6} the first question yields 5,
    // the second 6 and a third yields -1 with a true result. An entry of -1 and an empty optional
    // differ: the first is a register that answers but has no numbering, the second is one that
    // cannot be reached.
    bool readNextDocNumber(int& next) override
    {
        ++numberReads;
        next = -1;
        // Returning here leaves outcome and errorText as they were. The "check" row of errorRules
        // depends on that: an answered question would wipe the error text the row expects to find
        // afterwards.
        if (nextNumbers.isEmpty())
            return true;
        const std::optional<int> answer = nextNumbers.takeFirst();
        // NotSent, not Unknown: a numbering question that got no answer registers nothing, so it
        // must not look like a document with an open outcome.
        outcome = answer ? RequestOutcome::Done : RequestOutcome::NotSent;
        // As the driver: an answered request leaves no error text.
        if (answer) {
            next = *answer;
            errorText.clear();
        }
        return answer.has_value();
    }

    bool setCashierName(const QString&) override { return run("setCashierName"); }
    QString getSerialId() override { return QStringLiteral("SER-1"); }
    QString getRegisterId() override { return QString(); }
    QString getModel() override { return QString(); }
    QDateTime getCurrentDateTime() override { return QDateTime::currentDateTime(); }
    QStringList getExtraReports() override { return {}; }
    void makeReport(int) override {}
    QString reservedText() override { return QString(); }
    void reservedOperation1() override {}
    bool openShift() override { return run("openShift"); }
    bool closeShift(QJsonObject& reply) override
    {
        // The reply is filled on success only; after a failure the caller's object is as it was
        // handed in.
        if (result)
            reply = closeShiftReply;
        return run("closeShift");
    }
    bool xReport() override { return run("xReport"); }
    bool xReportScreen(QString& text) override
    {
        text = QStringLiteral("<pre></pre>");
        return run("xReportScreen");
    }
    bool getRegistrationTextInfo(QString& text) override
    {
        text = QStringLiteral("info");
        return run("getRegistrationTextInfo");
    }
    bool controlTape() override { return run("controlTape"); }
    bool markMode() override { return run("markMode"); }
    // A failed request gives -1, which cannot be mistaken for an empty cash box.
    double getCashIn() override { return run("getCashIn") ? 10 : -1; }
    void reservedOperation2() override {}
    void reservedOperation3() override {}
    void openBox() override { run("openBox"); }
    void reservedOperation4() override {}
    bool printCopy(int) override { return run("printCopy"); }
    bool printCopyZ(int) override { return run("printCopyZ"); }
    bool printLast() override { return run("printLast"); }
    bool moneyOrder(Orvel::MoneyOrder& d) override { return registerDocument("moneyOrder", d); }
    bool issuingCash(Orvel::IssuingCash& d) override { return registerDocument("issuingCash", d); }
    // Registers the annulment like any other document and then names the annulled check. The fixed
    // 40 agrees with the check that errorRules prepares as the last payment.
    bool rollback(Orvel::Cancellation& d, bool, bool) override
    {
        if (!registerDocument("rollback", d))
            return false;
        d.CanceledDocNumber = QStringLiteral("40");
        return true;
    }
    bool check(Orvel::Check& c) override { return registerDocument("check", c); }
    bool cancellation(Orvel::Check&) override { return run("cancellation"); }
    bool reservedFlag1() override { return false; }
    bool reservedFlag2() override { return false; }
    bool printText(const QString&) override { return run("printText"); }
    void switchPaymOther() override { run("switchPaymOther"); }
    void setPaymOtherTo(const QString& name) override
    {
        run("setPaymOtherTo");
        paymOther = name;
    }
    // The number of the register's last payment document.
    int lastPayment = 0;
    // Puts the inherited state into an open shift directly. Nothing is added to calls, so a test
    // can prepare a shift without disturbing what it later reads there.
    void openShiftAt(const QString& date)
    {
        state.shiftOpened = true;
        state.shiftOpenDate = date;
    }
    // The numbers are written before run(), so they are set even when the call is made to fail.
    // The annulment number is fixed at 0, below any payment number a test sets.
    bool getLastDocNumbers(int& lastSale, int& lastRollback) override
    {
        lastSale = lastPayment;
        lastRollback = 0;
        return run("getLastDocNumbers");
    }
    bool hasExternalCheckParams() override { return run("hasExternalCheckParams"); }
    void switchExternalCheckParam() override { run("switchExternalCheckParam"); }
    QString getExternalCheckParam() override
    {
        run("getExternalCheckParam");
        return QString();
    }

signals:
    // The body comes from moc, as for any signal; a test emits it on the fake to play a driver
    // whose state changed.
    void stateChanged() override;

private:
    // The common path of the recorded operations. The order matters: lastError is sampled during
    // the call, before the model gets the result back and can change it, which lets a test see
    // whether the model had emptied it beforehand. errorText is replaced only on failure and only
    // when failureText is not empty, so a text set by the test survives otherwise.
    bool run(const char* name)
    {
        calls.append(QString::fromLatin1(name));
        seenError = model ? model->getLastError() : QString();
        outcome = result ? RequestOutcome::Done : failure;
        if (!result && !failureText.isEmpty())
            errorText = failureText;
        return result;
    }
    // On success the document gets number and a signature built from it, for example "41" and
    // "UID-41". On failure it is left untouched, so any number found on it later was put there by
    // the model and not by this fake.
    bool registerDocument(const char* name, Orvel::Document& document)
    {
        if (!run(name))
            return false;
        document.completeRegistration(number, QStringLiteral("UID-") + number, QDateTime::currentDateTime());
        return true;
    }
};

// A data store that keeps what is saved and finds nothing but the check
// given as its newest registered one.
class FakeStorage : public ModuleStorage
{
    Q_OBJECT

public:
    struct Saved
    {
        QString dataKind;
        QString type;
        QJsonObject data;
    };
    // Saves in the order they came. The data is a copy taken at that moment, so first() still
    // shows a check as "registering" after the check itself has moved on.
    QList<Saved> saved;

    bool isConnected() override { return true; }
    bool connectToServer(QString, QString, QString) override { return true; }
    QList<Orvel::User> loadUsers() override { return {}; }
    QList<Orvel::Goods> loadGoods(bool, FindOptions) override { return {}; }
    QList<Orvel::SalesGroup> loadSalesGroups() override { return {}; }
    QList<Orvel::Discount> loadDiscounts() override { return {}; }
    QList<Orvel::PredCheck> loadPredChecks() override { return {}; }
    StorageResult find(FindOptions) override { return {}; }
    // Reports success for every save, with status 0, and replaces nothing: two saves of the same
    // document give two entries, which is what lets tests follow its successive states.
    StorageResult save(QString dataKind, QString type, QJsonObject data) override
    {
        saved.append({dataKind, type, data});
        StorageResult r;
        r.status = 0;
        return r;
    }
    Orvel::Check* restoreOldLastCheck(QString) override { return nullptr; }
    QJsonObject newestCheck;
    // Ignores the serial, type and number asked for and gives a new object each time. The fake
    // keeps no pointer to it, so it belongs to the caller.
    Orvel::Check* getCheckByNumber(QString, QString, QString) override
    {
        return newestCheck.isEmpty() ? nullptr : new Orvel::Check(newestCheck);
    }
    Orvel::Check* getCheckByUID(QString, QString) override { return nullptr; }

signals:
    void connected() override;
    void disconnected() override;
};

namespace {

using Operation = std::function<void(ModelFiscal&)>;

// Every slot and invokable of the model that reaches the register, by name.
const QMap<QString, Operation>& operations()
{
    // Built once and keyed by name, so the test rows come out in alphabetical order.
    // errorRules_data takes its rows from these keys and errorRules looks the same keys up again,
    // so the two cannot drift apart. A name that is not here would give an empty std::function,
    // and calling that throws.
    static const QMap<QString, Operation> table{
        {"getRegistrationTextInfo", [](ModelFiscal& m) { m.getRegistrationTextInfo(); }},
        {"getShiftStateText", [](ModelFiscal& m) { m.getShiftStateText(); }},
        {"openShift", [](ModelFiscal& m) { m.openShift(); }},
        {"closeShift", [](ModelFiscal& m) { m.closeShift(); }},
        {"xReport", [](ModelFiscal& m) { m.xReport(); }},
        {"xReportScreen", [](ModelFiscal& m) { m.xReportScreen(); }},
        {"controlTape", [](ModelFiscal& m) { m.controlTape(); }},
        {"getCashIn", [](ModelFiscal& m) { m.getCashIn(); }},
        {"moneyOrder", [](ModelFiscal& m) { m.moneyOrder(5, true); }},
        {"issuingCash", [](ModelFiscal& m) { m.issuingCash(5, QStringLiteral("R")); }},
        {"check",
         [](ModelFiscal& m) {
             // A default check is enough: the fake does not look at its lines or payments before
             // registering it.
             Orvel::Check c;
             m.check(&c, false, false);
         }},
        {"rollback", [](ModelFiscal& m) { m.rollback(false, false, QString()); }},
        {"printCopy", [](ModelFiscal& m) { m.printCopy(3); }},
        {"printCopyZ", [](ModelFiscal& m) { m.printCopyZ(3); }},
        {"printLast", [](ModelFiscal& m) { m.printLast(); }},
        {"printText", [](ModelFiscal& m) { m.printText(QStringLiteral("t")); }},
        {"openBox", [](ModelFiscal& m) { m.openBox(); }},
        {"cancellation",
         [](ModelFiscal& m) {
             Orvel::Check c;
             m.cancellation(c);
         }},
        {"markMode", [](ModelFiscal& m) { m.markMode(); }},
        {"getPaymOther", [](ModelFiscal& m) { m.getPaymOther(); }},
        {"switchPaymOther", [](ModelFiscal& m) { m.switchPaymOther(); }},
        {"setPaymOtherTo", [](ModelFiscal& m) { m.setPaymOtherTo(QStringLiteral("X")); }},
        {"getExternalCheckParamsConfigured", [](ModelFiscal& m) { m.getExternalCheckParamsConfigured(); }},
        {"switchExternalCheckParam", [](ModelFiscal& m) { m.switchExternalCheckParam(); }},
        {"getExternalCheckParam", [](ModelFiscal& m) { m.getExternalCheckParam(); }},
        {"getLastCheckDataAvailForRollback", [](ModelFiscal& m) { m.getLastCheckDataAvailForRollback(); }},
        {"getRtpDataOfCheck", [](ModelFiscal& m) { m.getRtpDataOfCheck(QStringLiteral("1")); }},
        {"setCheckRollbackStateByUID", [](ModelFiscal& m) { m.setCheckRollbackStateByUID(QStringLiteral("U")); }},
        {"setCheckRollbackPosSumByUID", [](ModelFiscal& m) { m.setCheckRollbackPosSumByUID(QStringLiteral("U")); }},
        {"sltGetNextCheckNumber", [](ModelFiscal& m) { m.sltGetNextCheckNumber(); }},
        {"slotSetUser", [](ModelFiscal& m) { m.slotSetUser(QStringLiteral("Иванов"), QStringLiteral("КАССИР")); }},
    };
    return table;
}

} // namespace

// Parts of the fiscal model that need no service: the error rule of each
// operation, the shift document, the shift start condition and the jewelry
// barcode replacement.
class TestModelUnits : public QObject
{
    Q_OBJECT

private slots:
    // Each operation's own rule: whether lastError is emptied before the
    // register is asked, and whether the state is refreshed afterwards (the
    // register's error text taken into lastError and shown).
    void errorRules_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<bool>("refreshed");

        // An operation named in none of the three lists is expected to do neither, as with
        // "openBox" or "markMode": lastError is kept and no signal comes. An operation added to
        // the table therefore gets that rule until its name is put in a list here.
        const QStringList clearedAndRefreshed{"openShift", "closeShift", "xReport",     "xReportScreen", "controlTape",
                                              "getCashIn", "moneyOrder", "issuingCash", "check",         "rollback"};
        const QStringList refreshedOnly{"printCopy", "printCopyZ", "printLast", "printText", "slotSetUser"};
        const QStringList clearedOnly{"cancellation", "getLastCheckDataAvailForRollback", "getRtpDataOfCheck"};
        for (auto it = operations().cbegin(); it != operations().cend(); ++it) {
            const bool cleared = clearedAndRefreshed.contains(it.key()) || clearedOnly.contains(it.key());
            const bool refreshed = clearedAndRefreshed.contains(it.key()) || refreshedOnly.contains(it.key());
            QTest::newRow(qPrintable(it.key())) << it.key() << cleared << refreshed;
        }
    }

    void errorRules()
    {
        // Three different texts tell the rules apart. For "xReport" lastError starts as the old
        // error, is empty while the register works and ends as the register's text. For
        // "printLast" the old error is still there during the call and is replaced afterwards. For
        // "cancellation" it is emptied and stays empty.
        QFETCH(QString, operation);
        QFETCH(bool, cleared);
        QFETCH(bool, refreshed);

        FakeFiscal fiscal;
        FakeStorage storage;
        ModelFiscal model(&fiscal, nullptr, &storage);
        fiscal.model = &model;
        // The fake keeps succeeding while it carries this text, so the test shows that a refresh
        // takes the text over even when the operation itself went well.
        fiscal.errorText = QStringLiteral("ошибка кассы");
        if (operation == QLatin1String("rollback")) {
            // Something to annul: check 40 of the open shift is the
            // register's last payment document.
            fiscal.openShiftAt(QStringLiteral("2026-03-01 08:00:00"));
            // The number 40 must be the same here and in lastPayment below, so that the stored
            // check and the register's last payment document are one and the same.
            Orvel::Check last(Orvel::User(), fiscal.getSerialId(), 10);
            last.completeRegistration(QStringLiteral("40"), QStringLiteral("UID-40"), QDateTime::currentDateTime());
            storage.newestCheck = last.toJson(false);
            fiscal.lastPayment = 40;
        }
        model.setLastError(QStringLiteral("старая ошибка"));
        // The spies are attached after lastError has been set, so they count only what the
        // operation itself causes.
        QSignalSpy shown(&model, &ModelFiscal::sgnShowFiscalError);
        QSignalSpy states(&model, &ModelFiscal::sgnStateChanged);

        operations().value(operation)(model);

        // Some operations make no recorded call, and seenError would then be empty for the wrong
        // reason, so it is compared only when something was called.
        if (!fiscal.calls.isEmpty())
            QCOMPARE(fiscal.seenError, cleared ? QString() : QStringLiteral("старая ошибка"));
        if (refreshed) {
            QCOMPARE(model.getLastError(), QStringLiteral("ошибка кассы"));
            QCOMPARE(states.count(), 1);
            QCOMPARE(shown.count(), 1);
            QCOMPARE(shown.first().first().toString(), QStringLiteral("ошибка кассы"));
        } else {
            // Without a refresh the register's text must not reach lastError, although it is there
            // to be read.
            QCOMPARE(model.getLastError(), cleared ? QString() : QStringLiteral("старая ошибка"));
            QCOMPARE(states.count(), 0);
            QCOMPARE(shown.count(), 0);
        }
    }

    // The driver announcing a state change refreshes the model.
    void driverStateChangeRefreshes()
    {
        FakeFiscal fiscal;
        ModelFiscal model(&fiscal, nullptr, nullptr);
        QSignalSpy shown(&model, &ModelFiscal::sgnShowFiscalError);
        QSignalSpy states(&model, &ModelFiscal::sgnStateChanged);
        // With no error text a state change is announced but no error is shown; the second
        // emission, with a text, does both. The counts add up over the two, hence 2 states and 1
        // error.
        emit fiscal.stateChanged();
        QCOMPARE(states.count(), 1);
        QCOMPARE(shown.count(), 0);
        fiscal.errorText = QStringLiteral("нет бумаги");
        emit fiscal.stateChanged();
        QCOMPARE(states.count(), 2);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(model.getLastError(), QStringLiteral("нет бумаги"));
    }

    // The shift document takes the reply's "DocNumber" only when it is a
    // text; otherwise the number of its counters.
    void shiftDocumentNumber_data()
    {
        QTest::addColumn<QJsonValue>("docNumber");
        QTest::addColumn<QString>("expected");
        // The counters below carry the number 12, so 17 in the result can only come from the
        // reply's own field. As a JSON number 17 is passed over in favour of 12.
        QTest::newRow("text") << QJsonValue(QStringLiteral("17")) << "17";
        QTest::newRow("number") << QJsonValue(17) << "12";
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "12";
    }

    void shiftDocumentNumber()
    {
        QFETCH(QJsonValue, docNumber);
        QFETCH(QString, expected);
        namespace S = Orvel::Keys::CashShift;
        FakeFiscal fiscal;
        FakeStorage storage;
        ModelFiscal model(&fiscal, nullptr, &storage);
        QJsonObject reply{
            {OrvelPos::Key::CurrCounters,
             QJsonArray{QJsonObject{{Orvel::Keys::Document::Number, 12}, {S::SaleCount, 2}, {S::SaleSum, 40.5}}}}};
        // For the "absent" row the key is left out of the reply altogether.
        if (!docNumber.isUndefined())
            reply.insert(OrvelPos::Key::DocNumber, docNumber);
        fiscal.closeShiftReply = reply;

        QVERIFY(model.closeShift());
        QCOMPARE(storage.saved.size(), 1);
        const FakeStorage::Saved& saved = storage.saved.first();
        QCOMPARE(saved.dataKind, S::CollectionName);
        QCOMPARE(saved.type, S::TypeName);
        // toString() on a JSON number gives an empty string, so this also requires the counters'
        // number 12 to be stored as text.
        QCOMPARE(saved.data.value(Orvel::Keys::Document::Number).toString(), expected);
        QCOMPARE(saved.data.value(Orvel::Keys::Document::TotalSum).toDouble(), 40.5);
        QCOMPARE(saved.data.value(Orvel::Keys::Document::SerialId).toString(), QStringLiteral("SER-1"));
        QCOMPARE(saved.data.value(Orvel::Keys::Document::StatusFlag).toInt(), int(Orvel::Document::StatusRegistered));
    }

    void shiftStartPosition_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("openDate");
        QTest::addColumn<QString>("expected");

        // Whatever form the register uses, the result has a "T" between date and time and three
        // digits of milliseconds, so a time without them gains ".000".
        QTest::newRow("register form") << true << "2026-12-21 08:15:30"
                                       << "2026-12-21T08:15:30.000";
        QTest::newRow("with ms") << true << "2026-12-21 08:15:30.250"
                                 << "2026-12-21T08:15:30.250";
        QTest::newRow("already ISO") << true << "2026-12-21T08:15:30"
                                     << "2026-12-21T08:15:30.000";
        // A readable date is not enough: with the shift closed there is no start position, and the
        // result is empty.
        QTest::newRow("closed") << false << "2026-12-21 08:15:30"
                                << "";
        QTest::newRow("after closing") << false << "---"
                                       << "";
        // An open shift whose date cannot be read also gives an empty result, not a made-up time.
        QTest::newRow("open, date after closing") << true << "---"
                                                  << "";
        QTest::newRow("open, date unknown") << true << ""
                                            << "";
        QTest::newRow("open, garbage") << true << "вчера"
                                       << "";
    }

    void shiftStartPosition()
    {
        QFETCH(bool, opened);
        QFETCH(QString, openDate);
        QFETCH(QString, expected);
        const QString position = ModelFiscal::shiftStartPosition(opened, openDate);
        QCOMPARE(position, expected);
        // The condition sorts like the stored positions of that shift.
        if (!position.isEmpty()) {
            // Positions are compared as text, so their form matters. With a blank instead of "T",
            // "2026-12-21 08:15:30" would sort before every "2026-12-21T..." position, even those
            // of an earlier hour, because a blank sorts before "T"; the second comparison would
            // then fail.
            QVERIFY(position < QStringLiteral("2026-12-21T08:15:31.000"));
            QVERIFY(position > QStringLiteral("2026-12-21T08:15:29.999"));
        }
    }

    void jewelryGtin_data()
    {
        QTest::addColumn<QString>("markSI");
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("expectedBarcode");
        QTest::addColumn<QString>("expectedName");

        // The mark is kept on the check line as base64 text, so the rows encode the readable mark
        // first.
        const auto b64 = [](const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); };
        // When the barcode is replaced, the former one is kept in braces at the end of the goods'
        // name, so it is not lost.
        QTest::newRow("uuid") << b64("0f8fad5b-d9cb-469f-a165-70867728950e") << "4810000000011"
                              << ModelFiscal::JewelryGtin << "Кольцо {4810000000011}";
        QTest::newRow("uuid upper, blanks around")
            << b64("  0F8FAD5B-D9CB-469F-A165-70867728950E\r\n") << "4810000000011" << ModelFiscal::JewelryGtin
            << "Кольцо {4810000000011}";
        // An empty barcode is replaced too and leaves an empty pair of braces in the name.
        QTest::newRow("16 digits") << b64("1234567890123456") << "" << ModelFiscal::JewelryGtin << "Кольцо {}";
        // The barcode already is the replacement, so the name gets no braces. This is what makes a
        // second run harmless.
        QTest::newRow("already fixed") << b64("1234567890123456") << ModelFiscal::JewelryGtin
                                       << ModelFiscal::JewelryGtin << "Кольцо";
        // Only the bare form of a uuid counts; the same uuid in braces leaves the line alone.
        QTest::newRow("uuid in braces") << b64("{0f8fad5b-d9cb-469f-a165-70867728950e}") << "4810000000011"
                                        << "4810000000011"
                                        << "Кольцо";
        // The first 16 characters of this code are digits, so the 16-digit rule has to match the
        // whole mark and not just its beginning.
        QTest::newRow("GS1 code") << b64("0104810000000011215abcdef") << "4810000000011"
                                  << "4810000000011"
                                  << "Кольцо";
        QTest::newRow("not base64") << "@@@@not base64@@@@"
                                    << "4810000000011"
                                    << "4810000000011"
                                    << "Кольцо";
        // The form is judged after decoding, so a uuid stored as plain text is no match.
        QTest::newRow("plain uuid, not encoded") << "0f8fad5b-d9cb-469f-a165-70867728950e"
                                                 << "4810000000011"
                                                 << "4810000000011"
                                                 << "Кольцо";
        QTest::newRow("no mark") << ""
                                 << "4810000000011"
                                 << "4810000000011"
                                 << "Кольцо";
    }

    void jewelryGtin()
    {
        QFETCH(QString, markSI);
        QFETCH(QString, barcode);
        QFETCH(QString, expectedBarcode);
        QFETCH(QString, expectedName);

        Orvel::Goods goods;
        goods.Name = QStringLiteral("Кольцо");
        goods.Barcode = barcode;
        goods.Price = 100;
        goods.MarkType = 1;
        Orvel::Check check;
        Orvel::Goods plain;
        plain.Name = QStringLiteral("Пакет");
        plain.Barcode = QStringLiteral("4810000000028");
        check.addLine(plain, 1);
        check.addLine(goods, 1);
        check.line(1).MarkSI = markSI;

        ModelFiscal::replaceJewelryGtin(check);
        QCOMPARE(check.line(1).Goods.Barcode, expectedBarcode);
        QCOMPARE(check.line(1).Goods.Name, expectedName);
        QCOMPARE(check.line(1).MarkSI, markSI);
        QCOMPARE(check.line(0).Goods.Barcode, QStringLiteral("4810000000028"));
        QCOMPARE(check.line(0).Goods.Name, QStringLiteral("Пакет"));

        // A second run changes nothing.
        ModelFiscal::replaceJewelryGtin(check);
        // Without the "already fixed" rule this run would append the replacement barcode to the
        // name as a second pair of braces.
        QCOMPARE(check.line(1).Goods.Barcode, expectedBarcode);
        QCOMPARE(check.line(1).Goods.Name, expectedName);
    }

    // Mended: after a document numbered 2147483647 the next number is no
    // wrapped (negative) value.
    void nextNumberNeverWraps()
    {
        FakeFiscal fiscal;
        FakeStorage storage;
        ModelFiscal model(&fiscal, nullptr, &storage);
        // The largest int: adding one to it as an int would overflow.
        fiscal.number = QString::number(std::numeric_limits<int>::max());
        Orvel::Check check = paidCheck();
        QVERIFY(model.check(&check, false, false));
        QCOMPARE(check.Number, fiscal.number);
        // The register is not refreshed, so the model's own count decides.
        const int next = model.sltGetNextCheckNumber();
        // Only the sign is checked, so any fallback that is not negative, 0 included, passes.
        QVERIFY2(next >= 0, qPrintable(QString::number(next)));
    }

    // After an unknown outcome the register's numbering decides; when it
    // moved by something else than one, nothing is decided for the cashier.
    void unknownOutcomeByNumbering_data()
    {
        QTest::addColumn<int>("seen");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<int>("storedStatus"); // of the check, last saved
        QTest::addColumn<QString>("shown");

        // The number noted before sending is 5. Seeing 6 afterwards means one document was added,
        // so the check is registered as number 5. Seeing 5 again means nothing was added, so the
        // check is open again. Any other number, or none, leaves it "registering", because closing
        // or reopening it would be a guess.
        QTest::newRow("moved by one") << 6 << true << int(Orvel::Document::StatusRegistered) << QString();
        QTest::newRow("did not move") << 5 << false << int(Orvel::Document::StatusOpen) << "нет ответа";
        QTest::newRow("moved by two") << 7 << false << int(Orvel::Document::StatusRegistering)
                                      << "Не удалось установить, зарегистрирован ли документ: номер следующего "
                                         "документа программной кассы 7, а ожидался 5 или 6";
        QTest::newRow("went back") << 2 << false << int(Orvel::Document::StatusRegistering) << "ожидался 5 или 6";
        QTest::newRow("no numbering") << -1 << false << int(Orvel::Document::StatusRegistering) << "не сообщает номер";
    }

    void unknownOutcomeByNumbering()
    {
        QFETCH(int, seen);
        QFETCH(bool, registered);
        QFETCH(int, storedStatus);
        QFETCH(QString, shown);
        FakeFiscal fiscal;
        FakeStorage storage;
        ModelFiscal model(&fiscal, nullptr, &storage);
        // Unknown is the outcome that makes the model turn to the numbering: the request may have
        // reached the register, but no reply told how it ended.
        fiscal.result = false;
        fiscal.failure = ModuleFiscal::RequestOutcome::Unknown;
        fiscal.failureText = QStringLiteral("нет ответа");
        // The first answer is used up before the check is sent, the second after its reply is
        // lost. The second also clears the fake's errorText, so in the "did not move" row the
        // model must have kept "нет ответа" from the failed request to be able to show it.
        fiscal.nextNumbers = {5, seen};
        QSignalSpy errors(&model, &ModelFiscal::sgnShowFiscalError);

        Orvel::Check check = paidCheck();
        QCOMPARE(model.check(&check, false, false), registered);
        // However the numbering turns out, the check goes to the register once; a second sending
        // could register it twice.
        QCOMPARE(fiscal.calls.count(QStringLiteral("check")), 1);
        const QJsonObject last = storage.saved.last().data;
        QCOMPARE(last.value(Orvel::Keys::Document::StatusFlag).toInt(), storedStatus);
        // Saved as registering, with the noted number, before it was sent.
        QCOMPARE(storage.saved.first().data.value(ModelFiscal::NotedDocNumberKey).toInt(), 5);
        QCOMPARE(storage.saved.first().data.value(Orvel::Keys::Document::StatusFlag).toInt(),
                 int(Orvel::Document::StatusRegistering));
        if (registered) {
            QCOMPARE(check.Number, QStringLiteral("5"));
            QCOMPARE(check.Signature, ModelFiscal::lostReplySignature(5));
            QCOMPARE(errors.count(), 0);
            return;
        }
        // Neither an open nor an undecided check may carry a signature, and the cashier is told
        // exactly once.
        QVERIFY(check.Signature.isEmpty());
        QCOMPARE(errors.count(), 1);
        QVERIFY2(errors.first().first().toString().contains(shown), qPrintable(errors.first().first().toString()));
    }

    // A stored "registering" check that could not be settled because the
    // register did not answer is settled before the next document; that
    // document waits until it can be.
    void pendingCheckSettledFirst()
    {
        FakeFiscal fiscal;
        FakeStorage storage;
        ModelFiscal model(&fiscal, nullptr, &storage);
        Orvel::Check pending = paidCheck();
        // Makes the check look like one read back from the store after it had been sent: still
        // "registering", with 8 as the number the register was about to give.
        pending.keptObject().insert(ModelFiscal::NotedDocNumberKey, 8);

        fiscal.nextNumbers = {std::nullopt};
        QCOMPARE(model.resolvePendingCheck(pending), ModelFiscal::PendingUnknown);
        QVERIFY2(model.getLastError().contains(QStringLiteral("зарегистрирован ли чек")),
                 qPrintable(model.getLastError()));
        QCOMPARE(pending.StatusFlag, int(Orvel::Document::StatusRegistering));
        // No answer means no decision, so the stored copy is left as it is.
        QVERIFY(storage.saved.isEmpty());

        // Still no answer: the money order is not sent.
        fiscal.nextNumbers = {std::nullopt};
        QVERIFY(!model.moneyOrder(5, true));
        // The question about the older check comes first, and while it fails the register gets no
        // new document. Otherwise the money order would move the numbering too, and the noted 8
        // could no longer tell what became of the check.
        QVERIFY(!fiscal.calls.contains(QStringLiteral("moneyOrder")));
        QVERIFY2(model.getLastError().startsWith(QStringLiteral("Сначала нужно выяснить")),
                 qPrintable(model.getLastError()));

        // Now the register answers: one number on, so the check was
        // registered; it is stored so, then the money order goes.
        fiscal.nextNumbers = {9, 9};
        QVERIFY(model.moneyOrder(5, true));
        // The order of the two saves matters as well: the settled check first, the money order
        // last.
        QCOMPARE(storage.saved.size(), 2);
        const QJsonObject check = storage.saved.first().data;
        QCOMPARE(check.value(Orvel::Keys::DataObject::Id).toString(), pending.Id);
        QCOMPARE(check.value(Orvel::Keys::Document::StatusFlag).toInt(), int(Orvel::Document::StatusRegistered));
        QCOMPARE(check.value(Orvel::Keys::Document::Number).toString(), QStringLiteral("8"));
        QCOMPARE(storage.saved.last().type, Orvel::Keys::MoneyOrder::TypeName);

        // Asked again by the check model, the answer found then is used.
        const int reads = fiscal.numberReads;
        QCOMPARE(model.resolvePendingCheck(pending), ModelFiscal::PendingRegistered);
        QCOMPARE(fiscal.numberReads, reads);
        QCOMPARE(pending.Number, QStringLiteral("8"));
        QCOMPARE(pending.Signature, ModelFiscal::lostReplySignature(8));
        // Never sent again.
        QVERIFY(model.check(&pending, false, false));
        // calls covers the whole test, so this says the check was not sent at any point in it.
        QVERIFY(!fiscal.calls.contains(QStringLiteral("check")));
    }

    // A "registering" check without a noted number never left: open again.
    void pendingCheckNeverSent()
    {
        FakeFiscal fiscal;
        FakeStorage storage;
        ModelFiscal model(&fiscal, nullptr, &storage);
        Orvel::Check pending = paidCheck();
        // The number is saved with a check before it is sent, so a check without one can be
        // decided with no question to the register. Its payments are dropped, because it has to be
        // paid again.
        QCOMPARE(model.resolvePendingCheck(pending), ModelFiscal::PendingNotRegistered);
        QCOMPARE(fiscal.numberReads, 0);
        QCOMPARE(pending.StatusFlag, int(Orvel::Document::StatusOpen));
        QVERIFY(pending.Payments.isEmpty());
        QCOMPARE(storage.saved.size(), 1);
        QCOMPARE(storage.saved.first().data.value(Orvel::Keys::Document::StatusFlag).toInt(),
                 int(Orvel::Document::StatusOpen));
    }

private:
    // Gives a check ready to be sent: "registering" after startRegistration(), with one line of 2
    // and a payment of 2 that covers it. The serial is the one FakeFiscal reports, so the check
    // belongs to that register.
    static Orvel::Check paidCheck()
    {
        Orvel::Check check(Orvel::User(), QStringLiteral("SER-1"), 0);
        Orvel::Goods goods;
        goods.Name = QStringLiteral("Хлеб");
        goods.Price = 2;
        check.addLine(goods, 1);
        check.startRegistration(QString());
        check.addPayment(Orvel::Payment(1, 2), false);
        return check;
    }
};

// Runs the test class on a QCoreApplication, with no display needed. The .moc include has to stay
// below the classes, since their Q_OBJECT code is generated from this source file and needs their
// full definitions.
QTEST_GUILESS_MAIN(TestModelUnits)
#include "tst_model_units.moc"
