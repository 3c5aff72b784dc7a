/*
 * Maps SQLite result codes to an ErrorKind and a plain one-line reason, and builds the Error that
 * carries both with the engine's own text. The usual path is throwSqlite(db, rc, context). It
 * reads the connection's extended code and passes it through resultCode, so an I/O error caused by
 * lack of space becomes SQLITE_FULL. kindOf then picks the kind and plainText gives its reason.
 * writeResultCode does the same for writes, but when the engine says CANTOPEN it asks the file's
 * folder whether it can be written.
 */
#include "db/error.h"

#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <unistd.h>

namespace vtr::db {

// what() is the reason alone when detail is empty, else "reason (detail)": reason "the database
// file is damaged" with detail "open: bad page" gives "the database file is damaged (open: bad
// page)".
Error::Error(ErrorKind kind, const std::string& reason, int code, int extendedCode,
             const std::string& detail)
    : std::runtime_error(detail.empty() ? reason : reason + " (" + detail + ")"), kind_(kind),
      code_(code), extendedCode_(extendedCode), reason_(reason), detail_(detail)
{
}

namespace {

// Newer engines name this code; ours reports a journal that cannot be made as CANTOPEN.
constexpr int kReadOnlyDirectory = SQLITE_READONLY | (6 << 8);

// The two exact extended codes are tested first because both share the primary code
// SQLITE_READONLY and would otherwise fall to ReadOnly. Every other code is judged by its low byte
// alone, so any extended BUSY variant still maps to Busy.
ErrorKind kindOf(int extended)
{
    if (extended == SQLITE_READONLY_DBMOVED)
        return ErrorKind::Moved;
    if (extended == kReadOnlyDirectory)
        return ErrorKind::FolderReadOnly;
    switch (extended & 0xff) {
    case SQLITE_NOTADB:
        return ErrorKind::NotADatabase;
    case SQLITE_CORRUPT:
        return ErrorKind::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ErrorKind::Busy;
    case SQLITE_CONSTRAINT:
        return ErrorKind::Constraint;
    case SQLITE_READONLY:
        return ErrorKind::ReadOnly;
    case SQLITE_FULL:
        return ErrorKind::Full;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return ErrorKind::CannotOpen;
    default:
        return ErrorKind::Other;
    }
}

// The default covers Other and every kind that kindOf never returns.
std::string plainText(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::NotADatabase:
        return "the file is not a database or was opened with another key";
    case ErrorKind::Damaged:
        return "the database file is damaged";
    case ErrorKind::Busy:
        return "the database is busy at another workstation; please try again";
    case ErrorKind::Constraint:
        return "the values break a rule of the database";
    case ErrorKind::ReadOnly:
        return "the database cannot be written: the file is write-protected; ask whoever looks "
               "after the shared folder to allow writing to it";
    case ErrorKind::FolderReadOnly:
        return "the database cannot be written: its folder is read-only; ask whoever looks after "
               "the shared folder for write access to it";
    case ErrorKind::Moved:
        return "the database file was moved or deleted while in use; put it back in its place "
               "and start the program again";
    case ErrorKind::Full:
        return "there is no space left for the database; free some space on its disk and try "
               "again";
    case ErrorKind::CannotOpen:
        return "the database file cannot be opened";
    default:
        return "the database refused the command";
    }
}

} // namespace

void throwSqlite(int extendedCode, const std::string& detail, const std::string& context)
{
    const ErrorKind kind = kindOf(extendedCode);
    // code_ keeps only the primary code (the low byte), while extendedCode_ keeps the whole value.
    throw Error(kind, plainText(kind), extendedCode & 0xff, extendedCode, context + ": " + detail);
}

int resultCode(sqlite3* db, int rc)
{
    // This is the operating system's errno from the connection's last failed call.
    const int error = sqlite3_system_errno(db);
    const bool space = error == ENOSPC || error == EDQUOT || error == EFBIG;
    // Only an IOERR accompanied by one of these errnos becomes plain SQLITE_FULL, dropping any
    // extended bits. Any other code, such as CANTOPEN with ENOSPC, passes through unchanged.
    return (rc & 0xff) == SQLITE_IOERR && space ? SQLITE_FULL : rc;
}

int writeResultCode(sqlite3* db, int rc)
{
    if ((rc & 0xff) != SQLITE_CANTOPEN)
        return resultCode(db, rc);
    // The engine's fallback leaves no telling errno behind: ask the folder itself.
    const char* file = sqlite3_db_filename(db, "main");
    const std::filesystem::path folder =
        std::filesystem::path(file != nullptr ? file : "").parent_path();
    // A bare file name or an empty filename has an empty parent path, so no folder is probed and
    // rc is returned as it came.
    return !folder.empty() && access(folder.c_str(), W_OK) != 0 ? kReadOnlyDirectory : rc;
}

void reportFileSizeLimitAsFull()
{
    // The default action for SIGXFSZ ends the process. With the signal ignored, the write fails
    // with EFBIG instead, which resultCode counts as lack of space.
    std::signal(SIGXFSZ, SIG_IGN);
}

void throwSqlite(sqlite3* db, int rc, const std::string& context)
{
    // Without a connection there is no extended code to read, so rc is used as given.
    const int extended = db != nullptr ? resultCode(db, sqlite3_extended_errcode(db)) : rc;
    // An extended code of 0 means the connection reports no error of its own, so the caller's rc
    // is used instead.
    throwSqlite(extended != 0 ? extended : rc,
                db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc), context);
}

} // namespace vtr::db
