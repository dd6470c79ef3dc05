/*
 * Splits HOST:PORT, checks both halves and writes the port only when everything is valid.
 */
#include "ListenAddress.h"

bool parseListenAddress(const QString& text, QHostAddress* address, quint16* port)
{
    // IPv6 addresses contain colons, so the last one separates: "[::1]:80" gives "[::1]" and 80.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    if (!ok || p > 65535)
        return false;
    if (host == QLatin1String("localhost"))
        host = QStringLiteral("127.0.0.1");
    if (!address->setAddress(host))
        return false;
    *port = quint16(p);
    return true;
}
