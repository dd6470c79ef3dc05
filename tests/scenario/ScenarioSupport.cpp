#include "ScenarioSupport.h"

#include "Document.h"

#include <QDir>
#include <QHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QTest>

namespace {

QString programPath()
{
    // canonicalFilePath() is empty for a file that does not exist, and start() relies on that to
    // tell that the program has not been built.
    return QFileInfo(TestSupport::binDir() + QStringLiteral("/orvel-front-driven")).canonicalFilePath();
}

QString workDir()
{
    return TestSupport::machineDataDir() + QStringLiteral("/.OrvelFront");
}

// The last lines of a text, for a failure message.
QString tail(const QString& text, int lines = 30)
{
    const QStringList all = text.split(QLatin1Char('\n'));
    // A text of 100 pieces is cut from piece 70; one shorter than the limit is kept whole, as qMax
    // stops the start from going below 0. A closing newline counts as one empty piece.
    return all.mid(qMax(0, int(all.size()) - lines)).join(QLatin1Char('\n'));
}

// A JavaScript string literal of text.
QString jsString(const QString& text)
{
    // QJsonDocument holds only an array or an object, so the text is wrapped in an array and the
    // two brackets are cut off: ["a\"b"] becomes "a\"b". Line breaks come out escaped too, which
    // keeps a command on one line.
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

} // namespace

// ---------------------------------------------------------------- stand-ins

ScenarioStandIns::ScenarioStandIns()
{
    store.withSampleShop();
    devices.fiscalStateFile = TestSupport::testHome() + QStringLiteral("/orvelpos-state.jsonl");
    scanner = std::make_unique<TestSupport::EmulatorProcess>(QStringLiteral("serialscanner-emulator"));
    scanner->withPty().withoutListen().withJournal(QStringLiteral("serialscanner.jsonl"));
}

ScenarioStandIns::~ScenarioStandIns() = default;

bool ScenarioStandIns::start()
{
    if (!store.start()) {
        m_error = store.failure();
        return false;
    }
    if (!devices.start()) {
        m_error = devices.error();
        return false;
    }
    if (!scanner->start()) {
        m_error = scanner->startError();
        return false;
    }
    return true;
}

// The store's port and the scanner's pty path are read at the moment of the call, so this belongs
// after start().
QJsonObject ScenarioStandIns::configuration(int transferTimeoutMs)
{
    QJsonObject conf = devices.configuration();
    conf.insert(QStringLiteral("Storage"),
                QJsonObject{{"Server", QStringLiteral("127.0.0.1:%1").arg(store.emulator().port())}});
    // value() gives a copy of the section. It is changed and inserted again, which keeps the other
    // settings the devices put there; without the insert the change would be lost. "Storage" above
    // is replaced whole instead.
    QJsonObject fiscalSection = conf.value(QStringLiteral("OrvelPK")).toObject();
    fiscalSection.insert(QStringLiteral("TransferTimeout"), transferTimeoutMs);
    conf.insert(QStringLiteral("OrvelPK"), fiscalSection);
    QJsonObject scannerSection = conf.value(QStringLiteral("Scaner")).toObject();
    scannerSection.insert(QStringLiteral("Port"), scanner->ptyPath());
    scannerSection.insert(QStringLiteral("Baudrate"), 9600);
    conf.insert(QStringLiteral("Scaner"), scannerSection);
    return conf;
}

bool ScenarioStandIns::scan(const QString& code)
{
    const QJsonObject reply =
        scanner->command(QJsonObject{{"Command", "send"}, {"Text", code}, {"Terminator", "\r\n"}});
    // OK is the emulator's answer to the send command; it does not tell that the program has read
    // the code yet.
    return reply.value(QStringLiteral("Status")).toString() == QLatin1String("OK");
}

bool ScenarioStandIns::restartFiscal()
{
    if (devices.fiscal->restart())
        return true;
    m_error = devices.fiscal->startError();
    return false;
}

QList<QJsonObject> ScenarioStandIns::registrations(const QString& checkId) const
{
    return devices.fiscal->journal(QStringLiteral("registered"), {{"Path", "/check"}, {"Id", checkId}});
}

QJsonObject ScenarioStandIns::counters() const
{
    return fiscalControl().state().value(QStringLiteral("Counters")).toObject();
}

QList<QJsonObject> ScenarioStandIns::terminalOperations() const
{
    return TestSupport::filterEntries(devices.ebridge.journal(QStringLiteral("request")), QString(),
                                      {{"Function", "PerformCardOperation"}});
}

QList<QJsonObject> ScenarioStandIns::qrPayments() const
{
    return devices.zarn.journal(QStringLiteral("execute"));
}

QJsonObject ScenarioStandIns::storedCheck(const QString& checkId)
{
    return store.stored(QStringLiteral("Check"), checkId, QStringLiteral("CashDocuments"));
}

// Collects the stored registered documents, then strikes out those that each register document
// accounts for. What is left at the end is known to the store alone.
QString ScenarioStandIns::documentsDisagreement()
{
    // The register's document kinds and the stored type of each.
    static const QHash<QString, QString> storedType{
        {QStringLiteral("Sale"), QStringLiteral("Check")},
        {QStringLiteral("MoneyBack"), QStringLiteral("Check")},
        {QStringLiteral("Rollback"), QStringLiteral("Cancellation")},
        {QStringLiteral("Deposit"), QStringLiteral("MoneyOrder")},
        {QStringLiteral("Withdraw"), QStringLiteral("MoneyOrder")},
        {QStringLiteral("IssuingCash"), QStringLiteral("IssuingCash")},
    };
    // Sales and refunds are both stored as "Check", so the key uses the stored type, not the
    // register's kind: sale 12 is looked up as "Check#12".
    const auto key = [](const QString& type, const QString& number) { return type + QLatin1Char('#') + number; };

    // A multi-hash, because a document stored twice under one number has to be counted, not
    // overwritten.
    QMultiHash<QString, QJsonObject> stored; // the registered ones by type and number
    for (const QString& type : {QStringLiteral("Check"), QStringLiteral("Cancellation"), QStringLiteral("MoneyOrder"),
                                QStringLiteral("IssuingCash")}) {
        for (const QJsonObject& document : store.storedAll(type, QStringLiteral("CashDocuments"))) {
            // Drafts and deleted documents stay out, so a sale that only has such a copy is
            // reported as stored 0 times. The number goes through a variant to give the same text
            // whether it was stored as a number or as a string.
            if (document.value(QStringLiteral("StatusFlag")).toInt() == Orvel::Document::StatusRegistered &&
                !document.value(QStringLiteral("Deleted")).toBool())
                stored.insert(key(type, document.value(QStringLiteral("Number")).toVariant().toString()), document);
        }
    }

    QStringList problems;
    const QJsonArray documents = fiscalControl().state().value(QStringLiteral("Documents")).toArray();
    for (const QJsonValue& value : documents) {
        const QJsonObject document = value.toObject();
        const QString kind = document.value(QStringLiteral("Type")).toString();
        const QString number = QString::number(document.value(QStringLiteral("Number")).toInt());
        const QString type = storedType.value(kind);
        // Without a stored type there is no key to look up, so the kind is reported and the next
        // document taken.
        if (type.isEmpty()) {
            problems << QStringLiteral("register document %1 of an unknown kind %2").arg(number, kind);
            continue;
        }
        const QList<QJsonObject> found = stored.values(key(type, number));
        // Removes every copy under the key, however many were found, so that the last loop does
        // not report them again. Two copies of check 7 give the one line "stored 2 times".
        stored.remove(key(type, number));
        // Ids are compared only when exactly one copy was found, since otherwise there is no
        // single document to compare with.
        if (found.size() != 1)
            problems
                << QStringLiteral("register %1 %2 stored %3 times as registered").arg(kind, number).arg(found.size());
        else if (type == QLatin1String("Check") &&
                 found.first().value(QStringLiteral("Id")) != document.value(QStringLiteral("Id")))
            problems << QStringLiteral("register %1 %2 is check %3, stored as check %4")
                            .arg(kind, number, document.value(QStringLiteral("Id")).toString(),
                                 found.first().value(QStringLiteral("Id")).toString());
    }
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
        problems << QStringLiteral("stored as registered, unknown to the register: %1").arg(it.key());
    return problems.join(QLatin1Char('\n'));
}

// ------------------------------------------------------------- the program

int FrontProcess::s_runs = 0;

FrontProcess::FrontProcess() = default;

FrontProcess::~FrontProcess()
{
    // QProcess warns when it is destroyed with its child still running, so the child is ended and
    // waited for first.
    kill();
}

void FrontProcess::fail(const QString& why)
{
    // The reason stays on the first line with the output and log below it; start() depends on this
    // when it quotes an earlier failure.
    m_failure = why + QStringLiteral("\n--- program output:\n") +
                tail(QString::fromUtf8(TestSupport::readFile(m_errFile))) + QStringLiteral("\n--- error.log:\n") +
                tail(QString::fromUtf8(TestSupport::readFile(workDir() + QStringLiteral("/logs/error.log"))));
}

bool FrontProcess::start(const QJsonObject& configuration)
{
    kill();
    // An answer left over from an earlier run would otherwise be taken for the first answer of
    // this one.
    m_stdout.clear();
    m_failure.clear();
    if (programPath().isEmpty()) {
        m_failure = QStringLiteral("build orvel-front-driven first");
        return false;
    }
    if (!TestSupport::writeFile(workDir() + QStringLiteral("/OrvelFront.conf"),
                                QJsonDocument(configuration).toJson())) {
        m_failure = QStringLiteral("cannot write the configuration");
        return false;
    }
    // The counter is shared by all FrontProcess objects, so each run in a test process writes its
    // own file: front-1.err, then front-2.err.
    m_errFile = TestSupport::testHome() + QStringLiteral("/front-%1.err").arg(++s_runs);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A start error closes its form by itself, so that a failed start ends.
    env.insert(QStringLiteral("ORVEL_TEST_AUTOCLOSE_ERROR"), QStringLiteral("1"));
    // The environment began as a copy of the test's own, so a value set there would reach the
    // program.
    env.remove(QStringLiteral("ORVEL_TEST_AUTOCLOSE_MAIN"));
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(TestSupport::testHome());
    // Standard output carries nothing but the driver's answers to send(); messages go to a file,
    // where fail() can read them even after the program has ended.
    m_process.setStandardErrorFile(m_errFile);
    // The program ends with the test, like the stand-ins.
    TestSupport::endWithTestProcess(m_process);
    m_process.start(programPath(), {});
    if (!m_process.waitForStarted(TestSupport::timeoutMs(10000))) {
        fail(QStringLiteral("orvel-front-driven did not start: ") + m_process.errorString());
        return false;
    }
    QByteArray ready;
    if (!send(QString(), &ready, 40000)) {
        // send() has already filled m_failure with the output and logs. Only its first line is
        // quoted, because fail() appends them afresh.
        fail(QStringLiteral("the main window was not shown: ") + m_failure.section(QLatin1Char('\n'), 0, 0));
        return false;
    }
    return true;
}

// Answers carry no mark of their command and are matched by order alone, so a line must hold
// exactly one command and no line break.
bool FrontProcess::send(const QString& line, QByteArray* value, int timeoutMs)
{
    // An empty line sends nothing and takes the next answer ("ready").
    if (!line.isEmpty()) {
        if (!isRunning()) {
            m_failure = QStringLiteral("the program is not running (%1)").arg(line);
            return false;
        }
        m_process.write(line.toUtf8() + '\n');
    }
    // The wait runs the event loop, which also sends the bytes that write() only queued. It ends
    // early when the program exits, so a crash is not waited out to the time-out.
    const bool answered = QTest::qWaitFor(
        [this] {
            m_stdout.append(m_process.readAllStandardOutput());
            return m_stdout.contains('\n') || !isRunning();
        },
        TestSupport::timeoutMs(timeoutMs));
    // The program may have written its last answer and exited between the read and the state check
    // above; this read still picks that answer up.
    m_stdout.append(m_process.readAllStandardOutput());
    const qsizetype end = m_stdout.indexOf('\n');
    if (!answered || end < 0) {
        fail(isRunning() ? QStringLiteral("no answer to \"%1\"").arg(line)
                         : QStringLiteral("the program ended (exit code %1) before it answered \"%2\"")
                               .arg(m_process.exitCode())
                               .arg(line));
        return false;
    }
    const QByteArray answer = m_stdout.left(end);
    // Only the first line is taken. From "ok 5\nok\n" the answer is "ok 5" with value 5, and
    // "ok\n" stays for the next call.
    m_stdout.remove(0, end + 1);
    const bool ok = answer == "ok" || answer.startsWith("ok ") || (line.isEmpty() && answer == "ready");
    // A plain "ok" or an error empties value; when no answer came at all, it is left untouched.
    if (value)
        *value = answer.startsWith("ok ") ? answer.mid(3) : QByteArray();
    if (!ok)
        fail(QStringLiteral("\"%1\" answered: %2").arg(line, QString::fromUtf8(answer)));
    return ok;
}

QJsonValue FrontProcess::eval(const QString& expression)
{
    QByteArray value;
    if (!send(QStringLiteral("eval ") + expression, &value))
        return QJsonValue(QJsonValue::Undefined);
    // "undefined" is no JSON, so it is recognised before parsing.
    if (value == "undefined")
        return QJsonValue(QJsonValue::Undefined);
    // The brackets make a bare value such as 5 a parsable document, [5], whose first element is
    // the result. Text that does not parse gives an empty array, and at(0) is then undefined.
    return QJsonDocument::fromJson("[" + value + "]").array().at(0);
}

QJsonValue FrontProcess::prop(const QString& objectName, const QString& property)
{
    QByteArray value;
    if (!send(QStringLiteral("prop %1 %2").arg(objectName, property), &value))
        return QJsonValue(QJsonValue::Undefined);
    return QJsonDocument::fromJson("[" + value + "]").array().at(0);
}

bool FrontProcess::waitFor(const QString& expression, int ms)
{
    const int scaled = TestSupport::timeoutMs(ms);
    // The driver does the waiting and answers when its time is up. The test side allows 10 s more,
    // so that this answer, not a time-out here, decides the result.
    return send(QStringLiteral("wait %1 %2").arg(scaled).arg(expression), nullptr, scaled + 10000);
}

bool FrontProcess::waitShown(const QString& target, int ms)
{
    const int scaled = TestSupport::timeoutMs(ms);
    // isShown() comes here with 0 ms; the added 10 s then leave time for the answer itself.
    return send(QStringLiteral("shown %1 %2").arg(scaled).arg(target), nullptr, scaled + 10000);
}

bool FrontProcess::waitErrorText(const QString& form, const QString& text, bool whole, int ms)
{
    // Polled from the test, two commands a round. A property that cannot be read comes back
    // undefined, which counts as not opened or as an empty text, so a form that does not exist yet
    // just keeps the wait going.
    const auto shows = [&] {
        const QString shown = prop(form, QStringLiteral("errorText")).toString();
        return prop(form, QStringLiteral("opened")).toBool() && (whole ? shown == text : shown.contains(text));
    };
    const bool shown = QTest::qWaitFor(shows, TestSupport::timeoutMs(ms));
    if (!shown)
        qWarning().noquote() << form << "shows:" << prop(form, QStringLiteral("errorText")).toString();
    return shown;
}

bool FrontProcess::waitFocus(const QString& objectName, int ms)
{
    // The null test comes first because reading objectName while nothing has the focus would
    // throw.
    return waitFor(
        QStringLiteral("activeFocusItem !== null && activeFocusItem.objectName === %1").arg(jsString(objectName)), ms);
}

bool FrontProcess::grab(const QString& name)
{
    const QString dir = qEnvironmentVariable("ORVEL_SCREENS_DIR");
    // Without the folder a picture counts as taken, so callers may chain grab() in any run.
    if (dir.isEmpty())
        return true;
    QDir().mkpath(dir);
    QString file = name;
    // Each run of other characters becomes one dash: "pay (cash) 2" gives "pay-cash-2". Here \w
    // covers ASCII only, so Cyrillic letters are replaced as well.
    file.replace(QRegularExpression(QStringLiteral("[^\\w.-]+")), QStringLiteral("-"));
    return send(QStringLiteral("grab %1/%2.png").arg(dir, file));
}

// The chain stops at the first step that fails, and failure() then names it. The password is typed
// only once its form is shown and the input has the focus, since keys go to whatever item is
// focused.
bool FrontProcess::logIn(const QString& name, const QString& password)
{
    // The cashier selection opens half a second after the start (and again
    // after a lock).
    return waitShown(QStringLiteral("Выбор кассира")) && click(name) && click(QStringLiteral("Выбрать")) &&
           waitShown(QStringLiteral("Введите пароль для кассира '%1'").arg(name)) &&
           waitFocus(QStringLiteral("input")) && type(password) && key(QStringLiteral("Return")) &&
           waitFor(QStringLiteral("plgAuth.isUserCashier() && plgAuth.getCashierName() === %1").arg(jsString(name)));
}

bool FrontProcess::cashOperation(const QString& row)
{
    // True as soon as the row is confirmed; the operation may still be running, so a caller waits
    // for its effect, as openShift() does.
    return key(QStringLiteral("F6")) && waitShown(QStringLiteral("Меню кассовых операций")) && click(row) &&
           click(QStringLiteral("Выбрать"));
}

bool FrontProcess::openShift()
{
    // The state text must begin with the word: "не открыта" would give index 3 and not pass.
    return cashOperation(QStringLiteral("Открытие смены")) &&
           waitFor(QStringLiteral("fm.getShiftStateText().indexOf('открыта') === 0"));
}

void FrontProcess::kill()
{
    if (!isRunning())
        return;
    m_process.kill();
    // kill() only sends the signal. The wait lets m_process reach NotRunning, which start() needs
    // before it can use the object again.
    m_process.waitForFinished(TestSupport::timeoutMs(10000));
}

void FrontProcess::reportFailure(const QString& name)
{
    // A picture needs the driver to answer, while the log is read from disk and is there after a
    // crash too. A grab that fails replaces the text of failure().
    if (isRunning())
        grab(QStringLiteral("failed-") + name);
    qWarning().noquote() << "--- the end of the program's debug log:\n" + tail(debugLog(), 60);
}

int FrontProcess::waitForExit(int ms)
{
    if (isRunning() && !m_process.waitForFinished(TestSupport::timeoutMs(ms)))
        return -1;
    // A run ended by kill() counts as a crash exit, so it gives -1 as well.
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QString FrontProcess::debugLog() const
{
    return QString::fromUtf8(TestSupport::readFile(workDir() + QStringLiteral("/logs/debug.log")));
}
