/*
 * Simulates a cash register with shifts, numbered documents, counters and a cash drawer, driven by
 * JSON requests. call() picks a handler by name; the handlers that move money test cashier and
 * shift, validate the body, and only then change counters, m_cash and the documents.
 * registerDocument() numbers a document and keeps its printed lines, which copies and the control
 * tape read back. closeShift() stores the shift's report in m_shifts. toState() and fromState()
 * carry the whole register, while takeChanges() and applyChanges() carry what changed since the
 * last markSaved().
 */
#include "Register.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {

// Counts of the shift (written as integers) and sums (numbers), in report order.
const QStringList kCounts = {"SaleCount",           "MoneyBackCount",       "RollbackCount",
                             "DepositCount",        "WithdrawCount",        "IssuingCashCount",
                             "CancelCount",         "CorrectionCount",      "MarkSISaleCount",
                             "MarkUKZSaleCount",    "MarkSIMoneyBackCount", "MarkUKZMoneyBackCount",
                             "MarkSIRollbackCount", "MarkUKZRollbackCount"};
// counters(), the reports and the state reader walk these two lists, so a counter missing from
// both would be added up by add() but never shown or restored. check() builds some names from
// parts, such as "MarkSI" + "Sale" + "Sum", and the entries here must match them exactly.
const QStringList kSums = {"SaleSum",
                           "SaleCashSum",
                           "SaleCashlessSum",
                           "SaleOtherSum",
                           "MoneyBackSum",
                           "MoneyBackCashSum",
                           "MoneyBackCashlessSum",
                           "MoneyBackOtherSum",
                           "RollbackSum",
                           "RollbackCashSum",
                           "RollbackCashlessSum",
                           "RollbackOtherSum",
                           "DepositSum",
                           "WithdrawSum",
                           "IssuingCashSum",
                           "CancelSum",
                           "CorrectionSum",
                           "MarkSISaleSum",
                           "MarkUKZSaleSum",
                           "MarkSIMoneyBackSum",
                           "MarkUKZMoneyBackSum",
                           "DiscountSum",
                           "AdvanceSum"};

// Must stay in step with the chain of comparisons in call(): knowsMethod() answers from this list
// alone. Names are case-sensitive.
const QStringList kMethods = {"open",        "info",      "xreport",    "openshift",   "closeshift", "controltape",
                              "openbox",     "printCopy", "printCopyZ", "printLast",   "printText",  "moneyOrder",
                              "issuingCash", "check",     "rollback",   "cancellation"};

// Half of 0.01. Amounts rounded to cents differ either by binary noise or by about 0.01 and more,
// so this limit tells a real one-cent difference from noise.
constexpr double kCent = 0.005;

double money(double v)
{
    const double scaled = (v + 1e-13) * 100.0;
    // From 2^52 up a double has no fractional part, so there is nothing left to round and adding
    // 0.5 could only disturb the value.
    if (std::fabs(scaled) >= 4503599627370496.0)
        return v;
    return std::floor(scaled + 0.5) / 100.0;
}

// Rounds with money() first, so printed text and stored sums follow the same rule for ties instead
// of relying on the formatter's own rounding.
QString amount(double v)
{
    return QString::number(money(v), 'f', 2);
}

// Local time to the second, without milliseconds. Two documents made within one second therefore
// carry the same Position.
QString nowText()
{
    return QDateTime::currentDateTime().toString(Qt::ISODate);
}

QString displayDate(const QString& iso)
{
    QString text = iso;
    return text.replace(QLatin1Char('T'), QLatin1Char(' '));
}

// A JSON number that is a whole number, as an int; false otherwise.
bool wholeNumber(const QJsonValue& v, int* out)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // 3 and 3.0 pass, 3.5 does not. The range test comes before the cast because converting an
    // out-of-range double to int is undefined; the lower limit is -2147483647.
    if (d != std::floor(d) || std::fabs(d) > 2147483647.0)
        return false;
    *out = int(d);
    return true;
}

// A description given with the payment replaces the standard name. The default branch serves type
// 3, since check() lets through only types 1 to 3.
QString payName(int type, const QString& description)
{
    if (!description.isEmpty())
        return description;
    switch (type) {
    case 1:
        return QStringLiteral("НАЛИЧНЫЕ");
    case 2:
        return QStringLiteral("БАНК.КАРТА");
    default:
        return QStringLiteral("ИНЫЕ БЕЗНАЛИЧНЫЕ");
    }
}

RegisterReply badRequest(const QString& what)
{
    return RegisterReply::refuse(RegisterStatus::BadRequest, QStringLiteral("Неверный формат запроса: %1").arg(what));
}

RegisterReply shortOfCash(double cash)
{
    return RegisterReply::refuse(RegisterStatus::Money,
                                 QStringLiteral("Недостаточно наличных в кассе: %1").arg(amount(cash)));
}

RegisterReply notPositive()
{
    return RegisterReply::refuse(RegisterStatus::Money, QStringLiteral("Сумма должна быть больше нуля"));
}

// The printing flags of a document must be booleans when given; returns the
// first one that is not, or an empty text.
QString nonBoolPrintFlag(const QJsonObject& body)
{
    // The keys are case-sensitive. An absent flag passes and later reads as false, while an
    // explicit null is neither undefined nor a boolean and is reported.
    for (const char* flag : {"Noprint", "ElCheckPrintCloudUrl"}) {
        const QJsonValue v = body.value(QLatin1String(flag));
        if (!v.isUndefined() && !v.isBool())
            return QString::fromLatin1(flag);
    }
    return {};
}

RegisterReply ok(const QJsonObject& data = {})
{
    RegisterReply r;
    r.data = data;
    return r;
}

// A money value of a document: a number of at least 0 when given, 0 when
// absent. False for anything else.
bool moneyValue(const QJsonValue& v, double* out)
{
    // Only an absent field counts as 0; an explicit null falls through to the number test and is
    // refused. On failure *out keeps its former value.
    if (v.isUndefined()) {
        *out = 0;
        return true;
    }
    if (!v.isDouble() || !std::isfinite(v.toDouble()) || v.toDouble() < 0)
        return false;
    *out = v.toDouble();
    return true;
}

// Two sums of money are the same when they differ by less than half a cent.
bool sameMoney(double a, double b)
{
    return std::fabs(a - b) < kCent;
}

// The bytes a GS1 marking code may hold: the 82 characters of GS1
// character set 82 and the group separator.
const QByteArray kMarkAlphabet = QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                            "!\"%&'()*+,-./_:;=<>?") +
                                 char(0x1D);

} // namespace

Register::Register(const QString& serial, bool markMode) : m_serial(serial), m_markMode(markMode)
{
    resetCounters();
}

bool Register::knowsMethod(const QString& method)
{
    return kMethods.contains(method);
}

