#include "schema/maintenance.h"

#include "db/compact.h"
#include "db/error.h"

namespace vtr::schema {

std::filesystem::path compactionCopyPath(const std::filesystem::path& database)
{
    std::string path = database.string();
    const std::string from = "VTR.mdb";
    const std::string to = "VTRcomp.mdb";
    for (std::size_t at = path.find(from); at != std::string::npos;
         at = path.find(from, at + to.size()))
        path.replace(at, from.size(), to);
    return path;
}

int loggedInCount(const db::Connection& c)
{
    return static_cast<int>(c.scalar("SELECT count(*) FROM userinfo WHERE status = 1").toInt());
}

void repairDatabase(const std::filesystem::path& database, const std::string& key)
{
    {
        const db::Connection c = db::Connection::open(database, key);
        if (loggedInCount(c) > 0)
            throw db::Error(db::ErrorKind::Other, kStillLoggedIn);
    }
    db::compactDatabase(database, compactionCopyPath(database), key);
}

std::vector<Mark> staleMarks(const db::Connection& c)
{
    std::vector<Mark> marks;
    for (const auto& row : c.query("SELECT login, workstation FROM userinfo WHERE status = 1"))
        marks.push_back({Mark::Kind::Account, row[0].toText(), row[1].toText()});
    for (const auto& row :
         c.query("SELECT tracking_id, recuser FROM tracking WHERE recstatus = 1 ORDER BY 1"))
        marks.push_back({Mark::Kind::Record, row[0].toText(), row[1].toText()});
    return marks;
}

bool releaseMark(const db::Connection& c, const Mark& mark)
{
    if (mark.kind == Mark::Kind::Account)
        return c.execute("UPDATE userinfo SET status = 0, workstation = '' WHERE login = ? AND "
                         "status = 1",
                         {mark.id}) == 1;
    return c.execute("UPDATE tracking SET recstatus = 0, recuser = '' WHERE tracking_id = ? AND "
                     "recstatus = 1",
                     {db::Value(mark.id).toInt()}) == 1;
}

} // namespace vtr::schema
