import QtQuick
import QtQuick.Controls

// A list of rows with a left text (role "fldText") and a right-aligned right
// text (role "fldValue"). The current row is black on light blue. Up and
// Down move the current row; Return, Enter or a double click emit selected().
// Keys it does not use go on to its parent. Until a model is given it shows
// two demo rows. Texts are shown as plain text: they come from the data
// store (cashier names, goods).
ListView {
    id: root

    property real fontPointSize: (typeof appFontSize !== "undefined" ? appFontSize : 12) + 2
    property color normalColor: "white"
    property bool hideValues: false
    property real prpText1Width: 0.7
    property real prpText2Width: 1 - prpText1Width
    property string prpDefaultText2: ""
    // The right texts are lists of words joined by commas (the roles of a
    // cashier, "АДМ,СТ.КАССИР,КАССИР"): a text too long for its column
    // wraps after a comma, not in the middle of a word.
    property bool prpValuesWrapAtCommas: false
    readonly property string selectedValue: currentItem !== null ? currentItem.prpValue : ""
    readonly property string selectedText: currentItem !== null ? currentItem.prpText : ""

    signal selected()

    clip: true
    spacing: 10
    focus: true
    keyNavigationEnabled: true
    boundsBehavior: Flickable.StopAtBounds
    highlightMoveDuration: 0
    highlightResizeDuration: 0

    ScrollBar.vertical: ScrollBar {
        policy: ScrollBar.AlwaysOn
    }

    model: ListModel {
        ListElement { fldText: "DEMO1"; fldValue: "VAL1" }
        ListElement { fldText: "DEMO2"; fldValue: "VAL2" }
    }

    delegate: Rectangle {
        id: row

        required property int index
        required property var model
        readonly property bool prpCurrent: ListView.isCurrentItem
        readonly property string prpText: fnText(model.fldText)
        readonly property string prpValue: fnText(model.fldValue)

        function fnText(value) {
            return value === undefined || value === null ? "" : String(value)
        }

        width: ListView.view ? ListView.view.width - 14 : 0
        height: Math.max(leftText.implicitHeight, rightText.implicitHeight) + 8
        color: prpCurrent ? "lightblue" : "transparent"
        radius: 3

        Text {
            id: leftText
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            width: (parent.width - 8) * (root.hideValues ? 1 : root.prpText1Width)
            text: row.prpText
            textFormat: Text.PlainText
            font.pointSize: root.fontPointSize
            color: row.prpCurrent ? "black" : root.normalColor
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        Text {
            id: rightText
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            width: (parent.width - 8) * root.prpText2Width
            objectName: "valueText"
            visible: !root.hideValues && root.prpText2Width > 0
            // A zero-width space after each comma lets the line break there.
            text: {
                var value = row.prpValue !== "" ? row.prpValue : root.prpDefaultText2
                return root.prpValuesWrapAtCommas ? value.replace(/,/g, ",\u200B") : value
            }
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            font.pointSize: root.fontPointSize
            color: row.prpCurrent ? "black" : root.normalColor
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        MouseArea {
            anchors.fill: parent
            onClicked: {
                root.currentIndex = row.index
                root.forceActiveFocus()
            }
            onDoubleClicked: {
                root.currentIndex = row.index
                root.selected()
            }
        }
    }

    Keys.onReturnPressed: function(event) {
        event.accepted = true
        if (root.currentIndex >= 0)
            root.selected()
    }
    Keys.onEnterPressed: function(event) {
        event.accepted = true
        if (root.currentIndex >= 0)
            root.selected()
    }
}
