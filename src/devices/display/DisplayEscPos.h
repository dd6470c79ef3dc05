#pragma once

#include <QJsonObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

#include "Check.h"
#include "ModuleDisplay.h"

class QTextCodec;

// The customer pole display on a serial port (section "DisplayEscPos"). Every
// text is encoded with the configured codec ("DefaultCharsetName", default
// "Windows-1251") and written after a form feed (0C) that clears the screen;
// no other control sequence is sent.
//
// Screens: the greeting (or a caller's text), the lock text, a check line
// with the running check total, the check total at payment (replaced by the
// greeting 30 s later unless something else was shown meanwhile; a newer
// total restarts those 30 s), and "ОТКЛЮЧЕНО" at shutdown.
//
// A check line fills two rows of the display's fields: the price, "*" and
// the quantity, and the line sum right-aligned ("DSP_LEN_PRICE",
// "DSP_LEN_QNT", "DSP_LEN_TOT" wide together), then "СУММА: " and the check
// total right-aligned in "DSP_LEN_NAME". A number is never cut: a value
// longer than its field takes the blanks of the fields beside it, and when
// the price, quantity and line sum cannot share the first row with a blank
// between quantity and sum, the line sum moves to the second row in place of
// the check total. Texts longer than a row are written whole.
//
// The charset name and the five widths are values of the whole program (one
// display per installation): init sets them, and they keep their values
// until the next init.
class DisplayEscPos : public ModuleDisplay
{
    Q_OBJECT
    Q_INTERFACES(Module)

public:
    // How long a total stays before the greeting comes back.
    static constexpr int TotalReturnMs = 30000;
    // How long onClose keeps the events running so the last text gets out.
    static constexpr int CloseWaitMs = 3000;

    // The program-wide widths, as init read them (defaults until then).
    struct Widths
    {
        int len;
        int name;
        int price;
        int quantity;
        int total;
    };
    static Widths widths();
    static QString charsetName();

    explicit DisplayEscPos(QObject* parent = nullptr);
    ~DisplayEscPos() override;

    // Module
    bool init(QJsonObject settings) override;
    void onClose() override;
    bool isSoftwareModule() override;

    // ModuleDisplay
    QString getPluginName() override;

    // The `initialized` flag: the configuration was accepted. The controller
    // keeps the module only when init succeeded and this is set.
    bool isInitialized() const { return initialized; }
    bool isPortOpen() const { return serialPort.isOpen(); }
    // How long a total stays: TotalReturnMs, unless a test shortens it so
    // that it does not wait half a minute.
    void setTotalReturnInterval(int ms) { totalTimer.setInterval(ms); }

    // The texts of the check-line and total screens with the current widths.
    static QString goodsText(const Orvel::Check& check, int lineIndex);
    static QString totalText(const Orvel::Check& check);
    // Fixed notation with a point, no grouping: sums with 2 decimals,
    // fractional quantities with 3, whole quantities with none.
    static QString formatSum(double value);
    static QString formatQuantityFractional(double value);
    static QString formatQuantityWhole(double value);

public slots:
    // Clears the screen and shows info; an empty text shows the greeting.
    void showSplash(QString info) override;
    // The greeting.
    void showSplash();
    void showGoode(const Orvel::Check& check, int lineIndex) override;
    void showTotal(const Orvel::Check& check) override;
    void showLock() override;

private:
    bool writeText(const QString& context, const QString& text);
    bool clearScreen();
    bool openPort();
    void onTotalTimeout();
    // Closes the port when its device went away.
    void onPortError();

    bool initialized = false;
    QString portName;
    int baudRate = 0;
    QSerialPort serialPort;
    QTextCodec* codec = nullptr; // shared, not owned
    bool totalShown = false;
    // The one pending return to the greeting after a total.
    QTimer totalTimer;
};
