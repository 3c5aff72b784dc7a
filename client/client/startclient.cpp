#include "client/startclient.h"

#include "client/frmlogin.h"
#include "client/frmmenu.h"

#include "common/program.h"
#include "common/startup.h"

#include "db/connection.h"

namespace vtr::client {

namespace {

// The client never upgrades a file; it works on an older one as before, and says once what
// the desk goes without until the administrator upgrades it.
void noteolderschema(common::Program& program)
{
    if (program.dbconn.schemaVersion() >= db::Connection::kSchemaVersion)
        return;
    program.message(
        nullptr,
        {QStringLiteral("Database Needs Upgrading"), common::MessageIcon::Information,
         QStringLiteral("This database was made by an earlier version of VTR, so sessions that "
                        "survive a crash, who holds each record lock and since when, and the "
                        "history of changes are not kept. Please ask the VTR administrator to "
                        "upgrade it: VTR - Administrator offers to when it logs in.")});
}

void showlogin(common::Program& program)
{
    frmlogin login(program);
    login.exec();
    if (program.startok)
        noteolderschema(program);
}

void showmenu(common::Program& program)
{
    auto* menu = new frmmenu(program);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->show();
}

} // namespace

bool startclient(common::Program& program)
{
    return common::startup(program, {{}, &showlogin, &showmenu});
}

} // namespace vtr::client
