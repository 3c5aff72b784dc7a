#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Money is stored as a whole number of ten-thousandths of a pound. Windows, reports and tools
// all show it from here, so an amount reads the same wherever it is printed.

namespace vtr::values {

// Whole pence, a half rounded away from zero: 10050 is 101, -50 is -1.
std::int64_t pence(std::int64_t tenThousandths);

// £#,##0.00 in the UK form whatever the machine's locale, a minus sign before the pound sign.
QString showmoney(std::int64_t tenThousandths);

// An amount as typed or shown (1234.5, 1,234.50, £1,234.50, -£3) in ten-thousandths; nothing
// when the text is no amount that the stored form holds.
std::optional<std::int64_t> takemoney(const QString& text);

} // namespace vtr::values
