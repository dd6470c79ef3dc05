/*
 * Feeds the discount table from the data store and keeps a second copy of the list for lookups by
 * index. init() has to come before loadData() for the table to be filled, since model is null
 * until then. loadData() gives both copies the same list in the same order, so a row number of the
 * table also fits getItemByIndex().
 */
#include "DiscountSimpl.h"

#include <QQmlEngine>

#include "ModuleStorage.h"
#include "orveldebug.h"

const QString DiscountSimpl::logTag = QStringLiteral("PL_DISCNT");

DiscountSimpl::DiscountSimpl(QObject* parent) : ModuleDiscount(parent) {}

DiscountSimpl::~DiscountSimpl() = default;

bool DiscountSimpl::init(QJsonObject settings)
{
    ownModel = std::make_unique<DiscountModel>();
    // The QML reads the table through the property; it must never take it over.
    QQmlEngine::setObjectOwnership(ownModel.get(), QQmlEngine::CppOwnership);
    // This pointer does not own the table: a write through setModel() redirects it, while ownModel
    // still frees the table created here.
    model = ownModel.get();
    this->settings = settings;
    return true;
}

void DiscountSimpl::onClose() {}

QString DiscountSimpl::getPluginName()
{
    return QStringLiteral("plgDiscount");
}

QString DiscountSimpl::getFormName()
{
    return QStringLiteral("plgDiscount/FmDiscount.qml");
}

QString DiscountSimpl::getLastError()
{
    return lastError;
}

void DiscountSimpl::loadData()
{
    logDebug(logTag, this, QStringLiteral("loadData"));
    // With no store the list becomes empty, and the table is cleared with it.
    discounts = storage ? storage->loadDiscounts() : QList<Orvel::Discount>();
    if (model)
        model->append(discounts);
}

Orvel::Discount DiscountSimpl::getItemByIndex(int idx)
{
    if (idx < 0 || idx >= discounts.size())
        return Orvel::Discount();
    return discounts.at(idx);
}

bool DiscountSimpl::isNameContains(Orvel::Discount disc, QString text)
{
    return disc.Name.contains(text, Qt::CaseSensitive);
}
