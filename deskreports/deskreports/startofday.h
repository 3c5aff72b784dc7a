#pragma once

#include "report/report.h"

#include <QDate>

#include <array>
#include <string>

namespace vtr::db {
class Connection;
}

namespace vtr::deskreports {

// The date columns of a tracking record that start of day examines, in order; a record
// listed for column i is marked with grouping i + 1.
inline constexpr std::array<const char*, 8> kStartOfDayColumns{
    "roughsdue",     "artworkdue",   "imagesdue",       "returndate",
    "extreturndate", "prepressdate", "publicationdate", "imageremovaldate"};

// A calendar day as stored dates compare: from its first moment up to, not including, the
// next day's.
struct DayRange
{
    std::string from;
    std::string before;
};

DayRange dayrange(QDate day);

// Fills sodrpt with the records that have a date of interest on `day` and runs the report
// `sod` on them, in one write transaction on `connection`: no other station's run can empty
// or add to the rows between the collection and the report's read. Throws db::Error or
// report::Error, with nothing changed.
report::Report startofday(db::Connection& connection, const report::Definition& sod, QDate day);

} // namespace vtr::deskreports
