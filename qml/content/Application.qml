import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Qt.labs.settings

import "components"
import "forms"
import "components/Params.js" as Params
import "components/Strings.js" as Str

// The application window: the main area (MainWindow) over the status bar.
// Its geometry is kept between runs in the settings category "Application".
// Closing always goes through the yes/no question; only its "Да" lets the
// window close, which ends the program. The first showing reads the font
// size and the full-screen flag, starts the main area and hands the window
// to the scanner's keyboard-wedge filter.
ApplicationWindow {
    id: appRoot

    property string log_id: "QAPPLICATION"
    // Set only by "Да" in the close query.
    property bool closeAllowed: false
    // The first-show sequence has run.
    property bool mInitialized: false
    property bool mFullscreen: false
    // The font size every form and component sizes its texts from.
    property int appFontSize: 12

    readonly property alias prpMainWindow: mainWindow
    readonly property alias prpStatusBar: statusBar
    readonly property alias prpCloseQuery: closeQuery

    width: 1024
    height: 768
    visible: true
    title: Params.defaultAppName

    Settings {
        category: "Application"
        property alias stngs_x: appRoot.x
        property alias stngs_y: appRoot.y
        property alias stngs_w: appRoot.width
        property alias stngs_h: appRoot.height
    }

    function fnFirstShow() {
        appRoot.mInitialized = true
        console.log(log_id, "Visible changed")
        if (typeof soInformation !== "undefined" && soInformation !== null) {
            appRoot.mFullscreen = soInformation.isFullscreen()
            if (appRoot.mFullscreen)
                appRoot.showFullScreen()
            appRoot.appFontSize = soInformation.getAppFontSize()
        }
        console.log(log_id, "fullscreen:", appRoot.mFullscreen)
        mainWindow.init()
        if (typeof plgScaner !== "undefined" && plgScaner !== null) {
            console.log(log_id, "plgScaner installed")
            plgScaner.listenTo(appRoot)
        } else {
            console.log(log_id, "plgScaner is not installed")
        }
        mainWindow.runEssentials()
    }

    onVisibleChanged: {
        if (!appRoot.mInitialized)
            appRoot.fnFirstShow()
    }

    onClosing: function(close) {
        close.accepted = appRoot.closeAllowed
        if (!appRoot.closeAllowed)
            closeQuery.open()
    }

    Rectangle {
        id: mainArea
        objectName: "mainArea"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: parent.height - statusArea.height
        gradient: GradientMain {}

        MainWindow {
            id: mainWindow
            objectName: "mainWindow"
            anchors.fill: parent
        }

        FmMessageBoxYN {
            id: closeQuery
            objectName: "closeQuery"
            title: Str.titleOnClose
            text: Str.queryCloseApp
            onDialogResultYes: {
                appRoot.closeAllowed = true
                appRoot.close()
            }
            onClosed: mainWindow.forceActiveFocus()
        }
    }

    Rectangle {
        id: statusArea
        objectName: "statusArea"
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 30
        color: "white"

        Application_statusBar {
            id: statusBar
            objectName: "statusBar"
            anchors.fill: parent
            onErrorClosed: mainWindow.forceActiveFocus()
        }
    }
}
