#pragma once

#include "db/value.h"
#include "report/definition.h"

#include <QString>

namespace vtr::report {

// A stored value as the desk reads it: dates dd/mm/yyyy (stored as ISO text), money
// £#,##0.00 (stored in ten-thousandths of a pound), whatever the machine's locale.
// Null shows as empty; a value that does not fit its format shows as stored.
QString formatValue(const db::Value& value, ColumnFormat format);

} // namespace vtr::report