// Signs the cashier off, so the methods that need one refuse until open() is called again. The
// shift, the counters and the cash stay as they are.
void Register::newSession(const QString& key)
{
    m_sessionKey = key;
    m_cashier.clear();
}

void Register::setCash(double cash)
{
    m_cash = money(cash);
}

// Runs at construction and when a shift opens, not when one closes. m_cash is left alone because
// the money in the drawer carries over from shift to shift.
void Register::resetCounters()
{
    m_counters.clear();
    for (const QString& name : kCounts)
        m_counters.insert(name, 0);
    for (const QString& name : kSums)
        m_counters.insert(name, 0);
    m_firstSaleNumber = 0;
    m_lastSaleNumber = 0;
    m_lastRollbackDocNumber = 0;
}

void Register::add(const QString& counter, double value)
{
    const bool isCount = kCounts.contains(counter);
    double& slot = m_counters[counter];
    // Sums are rounded after each addition so that binary errors do not build up over a long
    // shift. Counts are whole numbers and need no rounding.
    slot = isCount ? slot + value : money(slot + value);
}

// A text with line breaks becomes several printer lines, so each entry of m_printer is a single
// line.
void Register::print(const QStringList& lines)
{
    for (const QString& text : lines)
        m_printer += text.split(QLatin1Char('\n'));
}

// Iterates over the name lists rather than over m_counters, so each known counter is present in
// the result, with 0 where nothing was added.
QJsonObject Register::counters() const
{
    QJsonObject out;
    for (const QString& name : kCounts)
        out.insert(name, int(m_counters.value(name)));
    for (const QString& name : kSums)
        out.insert(name, money(m_counters.value(name)));
    return out;
}

RegisterReply Register::call(const QString& method, const QJsonObject& body)
{
    if (method == "open")
        return open(body);
    if (method == "info")
        return info();
    if (method == "xreport")
        return xreport(body);
    if (method == "openshift")
        return openShift();
    if (method == "closeshift")
        return closeShift();
    if (method == "controltape")
        return controlTape();
    if (method == "openbox")
        return openBox();
    if (method == "printCopy")
        return printCopy(body);
    if (method == "printCopyZ")
        return printCopyZ(body);
    if (method == "printLast")
        return printLast();
    if (method == "printText")
        return printText(body);
    if (method == "moneyOrder")
        return moneyOrder(body);
    if (method == "issuingCash")
        return issuingCash(body);
    if (method == "check")
        return check(body);
    if (method == "rollback")
        return rollback(body);
    if (method == "cancellation")
        return cancellation(body);
    return RegisterReply::refuse(RegisterStatus::UnknownMethod, QStringLiteral("Неизвестный метод %1").arg(method));
}

// The cashier is tested before the shift, so a request that lacks both gets NoCashier. A plain
// ok() means the caller may go on.
RegisterReply Register::needCashierAndShift() const
{
    if (m_cashier.isEmpty())
        return RegisterReply::refuse(RegisterStatus::NoCashier, QStringLiteral("Кассир не зарегистрирован"));
    if (!m_shiftOpened)
        return RegisterReply::refuse(RegisterStatus::ShiftState, QStringLiteral("Смена не открыта"));
    return ok();
}

RegisterReply Register::open(const QJsonObject& body)
{
    const QJsonValue cashier = body.value("Cashier");
    const QJsonValue pin = body.value("Pin");
    // Trimming serves only the test for a blank name; the name is stored and printed as it was
    // sent.
    if (!cashier.isString() || cashier.toString().trimmed().isEmpty())
        return badRequest(QStringLiteral("нет имени кассира"));
    if (!pin.isUndefined() && !pin.isString())
        return badRequest(QStringLiteral("ПИН должен быть текстом"));
    // Without an expected PIN any text, or none, is accepted. With one, an absent Pin is compared
    // as empty text.
    if (m_expectedPin && pin.toString() != *m_expectedPin)
        return RegisterReply::refuse(RegisterStatus::WrongPin, QStringLiteral("Неверный PIN-код кассира"));
    m_cashier = cashier.toString();
    return ok({{"Cashier", m_cashier}});
}

RegisterReply Register::info() const
{
    QJsonObject d;
    d.insert("Mark", m_markMode);
    d.insert("Model", QStringLiteral("OrvelPOS-EMU"));
    d.insert("Version", QStringLiteral("1.0.0"));
    d.insert("RegisterId", QStringLiteral("RN") + m_serial);
    d.insert("Serial", m_serial);
    d.insert("CertExpDate", QStringLiteral("2030-12-31T23:59:59"));
    d.insert("DocsCount", 0);
    d.insert("DocumentsSenderStatus", QString());
    d.insert("OldestDocumentAge", 0.0);
    d.insert("RevocationServiceStatus", QString());
    d.insert("ShiftOpened", m_shiftOpened);
    d.insert("ShiftNumber", m_shiftNumber);
    // The number the next document will get, not that of the last one registered.
    d.insert("DocNumber", m_nextDocNumber);
    d.insert("TotalSum", money(m_cash));
    d.insert("Cashier", m_cashier);
    return ok(d);
}

// Builds the report of the current shift from live members. closeShift() passes true while
// m_shiftOpened is still set, so that the report already shows the shift as closed.
QJsonObject Register::shiftReport(bool closing) const
{
    QJsonObject source = counters();
    source.insert("Number", m_shiftNumber);
    source.insert("UID", m_serial);
    source.insert("Date", nowText());

    QJsonObject d;
    d.insert("ShiftOpened", m_shiftOpened && !closing);
    d.insert("ShiftOpening", m_shiftOpened && !closing);
    d.insert("ShiftOpenDate", m_shiftOpenDate);
    // Holds the shift number as text, not the number of a document. printCopyZ() finds a stored
    // report by comparing this field.
    d.insert("DocNumber", QString::number(m_shiftNumber));
    d.insert("FirstSaleNumber", m_firstSaleNumber);
    d.insert("LastSaleNumber", m_lastSaleNumber);
    d.insert("LastRollbackDocNumber", m_lastRollbackDocNumber);
    d.insert("CashIn", money(m_cash));
    d.insert("CashInAll", QJsonObject{{"BYN", money(m_cash)}});
    // An array with exactly one entry; reportLines() and xreport() both read the counters back
    // from index 0.
    d.insert("CurrCounters", QJsonArray{source});
    return d;
}

