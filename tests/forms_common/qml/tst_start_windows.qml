import QtQuick
import QtQuick.Window
import QtTest
import "qrc:/formtest"

// The start-error window shows the published text (here one that looks
// like markup) as the plain text it is.
FormTestCase {
    id: tc
    name: "StartWindows"

    function test_startErrorTextIsPlain() {
        var component = Qt.createComponent("qrc:/content/forms/FmErrorA.qml")
        compare(component.status, Component.Ready, component.errorString())
        var window = component.createObject(null)
        verify(window !== null)
        tryCompare(window, "visible", true)
        compare(window.errorText, soErrorText)
        var message = null
        var items = window.contentItem.children
        for (var i = 0; i < items.length; ++i) {
            if (items[i].text === soErrorText)
                message = items[i]
        }
        verify(message !== null, "message text")
        compare(message.textFormat, Text.PlainText)
        verify(formTest.saveScreen(window.contentItem, name + "-start-error") !== "")
        window.close()
        window.destroy()
    }
}
