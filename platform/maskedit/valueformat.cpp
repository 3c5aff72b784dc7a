/*
 * Formats text as a number or a date when the format calls for one. It returns nothing for a text
 * format, and for a format with neither digit placeholders nor date letters, so the caller can
 * fall back. The format is first read into characters marked literal or not. Unmarked "0" or "#"
 * choose a number, otherwise unmarked d, m or y choose a date. Numbers stay decimal digit strings
 * and are rounded on the digits; dates are read day/month/year and written run by run of the same
 * letter. Text that does not parse as the chosen kind comes back unchanged.
 */
#include "valueformat.h"

#include <algorithm>
#include <array>
#include <vector>

namespace vtr::maskedit {
namespace {

// A format character with whether it was marked as a literal by "\" or double quotes.
struct FormatChar
{
    char16_t c;
    bool literal;
};

std::vector<FormatChar> readFormat(std::u16string_view format)
{
    std::vector<FormatChar> out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A trailing backslash is kept as an unmarked character.
        if (format[i] == u'\\' && i + 1 < format.size()) {
            out.push_back({format[++i], true});
        } else if (format[i] == u'"') {
            while (++i < format.size() && format[i] != u'"')
                out.push_back({format[i], true});
        } else {
            out.push_back({format[i], false});
        }
    }
    return out;
}

char16_t lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

bool isDatePart(char16_t c)
{
    // Only ASCII is folded, so the date letters are d, m and y in either case.
    return lower(c) == u'd' || lower(c) == u'm' || lower(c) == u'y';
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool anyUnmarked(const std::vector<FormatChar>& format, bool (*matches)(char16_t))
{
    return std::any_of(format.begin(), format.end(),
                       [matches](const FormatChar& f) { return !f.literal && matches(f.c); });
}

std::u16string ascii(std::string_view text)
{
    return {text.begin(), text.end()};
}

std::u16string trimmed(std::u16string_view text)
{
    // Only spaces are trimmed.
    const auto first = text.find_first_not_of(u' ');
    if (first == std::u16string_view::npos)
        return {};
    return std::u16string(text.substr(first, text.find_last_not_of(u' ') - first + 1));
}

std::u16string padded(int number, std::size_t width)
{
    std::u16string digits = ascii(std::to_string(number));
    // Padding never truncates: padded(2024, 2) is "2024".
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), u'0');
    return digits;
}

// Dates.

struct Date
{
    int year, month, day;
};

constexpr std::array<std::string_view, 12> monthNames{
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> dayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};

int daysInMonth(int year, int month)
{
    constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // This is the Gregorian rule: 1900 is not a leap year, 2000 is.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[static_cast<std::size_t>(month - 1)];
}

