#pragma once

#include <QObject>

// Published to the QML as "main_helper": its one signal closes the splash.
class MainHelper : public QObject
{
    Q_OBJECT
public:
    explicit MainHelper(QObject* parent = nullptr);

signals:
    void sgnDoCloseSplash();
};
