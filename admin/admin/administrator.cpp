#include "admin/administrator.h"

#include "admin/frmlogin.h"
#include "admin/frmmenu.h"
#include "admin/newdatabase.h"

namespace vtr::admin {

common::StartupSteps administratorsteps()
{
    return {&offernewdatabase, &showlogin, [](common::Program& program) {
                auto* menu = new frmmenu(program);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->show();
            }};
}

} // namespace vtr::admin
