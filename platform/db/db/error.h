#pragma once

#include <stdexcept>
#include <string>

struct sqlite3;

namespace vtr::db {

// What went wrong, in the terms a window needs to pick its message.
enum class ErrorKind {
    NotADatabase,   // another key, or not an encrypted database at all
    EmptyFile,      // nothing in the file: never given a schema
    NotVantrel,     // a database, but without this system's schema marker
    NewerSchema,    // ours, but made by programs newer than these
    Damaged,        // pages that fail their checks or a truncated file
    Busy,           // another station holds the file longer than the busy timeout
    Conflict,       // the row changed since it was fetched
    Deleted,        // the row is gone since the key set was taken
    Constraint,     // a required, length, key or check rule refused the values
    ReadOnly,       // the file is write-protected
    FolderReadOnly, // the folder cannot be written, so no journal can be made beside the file
    Moved,          // the file was moved or deleted while open
    Full,           // no space left, or a file-size limit reached
    CannotOpen,     // missing file or folder, or no permission
    NoCurrentRow,   // a field was read with no current row
    NoKey,          // the database key setting is missing
    NoCipher,       // the engine linked is not SQLCipher
    Lost,           // the connection to the server dropped; an open transaction went with it
    Unconfirmed,    // the connection dropped during a commit the server could not be asked about
    Other
};

class Error : public std::runtime_error
{
public:
    // `reason` is plain and one line; the engine's own words, if any, go in `detail`, and
    // what() gives both.
    Error(ErrorKind kind, const std::string& reason, int code = 0, int extendedCode = 0,
          const std::string& detail = {});

    ErrorKind kind() const noexcept { return kind_; }
    int code() const noexcept { return code_; }
    int extendedCode() const noexcept { return extendedCode_; }
    // One plain line for a person: no SQL, no engine text.
    const std::string& reason() const noexcept { return reason_; }
    // The engine's full words (the failed statement, the check's lines); may be empty.
    const std::string& detail() const noexcept { return detail_; }

private:
    ErrorKind kind_;
    int code_;
    int extendedCode_;
    std::string reason_;
    std::string detail_;
};

// The code of a failed call on `db`; a write refused for a disk quota or a file-size limit,
// which the engine reports as an I/O error, is the same want of space as a full disk.
int resultCode(sqlite3* db, int rc);
// As resultCode, for a statement on an open file: a journal that cannot be made in a folder
// that refuses writing is that folder's refusal.
int writeResultCode(sqlite3* db, int rc);

// A write past a file-size limit (ulimit -f) then fails as a full disk instead of ending the
// program with SIGXFSZ; each program calls it first thing.
void reportFileSizeLimitAsFull();

// Turns a failed SQLite call into an Error carrying its codes and the engine's text.
[[noreturn]] void throwSqlite(int extendedCode, const std::string& detail,
                              const std::string& context);
[[noreturn]] void throwSqlite(sqlite3* db, int rc, const std::string& context);

} // namespace vtr::db
