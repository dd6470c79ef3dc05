import QtQuick

import "forms"

// The pre-check entry of the functions menu: run() opens the pre-check
// table, from which the cashier takes a stored pre-check into the check.
Item {
    id: root

    property string log_id: "QMENU_PREDCH"
    // The table form, for the main window and the tests.
    readonly property alias prpForm: fmPredcheck

    function run() {
        console.log(root.log_id, "run")
        fmPredcheck.open()
    }

    anchors.fill: parent

    FmPredcheck {
        id: fmPredcheck
        objectName: "fmPredcheck"
    }
}
