import QtQuick

// The on-screen number pad: 7 8 9 / 4 5 6 / 1 2 3 / . 0 C. It types into the
// field given as linkTextField as the keyboard would (the field's validator
// and text-change handling apply); "C" empties the field; the point key is
// hidden in integer mode and does nothing when the field already holds a
// point. The keys never take the key focus from the field.
Item {
    id: root

    property var linkTextField: null
    property bool integerMode: false

    width: 260
    height: 370

    // The effect of one key on the linked field.
    function fnKey(key) {
        var field = root.linkTextField
        if (field === null || field === undefined)
            return
        if (key === "C") {
            field.clear()
            return
        }
        if (key === ".") {
            if (root.integerMode || field.text.indexOf(".") >= 0)
                return
        }
        // insert() goes through the field's validator like a typed key.
        field.insert(field.length, key)
        field.cursorPosition = field.length
    }

    Grid {
        id: keys
        anchors.centerIn: parent
        columns: 3
        columnSpacing: 25
        rowSpacing: 30

        Repeater {
            model: ["7", "8", "9", "4", "5", "6", "1", "2", "3", ".", "0", "C"]
            // Each key sits in a cell of its own, so the hidden point key
            // keeps its place in the grid.
            delegate: Item {
                id: cell
                required property string modelData
                width: 70
                height: 70

                NumButton {
                    anchors.fill: parent
                    objectName: "numKey_" + (cell.modelData === "." ? "point" : cell.modelData)
                    text: cell.modelData
                    visible: !(cell.modelData === "." && root.integerMode)
                    onPress: root.fnKey(cell.modelData)
                }
            }
        }
    }
}
