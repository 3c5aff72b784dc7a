#include "db/location.h"

#include "db/error.h"

#include <array>

namespace vtr::db {

namespace {

constexpr std::array kSchemes{std::string_view("postgresql://"), std::string_view("postgres://")};

int hexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "%" without two hex digits after it, such as "%zz", is kept literally.
        if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
            hexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The value of `key` in a URI's query, decoded; empty when it is not there.
std::string queryValue(std::string_view query, std::string_view key)
{
    // The query is split into pairs at each "&". The first pair whose decoded key matches wins,
    // and a pair without "=" is skipped. For example, "host=a&dbname=b%20c" with key "dbname"
    // gives "b c".
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos && percentDecoded(pair.substr(0, equals)) == key)
            return percentDecoded(pair.substr(equals + 1));
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    }
    return {};
}

bool hasQueryKey(std::string_view query, std::string_view key)
{
    // A key given with an empty value counts as absent.
    return !queryValue(query, key).empty();
}

} // namespace

Location::Location(std::filesystem::path file) : file_(std::move(file)) {}

Location Location::parse(std::string_view line)
{
    std::string_view rest;
    for (const std::string_view scheme : kSchemes)
        if (line.starts_with(scheme))
            rest = line.substr(scheme.size());
    // A null data pointer means no scheme matched. A URI with nothing after its scheme gives a
    // non-null empty view and is still parsed as a server.
    if (rest.data() == nullptr)
        return Location(std::filesystem::path(line));

    const std::size_t mark = rest.find('?');
    const std::string_view query =
        mark == std::string_view::npos ? std::string_view() : rest.substr(mark + 1);
    const std::string_view beforeQuery = rest.substr(0, mark);
    const std::size_t slash = beforeQuery.find('/');
    std::string_view authority = beforeQuery.substr(0, slash);
    const std::string_view path =
        slash == std::string_view::npos ? std::string_view() : beforeQuery.substr(slash + 1);

    // The last "@" is used, so everything before it is the user part.
    const std::size_t at = authority.rfind('@');
    const std::string_view user =
        at == std::string_view::npos ? std::string_view() : authority.substr(0, at);
    // A colon in the user part separates a password.
    if (user.find(':') != std::string_view::npos || hasQueryKey(query, "password"))
        throw Error(ErrorKind::CannotOpen,
                    "The database server's address names a password; keep passwords in the "
                    "password file or the environment, never in the settings file");
    if (at != std::string_view::npos)
        authority = authority.substr(at + 1);

    Location location;
    location.uri_ = std::string(line);
    // A database name in the path takes precedence over a dbname key in the query.
    location.database_ = !path.empty() ? percentDecoded(path) : queryValue(query, "dbname");
    // A bracketed IPv6 address keeps its colons; a port follows the last one outside it.
    const std::size_t bracket = authority.rfind(']');
    const std::size_t colon = authority.rfind(':');
    // "[::1]:5432" has its last colon after the bracket, so it has a port and the host is "[::1]".
    // In "[::1]" the last colon lies inside the bracket, so the host is kept whole. "db:5432"
    // gives host "db".
    const bool port =
        colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket);
    location.host_ = percentDecoded(port ? authority.substr(0, colon) : authority);
    if (location.host_.empty())
        location.host_ = queryValue(query, "host");
    if (location.host_.empty())
        location.host_ = "localhost";
    return location;
}

std::string Location::describe() const
{
    if (!isServer())
        return file_.string();
    // A server is described only by its database and host, so no user or query text appears in
    // messages.
    return "database " + database_ + " on server " + host_;
}

} // namespace vtr::db
