#include "db/compact.h"

#include "db/connection.h"

#include <bit>

namespace vtr::db {

namespace {

// FNV-1a: stable across runs and builds, which std::hash is not.
class Hash
{
public:
    void add(std::string_view bytes)
    {
        for (const char ch : bytes)
            addByte(static_cast<unsigned char>(ch));
    }
    void add(std::uint64_t word)
    {
        for (int shift = 0; shift < 64; shift += 8)
            addByte(static_cast<unsigned char>(word >> shift));
    }
    std::uint64_t value() const { return value_; }

private:
    void addByte(unsigned char byte)
    {
        value_ ^= byte;
        value_ *= 0x100000001b3ULL;
    }

    std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

// Each value with its type and length, so that 1 and '1', or 'ab','c' and 'a','bc', differ.
std::uint64_t rowHash(const Row& row)
{
    Hash hash;
    for (const Value& value : row) {
        if (value.isNull()) {
            hash.add(std::uint64_t{0});
        } else if (value.isInteger()) {
            hash.add(std::uint64_t{1});
            hash.add(static_cast<std::uint64_t>(value.toInt()));
        } else if (value.isReal()) {
            hash.add(std::uint64_t{2});
            hash.add(std::bit_cast<std::uint64_t>(value.toReal()));
        } else {
            const std::string text = value.toText();
            hash.add(std::uint64_t{3});
            hash.add(static_cast<std::uint64_t>(text.size()));
            hash.add(text);
        }
    }
    return hash.value();
}

void requireIntact(const Connection& c, const char* which)
{
    const std::string verdict = c.scalar("PRAGMA quick_check").toText();
    if (verdict != "ok")
        throw Error(ErrorKind::Damaged, std::string(which) + " failed its page check: " + verdict);
}

} // namespace

// The engine's own counters (sqlite_sequence) count too: they number the next note.
std::vector<TableDigest> contentDigest(const Connection& c)
{
    std::vector<TableDigest> digests;
    for (const Row& table : c.query("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                    "name NOT LIKE 'sqlite_stat%' ORDER BY name")) {
        TableDigest digest{table.front().toText()};
        Statement rows = c.prepare("SELECT * FROM " + quoteName(digest.table));
        while (rows.step()) {
            ++digest.rows;
            digest.sum += rowHash(rows.row());
        }
        digests.push_back(std::move(digest));
    }
    return digests;
}

void compactDatabase(const std::filesystem::path& file, const std::string& key,
                     const std::function<void(const Connection&)>& precondition)
{
    Connection c = Connection::open(file, key);
    // Once taken, the exclusive lock stays with this connection across COMMIT and VACUUM
    // until the connection closes, so nothing can slip in between the checks and the rewrite.
    c.executeScript("PRAGMA locking_mode = EXCLUSIVE");
    std::vector<TableDigest> before;
    {
        Transaction lock(c, Transaction::Kind::Exclusive);
        precondition(c);
        requireIntact(c, "The database");
        before = contentDigest(c);
        lock.commit();
    }
    c.executeScript("VACUUM");
    requireIntact(c, "The compacted database");
    if (contentDigest(c) != before)
        throw Error(ErrorKind::Damaged, "The compacted database does not hold the rows it held");
}

} // namespace vtr::db
