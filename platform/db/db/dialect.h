#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vtr::db {

class Connection;

// The two engines one connection may run on: the encrypted file, or a database server.
enum class Engine { File, Server };

// SQL text for what the two engines spell differently. Statements are otherwise written once,
// in SQL both run alike; these fragments hold the few places where no common form exists.

// Whole days from the day of `from` to the day of `to`, either a date or a date and time.
std::string daysBetween(Engine engine, std::string_view from, std::string_view to);

// The earliest of the values, ignoring nulls; null only when every one is null.
std::string earliestOf(Engine engine, std::span<const std::string> values);

// Text with letter case and accents folded, in a form LIKE takes on both engines: the server
// refuses LIKE on text that keeps its column's case-blind collation.
std::string folded(Engine engine, std::string_view text);

// Ends a SELECT whose rows stay locked against other writers until the transaction ends. The
// file needs none: its writers already hold the whole file from their first statement.
std::string_view lockingRows(Engine engine);

// Makes every other transaction that writes to `table` wait until the caller's transaction ends.
// The file needs nothing: its writers already hold the whole file from their first statement.
void takeTurnsWith(Connection& connection, std::string_view table);

// Text that changes whenever a write may have been committed since it was last read, by this
// connection or any other: a count read at an unchanged mark is still the count.
std::string changeMark(const Connection& connection);

} // namespace vtr::db
