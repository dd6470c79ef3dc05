import QtQuick
import QtQuick.Window
import Orvel.Views

import "components"
import "components/Functions.js" as F

// The customer window: a second, frameless window facing the customer. It
// shows the last lines of the check being built ("modelCustomerDisplay"),
// the total, the payments and the discount ("modelCheck"), and during a QR
// payment the QR code with its progress text. With no cashier logged in, and
// a minute after the last change, it shows a splash picture instead; the
// splash pictures take turns every 20 seconds.
//
// The main window sets its geometry from the model, shows it when the
// model is initialised and tells it every change of the logged-in cashier
// (registerLoggedState); the QR menu drives its QR area.
Window {
    id: root

    property string log_id: "AUX_DISPLAY_"

    // Layout, taken from the model each time the window is shown.
    property int prpTotalFontSize: 30
    property int prpListFontSize: 20
    property string prpTotalColor: "gray"
    property string prpListColor: "black"
    property int prpLeftField: 0
    property int prpRightField: 0
    property int prpTopField: 0
    property string prpBackgroundImageFile: ""
    property string prpSplashImageFile: ""

    // The check.
    property real prpTotalValue: 0
    property bool prpCheckOpen: false
    property string prpPaymentsNames: ""
    property string prpPaymentsValues: ""
    property real prpDiscount: 0
    property bool prpDiscountExists: false

    property bool prpLoggedState: false

    // Which screen is shown: the splash picture, or the check on the
    // background picture.
    property bool prpSplashShown: true
    // The QR area of a QR payment.
    property bool prpQrShown: false
    property string prpQrSource: ""
    property string prpQrProgressText: "QR код ЗАРН"

    // Time without a change after which the splash comes back, and the time
    // each splash picture stays.
    property int prpInactivityMs: 60000
    property int prpSplashRotationMs: 20000

    readonly property string prpTotalText: "ИТОГО:\n" + prpPaymentsNames
    readonly property string prpTotalValuesText: F.ftmt(prpTotalValue) + "\n" + prpPaymentsValues
    // Lines of the bottom bar: its total text, and the discount line.
    readonly property int prpBarLines: prpTotalText.split("\n").length + (prpDiscountExists ? 1 : 0)

    function fnModel() {
        return typeof modelCustomerDisplay !== "undefined" ? modelCustomerDisplay : null
    }

    function fnCheck() {
        return typeof modelCheck !== "undefined" ? modelCheck : null
    }

    // An image source from a file URL of the model; the URL of an empty path
    // is no picture at all.
    function fnImageSource(url) {
        var text = url === undefined || url === null ? "" : String(url)
        if (text === "" || text === "file:" || text === "file://" || text === "file:///")
            return ""
        return text
    }

    function fnReadSettings() {
        var model = root.fnModel()
        if (model === null)
            return
        root.prpTotalFontSize = model.getTotalFontSize()
        root.prpTotalColor = model.getTotalColor()
        root.prpListFontSize = model.getListFontSize()
        root.prpListColor = model.getListColor()
        root.prpLeftField = model.getLeftField()
        root.prpRightField = model.getRightField()
        root.prpTopField = model.getTopField()
        root.prpBackgroundImageFile = root.fnImageSource(model.getBackgroundImageFile())
    }

    function fnNextSplashImage() {
        var model = root.fnModel()
        if (model !== null)
            root.prpSplashImageFile = root.fnImageSource(model.getSplashImageFile())
    }

    function fnShowNormalScreen() {
        inactivityTimer.restart()
        root.prpSplashShown = false
    }

    function fnShowSplashScreen() {
        inactivityTimer.restart()
        root.prpSplashShown = true
    }

    // Rereads the lines and totals; an open check of a logged-in cashier is
    // shown, the splash when no cashier is logged in, and otherwise the
    // screen stays as it is (a check just paid stays on screen).
    function fnUpdateState() {
        var model = root.fnModel()
        if (model !== null)
            model.loadData()
        var check = root.fnCheck()
        if (check !== null) {
            root.prpTotalValue = check.getTotalValue()
            root.prpCheckOpen = check.getCheckIsOpen()
            root.prpPaymentsNames = check.getTxtPaymentsNames()
            root.prpPaymentsValues = check.getTxtPaymentsValues()
            root.prpDiscount = check.getSurcharge() - check.getDiscount()
        } else {
            root.prpTotalValue = 0
            root.prpCheckOpen = false
            root.prpPaymentsNames = ""
            root.prpPaymentsValues = ""
            root.prpDiscount = 0
        }
        root.prpDiscountExists = root.prpDiscount < 0
        if (root.prpLoggedState && root.prpCheckOpen)
            root.fnShowNormalScreen()
        else if (!root.prpLoggedState)
            root.fnShowSplashScreen()
    }

    function registerLoggedState(loggedState) {
        root.prpLoggedState = loggedState
        root.fnUpdateState()
    }

    function fnShowQrCode() {
        root.prpQrShown = true
        root.fnShowNormalScreen()
    }

    function fnHideQrCode() {
        root.prpQrShown = false
        root.fnShowNormalScreen()
    }

    function fnSetQrCodePixmap(data) {
        root.prpQrSource = data === undefined || data === null ? "" : String(data)
        root.fnShowNormalScreen()
    }

    function fnSetQrProgressText(value) {
        root.prpQrProgressText = value === undefined || value === null ? "" : String(value)
    }

    width: 500
    height: 400
    flags: Qt.Window | Qt.FramelessWindowHint
    title: "OrvelFront - второй дисплей (покупателя)"
    visible: false
    color: "black"

    onVisibleChanged: {
        if (!visible)
            return
        console.log(root.log_id, "Visible changed")
        root.fnReadSettings()
        root.fnNextSplashImage()
        root.fnShowSplashScreen()
    }

    Connections {
        target: typeof modelCheck !== "undefined" ? modelCheck : null
        ignoreUnknownSignals: true
        function onSgnCheckUpdated() {
            root.fnUpdateState()
        }
    }

    Timer {
        id: inactivityTimer
        objectName: "inactivityTimer"
        interval: root.prpInactivityMs
        repeat: true
        onTriggered: root.fnShowSplashScreen()
    }

    Timer {
        id: splashTimer
        objectName: "splashTimer"
        interval: root.prpSplashRotationMs
        repeat: true
        running: true
        onTriggered: {
            if (root.visible)
                root.fnNextSplashImage()
        }
    }

    Rectangle {
        id: scene
        objectName: "scene"
        anchors.fill: parent
        gradient: GradientMain {}

        Image {
            id: splashImage
            objectName: "splashImage"
            anchors.centerIn: parent
            visible: root.prpSplashShown
            source: root.prpSplashImageFile
            fillMode: Image.Pad
        }

        Item {
            id: normalScreen
            objectName: "normalScreen"
            anchors.fill: parent
            visible: !root.prpSplashShown

            Image {
                id: backgroundImage
                objectName: "backgroundImage"
                anchors.centerIn: parent
                source: root.prpBackgroundImageFile
                fillMode: Image.Pad
            }

            Item {
                id: leftField
                objectName: "leftField"
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: root.prpLeftField

                Column {
                    anchors.top: parent.top
                    anchors.topMargin: 20
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 10
                    visible: root.prpQrShown

                    Image {
                        id: qrImage
                        objectName: "qrImage"
                        width: 250
                        height: 250
                        source: root.prpQrSource
                        smooth: false
                        mipmap: false
                        cache: false
                        fillMode: Image.PreserveAspectFit
                    }
                    Text {
                        objectName: "qrTitle"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "QR код ЗАРН"
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                        font.bold: true
                        color: root.prpListColor
                    }
                    Text {
                        objectName: "qrProgressText"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.max(leftField.width - 20, 250)
                        text: root.prpQrProgressText
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: root.prpListColor
                        wrapMode: Text.WordWrap
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
            }

            ListView {
                id: lines
                objectName: "lines"
                anchors.left: leftField.right
                anchors.leftMargin: 20
                anchors.top: parent.top
                anchors.topMargin: root.prpTopField
                anchors.right: parent.right
                anchors.rightMargin: root.prpRightField
                anchors.bottom: bottomBar.top
                clip: true
                spacing: 30
                interactive: false
                // The newest line is the last one: when the lines do not all
                // fit, the list keeps its end in view.
                function fnShowNewest() {
                    if (lines.count > 0)
                        lines.positionViewAtEnd()
                }
                onCountChanged: Qt.callLater(lines.fnShowNewest)
                onContentHeightChanged: Qt.callLater(lines.fnShowNewest)
                onHeightChanged: Qt.callLater(lines.fnShowNewest)
                // The lines model is reloaded (reset) on every change of the
                // check; taken as rows added, removed and changed, the list
                // keeps its delegates.
                model: SteadyListModel {
                    sourceModel: typeof modelCustomerDisplay !== "undefined" ? modelCustomerDisplay : null
                }
                delegate: Item {
                    id: line
                    readonly property real prpWidth: ListView.view ? ListView.view.width : 0
                    readonly property real prpDiscount: Number(model.discount) || 0
                    width: prpWidth
                    height: lineColumn.height

                    Column {
                        id: lineColumn
                        width: parent.width

                        Row {
                            Text {
                                objectName: "lineNumber"
                                width: line.prpWidth * 0.05
                                text: String(model.number)
                                textFormat: Text.PlainText
                                font.pixelSize: root.prpListFontSize
                                font.italic: true
                                color: root.prpListColor
                            }
                            Text {
                                objectName: "lineName"
                                width: line.prpWidth * 0.45
                                text: model.name === undefined || model.name === null ? "" : String(model.name)
                                textFormat: Text.PlainText
                                font.pixelSize: root.prpListFontSize
                                color: root.prpListColor
                                wrapMode: Text.WrapAnywhere
                            }
                            Text {
                                objectName: "linePrice"
                                width: line.prpWidth * 0.15
                                text: F.ftmt(model.price)
                                textFormat: Text.PlainText
                                font.pixelSize: root.prpListFontSize
                                color: root.prpListColor
                                horizontalAlignment: Text.AlignRight
                            }
                            Text {
                                objectName: "lineQuantity"
                                width: line.prpWidth * 0.15
                                text: String(Number(model.quantity))
                                textFormat: Text.PlainText
                                font.pixelSize: root.prpListFontSize
                                font.italic: true
                                color: root.prpListColor
                                horizontalAlignment: Text.AlignRight
                            }
                            Text {
                                objectName: "lineSum"
                                width: line.prpWidth * 0.20
                                text: F.ftmt(model.totalSum)
                                textFormat: Text.PlainText
                                font.pixelSize: root.prpListFontSize
                                font.bold: true
                                color: root.prpListColor
                                horizontalAlignment: Text.AlignRight
                            }
                        }

                        // The line's discount (negative) or surcharge.
                        Row {
                            visible: line.prpDiscount !== 0
                            Item {
                                width: line.prpWidth * 0.5
                                height: 1
                            }
                            Text {
                                objectName: "lineDiscountLabel"
                                width: line.prpWidth * 0.15
                                text: line.prpDiscount <= 0 ? "скидка:" : "надбавка:"
                                textFormat: Text.PlainText
                                font.pixelSize: root.prpListFontSize - 3
                                color: root.prpListColor
                                horizontalAlignment: Text.AlignRight
                            }
                            Item {
                                width: line.prpWidth * 0.15
                                height: 1
                            }
                            Text {
                                objectName: "lineDiscount"
                                width: line.prpWidth * 0.20
                                text: F.ftmt(line.prpDiscount)
                                textFormat: Text.PlainText
                                font.pixelSize: root.prpListFontSize - 3
                                color: root.prpListColor
                                horizontalAlignment: Text.AlignRight
                            }
                        }
                    }
                }
            }

            Item {
                id: bottomBar
                objectName: "bottomBar"
                anchors.left: leftField.right
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: root.height * 0.1 * root.prpBarLines

                Column {
                    anchors.fill: parent
                    anchors.leftMargin: 20
                    anchors.rightMargin: Math.max(root.prpRightField, 10)

                    Item {
                        width: parent.width
                        height: discountLabel.implicitHeight
                        visible: root.prpDiscountExists

                        Text {
                            id: discountLabel
                            objectName: "discountLabel"
                            anchors.left: parent.left
                            text: "Итого скидка:"
                            textFormat: Text.PlainText
                            font.pixelSize: root.prpTotalFontSize - 5
                            color: root.prpTotalColor
                        }
                        Text {
                            objectName: "discountValue"
                            anchors.right: parent.right
                            text: F.ftmt(root.prpDiscount)
                            textFormat: Text.PlainText
                            font.pixelSize: root.prpTotalFontSize - 5
                            color: root.prpTotalColor
                        }
                    }

                    Rectangle {
                        objectName: "totalLine"
                        width: parent.width
                        height: 2
                        color: "black"
                    }

                    Item {
                        width: parent.width
                        height: Math.max(totalText.implicitHeight, totalValues.implicitHeight)

                        Text {
                            id: totalText
                            objectName: "totalText"
                            anchors.left: parent.left
                            text: root.prpTotalText
                            textFormat: Text.PlainText
                            font.pixelSize: root.prpTotalFontSize
                            font.bold: true
                            color: root.prpTotalColor
                        }
                        Text {
                            id: totalValues
                            objectName: "totalValues"
                            anchors.right: parent.right
                            text: root.prpTotalValuesText
                            textFormat: Text.PlainText
                            font.pixelSize: root.prpTotalFontSize
                            font.bold: true
                            color: root.prpTotalColor
                            horizontalAlignment: Text.AlignRight
                        }
                    }
                }
            }
        }
    }
}
