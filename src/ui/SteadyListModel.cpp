/*
 * Stands between a source model and a view and passes on the source's top-level rows, column 0
 * only. When the source resets, changes its layout or moves rows, followSource() turns that into a
 * row insertion or removal at the end plus a data change, so the view gets no reset and can keep
 * its delegates. Plain insertions, removals and data changes are forwarded as they come. The row
 * count told to the view is kept in m_rows and changes only between a begin call and its end call.
 */
#include "SteadyListModel.h"

#include <QQmlEngine>

SteadyListModel::SteadyListModel(QObject* parent) : QAbstractListModel(parent) {}

void SteadyListModel::registerQmlType()
{
    // The static initialiser runs once, so repeated calls do not register the type again.
    static const bool registered = [] {
        qmlRegisterType<SteadyListModel>("Orvel.Views", 1, 0, "SteadyListModel");
        return true;
    }();
    Q_UNUSED(registered)
}

QAbstractItemModel* SteadyListModel::sourceModel() const
{
    return m_source;
}

void SteadyListModel::setSourceModel(QAbstractItemModel* model)
{
    if (model == m_source)
        return;
    // Without this, the former source would go on changing m_rows and signalling rows that are no
    // longer shown.
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();

    // A change of source is a true reset, since the new model may have other role names, which
    // views read again on a reset.
    beginResetModel();
    m_source = model;
    m_rows = sourceRows();
    endResetModel();

    if (model) {
        using M = QAbstractItemModel;
        m_connections << connect(model, &M::modelReset, this, &SteadyListModel::followSource)
                      << connect(model, &M::layoutChanged, this, &SteadyListModel::followSource)
                      << connect(model, &M::rowsMoved, this, &SteadyListModel::followSource)
                      << connect(model, &M::rowsAboutToBeInserted, this,
                                 [this](const QModelIndex& parent, int first, int last) {
                                     // Remembers whether a begin call was made, so that the
                                     // matching end call is made only then. Rows under a valid
                                     // parent are children and are not shown here.
                                     m_passing = !parent.isValid();
                                     if (m_passing)
                                         beginInsertRows(QModelIndex(), first, last);
                                 })
                      << connect(model, &M::rowsInserted, this,
                                 [this](const QModelIndex& parent, int first, int last) {
                                     if (parent.isValid() || !m_passing)
                                         return;
                                     m_passing = false;
                                     // Both ends are inclusive: first 3 and last 5 add 5 - 3 + 1 =
                                     // 3 rows.
                                     m_rows += last - first + 1;
                                     endInsertRows();
                                 })
                      << connect(model, &M::rowsAboutToBeRemoved, this,
                                 [this](const QModelIndex& parent, int first, int last) {
                                     m_passing = !parent.isValid();
                                     if (m_passing)
                                         beginRemoveRows(QModelIndex(), first, last);
                                 })
                      << connect(model, &M::rowsRemoved, this,
                                 [this](const QModelIndex& parent, int first, int last) {
                                     if (parent.isValid() || !m_passing)
                                         return;
                                     m_passing = false;
                                     m_rows -= last - first + 1;
                                     endRemoveRows();
                                 })
                      << connect(model, &M::dataChanged, this,
                                 [this](const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                        const QList<int>& roles) {
                                     // The range is cut to the rows the view knows of; one that
                                     // starts beyond them is dropped.
                                     const int last = qMin(bottomRight.row(), m_rows - 1);
                                     if (topLeft.parent().isValid() || topLeft.row() > last)
                                         return;
                                     emit dataChanged(index(topLeft.row()), index(last), roles);
                                 })
                      << connect(model, &QObject::destroyed, this, [this] {
                             // The source is gone: the view is left empty.
                             beginResetModel();
                             // destroyed() comes from the QObject destructor, when the model part
                             // of the source no longer exists, so the pointer is cleared and the
                             // count set to 0 without asking it.
                             m_source = nullptr;
                             m_rows = 0;
                             m_connections.clear();
                             endResetModel();
                             emit sourceModelChanged();
                         });
    }
    emit sourceModelChanged();
}

int SteadyListModel::sourceRows() const
{
    return m_source ? m_source->rowCount() : 0;
}

void SteadyListModel::followSource()
{
    const int rows = sourceRows();
    // Taken before m_rows changes, so it counts the rows present both before and after. With 5
    // rows shown and 3 in the source, rows 3 to 4 are removed and 0 to 2 reported as changed; from
    // 3 to 5, rows 3 to 4 are inserted and again 0 to 2 reported.
    const int kept = qMin(rows, m_rows);
    if (rows > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else if (rows < m_rows) {
        beginRemoveRows(QModelIndex(), rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    }
    // The kept rows may hold entirely different entries now, so all of them are reported, with no
    // role list, which means every role.
    if (kept > 0)
        emit dataChanged(index(0), index(kept - 1));
}

int SteadyListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant SteadyListModel::data(const QModelIndex& index, int role) const
{
    if (!m_source || !index.isValid() || index.row() >= m_rows)
        return QVariant();
    // The source needs an index of its own making; one from this model would not belong to it.
    return m_source->data(m_source->index(index.row(), 0), role);
}

QHash<int, QByteArray> SteadyListModel::roleNames() const
{
    return m_source ? m_source->roleNames() : QHash<int, QByteArray>();
}
