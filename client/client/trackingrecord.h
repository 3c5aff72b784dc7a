#pragma once

#include "common/platform.h"

#include "db/connection.h"
#include "schema/sessions.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>

// What the tracking window does to the database, apart from its widgets: the log-in check,
// the record lock, record numbers and the write-back of the unbound fields on Save.

namespace vtr::db {
class Recordset;
} // namespace vtr::db

namespace vtr::client {

enum class LoginCheck { Passed, NotLoggedIn, Deactivated, OtherWorkstation };

// Reads the user's own account row afresh. An account that no longer exists counts as not
// logged in; a status other than 0, 1 and 2 passes.
LoginCheck checklogin(db::Recordset& account, const QString& computername);
// The "Login Error" box of a refusal.
common::Message loginrefusal(LoginCheck check);

// The holder of the row's lock as the rows last fetched it; nothing when it is free.
std::optional<QString> lockholder(const db::Recordset& rows);
// "Record Locked": the record is being edited by `holder`.
common::Message lockedmessage(const QString& holder);

struct LockOutcome
{
    enum Kind {
        Locked,  // the current row is now locked by the user and fetched afresh
        HeldBy,  // another station took the lock first: `holder` as read now
        Changed, // another station changed the row since it was shown; it is fetched afresh
        Deleted, // another station deleted the row
    };
    Kind kind;
    QString holder;
};

// "Record Locked", Yes/No: the record is held by `holder` in a session that stopped answering;
// release it?
common::Message stalelockquestion(const QString& holder, const schema::Holder& session);

// Locks the current row for `user` with one optimistic update, so of two stations that both
// saw the record free exactly one gets it. On any refusal nothing is pending in the rows.
// With `session`, the lock's row naming it is written in the same transaction.
LockOutcome lockrecord(db::Connection& connection, db::Recordset& rows, const QString& user,
                       std::optional<std::int64_t> session);

// Releases the lock that `user` holds on the record after a cancelled edit, and marks the
// notes when `hasnotes`. A lock no longer held by the user (released by the administrator,
// taken by someone else, the record deleted) is left alone: false then. With `session`, the
// lock's row goes too if it names that session.
bool unlockrecord(db::Connection& connection, std::int64_t trackingid, const QString& user,
                  bool hasnotes, std::optional<std::int64_t> session);

// Raises the counter of record numbers and returns its new value. Run inside the write
// transaction that inserts the record, so the number and the record are stored together.
std::int64_t nextrecordid(db::Connection& connection);
// The number of the source called `name` (letter case aside); nothing when there is none.
std::optional<std::int64_t> sourceidof(const db::Connection& connection, const QString& name);

// The names of sources by number, read through one statement prepared once: the tracking
// window reads one on every move. It must not outlive the connection.
class SourceNames
{
public:
    explicit SourceNames(const db::Connection& connection);

    // The name of the source numbered `sourceid`; empty when there is none.
    QString nameof(const db::Value& sourceid);

private:
    db::Statement statement_;
};

// What the window's unbound controls show when Save writes them.
struct Entry
{
    std::array<QString, 11> lists; // the texts the lists show, blank entry included
    std::array<QString, 22> dates; // the texts the date boxes show, empty pattern included
    QString source;
    bool complete = false;
    bool viewnotes = false; // "View Notes" is enabled
};

// The source shown no longer names a source (deleted or renamed after it was picked).
class SourceMissing : public std::runtime_error
{
public:
    explicit SourceMissing(const QString& name);
    QString name() const { return name_; }

private:
    QString name_;
};

// Writes `entry` and the bookkeeping columns into the rows' pending record: a new record's
// number (`editing` false), the lists, the source's number, Complete, the released lock, the
// dates (an emptied box clears its date; an unchanged one keeps what is stored) and hasnotes.
// Throws SourceMissing, or db::Error. Run inside the write transaction of the update.
void writefields(db::Recordset& rows, db::Connection& connection, const Entry& entry, bool editing);

// The date boxes and number boxes accept what they show: an empty box, or a date that exists
// and an amount or count.
bool isdateentry(const QString& shown);
bool isamountentry(const QString& text);
bool iscountentry(const QString& text);

} // namespace vtr::client