// Takes the figures from the report object rather than from the members, so the printed lines
// agree with the JSON that is returned. The serial number and the closing time stamp are the
// exceptions.
QStringList Register::reportLines(const QString& title, const QJsonObject& report) const
{
    const QJsonObject c = report.value("CurrCounters").toArray().at(0).toObject();
    QStringList lines;
    lines << title << QStringLiteral("СМЕНА № %1").arg(report.value("DocNumber").toString())
          << QStringLiteral("ОТКРЫТА %1").arg(displayDate(report.value("ShiftOpenDate").toString()))
          << QStringLiteral("ПЕРВЫЙ/ПОСЛЕДНИЙ ДОКУМЕНТ %1 / %2")
                 .arg(report.value("FirstSaleNumber").toInt())
                 .arg(report.value("LastSaleNumber").toInt());
    for (const QString& name : kCounts)
        lines << QStringLiteral("%1 %2").arg(name).arg(c.value(name).toInt());
    for (const QString& name : kSums)
        lines << QStringLiteral("%1 %2").arg(name, amount(c.value(name).toDouble()));
    lines << QStringLiteral("НАЛИЧНЫХ В КАССЕ %1").arg(amount(report.value("CashIn").toDouble()))
          << QStringLiteral("РН %1 ЗН %2").arg(QStringLiteral("RN") + m_serial, m_serial) << displayDate(nowText());
    return lines;
}

// Needs neither a cashier nor an open shift and changes no counters, so it can be repeated at
// will. An open shift yields the same structure as closeShift().
RegisterReply Register::xreport(const QJsonObject& body)
{
    const QJsonValue noPrint = body.value("NoPrint");
    if (!noPrint.isUndefined() && !noPrint.isBool())
        return badRequest(QStringLiteral("NoPrint должен быть логическим"));

    QJsonObject d;
    if (m_shiftOpened) {
        d = shiftReport(false);
    } else {
        // With the shift closed the report is that of the last closed shift.
        const QJsonObject last = m_shifts.isEmpty() ? QJsonObject() : m_shifts.last().toObject();
        // Here the counters lie flat in the reply instead of inside CurrCounters. If no shift was
        // ever closed, the empty object gives zeros and an empty opening date.
        const QJsonObject c = last.value("CurrCounters").toArray().at(0).toObject();
        for (const QString& name : kCounts)
            d.insert(name, c.value(name).toInt());
        for (const QString& name : kSums)
            d.insert(name, c.value(name).toDouble());
        // This key differs from SaleCashlessSum only in its capital L, and both are present. It
        // adds card and other payments: 40.00 cashless and 10.00 other give 50.00.
        d.insert("SaleCashLessSum", money(c.value("SaleCashlessSum").toDouble() + c.value("SaleOtherSum").toDouble()));
        d.insert("Number", m_shiftNumber);
        d.insert("ShiftOpened", false);
        d.insert("ShiftOpenDate", last.value("ShiftOpenDate").toString());
        d.insert("FirstSaleNumber", last.value("FirstSaleNumber").toInt());
        d.insert("LastSaleNumber", last.value("LastSaleNumber").toInt());
        d.insert("LastRollbackDocNumber", last.value("LastRollbackDocNumber").toInt());
        // Cash is the present amount in the drawer, not the one saved with the last shift's
        // report.
        d.insert("CashIn", money(m_cash));
        d.insert("CashInAll", QJsonObject{{"BYN", money(m_cash)}});
    }
    if (!noPrint.toBool(false)) {
        if (m_shiftOpened)
            print(reportLines(QStringLiteral("X-ОТЧЕТ"), d));
        else
            print({QStringLiteral("X-ОТЧЕТ"), QStringLiteral("СМЕНА ЗАКРЫТА"),
                   QStringLiteral("НАЛИЧНЫХ В КАССЕ %1").arg(amount(m_cash))});
    }
    return ok(d);
}

RegisterReply Register::openShift()
{
    if (m_cashier.isEmpty())
        return RegisterReply::refuse(RegisterStatus::NoCashier, QStringLiteral("Кассир не зарегистрирован"));
    if (m_shiftOpened)
        return RegisterReply::refuse(RegisterStatus::ShiftState, QStringLiteral("Смена уже открыта"));
    // Counters are cleared at opening, so after a close they keep the old shift's figures until
    // the next one starts.
    resetCounters();
    m_shiftOpened = true;
    ++m_shiftNumber;
    m_shiftOpenDate = nowText();
    print({QStringLiteral("ОТКРЫТИЕ СМЕНЫ № %1").arg(m_shiftNumber), QStringLiteral("КАССИР %1").arg(m_cashier),
           displayDate(m_shiftOpenDate)});
    return ok({{"ShiftNumber", m_shiftNumber}, {"ShiftOpenDate", m_shiftOpenDate}});
}

RegisterReply Register::closeShift()
{
    const RegisterReply refusal = needCashierAndShift();
    if (isRefusal(refusal))
        return refusal;
    // The report and its lines have to be made before the state changes. The stored copy also gets
    // the printed lines, which printCopyZ() needs, while the reply goes out without them.
    QJsonObject report = shiftReport(true);
    const QStringList lines = reportLines(QStringLiteral("Z-ОТЧЕТ"), report);
    print(lines);
    QJsonObject stored = report;
    stored.insert("Print", QJsonArray::fromStringList(lines));
    m_shifts.append(stored);
    m_shiftOpened = false;
    return ok(report);
}

// Collects the printed lines of the documents that carry the current shift number. After a close
// that number still belongs to the shift just closed, so its tape can be printed until a new one
// opens. Documents registered without printing are included, because their lines are stored too.
RegisterReply Register::controlTape()
{
    QStringList lines{QStringLiteral("КОНТРОЛЬНАЯ ЛЕНТА СМЕНЫ № %1").arg(m_shiftNumber)};
    for (const QJsonValue& v : m_documents) {
        const QJsonObject doc = v.toObject();
        if (doc.value("Shift").toInt() != m_shiftNumber)
            continue;
        for (const QJsonValue& line : doc.value("Print").toArray())
            lines << line.toString();
    }
    lines << QStringLiteral("КОНЕЦ КОНТРОЛЬНОЙ ЛЕНТЫ");
    print(lines);
    return ok();
}

RegisterReply Register::openBox()
{
    ++m_drawerOpened;
    return ok();
}

RegisterReply Register::printCopy(const QJsonObject& body)
{
    int number = 0;
    if (!wholeNumber(body.value("ChequeNumber"), &number))
        return badRequest(QStringLiteral("ChequeNumber должен быть целым числом"));
    // Searches the documents of all shifts. The copy goes to the printer only: it gets no number
    // and adds nothing to the counters.
    for (const QJsonValue& v : m_documents) {
        const QJsonObject doc = v.toObject();
        if (doc.value("Number").toInt() != number)
            continue;
        QStringList lines{QStringLiteral("КОПИЯ")};
        for (const QJsonValue& line : doc.value("Print").toArray())
            lines << line.toString();
        print(lines);
        return ok();
    }
    return RegisterReply::refuse(RegisterStatus::NotFound, QStringLiteral("Документ № %1 не найден").arg(number));
}

