/*
 * Keeps the version-2 bookkeeping in the settings table. upgradeToVersionTwo creates the added
 * tables, then writes the version and stale-session rows. setting and staleAfter read those rows
 * back, and staleAfter turns the stale-session row into a duration.
 */
#include "schema/version.h"

#include "db/error.h"
#include "schema/tables.h"

#include <charconv>

namespace vtr::schema {

namespace {

constexpr std::string_view kStaleSeconds = "stalesessionseconds";
constexpr std::string_view kDefaultStaleSeconds = "180";

} // namespace

void writeVersionSettings(db::Connection& c)
{
    c.execute("INSERT INTO settings (name, value) VALUES ('schemaversion', ?), (?, ?)",
              {std::to_string(db::Connection::kSchemaVersion), std::string(kStaleSeconds),
               std::string(kDefaultStaleSeconds)});
}

bool keepsSessions(const db::Connection& c)
{
    return c.schemaVersion() >= 2;
}

void upgradeToVersionTwo(db::Connection& c)
{
    if (keepsSessions(c))
        return;
    // The tables come first, because the settings rows written below go into a table these
    // statements create.
    for (const std::string& statement : addedStatements())
        c.executeScript(statement);
    writeVersionSettings(c);
}

std::string setting(const db::Connection& c, std::string_view name, std::string_view fallback)
{
    const db::Value value =
        c.scalar("SELECT value FROM settings WHERE name = ?", {std::string(name)});
    // A missing row reads as null, so a file without the row gets the fallback.
    return value.isNull() ? std::string(fallback) : value.toText();
}

std::chrono::seconds staleAfter(const db::Connection& c)
{
    const std::string text = setting(c, kStaleSeconds, kDefaultStaleSeconds);
    long long seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The whole text must be a positive count: "180" gives 180 seconds, while "180s", "" or "0"
    // throw.
    if (error != std::errc() || end != text.data() + text.size() || seconds <= 0)
        throw db::Error(db::ErrorKind::Other, "The setting " + std::string(kStaleSeconds) +
                                                  " is \"" + text +
                                                  "\"; it must be a number of seconds");
    return std::chrono::seconds(seconds);
}

} // namespace vtr::schema
