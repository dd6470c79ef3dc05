#pragma once

#include <functional>

class QmlBase;
class QWindow;

// What a program built around the OrvelFront start may add to it. The shipped
// program gives none; a test program gives a hook that drives the running
// main window.
struct FrontHooks
{
    // Called once, after the main window was loaded and the splash closed,
    // right before the event loop starts.
    std::function<void(QmlBase& qmlBase, QWindow* mainWindow)> mainWindowShown;
};

// The whole program: configuration mode, start, modules, models, forms, the
// event loop and the shutdown, as OrvelFront runs them. Returns the process
// exit code.
int runOrvelFront(int argc, char* argv[], const FrontHooks& hooks = FrontHooks());
