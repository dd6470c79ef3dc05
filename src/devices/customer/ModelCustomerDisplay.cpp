/*
 * Turns one configuration section into the geometry, fonts, colours and picture paths of a
 * customer window, and serves copied check lines to a QML view as a list model. The constructor
 * reads the settings once; after it only the rows and the splash position change. loadData() pulls
 * lines from the check model and replaces the whole row list inside a model reset, after which the
 * view reads it back through rowCount(), roleNames() and data(). Picture paths are kept as plain
 * text and become file URLs when a getter is called.
 */
#include "ModelCustomerDisplay.h"

#include <cmath>

#include <QJsonValue>
#include <QUrl>

#include "ModelCheck.h"
#include "orveldebug.h"

const QString ModelCustomerDisplay::logTag = QStringLiteral("CustDisplay");

namespace {

// A JSON integer, else the fallback.
int intValue(const QJsonObject& section, const QString& key, int fallback)
{
    const QJsonValue v = section.value(key);
    // A missing key and a number written as a string both fail this test and give the fallback.
    if (!v.isDouble())
        return fallback;
    const double d = v.toDouble();
    // 25.5 is refused because its floor is 25, and 3000000000 because it does not fit an int,
    // where the cast would be undefined. The symmetric limit also refuses -2147483648.
    if (d != std::floor(d) || std::fabs(d) > 2147483647.0)
        return fallback;
    return int(d);
}

QString textValue(const QJsonObject& section, const QString& key, const QString& fallback)
{
    const QJsonValue v = section.value(key);
    return v.isString() ? v.toString() : fallback;
}

} // namespace

ModelCustomerDisplay::ModelCustomerDisplay(QJsonObject section, ModelCheck* checkModel, QObject* parent)
    : QAbstractListModel(parent), checkModel(checkModel)
{
    splashIndex = -1;
    if (section.isEmpty()) {
        logDebug(logTag, this, QStringLiteral("ModelCustomerDisplay - no section, skip initialization"));
        return;
    }
    windowLeft = intValue(section, QStringLiteral("WindowLeft"), 0);
    windowTop = intValue(section, QStringLiteral("WindowTop"), 0);
    windowWidth = intValue(section, QStringLiteral("WindowWidth"), 0);
    windowHeight = intValue(section, QStringLiteral("WindowHeigth"), 0); // spelled so in the configuration
    // A size that is missing or not an integer has become 0 above, so it ends here too.
    if (windowWidth == 0 || windowHeight == 0) {
        logDebug(logTag, this, QStringLiteral("ModelCustomerDisplay - geometry is 0, skip initialization"));
        return;
    }
    // Each setting falls back by itself, so one wrong value leaves the others as configured.
    totalFontSize = intValue(section, QStringLiteral("TotalFontSize"), 30);
    totalColor = textValue(section, QStringLiteral("TotalColor"), QStringLiteral("blue"));
    listFontSize = intValue(section, QStringLiteral("ListFontSize"), 25);
    listColor = textValue(section, QStringLiteral("ListColor"), QStringLiteral("red"));
    maxLinesCount = intValue(section, QStringLiteral("MaxLinesCount"), 10);
    leftField = intValue(section, QStringLiteral("LeftField"), 0);
    topField = intValue(section, QStringLiteral("TopField"), 50);
    rightField = intValue(section, QStringLiteral("RightField"), 20);
    backgroundImageFile = textValue(section, QStringLiteral("BackgroundImageFile"), QString());
    splashImageFile = textValue(section, QStringLiteral("SplashImageFile"), QString());
    // Set after both early returns, so it is true only when all settings have been read.
    initialized = true;
    logInfo(logTag, this,
            QStringLiteral("ModelCustomerDisplay top:%1 left:%2 w:%3 h:%4")
                .arg(windowTop)
                .arg(windowLeft)
                .arg(windowWidth)
                .arg(windowHeight));
    logInfo(logTag, this,
            QStringLiteral("ModelCustomerDisplay MaxLinesCount:%1 LeftField:%2 BackgroundImageFile:%3")
                .arg(maxLinesCount)
                .arg(leftField)
                .arg(backgroundImageFile));
}

