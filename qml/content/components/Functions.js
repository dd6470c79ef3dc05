.pragma library

// Money as the check panel, the delegates and the customer window show it:
// two decimals, a point as the decimal separator, no digit grouping and a
// leading minus for negatives, whatever the system locale. A value that is
// not a number shows as 0.00.
function ftmt(dblvalue) {
    var value = Number(dblvalue)
    if (!isFinite(value))
        value = 0
    var text = value.toFixed(2)
    return text === "-0.00" ? "0.00" : text
}

// True when item (the window's active focus item) lies in an open popup;
// overlay is the window's popup layer (Overlay.overlay).
function isInOpenPopup(item, overlay) {
    if (overlay === null || overlay === undefined)
        return false
    while (item !== null && item !== undefined) {
        if (item.parent === overlay)
            return item.visible
        item = item.parent
    }
    return false
}

// The number typed into an entry field: the point is the decimal separator
// and a comma is read as one, whatever the system locale. NaN when the text
// is empty or not a number.
function fnParseNumber(text) {
    var clean = String(text === undefined || text === null ? "" : text).trim().replace(",", ".")
    if (clean === "" || !/^[-+]?(\d+\.?\d*|\.\d+)$/.test(clean))
        return NaN
    return parseFloat(clean)
}

// value rounded half away from zero to the given number of decimals.
function fnRoundTo(value, decimals) {
    var factor = Math.pow(10, decimals)
    var scaled = Math.abs(value) * factor + 1e-9
    var rounded = Math.round(scaled) / factor
    return value < 0 ? -rounded : rounded
}

// The amount typed into an entry field, rounded to the given number of
// decimals; fallback when the text is empty, not a number or negative.
function fnReadAmount(text, decimals, fallback) {
    var value = fnParseNumber(text)
    return isNaN(value) || value < 0 ? fallback : fnRoundTo(value, decimals)
}
