import QtQuick
import QtQuick.Controls

// The check panel at the right of the main area (the interface the main
// window works with): init(), the key handler, the free entry, the pay
// action and the refund.
Rectangle {
    id: root

    property string log_id: "FM_CHECK    "
    property bool isPosTerminalInstalled: false
    property bool isZarnIntegrationInstalled: false
    property bool prpPaymentEnabled: false
    property bool demoMode: false
    // When the key handler last acted (ms since the epoch).
    property double lastExecutionTime: 0

    signal doRtpPayment(double sum)

    function fnModel() {
        return typeof modelCheck !== "undefined" ? modelCheck : null
    }

    function init(modelCheckInstalled) {
        root.demoMode = !modelCheckInstalled
        console.log(log_id, modelCheckInstalled ? "init real data mode" : "initDemoData")
    }

    // Takes Delete and Insert, and swallows any key that comes less than
    // 100 ms after the last one it acted on (a scanner's key burst).
    function handleKey(event) {
        var now = Date.now()
        if (now - root.lastExecutionTime < 100) {
            event.accepted = true
            return
        }
        root.lastExecutionTime = now
        if (event.key === Qt.Key_Delete || event.key === Qt.Key_Insert)
            event.accepted = true
    }

    function fnIsLoggedIn() {
        return typeof plgAuth !== "undefined" && plgAuth !== null && plgAuth.isAppUserAuthed()
    }

    function fnAddServiceToCheck() {
        if (!root.fnIsLoggedIn())
            return
        console.log(log_id, "fnAddServiceToCheck")
        service.open()
    }

    function fnOnPayBtnClicked() {
        var model = root.fnModel()
        if (!root.prpPaymentEnabled || model === null || !model.getCheckIsOpen() || model.rowCount() === 0)
            return
        console.log(log_id, "fnOnPayBtnClicked")
        payment.open()
    }

    function fnRefund() {
        console.log(log_id, "fnRefund")
        payment.open()
    }

    width: parent ? (parent.width <= 1024 ? parent.width * 0.4 : 500) : 400
    color: "#DDDDDD"

    Popup {
        id: service
        objectName: "service"
        parent: root.parent
        anchors.centerIn: parent
        width: 400
        height: 300
        modal: true
    }

    Popup {
        id: payment
        objectName: "payment"
        parent: root.parent
        anchors.centerIn: parent
        width: 400
        height: 300
        modal: true
    }
}
