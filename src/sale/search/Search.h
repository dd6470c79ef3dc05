#pragma once

#include <memory>

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "FindOptions.h"
#include "Goods.h"
#include "GoodsModel.h"
#include "ModuleSearch.h"

// The goods-search plug-in ("plgGoodsSearch"): turns a scanned code or the
// fields of the search form into a goods query for the data store, and either
// hands a single scanned goods item to the check (dataFound) or fills its
// table `model` for the cashier to choose from. Logs under "PL_SEARCH".
//
// Settings come from the section "modelCheck" (shared with the check model):
// "AlwaysAskQuantity" and "AskQuantity0", both booleans, default false.
//
// Outside text never acts as a pattern: a scan must equal the goods'
// barcode (or, for a weight barcode, its vendor code) exactly, and typed
// text is searched as a literal part of the field, every regular-expression
// character escaped.
class Search : public ModuleSearch
{
    Q_OBJECT
    Q_INTERFACES(ModuleGuiQml WithStorage Module)
    Q_PROPERTY(GoodsModel* model READ getModel WRITE setModel)

public:
    static const QString logTag; // "PL_SEARCH"
    static const QString textNotFound; // "Товар не найден"

    // One search after its input was read: the shapes of a scanned code are
    // resolved (a GS1 code gives its GTIN, a weight barcode its vendor code
    // and weight) and the texts trimmed.
    struct Fields
    {
        QString barcode;
        QString price; // trimmed, decimal comma turned into a point
        QString name;
        QString vendorCode;
        QString scannedMark; // the whole GS1 code as scanned (not trimmed)
        QString gtin; // the 14 GTIN characters of a GS1 code
        double weight = 0; // kilograms from a weight barcode
    };

    explicit Search(QObject* parent = nullptr);
    ~Search() override;

    // Module
    bool init(QJsonObject settings) override;
    void onClose() override;
    // ModuleSearch
    QString getPluginName() override;

    GoodsModel* getModel() const { return model; }
    void setModel(GoodsModel* m) { model = m; }

    // The input of find() read as a search (pure).
    static Fields readFields(const QString& barcode, const QString& price, const QString& name,
                             const QString& vendorCode);
    // The goods query for those fields (pure). A scan asks for equality,
    // a form search for a part of the field.
    static FindOptions queryFor(const Fields& fields, bool fromScanner);
    // The quantity handed on with a single scanned goods item.
    static double scannedQuantity(const Orvel::Goods& goods, double weight, bool alwaysAskQuantity, bool askQuantity0);

signals:
    void dataFound(Orvel::Goods item, double quantity = 0) override;
    void sgnShowError(QString text);
    void sgnShowSelectGoodsWindow();

public slots:
    // True when the hits are in `model` for a choice; false when a single
    // scanned item was sent (last error empty) or nothing was found or the
    // query failed (last error set).
    bool findData(FindOptions options = FindOptions()) override;
    void sltScanerEvent(QString scanerData) override;

public:
    Q_INVOKABLE QString getFormName();
    Q_INVOKABLE QString getLastError();
    Q_INVOKABLE bool find(QString barcode, QString price, QString name, QString vendorCode, bool fromScanner = false);
    Q_INVOKABLE bool findBySalesGroup(QString salesGroupId);
    Q_INVOKABLE void sendDataFound(Orvel::Goods g, double cnt = 0);

private:
    // The table the QML reads (the property "model"; the QML may set another
    // one or none) and the one this module owns, created by init.
    GoodsModel* model = nullptr;
    std::unique_ptr<GoodsModel> ownModel;
    bool alwaysAskQuantity = false;
    bool askQuantity0 = false;
};
