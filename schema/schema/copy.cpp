#include "schema/copy.h"

#include "schema/createdatabase.h"
#include "schema/tables.h"

#include <sodium.h>

#include <array>
#include <cstring>

namespace vtr::schema {

namespace {

std::vector<TableDef> everyTable()
{
    std::vector<TableDef> all(tables().begin(), tables().end());
    all.insert(all.end(), addedTables().begin(), addedTables().end());
    return all;
}

std::string columnList(const TableDef& t, std::string_view qualifier = {})
{
    std::string names;
    for (const ColumnDef& c : t.columns)
        names += (names.empty() ? "" : ", ") + std::string(qualifier) + db::quoteName(c.name);
    return names;
}

// Row order as the file keeps it (its row id, the server's row identity column): lists without
// an ORDER BY show their values in that order, so a copy keeps it.
std::string selectInRowOrder(const TableDef& t)
{
    // Named with their table: the file reads a quoted name that is no column as text.
    std::string sql =
        "SELECT " + columnList(t, db::quoteName(t.name) + ".") + " FROM " + db::quoteName(t.name);
    // A server keeps its schema marker among the settings, where a file keeps it in its
    // header: each database marks itself, so the row is neither copied nor compared.
    if (t.name == "settings")
        sql += " WHERE name <> 'schemamarker'";
    return sql + " ORDER BY rowid";
}

// Each value with its type and length, so that 1 and '1', or 'ab','c' and 'a','bc', differ.
std::string encoded(const db::Row& row)
{
    std::string out;
    for (const db::Value& value : row) {
        if (value.isNull()) {
            out += 'n';
        } else if (value.isInteger()) {
            out += 'i' + std::to_string(value.toInt());
        } else if (value.isReal()) {
            out += 'r' + std::to_string(value.toReal());
        } else {
            const std::string text = value.toText();
            out += 't' + std::to_string(text.size()) + ':' + text;
        }
        out += ';';
    }
    return out;
}

std::uint64_t rowChecksum(const db::Row& row)
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw db::Error(db::ErrorKind::Other, "The checksum library cannot start");
    const std::string bytes = encoded(row);
    std::array<unsigned char, sizeof(std::uint64_t)> digest{};
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr,
                       0);
    std::uint64_t value = 0;
    std::memcpy(&value, digest.data(), digest.size());
    return value;
}

void copyTable(const db::Connection& source, db::Connection& dest, const TableDef& t)
{
    std::string marks;
    for (std::size_t i = 0; i < t.columns.size(); ++i)
        marks += i == 0 ? "?" : ", ?";
    db::Statement insert = dest.prepare("INSERT INTO " + db::quoteName(t.name) + " (" +
                                        columnList(t) + ") VALUES (" + marks + ")");
    db::Statement rows = source.prepare(selectInRowOrder(t));
    while (rows.step()) {
        insert.bindAll(rows.row());
        insert.step();
        insert.reset();
    }
}

const ColumnDef* autoNumber(const TableDef& t)
{
    for (const ColumnDef& c : t.columns)
        if (c.autoIncrement)
            return &c;
    return nullptr;
}

// The highest number an auto-number has given, which may be above the highest key left: a
// deleted note's number is never given again, so history that names it stays unambiguous.
std::int64_t highestNumberGiven(const db::Connection& c, const TableDef& t, const ColumnDef& key)
{
    const std::int64_t highestKey =
        c.scalar("SELECT max(" + db::quoteName(key.name) + ") FROM " + db::quoteName(t.name))
            .toInt();
    const std::int64_t counted =
        c.engine() == db::Engine::Server
            ? c.scalar("SELECT pg_sequence_last_value(pg_get_serial_sequence(?, ?))",
                       {std::string(t.name), std::string(key.name)})
                  .toInt()
            : c.scalar("SELECT seq FROM sqlite_sequence WHERE name = ?", {std::string(t.name)})
                  .toInt();
    return std::max(highestKey, counted);
}

void continueNumberingAfter(db::Connection& c, const TableDef& t, const ColumnDef& key,
                            std::int64_t highest)
{
    if (c.engine() == db::Engine::Server) {
        // The copy gave the keys itself, which an identity does not count.
        if (highest > 0)
            c.scalar("SELECT setval(pg_get_serial_sequence(?, ?), ?)",
                     {std::string(t.name), std::string(key.name), highest});
        return;
    }
    c.execute("DELETE FROM sqlite_sequence WHERE name = ?", {std::string(t.name)});
    c.execute("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)",
              {std::string(t.name), highest});
}

} // namespace

std::vector<db::TableDigest> tableChecks(const db::Connection& c)
{
    std::vector<db::TableDigest> out;
    for (const TableDef& t : everyTable()) {
        db::TableDigest digest{std::string(t.name)};
        try {
            db::Statement rows = c.prepare(selectInRowOrder(t));
            while (rows.step()) {
                ++digest.rows;
                digest.sum += rowChecksum(rows.row());
            }
        } catch (const db::Error& e) {
            throw db::Error(db::ErrorKind::Damaged,
                            "The table " + digest.table +
                                " cannot be read with the columns it is defined with",
                            e.code(), e.extendedCode(), e.what());
        }
        out.push_back(std::move(digest));
    }
    return out;
}

void copyRows(const db::Connection& source, db::Connection& dest)
{
    // An older schema lacks tables this one has: the copy would not be whole.
    if (source.schemaVersion() != db::Connection::kSchemaVersion)
        throw db::Error(db::ErrorKind::Other, "The database to copy is schema version " +
                                                  std::to_string(source.schemaVersion()) +
                                                  "; upgrade it first");
    for (const TableDef& t : everyTable()) {
        copyTable(source, dest, t);
        if (const ColumnDef* key = autoNumber(t))
            continueNumberingAfter(dest, t, *key, highestNumberGiven(source, t, *key));
    }
}

void copyToFile(const db::Connection& source, const std::filesystem::path& file,
                const std::string& key)
{
    createdatabaseFile(file, key, [&source](db::Connection& c) { copyRows(source, c); });
}

void copyToServer(const db::Connection& source, db::Connection& dest)
{
    db::Transaction transaction(dest);
    createServerSchema(dest, [&source](db::Connection& c) { copyRows(source, c); });
    transaction.commit();
}

} // namespace vtr::schema
