/*
 * Converts one stored column value to integer, real or text on demand. When there is nothing to
 * convert, the result is 0, 0.0 or the empty text.
 */
#include "db/value.h"

#include <charconv>
#include <cstdlib>

namespace vtr::db {

std::int64_t Value::toInt() const
{
    if (const auto* i = std::get_if<std::int64_t>(&data_))
        return *i;
    if (const auto* d = std::get_if<double>(&data_))
        return static_cast<std::int64_t>(*d);
    if (const auto* s = std::get_if<std::string>(&data_)) {
        std::int64_t out = 0;
        // from_chars leaves out at 0 when the text does not start with a digit or minus sign, so
        // "abc", " 7" and "+5" read as 0; it stops at the first non-digit, so "12ab" reads as 12.
        std::from_chars(s->data(), s->data() + s->size(), out);
        return out;
    }
    return 0;
}

double Value::toReal() const
{
    if (const auto* d = std::get_if<double>(&data_))
        return *d;
    if (const auto* i = std::get_if<std::int64_t>(&data_))
        return static_cast<double>(*i);
    if (const auto* s = std::get_if<std::string>(&data_))
        return std::strtod(s->c_str(), nullptr);
    return 0.0;
}

std::string Value::toText() const
{
    if (const auto* s = std::get_if<std::string>(&data_))
        return *s;
    if (const auto* i = std::get_if<std::int64_t>(&data_))
        return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&data_)) {
        char buf[32];
        // With no format given, to_chars writes the shortest text that reads back as the same
        // double, so 0.1 gives "0.1", not a long expansion.
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *d);
        return ec == std::errc{} ? std::string(buf, end) : std::string{};
    }
    return {};
}

} // namespace vtr::db
