import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"

// Every shared form and component loads, shows and goes away without a
// single QML warning, and leaves a picture of itself.
FormTestCase {
    id: tc
    name: "LoadAll"

    Item {
        id: host
        anchors.fill: parent
    }

    function test_load_data() {
        return [
            { tag: "FmError", file: "forms/FmError.qml", popup: true },
            { tag: "FmInfo", file: "forms/FmInfo.qml", popup: true },
            { tag: "FmAbout", file: "forms/FmAbout.qml", popup: true },
            { tag: "FmTooltip", file: "forms/FmTooltip.qml", popup: true },
            { tag: "FmProgress", file: "forms/FmProgress.qml", popup: false },
            { tag: "FmMessageBoxYN", file: "forms/FmMessageBoxYN.qml", popup: true },
            { tag: "FmQuery", file: "forms/FmQuery.qml", popup: true },
            { tag: "FmQueryNumber", file: "forms/FmQueryNumber.qml", popup: true },
            { tag: "FmListBoxSelect", file: "forms/FmListBoxSelect.qml", popup: true },
            { tag: "FmTableSelect", file: "forms/FmTableSelect.qml", popup: true },
            { tag: "FmReport", file: "forms/FmReport.qml", popup: true },
            { tag: "FmAddNewCashier", file: "forms/FmAddNewCashier.qml", popup: true },
            { tag: "FmRolesQuery", file: "forms/FmRolesQuery.qml", popup: true },
            { tag: "Btn", file: "components/Btn.qml", popup: false },
            { tag: "BtnSmall", file: "components/BtnSmall.qml", popup: false },
            { tag: "SButton", file: "components/SButton.qml", popup: false },
            { tag: "NumButton", file: "components/NumButton.qml", popup: false },
            { tag: "Numpad", file: "components/Numpad.qml", popup: false },
            { tag: "OText", file: "components/OText.qml", popup: false },
            { tag: "ShadowFrame", file: "components/ShadowFrame.qml", popup: false },
            { tag: "MyListView", file: "components/MyListView.qml", popup: false },
            { tag: "MyTableView", file: "components/MyTableView.qml", popup: false },
            { tag: "PopupFrame", file: "components/PopupFrame.qml", popup: false },
            { tag: "CrossButton", file: "components/CrossButton.qml", popup: false },
            { tag: "MyTableHeader", file: "components/MyTableHeader.qml", popup: false },
            { tag: "DecimalField", file: "components/DecimalField.qml", popup: false },
            { tag: "RolesCheckboxes", file: "components/RolesCheckboxes.qml", popup: false },
            { tag: "ScannerLock", file: "components/ScannerLock.qml", popup: false, model: true },
            { tag: "DummyTableDataModel", file: "static_data/DummyTableDataModel.qml", popup: false, model: true }
        ]
    }

    function test_load(data) {
        var component = Qt.createComponent("qrc:/content/" + data.file)
        compare(component.status, Component.Ready, component.errorString())
        var object = component.createObject(data.model ? null : host)
        verify(object !== null, "created " + data.file)
        if (data.popup) {
            if (!object.opened)
                object.open()
            tryCompare(object, "opened", true)
        } else if (data.tag === "FmProgress") {
            object.show()
        }
        if (!data.model) {
            waitForRendering(host)
            fnShot(data.tag)
        }
        if (data.popup) {
            object.close()
            tryCompare(object, "visible", false)
        }
        // FmInfo and FmAbout go away by themselves once closed.
        if (data.tag !== "FmInfo" && data.tag !== "FmAbout")
            object.destroy()
        wait(0)
    }

    function test_logTags() {
        var about = Qt.createComponent("qrc:/content/forms/FmAbout.qml").createObject(host)
        compare(about.log_id, "QFM_ABOUT   ")
        about.destroy()
        var number = Qt.createComponent("qrc:/content/forms/FmQueryNumber.qml").createObject(host)
        compare(number.log_id, "FM_QUERYNUM ")
        number.destroy()
        wait(0)
    }

    function test_gradient() {
        var component = Qt.createComponent("qrc:/content/components/GradientMain.qml")
        compare(component.status, Component.Ready, component.errorString())
        var rect = Qt.createQmlObject("import QtQuick; Rectangle { anchors.fill: parent }", host)
        rect.gradient = component.createObject(rect)
        waitForRendering(host)
        fnShot("GradientMain")
        compare(rect.gradient.stops.length, 2)
        rect.destroy()
    }

    function test_splashWindow() {
        var component = Qt.createComponent("qrc:/content/components/splash.qml")
        compare(component.status, Component.Ready, component.errorString())
        var window = component.createObject(null)
        compare(window.width, 640)
        compare(window.height, 300)
        compare(window.title, "About OrvelFront")
        window.destroy()
    }
}
