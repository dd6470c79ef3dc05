import QtQuick

// Stands in for a cashier form of the functions menu: counts its runs.
Item {
    property int runs: 0
    property int created: 0

    function run() {
        runs++
    }

    anchors.fill: parent
    Component.onCompleted: created++
}
