#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vtr::db {

// Where the database is, as line 1 of the ini names it: a file path, or a server's
// `postgresql://` (or `postgres://`) connection URI.
class Location
{
public:
    // Refuses a URI that carries a password: the server's passwords live in libpq's own
    // places, never in the ini.
    static Location parse(std::string_view line);

    Location() = default;
    Location(std::filesystem::path file);

    bool isServer() const { return !uri_.empty(); }
    const std::filesystem::path& file() const { return file_; }
    // The URI as given; empty for a file.
    const std::string& uri() const { return uri_; }
    // What a message names: the file's path, or "database NAME on server HOST".
    std::string describe() const;

    bool operator==(const Location&) const = default;

private:
    std::filesystem::path file_;
    std::string uri_;
    std::string database_;
    std::string host_;
};

} // namespace vtr::db
