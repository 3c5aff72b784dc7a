#pragma once

#include "db/connection.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Who holds each account mark and record lock, and whether that program is still alive: each
// logged-in client keeps a row in `sessions` whose "last seen" it writes while it runs, and each
// record lock it takes names that row in `recordlocks`. Only version-2 files have these tables;
// callers check the version once per connection.

namespace vtr::schema {

struct NewSession
{
    std::string login;
    std::string workstation;
    std::int64_t pid = 0;
    std::string program;
};

// Writes the session row, inside the caller's transaction (the one that takes the account's
// mark), and returns its number.
std::int64_t beginSession(db::Connection& c, const NewSession& session);
// One small write of "last seen"; false when the row is gone (taken over or released).
bool touchSession(db::Connection& c, std::int64_t session);
// Deletes the session row; false when it was gone already.
bool endSession(db::Connection& c, std::int64_t session);

// A session not seen since the cutoff (exactly at it included) is stale: its program ended
// without logging out, or stopped answering.
std::string
staleCutoff(const db::Connection& c,
            std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The session behind a mark, as its rows say now. `since` is when the session started (an
// account) or took the lock (a record). A record lock whose session row is gone has no
// workstation or last seen and is stale: no running program answers for it.
struct Holder
{
    std::int64_t session = 0;
    std::string workstation;
    std::string since;
    std::string lastseen;
    bool stale = false;
};
// Nothing when the account has no session row: a version-1 program, or a program that logged
// in before the file had sessions, may be running without one.
std::optional<Holder> accountHolder(const db::Connection& c, const std::string& login,
                                    const std::string& cutoff);
// Nothing when the lock was taken without a row in `recordlocks`.
std::optional<Holder> recordHolder(const db::Connection& c, std::int64_t trackingid,
                                   const std::string& cutoff);

// The lock's row, in the write that takes or releases the record's lock. A row naming another
// session belongs to whoever took the lock since, and stays.
void lockTaken(db::Connection& c, std::int64_t trackingid, std::int64_t session);
void lockReleased(db::Connection& c, std::int64_t trackingid, std::int64_t session);

// Inside the caller's transaction: releases the record locks that `session` of `login` took
// (only records still held under that login) and deletes the session row, provided the session
// is still stale at `cutoff`. The released record numbers in order; nothing when the session
// came back or is gone.
std::optional<std::vector<std::int64_t>> takeOverSession(db::Connection& c, std::int64_t session,
                                                         const std::string& login,
                                                         const std::string& cutoff);

// Releases the lock on one record if it is still held by `holder` under `session` and that
// session is still stale at `cutoff`, in one transaction. False when any of that changed.
bool releaseStaleLock(db::Connection& c, std::int64_t trackingid, const std::string& holder,
                      std::int64_t session, const std::string& cutoff);

struct Session
{
    std::int64_t id = 0;
    NewSession who;
    std::string started;
    std::string lastseen;
    bool stale = false;
};
std::vector<Session> sessions(const db::Connection& c, const std::string& cutoff);

// The administrator released an account's mark or a record's lock: the rows that told who
// held it go with it.
void endSessionsOf(db::Connection& c, const std::string& login);
void forgetLock(db::Connection& c, std::int64_t trackingid);

} // namespace vtr::schema
