import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content/forms"

// The print-options form of an annulment.
FormTestCase {
    id: tc
    name: "ElCheckOption"

    Item {
        id: host
        anchors.fill: parent

        FmQueryElCheckOption {
            id: form
        }
    }

    SignalSpy {
        id: acceptSpy
        target: form
        signalName: "dialogResultYes"
    }

    function fnSetUp() {
        acceptSpy.clear()
    }

    function fnTearDown() {
        form.close()
        tryCompare(form, "visible", false)
    }

    function fnNoPrint() { return findChild(form, "boxNoPrint") }
    function fnElCheck() { return findChild(form, "boxElCheck") }

    function test_opening() {
        fnOpen(form, "opened")
        compare(form.width, 600)
        compare(form.height, 300)
        compare(form.x, (host.width - 600) / 2)
        compare(form.y, (host.height - 300) / 2)
        compare(findChild(form, "title").text, "Запрос")
        compare(fnNoPrint().text, "Не печатать")
        compare(fnElCheck().text, "Ярлык электронного чека")
        compare(findChild(form, "btnAccept").text, "Принять")
        compare(findChild(form, "btnCancel").text, "Отмена")
        tryCompare(fnNoPrint(), "activeFocus", true)
        verify(!fnNoPrint().checked)
        verify(!fnElCheck().checked)
    }

    function test_elCheckSetsNoPrint() {
        fnOpen(form)
        mouseClick(fnElCheck())
        verify(fnElCheck().checked)
        verify(fnNoPrint().checked, "ticked with the label")
        fnShot("label-ticked")
        mouseClick(fnElCheck())
        verify(!fnElCheck().checked)
        verify(!fnNoPrint().checked, "unticked with the label")
        // "Не печатать" alone leaves the label as it is.
        mouseClick(fnNoPrint())
        verify(fnNoPrint().checked)
        verify(!fnElCheck().checked)
    }

    function test_accept_data() {
        return [
            { tag: "nothing ticked, Return", tick: [], how: "return", noprint: false, elCheck: false },
            { tag: "no print, Enter", tick: ["boxNoPrint"], how: "enter", noprint: true, elCheck: false },
            { tag: "label, Принять", tick: ["boxElCheck"], how: "button", noprint: true, elCheck: true },
            { tag: "label, Return on it", tick: ["boxElCheck"], how: "returnOnLabel", noprint: true, elCheck: true }
        ]
    }

    function test_accept(data) {
        fnOpen(form)
        tryCompare(fnNoPrint(), "activeFocus", true)
        for (var i = 0; i < data.tick.length; ++i)
            mouseClick(findChild(form, data.tick[i]))
        if (data.how === "return") {
            fnNoPrint().forceActiveFocus()
            keyClick(Qt.Key_Return)
        } else if (data.how === "enter") {
            fnNoPrint().forceActiveFocus()
            keyClick(Qt.Key_Enter)
        } else if (data.how === "returnOnLabel") {
            fnElCheck().forceActiveFocus()
            keyClick(Qt.Key_Return)
        } else {
            fnClick(findChild(form, "btnAccept"))
        }
        tryCompare(form, "visible", false)
        compare(acceptSpy.count, 1)
        compare(form.noprint, data.noprint)
        compare(form.elCheck, data.elCheck)
    }

    function test_closedWithoutAnswer_data() {
        return [ { tag: "Отмена", how: "cancel" }, { tag: "cross", how: "cross" }, { tag: "Escape", how: "escape" } ]
    }

    function test_closedWithoutAnswer(data) {
        fnOpen(form)
        if (data.how === "cancel")
            fnClick(findChild(form, "btnCancel"))
        else if (data.how === "cross")
            mouseClick(findChild(form, "btnCross"))
        else
            keyClick(Qt.Key_Escape)
        tryCompare(form, "visible", false)
        compare(acceptSpy.count, 0)
    }

    // Every opening starts with both boxes unticked.
    function test_reopeningResets() {
        fnOpen(form)
        mouseClick(fnElCheck())
        fnClick(findChild(form, "btnAccept"))
        tryCompare(form, "visible", false)
        verify(form.elCheck)
        fnOpen(form)
        verify(!fnNoPrint().checked)
        verify(!fnElCheck().checked)
        tryCompare(fnNoPrint(), "activeFocus", true)
    }
}
