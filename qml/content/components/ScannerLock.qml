import QtQml

// Locks the scanner's keyboard-wedge filter ("plgScaner") while active is
// true, so that what is typed into a password field reaches the field and
// never the scanner's buffer; unlocks it when active turns false or the
// owner is destroyed. Without a scanner module it only keeps the state.
QtObject {
    id: root

    property bool active: false
    property bool prpLocked: false

    function fnApply(state) {
        if (root.prpLocked === state)
            return
        root.prpLocked = state
        if (typeof plgScaner !== "undefined" && plgScaner !== null)
            plgScaner.setLocked(state)
    }

    onActiveChanged: fnApply(active)
    Component.onDestruction: fnApply(false)
}
