import QtQuick
import QtQuick.Window
import QtTest
import "qrc:/formtest"
import "qrc:/content"

// The customer window as the program shows it: a second window placed and
// styled by the real customer window model, following a check of the real
// check model (goods added, discounts, payment with change) and the
// cashier's log-in state, with its splash pictures and its QR area. Pictures
// of the window go to build/screens/tst_forms_customer/.
FormTestCase {
    id: tc
    name: "CustomerWindow"

    CustomerDisplay {
        id: customer
    }

    function fnFindIn(name) {
        var item = fnFind(customer.contentItem, name)
        verify(item !== null, "item " + name)
        return item
    }

    function fnWindowShot(shot) {
        waitForRendering(customer.contentItem)
        var path = formTest.saveScreen(customer.contentItem, name + "-" + shot)
        verify(path !== "", "picture " + shot)
    }

    // The texts of the shown lines, one array per line.
    function fnLines() {
        var list = fnFindIn("lines")
        list.forceLayout()
        var rows = []
        for (var i = 0; i < list.count; ++i) {
            var line = list.itemAtIndex(i)
            verify(line !== null, "line " + i + " laid out")
            var row = [fnFind(line, "lineNumber").text, fnFind(line, "lineName").text, fnFind(line, "linePrice").text,
                       fnFind(line, "lineQuantity").text, fnFind(line, "lineSum").text]
            var label = fnFind(line, "lineDiscountLabel")
            if (label.visible)
                row.push(label.text, fnFind(line, "lineDiscount").text)
            rows.push(row)
        }
        return rows
    }

    // A window as the main window shows it: placed from the model, shown,
    // and told the cashier's state.
    function fnShow(logged) {
        customer.x = modelCustomerDisplay.getLeft()
        customer.y = modelCustomerDisplay.getTop()
        customer.width = modelCustomerDisplay.getWidth()
        customer.height = modelCustomerDisplay.getHeight()
        customer.visible = modelCustomerDisplay.isInitialized()
        verify(waitForRendering(customer.contentItem))
        customer.registerLoggedState(logged)
    }

    function fnSetUp() {
        verify(testSetup.login("Иванова Анна"), "cashier logged in")
        verify(testSetup.closeOpenCheck(), "no open check left")
        customer.prpInactivityMs = 60000
        customer.prpSplashRotationMs = 20000
        customer.fnHideQrCode()
        customer.fnSetQrCodePixmap("")
        customer.fnSetQrProgressText("QR код ЗАРН")
        customer.visible = false
    }

    function fnTearDown() {
        customer.visible = false
    }

    function test_aWindow() {
        compare(customer.title, "OrvelFront - второй дисплей (покупателя)")
        verify((customer.flags & Qt.FramelessWindowHint) !== 0, "no frame")
        compare(customer.visible, false, "hidden until the main window shows it")
        fnShow(true)
        compare(customer.x, 40)
        compare(customer.y, 30)
        compare(customer.width, 800)
        compare(customer.height, 600)
        // The model's layout, read when the window became visible.
        compare(customer.prpTotalFontSize, 28)
        compare(customer.prpTotalColor, "navy")
        compare(customer.prpListFontSize, 18)
        compare(customer.prpListColor, "darkred")
        compare(customer.prpLeftField, 270)
        compare(customer.prpTopField, 40)
        compare(customer.prpRightField, 20)
        compare(customer.prpBackgroundImageFile, testSetup.backgroundUrl())
        compare(fnFindIn("backgroundImage").status, Image.Ready)
        compare(fnFindIn("leftField").width, 270)
        var list = fnFindIn("lines")
        compare(list.x, 270 + 20)
        compare(list.y, 40)
        compare(list.width, 800 - 290 - 20)
        compare(list.spacing, 30)
        // Shown, it starts on the splash; a logged-in cashier without an
        // open check does not change that.
        compare(customer.prpSplashShown, true)
        compare(fnFindIn("splashImage").visible, true)
        compare(fnFindIn("normalScreen").visible, false)
        compare(fnFindIn("splashImage").status, Image.Ready)
        fnWindowShot("splash")
    }

    // The last lines of the check (three at most here), the total, and the
    // normal screen while the check of a logged-in cashier is open.
    function test_lines() {
        fnShow(true)
        testSetup.addGoods("Молоко 3,2% «Минская марка»", "4810000000460", 1.5, 2)
        compare(customer.prpSplashShown, false, "the open check is shown")
        testSetup.addGoods("Хлеб", "4810000010093", 2.35, 1)
        testSetup.addGoods("Сыр", "4810000020085", 12, 0.354)
        testSetup.addGoods("Вода", "4810000030077", 0.99, 3)
        testSetup.addGoods("Яблоки", "4810000040069", 3.4, 1)
        tryCompare(fnFindIn("lines"), "count", 3)
        compare(fnLines(), [["3", "Сыр", "12.00", "0.354", "4.25"],
                            ["4", "Вода", "0.99", "3", "2.97"],
                            ["5", "Яблоки", "3.40", "1", "3.40"]])
        var total = 3 + 2.35 + 4.25 + 2.97 + 3.4
        compare(customer.prpTotalValue, modelCheck.getTotalValue())
        fuzzyCompare(customer.prpTotalValue, total, 0.005)
        compare(fnFindIn("totalText").text, "ИТОГО:\n")
        compare(fnFindIn("totalValues").text, total.toFixed(2) + "\n")
        compare(fnFindIn("discountLabel").visible, false)
        compare(fnFindIn("backgroundImage").visible, true)
        compare(fnFindIn("splashImage").visible, false)
        // Two lines of total text: 10 % of the window each.
        compare(fnFindIn("bottomBar").height, 600 * 0.1 * 2)
        fnWindowShot("lines")
    }

    // A line discount shows under the price and the sum, a surcharge is
    // named so; the check's total discount shows above the total only when
    // the discounts outweigh the surcharges.
    function test_discounts() {
        fnShow(true)
        testSetup.addGoods("Кофе", "4810000050051", 10, 1)
        testSetup.addGoods("Чай", "4810000060043", 5, 1)
        testSetup.discountLine(0, 1.5)
        testSetup.discountLine(1, -0.5)
        compare(fnLines(), [["1", "Кофе", "10.00", "1", "8.50", "скидка:", "-1.50"],
                            ["2", "Чай", "5.00", "1", "5.50", "надбавка:", "0.50"]])
        fuzzyCompare(customer.prpDiscount, -1, 0.001)
        compare(customer.prpDiscountExists, true)
        compare(fnFindIn("discountLabel").visible, true)
        compare(fnFindIn("discountLabel").text, "Итого скидка:")
        compare(fnFindIn("discountValue").text, "-1.00")
        compare(fnFindIn("discountLabel").font.pixelSize, 28 - 5)
        compare(fnFindIn("discountLabel").font.bold, false)
        compare(fnFindIn("totalText").font.bold, true)
        compare(fnFindIn("bottomBar").height, 600 * 0.1 * 3)
        fnWindowShot("discounts")

        // Only a surcharge left: no discount line.
        testSetup.resetDiscounts()
        testSetup.discountLine(1, -0.5)
        compare(fnLines(), [["1", "Кофе", "10.00", "1", "10.00"],
                            ["2", "Чай", "5.00", "1", "5.50", "надбавка:", "0.50"]])
        compare(customer.prpDiscountExists, false)
        compare(fnFindIn("discountLabel").visible, false)
    }

    // A check paid stays on screen with its payments and change; the splash
    // follows a minute (here 1.2 s) after the last change of the open check,
    // since the closing itself does not restart the timer.
    function test_paidCheckStaysUntilTheSplash() {
        customer.prpInactivityMs = 1200
        fnShow(true)
        testSetup.addGoods("Сок", "4810000070035", 4.2, 2)
        var lastChange = Date.now()
        compare(customer.prpSplashShown, false)
        wait(600)
        verify(testSetup.payCash(10, -1.6), "paid")
        compare(customer.prpCheckOpen, false)
        compare(customer.prpSplashShown, false, "the paid check stays on screen")
        compare(fnFindIn("totalText").text, "ИТОГО:\nНАЛИЧНЫЕ\nСДАЧА")
        compare(fnFindIn("totalValues").text, "8.40\n10.00\n1.60")
        compare(fnFindIn("bottomBar").height, 600 * 0.1 * 3)
        fnWindowShot("paid")
        tryCompare(customer, "prpSplashShown", true, 3000)
        var elapsed = Date.now() - lastChange
        verify(elapsed < 1200 + 500, "splash " + elapsed + " ms after the last change, not after the payment")
        verify(elapsed >= 1100, "not before the time: " + elapsed)
    }

    // Locking the cashier shows the splash at once; the next change of an
    // open check after a log-in shows the check again.
    function test_lockAndLogin() {
        fnShow(true)
        testSetup.addGoods("Печенье", "4810000080027", 2.1, 1)
        compare(customer.prpSplashShown, false)
        testSetup.lock()
        customer.registerLoggedState(false)
        compare(customer.prpSplashShown, true)
        compare(customer.prpLoggedState, false)
        verify(testSetup.login("Иванова Анна"))
        customer.registerLoggedState(true)
        compare(customer.prpSplashShown, false, "the open check is shown again")
        fnFindIn("lines").forceLayout()
        compare(fnLines()[0][1], "Печенье")
    }

    // The splash pictures take turns every 20 s (here 150 ms) while the
    // window is shown, wrapping to the first.
    function test_splashRotation() {
        customer.prpSplashRotationMs = 150
        fnShow(false)
        var first = customer.prpSplashImageFile
        verify(first === testSetup.splashUrl(0) || first === testSetup.splashUrl(1), first)
        var other = first === testSetup.splashUrl(0) ? testSetup.splashUrl(1) : testSetup.splashUrl(0)
        tryCompare(customer, "prpSplashImageFile", other, 2000)
        tryCompare(customer, "prpSplashImageFile", first, 2000)
        compare(fnFindIn("splashImage").status, Image.Ready)
        fnWindowShot("splash-rotated")
    }

    // With one picture configured the rotation keeps showing it.
    function test_singleSplash() {
        testSetup.useSingleSplash(true)
        try {
            customer.prpSplashRotationMs = 100
            fnShow(false)
            compare(customer.prpSplashImageFile, testSetup.splashUrl(1))
            var changes = 0
            var watch = function() { changes++ }
            customer.prpSplashImageFileChanged.connect(watch)
            wait(450)
            customer.prpSplashImageFileChanged.disconnect(watch)
            compare(changes, 0)
            compare(customer.prpSplashImageFile, testSetup.splashUrl(1))
            compare(fnFindIn("splashImage").status, Image.Ready)
        } finally {
            testSetup.useSingleSplash(false)
        }
    }

    // The window at 640 × 480 with the default line count and margins, and
    // with the sample configuration's values: the lines overflow the list,
    // and the newest one is in view; with the sample values all the lines
    // the model gives fit, and the QR code stands clear of them.
    function test_newestLineInView_data() {
        return [
            { tag: "defaults", section: { "WindowLeft": 1040, "WindowTop": 0, "WindowWidth": 640, "WindowHeigth": 480 },
              lines: 10, allFit: false },
            { tag: "sample", section: testSetup.sampleSection(), lines: 5, allFit: true }
        ]
    }

    function test_newestLineInView(data) {
        verify(testSetup.useSection(data.section), "a customer window model from the section")
        try {
            fnShow(true)
            compare([customer.width, customer.height], [640, 480])
            for (var i = 1; i <= 12; ++i)
                testSetup.addGoods("Товар номер " + i + " в упаковке", String(4810000100000 + i * 10), 1 + i / 4, 1)
            var list = fnFindIn("lines")
            tryCompare(list, "count", data.lines)
            var inView = function(index) {
                var line = list.itemAtIndex(index)
                return line !== null && line.y >= list.contentY - 0.5
                        && line.y + line.height <= list.contentY + list.height + 0.5
            }
            tryVerify(function() { return inView(list.count - 1) }, 2000, "the newest line is in view")
            compare(fnFind(list.itemAtIndex(list.count - 1), "lineNumber").text, "12")
            compare(list.contentHeight > list.height, !data.allFit)
            if (data.allFit)
                verify(inView(0), "the oldest line shown is in view too")
            fnWindowShot("640x480-" + data.tag)

            customer.fnShowQrCode()
            customer.fnSetQrCodePixmap(testSetup.qrPicture())
            var qr = fnFindIn("qrImage")
            tryCompare(qr, "status", Image.Ready)
            var box = qr.mapToItem(customer.contentItem, 0, 0, qr.width, qr.height)
            var listBox = list.mapToItem(customer.contentItem, 0, 0, list.width, list.height)
            fnWindowShot("640x480-" + data.tag + "-qr")
            if (data.allFit) {
                verify(box.x >= 0 && box.y >= 0 && box.y + box.height <= customer.height, "the QR code in the window")
                verify(box.x + box.width <= listBox.x, "the QR code left of the lines")
            }
        } finally {
            customer.fnHideQrCode()
            verify(testSetup.useSection({}))
        }
    }

    // The QR area of a QR payment: the code, its title and the progress,
    // shown on the normal screen and hidden again.
    function test_qrArea() {
        fnShow(true)
        testSetup.addGoods("Шоколад", "4810000090019", 3.15, 2)
        compare(fnFindIn("qrImage").visible, false)
        compare(fnFindIn("qrProgressText").text, "QR код ЗАРН")
        customer.fnShowQrCode()
        customer.fnSetQrProgressText("Ожидание оплаты покупателем...")
        customer.fnSetQrCodePixmap(testSetup.qrPicture())
        compare(customer.prpSplashShown, false)
        compare(fnFindIn("qrImage").visible, true)
        tryCompare(fnFindIn("qrImage"), "status", Image.Ready)
        compare(fnFindIn("qrImage").smooth, false)
        compare(fnFindIn("qrImage").width, 250)
        compare(fnFindIn("qrTitle").visible, true)
        compare(fnFindIn("qrTitle").text, "QR код ЗАРН")
        compare(fnFindIn("qrTitle").font.pixelSize, 16)
        compare(fnFindIn("qrTitle").font.bold, true)
        compare(fnFindIn("qrProgressText").text, "Ожидание оплаты покупателем...")
        compare(fnFindIn("qrProgressText").font.pixelSize, 12)
        fnWindowShot("qr")
        customer.fnHideQrCode()
        compare(fnFindIn("qrImage").visible, false)
        compare(fnFindIn("qrTitle").visible, false)
        compare(customer.prpSplashShown, false)
    }
}
