/*
 * Checks applyValueFormat, which reads the text as a date or a number and lays it out by a date or
 * number format. Text that does not parse as a valid value for the format comes back unchanged. A
 * format with no date or number parts gives std::nullopt, leaving the text format to handle it.
 */
#include "valueformat.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    std::u16string format;
    std::u16string text;
    std::u16string expected;
};

class ValueFormat : public testing::TestWithParam<Case>
{
};

TEST_P(ValueFormat, LaysOutTheValueTheTextHolds)
{
    EXPECT_EQ(vtr::maskedit::applyValueFormat(GetParam().format, GetParam().text),
              GetParam().expected);
}

// Days, months and years may be separated by "/" or ".", and format letters are matched in either
// case. Two-digit years map to 2000 for "00" and to 1930 for "30". An impossible date such as 29
// February 2023 or month 13, or a date with no year, is returned as written.
INSTANTIATE_TEST_SUITE_P(
    Dates, ValueFormat,
    testing::Values(Case{u"dd mmm yyyy", u"12/11/2009", u"12 Nov 2009"},
                    Case{u"d/m/yy", u"05/03/2024", u"5/3/24"},
                    Case{u"dddd d mmmm yyyy", u"29/02/2024", u"Thursday 29 February 2024"},
                    Case{u"ddd dd-mm-yyyy", u"1.1.00", u"Sat 01-01-2000"},
                    Case{u"DD MMM YYYY", u"31/12/1999", u"31 Dec 1999"},
                    Case{u"yyyy", u"1/1/30", u"1930"}, Case{u"\"day\" d", u"07/06/2025", u"day 7"},
                    // Not a date: shown as it is.
                    Case{u"dd mmm yyyy", u"__/__/____", u"__/__/____"},
                    Case{u"dd mmm yyyy", u"29/02/2023", u"29/02/2023"},
                    Case{u"dd mmm yyyy", u"12/13/2009", u"12/13/2009"},
                    Case{u"dd mmm yyyy", u"12/11", u"12/11"}));

// Rounding is half away from zero on the decimal digits, so 2.675 gives 2.68 and 9.5 gives 10. A
// result that rounds to zero loses its sign, as in -0.004 giving "0.00". Surrounding spaces and
// grouping commas in the input are accepted. "#" places drop leading and trailing zeros, while "0"
// places keep them.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ValueFormat,
    testing::Values(Case{u"#,##0.00", u"1234.5", u"1,234.50"},
                    Case{u"#,##0.00", u"1234567.891", u"1,234,567.89"},
                    Case{u"0.00", u"2.675", u"2.68"}, Case{u"0.00", u"-0.004", u"0.00"},
                    Case{u"0.00", u" -3 ", u"-3.00"}, Case{u"0", u"9.5", u"10"},
                    Case{u"#,##0", u"999999.5", u"1,000,000"}, Case{u"0.##", u"1.50", u"1.5"},
                    Case{u"0.##", u"7", u"7"}, Case{u"#.00", u"0.5", u".50"},
                    Case{u"000", u"7", u"007"}, Case{u"\\£#,##0.00", u"1,234.5", u"£1,234.50"},
                    Case{u"0 \\d\\a\\y\\s", u"3", u"3 days"},
                    // Not a number: shown as it is.
                    Case{u"#,##0.00", u"12a", u"12a"}, Case{u"0.00", u"", u""},
                    Case{u"0.00", u"1.2.3", u"1.2.3"}));

// Each entry is copied into a std::u16string before the call, and every one of these formats must
// give nullopt.
TEST(ValueFormat, LeavesTextFormatsAndPlainLiteralsToTheTextFormat)
{
    for (const std::u16string format : {u"", u">", u"@@/@@", u"!&&&", u"abc", u"\\0\\#"})
        EXPECT_EQ(vtr::maskedit::applyValueFormat(format, u"12/11/2009"), std::nullopt);
}

} // namespace
