#pragma once

#include "db/connection.h"

#include <chrono>
#include <string>
#include <string_view>

namespace vtr::schema {

// What a version-1 file gains when it moves to version 2, in words for the person asked.
inline constexpr const char* kVersionTwoChanges =
    "sessions that survive a crash, who holds each record lock and since when, and a history "
    "of every change";

// Whether the database keeps sessions, who holds each record lock and the history of changes:
// version 2 on.
bool keepsSessions(const db::Connection& c);

// Adds the version-2 tables and settings to a version-1 file, inside the caller's
// transaction. A file at version 2 already is left as it is.
void upgradeToVersionTwo(db::Connection& c);

// The settings rows a version-2 file is made with.
void writeVersionSettings(db::Connection& c);

// A setting's value; `fallback` when the row is missing.
std::string setting(const db::Connection& c, std::string_view name, std::string_view fallback);

// How long a session may go unseen before its marks count as left behind by a program that
// ended without logging out.
std::chrono::seconds staleAfter(const db::Connection& c);

} // namespace vtr::schema
