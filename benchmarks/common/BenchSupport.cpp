/*
 * Builds the seed goods and their barcodes, prepares the environment of a run and turns timings
 * into figures. A barcode made here for item i finds that item in the store, since goodsSeed and
 * the lookups share barcodeOf. useHome works through environment variables, so it has to run
 * before the processes that are to inherit them.
 */
#include "BenchSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Bench {

QString barcodeOf(int i)
{
    // The number is zero-padded to ten digits: 12345 gives 4810000012345.
    return QStringLiteral("481%1").arg(i, 10, 10, QLatin1Char('0'));
}

QByteArray goodsSeed(int count, const std::function<int(int)>& vatRate, const std::function<int(int)>& rating)
{
    static const char* const words[] = {"Молоко", "Хлеб", "Сыр",     "Кефир",   "Вода",  "Сок",
                                        "Чай",    "Кофе", "Печенье", "Конфеты", "Масло", "Крупа"};
    QJsonArray goods;
    for (int i = 0; i < count; ++i) {
        // Everything depends on i alone, so equal arguments give equal seeds. Item 97 is deleted,
        // costs 0.5 + 97 * 0.25 = 24.75 and falls in group-17; item 0 is deleted too. vatRate must
        // be callable, while rating may be empty.
        goods.append(QJsonObject{{"Id", QStringLiteral("goods-%1").arg(i)},
                                 {"Deleted", i % 97 == 0},
                                 {"Name", QStringLiteral("%1 сорт %2").arg(QString::fromUtf8(words[i % 12])).arg(i)},
                                 {"Barcode", barcodeOf(i)},
                                 {"CodeType", 1},
                                 {"Price", 0.5 + (i % 400) * 0.25},
                                 {"FractionFlag", 0},
                                 {"VendorCode", QStringLiteral("V%1").arg(i)},
                                 {"Sale", false},
                                 {"Measure", QStringLiteral("шт")},
                                 {"FractionMeasure", QString()},
                                 {"Country", QStringLiteral("Беларусь")},
                                 {"SalesGroup", QStringLiteral("group-%1").arg(i % 40)},
                                 {"RatingFlag", rating ? rating(i) : (i % 50 == 0 ? 1 : 0)},
                                 {"MarkType", 0},
                                 {"VATrate", vatRate(i)},
                                 {"Departament", 1}});
    }
    return QJsonDocument(QJsonObject{{"Goods", goods}}).toJson(QJsonDocument::Compact);
}

void useHome(const QString& home)
{
    qputenv("ORVEL_TEST_HOME", home.toLocal8Bit());
    qputenv("XDG_DATA_DIRS", (home + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data-user")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("ORVEL_SOURCE_DIR"))
        qputenv("ORVEL_SOURCE_DIR", ORVEL_BENCH_SOURCE_DIR);
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

qint64 percentile(const QVector<qint64>& sorted, int percent)
{
    // Needs at least one sample, in ascending order. Of 20 samples, 50 percent takes index 10 and
    // 95 percent index 19; 100 percent would give 20 and is held at 19.
    return sorted.at(qMin<qsizetype>(sorted.size() - 1, sorted.size() * percent / 100));
}

} // namespace Bench
