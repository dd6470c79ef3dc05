import QtQuick
import QtQuick.Controls

import "../components"

// A choice from a list (MyListView), centred on the window. "Выбрать",
// Return or Enter in the list, or a double click on a row close it and then
// emit dialogResultYes(); "Отмена", the cross, Escape and a press outside
// close it without a result. Nothing can be chosen while no row is current.
Popup {
    id: root

    property string title: "Выберите элемент"
    property alias model: list.model
    property alias delegate: list.delegate
    readonly property alias currentItem: list.currentItem
    property alias currentIndex: list.currentIndex
    readonly property alias selectedValue: list.selectedValue
    readonly property alias selectedText: list.selectedText
    property real prpText1Width: 0.7
    property alias hideValues: list.hideValues
    property alias prpValuesWrapAtCommas: list.prpValuesWrapAtCommas
    property bool smallSize: false
    property bool onlyText1: false
    property real coeffOfW: 0.5
    property real coeffOfH: 0.6
    readonly property bool prpCanChoose: list.count > 0 && list.currentIndex >= 0

    signal dialogResultYes()
    signal beginOpen()

    function fnChoose() {
        if (!root.prpCanChoose)
            return
        root.close()
        root.dialogResultYes()
    }

    anchors.centerIn: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0

    background: PopupFrame {}

    onVisibleChanged: {
        if (!visible)
            return
        root.beginOpen()
        if (root.smallSize) {
            root.width = 400
            root.height = 400
        } else if (root.parent) {
            root.width = root.coeffOfW * root.parent.width
            root.height = root.coeffOfH * root.parent.height
        }
        list.prpText1Width = (root.smallSize || root.onlyText1) ? 1.0 : root.prpText1Width
        list.forceLayout()
        list.currentIndex = list.count > 0 ? 0 : -1
        list.positionViewAtBeginning()
        list.forceActiveFocus()
    }
    onOpened: list.forceActiveFocus()

    contentItem: Item {
        OText {
            id: titleText
            objectName: "title"
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 20
            anchors.rightMargin: 50
            text: root.title
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
        }

        CrossButton {
            objectName: "btnCross"
            onClicked: root.close()
        }

        MyListView {
            id: list
            objectName: "list"
            anchors.top: titleText.bottom
            anchors.bottom: buttons.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 20
            onSelected: root.fnChoose()
        }

        Row {
            id: buttons
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 40

            SButton {
                id: btnSelect
                objectName: "btnSelect"
                text: "Выбрать"
                enabled: root.prpCanChoose
                KeyNavigation.tab: btnCancel
                onClicked: root.fnChoose()
            }
            SButton {
                id: btnCancel
                objectName: "btnCancel"
                text: "Отмена"
                KeyNavigation.tab: list
                onClicked: root.close()
            }
        }
    }
}
