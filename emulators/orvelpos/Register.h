#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The answer of the register to one request: a status (0 success), an error
// text for a refusal and the reply keys.
struct RegisterReply
{
    int status = 0;
    QString error;
    QJsonObject data;

    static RegisterReply refuse(int status, const QString& error)
    {
        RegisterReply r;
        r.status = status;
        r.error = error;
        return r;
    }
};

// Refusal codes of the register (0 is success, 1 a stale session key).
namespace RegisterStatus {
constexpr int Ok = 0;
constexpr int StaleKey = 1;
constexpr int BadRequest = 2;
constexpr int ShiftState = 3;
constexpr int Money = 4;
constexpr int NotFound = 5;
constexpr int NoCashier = 6;
constexpr int UnknownMethod = 7;
constexpr int WrongPin = 8;
constexpr int BadSums = 9; // line sums or the total do not add up
constexpr int BadMark = 10; // a marking code that is not a well-formed code
constexpr int NumbersExhausted = 11; // the document counter cannot go on
} // namespace RegisterStatus

// The software cash register: one running document counter, the shift and
// its counters, the cash in the drawer, the registered documents and the
// closed shift reports, and a printer log of everything it would print.
// It holds no session logic: the session key is kept here only so that the
// whole register can be shown at once.
class Register
{
public:
    Register(const QString& serial, bool markMode);

    // Whether the method is one the register answers.
    static bool knowsMethod(const QString& method);
    RegisterReply call(const QString& method, const QJsonObject& body);

    // A new session: the cashier must open again.
    void newSession(const QString& key);
    QString sessionKey() const { return m_sessionKey; }

    // The PIN that "open" must carry; without one any PIN is taken.
    void setExpectedPin(const QString& pin) { m_expectedPin = pin; }

    QJsonObject toState() const; // persistent part plus the session key
    bool fromState(const QJsonObject& state, QString* error);

    // Changes since the last call (or since the state was read or written
    // whole): {"State": everything but the documents and shifts,
    // "Documents": the documents registered since, "Replaced": [{"Index",
    // "Document"}] for earlier documents that changed (an annulment marks
    // its target), "Shifts": the shift reports closed since}. The cost does
    // not grow with the number of documents kept.
    QJsonObject takeChanges();
    bool applyChanges(const QJsonObject& changes, QString* error);
    // The whole state has been written: nothing is pending.
    void markSaved();

    // Whether a marking code (the Base64 text of its bytes) is one the
    // register accepts; `why` tells what is wrong with it.
    static bool isWellFormedMark(const QString& base64, QString* why);

    QString serial() const { return m_serial; }
    void setSerial(const QString& serial) { m_serial = serial; }

    const QStringList& printerLog() const { return m_printer; }
    void setCash(double cash);

private:
    RegisterReply open(const QJsonObject& body);
    RegisterReply info() const;
    RegisterReply xreport(const QJsonObject& body);
    RegisterReply openShift();
    RegisterReply closeShift();
    RegisterReply controlTape();
    RegisterReply openBox();
    RegisterReply printCopy(const QJsonObject& body);
    RegisterReply printCopyZ(const QJsonObject& body);
    RegisterReply printLast();
    RegisterReply printText(const QJsonObject& body);
    RegisterReply moneyOrder(const QJsonObject& body);
    RegisterReply issuingCash(const QJsonObject& body);
    RegisterReply check(const QJsonObject& body);
    RegisterReply rollback(const QJsonObject& body);
    RegisterReply cancellation(const QJsonObject& body);

    // Common refusals of document operations; an empty text lets it pass.
    RegisterReply needCashierAndShift() const;
    bool isRefusal(const RegisterReply& r) const { return r.status != 0; }

    // Registers a document under the next number and fills the reply keys.
    QJsonObject registerDocument(QJsonObject doc, QStringList print, bool noPrint, bool cloudUrl);
    QJsonObject counters() const; // counts as integers, sums as numbers
    QJsonObject shiftReport(bool closing) const;
    QStringList reportLines(const QString& title, const QJsonObject& report) const;
    void add(const QString& counter, double value);
    void print(const QStringList& lines);
    void resetCounters();
    // The persistent state without the documents and shift reports.
    QJsonObject scalarState() const;
    bool readScalarState(const QJsonObject& state, QString* error);
    // A refusal when the document counter cannot give another number.
    RegisterReply needFreeNumber() const;

    QString m_serial;
    bool m_markMode;
    QString m_sessionKey;
    QString m_cashier; // empty until "open" in this session
    std::optional<QString> m_expectedPin;

    int m_nextDocNumber = 1;
    double m_cash = 0;
    bool m_shiftOpened = false;
    int m_shiftNumber = 0; // the open shift, or the last one
    QString m_shiftOpenDate;
    int m_firstSaleNumber = 0;
    int m_lastSaleNumber = 0;
    int m_lastRollbackDocNumber = 0;
    QMap<QString, double> m_counters;
    QJsonArray m_documents; // registered documents, in order
    QJsonArray m_shifts; // closed shift reports, in order
    int m_drawerOpened = 0;
    QStringList m_printer;

    // What takeChanges() has already handed out.
    int m_savedDocuments = 0;
    int m_savedShifts = 0;
    QSet<int> m_changedDocuments; // indices below m_savedDocuments
};
