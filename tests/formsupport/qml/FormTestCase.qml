import QtQuick
import QtTest

// The base of every form test: a 1024 × 768 scene standing in for the main
// window (with its appFontSize), which fails a test on any QML warning or
// error raised while it ran and saves pictures of the forms it shows.
//
// Derived tests declare fnSetUp() / fnTearDown() instead of init() /
// cleanup(), which this type keeps for the warning check.
TestCase {
    id: formTestCase

    // The application font size the forms read (Application.qml has it).
    property int appFontSize: 12

    width: 1024
    height: 768
    when: windowShown
    // Qt Quick Test keeps a TestCase hidden; the forms need a shown scene.
    visible: true

    // The main window's gradient behind the forms.
    Rectangle {
        anchors.fill: parent
        z: -1
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#FF1C7385" }
            GradientStop { position: 1.0; color: "#FF91C9B6" }
        }
    }

    function init() {
        formTest.beginTest(name)
        if (typeof formTestCase.fnSetUp === "function")
            formTestCase.fnSetUp()
    }

    function cleanup() {
        if (typeof formTestCase.fnTearDown === "function")
            formTestCase.fnTearDown()
        var warnings = formTest.takeWarnings()
        if (warnings.length > 0)
            fail("QML warnings or errors during the test:\n" + warnings.join("\n"))
    }

    // A warning the test provokes on purpose (regular expression): neither
    // logged as a failure nor printed.
    function fnExpectWarning(pattern) {
        formTest.allowWarning(pattern)
        ignoreWarning(new RegExp(pattern))
    }

    // Saves build/screens/<suite>/<test case>-<shot>.png of the whole scene.
    function fnShot(shot) {
        var path = formTest.saveScreen(formTestCase, name + "-" + shot)
        verify(path !== "", "screen " + shot + " saved")
        return path
    }

    // Pictures taken by fnOpen() without a name of their own.
    property int prpShotCount: 0

    // Opens a popup form, waits until it is shown and takes its picture
    // (named shot, or numbered when no name is given).
    function fnOpen(form, shot) {
        form.open()
        tryCompare(form, "opened", true)
        waitForRendering(formTestCase)
        if (shot === undefined) {
            prpShotCount++
            shot = "shown-" + (prpShotCount < 10 ? "00" : prpShotCount < 100 ? "0" : "") + prpShotCount
        }
        fnShot(shot)
    }

    // The descendant of root (an item or a popup) whose objectName is name,
    // also inside popups declared in popups and the delegates of repeaters
    // and views; null when none.
    function fnFind(root, name) {
        if (root === null || root === undefined)
            return null
        var visited = []
        var queue = [root]
        while (queue.length > 0) {
            var object = queue.shift()
            if (object === null || object === undefined || visited.indexOf(object) >= 0)
                continue
            visited.push(object)
            if (object !== root && object.objectName === name)
                return object
            var lists = [object.children, object.data, object.contentData]
            for (var l = 0; l < lists.length; ++l) {
                var list = lists[l]
                if (list === undefined || list === null)
                    continue
                for (var i = 0; i < list.length; ++i)
                    queue.push(list[i])
            }
            if (object.contentItem !== undefined)
                queue.push(object.contentItem)
            if (object.background !== undefined)
                queue.push(object.background)
        }
        return findChild(root, name)
    }

    TextMetrics {
        id: formTestMetrics
    }

    // Whether a wrapping text item shows text broken only after its commas:
    // its lines are the comma-ended pieces of text put greedily into its
    // width (the widest line and the number of lines agree), nothing elided.
    // A text broken in the middle of a word ("СТ.КАССИР,К" / "АССИР") fails.
    function fnWrapsOnlyAtCommas(item, text) {
        formTestMetrics.font = item.font
        var widthOf = function(t) { formTestMetrics.text = t; return formTestMetrics.advanceWidth }
        var pieces = text.split(",")
        var lines = []
        var line = ""
        for (var i = 0; i < pieces.length; ++i) {
            var piece = pieces[i] + (i < pieces.length - 1 ? "," : "")
            if (line !== "" && widthOf(line + piece) > item.width) {
                lines.push(line)
                line = piece
            } else {
                line += piece
            }
        }
        lines.push(line)
        var widest = 0
        for (var l = 0; l < lines.length; ++l)
            widest = Math.max(widest, widthOf(lines[l]))
        var ok = !item.truncated && item.lineCount === lines.length && Math.abs(item.contentWidth - widest) < 1.5
        if (!ok)
            console.log("fnWrapsOnlyAtCommas:", text, "expected lines", JSON.stringify(lines), "widest", widest,
                        "got", item.lineCount, "lines, widest", item.contentWidth, "truncated", item.truncated)
        return ok
    }

    // Types ASCII text key by key into the item that has the key focus.
    function fnType(text) {
        for (var i = 0; i < text.length; ++i)
            keyClick(text.charAt(i))
    }

    // Clicks the centre of an item (a button of a form).
    function fnClick(item) {
        verify(item !== null && item !== undefined, "item to click")
        verify(item.visible, "clicked item is visible")
        mouseClick(item)
    }
}