int weekday(const Date& date)
{
    constexpr std::array<int, 12> offsets{0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as months of the previous year, so a leap day falls after them.
    // Example: 1 January 2024 uses year 2023, giving 2023+505-20+5+0+1 = 2514, and 2514 % 7 = 1,
    // which is "Monday" in dayNames.
    const int year = date.month < 3 ? date.year - 1 : date.year;
    return (year + year / 4 - year / 100 + year / 400 +
            offsets[static_cast<std::size_t>(date.month - 1)] + date.day) %
           7;
}

// Two-digit years up to 29 are this century's, as a reader of "01/02/03" expects.
int fullYear(int year, std::size_t digits)
{
    // "03" gives 2003 and "99" gives 1999. Three or four digits are taken as they stand, so "030"
    // is the year 30.
    constexpr int pivot = 30;
    if (digits > 2)
        return year;
    return year < pivot ? 2000 + year : 1900 + year;
}

std::optional<Date> readDate(std::u16string_view text)
{
    // Each separator starts a new field. Doubled separators such as "1//2" leave an empty field,
    // which is refused below.
    std::vector<std::u16string> fields(1);
    for (const char16_t c : trimmed(text)) {
        if (isDigit(c))
            fields.back().push_back(c);
        else if (c == u'/' || c == u'-' || c == u'.' || c == u' ')
            fields.emplace_back();
        else
            return std::nullopt;
    }
    if (fields.size() != 3)
        return std::nullopt;
    for (const std::u16string& field : fields) {
        if (field.empty() || field.size() > 4)
            return std::nullopt;
    }
    const auto number = [](const std::u16string& field) {
        int value = 0;
        for (const char16_t c : field)
            value = value * 10 + (c - u'0');
        return value;
    };
    // Fields are day, month and year in that order: "1.2.2024" is 1 February 2024.
    const Date date{fullYear(number(fields[2]), fields[2].size()), number(fields[1]),
                    number(fields[0])};
    // A day is checked against its own month and year, so 29/02/2023 is refused and 29/02/2024 is
    // accepted.
    if (date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > daysInMonth(date.year, date.month))
        return std::nullopt;
    return date;
}

std::u16string datePart(char16_t part, std::size_t count, const Date& date)
{
    const auto name = [count](std::string_view full) {
        // Exactly three letters abbreviate the name; formatDate caps runs at four, and four
        // letters give the full name.
        return ascii(count == 3 ? full.substr(0, 3) : full);
    };
    switch (lower(part)) {
    case u'd':
        return count >= 3 ? name(dayNames[static_cast<std::size_t>(weekday(date))])
                          : padded(date.day, count);
    case u'm':
        return count >= 3 ? name(monthNames[static_cast<std::size_t>(date.month - 1)])
                          : padded(date.month, count);
    default:
        // "y" and "yy" give two digits; "yyy" and "yyyy" give four.
        return count <= 2 ? padded(date.year % 100, 2) : padded(date.year, 4);
    }
}

std::u16string formatDate(const std::vector<FormatChar>& format, const Date& date)
{
    std::u16string out;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i].literal || !isDatePart(format[i].c)) {
            out.push_back(format[i++].c);
            continue;
        }
        // Runs compare letters case-folded, so "Dd" is one run. A marked literal ends a run.
        std::size_t run = 1;
        while (i + run < format.size() && !format[i + run].literal &&
               lower(format[i + run].c) == lower(format[i].c))
            ++run;
        // A run longer than four is read as four, so "ddddd" still gives the full weekday.
        out += datePart(format[i].c, std::min<std::size_t>(run, 4), date);
        i += run;
    }
    return out;
}

// Numbers, kept as their decimal digits so that rounding is exact.

struct Number
{
    bool negative = false;
    std::u16string whole;
    std::u16string fraction;
};

std::optional<Number> readNumber(std::u16string_view text)
{
    const std::u16string source = trimmed(text);
    Number number;
    std::size_t i = 0;
    // A sign is allowed only as the first character. "-.5" reads as negative, with an empty whole
    // part and fraction "5".
    if (i < source.size() && (source[i] == u'-' || source[i] == u'+'))
        number.negative = source[i++] == u'-';
    bool point = false;
    for (; i < source.size(); ++i) {
        const char16_t c = source[i];
        if (isDigit(c))
            (point ? number.fraction : number.whole).push_back(c);
        else if (c == u'.' && !point)
            point = true;
        else if (c != u',' || point)
            return std::nullopt;
    }
    if (number.whole.empty() && number.fraction.empty())
        return std::nullopt;
    return number;
}

struct NumberPattern
{
    std::u16string prefix, suffix;
    std::size_t wholeDigits = 0; // "0"s before the point: digits always shown
    bool grouped = false;
    std::size_t fractionShown = 0; // "0"s after the point
    std::size_t fractionKept = 0;  // "0"s and "#"s after the point
};

bool isNumberPart(char16_t c)
{
    return c == u'0' || c == u'#' || c == u',' || c == u'.';
}

