import QtQuick
import QtQuick.Controls

import "forms"
import "components/Functions.js" as F
import "components/Strings.js" as Str

// The QR payment menu (the twelfth button) and the QR payments themselves,
// through the QR payment module ("plgZarn"):
//   - fnDoSale(): the QR part of a sale, called by the payment sequence; in
//     the mode where the payer shows a code from a mobile bank, the code is
//     scanned into a query first;
//   - the menu's one row, "Возврат средств платежа": the refund of the QR
//     payment of a stored check, found by its number.
// The menu also shows the module's feedback: the QR window with the code,
// its text and the progress (and the same code and progress on the customer
// window when there is one), the module's errors and its reports.
//
// The module's calls return when the payment has ended; the window stays
// alive meanwhile, so the QR window's buttons and the code query work during
// the payment. One QR operation at a time: while one runs, the menu starts
// nothing more.
//
// Whether a payer's code is a pay link is decided by the module
// (isPayLink), by the same rule as the scanner's routing of scans. Texts of
// the library are shown as plain text.
Item {
    id: root

    property string log_id: "QMENU_ZARN  "
    readonly property alias prpMenu: menuList

    // The customer window, or null when it is not configured (set by the
    // main window).
    property var prpCustomerDisplay: null
    // The sum of the running sale.
    property real prpSum: 0

    // The refund being made.
    property string oldNumber: ""
    property string oldPosition: ""
    property string oldRtpInvoiceId: ""
    property string oldRtpUid: ""
    property real oldRtpSum: 0
    property int oldRtpCncp: 0

    // A QR sale or refund started here runs (or waits for the payer's code).
    property bool prpBusy: false

    // Reports shorter than this many characters get the short form.
    readonly property int prpShortReportLength: 200

    function fnIsAuthed() {
        return typeof plgAuth !== "undefined" && plgAuth !== null && plgAuth.isAppUserAuthed()
    }

    // The QR payment module, or null when it is missing or not configured.
    function fnZarn() {
        return typeof plgZarn !== "undefined" && plgZarn !== null && plgZarn.isInitialized() ? plgZarn : null
    }

    function fnHasCustomerDisplay() {
        return root.prpCustomerDisplay !== null && root.prpCustomerDisplay !== undefined
    }

    function run() {
        if (root.prpBusy) {
            console.log(root.log_id, "a QR operation runs, menu not shown")
            return
        }
        if (!root.fnIsAuthed()) {
            console.log(root.log_id, "Cashier is not authed")
            fnShowError(Str.errNoCashier)
            return
        }
        console.log(root.log_id, "mainMenu - show")
        menuList.open()
    }

    function fnShowError(text) {
        fmError.errorText = text
        fmError.open()
    }

    function fnShowReport(title, text) {
        fmReport.title = title
        fmReport.text = text
        fmReport.heightScale = text.length < root.prpShortReportLength ? 0.3 : 0.9
        fmReport.open()
    }

    // The image source for a QR image data URL; a URL that carries no image
    // data (the code could not be drawn) shows no image.
    function fnImageSource(data) {
        var text = data === undefined || data === null ? "" : String(data)
        var comma = text.indexOf(",")
        if (text.indexOf("data:") === 0 && (comma < 0 || comma === text.length - 1))
            return ""
        return text
    }

    // Opens the QR window for a new operation, without the code of an
    // earlier one, and shows the QR area of the customer window.
    function fnShowQrWindow(progressText, dataText) {
        qrWindow.qrSource = ""
        qrWindow.qrDataText = dataText
        qrWindow.progressText = progressText
        qrWindow.open()
        if (root.fnHasCustomerDisplay()) {
            root.prpCustomerDisplay.fnSetQrCodePixmap("")
            root.prpCustomerDisplay.fnShowQrCode()
            root.prpCustomerDisplay.fnSetQrProgressText("")
        }
    }

    function fnHideQrWindow() {
        if (qrWindow.visible)
            qrWindow.close()
        if (root.fnHasCustomerDisplay())
            root.prpCustomerDisplay.fnHideQrCode()
    }

    // The QR part of a sale: sum through the QR payment module. With
    // paramAskQrCode, in the mode where the payer shows a code, the code is
    // scanned first; no code, or one that is no pay link, ends the sale
    // before the module is called. The caller reads the outcome from the
    // module (getResult() and the payment's identifiers).
    function fnDoSale(paramAskQrCode, sum) {
        var zarn = root.fnZarn()
        if (zarn === null) {
            console.log(root.log_id, "plgZarn is not installed")
            return
        }
        if (root.prpBusy) {
            console.log(root.log_id, "a QR operation runs, the sale is not started")
            return
        }
        root.prpBusy = true
        try {
            root.prpSum = sum
            var value = ""
            if (zarn.isModeScanMobileQrCode() && paramAskQrCode) {
                value = root.fnAskPayerCode()
                if (value === "") {
                    console.log(root.log_id, "no payer's QR code, sale not started")
                    return
                }
                if (!zarn.isPayLink(value)) {
                    console.log(root.log_id, "not a pay link:", value)
                    fnShowError("Неверный формат QR кода ЗАРН")
                    return
                }
            }
            root.fnShowQrWindow("", "")
            zarn.sale(value, sum)
        } finally {
            root.prpBusy = false
        }
    }

    // Opens the scan query and holds this function until it has closed; the
    // payer's code, or an empty text when the query was cancelled.
    function fnAskPayerCode() {
        scanQuery.value = ""
        scanQuery.open()
        if (typeof soInformation === "undefined" || soInformation === null) {
            console.log(root.log_id, "soInformation is UNDEFINED, no wait for the payer's code")
            return ""
        }
        soInformation.waitPopupClosed(scanQuery)
        return scanQuery.prpOkPressed ? scanQuery.value : ""
    }

    // --- QR refund -----------------------------------------------------------

    function fnRunSelected(row) {
        console.log(root.log_id, "OK pressed, selected ", row)
        if (row === 0 && !root.fnRefundRefused())
            fmNumberRefund.open()
    }

    // The refunded QR payment is recorded on the open check, which is then
    // refunded: without such a check nothing is asked of the module.
    function fnRefundRefused() {
        if (typeof modelCheck === "undefined" || modelCheck === null) {
            console.log(root.log_id, "modelCheck is not installed, no QR refund")
            return true
        }
        return modelCheck.checkRtpRefundLimitation()
    }

    function fnRefundCheckChosen(number) {
        var data = typeof fm !== "undefined" && fm !== null ? fm.getRtpDataOfCheck(String(number)) : null
        if (data === undefined || data === null || data.Number === undefined || data.Number === null
                || String(data.Number) === "" || data.RtpUid === undefined || data.RtpUid === null
                || String(data.RtpUid) === "") {
            // A payment refunded whole: the fiscal model has said so.
            if (typeof fm === "undefined" || fm === null || fm.lastError === "")
                fnShowError("Чек #%1 не найден".arg(number))
            return
        }
        root.oldNumber = String(data.Number)
        root.oldPosition = data.Position === undefined ? "" : String(data.Position)
        root.oldRtpInvoiceId = data.RtpInvoiceId === undefined ? "" : String(data.RtpInvoiceId)
        root.oldRtpUid = String(data.RtpUid)
        root.oldRtpSum = Number(data.RtpSum) || 0
        root.oldRtpCncp = Number(data.RtpCncp) || 0
        console.log(root.log_id, "Found check for RtP refimd: ", root.oldNumber, root.oldPosition,
                    root.oldRtpInvoiceId, root.oldRtpUid, root.oldRtpSum, root.oldRtpCncp)
        fmRefundSum.prpOperationText = "возврата ЗАРН\n"
        fmRefundSum.prpAuxLimit = F.ftmt(root.oldRtpSum)
        fmRefundSum.cashIn = root.oldRtpSum
        fmRefundSum.sum = root.oldRtpSum
        fmRefundSum.open()
    }

    function fnRefundApplied() {
        var zarn = root.fnZarn()
        if (zarn === null) {
            console.log(root.log_id, "plgZarn is not installed")
            return
        }
        if (root.prpBusy) {
            console.log(root.log_id, "a QR operation runs, the refund is not started")
            return
        }
        if (root.fnRefundRefused())
            return
        root.prpBusy = true
        try {
            root.oldRtpSum = fmRefundSum.sum
            root.fnShowQrWindow("Производится операция возврата ЗАРН...", root.oldNumber)
            zarn.refund(root.oldRtpUid, root.oldNumber, root.oldRtpSum)
            root.fnHideQrWindow()
            if (!zarn.getResult()) {
                console.log(root.log_id, "QR refund failed")
                return
            }
            // The refund check records the sum that was refunded. The
            // library's "totalSum" after a refund is what is left of the
            // original payment (the receipt shows it as the remainder);
            // recording it would make a full refund a QR payment of 0.
            var total = root.oldRtpSum
            // On the paid check, so that the same payment is not offered
            // again beyond what is left of it.
            if (typeof fm !== "undefined" && fm !== null)
                fm.recordRtpRefund(root.oldNumber, root.oldRtpUid, total)
            modelCheck.setZarnData(total, root.oldRtpUid, root.oldRtpInvoiceId, root.oldRtpCncp)
        } finally {
            root.prpBusy = false
        }
    }

    // --- The code typed by the cashier ---------------------------------------

    function fnQueryCncp() {
        console.log(root.log_id, "Request query CNCP code...")
        cncpQuery.value = ""
        cncpQuery.open()
    }

    // The code as typed: four digits from 1000 to 9999 go to the module.
    function fnCncpEntered(text) {
        var clean = String(text).trim()
        var code = /^[0-9]+$/.test(clean) ? parseInt(clean, 10) : NaN
        if (isNaN(code) || code < 1000 || code > 9999) {
            fnShowError("Неверно введен код КПСО")
            return
        }
        var zarn = root.fnZarn()
        if (zarn !== null)
            zarn.setCncp(code)
    }

    anchors.fill: parent

    Connections {
        target: typeof plgZarn !== "undefined" ? plgZarn : null
        ignoreUnknownSignals: true
        function onSgnShowError(text) {
            root.fnHideQrWindow()
            console.log(root.log_id, "onSgnShowError: " + text)
            root.fnShowError("ЗАРН:\n\n" + text)
        }
        function onSgnSetQrCode(text) {
            console.log(root.log_id, "onSgnSetQrCode: " + text)
            qrWindow.qrDataText = text
        }
        function onSgnSetQrCodePixmap(data) {
            console.log(root.log_id, "onSgnSetQrCodePixmap")
            var source = root.fnImageSource(data)
            qrWindow.qrSource = source
            if (root.fnHasCustomerDisplay())
                root.prpCustomerDisplay.fnSetQrCodePixmap(source)
        }
        function onSgnSetProgress(text) {
            console.log(root.log_id, "onSgnSetProgress: " + text)
            qrWindow.progressText = text
            if (root.fnHasCustomerDisplay())
                root.prpCustomerDisplay.fnSetQrProgressText(text)
        }
        function onSgnSetProgressText(text) {
            console.log(root.log_id, "onSgnSetProgressText: " + text)
            qrWindow.progressText = text
        }
        function onSgnHideInformationWindow() {
            console.log(root.log_id, "onSgnHideInformationWindow")
            root.fnHideQrWindow()
            if (root.fnHasCustomerDisplay())
                root.prpCustomerDisplay.fnSetQrProgressText("")
        }
        function onSgnShowReport(title, text) {
            console.log(root.log_id, "onSgnShowReport: " + title)
            root.fnShowReport("ЗАРН - результат операции", title + "\n" + text)
        }
    }

    ListModel {
        id: menuModel
        ListElement { fldText: "Возврат средств платежа"; fldValue: "" }
    }

    FmListBoxSelect {
        id: menuList
        objectName: "menuList"
        title: "Меню операций"
        model: menuModel
        onlyText1: true
        hideValues: true
        onDialogResultYes: root.fnRunSelected(menuList.currentIndex)
    }

    FmDisplayQr {
        id: qrWindow
        objectName: "qrWindow"
        onInterruptedByUser: {
            console.log(root.log_id, "Interrupt by user")
            root.fnHideQrWindow()
            var zarn = root.fnZarn()
            if (zarn !== null)
                zarn.interrupt()
        }
        onQueryCncp: root.fnQueryCncp()
    }

    // The payer's code from a mobile bank; a scan routed as a pay link fills
    // and confirms it.
    FmQuery {
        id: scanQuery
        objectName: "scanQuery"
        title: "Запрос"
        text: "Отсканируйте QR код ЗАРН из мобильного банка плательщика:"
        scanEnabled: true
    }

    FmQuery {
        id: cncpQuery
        objectName: "cncpQuery"
        title: "Ручной ввод КПСО"
        text: "Введите 4 цифры кода КПСО:"
        onDialogResultYes: root.fnCncpEntered(cncpQuery.value)
    }

    FmQueryNumber {
        id: fmNumberRefund
        objectName: "fmNumberRefund"
        text: "Укажите номер чека OrvelPOS для проведения операции возврата платежа ЗАРН"
        minNumber: 1
        onDialogResultYes: root.fnRefundCheckChosen(fmNumberRefund.number)
    }

    // The sum to refund: the whole QR sum is proposed and no more can be
    // applied.
    FmMoneyorder {
        id: fmRefundSum
        objectName: "fmRefundSum"
        onDialogResultYes: root.fnRefundApplied()
    }

    FmReport {
        id: fmReport
        objectName: "fmReport"
        heightScale: 0.3
        textFormat: Text.PlainText
    }

    FmError {
        id: fmError
        objectName: "fmError"
    }
}
