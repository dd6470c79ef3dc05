import QtQuick
import QtTest
import "qrc:/formtest"

// Every cashier file loads with its log tag and goes away without a QML
// warning.
FormTestCase {
    id: tc
    name: "LoadCashier"

    Item {
        id: host
        anchors.fill: parent
    }

    function test_load_data() {
        return [
            { tag: "SelectCashier", file: "SelectCashier.qml", logId: "QSELCT_CASH " },
            { tag: "ChangeSelfPassword", file: "ChangeSelfPassword.qml", logId: "QCHAN_PWD   " },
            { tag: "MenuFunctions_cashierMgmt", file: "MenuFunctions_cashierMgmt.qml", logId: "QMENU_CMGMT " },
            { tag: "CashierMgmtRename", file: "CashierMgmtRename.qml", logId: "QMGMT_RENAM " },
            { tag: "CashierMgmtDelete", file: "CashierMgmtDelete.qml", logId: "QMGMT_DELET " },
            { tag: "CashierMgmtNew", file: "CashierMgmtNew.qml", logId: "QMGMT_NEW   " },
            { tag: "CashierMgmtCngPwd", file: "CashierMgmtCngPwd.qml", logId: "QMGMT_CNGPWD" },
            { tag: "CashierMgmtCngRoles", file: "CashierMgmtCngRoles.qml", logId: "QMGMT_CNGROL" }
        ]
    }

    function test_load(data) {
        var component = Qt.createComponent("qrc:/content/" + data.file)
        compare(component.status, Component.Ready, component.errorString())
        var object = component.createObject(host)
        verify(object !== null)
        compare(object.log_id, data.logId)
        object.destroy()
        wait(0)
    }
}
