/*
 * Checks applyTextFormat against a table. "@" places right-align the text, "!" left-aligns it, "&"
 * adds no padding, characters beyond the places are kept, literals are inserted between the
 * places, and "<" or ">" change case only for letters that have one.
 */
#include "textformat.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    std::u16string format;
    std::u16string text;
    std::u16string expected;
};

class TextFormat : public testing::TestWithParam<Case>
{
};

TEST_P(TextFormat, LaysOutText)
{
    EXPECT_EQ(vtr::maskedit::applyTextFormat(GetParam().format, GetParam().text),
              GetParam().expected);
}

// For example, "!@@x" with "abcd" puts "ab" in the two places, adds the literal "x", then appends
// the rest, giving "abxcd".
INSTANTIATE_TEST_SUITE_P(
    Formats, TextFormat,
    testing::Values(Case{u"", u"abc", u"abc"}, Case{u"@@@@@", u"abc", u"  abc"},
                    Case{u"!@@@@@", u"abc", u"abc  "}, Case{u"&&&&&", u"abc", u"abc"},
                    Case{u"@@", u"abcd", u"abcd"}, Case{u"!@@x", u"abcd", u"abxcd"},
                    Case{u"@@@-@@@@", u"5551234", u"555-1234"}, Case{u"\\@@@", u"ab", u"@ab"},
                    Case{u"\"@&\"@", u"z", u"@&z"}, Case{u">", u"abcé", u"ABCÉ"},
                    Case{u"<@@", u"ÀB", u"àb"}, Case{u">", u"ß×1", u"ß×1"}));

} // namespace
