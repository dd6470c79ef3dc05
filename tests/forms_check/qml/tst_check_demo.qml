import QtQuick
import QtTest
import "qrc:/formtest"
import "qrc:/content"

// The panel without the check model ("modelCheck" not published): the fixed
// demo check, shown only.
FormTestCase {
    id: tc
    name: "CheckDemo"

    Item {
        id: mainArea
        anchors.fill: parent
        focus: true
        Keys.onPressed: function(event) { check.handleKey(event) }

        Check {
            id: check
            prpPaymentEnabled: true
        }
    }

    function initTestCase() {
        testSetup.withdraw("modelCheck")
    }

    function cleanupTestCase() {
        testSetup.resetCheck({})
    }

    function test_demoCheck() {
        verify(typeof modelCheck === "undefined")
        check.init(false)
        waitForRendering(tc)
        fnShot("demo")
        verify(check.demoMode)
        compare(check.prpList.count, 12)
        compare(check.prpList.currentIndex, 0)
        compare(fnFind(check, "checkTitle").text, "Кассовый чек")
        compare(fnFind(check, "checkState").text, "Открыт:")
        compare(fnFind(check, "checkDate").text, "(демо) 2022-04-07 12:00:00")
        compare(fnFind(check, "checkTotal").text, "22.30")
        compare(fnFind(check, "totalDiscount").text, "-0.20")
        // 40 % of a main area of 1024 pixels.
        compare(check.width, 1024 * 0.4)
        check.prpList.positionViewAtEnd()
        compare(fnFind(check.prpList.itemAtIndex(11), "mark1").text, "МАРК1")
        // Edits do nothing on the demo check.
        testSetup.logIn(2)
        mainArea.forceActiveFocus()
        keyClick(Qt.Key_Delete)
        check.lastExecutionTime = new Date(0)
        keyClick(Qt.Key_Insert)
        mouseClick(fnFind(check, "btnReset"))
        wait(50)
        verify(!fnFind(check, "ynDelete").opened)
        verify(!fnFind(check, "listSenior").opened)
        verify(!fnFind(check, "countQuery").opened)
        verify(!fnFind(check, "ynReset").opened)
        // The free entry opens and closes without a check model to add to.
        check.fnAddServiceToCheck()
        var addService = fnFind(check, "addService")
        tryCompare(addService, "opened", true)
        fnType("2.5")
        keyClick(Qt.Key_Return)
        tryCompare(addService, "visible", false)
    }
}
