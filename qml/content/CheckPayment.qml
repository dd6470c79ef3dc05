import QtQuick
import QtQuick.Controls
import QtQuick.Window

import "forms"
import "components/Functions.js" as F
import "components/Strings.js" as Str

// The payment and the refund of the current check, as the check panel runs
// them: the payment form (FmPayment, sale mode) and the refund form
// (refund mode), then the bank terminal part through "plgPosTerminal", the
// QR part through the QR menu (doRtpPayment, answered by the main window
// with the QR menu's sale) and finally the registration through
// "modelCheck", which hands the check to the fiscal model.
//
// The payment runs in up to three phases, each ending by calling the next
// (fnPayStep): the bank terminal, the QR payment, the registration. A
// phase that needs the cashier's choice opens its list; closing a list
// without a choice ends the sequence with the check still open.
//
// What a terminal or QR operation paid is recorded on the check
// (setPosData, setZarnData) the moment the module reports success, before
// any further list, question or registration: whatever happens to the rest
// of the sequence, the next pay action finds it and shows the part locked.
// Before the terminal is called the operation is noted on the check as in
// flight (setPosInFlight; a failed or refused operation clears the note):
// a program stopped while the terminal has it tells the cashier at the
// restart to look at the terminal's last receipt before paying again.
// While an operation runs its overlay is shown over the main area; from the
// form's OK until the sequence ends (busy) the main area takes neither
// pointer nor keys, so nothing can start a second payment or close the
// flow, and a pay action or refund meanwhile starts nothing.
//
// The keys go to the trap only when no open form has them: a report, an
// error or the QR window that a module opens while the sequence runs keeps
// the keys until it closes, whatever the sequence does after it opened; a
// form that closes while the sequence still runs hands them to the trap.
Item {
    id: root

    property string log_id: "FM_CHECK    "

    // The parent of the popups and overlays: the main area.
    property Item formsParent: null
    property bool isPosTerminalInstalled: false
    property bool isZarnIntegrationInstalled: false
    property bool paymentEnabled: false
    property bool checkOpen: false
    property real totalValue: 0
    property bool demoMode: false

    // A payment or refund sequence runs (from the form's OK to its end).
    property bool busy: false

    readonly property Item prpFormsParent: formsParent !== null ? formsParent : root
    readonly property alias prpPaymentForm: fmPayment
    readonly property alias prpRefundForm: fmRefund

    signal doRtpPayment(double sum)

    function fnModel() {
        return typeof modelCheck !== "undefined" && modelCheck !== null ? modelCheck : null
    }

    function fnIsAuthed() {
        return typeof plgAuth !== "undefined" && plgAuth !== null && plgAuth.isAppUserAuthed()
    }

    // The bank terminal module when the panel has it and it is ready.
    function fnTerminal() {
        if (!root.isPosTerminalInstalled || typeof plgPosTerminal === "undefined" || plgPosTerminal === null
                || !plgPosTerminal.isInitialized())
            return null
        return plgPosTerminal
    }

    function fnZarn() {
        if (!root.isZarnIntegrationInstalled || typeof plgZarn === "undefined" || plgZarn === null
                || !plgZarn.isInitialized())
            return null
        return plgZarn
    }

    function fnShowError(text) {
        fmError.errorText = text
        fmError.open()
    }

    // True when a user is logged in or the panel is the demo one; otherwise
    // the cashier is told so.
    function fnCheckAuthed(where) {
        if (root.fnIsAuthed())
            return true
        console.log(root.log_id, where, "- user is not logged in, demomode:", root.demoMode)
        if (root.demoMode)
            return true
        root.fnShowError(Str.errNoCashier)
        return false
    }

    // Goods whose marking codes are still to be read stop a payment or a
    // refund; the cashier is told so.
    function fnMarksAwaited(model) {
        if (!model.isMarkAwaiting())
            return false
        root.fnShowError("Присутствуют товары, которым требуется считать их коды маркировки")
        return true
    }

    // A form or list of this flow is open, or a sequence runs.
    function fnInProgress() {
        return root.busy || fmPayment.visible || fmRefund.visible || posSaleList.visible || zarnSaleList.visible
                || posRefundList.visible
    }

    // The trap takes the keys, unless an open form (a popup above the main
    // area) has them.
    function fnHoldKeys() {
        if (!F.isInOpenPopup(root.Window.activeFocusItem, root.Overlay.overlay))
            keyTrap.forceActiveFocus()
    }

    // While a sequence runs, keys that leave an open form go to the trap,
    // never to the main area behind it.
    function fnKeepKeysHeld() {
        if (root.busy && !keyTrap.activeFocus)
            root.fnHoldKeys()
    }

    Window.onActiveFocusItemChanged: {
        if (root.busy)
            Qt.callLater(root.fnKeepKeysHeld)
    }

    function fnBegin() {
        root.busy = true
        root.fnHoldKeys()
    }

    function fnEnd(reason) {
        console.log(root.log_id, "payment sequence ended:", reason)
        root.busy = false
        posOverlay.hide()
        fiscalOverlay.hide()
        if (keyTrap.activeFocus)
            root.prpFormsParent.forceActiveFocus()
    }

    // Runs one step of a sequence; an exception ends the sequence, so that a
    // fault never leaves the panel refusing every later payment.
    function fnGuarded(step) {
        try {
            step()
        } catch (e) {
            root.fnEnd("error: " + e)
            throw e
        }
    }

    function fnOpenChoice(list) {
        list.prpChosen = false
        list.open()
    }

    // A list closed without a choice ends the sequence. The choice itself
    // marks the list before it runs, so the check after the close sees it.
    function fnChoiceClosed(list) {
        if (!list.prpChosen && root.busy)
            root.fnEnd("choice closed: " + list.title)
    }

    function fnSum(value) {
        return String(Number(value))
    }

    // --- Payment ------------------------------------------------------------

    function fnOnPayBtnClicked() {
        if (!root.paymentEnabled || !root.checkOpen)
            return
        if (root.fnInProgress()) {
            console.log(root.log_id, "fnOnPayBtnClicked - a payment runs, nothing started")
            return
        }
        if (!root.fnCheckAuthed("fnOnPayBtnClicked"))
            return
        var model = root.fnModel()
        if (model !== null) {
            if (model.checkSaleLimitation() || root.fnMarksAwaited(model))
                return
            if (model.isBadMarksPresent()) {
                root.fnShowError("При оплате не допускается указание бракованных кодов маркировки")
                return
            }
        }
        console.log(root.log_id, "fnOnPayBtnClicked")
        fmPayment.totalSum = root.totalValue
        fmPayment.open()
        if (model === null)
            return
        if (model.isPosRrnExists()) {
            fmPayment.fnSetPosData("Операция уже была проведена через POS терминал ранее Сумма %1  RRN: %2"
                                   .arg(root.fnSum(model.getPosSum())).arg(model.getPosRrn()), model.getPosSum())
        }
        if (model.isRtpUidExists()) {
            // Joined piece by piece, not with arg(): the code and the UID come
            // from the QR service, and a "%3" in the UID must stay as it is.
            fmPayment.fnSetRtpData("Операция уже была проведена через Зарн ранее Сумма " + root.fnSum(model.getRtpSum())
                                   + " КПСО: " + String(model.getRtpCncp()) + " UID: " + String(model.getRtpUid()),
                                   model.getRtpSum())
        }
    }

    // The phase that applies first: the bank terminal, the QR payment, the
    // registration. Each phase calls this again with its own flag cleared.
    function fnPayStep(checkPos, checkRtp) {
        var model = root.fnModel()
        if (model === null) {
            root.fnEnd("modelCheck is not installed")
            return
        }
        if (checkPos && fmPayment.totalCard > 0 && root.fnTerminal() !== null && !model.isPosRrnExists()) {
            root.fnOpenChoice(posSaleList)
            return
        }
        if (checkRtp && fmPayment.totalOther > 0 && root.fnZarn() !== null && fmPayment.isOtherNowZarn()
                && !model.isRtpUidExists()) {
            root.fnOpenChoice(zarnSaleList)
            return
        }
        root.fnRegisterPayment()
    }

    // The terminal operation of a sale or a refund starts under its
    // overlay; the overlay is painted before the terminal call holds this
    // code.
    function fnStartTerminal(refund) {
        posOverlay.show()
        root.fnHoldKeys()
        posTimer.prpRefund = refund
        posTimer.start()
    }

    function fnPosSaleChosen(row) {
        if (row === 0)
            root.fnStartTerminal(false)
        else
            root.fnPayStep(false, true)
    }

    // The terminal operation of a sale or a refund for the card part; true
    // when the terminal approved it and it is recorded on the check.
    function fnRunTerminal(refund) {
        var terminal = root.fnTerminal()
        var model = root.fnModel()
        var form = refund ? fmRefund : fmPayment
        var card = form.totalCard
        var approved = false
        if (terminal === null || model === null) {
            console.log(root.log_id, "the bank terminal is not available")
        } else if (!model.setPosInFlight(card, refund)) {
            // Without the note a restart could not tell that the terminal
            // may have taken the money: the terminal is not called.
            console.log(root.log_id, "the card operation could not be noted on the check")
        } else {
            try {
                if (refund)
                    terminal.refund(card)
                else
                    terminal.sale(card)
            } finally {
                posOverlay.hide()
            }
            // Recorded at once: nothing after this may lose what was paid.
            approved = terminal.getResult() && terminal.getResultCode() === 0
            if (approved)
                model.setPosData(card, terminal.getRRN(), terminal.getOriginalCode())
            else
                model.clearPosInFlight()
        }
        return approved
    }

    function fnTerminalTimer(refund) {
        if (!root.fnRunTerminal(refund)) {
            root.fnEnd("terminal operation failed")
            return
        }
        if (refund)
            root.fnRegisterRefund()
        else
            root.fnPayStep(false, true)
    }

    function fnZarnSaleChosen(row) {
        if (row !== 0) {
            root.fnPayStep(false, false)
            return
        }
        var zarn = root.fnZarn()
        var model = root.fnModel()
        var other = fmPayment.totalOther
        if (zarn === null || model === null) {
            root.fnEnd("the QR payment module is not available")
            return
        }
        zarn.resetResult()
        root.fnHoldKeys()
        root.doRtpPayment(other)
        if (!zarn.getResult()) {
            root.fnEnd("QR payment failed")
            return
        }
        model.setZarnData(other, zarn.getPaymentUid(), zarn.getInvoiceId(), zarn.getCncp())
        root.fnPayStep(false, false)
    }

    // The registration (register() answers whether the check model
    // registered the document) under its overlay; it ends the sequence.
    function fnRegister(register, what, doneText) {
        fiscalOverlay.show()
        root.fnHoldKeys()
        var registered = false
        try {
            registered = register()
        } finally {
            fiscalOverlay.hide()
        }
        root.fnEnd(what + (registered ? "registered" : "registration failed"))
        if (registered)
            tooltip.showTooltip(doneText)
    }

    function fnRegisterPayment() {
        var model = root.fnModel()
        var form = fmPayment
        root.fnRegister(function() {
            return model.doPayment(form.totalCash, form.totalCard, form.totalOther, form.change > 0 ? -form.change : 0,
                                   form.noPrint, form.elCheckPrintCloudUrl)
        }, "", "Платежный документ сформирован")
    }

    // --- Refund -------------------------------------------------------------

    function fnRefund() {
        if (root.fnInProgress()) {
            console.log(root.log_id, "fnRefund - a payment runs, nothing started")
            return
        }
        if (!root.fnCheckAuthed("fnRefund"))
            return
        var model = root.fnModel()
        if (model !== null && (model.checkRefundLimitation() || root.fnMarksAwaited(model)))
            return
        console.log(root.log_id, "fnRefund")
        fmRefund.totalSum = root.totalValue
        fmRefund.open()
        if (model !== null && model.isPosRrnExists()) {
            fmRefund.fnSetPosData("Возврат уже была проведен через POS терминал ранее Сумма %1  RRN: %2"
                                  .arg(root.fnSum(model.getPosSum())).arg(model.getPosRrn()), model.getPosSum())
        }
    }

    function fnRefundConfirmed() {
        var model = root.fnModel()
        if (model === null) {
            root.fnEnd("modelCheck is not installed")
            return
        }
        if (fmRefund.totalCard > 0 && root.fnTerminal() !== null && !model.isPosRrnExists())
            root.fnOpenChoice(posRefundList)
        else
            root.fnRegisterRefund()
    }

    function fnPosRefundChosen(row) {
        if (row === 0)
            root.fnStartTerminal(true)
        else
            root.fnRegisterRefund()
    }

    function fnRegisterRefund() {
        var model = root.fnModel()
        var form = fmRefund
        root.fnRegister(function() {
            return model.doRefund(form.totalCash, form.totalCard, form.totalOther, form.noPrint,
                                  form.elCheckPrintCloudUrl)
        }, "refund ", "Документ возврата сформирован")
    }

    // While a sequence runs the keys stop here: the main window's function
    // keys and the pay key do nothing until it has ended. The forms of the
    // modules (errors, the QR window) are popups and take their own keys.
    Item {
        id: keyTrap
        objectName: "keyTrap"
        Keys.onPressed: function(event) {
            event.accepted = true
        }
        Keys.onReleased: function(event) {
            event.accepted = true
        }
    }

    // While a sequence runs the main area takes no pointer either (the
    // lists, the QR window and the module's messages are popups above it).
    MouseArea {
        id: blocker
        objectName: "blocker"
        parent: root.prpFormsParent
        anchors.fill: parent
        z: 999
        visible: root.busy
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        preventStealing: true
        onWheel: function(wheel) { wheel.accepted = true }
    }

    Timer {
        id: posTimer
        property bool prpRefund: false
        interval: 100
        repeat: false
        onTriggered: root.fnGuarded(function() { root.fnTerminalTimer(posTimer.prpRefund) })
    }

    FmPayment {
        id: fmPayment
        objectName: "fmPayment"
        parent: root.prpFormsParent
        onDialogResultYes: {
            root.fnBegin()
            root.fnGuarded(function() { root.fnPayStep(true, true) })
        }
    }

    FmPayment {
        id: fmRefund
        objectName: "fmRefund"
        parent: root.prpFormsParent
        refundMode: true
        onAboutToShow: fmRefund.otherEnabled = typeof fm !== "undefined" && fm !== null && fm.markMode()
        onDialogResultYes: {
            root.fnBegin()
            root.fnGuarded(function() { root.fnRefundConfirmed() })
        }
    }

    ListModel {
        id: posSaleModel
        ListElement { fldText: "Провести оплату через POS терминал"; fldValue: "" }
        ListElement { fldText: "Продолжить оформление без POS оплаты (была ранее)"; fldValue: "" }
    }

    ListModel {
        id: zarnSaleModel
        ListElement { fldText: "Провести оплату через Зарн"; fldValue: "" }
        ListElement { fldText: "Продолжить оформление без оплаты Зарн (была произведена ранее)"; fldValue: "" }
    }

    ListModel {
        id: posRefundModel
        ListElement { fldText: "Провести возврат через POS терминал"; fldValue: "" }
        ListElement { fldText: "Продолжить оформление без POS возврата (был ранее)"; fldValue: "" }
    }

    FmListBoxSelect {
        id: posSaleList
        objectName: "posSaleList"
        property bool prpChosen: false
        parent: root.prpFormsParent
        title: "Прием оплаты через POS терминал"
        model: posSaleModel
        onlyText1: true
        hideValues: true
        onDialogResultYes: {
            posSaleList.prpChosen = true
            var row = posSaleList.currentIndex
            root.fnGuarded(function() { root.fnPosSaleChosen(row) })
        }
        // Distinct per list: Qt.callLater() merges calls of one function.
        function fnCheckClosed() { root.fnChoiceClosed(posSaleList) }
        onClosed: Qt.callLater(posSaleList.fnCheckClosed)
    }

    FmListBoxSelect {
        id: zarnSaleList
        objectName: "zarnSaleList"
        property bool prpChosen: false
        parent: root.prpFormsParent
        title: "Прием оплаты через Зарн"
        model: zarnSaleModel
        onlyText1: true
        hideValues: true
        onDialogResultYes: {
            zarnSaleList.prpChosen = true
            var row = zarnSaleList.currentIndex
            root.fnGuarded(function() { root.fnZarnSaleChosen(row) })
        }
        // Distinct per list: Qt.callLater() merges calls of one function.
        function fnCheckClosed() { root.fnChoiceClosed(zarnSaleList) }
        onClosed: Qt.callLater(zarnSaleList.fnCheckClosed)
    }

    FmListBoxSelect {
        id: posRefundList
        objectName: "posRefundList"
        property bool prpChosen: false
        parent: root.prpFormsParent
        title: "Возврат через POS терминал"
        model: posRefundModel
        onlyText1: true
        hideValues: true
        onDialogResultYes: {
            posRefundList.prpChosen = true
            var row = posRefundList.currentIndex
            root.fnGuarded(function() { root.fnPosRefundChosen(row) })
        }
        // Distinct per list: Qt.callLater() merges calls of one function.
        function fnCheckClosed() { root.fnChoiceClosed(posRefundList) }
        onClosed: Qt.callLater(posRefundList.fnCheckClosed)
    }

    FmProgress {
        id: posOverlay
        objectName: "posOverlay"
        parent: root.prpFormsParent
        text: "Работает POS терминал..."
    }

    FmProgress {
        id: fiscalOverlay
        objectName: "fiscalOverlay"
        parent: root.prpFormsParent
        text: "Работа с программной кассой..."
    }

    FmTooltip {
        id: tooltip
        objectName: "tooltip"
    }

    FmError {
        id: fmError
        objectName: "paymentError"
        parent: root.prpFormsParent
    }
}
