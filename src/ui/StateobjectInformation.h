#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

class ModuleStorage;

// The application information the QML reads as "soInformation": program
// name, version, build date and maker, the data-store connection state, the
// full-screen and font-size settings of the "Application" section, and a
// wait that holds the calling QML function until a popup has closed.
//
// Created once with no parent by the module set and kept for the whole run;
// the data-store module is not owned and may be null (no connection then).
class StateobjectInformation : public QObject
{
    Q_OBJECT

public:
    // The font size when "FontSize" is missing or unusable.
    static constexpr int DefaultFontSize = 12;
    // The smallest usable "FontSize": the forms draw texts down to
    // FontSize - 2 pixels, which must stay readable.
    static constexpr int MinimumFontSize = 6;

    StateobjectInformation(const QJsonObject& section, ModuleStorage* storage, QObject* parent = nullptr);
    ~StateobjectInformation() override;

    Q_INVOKABLE QString getAppName();
    Q_INVOKABLE QString getAppVersion();
    Q_INVOKABLE QString getBuildDate();
    Q_INVOKABLE QString getCompanyDomain();
    Q_INVOKABLE QString getCompanyName();
    // Whether the data store is connected; false without a data-store module.
    Q_INVOKABLE bool getNetworkState();
    Q_INVOKABLE bool isFullscreen();
    Q_INVOKABLE int getAppFontSize();
    // Returns once popupObject (any object with an "opened" property and a
    // closed() signal) has closed, at once when it is not open. Events keep
    // being processed meanwhile (a nested event loop); only the calling QML
    // function waits. The wait also ends when the popup is destroyed.
    Q_INVOKABLE void waitPopupClosed(QObject* popupObject);

private:
    bool m_fullScreen = false;
    int m_fontSize = DefaultFontSize;
    ModuleStorage* m_storage = nullptr;
};