RegisterReply Register::printCopyZ(const QJsonObject& body)
{
    int number = 0;
    if (!wholeNumber(body.value("Number"), &number))
        return badRequest(QStringLiteral("Number должен быть целым числом"));
    // Goes by the shift number kept in DocNumber. The open shift is not found here, since m_shifts
    // receives a report only when the shift closes.
    for (const QJsonValue& v : m_shifts) {
        const QJsonObject shift = v.toObject();
        if (shift.value("DocNumber").toString() != QString::number(number))
            continue;
        QStringList lines{QStringLiteral("КОПИЯ")};
        for (const QJsonValue& line : shift.value("Print").toArray())
            lines << line.toString();
        print(lines);
        return ok();
    }
    return RegisterReply::refuse(RegisterStatus::NotFound,
                                 QStringLiteral("Отчет о закрытии смены № %1 не найден").arg(number));
}

RegisterReply Register::printLast()
{
    if (m_documents.isEmpty())
        return RegisterReply::refuse(RegisterStatus::NotFound, QStringLiteral("Нет зарегистрированных документов"));
    // Takes the newest document of any type, a deposit or a rollback included, even if it belongs
    // to an earlier shift.
    QStringList lines{QStringLiteral("КОПИЯ")};
    for (const QJsonValue& line : m_documents.last().toObject().value("Print").toArray())
        lines << line.toString();
    print(lines);
    return ok();
}

RegisterReply Register::printText(const QJsonObject& body)
{
    const QJsonValue text = body.value("Text");
    if (!text.isString())
        return badRequest(QStringLiteral("Text должен быть текстом"));
    print({text.toString()});
    return ok();
}

// The common last step for deposits, withdrawals, cash issues, checks and rollbacks. The caller
// must have passed needFreeNumber() and have updated counters and cash already, as this step
// cannot refuse. The reply holds only the number, UID and time; callers add their own fields.
QJsonObject Register::registerDocument(QJsonObject doc, QStringList print, bool noPrint, bool cloudUrl)
{
    const int number = m_nextDocNumber++;
    const QString position = nowText();
    // A SHA-1 digest gives 40 hex digits, of which the first 24 are kept in upper case. The
    // document number in the hashed text tells apart two documents made in the same second.
    const QString uid = QString::fromLatin1(
        QCryptographicHash::hash(
            (m_serial + '|' + QString::number(number) + '|' + position + '|' + m_sessionKey).toUtf8(),
            QCryptographicHash::Sha1)
            .toHex()
            .left(24)
            .toUpper());
    print << QStringLiteral("ДОКУМЕНТ № %1").arg(number) << QStringLiteral("КАССИР %1").arg(m_cashier)
          << QStringLiteral("UID %1").arg(uid) << QStringLiteral("ЗН %1").arg(m_serial) << displayDate(position);
    if (cloudUrl)
        print << QStringLiteral("ЭЛЕКТРОННЫЙ ЧЕК: http://check.orvel.local/%1/%2").arg(m_serial).arg(number);
    doc.insert("Number", number);
    doc.insert("UID", uid);
    doc.insert("Position", position);
    // rollback() and controlTape() use this field to tell the shifts apart.
    doc.insert("Shift", m_shiftNumber);
    doc.insert("Printed", !noPrint);
    // The lines are stored even when printing is switched off, so copies and the control tape stay
    // complete.
    doc.insert("Print", QJsonArray::fromStringList(print));
    m_documents.append(doc);
    // The parameter named print hides the method of that name, hence this->.
    if (!noPrint)
        this->print(print);
    return {{"Number", number}, {"UID", uid}, {"Position", position}};
}

// The largest int is never handed out: the last number given is 2147483646, and the increment in
// registerDocument() then reaches 2147483647 without overflowing. After that each new document is
// refused.
RegisterReply Register::needFreeNumber() const
{
    if (m_nextDocNumber >= std::numeric_limits<int>::max())
        return RegisterReply::refuse(RegisterStatus::NumbersExhausted,
                                     QStringLiteral("Исчерпан счетчик номеров документов"));
    return ok();
}

RegisterReply Register::moneyOrder(const QJsonObject& body)
{
    RegisterReply refusal = needCashierAndShift();
    if (!isRefusal(refusal))
        refusal = needFreeNumber();
    if (isRefusal(refusal))
        return refusal;
    const QJsonValue isDeposit = body.value("IsDeposit");
    const QJsonValue total = body.value("TotalSum");
    if (!isDeposit.isUndefined() && !isDeposit.isBool())
        return badRequest(QStringLiteral("IsDeposit должен быть логическим"));
    if (!total.isDouble())
        return badRequest(QStringLiteral("TotalSum должен быть числом"));
    // Rounded before the test, so 0.004 becomes 0.00 and is refused, while 0.005 becomes 0.01 and
    // passes.
    const double sum = money(total.toDouble());
    if (sum <= 0)
        return notPositive();
    // An absent IsDeposit means a withdrawal.
    const bool deposit = isDeposit.toBool(false);
    // The slack of 1e-9 lets the whole drawer be taken out even if the two doubles differ in their
    // last bits. It is far below a cent, so it never covers a real shortage.
    if (!deposit && sum > m_cash + 1e-9)
        return shortOfCash(m_cash);
    if (deposit) {
        add("DepositCount", 1);
        add("DepositSum", sum);
        m_cash = money(m_cash + sum);
    } else {
        add("WithdrawCount", 1);
        add("WithdrawSum", sum);
        m_cash = money(m_cash - sum);
    }
    const QString title = deposit ? QStringLiteral("СЛУЖЕБНОЕ ВНЕСЕНИЕ") : QStringLiteral("СЛУЖЕБНОЕ ИЗЪЯТИЕ");
    // Cash is signed by its effect on the drawer: a deposit of 50.00 is stored as 50.00, a
    // withdrawal of 50.00 as -50.00.
    QJsonObject doc{{"Type", deposit ? "Deposit" : "Withdraw"}, {"Total", sum}, {"Cash", deposit ? sum : -sum}};
    const QJsonObject reply = registerDocument(doc, {title, QStringLiteral("СУММА %1").arg(amount(sum))}, false, false);
    return ok(reply);
}

