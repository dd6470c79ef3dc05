import QtQuick
import QtQuick.Controls

import "../components"
import "../components/Params.js" as Params

// The about form over the splash image: program name, version, maker and
// build date from "soInformation". Callers create it on demand from
// Params.formAbout and open it; a click anywhere closes it and it then
// destroys itself.
Popup {
    id: root

    property string log_id: "QFM_ABOUT   "
    property string prpAppName: "Application Name"
    property string prpAppVersion: "App Version"
    property string prpBuildDate: "Build date"
    property string prpCompanyDomain: "domain"
    property string prpCompanyName: "company"

    width: bg.sourceSize.width > 0 ? bg.sourceSize.width : 715
    height: bg.sourceSize.height > 0 ? bg.sourceSize.height : 286
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0

    background: Image {
        id: bg
        source: Params.defaultBgUp1
    }

    function fnFill() {
        if (typeof soInformation === "undefined") {
            console.log(log_id, "soInformation is UNDEFINED")
            return
        }
        prpAppName = soInformation.getAppName()
        prpAppVersion = soInformation.getAppVersion()
        prpBuildDate = soInformation.getBuildDate()
        prpCompanyDomain = soInformation.getCompanyDomain()
        prpCompanyName = soInformation.getCompanyName()
    }

    onAboutToShow: fnFill()
    onClosed: {
        if (root.parent)
            root.parent.forceActiveFocus()
        root.destroy()
    }

    contentItem: Item {
        MouseArea {
            anchors.fill: parent
            onClicked: root.close()
        }

        Column {
            anchors.centerIn: parent
            spacing: 10

            OText {
                objectName: "aboutName"
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.prpAppName
                font.pixelSize: 30
            }
            OText {
                objectName: "aboutVersion"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "версия: " + root.prpAppVersion
                font.pixelSize: 24
            }
            OText {
                objectName: "aboutCompany"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "(c) " + root.prpCompanyName + "\n" + root.prpCompanyDomain
                font.pixelSize: 20
                horizontalAlignment: Text.AlignHCenter
            }
        }

        OText {
            objectName: "aboutBuildDate"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 10
            text: root.prpBuildDate
            font.pixelSize: 15
        }
    }
}
