/*
 * Compacts and repairs the database file only when no account is logged in, and tells the user how
 * it went. The log-in check runs on the open connection. The connection is then closed, and
 * compact works on the path read from the initialisation file. Every path past the check,
 * including an exception, ends by reopening the database from the initialisation file.
 */
#include "admin/repair.h"

#include "common/inifile.h"
#include "common/program.h"
#include "common/waitcursor.h"

#include "schema/maintenance.h"
#include "schema/version.h"
#include "values/stored.h"

#include <QFileInfo>

namespace vtr::admin {

using common::Message;
using common::MessageIcon;

namespace {

const Message kStillLoggedIn{QStringLiteral("Compact error"), MessageIcon::Critical,
                             QString::fromLatin1(schema::kStillLoggedIn)};

// "jsmith on WS-12 since 09:02", and whether its program still answers where the file keeps
// sessions.
QString whereloggedin(const schema::Mark& account)
{
    // For example, id "jsmith" and holder "WS-12" give "jsmith on WS-12". A session adds " since
    // 09:02", and ", not responding" when it is stale.
    QString line =
        QStringLiteral("%1 on %2")
            .arg(QString::fromStdString(account.id), QString::fromStdString(account.holder));
    if (account.session) {
        line += QStringLiteral(" since %1").arg(values::localclock(account.session->since));
        if (account.session->stale)
            line += QStringLiteral(", not responding");
    }
    return line;
}

// The refusal the desk knows, and below it, where the file keeps sessions, who is logged in
// and where.
Message stillloggedin(const db::Connection& c)
{
    // Without sessions there is no one to name, so the plain refusal is shown. Otherwise only
    // account marks are listed under it, one per line.
    if (!schema::keepsSessions(c))
        return kStillLoggedIn;
    QStringList lines;
    for (const schema::Mark& mark : schema::staleMarks(c))
        if (mark.kind == schema::Mark::Kind::Account)
            lines.append(whereloggedin(mark));
    Message message = kStillLoggedIn;
    message.text += QStringLiteral("\n\n") + lines.join(u'\n');
    return message;
}

enum class Outcome { Completed, FileGone, StillLoggedIn };

// The path comes from the initialisation file because the caller has already closed the
// connection. The wait cursor lasts for the whole compaction.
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
        // This return leaves before closedatabase, so the still-open connection needs no
        // reopening.
        if (schema::loggedInCount(program.dbconn) > 0) {
            program.message(parent, stillloggedin(program.dbconn));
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
    // This is reached after every outcome and after a caught error, so the administrator is back
    // on the file either way.
    program.openfromini(parent);
}

} // namespace vtr::admin
