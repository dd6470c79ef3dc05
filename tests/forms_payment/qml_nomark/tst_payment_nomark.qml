import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content"

// A register that does not work with marked goods: the refund form offers
// no other kind of payment, the payment form still does.
FormTestCase {
    id: tc
    name: "PaymentNoMark"

    Item {
        id: mainArea
        anchors.fill: parent

        CheckPayment {
            id: payment
            anchors.fill: parent
            formsParent: mainArea
            paymentEnabled: true
            checkOpen: true
        }
    }

    function fnSetUp() {
        verify(testSetup.login("Иванова Анна"), "cashier logged in")
        verify(testSetup.newCheck(2, 3), "an open check")
        payment.totalValue = modelCheck.getTotalValue()
    }

    function test_rows_data() {
        return [
            { tag: "payment", refund: false, other: true },
            { tag: "refund", refund: true, other: false }
        ]
    }

    function test_rows(data) {
        compare(fm.markMode(), false)
        var form = data.refund ? payment.prpRefundForm : payment.prpPaymentForm
        if (data.refund)
            payment.fnRefund()
        else
            payment.fnOnPayBtnClicked()
        tryCompare(form, "opened", true)
        waitForRendering(tc)
        fnShot(data.tag)
        compare(fnFind(form, "rowOther").visible, data.other)
        compare(fnFind(form, "rowChange").visible, !data.refund)
        keyClick(Qt.Key_F3)
        compare(form.totalOther, data.other ? 6 : 0)
        form.close()
        tryCompare(form, "visible", false)
    }
}