RegisterReply Register::issuingCash(const QJsonObject& body)
{
    RegisterReply refusal = needCashierAndShift();
    if (!isRefusal(refusal))
        refusal = needFreeNumber();
    if (isRefusal(refusal))
        return refusal;
    const QJsonValue total = body.value("TotalSum");
    if (!total.isDouble())
        return badRequest(QStringLiteral("TotalSum должен быть числом"));
    const double sum = money(total.toDouble());
    if (sum <= 0)
        return notPositive();
    if (sum > m_cash + 1e-9)
        return shortOfCash(m_cash);
    add("IssuingCashCount", 1);
    add("IssuingCashSum", sum);
    m_cash = money(m_cash - sum);
    QStringList lines{QStringLiteral("ВЫДАЧА НАЛИЧНЫХ"), QStringLiteral("СУММА %1").arg(amount(sum))};
    // Optional: a value that is absent or not text reads as empty, and the line is left out.
    const QString rrn = body.value("PosRRN").toString();
    if (!rrn.isEmpty())
        lines << QStringLiteral("RRN %1").arg(rrn);
    const QJsonObject reply =
        registerDocument({{"Type", "IssuingCash"}, {"Total", sum}, {"Cash", -sum}}, lines, false, false);
    return ok(reply);
}

// Handles sales and refunds alike. Every refusal comes before the first add(), so a refused check
// leaves counters, cash and the document number untouched. New tests belong above that point.
RegisterReply Register::check(const QJsonObject& body)
{
    RegisterReply refusal = needCashierAndShift();
    if (!isRefusal(refusal))
        refusal = needFreeNumber();
    if (isRefusal(refusal))
        return refusal;

    const QJsonValue refundValue = body.value("Refund");
    if (!refundValue.isUndefined() && !refundValue.isBool())
        return badRequest(QStringLiteral("Refund должен быть логическим"));
    const bool refund = refundValue.toBool(false);
    const QJsonValue totalValue = body.value("TotalSum");
    if (!totalValue.isDouble())
        return badRequest(QStringLiteral("TotalSum должен быть числом"));
    // Zero is allowed, for instance when discounts use up the whole price; such a check needs no
    // payments.
    const double total = money(totalValue.toDouble());
    if (total < 0)
        return RegisterReply::refuse(RegisterStatus::Money, QStringLiteral("Сумма чека не может быть отрицательной"));
    const QJsonValue linesValue = body.value("Lines");
    if (!linesValue.isArray() || linesValue.toArray().isEmpty())
        return RegisterReply::refuse(RegisterStatus::BadRequest, QStringLiteral("В чеке нет ни одной позиции"));
    const QString flag = nonBoolPrintFlag(body);
    if (!flag.isEmpty())
        return badRequest(QStringLiteral("%1 должен быть логическим").arg(flag));

    QStringList lines;
    const QString header = body.value("Header").toString();
    if (!header.isEmpty())
        lines << header;
    lines << (refund ? QStringLiteral("ВОЗВРАТ") : QStringLiteral("КАССОВЫЙ ЧЕК"));

    int markSI = 0, markUKZ = 0;
    double markSISum = 0, markUKZSum = 0;
    double linesTotal = 0, linesDiscount = 0, linesSurcharge = 0;
    const QJsonArray checkLines = linesValue.toArray();
    for (int i = 0; i < checkLines.size(); ++i) {
        if (!checkLines.at(i).isObject())
            return badRequest(QStringLiteral("позиция %1 не объект").arg(i + 1));
        const QJsonObject line = checkLines.at(i).toObject();
        const QJsonValue qty = line.value("Quantity");
        const QJsonValue price = line.value("Price");
        const QJsonValue lineTotal = line.value("TotalSum");
        if (!qty.isDouble() || qty.toDouble() <= 0)
            return badRequest(QStringLiteral("количество в позиции %1").arg(i + 1));
        if (!price.isDouble() || price.toDouble() < 0)
            return badRequest(QStringLiteral("цена в позиции %1").arg(i + 1));
        if (!lineTotal.isDouble() || lineTotal.toDouble() < 0)
            return badRequest(QStringLiteral("сумма позиции %1").arg(i + 1));
        double lineDiscount = 0, lineSurcharge = 0;
        if (!moneyValue(line.value("DiscountSum"), &lineDiscount))
            return badRequest(QStringLiteral("скидка в позиции %1").arg(i + 1));
        if (!moneyValue(line.value("SurchargeSum"), &lineSurcharge))
            return badRequest(QStringLiteral("надбавка в позиции %1").arg(i + 1));
        // The line's total is its amount (quantity x price, to the cent)
        // less its discount plus its surcharge.
        const double expected = money(money(price.toDouble() * qty.toDouble()) - lineDiscount + lineSurcharge);
        if (!sameMoney(lineTotal.toDouble(), expected))
            return RegisterReply::refuse(RegisterStatus::BadSums,
                                         QStringLiteral("Сумма позиции %1 (%2) не равна количеству, умноженному на "
                                                        "цену, с учетом скидки и надбавки (%3)")
                                             .arg(i + 1)
                                             .arg(amount(lineTotal.toDouble()), amount(expected)));
        linesTotal += lineTotal.toDouble();
        linesDiscount += lineDiscount;
        linesSurcharge += lineSurcharge;
        for (const char* field : {"MarkSI", "MarkUKZ"}) {
            const QString code = line.value(QLatin1String(field)).toString();
            QString why;
            // Marks are optional, but one that is given must be well formed. A value that is not
            // text reads as empty and counts as absent.
            if (!code.isEmpty() && !isWellFormedMark(code, &why))
                return RegisterReply::refuse(RegisterStatus::BadMark,
                                             QStringLiteral("Неверный код маркировки %1 в позиции %2: %3")
                                                 .arg(QLatin1String(field))
                                                 .arg(i + 1)
                                                 .arg(why));
        }
        const QString name = line.value("Goods").toObject().value("Name").toString();
        lines << QStringLiteral("%1. %2").arg(i + 1).arg(name)
              << QStringLiteral("   %1 x %2 = %3")
                     .arg(QString::number(qty.toDouble(), 'g', 10), amount(price.toDouble()),
                          amount(lineTotal.toDouble()));
        const double discount = line.value("DiscountSum").toDouble();
        const double surcharge = line.value("SurchargeSum").toDouble();
        if (discount > 0)
            lines << QStringLiteral("   СКИДКА %1").arg(amount(discount));
        if (surcharge > 0)
            lines << QStringLiteral("   НАДБАВКА %1").arg(amount(surcharge));
        const QString si = line.value("MarkSI").toString();
        const QString ukz = line.value("MarkUKZ").toString();
        // Both marks may stand on one line, which then counts in both groups with its full total.
        // Each counts the line once, whatever its quantity.
        if (!si.isEmpty()) {
            ++markSI;
            markSISum += lineTotal.toDouble();
            lines << QStringLiteral("   СИ %1").arg(si);
        }
        if (!ukz.isEmpty()) {
            ++markUKZ;
            markUKZSum += lineTotal.toDouble();
            lines << QStringLiteral("   УКЗ %1").arg(ukz);
        }
    }

    // The check's total: the sum of its lines less a discount on the whole
    // check plus a surcharge on it (the check's sums beyond those of its
    // lines). Without check-level sums they are those of the lines.
    double checkDiscount = linesDiscount, checkSurcharge = linesSurcharge;
    // contains() is needed because moneyValue() writes 0 for an absent field, which would wipe the
    // default taken from the lines.
    if (body.contains("DiscountSum") && !moneyValue(body.value("DiscountSum"), &checkDiscount))
        return badRequest(QStringLiteral("DiscountSum должен быть неотрицательным числом"));
    if (body.contains("SurchargeSum") && !moneyValue(body.value("SurchargeSum"), &checkSurcharge))
        return badRequest(QStringLiteral("SurchargeSum должен быть неотрицательным числом"));
    // The check's sums include those of its lines. With lines of 95.00 after a line discount of
    // 5.00 and a check DiscountSum of 15.00, another 10.00 comes off and the total must be 85.00.
    const double expectedTotal =
        money(money(linesTotal) - money(checkDiscount - linesDiscount) + money(checkSurcharge - linesSurcharge));
    if (!sameMoney(total, expectedTotal))
        return RegisterReply::refuse(RegisterStatus::BadSums,
                                     QStringLiteral("Сумма чека %1 не сходится с суммой позиций, скидок и надбавок %2")
                                         .arg(amount(total), amount(expectedTotal)));

    const QJsonValue paymentsValue = body.value("Payments");
    if (!paymentsValue.isUndefined() && !paymentsValue.isArray())
        return badRequest(QStringLiteral("Payments должен быть массивом"));
    // Indexed by TypeFlag, so slot 0 stays unused: 1 is cash, 2 is card and 3 is other. Several
    // payments of one type are added together.
    double paid[4] = {0, 0, 0, 0};
    QStringList payLines;
    const QJsonArray payments = paymentsValue.toArray();
    for (int i = 0; i < payments.size(); ++i) {
        const QJsonObject p = payments.at(i).toObject();
        int type = 0;
        // An entry that is not an object has no TypeFlag and is refused here as well. The range
        // test also keeps the index inside paid[].
        if (!wholeNumber(p.value("TypeFlag"), &type) || type < 1 || type > 3)
            return badRequest(QStringLiteral("неизвестный вид оплаты в оплате %1").arg(i + 1));
        const QJsonValue sum = p.value("Sum");
        if (!sum.isDouble() || sum.toDouble() < 0)
            return badRequest(QStringLiteral("сумма оплаты %1").arg(i + 1));
        paid[type] = money(paid[type] + sum.toDouble());
        payLines << QStringLiteral("%1 %2").arg(payName(type, p.value("Description").toString()),
                                                amount(sum.toDouble()));
    }
    const double paidTotal = money(paid[1] + paid[2] + paid[3]);
    // Without payments paidTotal is 0, so such a check passes only when its total is 0 too.
    if (paidTotal < total - kCent)
        return RegisterReply::refuse(
            RegisterStatus::Money,
            QStringLiteral("Сумма оплат %1 меньше суммы чека %2").arg(amount(paidTotal), amount(total)));
    const double nonCash = money(paid[2] + paid[3]);
    // Change is given only in cash. Keeping the other payments within the total ensures that the
    // change never exceeds the cash handed over, so the cash amount below does not turn negative.
    if (nonCash > total + kCent)
        return RegisterReply::refuse(RegisterStatus::Money, QStringLiteral("Безналичная оплата больше суммы чека"));
    // For a total of 85.00 paid with 50.00 in cash and 40.00 by card, paidTotal is 90.00, change
    // is 5.00 and 45.00 in cash stays in the drawer.
    const double change = money(paidTotal - total);
    const double cash = money(paid[1] - change);
    // Only a refund takes cash out, so only a refund can run short. This is the last test that may
    // refuse the check.
    if (refund && cash > m_cash + 1e-9)
        return shortOfCash(m_cash);

    lines << QStringLiteral("ИТОГО %1").arg(amount(total)) << payLines;
    if (change > 0)
        lines << QStringLiteral("СДАЧА %1").arg(amount(change));
    const QString externalParam = body.value("ExternalParam").toString();
    if (!externalParam.isEmpty())
        lines << QStringLiteral("ПАРАМЕТР %1").arg(externalParam);

    // The kind is both the stored document type, which rollback() looks for, and a part of the
    // counter names below.
    const QString kind = refund ? QStringLiteral("MoneyBack") : QStringLiteral("Sale");
    add(kind + "Count", 1);
    add(kind + "Sum", total);
    add(kind + "CashSum", cash);
    add(kind + "CashlessSum", paid[2]);
    add(kind + "OtherSum", paid[3]);
    add("MarkSI" + kind + "Count", markSI);
    add("MarkUKZ" + kind + "Count", markUKZ);
    add("MarkSI" + kind + "Sum", markSISum);
    add("MarkUKZ" + kind + "Sum", markUKZSum);
    if (!refund)
        add("DiscountSum", body.value("DiscountSum").toDouble());
    const QJsonArray corrections = body.value("Corrections").toArray();
    // Each entry counts as one correction, in refunds as well as in sales. An entry without a
    // numeric TotalSum raises the count but adds 0 to the sum.
    for (const QJsonValue& c : corrections) {
        add("CorrectionCount", 1);
        add("CorrectionSum", c.toObject().value("TotalSum").toDouble());
    }
    m_cash = money(refund ? m_cash - cash : m_cash + cash);

    // The document keeps its split by payment type and its mark counts because rollback() takes
    // its own figures from here, not from the request. Cash is negative for a refund.
    QJsonObject doc{{"Type", kind},        {"Total", total},      {"Cash", refund ? -cash : cash},
                    {"Cashless", paid[2]}, {"Other", paid[3]},    {"MarkSI", markSI},
                    {"MarkUKZ", markUKZ},  {"RolledBack", false}, {"Id", body.value("Id").toString()}};
    QJsonObject reply = registerDocument(doc, lines, body.value("Noprint").toBool(false),
                                         body.value("ElCheckPrintCloudUrl").toBool(false));
    const int number = reply.value("Number").toInt();
    // 0 means that the shift has no payment document yet, which works because document numbers
    // start at 1. Refunds move both numbers too.
    if (m_firstSaleNumber == 0)
        m_firstSaleNumber = number;
    m_lastSaleNumber = number;
    reply.insert("Total", total);
    reply.insert("Change", change);
    return ok(reply);
}

