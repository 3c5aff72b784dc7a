/*
 * Starts the client: builds the application and the program object for the client on the desktop
 * platform, runs the start-up routine, and enters the event loop only when start-up succeeds.
 */
#include "client/startclient.h"

#include "common/program.h"

#include "db/error.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    vtr::db::reportFileSizeLimitAsFull();
    QApplication app(argc, argv);
    vtr::common::Program program(vtr::common::clientIdentity(), vtr::common::desktopPlatform());
    // A start-up that gives false ends the process with exit code 0 without ever running the event
    // loop.
    if (!vtr::client::startclient(program))
        return 0;
    return QApplication::exec();
}