NumberPattern readPattern(const std::vector<FormatChar>& format)
{
    NumberPattern pattern;
    bool digitsSeen = false, point = false;
    for (const FormatChar& f : format) {
        // Characters before the first number character go to the prefix; the rest, including any
        // between digits, go to the suffix. "$#,##0.00 USD" gives prefix "$", grouping, 1 whole
        // digit, 2 fraction digits shown and kept, and suffix " USD".
        if (f.literal || !isNumberPart(f.c)) {
            (digitsSeen ? pattern.suffix : pattern.prefix).push_back(f.c);
            continue;
        }
        digitsSeen = true;
        if (f.c == u'.')
            point = true;
        else if (f.c == u',')
            pattern.grouped = pattern.grouped || !point;
        else if (!point)
            pattern.wholeDigits += f.c == u'0';
        else {
            pattern.fractionShown += f.c == u'0';
            ++pattern.fractionKept;
        }
    }
    return pattern;
}

// Rounds half away from zero to `places` fraction digits.
void round(Number& number, std::size_t places)
{
    if (number.fraction.size() <= places)
        return;
    const bool up = number.fraction[places] >= u'5';
    number.fraction.resize(places);
    if (!up)
        return;
    // The leading "0" gives the carry somewhere to go. Whole "9", fraction "96", 1 place: digits
    // "099" become "100", so whole "10" and fraction "0".
    std::u16string digits = u"0" + number.whole + number.fraction;
    auto it = digits.rbegin();
    while (*it == u'9')
        *it++ = u'0';
    ++*it;
    number.fraction = digits.substr(digits.size() - places);
    number.whole = digits.substr(0, digits.size() - places);
}

std::u16string grouped(const std::u16string& whole)
{
    std::u16string out;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A comma goes before each group of three counted from the right: "1234567" becomes
        // "1,234,567".
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out.push_back(u',');
        out.push_back(whole[i]);
    }
    return out;
}

std::u16string formatNumber(const NumberPattern& pattern, Number number)
{
    round(number, pattern.fractionKept);
    number.fraction.resize(std::max(number.fraction.size(), pattern.fractionShown), u'0');
    // Zeros beyond the shown places are trimmed: "0.0#" prints 1.50 as "1.5".
    while (number.fraction.size() > pattern.fractionShown && number.fraction.back() == u'0')
        number.fraction.pop_back();
    // Leading zeros are stripped before padding to the whole-digit count, so with no "0" before
    // the point, 0.5 prints as ".5".
    number.whole.erase(0, std::min(number.whole.find_first_not_of(u'0'), number.whole.size()));
    if (number.whole.size() < pattern.wholeDigits)
        number.whole.insert(0, pattern.wholeDigits - number.whole.size(), u'0');
    // A value that rounds to zero loses its sign: -0.001 under "0.00" prints "0.00".
    const bool zero =
        (number.whole + number.fraction).find_first_not_of(u'0') == std::u16string::npos;

    // The minus sign goes before the prefix: "-$1.00".
    std::u16string out = number.negative && !zero ? u"-" : u"";
    out += pattern.prefix;
    out += pattern.grouped ? grouped(number.whole) : number.whole;
    if (!number.fraction.empty())
        out += u"." + number.fraction;
    return out + pattern.suffix;
}

bool isTextFormatChar(char16_t c)
{
    return c == u'@' || c == u'&' || c == u'!' || c == u'<' || c == u'>';
}

bool isDigitPlaceholder(char16_t c)
{
    return c == u'0' || c == u'#';
}

} // namespace

std::optional<std::u16string> applyValueFormat(std::u16string_view format, std::u16string_view text)
{
    const std::vector<FormatChar> read = readFormat(format);
    // An unmarked text-format character means a text format, which the caller applies instead.
    if (anyUnmarked(read, isTextFormatChar))
        return std::nullopt;
    // Digit placeholders are checked before date letters, so a format with both is a number
    // format.
    if (anyUnmarked(read, isDigitPlaceholder)) {
        const std::optional<Number> number = readNumber(text);
        return number ? formatNumber(readPattern(read), *number) : std::u16string(text);
    }
    if (anyUnmarked(read, isDatePart)) {
        const std::optional<Date> date = readDate(text);
        return date ? formatDate(read, *date) : std::u16string(text);
    }
    return std::nullopt;
}

} // namespace vtr::maskedit
