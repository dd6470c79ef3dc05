import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"

// The bank terminal and QR menus, the QR window and the customer window load
// with the program's names published, show and go away without a single QML
// warning, and leave a picture of themselves.
FormTestCase {
    id: tc
    name: "LoadPaymentForms"

    Item {
        id: host
        anchors.fill: parent
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function fnSetUp() {
        verify(testSetup.login("Иванова Анна"), "cashier logged in")
    }

    function fnCreate(file) {
        var component = Qt.createComponent("qrc:/content/" + file)
        compare(component.status, Component.Ready, component.errorString())
        var object = component.createObject(host)
        verify(object !== null, "created " + file)
        return object
    }

    function test_menus_data() {
        return [
            { tag: "MenuPosTerminal", file: "MenuPosTerminal.qml" },
            { tag: "MenuZarn", file: "MenuZarn.qml" }
        ]
    }

    function test_menus(data) {
        var menu = fnCreate(data.file)
        compare(menu.width, host.width)
        compare(menu.height, host.height)
        menu.run()
        tryCompare(menu.prpMenu, "opened", true)
        waitForRendering(host)
        fnShot(data.tag)
        menu.prpMenu.close()
        tryCompare(menu.prpMenu, "visible", false)
        menu.destroy()
        wait(0)
    }

    function test_qrWindow() {
        var form = fnCreate("forms/FmDisplayQr.qml")
        var link = "https://" + testSetup.payLinkHost() + "/rtpraschet/" + "0123456789012345678901234567890123456789"
        form.qrSource = testSetup.qrDataUrl(link)
        form.qrDataText = link
        form.progressText = "Ожидание оплаты покупателем..."
        fnOpen(form, "FmDisplayQr")
        compare(form.modal, true)
        compare(fnFind(form, "title").text, "Orvel ЗАРН")
        compare(fnFind(form, "title").font.pixelSize, 16)
        compare(fnFind(form, "title").font.bold, true)
        compare(fnFind(form, "progressText").font.pixelSize, 14)
        compare(fnFind(form, "qrImage").width, 250)
        compare(fnFind(form, "qrImage").height, 250)
        compare(fnFind(form, "qrImage").status, Image.Ready)
        compare(fnFind(form, "dataText").width, 280)
        compare(fnFind(form, "progressText").width, 300)
        // Centred on the window.
        fuzzyCompare(form.x + form.width / 2, tc.width / 2, 1)
        fuzzyCompare(form.y + form.height / 2, tc.height / 2, 1)

        // The buttons tell the menu; "Прервать" leaves the window to the
        // menu, a press outside does not close it, Escape does.
        var closedSpy = createTemporaryObject(spyComponent, tc, { target: form, signalName: "windowClosed" })
        var interruptSpy = createTemporaryObject(spyComponent, tc, { target: form, signalName: "interruptedByUser" })
        var cncpSpy = createTemporaryObject(spyComponent, tc, { target: form, signalName: "queryCncp" })
        tryCompare(fnFind(form, "btnCncp"), "activeFocus", true)
        mouseClick(fnFind(form, "btnCncp"))
        compare(cncpSpy.count, 1)
        mouseClick(fnFind(form, "btnInterrupt"))
        compare(interruptSpy.count, 1)
        compare(form.opened, true)
        mouseClick(tc, 5, 5)
        wait(50)
        compare(form.opened, true)
        compare(closedSpy.count, 0)
        keyClick(Qt.Key_Escape)
        tryCompare(form, "visible", false)
        compare(closedSpy.count, 1)
        form.destroy()
        wait(0)
    }

    function test_customerWindow() {
        var window = fnCreate("CustomerDisplay.qml")
        compare(window.width, 500)
        compare(window.height, 400)
        compare(window.title, "OrvelFront - второй дисплей (покупателя)")
        compare(window.visible, false)
        verify((window.flags & Qt.FramelessWindowHint) !== 0, "no frame")
        window.visible = true
        waitForRendering(window.contentItem)
        window.registerLoggedState(true)
        window.fnShowQrCode()
        window.fnSetQrCodePixmap(testSetup.qrDataUrl("12345"))
        waitForRendering(window.contentItem)
        var path = formTest.saveScreen(window.contentItem, name + "-CustomerDisplay")
        verify(path !== "", "screen saved")
        window.visible = false
        window.destroy()
        wait(0)
    }
}
