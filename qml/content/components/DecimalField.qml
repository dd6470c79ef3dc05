import QtQuick
import QtQuick.Controls

import "Functions.js" as F

// An entry field for amounts and quantities. The point is the decimal
// separator whatever the system locale: the validator works in the C locale
// and a typed comma becomes a point, so "12.50" is never refused or misread.
// prpValue is the number shown (NaN while the text is empty or unreadable);
// fnSetValue() writes a number back with the field's decimals.
TextField {
    id: root

    property real prpBottom: 0
    property real prpTop: 9999
    property int prpDecimals: 2
    readonly property real prpValue: F.fnParseNumber(text)
    readonly property int prpFontSize: typeof appFontSize !== "undefined" ? appFontSize : 12

    // Writes value with the field's decimals; 0 or less empties the field.
    function fnSetValue(value) {
        if (!(value > 0))
            root.clear()
        else
            root.text = root.prpDecimals > 0 ? Number(value).toFixed(root.prpDecimals) : String(Math.round(value))
    }

    font.pixelSize: prpFontSize + 4
    selectByMouse: true
    inputMethodHints: Qt.ImhFormattedNumbersOnly
    validator: DoubleValidator {
        bottom: root.prpBottom
        top: root.prpTop
        decimals: root.prpDecimals
        notation: DoubleValidator.StandardNotation
        locale: "C"
    }
    background: ShadowFrame {}

    // A comma typed on a keyboard laid out for the system locale.
    Keys.onPressed: function(event) {
        if (event.text === ",") {
            event.accepted = true
            if (root.prpDecimals > 0 && root.text.indexOf(".") < 0)
                root.insert(root.cursorPosition, ".")
        }
    }
}
