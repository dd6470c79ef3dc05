#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <memory>

#include "GoodsModel.h"
#include "Goods.h"
#include "ModuleAddGoods.h"

// The add-goods plug-in "plgAddGoods", behind the form "FmAddGoods.qml": the
// cashier looks a goods item up by barcode, price or name, edits its fields
// or types in a new one, and then sells it (dataFound to the check model),
// stores it in the goods catalogue, or both. Configuration section
// "AddGoods" (no keys read); log tag "PL_ADDGOODS".
//
// Several hits go into `model`, the goods table of the goods search
// (GoodsModel), so the same table form shows both.
//
// storeGoods creates and changes catalogue items and sets the price of what
// it sells, so it is refused unless a senior cashier is logged in (the form
// is offered to senior cashiers only): the refusal leaves its text in the
// last error and neither sends nor stores anything. Searching is open to
// everybody.
//
// Outside text inside a data-store pattern (the barcode and the name typed
// in the form) is escaped, so it matches only itself.
class AddGoods : public ModuleAddGoods
{
    Q_OBJECT
    Q_INTERFACES(ModuleGuiQml WithStorage Module)
    Q_PROPERTY(GoodsModel* model READ getModel WRITE setModel)

public:
    explicit AddGoods(QObject* parent = nullptr);
    ~AddGoods() override;

    // Module
    bool init(QJsonObject settings) override;
    void onClose() override;

    // ModuleAddGoods
    QString getPluginName() override;

    GoodsModel* getModel() const { return model; }
    void setModel(GoodsModel* m) { model = m; }

    Q_INVOKABLE QString getFormName();
    Q_INVOKABLE QString getLastError();
    Q_INVOKABLE Orvel::Goods getLastOneGoods();
    // 0: nothing found or the query failed (last error set); 1: exactly one
    // goods, now the last goods; 2: several, in the model.
    Q_INVOKABLE int find(QString barcode, QString price, QString name);
    // One field of a goods item for the form's editors; "?" for an unknown
    // field name (names are compared with exact letter case).
    Q_INVOKABLE QVariant getValueOfField(Orvel::Goods goods, QString field);
    // Builds the goods item from the form's fields and sends it to the check
    // (toCheck) and/or saves it in the catalogue (toStorage). An empty id
    // makes a new catalogue item; otherwise the stored item with that "Id" is
    // changed. The outcome is left in the last error (empty on success).
    Q_INVOKABLE void storeGoods(bool toCheck, bool toStorage, QString id, QString barcode, double price, QString name,
                                int rating, bool fractionFlag, int marktype);

    static const QString logTag;
    static const QString textNotFound;
    static const QString textNoRights;
    static const QString textNotSaved;

signals:
    void dataFound(Orvel::Goods item, double quantity = 0) override;

private:
    // Makes the stored goods with that "Id" the last goods. False when the
    // data store could not be asked (its error text is then the last
    // error); finding nothing is not a failure and leaves the last goods.
    bool loadGoodsById(const QString& id);
    bool maySellAndStore();

    GoodsModel* model = nullptr;
    std::unique_ptr<GoodsModel> ownModel;
    Orvel::Goods lastGoods;
};
