import QtQuick
import QtTest
import "qrc:/formtest"
import "qrc:/content/components/Params.js" as Params
import "qrc:/content/components/Strings.js" as Str
import "qrc:/content/components/Buttons.js" as Buttons
import "qrc:/content/components/ColorsMain.js" as Colors
import "qrc:/content/components/Functions.js" as F

// The script libraries (names, texts, icon paths, colours, money format)
// and the icon set.
FormTestCase {
    id: tc
    name: "Scripts"

    Image {
        id: probe
        width: 64
        height: 64
    }

    function test_ftmt_data() {
        return [
            { tag: "whole", value: 5, text: "5.00" },
            { tag: "two decimals", value: 12.5, text: "12.50" },
            { tag: "no grouping", value: 1234567.891, text: "1234567.89" },
            { tag: "negative", value: -3.1, text: "-3.10" },
            { tag: "zero", value: 0, text: "0.00" },
            { tag: "tiny negative", value: -0.001, text: "0.00" },
            { tag: "text of a number", value: "7.5", text: "7.50" },
            { tag: "not a number", value: "abc", text: "0.00" },
            { tag: "undefined", value: undefined, text: "0.00" }
        ]
    }

    function test_ftmt(data) {
        compare(F.ftmt(data.value), data.text)
    }

    function test_parseNumber_data() {
        return [
            { tag: "point", text: "12.50", value: 12.5 },
            { tag: "comma", text: "12,5", value: 12.5 },
            { tag: "blanks", text: " 3 ", value: 3 },
            { tag: "leading point", text: ".5", value: 0.5 },
            { tag: "trailing point", text: "7.", value: 7 },
            { tag: "empty", text: "", value: NaN },
            { tag: "letters", text: "1a", value: NaN },
            { tag: "grouping", text: "1 000", value: NaN }
        ]
    }

    function test_parseNumber(data) {
        var value = F.fnParseNumber(data.text)
        if (isNaN(data.value))
            verify(isNaN(value), data.text)
        else
            compare(value, data.value)
    }

    function test_roundTo() {
        compare(F.fnRoundTo(1.005, 2), 1.01)
        compare(F.fnRoundTo(2.345, 2), 2.35)
        compare(F.fnRoundTo(-2.345, 2), -2.35)
        compare(F.fnRoundTo(0.0005, 3), 0.001)
    }

    function test_params() {
        compare(Params.defaultAppName, "OrvelFront")
        compare(Params.formAbout, "forms/FmAbout.qml")
        compare(Params.formInfo, "forms/FmInfo.qml")
        compare(Params.operationDelete, 1)
        // Every form path names a form of the bundle.
        var forms = [Params.formAbout, Params.formInfo, Params.formReport, Params.formTooltip, Params.formError]
        for (var i = 0; i < forms.length; ++i) {
            var component = Qt.createComponent("qrc:/content/" + forms[i])
            compare(component.status, Component.Ready, forms[i])
        }
    }

    function test_strings() {
        compare(Str.titleOnClose, "Запрос завершения работы")
        compare(Str.queryCloseApp, "Завершить работу с приложением ?")
        compare(Str.errNoCashier,
                "Кассир не был аутентифицирован.\nПожалуйста, выберите кассира и войдите в систему со своим паролем.")
        compare(Str.zarnTerminal, "ЗАРН оплата")
    }

    function test_colours() {
        compare(Colors.darkGradientColor, "#FF1C7385")
        compare(Colors.lightGradientColor, "#FF91C9B6")
        compare(Colors.btnBorderColor, "#FFDAEDE6")
        compare(Colors.btnNormalBackColor, "#FF1C7385")
        compare(Colors.btnPressedBackColor, "#AA8EE5F7")
        compare(Colors.btnCaptionColor, "#FF91C9B6")
        compare(Colors.checkBackColor, "#DDDDDD")
        compare(Colors.tableBgNormal, "white")
        compare(Colors.tableBgSelected, "lightgreen")
    }

    function test_icons_data() {
        var named = [Buttons.btnInformation, Buttons.btnOFF, Buttons.btnLock, Buttons.btnSwitch_user,
                     Buttons.btnData_exchange, Buttons.btnReports, Buttons.btnFind_goods, Buttons.btnAdd_goods,
                     Buttons.btnDiscounts, Buttons.btnPosTerminal, Buttons.btnService, Buttons.btnZarn,
                     Buttons.btnFind_check, Buttons.btnCashbox, Buttons.imgScannerOn, Buttons.imgScannerOff,
                     Buttons.imgScaleOn, Buttons.imgScaleOff, Buttons.imgOk, Buttons.imgCross,
                     "qrc:/content/btn/OK_black.svg", "qrc:/content/btn/Cross_black.svg",
                     "qrc:/content/btn/Network_ok.svg", "qrc:/content/btn/Network_err.svg"]
        var rows = []
        for (var i = 0; i < named.length; ++i)
            rows.push({ tag: named[i].substring(named[i].lastIndexOf("/") + 1), url: named[i] })
        return rows
    }

    function test_icons(data) {
        verify(data.url.indexOf("qrc:/content/btn/") === 0)
        probe.source = data.url
        tryCompare(probe, "status", Image.Ready)
        verify(probe.implicitWidth > 0)
    }

    function test_images() {
        probe.source = "qrc:/content/components/splash_bg.jpg"
        tryCompare(probe, "status", Image.Ready)
        compare(probe.sourceSize.width, 715)
        compare(probe.sourceSize.height, 286)
        probe.source = "qrc:/content/components/splash_bg_half.jpg"
        tryCompare(probe, "status", Image.Ready)
        compare(probe.sourceSize.width, 357)
        compare(probe.sourceSize.height, 143)
    }
}
