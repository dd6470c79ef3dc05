import QtQuick

// Drives a form while a call that blocks the test holds it: the payment
// modules and the wait for a popup keep events running while they wait, so
// the steps run from this timer meanwhile, one after another.
//
// A step is { name, until, then }: it waits until until() holds (when
// given), then runs then() (when given) and moves on. A step that does not
// come within timeoutMs ends the run: failure names it and rescue() (when
// given) is called to let the blocking call end. Steps must not block
// themselves; the blocking call belongs to the test.
Timer {
    id: driver

    property var steps: []
    property int index: 0
    property int timeoutMs: 5000
    property var rescue: null
    property string failure: ""
    property bool done: false
    property real deadline: 0
    property bool inStep: false

    function begin(stepList, rescueFunction) {
        driver.steps = stepList
        driver.index = 0
        driver.failure = ""
        driver.done = stepList.length === 0
        driver.rescue = rescueFunction === undefined ? null : rescueFunction
        driver.deadline = Date.now() + driver.timeoutMs
        if (!driver.done)
            driver.start()
    }

    function finish(failureText) {
        driver.stop()
        driver.failure = failureText
        driver.done = true
    }

    interval: 20
    repeat: true

    onTriggered: {
        if (driver.inStep || driver.done)
            return
        driver.inStep = true
        try {
            var step = driver.steps[driver.index]
            if (step.until !== undefined && !step.until()) {
                if (Date.now() > driver.deadline) {
                    driver.finish("step " + driver.index + " (" + (step.name || "") + ") did not come")
                    if (driver.rescue !== null)
                        driver.rescue()
                }
                return
            }
            if (step.then !== undefined)
                step.then()
            driver.index++
            driver.deadline = Date.now() + driver.timeoutMs
            if (driver.index >= driver.steps.length)
                driver.finish("")
        } catch (e) {
            driver.finish("step " + driver.index + " failed: " + e)
            if (driver.rescue !== null)
                driver.rescue()
        } finally {
            driver.inStep = false
        }
    }
}
