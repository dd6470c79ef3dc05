#pragma once

#include <QString>

#include "OrvelKeys.h"

// Names of the OrvelPOS exchange: URL methods, request and reply keys, and
// the keys of the "OrvelPK" configuration section. Keys that are also keys of
// the data model are taken from the data model's constants instead.
namespace OrvelPos {

namespace Method {
inline const QString Init = QStringLiteral("init");
inline const QString Open = QStringLiteral("open");
inline const QString Info = QStringLiteral("info");
inline const QString XReport = QStringLiteral("xreport");
inline const QString OpenShift = QStringLiteral("openshift");
inline const QString CloseShift = QStringLiteral("closeshift");
inline const QString ControlTape = QStringLiteral("controltape");
inline const QString OpenBox = QStringLiteral("openbox");
inline const QString PrintCopy = QStringLiteral("printCopy");
inline const QString PrintCopyZ = QStringLiteral("printCopyZ");
inline const QString PrintLast = QStringLiteral("printLast");
inline const QString PrintText = QStringLiteral("printText");
inline const QString MoneyOrder = QStringLiteral("moneyOrder");
inline const QString IssuingCash = QStringLiteral("issuingCash");
inline const QString Check = QStringLiteral("check");
inline const QString Rollback = QStringLiteral("rollback");
inline const QString Cancellation = QStringLiteral("cancellation");
} // namespace Method

namespace Key {
// Every request and reply.
inline const QString OrvelKey = QStringLiteral("OrvelKey");
inline const QString Status = QStringLiteral("Status");
inline const QString Error = QStringLiteral("Error");
// "open"
inline const QString Pin = QStringLiteral("Pin");
inline const QString Cashier = QStringLiteral("Cashier");
// "info"
inline const QString Mark = QStringLiteral("Mark");
inline const QString Model = QStringLiteral("Model");
inline const QString Version = QStringLiteral("Version");
inline const QString RegisterId = QStringLiteral("RegisterId");
inline const QString Serial = QStringLiteral("Serial");
inline const QString CertExpDate = QStringLiteral("CertExpDate");
inline const QString DocsCount = QStringLiteral("DocsCount");
inline const QString DocumentsSenderStatus = QStringLiteral("DocumentsSenderStatus");
inline const QString OldestDocumentAge = QStringLiteral("OldestDocumentAge");
inline const QString RevocationServiceStatus = QStringLiteral("RevocationServiceStatus");
inline const QString ShiftOpened = QStringLiteral("ShiftOpened");
inline const QString DocNumber = QStringLiteral("DocNumber");
// "xreport"
inline const QString NoPrint = QStringLiteral("NoPrint");
inline const QString LastRollbackDocNumber = QStringLiteral("LastRollbackDocNumber");
inline const QString CashIn = QStringLiteral("CashIn");
inline const QString CashInAll = QStringLiteral("CashInAll");
inline const QString SaleCashLessSum = QStringLiteral("SaleCashLessSum");
// "rollback"
inline const QString Noprint = QStringLiteral("Noprint");
inline const QString ElCheckPrintCloudUrl = QStringLiteral("ElCheckPrintCloudUrl");
inline const QString Total = QStringLiteral("Total");
// "cancellation"
inline const QString CorrectionsCount = QStringLiteral("CorrectionsCount");
inline const QString CorrectionsSum = QStringLiteral("CorrectionsSum");
// "printCopy", "printText"
inline const QString ChequeNumber = QStringLiteral("ChequeNumber");
inline const QString Text = QStringLiteral("Text");
// Document replies ("check", "rollback", "moneyOrder", "issuingCash"):
// "Number", "UID", "Position"; the number and position share their names
// with the document keys.
inline const QString& Number = Orvel::Keys::Document::Number;
inline const QString UID = QStringLiteral("UID");
inline const QString& Position = Orvel::Keys::Document::Position;
inline const QString& CanceledDocNumber = Orvel::Keys::Cancellation::CanceledDocNumber;
inline const QString& TotalSum = Orvel::Keys::Document::TotalSum;
inline const QString& Sum = Orvel::Keys::Payment::Sum;
// Shift data of "xreport" and "closeshift".
inline const QString CurrCounters = QStringLiteral("CurrCounters");
inline const QString& ShiftOpenDate = Orvel::Keys::CashShift::ShiftOpenDate;
// Kept keys of a check that the driver sets.
inline const QString ExternalParam = QStringLiteral("ExternalParam");
inline const QString Header = QStringLiteral("Header");
} // namespace Key

// The "OrvelPK" configuration section.
namespace Setting {
inline const QString Host = QStringLiteral("Host");
inline const QString Port = QStringLiteral("Port");
inline const QString& Pin = Key::Pin;
inline const QString& Currency = Orvel::Keys::Document::Currency;
inline const QString PaymOther = QStringLiteral("PaymOther");
inline const QString ExternalCheckParamsPrint = QStringLiteral("ExternalCheckParamsPrint");
inline const QString ExternalCheckParams = QStringLiteral("ExternalCheckParams");
inline const QString TransferTimeout = QStringLiteral("TransferTimeout");
} // namespace Setting

} // namespace OrvelPos
