// orvel-front-driven: OrvelFront as it ships, with the line-command driver of
// FrontDriver.h on its standard input and output, for the whole-program tests.
#include "FrontDriver.h"
#include "FrontMain.h"

#include <QCoreApplication>
#include <QQuickWindow>

#include <unistd.h>

int main(int argc, char* argv[])
{
    // The answers keep the real standard output to themselves; whatever the
    // program prints there goes to standard error instead.
    const int answerFd = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);

    FrontHooks hooks;
    hooks.mainWindowShown = [answerFd](QmlBase& qmlBase, QWindow* mainWindow) {
        new FrontDriver(qmlBase, qobject_cast<QQuickWindow*>(mainWindow), answerFd, qApp);
    };
    return runOrvelFront(argc, argv, hooks);
}