ModelCustomerDisplay::~ModelCustomerDisplay() = default;

int ModelCustomerDisplay::rowCount(const QModelIndex&) const
{
    return int(rows.size());
}

QVariant ModelCustomerDisplay::data(const QModelIndex& index, int role) const
{
    // An invalid QModelIndex has row -1 and is caught here as well; rows.at() needs a row within
    // the list.
    if (index.row() < 0 || index.row() >= rows.size())
        return QVariant();
    const Row& r = rows.at(index.row());
    switch (role) {
    case RoleNumber:
        return r.number;
    case RoleName:
        return r.name;
    case RolePrice:
        return r.price;
    case RoleQuantity:
        return r.quantity;
    case RoleDiscount:
        return r.discount;
    case RoleTotalSum:
        return r.totalSum;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ModelCustomerDisplay::roleNames() const
{
    // QML delegates reach the fields by these names, so renaming one breaks the delegates that use
    // it.
    return {
        {RoleNumber, "number"},     {RoleName, "name"},         {RolePrice, "price"},
        {RoleQuantity, "quantity"}, {RoleDiscount, "discount"}, {RoleTotalSum, "totalSum"},
    };
}

bool ModelCustomerDisplay::isInitialized()
{
    return initialized;
}

void ModelCustomerDisplay::loadData()
{
    // The rows may change only between this call and endResetModel(): views drop what they hold
    // and read everything again. A return in between would leave the reset open.
    beginResetModel();
    const QList<Orvel::CheckLine> lines =
        checkModel ? checkModel->getLastLines(maxLinesCount) : QList<Orvel::CheckLine>();
    rows.clear();
    for (const Orvel::CheckLine& l : lines) {
        Row r;
        r.number = l.Departament; // the position in the check, set by getLastLines
        r.name = l.Goods.Name;
        r.price = l.Price;
        r.quantity = l.Quantity;
        // A surcharge of 0.50 and a discount of 2.00 give -1.50.
        r.discount = l.SurchargeSum - l.DiscountSum;
        r.totalSum = l.TotalSum;
        rows.append(r);
    }
    endResetModel();
}

int ModelCustomerDisplay::getLeft()
{
    return windowLeft;
}

int ModelCustomerDisplay::getTop()
{
    return windowTop;
}

int ModelCustomerDisplay::getWidth()
{
    return windowWidth;
}

int ModelCustomerDisplay::getHeight()
{
    return windowHeight;
}

int ModelCustomerDisplay::getTotalFontSize()
{
    return totalFontSize;
}

QString ModelCustomerDisplay::getTotalColor()
{
    return totalColor;
}

int ModelCustomerDisplay::getListFontSize()
{
    return listFontSize;
}

QString ModelCustomerDisplay::getListColor()
{
    return listColor;
}

int ModelCustomerDisplay::getLeftField()
{
    return leftField;
}

int ModelCustomerDisplay::getRightField()
{
    return rightField;
}

int ModelCustomerDisplay::getTopField()
{
    return topField;
}

QString ModelCustomerDisplay::getBackgroundImageFile()
{
    return toFileUrl(backgroundImageFile);
}

QString ModelCustomerDisplay::getSplashImageFile()
{
    // Empty parts stay: an empty text is one empty entry.
    const QStringList entries = splashImageFile.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    // With "a.png;b.png" the index goes from -1 to 0, then 1, then back to 0, since 2 is not below
    // the size. The split yields at least one entry, so index 0 exists.
    splashIndex = splashIndex + 1 < entries.size() ? splashIndex + 1 : 0;
    return toFileUrl(entries.at(splashIndex));
}

QString ModelCustomerDisplay::toFileUrl(const QString& path)
{
    QUrl url;
    url.setScheme(QStringLiteral("file"));
    // DecodedMode takes the path literally: a percent sign in a file name is not read as the start
    // of an escape.
    url.setPath(path, QUrl::DecodedMode);
    return url.toString();
}
