import QtQuick

// Placeholder of the payment and refund flows the check panel hosts, with
// their interface only, so that the panel loads; the flows themselves are
// built in their own file.
Item {
    id: root

    property Item formsParent: null
    property bool isPosTerminalInstalled: false
    property bool isZarnIntegrationInstalled: false
    property bool paymentEnabled: false
    property bool checkOpen: false
    property real totalValue: 0
    property bool demoMode: false
    property bool busy: false

    signal doRtpPayment(double sum)

    function fnOnPayBtnClicked() {
    }

    function fnRefund() {
    }
}
