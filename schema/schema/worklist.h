#pragma once

#include "db/dialect.h"
#include "db/value.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vtr::db {
class Connection;
} // namespace vtr::db

// The desk's work list: every tracking record with what is outstanding on it, filtered and
// sorted inside the database. The rules for outstanding and overdue work are written once, as
// SQL, and the same text judges one record's values for a window.
//
// Outstanding: a due date (roughs, artwork, images) with no received date; the return date
// (the later of the return and extended return dates) of a record that is not complete.
// Overdue: outstanding before today.

namespace vtr::schema::worklist {

using Day = std::chrono::year_month_day;

// "yyyy-MM-dd", the form the stored date text starts with.
std::string isoDay(Day day);

// The list's columns, in the order a table shows them.
enum class Column {
    Record,
    Reference,
    Publication,
    Designer,
    Editor,
    User,
    Source,
    Status,
    NextDue,
    DaysLate,
    Removal,
    Complete,
};
inline constexpr int kColumnCount = 12;
std::string_view heading(Column column);

// A date column of the record that the list may be filtered by, with its caption.
struct DateField
{
    std::string_view column;
    std::string_view caption;
};
std::span<const DateField> dateFields();

// Both ends count; either may be open.
struct DateRange
{
    std::string column; // one of dateFields()
    std::optional<Day> from;
    std::optional<Day> to;
};

// Today and the six days on: "due this week".
inline constexpr int kThisWeekDays = 6;

// Every criterion given must hold. Empty text and no value mean any.
struct Filter
{
    std::string text; // anywhere in the record's texts or notes, letter case and accents aside
    std::optional<std::string> publication;
    std::optional<std::string> designer;
    std::optional<std::string> editor;
    std::optional<std::string> user;
    std::optional<std::string> status;
    std::optional<std::string> source; // by name
    std::optional<DateRange> dates;
    bool overdue = false;
    std::optional<int> dueWithinDays;     // something outstanding from today to that many days on
    std::optional<int> removalWithinDays; // removal date from today to that many days on
    bool notComplete = false;
};

// The filter in words, as a heading shows it: "overdue, publication Wild Britain"; empty for
// no filter.
std::string describe(const Filter& filter);

// Ties keep record-number order, whichever way the column runs; empty values come last.
struct Sort
{
    Column column = Column::Record;
    bool descending = false;
};

struct Row
{
    std::int64_t record = 0;
    std::string reference;
    std::string publication;
    std::string designer;
    std::string editor;
    std::string user;
    std::string source;
    std::string status;
    std::string nextDue;     // stored date text of the earliest outstanding date; empty: none
    std::string nextDueKind; // "Roughs", "Artwork", "Images" or "Return"; empty: none
    // Days from the next due date to today: above 0 overdue, 0 due today, below 0 still ahead.
    std::optional<int> daysLate;
    std::string removal; // stored date text
    bool complete = false;

    bool overdue() const { return daysLate && *daysLate > 0; }
    bool dueToday() const { return daysLate && *daysLate == 0; }
};

// A row's values as the list shows them, column by column: dates dd/mm/yyyy, the next due
// date with its kind, the days late or "due today", the completion "Yes" or "No".
std::array<std::string, kColumnCount> shown(const Row& row);

// One filtered, sorted list as of one day; it reads its rows a page at a time.
class Query
{
public:
    // Throws db::Error for a date column that is not one of dateFields().
    Query(Filter filter, Sort sort, Day today);

    const Filter& filter() const { return filter_; }
    const Sort& sort() const { return sort_; }

    std::int64_t count(const db::Connection& connection) const;
    std::vector<Row> fetch(const db::Connection& connection, std::int64_t offset, int limit) const;

private:
    struct Selection;
    Selection selection(db::Engine engine) const;

    Filter filter_;
    Sort sort_;
    Day today_;
};

// Every tracking record, whatever the filter.
std::int64_t totalRecords(const db::Connection& connection);

// An overdue date of one record: the column that holds it and the days it is late by.
struct Late
{
    std::string column;
    int days = 0;
};

// One record's overdue dates, by the list's rules; `field` gives the record's value of a
// column by name.
std::vector<Late> overdueDates(const db::Connection& connection,
                               const std::function<db::Value(const std::string&)>& field,
                               Day today);

} // namespace vtr::schema::worklist
