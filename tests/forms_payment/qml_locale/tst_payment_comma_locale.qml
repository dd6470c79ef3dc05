import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content"

// The payment under a system locale whose decimal separator is a comma:
// amounts are typed and shown with a point (a typed comma becomes one), and
// the sums that reach the check model are the ones typed.
FormTestCase {
    id: tc
    name: "PaymentCommaLocale"

    Item {
        id: mainArea
        anchors.fill: parent

        CheckPayment {
            id: payment
            anchors.fill: parent
            formsParent: mainArea
            isPosTerminalInstalled: true
            isZarnIntegrationInstalled: true
            paymentEnabled: true
            checkOpen: true
        }
    }

    readonly property var form: payment.prpPaymentForm

    function fnItem(name) {
        var item = fnFind(form, name)
        verify(item !== null, "item " + name)
        return item
    }

    function fnSetUp() {
        verify(testSetup.login("Иванова Анна"), "cashier logged in")
        verify(testSetup.newCheck(1.47, 5), "an open check of 7.35")
        payment.totalValue = modelCheck.getTotalValue()
        payment.fnOnPayBtnClicked()
        tryCompare(form, "opened", true)
        tryCompare(fnItem("cashField"), "activeFocus", true)
    }

    function fnTearDown() {
        if (form.visible)
            form.close()
        tryCompare(payment, "busy", false)
        fnFind(payment, "tooltip").close()
    }

    function test_aLocaleIsComma() {
        compare(formTest.localeDecimalPoint(), ",")
        compare(Qt.locale().decimalPoint, ",")
    }

    function test_typed_data() {
        return [
            { tag: "comma", typed: "8,4", shown: "8.4", cash: 8.4, change: "1.05", card: "" },
            { tag: "point", typed: "8.4", shown: "8.4", cash: 8.4, change: "1.05", card: "" },
            { tag: "second comma ignored", typed: "5,5,1", shown: "5.51", cash: 5.51, change: "0.00",
              card: "1.84" },
            { tag: "three decimals refused", typed: "5,555", shown: "5.55", cash: 5.55, change: "0.00",
              card: "1.80" }
        ]
    }

    function test_typed(data) {
        fnType(data.typed)
        compare(fnItem("cashField").text, data.shown)
        compare(form.totalCash, data.cash)
        compare(fnItem("changeText").text, data.change)
        compare(fnItem("totalText").text, "7.35")
        keyClick(Qt.Key_F2)
        compare(fnItem("cardField").text, data.card)
    }

    function test_numpadPoint() {
        fnClick(fnFind(form, "numKey_7"))
        fnClick(fnFind(form, "numKey_point"))
        fnClick(fnFind(form, "numKey_3"))
        fnClick(fnFind(form, "numKey_5"))
        compare(fnItem("cashField").text, "7.35")
        compare(fnItem("btnOk").enabled, true)
    }

    // The sums typed are the sums registered.
    function test_registered() {
        var before = testSetup.registered().length
        fnType("10,5")
        compare(form.change, 3.15)
        waitForRendering(tc)
        fnShot("comma-typed")
        keyClick(Qt.Key_Return, Qt.ControlModifier)
        tryCompare(payment, "busy", false)
        compare(testSetup.registered().length, before + 1)
        var payments = testSetup.currentCheck().Payments
        compare(payments.length, 2)
        compare(payments[0].Sum, 10.5)
        compare(payments[1].Sum, 3.15)
        compare(payments[1].Description, "СДАЧА")
    }
}
