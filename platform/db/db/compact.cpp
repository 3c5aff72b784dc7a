#include "db/compact.h"

#include "db/connection.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace vtr::db {

namespace {

void exportInto(const Connection& source, const std::filesystem::path& copy, const std::string& key)
{
    // The copy is made by this connection alone, so it may create the file.
    Connection::create(copy, key).close();
    source.execute("ATTACH DATABASE ? AS compacted KEY ?", {copy.string(), key});
    try {
        source.executeScript("PRAGMA compacted.cipher_page_size = " +
                             std::to_string(Connection::kPageSize));
        source.scalar("SELECT sqlcipher_export('compacted')");
        // The export leaves user_version behind.
        source.executeScript("PRAGMA compacted.user_version = " +
                             std::to_string(Connection::kSchemaMarker));
    } catch (...) {
        source.executeScript("DETACH DATABASE compacted");
        throw;
    }
    source.executeScript("DETACH DATABASE compacted");
}

std::vector<std::pair<std::string, std::int64_t>> rowCounts(const Connection& c)
{
    std::vector<std::pair<std::string, std::int64_t>> counts;
    for (const Row& row : c.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                                  "NOT LIKE 'sqlite%' ORDER BY name")) {
        const std::string table = row.front().toText();
        counts.emplace_back(table, c.scalar("SELECT count(*) FROM " + quoteName(table)).toInt());
    }
    return counts;
}

void verifyCopy(const Connection& source, const Connection& copy)
{
    if (copy.scalar("PRAGMA quick_check").toText() != "ok")
        throw Error(ErrorKind::Damaged, "The compacted copy failed its check");
    if (rowCounts(copy) != rowCounts(source))
        throw Error(ErrorKind::Other, "The compacted copy does not hold every row");
}

void writeBack(const Connection& copy, const Connection& target)
{
    sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", copy.handle(), "main");
    if (backup == nullptr)
        throwSqlite(target.handle(), sqlite3_errcode(target.handle()), "Cannot replace the file");
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(Connection::kBusyTimeoutMs);
    int rc = SQLITE_OK;
    do {
        rc = sqlite3_backup_step(backup, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) &&
             std::chrono::steady_clock::now() < deadline);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throwSqlite(rc, sqlite3_errstr(rc), "Cannot replace the file with its compacted copy");
}

} // namespace

void compactDatabase(const std::filesystem::path& file, const std::filesystem::path& copy,
                     const std::string& key)
{
    std::error_code ignored;
    std::filesystem::remove(copy, ignored);
    {
        const Connection source = Connection::open(file, key);
        exportInto(source, copy, key);
        const Connection compacted = Connection::open(copy, key, OpenMode::ReadOnly);
        verifyCopy(source, compacted);
        writeBack(compacted, source);
    }
    std::filesystem::remove(copy);
}

} // namespace vtr::db
