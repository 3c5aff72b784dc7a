#include "admin/repair.h"

#include "common/inifile.h"
#include "common/program.h"
#include "common/waitcursor.h"

#include "schema/maintenance.h"

#include <QFileInfo>

namespace vtr::admin {

using common::Message;
using common::MessageIcon;

namespace {

const Message kStillLoggedIn{QStringLiteral("Compact error"), MessageIcon::Critical,
                             QString::fromLatin1(schema::kStillLoggedIn)};

enum class Outcome { Completed, FileGone, StillLoggedIn };

Outcome compact(const common::Program& program)
{
    const common::WaitCursor wait;
    const QString database = common::readini(program.inipath).databasePath;
    if (!QFileInfo::exists(database))
        return Outcome::FileGone;
    try {
        schema::repairDatabase(database.toStdString(), program.databaseKey());
    } catch (const db::Error& e) {
        // Someone logged in between the menu's check and the compaction.
        if (e.what() == std::string_view(schema::kStillLoggedIn))
            return Outcome::StillLoggedIn;
        throw;
    }
    return Outcome::Completed;
}

} // namespace

void repairdatabase(common::Program& program, QWidget* parent)
{
    try {
        if (schema::loggedInCount(program.dbconn) > 0) {
            program.message(parent, kStillLoggedIn);
            return;
        }
        program.closedatabase();
        switch (compact(program)) {
        case Outcome::Completed:
            program.message(parent,
                            {QStringLiteral("Maintenance complete"), MessageIcon::Information,
                             QStringLiteral("Database maintenance completed sucessfully")});
            break;
        case Outcome::FileGone:
            program.message(parent, {QStringLiteral("Maintenance failed"), MessageIcon::Exclamation,
                                     QStringLiteral("Database maintenance failed")});
            break;
        case Outcome::StillLoggedIn:
            program.message(parent, kStillLoggedIn);
            break;
        }
    } catch (const std::exception& e) {
        program.message(parent, {QStringLiteral("Repair error"), MessageIcon::Critical,
                                 QStringLiteral("An error has occured"), QMessageBox::Ok,
                                 QString::fromStdString(e.what())});
    }
    program.openfromini(parent);
}

} // namespace vtr::admin
