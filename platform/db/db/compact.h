#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vtr::db {

class Connection;

// What a table holds, told apart by content: rows are hashed one by one and the hashes added,
// so the digest does not depend on the order in which the file keeps the rows.
struct TableDigest
{
    std::string table;
    std::int64_t rows = 0;
    std::uint64_t sum = 0;

    bool operator==(const TableDigest&) const = default;
};
std::vector<TableDigest> contentDigest(const Connection& c);

// Rewrites `file` compactly in place with the engine's own VACUUM. The connection keeps the
// file's exclusive lock from before `precondition` runs until the rewritten file has been
// checked, so no other station writes in between: their writes wait, or are refused as busy,
// and none is lost. `precondition` may refuse by throwing, before anything changes. The
// compacted file must pass its page check and hold the same content as before; nothing but
// the engine's own journal and temporary file is made, and no other file is touched.
void compactDatabase(const std::filesystem::path& file, const std::string& key,
                     const std::function<void(const Connection&)>& precondition);

} // namespace vtr::db