RegisterReply Register::rollback(const QJsonObject& body)
{
    RegisterReply refusal = needCashierAndShift();
    if (!isRefusal(refusal))
        refusal = needFreeNumber();
    if (isRefusal(refusal))
        return refusal;
    const QString flag = nonBoolPrintFlag(body);
    if (!flag.isEmpty())
        return badRequest(QStringLiteral("%1 должен быть логическим").arg(flag));
    // Only the last payment document of the open shift can be annulled.
    int index = -1;
    // Walks back from the newest document and stops at the first one from another shift; documents
    // are appended in shift order, so nothing older can match. Deposits, withdrawals, cash issues
    // and earlier rollbacks are passed over.
    for (int i = m_documents.size() - 1; i >= 0; --i) {
        const QJsonObject doc = m_documents.at(i).toObject();
        if (doc.value("Shift").toInt() != m_shiftNumber)
            break;
        const QString type = doc.value("Type").toString();
        if (type == "Sale" || type == "MoneyBack") {
            index = i;
            break;
        }
    }
    if (index < 0)
        return RegisterReply::refuse(RegisterStatus::NotFound,
                                     QStringLiteral("В смене нет платежного документа для аннулирования"));
    QJsonObject target = m_documents.at(index).toObject();
    // The search stops at the last payment document even if it is already annulled, so a second
    // rollback is refused instead of reaching back to the check before it.
    if (target.value("RolledBack").toBool())
        return RegisterReply::refuse(
            RegisterStatus::NotFound,
            QStringLiteral("Документ № %1 уже аннулирован").arg(target.value("Number").toInt()));
    const double total = target.value("Total").toDouble();
    const double cashEffect = target.value("Cash").toDouble(); // what it did to the drawer
    // Annulling a sale hands its cash back, which needs enough in the drawer. A refund has a
    // negative effect, so annulling it brings money in.
    if (cashEffect > m_cash + 1e-9)
        return shortOfCash(m_cash);
    const int targetNumber = target.value("Number").toInt();
    target.insert("RolledBack", true);
    // toObject() returned a copy, so the changed document has to be put back into the array.
    m_documents.replace(index, target);
    // Only documents below m_savedDocuments need a note. A newer one goes out whole in the next
    // takeChanges(), with the RolledBack flag already in it.
    if (index < m_savedDocuments)
        m_changedDocuments.insert(index);

    // The sale and refund counters keep the annulled amounts; a rollback is recorded beside them
    // rather than subtracted.
    add("RollbackCount", 1);
    add("RollbackSum", total);
    // The counter takes the size of the cash movement, whichever way it went.
    add("RollbackCashSum", std::fabs(cashEffect));
    add("RollbackCashlessSum", target.value("Cashless").toDouble());
    add("RollbackOtherSum", target.value("Other").toDouble());
    add("MarkSIRollbackCount", target.value("MarkSI").toInt());
    add("MarkUKZRollbackCount", target.value("MarkUKZ").toInt());
    // A sale that put in 45.00 lowers the drawer by 45.00; a refund stored as -20.00 raises it by
    // 20.00.
    m_cash = money(m_cash - cashEffect);
    m_lastRollbackDocNumber = targetNumber;

    const QStringList lines{QStringLiteral("АННУЛИРОВАНИЕ"), QStringLiteral("ДОКУМЕНТ № %1").arg(targetNumber),
                            QStringLiteral("СУММА %1").arg(amount(total))};
    QJsonObject reply =
        registerDocument({{"Type", "Rollback"},
                          {"Total", total},
                          {"Cash", -cashEffect},
                          {"CanceledDocNumber", QString::number(targetNumber)}},
                         lines, body.value("Noprint").toBool(false), body.value("ElCheckPrintCloudUrl").toBool(false));
    reply.insert("CanceledDocNumber", QString::number(targetNumber));
    reply.insert("Total", total);
    return ok(reply);
}

