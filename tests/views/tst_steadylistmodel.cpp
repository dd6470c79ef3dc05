// SteadyListModel over a model that resets itself on every change: a view
// sees rows added or removed at the end and the kept rows changed, never a
// reset, and always the source's rows; row changes of a source that sends
// them are passed on as they are.

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringListModel>
#include <QtTest>

#include "SteadyListModel.h"

namespace {

// A list that, like the check model, resets itself on every change.
class ResettingList : public QAbstractListModel
{
public:
    void setRows(const QStringList& rows)
    {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size() || role != Qt::UserRole)
            return QVariant();
        return m_rows.at(index.row());
    }
    QHash<int, QByteArray> roleNames() const override { return {{Qt::UserRole, "name"}}; }

private:
    QStringList m_rows;
};

QStringList rowsOf(const QAbstractItemModel& model, int role)
{
    QStringList rows;
    for (int i = 0; i < model.rowCount(); ++i)
        rows << model.index(i, 0).data(role).toString();
    return rows;
}

// "first-last" of each recorded row signal (parent, first, last).
QStringList rangesOf(const QSignalSpy& spy)
{
    QStringList ranges;
    for (const QList<QVariant>& args : spy)
        ranges << QStringLiteral("%1-%2").arg(args.at(1).toInt()).arg(args.at(2).toInt());
    return ranges;
}

// "first-last" of each recorded dataChanged (topLeft, bottomRight, roles).
QStringList changedOf(const QSignalSpy& spy)
{
    QStringList ranges;
    for (const QList<QVariant>& args : spy)
        ranges << QStringLiteral("%1-%2")
                      .arg(args.at(0).value<QModelIndex>().row())
                      .arg(args.at(1).value<QModelIndex>().row());
    return ranges;
}

} // namespace

class TstSteadyListModel : public QObject
{
    Q_OBJECT

private slots:
    void resetBecomesRowChanges_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("inserted");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("changed");
        const QStringList none;
        QTest::newRow("a line added") << QStringList{"a", "b"} << QStringList{"a", "b", "c"} << QStringList{"2-2"}
                                      << none << QStringList{"0-1"};
        QTest::newRow("the first line") << none << QStringList{"a"} << QStringList{"0-0"} << none << none;
        QTest::newRow("a line removed in the middle")
            << QStringList{"a", "b", "c"} << QStringList{"a", "c"} << none << QStringList{"2-2"} << QStringList{"0-1"};
        QTest::newRow("a line changed") << QStringList{"a", "b"} << QStringList{"a", "B"} << none << none
                                        << QStringList{"0-1"};
        QTest::newRow("the check cleared") << QStringList{"a", "b", "c"} << none << none << QStringList{"0-2"} << none;
        QTest::newRow("another check") << QStringList{"a"} << QStringList{"x", "y", "z"} << QStringList{"1-2"} << none
                                       << QStringList{"0-0"};
    }

    void resetBecomesRowChanges()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QStringList, inserted);
        QFETCH(QStringList, removed);
        QFETCH(QStringList, changed);

        ResettingList source;
        source.setRows(before);
        SteadyListModel steady;
        steady.setSourceModel(&source);
        QAbstractItemModelTester tester(&steady, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(steady.roleNames(), source.roleNames());
        QCOMPARE(rowsOf(steady, Qt::UserRole), before);

        QSignalSpy resets(&steady, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&steady, &QAbstractItemModel::rowsInserted);
        QSignalSpy removes(&steady, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changes(&steady, &QAbstractItemModel::dataChanged);
        source.setRows(after);

        QCOMPARE(resets.count(), 0);
        QCOMPARE(rangesOf(inserts), inserted);
        QCOMPARE(rangesOf(removes), removed);
        QCOMPARE(changedOf(changes), changed);
        QCOMPARE(rowsOf(steady, Qt::UserRole), after);
    }

    // A source that sends row changes has them passed on unchanged.
    void rowChangesPassedOn()
    {
        QStringListModel source(QStringList{"a", "b", "c"});
        SteadyListModel steady;
        steady.setSourceModel(&source);
        QAbstractItemModelTester tester(&steady, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserts(&steady, &QAbstractItemModel::rowsInserted);
        QSignalSpy removes(&steady, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changes(&steady, &QAbstractItemModel::dataChanged);

        QVERIFY(source.insertRows(1, 2));
        QVERIFY(source.setData(source.index(1), QStringLiteral("x")));
        QVERIFY(source.removeRows(0, 1));
        QCOMPARE(rangesOf(inserts), QStringList{"1-2"});
        QCOMPARE(rangesOf(removes), QStringList{"0-0"});
        QCOMPARE(changedOf(changes), QStringList{"1-1"});
        QCOMPARE(rowsOf(steady, Qt::DisplayRole), source.stringList());
    }

    // A source replaced or destroyed: the view is told by a reset and then
    // shows the new source's rows, or none.
    void sourceReplacedOrGone()
    {
        SteadyListModel steady;
        QAbstractItemModelTester tester(&steady, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&steady, &QAbstractItemModel::modelReset);
        auto first = std::make_unique<QStringListModel>(QStringList{"a", "b"});
        steady.setSourceModel(first.get());
        QStringListModel second(QStringList{"x"});
        steady.setSourceModel(&second);
        QCOMPARE(rowsOf(steady, Qt::DisplayRole), QStringList{"x"});
        steady.setSourceModel(first.get());
        first.reset();
        QCOMPARE(steady.sourceModel(), nullptr);
        QCOMPARE(steady.rowCount(), 0);
        QCOMPARE(resets.count(), 4);
        // The model left behind is not followed any more.
        QVERIFY(second.insertRows(0, 1));
        QCOMPARE(steady.rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TstSteadyListModel)
#include "tst_steadylistmodel.moc"
