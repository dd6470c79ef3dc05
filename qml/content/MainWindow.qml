import QtQuick
import QtQuick.Controls
import QtQuick.Window

import "components"
import "forms"
import "components/Buttons.js" as Btns
import "components/Params.js" as Params
import "components/Strings.js" as Str

// The main area: the function-key buttons at the top left, the sales-group
// and quick-sale panels under them, the check panel at the right, the
// customer window, and every menu and plug-in form the buttons open.
//
// Keys: every key goes to the check panel first (it takes Delete, Insert
// and the keys of a scanner's burst); of the rest, F1 to F11 press the
// button with that key when it is enabled and shown, and Ctrl+Return or
// Ctrl+Enter is the check panel's pay action. The twelfth button has no key.
// The area takes the key focus back whenever a form closes or a cashier is
// set.
Rectangle {
    id: mainWindow

    property string log_id: "QMAIN_WIND  "
    property bool isPosTerminalInstalled: false
    property bool isZarnIntegrationInstalled: false
    property bool prpIsCashierLogged: false
    property bool prpIsSeniorCashierLogged: false
    // Which discount form F9 opens: false the catalogue, true the sum form.
    property bool prpLastModeDiscountSum: false
    property bool prpIsCustomerDisplayConfigured: false

    readonly property alias prpCheck: check
    readonly property alias prpSalesGroupList: salesGroupList
    readonly property alias prpSalesHotList: salesHotList
    readonly property alias prpCustomerDisplay: customerDisplay
    readonly property alias prpErrorForm: fmError

    color: "transparent"
    focus: true

    function init() {
        console.log(log_id, "MainWindow - Init")
        if (typeof plgPosTerminal !== "undefined" && plgPosTerminal !== null)
            mainWindow.isPosTerminalInstalled = plgPosTerminal.isInitialized()
        if (typeof plgZarn !== "undefined" && plgZarn !== null)
            mainWindow.isZarnIntegrationInstalled = plgZarn.isInitialized()
        check.init(typeof modelCheck !== "undefined" && modelCheck !== null)
        salesGroupList.init(typeof modelSalesGroupList !== "undefined" && modelSalesGroupList !== null)
        salesHotList.init(typeof modelSalesHotList !== "undefined" && modelSalesHotList !== null)
        if (typeof modelCustomerDisplay !== "undefined" && modelCustomerDisplay !== null
                && modelCustomerDisplay.isInitialized()) {
            customerDisplay.x = modelCustomerDisplay.getLeft()
            customerDisplay.y = modelCustomerDisplay.getTop()
            customerDisplay.width = modelCustomerDisplay.getWidth()
            customerDisplay.height = modelCustomerDisplay.getHeight()
            mainWindow.prpIsCustomerDisplayConfigured = true
        }
        mainWindow.forceActiveFocus()
    }

    // Half a second after the first showing the cashier is asked to log in.
    function runEssentials() {
        cashierTimer.start()
    }

    function fnShowError(text) {
        fmError.errorText = text
        fmError.open()
    }

    // True when a cashier is logged in; otherwise the cashier is told so.
    function fnCheckCashier() {
        if (typeof plgAuth !== "undefined" && plgAuth !== null && plgAuth.isUserCashier())
            return true
        fnShowError(Str.errNoCashier)
        return false
    }

    function fnRunPluginGoodsSearch() {
        if (!fnCheckCashier())
            return
        console.log(log_id, "fnRunPluginGoodsSearch - form open")
        fmGoodsSearch.open()
    }

    function fnRunPluginAddGoods() {
        if (!fnCheckCashier())
            return
        console.log(log_id, "fnRunPluginAddGoods - form open")
        fmAddGoods.visible = true
        fmAddGoods.open()
    }

    function fnRunPluginDiscount() {
        if (!fnCheckCashier())
            return
        mainWindow.prpLastModeDiscountSum = false
        console.log(log_id, "fnRunPluginDiscount - form open")
        fmDiscount.open()
    }

    function fnRunPluginDiscountSum() {
        if (!fnCheckCashier())
            return
        mainWindow.prpLastModeDiscountSum = true
        console.log(log_id, "fnRunPluginDiscountSum - form open")
        fmDiscountSum.open()
    }

    function fnShowAbout() {
        var component = Qt.createComponent(Params.formAbout)
        if (component.status !== Component.Ready) {
            console.log(log_id, "about form:", component.errorString())
            return
        }
        var about = component.createObject(mainWindow)
        about.open()
    }

    function fnLockAuth() {
        if (typeof plgAuth !== "undefined" && plgAuth !== null)
            plgAuth.lock()
    }

    function fnLock() {
        fnLockAuth()
        if (typeof plgDisplay !== "undefined" && plgDisplay !== null)
            plgDisplay.showLock()
        mainWindow.forceActiveFocus()
    }

    function fnSwitchUser() {
        fnLockAuth()
        selectCashier.run()
    }

    // The button that a function key presses, or null.
    function fnButtonOfKey(key) {
        switch (key) {
        case Qt.Key_F1: return btnInformation
        case Qt.Key_F2: return btnOff
        case Qt.Key_F3: return btnLock
        case Qt.Key_F4: return btnSwitchUser
        case Qt.Key_F5: return btnFunctions
        case Qt.Key_F6: return btnReports
        case Qt.Key_F7: return btnFindGoods
        case Qt.Key_F8: return btnAddGoods
        case Qt.Key_F9: return btnDiscount
        case Qt.Key_F10: return btnPosTerminal
        case Qt.Key_F11: return btnService
        }
        return null
    }

    function fnKeyPressed(event) {
        event.accepted = false
        // A modifier pressed alone is no key of its own: were it timed by the
        // check panel, a brisk Ctrl+Enter would be taken for a scanner burst.
        if (event.key === Qt.Key_Control || event.key === Qt.Key_Shift || event.key === Qt.Key_Alt
                || event.key === Qt.Key_Meta || event.key === Qt.Key_AltGr)
            return
        check.handleKey(event)
        if (event.accepted)
            return
        var button = fnButtonOfKey(event.key)
        if (button !== null) {
            event.accepted = true
            if (button.enabled && button.visible)
                button.clicked()
            return
        }
        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && (event.modifiers & Qt.ControlModifier)) {
            event.accepted = true
            check.fnOnPayBtnClicked()
        }
    }

    Keys.onPressed: function(event) { mainWindow.fnKeyPressed(event) }

    Connections {
        target: typeof plgAuth !== "undefined" ? plgAuth : null
        ignoreUnknownSignals: true
        function onSgnSetUser(cashierName, textRoles) {
            mainWindow.prpIsCashierLogged = plgAuth.isUserCashier()
            mainWindow.prpIsSeniorCashierLogged = plgAuth.isUserSeniorCashier()
            console.log(mainWindow.log_id, "onSgnSetUser: ", cashierName, textRoles)
            if (mainWindow.prpIsCustomerDisplayConfigured)
                customerDisplay.registerLoggedState(mainWindow.prpIsCashierLogged)
            mainWindow.forceActiveFocus()
        }
    }

    Connections {
        target: typeof plgGoodsSearch !== "undefined" ? plgGoodsSearch : null
        ignoreUnknownSignals: true
        function onSgnShowError(text) {
            console.log(mainWindow.log_id, "plgGoodsSearch onSgnShowError: ", text)
            mainWindow.fnShowError(text)
            errorReopenTimer.start()
        }
    }

    Timer {
        id: cashierTimer
        objectName: "cashierTimer"
        interval: 500
        repeat: false
        onTriggered: selectCashier.run()
    }

    // Opens the error form once more, so that the text is still shown when
    // the search form that was open closes at the same moment.
    Timer {
        id: errorReopenTimer
        objectName: "errorReopenTimer"
        interval: 100
        repeat: false
        onTriggered: fmError.open()
    }

    Flow {
        id: buttons
        objectName: "buttons"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: check.left
        anchors.margins: 10
        spacing: 10

        Btn {
            id: btnInformation
            objectName: "btnInformation"
            imgsrc: Btns.btnInformation
            hint: Str.information
            hintkey: "F1"
            onClicked: mainWindow.fnShowAbout()
        }
        Btn {
            id: btnOff
            objectName: "btnOff"
            imgsrc: Btns.btnOFF
            hint: Str.swichOff
            hintkey: "F2"
            onClicked: mainWindow.Window.window.close()
        }
        Btn {
            id: btnLock
            objectName: "btnLock"
            imgsrc: Btns.btnLock
            hint: Str.lock
            hintkey: "F3"
            onClicked: mainWindow.fnLock()
        }
        Btn {
            id: btnSwitchUser
            objectName: "btnSwitchUser"
            imgsrc: Btns.btnSwitch_user
            hint: Str.swichUser
            hintkey: "F4"
            onClicked: mainWindow.fnSwitchUser()
        }
        Btn {
            id: btnFunctions
            objectName: "btnFunctions"
            imgsrc: Btns.btnData_exchange
            hint: Str.functions
            hintkey: "F5"
            enabled: mainWindow.prpIsCashierLogged
            onClicked: menuFunctions.run()
        }
        Btn {
            id: btnReports
            objectName: "btnReports"
            imgsrc: Btns.btnReports
            hint: Str.reports
            hintkey: "F6"
            enabled: mainWindow.prpIsCashierLogged
            onClicked: menuReports.run()
        }
        Btn {
            id: btnFindGoods
            objectName: "btnFindGoods"
            imgsrc: Btns.btnFind_goods
            hint: Str.findGoods
            hintkey: "F7"
            enabled: mainWindow.prpIsCashierLogged
            onClicked: mainWindow.fnRunPluginGoodsSearch()
        }
        Btn {
            id: btnAddGoods
            objectName: "btnAddGoods"
            imgsrc: Btns.btnAdd_goods
            hint: Str.addGoods
            hintkey: "F8"
            enabled: mainWindow.prpIsSeniorCashierLogged
            onClicked: mainWindow.fnRunPluginAddGoods()
        }
        Btn {
            id: btnDiscount
            objectName: "btnDiscount"
            imgsrc: Btns.btnDiscounts
            hint: Str.discount
            hintkey: "F9"
            enabled: mainWindow.prpIsCashierLogged
            onClicked: mainWindow.prpLastModeDiscountSum ? mainWindow.fnRunPluginDiscountSum()
                                                         : mainWindow.fnRunPluginDiscount()
        }
        Btn {
            id: btnPosTerminal
            objectName: "btnPosTerminal"
            imgsrc: Btns.btnPosTerminal
            hint: Str.posTerminal
            hintkey: "F10"
            enabled: mainWindow.prpIsCashierLogged
            visible: mainWindow.isPosTerminalInstalled
            onClicked: menuPosTerminal.run()
        }
        Btn {
            id: btnService
            objectName: "btnService"
            imgsrc: Btns.btnService
            hint: Str.addService
            hintkey: "F11"
            enabled: mainWindow.prpIsCashierLogged
            onClicked: check.fnAddServiceToCheck()
        }
        Btn {
            id: btnZarn
            objectName: "btnZarn"
            imgsrc: Btns.btnZarn
            hint: Str.zarnTerminal
            hintkey: "F12"
            enabled: mainWindow.prpIsCashierLogged
            visible: mainWindow.isZarnIntegrationInstalled
            onClicked: menu_zarn.run()
        }
    }

    SalesGroupList {
        id: salesGroupList
        objectName: "salesGroupList"
        title: "Группы продаж"
        anchors.top: buttons.bottom
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        width: mainWindow.width < 1300 ? mainWindow.width * 0.3 : 400
        enabled: mainWindow.prpIsCashierLogged
        onGroupClicked: function(groupId) {
            if (mainWindow.fnCheckCashier())
                fmGoodsSearch.fnDoFindBySalesGroup(groupId)
        }
    }

    SalesHotList {
        id: salesHotList
        objectName: "salesHotList"
        title: "Не забудьте предложить"
        anchors.top: buttons.bottom
        anchors.topMargin: 10
        anchors.left: salesGroupList.right
        anchors.leftMargin: 10
        anchors.right: check.left
        anchors.rightMargin: 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        enabled: mainWindow.prpIsCashierLogged
        onGoodsClicked: function(idx) {
            if (mainWindow.fnCheckCashier() && typeof modelSalesHotList !== "undefined" && modelSalesHotList !== null)
                modelSalesHotList.goodsClicked(idx)
        }
    }

    Check {
        id: check
        objectName: "check"
        anchors.top: parent.top
        anchors.topMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        isPosTerminalInstalled: mainWindow.isPosTerminalInstalled
        isZarnIntegrationInstalled: mainWindow.isZarnIntegrationInstalled
        prpPaymentEnabled: mainWindow.prpIsCashierLogged
        onDoRtpPayment: function(sum) { menu_zarn.fnDoSale(true, sum) }
    }

    CustomerDisplay {
        id: customerDisplay
        objectName: "customerDisplay"
        visible: mainWindow.prpIsCustomerDisplayConfigured
    }

    SelectCashier {
        id: selectCashier
        objectName: "selectCashier"
    }

    MenuFunctions {
        id: menuFunctions
        objectName: "menuFunctions"
    }

    MenuReports {
        id: menuReports
        objectName: "menuReports"
        isPosTerminalInstalled: mainWindow.isPosTerminalInstalled
        onRefundCall: check.fnRefund()
    }

    MenuPosTerminal {
        id: menuPosTerminal
        objectName: "menuPosTerminal"
    }

    MenuZarn {
        id: menu_zarn
        objectName: "menuZarn"
        prpCustomerDisplay: mainWindow.prpIsCustomerDisplayConfigured ? customerDisplay : null
    }

    FmGoodsSearch {
        id: fmGoodsSearch
        objectName: "fmGoodsSearch"
    }

    FmAddGoods {
        id: fmAddGoods
        objectName: "fmAddGoods"
    }

    FmDiscount {
        id: fmDiscount
        objectName: "fmDiscount"
        onDialogResultSwitch: mainWindow.fnRunPluginDiscountSum()
    }

    FmDiscountSum {
        id: fmDiscountSum
        objectName: "fmDiscountSum"
        onDialogResultSwitch: mainWindow.fnRunPluginDiscount()
    }

    FmError {
        id: fmError
        objectName: "fmError"
    }
}
