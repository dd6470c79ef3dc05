import QtQuick
import QtQuick.Controls

import "../components"
import "../components/Params.js" as Params

// A text question over the splash image, centred in its parent: title,
// text and one input (value). Return or Enter in the input presses "OK".
// "OK": dialogResult(true), dialogResultYes(), close; "Отмена" and the
// cross: dialogResult(false), close.
//
// passwordMode masks the input, empties it on every opening and, while the
// input has the key focus, locks the scanner's keyboard-wedge filter
// ("plgScaner"), so that the typed password reaches the field and never the
// scanner's buffer. With scanEnabled a pay link the scanner routes here
// while the query is open fills the input and presses "OK". Closed without
// "OK" (cancel, cross, Escape, a press outside) it empties the input.
Popup {
    id: root

    property string title: "Запрос"
    property string text: ""
    property alias value: input.text
    property bool passwordMode: false
    property bool scanEnabled: false
    readonly property string prpLogId: typeof log_id !== "undefined" ? log_id : ""
    readonly property alias prpScannerLocked: scannerLock.prpLocked
    property bool prpOkPressed: false

    signal dialogResult(bool okPressed)
    signal dialogResultYes()

    function fnOk() {
        root.prpOkPressed = true
        root.dialogResult(true)
        root.dialogResultYes()
        root.close()
    }

    function fnCancel() {
        root.dialogResult(false)
        root.close()
    }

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

    onAboutToShow: {
        root.prpOkPressed = false
        if (root.passwordMode)
            input.clear()
    }
    // A query closed without "OK" leaves no answer behind.
    onClosed: {
        if (!root.prpOkPressed)
            input.clear()
    }
    onOpened: input.forceActiveFocus()

    ScannerLock {
        id: scannerLock
        active: root.passwordMode && input.activeFocus
    }

    Connections {
        target: typeof plgScaner !== "undefined" ? plgScaner : null
        ignoreUnknownSignals: true
        function onScanerEventRtP(scanerData) {
            if (!root.scanEnabled || !root.opened)
                return false
            console.log(root.prpLogId, "onScanerEvent++++> " + scanerData)
            input.text = scanerData
            root.fnOk()
            return true
        }
    }

    contentItem: Item {
        Text {
            id: titleText
            objectName: "title"
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 16
        }

        CrossButton {
            objectName: "btnCross"
            onClicked: root.fnCancel()
        }

        Text {
            id: questionText
            objectName: "text"
            anchors.top: titleText.bottom
            anchors.topMargin: 10
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            text: root.text
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 18
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
        }

        TextField {
            id: input
            objectName: "input"
            anchors.top: questionText.bottom
            anchors.topMargin: 15
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 120
            height: 44
            font.pixelSize: 22
            echoMode: root.passwordMode ? TextInput.Password : TextInput.Normal
            inputMethodHints: root.passwordMode ? Qt.ImhHiddenText | Qt.ImhNoPredictiveText : Qt.ImhNone
            selectByMouse: true
            background: ShadowFrame {}
            KeyNavigation.tab: btnOk
            Keys.onReturnPressed: function(event) {
                event.accepted = true
                btnOk.fnPress()
            }
            Keys.onEnterPressed: function(event) {
                event.accepted = true
                btnOk.fnPress()
            }
        }

        Row {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 40

            SButton {
                id: btnOk
                objectName: "btnOk"
                text: "OK"
                KeyNavigation.tab: btnCancel
                onClicked: root.fnOk()
            }
            SButton {
                id: btnCancel
                objectName: "btnCancel"
                text: "Отмена"
                KeyNavigation.tab: input
                onClicked: root.fnCancel()
            }
        }
    }
}
