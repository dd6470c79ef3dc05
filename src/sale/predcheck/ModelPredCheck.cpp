/*
 * Shows the stored pre-checks as a table and passes a scanned one on to the current check.
 * scanerEvent() reloads the table, offers each pre-check with the scanned barcode through
 * sgnAddPredCheck and deletes those that were taken, except templates. sltClearTempPredckecks()
 * deletes the non-templates without offering them. Both delete through deleteFromStore(), which
 * saves the record with its Deleted flag set. The look of the columns comes from lists filled once
 * in the constructor.
 */
#include "ModelPredCheck.h"

#include <QFont>

#include "ModuleStorage.h"
#include "OrvelKeys.h"
#include "orveldebug.h"

namespace {

const QString kTag = QStringLiteral("MDLPRED");

// Text colour of the sum column.
const QColor kSumColor(6, 93, 111);

enum Column {
    ColPosition = 0,
    ColBarcode = 1,
    ColTemplate = 2,
    ColLines = 3,
    ColSum = 4,
    ColAuthor = 5,
};

} // namespace

ModelPredCheck::ModelPredCheck(ModuleStorage* storage, QObject* parent) : QAbstractTableModel(parent), storage(storage)
{
    const int centred = Qt::AlignHCenter | Qt::AlignVCenter; // 132
    const QColor black(QStringLiteral("black"));
    // These lists run parallel to the Column enum, so a new column needs an entry at the same
    // position in each of them and a case in data(). Position 4, for example, is the sum: width
    // 0.2, right-aligned, bold, in kSumColor.
    headers = {QStringLiteral("Дата/время"), QStringLiteral("Штрихкод"), QStringLiteral("Шаблон"),
               QStringLiteral("Позиц"),      QStringLiteral("Сумма"),    QStringLiteral("Создатель")};
    // Shares of the table width, which add up to 1.
    colWidths = {0.2, 0.2, 0.1, 0.1, 0.2, 0.2};
    aligns = {centred, centred, centred, centred, Qt::AlignRight, Qt::AlignLeft};
    bolds = {false, false, false, true, true, false};
    colors = {black, black, black, black, kSumColor, black};
}

ModelPredCheck::~ModelPredCheck() = default;

int ModelPredCheck::rowCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent)
    return int(predChecks.size());
}

int ModelPredCheck::columnCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent)
    return int(headers.size());
}

QVariant ModelPredCheck::data(const QModelIndex& index, int role) const
{
    Q_UNUSED(role)
    if (!index.isValid() || index.row() < 0 || index.row() >= predChecks.size())
        return QVariant();
    const Orvel::PredCheck& pc = predChecks.at(index.row());
    switch (index.column()) {
    case ColPosition:
        return pc.Position.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case ColBarcode:
        return pc.Barcode;
    case ColTemplate:
        return pc.Template ? QStringLiteral("ДА") : QString();
    case ColLines:
        return int(pc.Lines.size());
    case ColSum:
        return QString::number(pc.TotalSum, 'f', 2);
    case ColAuthor:
        return pc.Author.Name;
    default:
        return QVariant();
    }
}

QVariant ModelPredCheck::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::FontRole) {
        QFont font;
        font.setWeight(QFont::Bold);
        return font;
    }
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < headers.size())
        return headers.at(section);
    return QVariant();
}

void ModelPredCheck::loadData()
{
    beginResetModel();
    predChecks = storage->loadPredChecks();
    loaded = true;
    endResetModel();
}

double ModelPredCheck::getColWidth(int columnId)
{
    // value() returns the default for a column outside the list, so no range check is needed here.
    return colWidths.value(columnId, 0.0);
}

QVariant ModelPredCheck::getColorOfColumn(int columnId, int rowId)
{
    Q_UNUSED(rowId)
    if (columnId < 0 || columnId >= colors.size())
        return QVariant();
    return colors.at(columnId);
}

bool ModelPredCheck::getBoldOfColumn(int columnId, int rowId)
{
    Q_UNUSED(rowId)
    return bolds.value(columnId, false);
}

QVariant ModelPredCheck::getAlignOfColumn(int columnId)
{
    if (columnId < 0 || columnId >= aligns.size())
        return QVariant();
    return aligns.at(columnId);
}

Orvel::PredCheck ModelPredCheck::getItemByIndex(int index)
{
    if (index >= 0 && index < predChecks.size())
        return predChecks.at(index);
    return Orvel::PredCheck(QJsonObject());
}

Orvel::PredCheck ModelPredCheck::getValueByIndex(int idx)
{
    return getItemByIndex(idx);
}

// Works on its own copy, so the row in the table keeps its state until the next load. Returns an
// empty string on success and the store's message otherwise; callers test only for emptiness.
QString ModelPredCheck::deleteFromStore(Orvel::PredCheck predCheck)
{
    predCheck.Deleted = true;
    const StorageResult result = storage->save(Orvel::Keys::PredCheck::CollectionName, Orvel::Keys::PredCheck::TypeName,
                                               predCheck.toJson(false));
    return result.isOk() ? QString() : result.message;
}

void ModelPredCheck::scanerEvent(QString scanerData)
{
    // Reloaded first, so that a pre-check stored since the last load is found too.
    loadData();
    // A copy: the check's work may run events that reload the table.
    const QList<Orvel::PredCheck> list = predChecks;
    for (const Orvel::PredCheck& pc : list) {
        // The loop does not stop at the first match: if a template, an accepted and a refused
        // pre-check share the barcode, all three are offered and only the accepted one is deleted.
        if (pc.Barcode != scanerData)
            continue;
        logDebug(kTag, this, QStringLiteral("Match predcheck ") + pc.Id);
        // The answer decides about deletion, so the receiver has to be connected directly. With no
        // receiver a Qt signal returns a default value, here false, and the pre-check is kept.
        const bool taken = emit sgnAddPredCheck(Orvel::PredCheck(pc));
        // A template stays in the store for further use, whether it was taken or not.
        if (pc.Template)
            continue;
        if (!taken) {
            // Its lines are not in a saved check: deleting it would lose them.
            logInfo(kTag, this, QStringLiteral("Predcheck %1 was not taken into the check, kept").arg(pc.Id));
            continue;
        }
        const QString failure = deleteFromStore(pc);
        if (!failure.isEmpty())
            logWarning(kTag, this, failure);
    }
}

void ModelPredCheck::sltClearTempPredckecks()
{
    // Read into a list of its own, so the table never changes without the
    // reset that the reload below gives it.
    const QList<Orvel::PredCheck> stored = storage->loadPredChecks();
    for (const Orvel::PredCheck& pc : stored) {
        if (pc.Template)
            continue;
        // A failed deletion is only logged, so one bad record does not keep the rest from being
        // deleted.
        const QString failure = deleteFromStore(pc);
        if (!failure.isEmpty())
            logWarning(kTag, this, QStringLiteral("Error delete predcheck ") + failure);
    }
    // One reload after the loop covers all deletions with a single reset, and it runs even when
    // some of them failed.
    loadData();
}
