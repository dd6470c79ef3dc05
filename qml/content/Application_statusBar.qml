import QtQuick

import "forms"
import "components/Buttons.js" as Btns

// The status bar under the main area: the cashier and roles (or
// "ЗАБЛОКИРОВАНО"), the shift state in the middle, and at the right the
// scales and scanner icons and the fiscal and data-store dots. The cashier
// and shift texts follow the authentication and fiscal models' signals; the
// device and connection states are polled every second. Names and texts from
// outside are shown as plain text.
Item {
    id: statusBar

    property string log_id: "QAPP_ST_BAR "
    property string prpCashierName: ""
    property string prpCashierTextRoles: "?"
    property string prpShiftState: "?"
    property bool prpFiscalState: false
    property bool prpNetworkState: false
    property bool prpScanerState: false
    property bool prpScaleState: false
    property int prpDefaultFontSize: typeof appFontSize !== "undefined" ? appFontSize : 12

    readonly property bool prpCashierSet: statusBar.prpCashierName !== ""
    readonly property alias prpErrorForm: fmError

    // The bar's error form has closed: the window hands the key focus back
    // to the main area.
    signal errorClosed()

    // The device and connection states. The scanner and scales states only
    // ever go to true: a module that was there stays shown as there.
    function fnPoll() {
        if (typeof plgScaner !== "undefined" && plgScaner !== null)
            statusBar.prpScanerState = true
        if (typeof plgScales !== "undefined" && plgScales !== null && plgScales.isInitialized())
            statusBar.prpScaleState = true
        if (typeof soInformation !== "undefined" && soInformation !== null)
            statusBar.prpNetworkState = soInformation.getNetworkState()
        if (typeof fm !== "undefined" && fm !== null)
            statusBar.prpFiscalState = fm.lastError === ""
    }

    Connections {
        target: typeof plgAuth !== "undefined" ? plgAuth : null
        ignoreUnknownSignals: true
        function onSgnSetUser(cashierName, textRoles) {
            console.log(statusBar.log_id, "onSgnSetUser: ", cashierName, textRoles)
            statusBar.prpCashierName = cashierName
            statusBar.prpCashierTextRoles = textRoles
        }
    }

    Connections {
        target: typeof fm !== "undefined" ? fm : null
        ignoreUnknownSignals: true
        function onSgnShowFiscalError(text) {
            console.log(statusBar.log_id, "onSgnShowFiscalError: ", text)
            fmError.errorText = text
            fmError.open()
        }
        function onSgnStateChanged() {
            console.log(statusBar.log_id, "onSgnStateChanged")
            statusBar.prpShiftState = fm.getShiftStateText()
        }
    }

    Timer {
        id: pollTimer
        objectName: "pollTimer"
        interval: 1000
        repeat: true
        running: true
        triggeredOnStart: true
        onTriggered: statusBar.fnPoll()
    }

    Row {
        id: cashierRow
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5

        Text {
            text: "Кассир:"
            textFormat: Text.PlainText
            color: "silver"
            font.pixelSize: statusBar.prpDefaultFontSize
        }
        Text {
            objectName: "cashierName"
            text: statusBar.prpCashierSet ? statusBar.prpCashierName : "ЗАБЛОКИРОВАНО"
            textFormat: Text.PlainText
            color: "black"
            font.pixelSize: statusBar.prpDefaultFontSize
        }
        Text {
            objectName: "cashierRoles"
            text: statusBar.prpCashierSet ? "[" + statusBar.prpCashierTextRoles + "]" : ""
            textFormat: Text.PlainText
            color: "silver"
            font.pixelSize: statusBar.prpDefaultFontSize
        }
    }

    Row {
        anchors.centerIn: parent
        spacing: 0

        Text {
            text: "Смена: "
            textFormat: Text.PlainText
            color: "silver"
            font.pixelSize: statusBar.prpDefaultFontSize
        }
        Text {
            objectName: "shiftState"
            text: statusBar.prpShiftState
            textFormat: Text.PlainText
            color: "black"
            font.pixelSize: statusBar.prpDefaultFontSize
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        spacing: 10

        Image {
            objectName: "scaleIcon"
            height: parent.height
            width: height
            fillMode: Image.PreserveAspectFit
            sourceSize.height: height
            source: statusBar.prpScaleState ? Btns.imgScaleOn : Btns.imgScaleOff
        }
        Image {
            objectName: "scanerIcon"
            height: parent.height
            width: height
            fillMode: Image.PreserveAspectFit
            sourceSize.height: height
            source: statusBar.prpScanerState ? Btns.imgScannerOn : Btns.imgScannerOff
        }
        Row {
            anchors.verticalCenter: parent.verticalCenter
            Text {
                text: "ПК/ФР: "
                textFormat: Text.PlainText
                color: "silver"
                font.pixelSize: statusBar.prpDefaultFontSize
            }
            Text {
                objectName: "fiscalDot"
                text: "●"
                textFormat: Text.PlainText
                color: statusBar.prpFiscalState ? "mediumseagreen" : "red"
                font.pixelSize: statusBar.prpDefaultFontSize
            }
        }
        Row {
            anchors.verticalCenter: parent.verticalCenter
            // The first letter is the Latin capital C.
            Text {
                text: "C\u0435\u0442\u044c: "
                textFormat: Text.PlainText
                color: "silver"
                font.pixelSize: statusBar.prpDefaultFontSize
            }
            Text {
                objectName: "networkDot"
                text: "●"
                textFormat: Text.PlainText
                color: statusBar.prpNetworkState ? "mediumseagreen" : "red"
                font.pixelSize: statusBar.prpDefaultFontSize
            }
        }
    }

    FmError {
        id: fmError
        objectName: "fiscalError"
        onClosed: statusBar.errorClosed()
    }
}
