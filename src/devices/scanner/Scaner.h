#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "ModuleScaner.h"

class QEvent;

// The barcode-scanner module, published for the QML as "plgScaner". Scans
// come from three sources and each one is routed, by its shape, to exactly
// one of the ModuleScaner signals:
//   - a keyboard-wedge scanner typing into the main window: the module
//     filters the key presses of the object the QML hands to listenTo and
//     takes a fast burst ended by Enter as one scan;
//   - a scanner on a serial port (section key "Port", "Baudrate"), polled
//     every 300 ms; each line (ended by a line feed or a carriage return)
//     is one scan;
//   - the drop file "barcode.bin" in the work folder, which another program
//     writes: checked every 5 s, routed once and deleted.
// A scan is trimmed of the white space around it first; routing then tries
// the configured "Rules" (type "Goods", "PredCheck" or "User";
// a classic Qt pattern that must match the whole scan) first, then the
// built-in marking-code and pay-link patterns, then the GS1 shape, and sends
// anything else to the goods search. While the environment is busy (a bank
// terminal operation runs), every scan is dropped.
//
// Log lines carry the tag "SCANNER" or the plug-in name.
class Scaner : public ModuleScaner
{
    Q_OBJECT
    Q_INTERFACES(Module)

public:
    // How often the serial port and the drop file are looked at.
    static constexpr int serialPollMs = 300;
    static constexpr int filePollMs = 5000;
    // Key presses at most this far apart belong to one wedge burst.
    static constexpr qint64 burstGapMs = 100;
    // An unterminated serial remainder longer than this is thrown away.
    static constexpr int serialBufferLimit = 300;

    explicit Scaner(QObject* parent = nullptr);
    ~Scaner() override;

    // Module
    bool init(QJsonObject settings) override;
    void onClose() override;
    bool isSoftwareModule() override;

    // ModuleScaner
    QString getPluginName() override;

    // The drop file: "barcode.bin" in the work folder, native separators.
    static QString barcodeFilePath();

    // Routes one scan, trimmed of the white space around it, to its
    // receiver (every source ends here).
    void routeEvent(const QString& scan);
    // One look at the serial port: reopens a lost port, reads what arrived
    // and routes every complete line. Run by the 300 ms timer.
    void pollSerialPort();
    // One look at the drop file. Run by the 5 s timer.
    void checkBarcodeFile();

    // Whether the serial port opened in init is open now.
    bool isSerialPortOpen() const { return serialPort.isOpen(); }
    bool isLocked() const { return locked; }

    // Installs the wedge filter on object (the main window's root object).
    Q_INVOKABLE void listenTo(QObject* object);
    // While locked, the wedge filter lets every key pass untouched: the forms
    // that ask for a password lock the scanner while the field is in use.
    // Any change of the lock also ends the burst being collected, so keys
    // from before and after a password entry never join into one scan.
    Q_INVOKABLE void setLocked(bool state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool loadRules(const QJsonObject& settings);
    bool initSerialPort(const QJsonObject& settings);
    // Routes every complete line in serialBuffer, oldest first, each decoded
    // from UTF-8 on its own; an unterminated remainder stays for the next
    // read.
    void routeSerialLines();
    // Closes a port that failed (gone or unreadable); the next poll reopens it.
    void closeLostPort();
    void onSerialError(QSerialPort::SerialPortError serialError);
    // True when the focused input hides what is typed (a password field):
    // such keys are never taken as a scan, lock or no lock.
    static bool maskedFieldHasFocus();
    void endBurst();

    QTimer fileTimer;
    QTimer serialTimer;
    QString keyBuffer;
    // The bytes received from the serial port and not yet routed. Lines are
    // found in the bytes and only then decoded: a decoder fed read by read
    // would take the terminator that follows a broken UTF-8 sequence into
    // that sequence, and two scans would run together.
    QByteArray serialBuffer;
    QElapsedTimer keyClock; // time of the previous key press
    bool locked = false;
    QStringList goodsRules;
    QStringList predCheckRules;
    QStringList userRules;
    QStringList markRules; // loaded and logged; routing does not use them
    QSerialPort serialPort;
    bool serialOpened = false;
};
