#pragma once

#include <QAbstractListModel>

// A list model for a view over a list model that resets itself on every
// change (the check model: each edit ends in a reset). It shows the
// source's rows, but a reset of the source reaches the view as the rows
// inserted or removed at the end (the difference in count) and one
// dataChanged over the rows that stayed. The view then keeps its delegates
// and builds only those of new visible rows; a reset seen by the view would
// destroy and build every visible delegate again, and the old ones, deleted
// only once the event loop is reached again, piled up over a long check.
// Row insertions, removals and data changes of the source are passed on as
// they are. Published to QML as SteadyListModel (import Orvel.Views).
class SteadyListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel* sourceModel READ sourceModel WRITE setSourceModel NOTIFY sourceModelChanged)

public:
    explicit SteadyListModel(QObject* parent = nullptr);

    // Makes the type known to QML; safe to call more than once.
    static void registerQmlType();

    QAbstractItemModel* sourceModel() const;
    void setSourceModel(QAbstractItemModel* model);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void sourceModelChanged();

private:
    // Brings the row count to the source's and marks the rows kept changed.
    void followSource();
    int sourceRows() const;

    // Not owned; cleared when it is destroyed.
    QAbstractItemModel* m_source = nullptr;
    QList<QMetaObject::Connection> m_connections;
    // The row count the view knows; differs from the source's only inside
    // the source's own signals.
    int m_rows = 0;
    // A row insertion or removal of the source is being passed on.
    bool m_passing = false;
};
