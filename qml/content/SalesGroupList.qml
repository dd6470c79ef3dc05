import QtQuick

import "components/ColorsMain.js" as Colors

// The sales-group panel of the main window: one tile per sales group
// ("modelSalesGroupList", roles "text" and "id"), two columns. A click makes
// the tile current and emits groupClicked(id); the main window then searches
// the goods of that group. Without the list model (init(false)) it shows ten
// demo groups. Group names come from the data store and are shown as plain
// text.
Rectangle {
    id: root

    property string log_id: "FM_SGLIST   "
    property string title: ""
    readonly property int prpFontSize: typeof appFontSize !== "undefined" ? appFontSize : 12
    readonly property color prpTextColor: root.enabled ? "white" : Qt.darker("white", 1.6)
    readonly property alias prpGrid: grid

    signal groupClicked(string groupId)

    function init(installed) {
        if (installed) {
            console.log(log_id, "init normal data")
            grid.model = modelSalesGroupList
            modelSalesGroupList.loadData()
        } else {
            console.log(log_id, "initDemoData1")
            demoModel.clear()
            for (var n = 1; n <= 10; ++n)
                demoModel.append({ "text": "Группа товаров " + n, "id": String(n) })
            grid.model = demoModel
        }
        // No tile is current until the cashier picks one.
        grid.currentIndex = -1
    }

    color: "transparent"
    radius: 10
    border.width: 2
    border.color: Colors.btnBorderColor

    ListModel {
        id: demoModel
    }

    Text {
        id: titleText
        objectName: "title"
        anchors.top: parent.top
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        text: root.title
        textFormat: Text.PlainText
        font.pixelSize: root.prpFontSize + 3
        color: root.prpTextColor
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
    }

    GridView {
        id: grid
        objectName: "grid"
        anchors.top: titleText.bottom
        anchors.topMargin: 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        anchors.left: parent.left
        anchors.leftMargin: 20
        width: root.width - 40
        clip: true
        cellWidth: (root.width - 40) / 2
        cellHeight: 80
        currentIndex: -1
        boundsBehavior: Flickable.StopAtBounds

        delegate: Item {
            id: tile

            required property int index
            required property var model
            readonly property string prpText: model.text === undefined || model.text === null ? "" : String(model.text)
            readonly property string prpId: model.id === undefined || model.id === null ? "" : String(model.id)

            objectName: "groupTile_" + index
            width: grid.cellWidth
            height: grid.cellHeight

            Rectangle {
                anchors.fill: parent
                anchors.margins: 5
                radius: 10
                color: Colors.btnNormalBackColor
                border.width: tile.GridView.isCurrentItem ? 3 : 1
                border.color: Colors.btnBorderColor

                Text {
                    objectName: "tileText"
                    anchors.fill: parent
                    anchors.margins: 6
                    text: tile.prpText
                    textFormat: Text.PlainText
                    font.pixelSize: root.prpFontSize + 2
                    color: root.prpTextColor
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }

            MouseArea {
                anchors.fill: parent
                onClicked: {
                    grid.currentIndex = tile.index
                    console.log(root.log_id, "Clicked group id=", tile.prpId, tile.prpText)
                    root.groupClicked(tile.prpId)
                }
            }
        }
    }
}
