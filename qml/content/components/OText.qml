import QtQuick

// A label of the dark forms: 20-pixel white text. Plain text by default, so
// that a text from outside is never read as markup.
Text {
    font.pixelSize: 20
    color: "white"
    textFormat: Text.PlainText
}
