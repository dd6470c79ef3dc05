import QtQuick
import Orvel.Views

import "components/ColorsMain.js" as Colors
import "components/Functions.js" as F

// The quick-sale panel of the main window: one tile per quick-sale goods
// item ("modelSalesHotList", roles "text", "price" and "id"), as many
// columns of at least 150 pixels as the width allows. A click makes the tile
// current and emits goodsClicked(row); the main window then hands that item
// to the check. Without the list model (init(false)) it shows ten demo
// tiles. Goods names come from the data store and are shown as plain text.
Rectangle {
    id: root

    property string log_id: "FM_SHOTLIST "
    property string title: ""
    readonly property int prpFontSize: typeof appFontSize !== "undefined" ? appFontSize : 12
    readonly property int prpColumns: Math.max(1, Math.floor(root.width / 150))
    readonly property alias prpGrid: grid

    signal goodsClicked(int idx)

    function init(installed) {
        if (installed) {
            console.log(log_id, "init normal data 3")
            grid.model = null
            tilesModel.sourceModel = modelSalesHotList
            grid.model = tilesModel
            modelSalesHotList.loadData()
        } else {
            console.log(log_id, "initDemoData")
            demoModel.clear()
            for (var n = 1; n <= 10; ++n)
                demoModel.append({ "text": "Товар №" + n + " в упаковке (без расфасовки)", "price": n + 1.23,
                                   "id": String(n) })
            grid.model = demoModel
        }
        // No tile is current until the cashier picks one.
        grid.currentIndex = -1
    }

    color: "transparent"

    // The quick-sale list is reloaded (reset) on every change of the check;
    // through this model the grid takes a reload as tiles added, removed
    // and changed, and keeps its delegates.
    SteadyListModel {
        id: tilesModel
    }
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
        color: root.enabled ? "white" : Qt.darker("white", 1.6)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        maximumLineCount: 2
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
        cellWidth: (root.width - 40) / root.prpColumns
        cellHeight: 100
        currentIndex: -1
        boundsBehavior: Flickable.StopAtBounds

        delegate: Item {
            id: tile

            required property int index
            required property var model
            readonly property string prpText: model.text === undefined || model.text === null ? "" : String(model.text)
            readonly property string prpId: model.id === undefined || model.id === null ? "" : String(model.id)

            objectName: "goodsTile_" + index
            width: grid.cellWidth
            height: grid.cellHeight

            Rectangle {
                anchors.fill: parent
                anchors.margins: 5
                radius: 10
                color: Colors.btnPressedBackColor
                border.width: tile.GridView.isCurrentItem ? 3 : 2
                border.color: Colors.btnNormalBackColor

                Text {
                    objectName: "tileText"
                    anchors.top: parent.top
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.margins: 8
                    text: tile.prpText
                    textFormat: Text.PlainText
                    font.pixelSize: root.prpFontSize + 1
                    color: root.enabled ? "black" : "gray"
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }

                Text {
                    objectName: "tilePrice"
                    anchors.bottom: parent.bottom
                    anchors.right: parent.right
                    anchors.margins: 8
                    text: F.ftmt(tile.model.price)
                    textFormat: Text.PlainText
                    font.pixelSize: root.prpFontSize + 2
                    font.bold: true
                    color: "black"
                }
            }

            MouseArea {
                anchors.fill: parent
                onClicked: {
                    grid.currentIndex = tile.index
                    console.log(root.log_id, "Clicked goods id=", tile.prpId, tile.prpText)
                    root.goodsClicked(tile.index)
                }
            }
        }
    }
}
