#include "client/startclient.h"

#include "client/frmlogin.h"
#include "client/frmmenu.h"

#include "common/program.h"
#include "common/startup.h"

namespace vtr::client {

namespace {

void showlogin(common::Program& program)
{
    frmlogin login(program);
    login.exec();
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
