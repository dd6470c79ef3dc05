/*
 * Turns received bytes into screen text and reports that text as JSON. bytesReceived() feeds a
 * stateful decoder and edits m_screen, which deviceState() cuts into rows when asked;
 * resetDevice() puts screen, counter and decoder back to their start together.
 */
#include "PoleDisplay.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTextCodec>
#include <QTextDecoder>

namespace {

constexpr QChar FormFeed(0x0C);

} // namespace

PoleDisplay::PoleDisplay(QTextCodec* codec, int columns, QObject* parent)
    : SerialStandIn(parent), m_codec(codec), m_decoder(codec->makeDecoder()), m_columns(columns)
{}

PoleDisplay::~PoleDisplay() = default;

void PoleDisplay::bytesReceived(const QByteArray& bytes)
{
    // The decoder keeps an incomplete multi-byte character between calls, so one split over two
    // reads still comes out whole.
    const QString text = m_decoder->toUnicode(bytes);
    for (const QChar c : text) {
        if (c == FormFeed) {
            m_screen.clear();
            ++m_clears;
        } else {
            m_screen.append(c);
        }
    }
    journal(QStringLiteral("screen"), {{QStringLiteral("Text"), m_screen}});
}

QString PoleDisplay::describeReceived(const QByteArray& bytes) const
{
    // Leaves m_decoder alone, whose state must advance once per received byte.
    QString text = m_codec->toUnicode(bytes);
    text.replace(FormFeed, QStringLiteral("<FF>"));
    return text;
}

bool PoleDisplay::deviceCommand(const QString& name, const QStringList&, QJsonObject& reply)
{
    if (name != QLatin1String("screen"))
        return false;
    const QJsonObject state = deviceState();
    for (auto it = state.begin(); it != state.end(); ++it)
        reply.insert(it.key(), it.value());
    return true;
}

QJsonObject PoleDisplay::deviceState() const
{
    QJsonArray rows;
    // With 20 columns, 45 characters give rows of 20, 20 and 5; an empty screen gives none.
    for (qsizetype i = 0; i < m_screen.size(); i += m_columns)
        rows.append(m_screen.mid(i, m_columns));
    return {{QStringLiteral("Screen"), m_screen},
            {QStringLiteral("Rows"), rows},
            {QStringLiteral("Clears"), m_clears},
            {QStringLiteral("Codec"), QString::fromLatin1(m_codec->name())}};
}

void PoleDisplay::resetDevice()
{
    m_screen.clear();
    m_clears = 0;
    m_decoder.reset(m_codec->makeDecoder());
}
