#pragma once

#include <stdexcept>
#include <string>

struct sqlite3;

namespace vtr::db {

// What went wrong, in the terms a window needs to pick its message.
enum class ErrorKind {
    NotADatabase, // another key, or not an encrypted database at all
    EmptyFile,    // nothing in the file: never given a schema
    NotVantrel,   // a database, but without this system's schema marker
    Damaged,      // pages that fail their checks or a truncated file
    Busy,         // another station holds the file longer than the busy timeout
    Conflict,     // the row changed since it was fetched
    Deleted,      // the row is gone since the key set was taken
    Constraint,   // a required, length, key or check rule refused the values
    ReadOnly,     // the file or its folder cannot be written
    Full,         // no space left
    CannotOpen,   // missing file or folder, or no permission
    NoCurrentRow, // a field was read with no current row
    NoKey,        // the database key setting is missing
    NoCipher,     // the engine linked is not SQLCipher
    Other
};

class Error : public std::runtime_error
{
public:
    Error(ErrorKind kind, const std::string& message, int code = 0, int extendedCode = 0);

    ErrorKind kind() const noexcept { return kind_; }
    int code() const noexcept { return code_; }
    int extendedCode() const noexcept { return extendedCode_; }

private:
    ErrorKind kind_;
    int code_;
    int extendedCode_;
};

// The code of a failed call on `db`; a write refused for a disk quota or a file-size limit,
// which the engine reports as an I/O error, is the same want of space as a full disk.
int resultCode(sqlite3* db, int rc);

// Turns a failed SQLite call into an Error carrying its codes and the engine's text.
[[noreturn]] void throwSqlite(int extendedCode, const std::string& detail,
                              const std::string& context);
[[noreturn]] void throwSqlite(sqlite3* db, int rc, const std::string& context);

} // namespace vtr::db
