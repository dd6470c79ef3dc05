/*
 * Turns a scan or the fields of a form into query conditions, runs them against the data store and
 * decides where the hits go. Both find and the scanner slot pass through readFields and queryFor
 * to findData; a sales group search builds its query directly and joins at findData. A lone hit
 * from a scan leaves by the dataFound signal, while other hits replace the rows of the table
 * model. The return value and lastError together tell the outcome, so lastError must be read
 * before the next search clears it.
 */
#include "Search.h"

#include <QRegularExpression>

#include "ModuleStorage.h"
#include "OrvelKeys.h"
#include "orveldebug.h"

namespace K = Orvel::Keys;

const QString Search::logTag = QStringLiteral("PL_SEARCH");
const QString Search::textNotFound = QStringLiteral("Товар не найден");

namespace {

const QString kAlwaysAskQuantity = QStringLiteral("AlwaysAskQuantity");
const QString kAskQuantity0 = QStringLiteral("AskQuantity0");

// "01" + GTIN (14) + "21" + serial: the frame of a GS1 marking code.
bool isGs1Code(const QString& code)
{
    // The serial starts at position 18 (2 + 14 + 2), so a size above 20 demands at least three
    // characters of it. Only the frame is tested, not whether the GTIN consists of digits.
    return code.size() > 20 && code.startsWith(QLatin1String("01")) && code.mid(16, 2) == QLatin1String("21");
}

bool isWeightBarcode(const QString& barcode)
{
    // Thirteen digits starting with 21 or 22. The pattern is static so that it is built once and
    // not on each scan.
    static const QRegularExpression weight(QStringLiteral("^2[12][0-9]{11}$"));
    return weight.match(barcode).hasMatch();
}

// For example "00000012345670" becomes "12345670"; a text of zeros alone becomes empty.
QString withoutLeadingZeros(const QString& text)
{
    int i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char('0'))
        ++i;
    return text.mid(i);
}

} // namespace

Search::Search(QObject* parent) : ModuleSearch(parent) {}

Search::~Search() = default;

bool Search::init(QJsonObject settings)
{
    // A repeated init keeps the existing table and only reads the settings again, so a pointer
    // handed to the QML stays valid.
    if (!ownModel) {
        ownModel = std::make_unique<GoodsModel>();
        model = ownModel.get();
    }
    alwaysAskQuantity = settings.value(kAlwaysAskQuantity).toBool(false);
    askQuantity0 = settings.value(kAskQuantity0).toBool(false);
    this->settings = settings;
    return true;
}

void Search::onClose()
{
    logDebug(logTag, this, QStringLiteral("onClose"));
}

QString Search::getPluginName()
{
    return QStringLiteral("plgGoodsSearch");
}

QString Search::getFormName()
{
    return QStringLiteral("plgGoodsSearch/FmGoodsSearch.qml");
}

QString Search::getLastError()
{
    return lastError;
}

Search::Fields Search::readFields(const QString& barcode, const QString& price, const QString& name,
                                  const QString& vendorCode)
{
    Fields f;
    f.vendorCode = vendorCode; // as typed: not trimmed
    if (isGs1Code(barcode)) {
        // A marking code scanned where a barcode was expected: the goods are
        // found by its GTIN, and the whole code travels on with them.
        f.scannedMark = barcode;
        f.gtin = barcode.mid(2, 14);
        f.barcode = withoutLeadingZeros(f.gtin);
    } else {
        f.barcode = barcode.trimmed();
    }
    // Example: "2112345015007" gives vendor code "12345" and the digits "01500", read as "01.500",
    // so 1.5 kg. The last digit is not used. The barcode is cleared because it changes with the
    // weight and would match no fixed goods barcode; the vendor code replaces anything passed in.
    if (isWeightBarcode(f.barcode)) {
        // 2x VVVVV WW WWW C: vendor code, then kilograms with three decimals.
        f.vendorCode = f.barcode.mid(2, 5);
        const QString digits = f.barcode.mid(7, 5);
        f.weight = (digits.left(2) + QLatin1Char('.') + digits.mid(2)).toDouble();
        f.barcode.clear();
    }
    f.price = price.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    f.name = name.trimmed();
    return f;
}

