#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>

#include "Check.h"

class ModuleStorage;

// The pre-checks of the data store as a table for the pre-check form
// ("modelPredCheck"), and the receiver of scanned pre-check barcodes.
//
// A pre-check reaches the check model through sgnAddPredCheck, connected
// directly to ModelCheck::setPredCheck, whose answer tells whether the
// pre-check was taken into the check and the check saved. A used pre-check
// that is not a template is then marked deleted in the store; one the check
// did not take stays. Every pre-check that is not a template is deleted at
// the close of a shift (sltClearTempPredckecks).
//
// Log lines carry the tag "MDLPRED".
class ModelPredCheck : public QAbstractTableModel
{
    Q_OBJECT

public:
    // storage is the data-store module; not owned.
    explicit ModelPredCheck(ModuleStorage* storage, QObject* parent = nullptr);
    ~ModelPredCheck() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // The shown value of the index's column, whatever the role.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Reloads the rows from the store.
    Q_INVOKABLE void loadData();
    bool isLoaded() const { return loaded; }

    // Column layout for the table component (rowId is not looked at).
    Q_INVOKABLE double getColWidth(int columnId);
    Q_INVOKABLE QVariant getColorOfColumn(int columnId, int rowId);
    Q_INVOKABLE bool getBoldOfColumn(int columnId, int rowId);
    Q_INVOKABLE QVariant getAlignOfColumn(int columnId);

    // A copy of a row; an empty pre-check (with a new "Id" and no lines) for
    // an index outside the rows (-1: nothing selected).
    Q_INVOKABLE Orvel::PredCheck getItemByIndex(int index);
    Q_INVOKABLE Orvel::PredCheck getValueByIndex(int idx);

public slots:
    // A scanned pre-check barcode: every pre-check with exactly that barcode
    // is handed to the check, in list order.
    void scanerEvent(QString scanerData);
    // After the shift was closed: deletes every pre-check that is not a
    // template, then reloads.
    void sltClearTempPredckecks();

signals:
    // True when the check took the pre-check (and was saved); false when
    // nothing is connected.
    bool sgnAddPredCheck(Orvel::PredCheck pc);

private:
    // Marks the pre-check deleted in the store; the store's message on
    // failure, else an empty text.
    QString deleteFromStore(Orvel::PredCheck predCheck);

    bool loaded = false;
    ModuleStorage* storage = nullptr;
    QList<Orvel::PredCheck> predChecks;
    QList<QString> headers;
    QList<QColor> colors;
    QList<double> colWidths;
    QList<int> aligns;
    QList<bool> bolds;
};
