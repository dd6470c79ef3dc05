/*
 * Reads a goods item from JSON, writes it back and builds its display text. Copying goes through
 * toJson and the JSON constructor, so a field added to one has to be added to the other or copies
 * lose it. The item's own fields are written in the brief form as well as the full one.
 */
#include "Goods.h"

namespace Orvel {

namespace {
// Travels with the goods only; not one of the shared key names.
const QLatin1String kMarkDataAux("temp_MarkDataAux");
} // namespace

Goods::Goods() : Goods(QJsonObject()) {}

Goods::Goods(const QJsonObject& json) : Catalog(json)
{
    namespace K = Keys::Goods;
    FractionFlag = take(K::FractionFlag).toInt(0);
    Measure = take(K::Measure).toString();
    FractionMeasure = take(K::FractionMeasure).toString();
    Price = take(K::Price).toDouble(0);
    Barcode = take(K::Barcode).toString();
    CodeType = take(K::CodeType).toInt(0);
    Country = take(K::Country).toString();
    SalesGroup = take(K::SalesGroup).toString();
    VendorCode = take(K::VendorCode).toString();
    RatingFlag = take(K::RatingFlag).toInt(0);
    MarkType = take(K::MarkType).toInt(0);
    Departament = take(K::Departament).toInt(0);
    Sale = boolOrText(take(K::Sale));
    const QJsonValue vat = take(K::VATrate);
    // Absent and zero rates stay apart: no key or null gives -1, a stored 0 stays 0, and a
    // non-number such as "20" in quotes gives 0. The -1 is written out too and reads back as -1.
    VATrate = (vat.isUndefined() || vat.isNull()) ? -1 : vat.toDouble(0);
    // Taking the key out of the kept object leaves the field as the code's one holder, so clearing
    // the field also drops the key from the output.
    temp_MarkDataAux = m_kept.take(kMarkDataAux).toString();
}

Goods::Goods(const Goods& other) : Goods(other.toJson(false)) {}

QJsonObject Goods::toJson(bool brief) const
{
    namespace K = Keys::Goods;
    QJsonObject json = Catalog::toJson(brief);
    json.insert(K::Barcode, Barcode);
    json.insert(K::CodeType, CodeType);
    json.insert(K::Price, Price);
    json.insert(K::FractionFlag, FractionFlag);
    json.insert(K::VendorCode, VendorCode);
    json.insert(K::Sale, Sale);
    json.insert(K::Measure, Measure);
    json.insert(K::FractionMeasure, FractionMeasure);
    json.insert(K::Country, Country);
    json.insert(K::SalesGroup, SalesGroup);
    json.insert(K::RatingFlag, RatingFlag);
    json.insert(K::MarkType, MarkType);
    json.insert(K::VATrate, VATrate);
    json.insert(K::Departament, Departament);
    if (!temp_MarkDataAux.isEmpty())
        json.insert(kMarkDataAux, temp_MarkDataAux);
    return json;
}

QString Goods::presentation() const
{
    // With no VendorCode, Barcode 481, Name Tea and Country LV the text is "481 Tea, LV".
    const QString code = VendorCode.isEmpty() ? Barcode : VendorCode;
    const QString country = Country.isEmpty() ? QString() : QStringLiteral(", ") + Country;
    return QStringLiteral("%1%2%3").arg(code + QLatin1Char(' '), Name, country);
}

QString Goods::typeName() const
{
    return Keys::Goods::TypeName;
}

QString Goods::collectionName() const
{
    return Keys::Goods::CollectionName;
}

} // namespace Orvel