// Records a check that was abandoned before registration. It uses no document number and moves no
// cash, hence no needFreeNumber(), and it does not appear on the control tape.
RegisterReply Register::cancellation(const QJsonObject& body)
{
    const RegisterReply refusal = needCashierAndShift();
    if (isRefusal(refusal))
        return refusal;
    const QJsonValue sum = body.value("Sum");
    int count = 0;
    const QJsonValue correctionsSum = body.value("CorrectionsSum");
    if (!sum.isDouble() || sum.toDouble() < 0)
        return badRequest(QStringLiteral("Sum должен быть неотрицательным числом"));
    if (!wholeNumber(body.value("CorrectionsCount"), &count) || count < 0)
        return badRequest(QStringLiteral("CorrectionsCount должен быть целым числом"));
    // Unlike Sum, this may be negative. Count and sum go into the same correction counters that
    // check() feeds.
    if (!correctionsSum.isDouble())
        return badRequest(QStringLiteral("CorrectionsSum должен быть числом"));
    add("CancelCount", 1);
    add("CancelSum", sum.toDouble());
    add("CorrectionCount", count);
    add("CorrectionSum", correctionsSum.toDouble());
    print({QStringLiteral("ОТМЕНА ЧЕКА"), QStringLiteral("СУММА %1").arg(amount(sum.toDouble())),
           displayDate(nowText())});
    return ok();
}

// The small part of the state, written in full with each set of changes. Documents and shifts grow
// without end and are therefore left to toState() and takeChanges().
QJsonObject Register::scalarState() const
{
    QJsonObject s;
    s.insert("Serial", m_serial);
    s.insert("ShiftOpened", m_shiftOpened);
    s.insert("ShiftNumber", m_shiftNumber);
    s.insert("ShiftOpenDate", m_shiftOpenDate);
    s.insert("NextDocNumber", m_nextDocNumber);
    s.insert("CashIn", money(m_cash));
    s.insert("FirstSaleNumber", m_firstSaleNumber);
    s.insert("LastSaleNumber", m_lastSaleNumber);
    s.insert("LastRollbackDocNumber", m_lastRollbackDocNumber);
    s.insert("Counters", counters());
    s.insert("DrawerOpened", m_drawerOpened);
    return s;
}

QJsonObject Register::toState() const
{
    QJsonObject s = scalarState();
    s.insert("Documents", m_documents);
    s.insert("Shifts", m_shifts);
    // The key and the cashier are written here, but fromState() does not read them back, so
    // loading a state signs nobody on.
    s.insert("OrvelKey", m_sessionKey);
    s.insert("Cashier", m_cashier);
    return s;
}

