// OrvelUpdater: brings an installation of OrvelFront to the version that the
// update server offers. One run is one pass (see Workflow).
//
//   OrvelUpdater             interactive: progress window and message boxes
//   OrvelUpdater --service   service run: everything goes to the log
//
// Exit code 0 when the installation is up to date afterwards, 1 otherwise.

#include "UpdaterPlatform.h"
#include "Workflow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstring>

int main(int argc, char* argv[])
{
    UpdaterPlatform::useUtf8ForLocalText();

    // The program's folder (configuration, downloads, log) is the current one.
    const QString executablePath = UpdaterPlatform::executableFilePath(argc > 0 ? argv[0] : nullptr);
    QDir::setCurrent(QFileInfo(QDir::fromNativeSeparators(executablePath)).absolutePath());

    QApplication app(argc, argv);

    // Exactly "--service" and nothing else; any other command line is an
    // interactive run.
    const bool serviceMode = argc == 2 && std::strcmp(argv[1], "--service") == 0;

    // The pass runs with nested waits; the application's own event loop is
    // never entered.
    Workflow workflow(&app, serviceMode, executablePath);
    return workflow.run() ? 0 : 1;
}
