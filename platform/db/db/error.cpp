#include "db/error.h"

#include <sqlite3.h>

#include <cerrno>

namespace vtr::db {

Error::Error(ErrorKind kind, const std::string& message, int code, int extendedCode)
    : std::runtime_error(message), kind_(kind), code_(code), extendedCode_(extendedCode)
{
}

namespace {

ErrorKind kindOf(int primary)
{
    switch (primary) {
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

std::string plainText(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::NotADatabase:
        return "the file is not a database or was opened with another key";
    case ErrorKind::Damaged:
        return "the database file is damaged";
    case ErrorKind::Busy:
        return "the database is busy at another workstation; please try again";
    case ErrorKind::ReadOnly:
        return "the database cannot be written";
    case ErrorKind::Full:
        return "there is no space left for the database";
    default:
        return {};
    }
}

} // namespace

void throwSqlite(int extendedCode, const std::string& detail, const std::string& context)
{
    const int primary = extendedCode & 0xff;
    const ErrorKind kind = kindOf(primary);
    const std::string text = plainText(kind);
    throw Error(kind, context + ": " + (text.empty() ? detail : text + " (" + detail + ")"),
                primary, extendedCode);
}

int resultCode(sqlite3* db, int rc)
{
    const int error = sqlite3_system_errno(db);
    const bool space = error == ENOSPC || error == EDQUOT || error == EFBIG;
    return (rc & 0xff) == SQLITE_IOERR && space ? SQLITE_FULL : rc;
}

void throwSqlite(sqlite3* db, int rc, const std::string& context)
{
    const int extended = db != nullptr ? resultCode(db, sqlite3_extended_errcode(db)) : rc;
    throwSqlite(extended != 0 ? extended : rc,
                db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc), context);
}

} // namespace vtr::db
