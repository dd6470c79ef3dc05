import QtQuick
import QtQuick.Controls

import "../components"
import "../components/Params.js" as Params

// The yes/no question over the splash image, centred in its parent. "Да"
// has the focus on opening; Return or Enter presses the button that has the
// focus. "Да" closes it and emits dialogResult(true) and dialogResultYes();
// "Нет" and the cross close it and emit dialogResult(false); Escape or a
// press outside close it without a result signal. With crossAnswersNo false
// the cross, too, closes it without a result: for a question whose "Нет"
// has consequences of its own.
Popup {
    id: root

    property string title: "Запрос"
    property string text: ""
    property bool crossAnswersNo: true

    signal dialogResult(bool yesPressed)
    signal dialogResultYes()

    function fnYes() {
        root.close()
        root.dialogResult(true)
        root.dialogResultYes()
    }

    function fnNo() {
        root.close()
        root.dialogResult(false)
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

    onOpened: btnYes.forceActiveFocus()

    contentItem: Item {
        OText {
            id: titleText
            objectName: "title"
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.title
        }

        CrossButton {
            objectName: "btnCross"
            onClicked: root.crossAnswersNo ? root.fnNo() : root.close()
        }

        OText {
            objectName: "text"
            anchors.top: titleText.bottom
            anchors.bottom: buttons.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 20
            text: root.text
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        Row {
            id: buttons
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 40

            SButton {
                id: btnYes
                objectName: "btnYes"
                text: "Да"
                KeyNavigation.right: btnNo
                KeyNavigation.tab: btnNo
                onClicked: root.fnYes()
            }
            SButton {
                id: btnNo
                objectName: "btnNo"
                text: "Нет"
                KeyNavigation.left: btnYes
                KeyNavigation.tab: btnYes
                onClicked: root.fnNo()
            }
        }
    }
}
