#include "schema/sessions.h"

#include "schema/clock.h"
#include "schema/version.h"

#include "db/dialect.h"

namespace vtr::schema {

namespace {

bool staleAt(const db::Value& lastseen, const std::string& cutoff)
{
    return lastseen.isNull() || lastseen.toText() <= cutoff;
}

std::optional<Holder> holderOf(const std::vector<db::Row>& rows, const std::string& cutoff)
{
    if (rows.empty())
        return std::nullopt;
    const db::Row& row = rows.front();
    return Holder{row[0].toInt(), row[1].toText(), row[2].toText(),
                  row[3].isNull() ? std::string() : row[3].toText(), staleAt(row[3], cutoff)};
}

// Locks the session's row, so that its program cannot come back to life until the caller's
// transaction ends: on the server its next touch waits for the row, and the file's writers hold
// the whole file. A session without a row cannot come back: its number is never given again.
bool sessionIsLive(db::Connection& c, std::int64_t session, const std::string& cutoff)
{
    const db::Value lastseen = c.scalar("SELECT lastseen FROM sessions WHERE session_id = ?" +
                                            std::string(db::lockingRows(c.engine())),
                                        {session});
    return !staleAt(lastseen, cutoff);
}

} // namespace

std::int64_t beginSession(db::Connection& c, const NewSession& session)
{
    const std::string now = nowUtc();
    c.execute("INSERT INTO sessions (login, workstation, pid, program, started, lastseen) "
              "VALUES (?, ?, ?, ?, ?, ?)",
              {session.login, session.workstation, session.pid, session.program, now, now});
    return c.lastInsertRowid();
}

bool touchSession(db::Connection& c, std::int64_t session)
{
    return c.execute("UPDATE sessions SET lastseen = ? WHERE session_id = ?",
                     {nowUtc(), session}) == 1;
}

bool endSession(db::Connection& c, std::int64_t session)
{
    return c.execute("DELETE FROM sessions WHERE session_id = ?", {session}) == 1;
}

std::string staleCutoff(const db::Connection& c, std::chrono::system_clock::time_point now)
{
    return utcText(now - staleAfter(c));
}

std::optional<Holder> accountHolder(const db::Connection& c, const std::string& login,
                                    const std::string& cutoff)
{
    return holderOf(c.query("SELECT session_id, workstation, started, lastseen FROM sessions "
                            "WHERE login = ? ORDER BY session_id DESC LIMIT 1",
                            {login}),
                    cutoff);
}

std::optional<Holder> recordHolder(const db::Connection& c, std::int64_t trackingid,
                                   const std::string& cutoff)
{
    return holderOf(c.query("SELECT l.session_id, coalesce(s.workstation, ''), l.taken, "
                            "s.lastseen FROM recordlocks l LEFT JOIN sessions s "
                            "ON s.session_id = l.session_id WHERE l.tracking_id = ?",
                            {trackingid}),
                    cutoff);
}

void lockTaken(db::Connection& c, std::int64_t trackingid, std::int64_t session)
{
    // A row a version-1 program left behind when it released the lock gives way. The caller
    // has just taken the record's own lock in this transaction, so no other station writes
    // this row between the UPDATE and the INSERT.
    const std::string now = nowUtc();
    if (c.execute("UPDATE recordlocks SET session_id = ?, taken = ? WHERE tracking_id = ?",
                  {session, now, trackingid}) == 0)
        c.execute("INSERT INTO recordlocks (tracking_id, session_id, taken) VALUES (?, ?, ?)",
                  {trackingid, session, now});
}

void lockReleased(db::Connection& c, std::int64_t trackingid, std::int64_t session)
{
    c.execute("DELETE FROM recordlocks WHERE tracking_id = ? AND session_id = ?",
              {trackingid, session});
}

std::optional<std::vector<std::int64_t>> takeOverSession(db::Connection& c, std::int64_t session,
                                                         const std::string& login,
                                                         const std::string& cutoff)
{
    // Deleting the row first, on the condition that it is still stale, settles a race with
    // a program that comes back to life or a second station taking the same session over:
    // on the server the DELETE waits for a concurrent touch or take-over to commit and then
    // tests its condition again on the row as it is, so only one of them finds it stale.
    if (c.execute("DELETE FROM sessions WHERE session_id = ? AND lastseen <= ?",
                  {session, cutoff}) != 1)
        return std::nullopt;
    std::vector<std::int64_t> released;
    for (const db::Row& row :
         c.query("SELECT l.tracking_id FROM recordlocks l JOIN tracking t "
                 "ON t.tracking_id = l.tracking_id WHERE l.session_id = ? AND t.recstatus = 1 "
                 "AND t.recuser = ? ORDER BY l.tracking_id",
                 {session, login})) {
        c.execute("UPDATE tracking SET recstatus = 0, recuser = '' WHERE tracking_id = ?",
                  {row[0]});
        released.push_back(row[0].toInt());
    }
    c.execute("DELETE FROM recordlocks WHERE session_id = ?", {session});
    return released;
}

bool releaseStaleLock(db::Connection& c, std::int64_t trackingid, const std::string& holder,
                      std::int64_t session, const std::string& cutoff)
{
    db::Transaction transaction(c);
    if (sessionIsLive(c, session, cutoff) ||
        c.execute("DELETE FROM recordlocks WHERE tracking_id = ? AND session_id = ?",
                  {trackingid, session}) != 1 ||
        c.execute("UPDATE tracking SET recstatus = 0, recuser = '' WHERE tracking_id = ? AND "
                  "recstatus = 1 AND recuser = ?",
                  {trackingid, holder}) != 1)
        return false;
    transaction.commit();
    return true;
}

std::vector<Session> sessions(const db::Connection& c, const std::string& cutoff)
{
    std::vector<Session> out;
    for (const db::Row& row :
         c.query("SELECT session_id, login, workstation, pid, program, started, lastseen "
                 "FROM sessions ORDER BY session_id"))
        out.push_back({row[0].toInt(),
                       {row[1].toText(), row[2].toText(), row[3].toInt(), row[4].toText()},
                       row[5].toText(),
                       row[6].toText(),
                       staleAt(row[6], cutoff)});
    return out;
}

void endSessionsOf(db::Connection& c, const std::string& login)
{
    c.execute("DELETE FROM sessions WHERE login = ?", {login});
}

void forgetLock(db::Connection& c, std::int64_t trackingid)
{
    c.execute("DELETE FROM recordlocks WHERE tracking_id = ?", {trackingid});
}

} // namespace vtr::schema
