import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content/forms"
import "qrc:/content/components/Params.js" as Params

// The message forms: error, information, about, tooltip and the progress
// overlay.
FormTestCase {
    id: tc
    name: "Messages"

    // A stand-in for the form's parent item, which takes the key focus back.
    FocusScope {
        id: host
        objectName: "host"
        anchors.fill: parent
        focus: true

        FmError {
            id: fmError
        }

        FmTooltip {
            id: fmTooltip
        }

        FmProgress {
            id: fmProgress
        }

        MouseArea {
            id: underProgress
            anchors.fill: parent
            z: -1
            property int clicks: 0
            onClicked: clicks++
        }
    }

    // Text shown as the plain string it is, never as markup.
    function fnVerifyPlain(textItem, expected) {
        verify(textItem !== null, "text item")
        compare(textItem.text, expected)
        compare(textItem.textFormat, Text.PlainText)
    }

    function fnCreate(file) {
        var component = Qt.createComponent("qrc:/content/" + file)
        compare(component.status, Component.Ready, component.errorString())
        var form = component.createObject(host)
        verify(form !== null, "created " + file)
        return form
    }

    function fnSetUp() {
        underProgress.clicks = 0
        host.forceActiveFocus()
    }

    function fnTearDown() {
        fmError.close()
        fmTooltip.close()
        fmProgress.hide()
        fmError.errorText = ""
    }

    function test_errorFallbackText() {
        fmError.errorText = ""
        fnOpen(fmError, "error-fallback")
        compare(fmError.width, 800)
        compare(fmError.height, 300)
        fnVerifyPlain(fnFind(fmError, "errorMessage"),
                      "Not defined long text1 Not defined long text2 Not defined long text3 Not defined long text4")
        compare(fnFind(fmError, "errorTitle").text, "Ошибка")
    }

    function test_errorTextIsPlain() {
        var outside = "Сервис: <b>отказ</b> <img src=\"file:///etc/passwd\"> &amp; <a href=\"x\">ссылка</a>"
        fmError.errorText = outside
        fnOpen(fmError, "error-markup")
        fnVerifyPlain(fnFind(fmError, "errorMessage"), outside)
    }

    function test_errorCloses_data() {
        return [
            { tag: "OK button", how: "ok" },
            { tag: "key on OK", how: "key" },
            { tag: "Return on OK", how: "return" },
            { tag: "click anywhere", how: "click" },
            { tag: "Escape", how: "escape" }
        ]
    }

    function test_errorCloses(data) {
        fmError.errorText = "Нет связи"
        fnOpen(fmError)
        var ok = fnFind(fmError, "btnOk")
        tryCompare(ok, "activeFocus", true)
        if (data.how === "ok")
            fnClick(ok)
        else if (data.how === "key")
            keyClick(Qt.Key_A)
        else if (data.how === "return")
            keyClick(Qt.Key_Return)
        else if (data.how === "click")
            mouseClick(fnFind(fmError, "errorMessage"), 5, 5)
        else
            keyClick(Qt.Key_Escape)
        tryCompare(fmError, "visible", false)
        // The key focus went back to the form's parent.
        tryCompare(host, "activeFocus", true)
    }

    function test_infoForm() {
        var info = fnCreate(Params.formInfo)
        tryCompare(info, "opened", true)
        compare(info.width, 715)
        compare(info.height, 286)
        compare(info.prpTextFontSize, 16)
        fnVerifyPlain(fnFind(info, "infoText"), "Not defined")
        info.text = "Новый пароль был установлен <br> <i>!</i>"
        fnVerifyPlain(fnFind(info, "infoText"), "Новый пароль был установлен <br> <i>!</i>")
        fnShot("info")
    }

    function test_infoCloses_data() {
        return [
            { tag: "any key", how: "key" },
            { tag: "click", how: "click" },
            { tag: "OK", how: "ok" }
        ]
    }

    function test_infoCloses(data) {
        var info = fnCreate(Params.formInfo)
        var spy = createTemporaryObject(signalSpyComponent, tc, { target: info, signalName: "windowClosed" })
        var destroyedSpy = false
        info.Component.destruction.connect(function() { destroyedSpy = true })
        tryCompare(info, "opened", true)
        tryCompare(fnFind(info, "btnOk"), "activeFocus", true)
        if (data.how === "key")
            keyClick(Qt.Key_Space)
        else if (data.how === "click")
            mouseClick(fnFind(info, "infoText"))
        else
            fnClick(fnFind(info, "btnOk"))
        tryCompare(spy, "count", 1)
        // It goes away by itself.
        tryVerify(function() { return destroyedSpy })
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }

    function test_aboutShowsApplicationInformation() {
        var about = fnCreate(Params.formAbout)
        about.open()
        tryCompare(about, "opened", true)
        compare(about.width, 715)
        compare(about.height, 286)
        compare(fnFind(about, "aboutName").text, "OrvelFront")
        compare(fnFind(about, "aboutVersion").text, "версия: " + soInformation.getAppVersion())
        compare(fnFind(about, "aboutCompany").text, "(c) mirv_by\n" + soInformation.getCompanyDomain())
        compare(fnFind(about, "aboutBuildDate").text, "2026-10-19")
        fnShot("about")
        mouseClick(fnFind(about, "aboutName"))
        tryCompare(about, "visible", false)
    }

    function test_applicationInformationOnTheRealDataStore() {
        // The suite's soInformation sits on a real data-store link to the
        // emulator, with FontSize 14 in its section.
        compare(soInformation.getNetworkState(), true)
        compare(soInformation.getAppFontSize(), 14)
        compare(soInformation.isFullscreen(), false)
    }

    function test_tooltipPlacementAndText() {
        fmTooltip.showTooltip("Смена была успешно открыта <b>!</b>")
        tryCompare(fmTooltip, "opened", true)
        compare(fmTooltip.width, 357)
        compare(fmTooltip.height, 143)
        // The bottom-right corner of its parent.
        compare(fmTooltip.x, host.width - 357)
        compare(fmTooltip.y, host.height - 143)
        fnVerifyPlain(fnFind(fmTooltip, "tooltipText"), "Смена была успешно открыта <b>!</b>")
        // It leaves the key focus where it was.
        verify(host.activeFocus)
        fnShot("tooltip")
        mouseClick(fnFind(fmTooltip, "tooltipText"))
        tryCompare(fmTooltip, "visible", false)
    }

    function test_tooltipRestartsOnSecondText() {
        fmTooltip.showTooltip("первый")
        tryCompare(fmTooltip, "opened", true)
        wait(2000)
        fmTooltip.showTooltip("второй")
        compare(fmTooltip.text, "второй")
        // 3.5 s after the first text: the first timer would have closed it.
        wait(1500)
        verify(fmTooltip.opened, "still shown 1.5 s after the second text")
        // Closed about 3 s after the second text.
        tryCompare(fmTooltip, "visible", false, 2500)
    }

    function test_progressOverlay() {
        verify(!fmProgress.visible)
        compare(fmProgress.text, "Формируется отчет, ожидайте...")
        fmProgress.progress = 0.5
        fmProgress.show()
        verify(fmProgress.visible)
        var panel = fnFind(fmProgress, "progressPanel")
        compare(panel.width, 500)
        compare(panel.height, 120)
        compare(panel.color, Qt.color("#f0f0f0"))
        var fill = fnFind(fmProgress, "progressFill")
        compare(fill.width, fill.parent.width * 0.5)
        fnShot("progress")
        // Presses do not reach what lies beneath.
        mouseClick(host, 10, 10)
        compare(underProgress.clicks, 0)
        fmProgress.hide()
        verify(!fmProgress.visible)
        mouseClick(host, 10, 10)
        compare(underProgress.clicks, 1)
    }
}