FindOptions Search::queryFor(const Fields& f, bool fromScanner)
{
    FindOptions o;
    o.type = K::Goods::TypeName;
    // The code's bytes as scanned (UTF-8: a marking code is outside bytes,
    // and Latin-1 would lose every character outside it).
    o.markData = f.scannedMark.isEmpty() ? QString() : QString::fromLatin1(f.scannedMark.toUtf8().toBase64());
    o.fromScanner = fromScanner;
    o.weight = f.weight;

    // A form search accepts part of a barcode, a scan needs the exact one. An empty barcode adds
    // no condition, as after a weight barcode, where the vendor code does the work.
    if (!f.barcode.isEmpty()) {
        if (!fromScanner) {
            o.conditions.append(
                FindCondition(K::Goods::Barcode, FindCondition::Regex, FindCondition::escapePattern(f.barcode)));
        } else if (!f.gtin.isEmpty() && f.gtin != f.barcode) {
            // A GTIN with leading zeros: the goods may keep the short form
            // (EAN-13, EAN-8) or the full 14 characters.
            o.conditions.append(FindCondition(K::Goods::Barcode, FindCondition::In, QStringList{f.barcode, f.gtin}));
        } else {
            o.conditions.append(FindCondition(K::Goods::Barcode, FindCondition::Eq, f.barcode));
        }
    }
    // A price that is empty, not a number, zero or negative adds no condition instead of failing
    // the search. "12,50" arrives here as "12.50" and is compared as 12.5.
    bool priceOk = false;
    const double price = f.price.toDouble(&priceOk);
    if (!f.price.isEmpty() && priceOk && price > 0)
        o.conditions.append(FindCondition(K::Goods::Price, FindCondition::Eq, price));
    if (!f.name.isEmpty())
        o.conditions.append(
            FindCondition(K::Catalog::Name, FindCondition::IRegex, FindCondition::escapePattern(f.name)));
    if (!f.vendorCode.isEmpty()) {
        if (fromScanner)
            o.conditions.append(FindCondition(K::Goods::VendorCode, FindCondition::Eq, f.vendorCode));
        else
            o.conditions.append(
                FindCondition(K::Goods::VendorCode, FindCondition::IRegex, FindCondition::escapePattern(f.vendorCode)));
    }
    return o;
}

bool Search::find(QString barcode, QString price, QString name, QString vendorCode, bool fromScanner)
{
    const Fields f = readFields(barcode, price, name, vendorCode);
    logDebug(logTag, this, QStringLiteral("Find barcode:[%1] price[%2] name:[%3]").arg(f.barcode, f.price, f.name));
    return findData(queryFor(f, fromScanner));
}

bool Search::findBySalesGroup(QString salesGroupId)
{
    logDebug(logTag, this, QStringLiteral("findBySalesGroup:[%1]").arg(salesGroupId));
    FindOptions o;
    o.type = K::Goods::TypeName;
    o.conditions.append(FindCondition(K::Goods::SalesGroup, FindCondition::Eq, salesGroupId));
    o.fromScanner = false;
    return findData(o);
}

// The rules run in order and a later one overrides an earlier one. Goods with FractionFlag 1 end
// with the weight, or 0 without one, whatever the settings say: 1.5 kg gives 1.5. Other goods get
// 1, or 0 when a setting applies; their weight is never used as the quantity, it only keeps
// alwaysAsk from setting 0.
double Search::scannedQuantity(const Orvel::Goods& goods, double weight, bool alwaysAsk, bool askPrice0)
{
    double quantity = 1;
    if (alwaysAsk && weight == 0)
        quantity = 0;
    if (askPrice0 && goods.Price == 0)
        quantity = 0;
    if (goods.FractionFlag == 1)
        quantity = weight > 0 ? weight : 0;
    return quantity;
}

bool Search::findData(FindOptions options)
{
    // Cleared first because false with an empty error means that a single item was sent. An old
    // text left here would make the scanner slot report an error after a successful scan.
    lastError.clear();
    if (!storage) {
        lastError = textNotFound;
        return false;
    }
    QList<Orvel::Goods> goods = storage->loadGoods(false, options);

    // Only a scan sends its single hit straight on. A form search with one hit still fills the
    // table, so the cashier confirms it there.
    if (goods.size() == 1 && options.fromScanner) {
        Orvel::Goods item = goods.first();
        // The stored goods record knows nothing of the scanned code, so the Base64 text is
        // attached to the copy before it is sent. It is empty when the scan was no GS1 code.
        item.temp_MarkDataAux = options.markData;
        sendDataFound(item, scannedQuantity(item, options.weight, alwaysAskQuantity, askQuantity0));
        return false;
    }
    if (!goods.isEmpty()) {
        if (model) {
            model->clear();
            model->append(goods);
        }
        logDebug(logTag, this, QStringLiteral("Return set of goods"));
        return true;
    }
    // The store's own message wins, so that a failed query is not shown as goods that do not
    // exist.
    const QString storeError = storage->errorString();
    lastError = storeError.isEmpty() ? textNotFound : storeError;
    return false;
}

void Search::sltScanerEvent(QString scanerData)
{
    logDebug(logTag, this, QStringLiteral("sltScanerEvent:[%1]").arg(scanerData));
    if (find(scanerData, QString(), QString(), QString(), true)) {
        logDebug(logTag, this,
                 QStringLiteral("Found set of goods by same barcode - display QML windows by FmGoodsSearch slot"));
        // For a scan, find returns true only with two or more hits. The model is tested as well
        // because the QML may have set none, and then there is no table to choose from.
        if (model && model->rowCount() > 1)
            emit sgnShowSelectGoodsWindow();
        return;
    }
    if (!lastError.isEmpty())
        emit sgnShowError(lastError);
}

// Called by findData for a single scan and callable from the QML, where an omitted cnt is sent as
// 0.
void Search::sendDataFound(Orvel::Goods g, double cnt)
{
    logDebug(logTag, this,
             QStringLiteral("send DataFound [%1] [%2] cnt:[%3]").arg(g.Name, g.Barcode, QString::number(cnt)));
    emit dataFound(g, cnt);
}
