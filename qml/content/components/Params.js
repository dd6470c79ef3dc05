.pragma library

// Names and paths shared by the forms.
var defaultAppName = "OrvelFront"
var defaultBg = "components/splash_bg.jpg"
var defaultBgUp1 = "../components/splash_bg.jpg"
var defaultBgHalfUp1 = "../components/splash_bg_half.jpg"
var formAbout = "forms/FmAbout.qml"
var formInfo = "forms/FmInfo.qml"
var formReport = "forms/FmReport.qml"
var formTooltip = "forms/FmTooltip.qml"
var formError = "forms/FmError.qml"
var formErrorT = "FmError.qml"
var formErrorU = "../forms/FmError.qml"
var operationDelete = 1
