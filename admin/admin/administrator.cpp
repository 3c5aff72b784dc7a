/*
 * Builds the administrator's start-up steps, run in order: offer a new database; then log in and
 * offer an upgrade only if the log-in left startok set; then open the menu, which deletes itself
 * when closed.
 */
#include "admin/administrator.h"

#include "admin/frmlogin.h"
#include "admin/frmmenu.h"
#include "admin/newdatabase.h"
#include "admin/upgradeoffer.h"

#include "common/program.h"

namespace vtr::admin {

common::StartupSteps administratorsteps()
{
    return {&offernewdatabase,
            [](common::Program& program) {
                showlogin(program);
                if (program.startok)
                    offerupgrade(program);
            },
            [](common::Program& program) {
                auto* menu = new frmmenu(program);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->show();
            }};
}

} // namespace vtr::admin
