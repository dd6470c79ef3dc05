#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>

#include "SalesGroup.h"

class ModuleStorage;
class QTimer;

// The sales groups for the main window's group buttons
// ("modelSalesGroupList"), reloaded every 5 minutes. It also answers the
// check model's question for the department of a sales group.
//
// Roles: 0 "text" (the group's name), 1 "id". Log lines carry the tag
// "ModelGrList".
class ModelSalesGroupList : public QAbstractListModel
{
    Q_OBJECT
    // The data store's error text after the last load (empty after success).
    Q_PROPERTY(QString error MEMBER error)

public:
    static constexpr int refreshIntervalMs = 300000;

    enum Role {
        TextRole = 0,
        IdRole = 1,
    };

    // storage is the data-store module; not owned.
    explicit ModelSalesGroupList(ModuleStorage* storage, QObject* parent = nullptr);
    ~ModelSalesGroupList() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = TextRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void loadData();
    bool isLoaded() const { return loaded; }

public slots:
    void refresh();
    // The department of the first group with that id; 0 when there is none.
    // Loads the list first when it was never loaded.
    int sltGetDepartamentOfSalesGroup(QString groupId);

private:
    QList<Orvel::SalesGroup> salesGroups;
    ModuleStorage* storage = nullptr;
    QString error;
    QTimer* refreshTimer = nullptr; // child of the model
    bool loaded = false;
};