// All tests come before the first assignment, so a refusal leaves the register as it was. Fields
// outside these tests fall back to 0 or empty text when missing.
bool Register::readScalarState(const QJsonObject& s, QString* error)
{
    int next = 0, shift = 0;
    if (!wholeNumber(s.value("NextDocNumber"), &next) || next < 1 || !wholeNumber(s.value("ShiftNumber"), &shift) ||
        shift < 0 || !s.value("ShiftOpened").isBool() || !s.value("CashIn").isDouble() ||
        !s.value("Counters").isObject()) {
        *error = QStringLiteral("the state file does not hold a register");
        return false;
    }
    // A serial number given at construction wins over the stored one.
    if (m_serial.isEmpty())
        m_serial = s.value("Serial").toString();
    m_nextDocNumber = next;
    m_shiftNumber = shift;
    m_shiftOpened = s.value("ShiftOpened").toBool();
    m_shiftOpenDate = s.value("ShiftOpenDate").toString();
    m_cash = money(s.value("CashIn").toDouble());
    m_firstSaleNumber = s.value("FirstSaleNumber").toInt();
    m_lastSaleNumber = s.value("LastSaleNumber").toInt();
    m_lastRollbackDocNumber = s.value("LastRollbackDocNumber").toInt();
    const QJsonObject c = s.value("Counters").toObject();
    // A counter the stored state lacks reads as 0, so a name newly added to the lists does not
    // stop an existing state from loading.
    for (const QString& name : kCounts)
        m_counters.insert(name, c.value(name).toInt());
    for (const QString& name : kSums)
        m_counters.insert(name, c.value(name).toDouble());
    m_drawerOpened = s.value("DrawerOpened").toInt();
    return true;
}

bool Register::fromState(const QJsonObject& s, QString* error)
{
    if (!s.value("Documents").isArray() || !s.value("Shifts").isArray()) {
        *error = QStringLiteral("the state file does not hold a register");
        return false;
    }
    if (!readScalarState(s, error))
        return false;
    m_documents = s.value("Documents").toArray();
    m_shifts = s.value("Shifts").toArray();
    // What was just loaded counts as saved, otherwise the next takeChanges() would hand out all of
    // it again.
    markSaved();
    return true;
}

// Sets the baseline for takeChanges(): everything in the two arrays now counts as stored. Only the
// lengths are kept, which is enough because entries are appended, and rollback() notes the ones it
// alters.
void Register::markSaved()
{
    m_savedDocuments = int(m_documents.size());
    m_savedShifts = int(m_shifts.size());
    m_changedDocuments.clear();
}

// Returns the changes and moves the baseline at once, so the caller must keep the result: a second
// call right after it gives only State. Documents and Shifts hold new entries, Replaced the older
// ones altered since.
QJsonObject Register::takeChanges()
{
    QJsonObject changes{{"State", scalarState()}};
    if (m_savedDocuments < m_documents.size()) {
        QJsonArray added;
        for (qsizetype i = m_savedDocuments; i < m_documents.size(); ++i)
            added.append(m_documents.at(i));
        changes.insert("Documents", added);
    }
    if (!m_changedDocuments.isEmpty()) {
        QJsonArray replaced;
        // The index counts from the start of the whole document array. If three documents were
        // saved and the third is rolled back, Replaced names index 2 and Documents holds the new
        // rollback.
        for (int index : std::as_const(m_changedDocuments))
            replaced.append(QJsonObject{{"Index", index}, {"Document", m_documents.at(index)}});
        changes.insert("Replaced", replaced);
    }
    if (m_savedShifts < m_shifts.size()) {
        QJsonArray added;
        for (qsizetype i = m_savedShifts; i < m_shifts.size(); ++i)
            added.append(m_shifts.at(i));
        changes.insert("Shifts", added);
    }
    markSaved();
    return changes;
}

// Replays one result of takeChanges(). Changes must be applied in the order they were taken, on
// top of the state they started from, because entries are appended and indexes count from the
// beginning.
bool Register::applyChanges(const QJsonObject& changes, QString* error)
{
    if (!changes.value("State").isObject() || !readScalarState(changes.value("State").toObject(), error)) {
        // readScalarState() sets its own message; the text here is for a State that is not an
        // object. It relies on the caller passing in an empty error text.
        if (error->isEmpty())
            *error = QStringLiteral("a change holds no register state");
        return false;
    }
    for (const QJsonValue& doc : changes.value("Documents").toArray())
        m_documents.append(doc);
    for (const QJsonValue& v : changes.value("Replaced").toArray()) {
        int index = -1;
        // Checked after the new documents were appended, against the grown array. When this
        // refuses, State and those documents have already been taken over.
        if (!wholeNumber(v.toObject().value("Index"), &index) || index < 0 || index >= m_documents.size() ||
            !v.toObject().value("Document").isObject()) {
            *error = QStringLiteral("a change replaces a document that does not exist");
            return false;
        }
        m_documents.replace(index, v.toObject().value("Document"));
    }
    for (const QJsonValue& shift : changes.value("Shifts").toArray())
        m_shifts.append(shift);
    markSaved();
    return true;
}

// Tests only the form of a mark, in three steps: strict Base64, then the three short shapes, then
// the GS1 layout. *why is written only when the result is false.
bool Register::isWellFormedMark(const QString& base64, QString* why)
{
    const auto decoding = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The length test demands padding: "MDE=" decodes to "01", while "MDE" is refused. Characters
    // outside Latin-1 become '?' in toLatin1(), which is no Base64 character, so they fail too.
    if (decoding.decodingStatus != QByteArray::Base64DecodingStatus::Ok || base64.size() % 4 != 0 ||
        decoding.decoded.isEmpty()) {
        *why = QStringLiteral("не является текстом Base64");
        return false;
    }
    // Drops whitespace around the decoded code, such as a line break left by a scanner. The group
    // separator 0x1D is not whitespace here and stays.
    const QByteArray bytes = decoding.decoded.trimmed();
    const QString text = QString::fromUtf8(bytes);
    // Fur and jewelry marks have shapes of their own.
    static const QRegularExpression fur(QStringLiteral("^[A-Z]{2}-[0-9]{6}-[A-Za-z0-9]{10}$"));
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    static const QRegularExpression digits16(QStringLiteral("^[0-9]{16}$"));
    // These shapes are shorter than 30 bytes or lack the 01 and 21 markers, so they have to be
    // accepted before the GS1 tests.
    if (fur.match(text).hasMatch() || uuid.match(text).hasMatch() || digits16.match(text).hasMatch())
        return true;
    // A GS1 code: "01", a GTIN of 14 characters, "21" and a serial number,
    // then further elements separated by GS; at least 30 bytes.
    if (bytes.size() < 30) {
        *why = QStringLiteral("код короче 30 символов");
        return false;
    }
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The position reported counts bytes from 0, unlike the line numbers in check(), which
        // start at 1.
        if (!kMarkAlphabet.contains(bytes.at(i))) {
            *why = QStringLiteral("недопустимый символ в позиции %1").arg(i);
            return false;
        }
    }
    // Two bytes for "01" and 14 for the GTIN put "21" at offset 16. The minimum of 30 bytes leaves
    // at least 12 after it for the serial number and what follows.
    if (!bytes.startsWith("01") || bytes.mid(16, 2) != "21") {
        *why = QStringLiteral("код не начинается с 01<GTIN>21");
        return false;
    }
    return true;
}
