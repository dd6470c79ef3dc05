#include "InstallerTools.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <cstdio>
#include <cstdlib>

bool ToolControl::load(QString* error)
{
    const QString path = qEnvironmentVariable("ORVEL_INSTALLERTOOLS_CONTROL");
    if (path.isEmpty())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the control file %1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QStringLiteral("the control file %1 is not a JSON object: %2").arg(path, parseError.errorString());
        return false;
    }
    json = doc.object();
    // text() looks into json, so the object has to be stored before this. A named journal that
    // cannot be opened fails the whole load.
    const QString journalPath = text("journal");
    if (!journalPath.isEmpty() && !journal.open(journalPath, error))
        return false;
    return true;
}

QString ToolControl::text(const char* key, const QString& fallback) const
{
    const QJsonValue value = json.value(QLatin1String(key));
    // A value of another type, such as the number 5, gives the fallback, while an empty string is
    // returned as it is.
    return value.isString() ? value.toString() : fallback;
}

int ToolControl::number(const char* key, int fallback) const
{
    return json.value(QLatin1String(key)).toInt(fallback);
}

void ToolControl::started(const QString& tool, const QString& mode)
{
    QStringList args = QCoreApplication::arguments();
    const QString program = args.isEmpty() ? QString() : args.takeFirst();
    journal.write(QStringLiteral("started"), {{QStringLiteral("Tool"), tool},
                                              {QStringLiteral("Program"), program},
                                              {QStringLiteral("Arguments"), QJsonArray::fromStringList(args)},
                                              {QStringLiteral("Mode"), mode},
                                              {QStringLiteral("Pid"), QCoreApplication::applicationPid()}});
}

int ToolControl::exit(int code)
{
    journal.write(QStringLiteral("exit"), {{QStringLiteral("Code"), code}});
    return code;
}

int ToolControl::sharedMode(const QString& mode)
{
    if (mode == QLatin1String("fail"))
        return exit(1);
    if (mode == QLatin1String("keep"))
        return exit(0);
    if (mode == QLatin1String("crash"))
        crash();
    if (mode == QLatin1String("hang"))
        hang();
    return -1;
}

void ToolControl::hang()
{
    const int ms = number("hangMs", 120000);
    journal.write(QStringLiteral("hanging"), {{QStringLiteral("Ms"), ms}});
    // A negative hangMs would turn into a huge unsigned wait, so it counts as 0.
    QThread::msleep(ulong(qMax(0, ms)));
    // The inner call is the member function, which journals the code and hands it to std::exit.
    std::exit(exit(3));
}

void ToolControl::crash()
{
    journal.write(QStringLiteral("crashing"), {});
    std::abort();
}

void toolMessage(const QString& message)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(message));
}
