#include "admin/administrator.h"

#include "common/program.h"

#include "db/error.h"

#include <QApplication>

// Starts the administrator program, which exits with 0 without an event loop when startup returns
// false.
int main(int argc, char* argv[])
{
    // This runs before the QApplication and the Program are made.
    vtr::db::reportFileSizeLimitAsFull();
    QApplication app(argc, argv);
    vtr::common::Program program(vtr::common::administratorIdentity(),
                                 vtr::common::desktopPlatform());
    if (!vtr::common::startup(program, vtr::admin::administratorsteps()))
        return 0;
    return QApplication::exec();
}
