#include "OrvelPosConfig.h"

#include "SettingsManager.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QSaveFile>

void configureOrvelPos(const QString& programPath)
{
    QString prepared = programPath;
    prepared.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));

    const QString fileName = dataFolderPath(QStringLiteral(".OrvelPOS")) + QStringLiteral("OrvelPOS.conf");

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray content = file.readAll();
    file.close();

    const qsizetype a = content.indexOf("Application");
    if (a <= 0)
        return;
    const qsizetype b = content.indexOf("Name", a + 12);
    if (b <= 0)
        return;
    const qsizetype c = content.indexOf('"', b + 5);
    if (c <= 0)
        return;
    const qsizetype d = content.indexOf('"', c + 1);
    if (d <= 0)
        return;

    const QByteArray current = content.mid(c + 1, d - c - 1);
    qDebug() << current;

    // An empty current value would match between every two bytes; the file
    // is left as it is then.
    if (current.isEmpty())
        return;

    const QByteArray replaced = QByteArray(content).replace(current, prepared.toUtf8());
    if (replaced == content)
        return;

    // Written to a temporary file and renamed over the old one, so that a
    // failed write never leaves the service's configuration truncated.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        return;
    if (out.write(replaced) != replaced.size()) {
        out.cancelWriting();
        return;
    }
    out.commit();
}
