#pragma once

#include <QMetaType>

#include "Catalog.h"

namespace Orvel {

// A goods item or service for sale.
class Goods : public Catalog
{
public:
    // Bits of "MarkType".
    enum MarkKind {
        MarkNone = 0,
        MarkKindSI = 1, // a code of the first kind, kept in a line's "MarkSI"
        MarkKindUKZ = 2, // a code of the second kind, kept in "MarkUKZ"
    };

    Goods(); // from an empty object
    explicit Goods(const QJsonObject& json);
    Goods(const Goods& other); // JSON round trip
    Goods(Goods&&) = default;
    Goods& operator=(const Goods&) = default;
    Goods& operator=(Goods&&) = default;

    QJsonObject toJson(bool brief = false) const override;
    // "<VendorCode or Barcode> <Name>[, <Country>]"
    QString presentation() const override;
    QString typeName() const override;
    QString collectionName() const override;

    QString Barcode;
    int CodeType = 0;
    double Price = 0;
    int FractionFlag = 0;
    QString VendorCode;
    bool Sale = false; // no line discount or surcharge, keeps its tax index
    QString Measure;
    QString FractionMeasure;
    QString Country;
    QString SalesGroup; // "Id" of the goods' sales group
    int RatingFlag = 0;
    int MarkType = 0; // MarkKind bits
    double VATrate = -1; // percent; -1 when none was given
    int Departament = 0;
    // A marking code travelling with the goods from the scan to the check;
    // written only when not empty.
    QString temp_MarkDataAux;
};

} // namespace Orvel

Q_DECLARE_METATYPE(Orvel::Goods)
