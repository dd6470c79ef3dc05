#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>

#include "Discount.h"
#include "DiscountModel.h"
#include "ModuleDiscount.h"

// The discount plug-in "plgDiscount", behind the form
// "plgDiscount/FmDiscount.qml": loads the data store's discount catalogue
// into its table and hands the chosen entry back to the form, which applies
// it through the check model. Configuration section "Discount" (no keys
// read); log tag "PL_DISCNT".
//
// It only reads the catalogue; applying a discount and its rights belong to
// the check model.
class DiscountSimpl : public ModuleDiscount
{
    Q_OBJECT
    Q_INTERFACES(ModuleDiscount ModuleGuiQml WithStorage Module)
    Q_PROPERTY(DiscountModel* model READ getModel WRITE setModel)

public:
    explicit DiscountSimpl(QObject* parent = nullptr);
    ~DiscountSimpl() override;

    // Module
    bool init(QJsonObject settings) override;
    void onClose() override;

    // ModuleDiscount
    QString getPluginName() override;

    DiscountModel* getModel() const { return model; }
    void setModel(DiscountModel* m) { model = m; }

    Q_INVOKABLE QString getFormName();
    // Always empty: a failed load shows an empty table.
    Q_INVOKABLE QString getLastError();
    // Reloads the catalogue into the table.
    Q_INVOKABLE void loadData();
    // The entry at idx of the loaded catalogue; an empty discount record
    // outside it.
    Q_INVOKABLE Orvel::Discount getItemByIndex(int idx);
    // Whether the entry's "Name" contains text (exact letter case).
    Q_INVOKABLE bool isNameContains(Orvel::Discount disc, QString text);

    static const QString logTag;

private:
    DiscountModel* model = nullptr;
    std::unique_ptr<DiscountModel> ownModel;
    QList<Orvel::Discount> discounts;
};
