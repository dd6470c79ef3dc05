#pragma once

#include <QString>

#include <memory>

#include "SerialStandIn.h"

class QTextCodec;
class QTextDecoder;

// A customer pole display stand-in: it decodes every byte it receives with
// the configured text codec; the form feed (0C) clears the screen, every
// other character is shown after what is already there. The screen is kept
// as the text decoded since the last form feed, and also in rows of the
// display's width (a display wraps to its next row).
//
// Device commands (see SerialStandIn for the shared ones):
//   screen     {"Screen": the text, "Rows": [row texts], "Clears": how many
//              form feeds came, "Codec": the codec's name}
// Journal: besides "received" (whose "Decoded" shows a form feed as
// "<FF>"), a "screen" event with "Text" after every change.
class PoleDisplay : public SerialStandIn
{
    Q_OBJECT

public:
    PoleDisplay(QTextCodec* codec, int columns, QObject* parent = nullptr);
    ~PoleDisplay() override;

protected:
    void bytesReceived(const QByteArray& bytes) override;
    QString describeReceived(const QByteArray& bytes) const override;
    bool deviceCommand(const QString& name, const QStringList& args, QJsonObject& reply) override;
    QJsonObject deviceState() const override;
    void resetDevice() override;

private:
    QTextCodec* m_codec;
    std::unique_ptr<QTextDecoder> m_decoder;
    int m_columns;
    QString m_screen;
    int m_clears = 0;
};
