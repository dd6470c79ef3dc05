import QtQuick
import QtQuick.Controls

import "../components"
import "../components/ColorsMain.js" as Colors

// A whole-number question (a document number): 800 × 600, re-centred on
// every opening, with a number pad in integer mode. "Принять" is enabled
// while minNumber <= number <= maxNumber; it emits dialogResultYes() and
// closes. Return or Enter presses the focused button; in the input it
// presses "Принять" when that is enabled.
Popup {
    id: root

    property string log_id: "FM_QUERYNUM "
    property int number: 0
    property string text: "Номер?"
    property int minNumber: 1
    property int maxNumber: 999999
    readonly property bool prpNumberValid: number >= minNumber && number <= maxNumber

    signal dialogResultYes()

    function fnReadNumber() {
        var value = parseInt(input.text, 10)
        root.number = isNaN(value) ? 0 : value
        console.log(log_id, "DUMP ", input.text, root.number)
    }

    function fnAccept() {
        if (!btnOk.enabled)
            return
        root.dialogResultYes()
        root.close()
    }

    width: 800
    height: 600
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0

    background: PopupFrame {}

    onAboutToShow: {
        if (root.parent) {
            root.x = (root.parent.width - root.width) / 2
            root.y = (root.parent.height - root.height) / 2
        }
        input.clear()
        root.number = 0
    }
    onOpened: input.forceActiveFocus()

    contentItem: Item {
        OText {
            id: titleText
            objectName: "title"
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Запрос"
        }

        CrossButton {
            objectName: "btnCross"
            onClicked: root.close()
        }

        OText {
            id: questionText
            objectName: "text"
            anchors.top: titleText.bottom
            anchors.topMargin: 20
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 30
            anchors.rightMargin: 30
            text: root.text
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
        }

        TextField {
            id: input
            objectName: "input"
            anchors.top: questionText.bottom
            anchors.topMargin: 20
            anchors.left: parent.left
            anchors.leftMargin: 60
            width: 300
            height: 50
            font.pixelSize: 24
            maximumLength: 6
            inputMethodHints: Qt.ImhDigitsOnly
            // Digits only, read the same whatever the system locale.
            validator: IntValidator {
                bottom: 0
                top: 999999
                locale: "C"
            }
            background: ShadowFrame {}
            onTextChanged: root.fnReadNumber()
            KeyNavigation.tab: btnOk.enabled ? btnOk : btnCancel
            Keys.onReturnPressed: function(event) {
                event.accepted = true
                root.fnAccept()
            }
            Keys.onEnterPressed: function(event) {
                event.accepted = true
                root.fnAccept()
            }
        }

        Numpad {
            id: numpad
            objectName: "numpad"
            anchors.top: questionText.bottom
            anchors.topMargin: 20
            anchors.right: parent.right
            anchors.rightMargin: 60
            linkTextField: input
            integerMode: true
        }

        Row {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.left: parent.left
            anchors.leftMargin: 60
            spacing: 40

            SButton {
                id: btnOk
                objectName: "btnOk"
                text: "Принять"
                enabled: root.prpNumberValid
                KeyNavigation.tab: btnCancel
                onClicked: root.fnAccept()
            }
            SButton {
                id: btnCancel
                objectName: "btnCancel"
                text: "Отмена"
                KeyNavigation.tab: input
                onClicked: root.close()
            }
        }
    }
}
