#pragma once

#include <QObject>
#include <QString>

// A debug receiver of scanner events: the controller connects the goods
// scans to it beside the real receivers, so every goods scan also shows in
// the debug log.
class RouterConnector : public QObject
{
    Q_OBJECT

public:
    // context is the application-information object; it is kept, not used
    // and not owned.
    explicit RouterConnector(QObject* context, QObject* parent = nullptr);
    ~RouterConnector() override;

    QObject* context() const { return m_context; }

public slots:
    void scanerEvent(QString scanerData);
    void slotTest();

private:
    QObject* m_context = nullptr;
};
