#pragma once

#include <QString>

// The parsed reply of the bank terminal library: the five elements of the
// reply XML that the module reads. Kept by PosTerminalEBridge for the last
// operation and read through its getters (the check model stores rrn and
// originalCode with a card payment).
struct EBridgeReply
{
    int resultCode = -1; // "ResultCode"; -1 when absent or not a valid code
    QString resultText; // "ResultText"
    QString chequeText; // "ChequeText": the receipt text
    QString rrn; // "RRN"
    QString originalCode; // "OriginalCode"

    // The state before a reply is parsed: code -1, empty texts.
    void reset() { *this = EBridgeReply(); }
};
