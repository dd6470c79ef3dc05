import QtQuick
import QtQuick.Controls
import QtQuick.Window

// The start-error window: shows why the program could not start (or the
// warning of an optional device). Closing it lets the program go on.
ApplicationWindow {
    id: root

    property string errorText: ""

    width: 800
    height: 300
    minimumWidth: 800
    maximumWidth: 800
    minimumHeight: 300
    maximumHeight: 300
    title: "Ошибка"
    color: "white"
    modality: Qt.ApplicationModal
    visible: true

    function fnUpdateText() {
        if (typeof soErrorText !== "undefined")
            errorText = soErrorText
        if (errorText === "")
            errorText = "Ошибка запуска приложения OrvelFront"
    }

    onVisibilityChanged: fnUpdateText()
    Component.onCompleted: fnUpdateText()

    MouseArea {
        anchors.fill: parent
        onClicked: root.close()
    }

    Text {
        id: message
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: okButton.top
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.bottomMargin: 10
        text: root.errorText
        // The text may quote a file name or a service's message: never markup.
        textFormat: Text.PlainText
        color: "red"
        font.pointSize: 14
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    Button {
        id: okButton
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        text: "OK"
        focus: true
        onClicked: root.close()
        Keys.onPressed: function(event) {
            event.accepted = true
            root.close()
        }
        Component.onCompleted: forceActiveFocus()
    }
}
