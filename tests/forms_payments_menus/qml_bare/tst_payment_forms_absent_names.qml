import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content"
import "qrc:/content/components/Strings.js" as Str

// No name of the program is published: no cashier, no fiscal model, no bank
// terminal, no QR module, no check or customer-window model. The forms
// still load and answer every call without a QML warning.
FormTestCase {
    id: tc
    name: "PaymentFormsAbsentNames"

    MenuPosTerminal {
        id: posMenu
    }

    MenuZarn {
        id: zarnMenu
        prpCustomerDisplay: customer
    }

    CustomerDisplay {
        id: customer
    }

    function fnTearDown() {
        var menus = [posMenu, zarnMenu]
        for (var m = 0; m < menus.length; ++m) {
            var error = findChild(menus[m], "fmError")
            if (error.visible)
                error.close()
            tryCompare(error, "visible", false)
        }
    }

    function test_names() {
        compare(typeof plgAuth, "undefined")
        compare(typeof plgPosTerminal, "undefined")
        compare(typeof plgZarn, "undefined")
        compare(typeof modelCheck, "undefined")
        compare(typeof modelCustomerDisplay, "undefined")
        compare(typeof fm, "undefined")
    }

    function test_menusAskForACashier_data() {
        return [ { tag: "bank terminal", menu: posMenu }, { tag: "QR", menu: zarnMenu } ]
    }

    function test_menusAskForACashier(data) {
        data.menu.run()
        var error = findChild(data.menu, "fmError")
        tryCompare(error, "opened", true)
        compare(error.errorText, Str.errNoCashier)
        compare(data.menu.prpMenu.visible, false)
    }

    function test_rowsCallNothing() {
        for (var row = 0; row < 6; ++row)
            posMenu.fnRunSelected(row)
        posMenu.fnPrintCopy(0)
        compare(posMenu.prpBusy, false)
    }

    function test_qrSaleWithoutModule() {
        zarnMenu.fnDoSale(true, 5)
        compare(findChild(zarnMenu, "qrWindow").visible, false)
        compare(findChild(zarnMenu, "scanQuery").visible, false)
        compare(zarnMenu.prpBusy, false)
    }

    function test_refundWithoutFiscalModel() {
        zarnMenu.fnRefundCheckChosen(12)
        var error = findChild(zarnMenu, "fmError")
        tryCompare(error, "opened", true)
        compare(error.errorText, "Чек #12 не найден")
        zarnMenu.fnRefundApplied()
        zarnMenu.fnCncpEntered("1234")
    }

    function test_customerWindowWithoutModels() {
        customer.visible = true
        waitForRendering(customer.contentItem)
        customer.registerLoggedState(true)
        compare(customer.prpCheckOpen, false)
        compare(customer.prpSplashShown, true)
        customer.fnShowQrCode()
        compare(customer.prpSplashShown, false)
        customer.fnSetQrCodePixmap("")
        customer.fnSetQrProgressText("x")
        customer.fnHideQrCode()
        customer.registerLoggedState(false)
        compare(customer.prpSplashShown, true)
        customer.visible = false
    }
}
