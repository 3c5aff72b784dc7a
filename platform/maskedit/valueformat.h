#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vtr::maskedit {

// Lays out the date or number that the text holds by a date format (d dd ddd dddd, m mm
// mmm mmmm, yy yyyy) or a number format ("0" a digit always shown, "#" a digit shown when
// it counts, "," thousands separators, "." the decimal point). Dates are read day first,
// English (United Kingdom) style. Text that holds no such value is returned as it is.
// Nothing when the format is neither, so that it can be taken as a text format.
std::optional<std::u16string> applyValueFormat(std::u16string_view format,
                                               std::u16string_view text);

} // namespace vtr::maskedit
