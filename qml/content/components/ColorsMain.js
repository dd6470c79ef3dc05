.pragma library

// Colours of the forms and components.
var darkGradientColor = "#FF1C7385"   // top of the main gradient; dark popups
var lightGradientColor = "#FF91C9B6"  // bottom of the main gradient
var btnBorderColor = "#FFDAEDE6"      // borders of buttons, pads and popups
var btnNormalBackColor = "#FF1C7385"  // button background
var btnPressedBackColor = "#AA8EE5F7" // pressed button; quick-sale tiles
var btnCaptionColor = "#FF91C9B6"     // button captions; main window frame
var checkBackColor1 = "#CCFFFFFF"
var checkBackColor = "#DDDDDD"        // check header, input fields, pay button
var tableBgNormal = "white"           // table cells
var tableBgSelected = "lightgreen"    // the selected table row
