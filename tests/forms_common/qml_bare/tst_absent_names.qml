import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content/forms"
import "qrc:/content/components/Params.js" as Params

// The shared forms when none of the program's names is published: no
// "soInformation", no "plgScaner".
FormTestCase {
    id: tc
    name: "AbsentNames"

    Item {
        id: host
        anchors.fill: parent
    }

    FmQuery {
        id: fmQuery
        passwordMode: true
        scanEnabled: true
    }

    function test_aboutKeepsItsPlaceholders() {
        verify(typeof soInformation === "undefined")
        var about = Qt.createComponent("qrc:/content/" + Params.formAbout).createObject(host)
        about.open()
        tryCompare(about, "opened", true)
        compare(fnFind(about, "aboutName").text, "Application Name")
        compare(fnFind(about, "aboutVersion").text, "версия: App Version")
        compare(fnFind(about, "aboutCompany").text, "(c) company\ndomain")
        compare(fnFind(about, "aboutBuildDate").text, "Build date")
        fnShot("about-placeholders")
        about.close()
        tryCompare(about, "visible", false)
    }

    function test_passwordQueryWithoutScanner() {
        verify(typeof plgScaner === "undefined")
        fnOpen(fmQuery, "password-query")
        var input = fnFind(fmQuery, "input")
        tryCompare(input, "activeFocus", true)
        verify(fmQuery.prpScannerLocked)
        fnType("1111")
        keyClick(Qt.Key_Return)
        tryCompare(fmQuery, "visible", false)
        verify(!fmQuery.prpScannerLocked)
    }
}
