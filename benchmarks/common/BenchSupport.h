#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

// What the shop-scale benchmarks share: a data-store seed of many goods and
// the figures of a series of timings.
namespace Bench {

// The barcode of generated goods item i (13 digits, "481" and i).
QString barcodeOf(int i);

// A seed ({"Goods": [...]}, compact JSON) of count piece goods: names of
// twelve words with numbers, every 97th deleted, 40 sales groups; vatRate(i)
// gives item i's VAT rate and rating(i) its rating (quick-sale goods have a
// positive one), by default 1 for every 50th item and 0 for the others.
QByteArray goodsSeed(int count, const std::function<int(int)>& vatRate,
                     const std::function<int(int)>& rating = nullptr);

// Makes home the run's own home, as each test has one: the machine-wide
// data folder, the user's folders, the stand-ins' journals; the sources are
// found from the build unless ORVEL_SOURCE_DIR names them.
void useHome(const QString& home);

// Nanoseconds in milliseconds.
double ms(qint64 ns);
// The sample at percent of the sorted samples (the last one at most).
qint64 percentile(const QVector<qint64>& sorted, int percent);

} // namespace Bench
