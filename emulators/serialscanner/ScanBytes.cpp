/*
 * Checks one "send" command and cuts its bytes into pieces. The bytes are built first, from hex
 * digits or from text plus terminator, because the split offsets are checked against their final
 * length. The caller's result is filled only after every check has passed, so a refused command
 * leaves it untouched.
 */
#include "ScanBytes.h"

#include <QJsonArray>
#include <QJsonValue>

namespace {

bool parseHex(const QString& text, QByteArray* bytes)
{
    // Blanks are dropped before pairing, so "31 32" and "3132" both give the bytes 31 and 32.
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    if (digits.size() % 2 != 0)
        return false;
    for (int i = 0; i < digits.size(); i += 2) {
        bool ok = false;
        const uint value = digits.mid(i, 2).toUInt(&ok, 16);
        if (!ok)
            return false;
        bytes->append(char(value));
    }
    return true;
}

} // namespace

bool scanBytesFromCommand(const QJsonObject& command, ScanBytes* out, QString* error)
{
    const bool hasHex = command.contains(QStringLiteral("Hex"));
    const bool hasText = command.contains(QStringLiteral("Text"));
    // Equal flags mean that both keys are present or neither is; both cases are refused.
    if (hasHex == hasText) {
        *error = QStringLiteral("give either \"Hex\" or \"Text\"");
        return false;
    }
    QByteArray bytes;
    if (hasHex) {
        const QJsonValue hex = command.value(QStringLiteral("Hex"));
        if (!hex.isString() || !parseHex(hex.toString(), &bytes)) {
            *error = QStringLiteral("\"Hex\" must be pairs of hexadecimal digits");
            return false;
        }
        if (command.contains(QStringLiteral("Terminator"))) {
            *error = QStringLiteral("\"Terminator\" goes with \"Text\" only");
            return false;
        }
    } else {
        const QJsonValue text = command.value(QStringLiteral("Text"));
        const QJsonValue terminator = command.value(QStringLiteral("Terminator"));
        if (!text.isString() || !(terminator.isString() || terminator.isUndefined())) {
            *error = QStringLiteral("\"Text\" and \"Terminator\" must be texts");
            return false;
        }
        // The default applies only when "Terminator" is absent; an explicit empty text sends no
        // terminator.
        bytes = text.toString().toUtf8() + terminator.toString(QStringLiteral("\r")).toUtf8();
    }
    if (bytes.isEmpty()) {
        *error = QStringLiteral("nothing to send");
        return false;
    }

    const QJsonValue pause = command.value(QStringLiteral("PauseMs"));
    // toInt gives -1 for a fraction such as 2.5, so the range check refuses it too.
    const int pauseMs = pause.toInt(-1);
    if (!pause.isUndefined() && (!pause.isDouble() || pauseMs < 0 || pauseMs > kMaxPauseMs)) {
        *error = QStringLiteral("\"PauseMs\" must be a whole number from 0 to %1").arg(kMaxPauseMs);
        return false;
    }

    const QJsonValue split = command.value(QStringLiteral("Split"));
    if (!split.isUndefined() && !split.isArray()) {
        *error = QStringLiteral("\"Split\" must be an array of byte offsets");
        return false;
    }
    ScanBytes result;
    result.pauseMs = pause.isUndefined() ? 0 : pauseMs;
    int start = 0;
    for (const QJsonValue& v : split.toArray()) {
        const int at = v.toInt(-1);
        // Offsets must rise strictly from above 0 and stay below the length, which keeps every
        // piece non-empty. For 8 bytes, [3, 5] gives pieces of 3, 2 and 3 bytes.
        if (!v.isDouble() || at <= start || at >= bytes.size()) {
            *error = QStringLiteral("split offsets must rise and lie inside the %1 bytes").arg(bytes.size());
            return false;
        }
        result.pieces.append(bytes.mid(start, at - start));
        start = at;
    }
    result.pieces.append(bytes.mid(start));
    *out = result;
    return true;
}
