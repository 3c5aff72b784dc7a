/*
 * Maintenance of the logged-in marks in userinfo and the editing marks in tracking. repairDatabase
 * hands the logged-in count to the compaction as a check that throws to refuse it. staleMarks
 * lists every set mark and, where the file keeps sessions, the session behind each; releaseMark
 * clears one mark only if still set and then removes its session or lock rows.
 */
#include "schema/maintenance.h"

#include "db/compact.h"
#include "db/error.h"
#include "schema/version.h"

namespace vtr::schema {

int loggedInCount(const db::Connection& c)
{
    // status = 1 is the logged-in mark.
    return static_cast<int>(c.scalar("SELECT count(*) FROM userinfo WHERE status = 1").toInt());
}

void repairDatabase(const std::filesystem::path& database, const std::string& key)
{
    db::compactDatabase(database, key, [](const db::Connection& c) {
        if (loggedInCount(c) > 0)
            throw db::Error(db::ErrorKind::Other, kStillLoggedIn);
    });
}

std::vector<Mark> staleMarks(const db::Connection& c)
{
    std::vector<Mark> marks;
    for (const auto& row : c.query("SELECT login, workstation FROM userinfo WHERE status = 1"))
        marks.push_back({Mark::Kind::Account, row[0].toText(), row[1].toText(), {}});
    for (const auto& row :
         c.query("SELECT tracking_id, recuser FROM tracking WHERE recstatus = 1 ORDER BY 1"))
        marks.push_back({Mark::Kind::Record, row[0].toText(), row[1].toText(), {}});
    // Without sessions no cutoff is computed and every mark's session stays empty.
    if (!keepsSessions(c))
        return marks;
    const std::string cutoff = staleCutoff(c);
    for (Mark& mark : marks)
        mark.session = mark.kind == Mark::Kind::Account
                           ? accountHolder(c, mark.id, cutoff)
                           : recordHolder(c, db::Value(mark.id).toInt(), cutoff);
    return marks;
}

bool releaseMark(db::Connection& c, const Mark& mark)
{
    // Released only while still marked: a concurrent release or log-out makes the UPDATE, which
    // on the server re-tests its condition once the other's row lock is gone, change nothing.
    db::Transaction transaction(c);
    const bool account = mark.kind == Mark::Kind::Account;
    const bool released =
        account ? c.execute("UPDATE userinfo SET status = 0, workstation = '' WHERE login = ? "
                            "AND status = 1",
                            {mark.id}) == 1
                : c.execute("UPDATE tracking SET recstatus = 0, recuser = '' WHERE "
                            "tracking_id = ? AND recstatus = 1",
                            {db::Value(mark.id).toInt()}) == 1;
    // Session and lock rows go only when this call cleared the mark, so a mark released elsewhere
    // keeps them.
    if (released && mark.session) {
        if (account)
            endSessionsOf(c, mark.id);
        else
            forgetLock(c, db::Value(mark.id).toInt());
    }
    transaction.commit();
    return released;
}

} // namespace vtr::schema
