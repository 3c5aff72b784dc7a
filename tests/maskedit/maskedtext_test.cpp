/*
 * Checks MaskedText, which holds text that must fit an input mask and reports it three ways:
 * text() with the mask's literals and prompts, clipText() with only what was entered, and
 * formattedText() laid out by a separate format. Each test builds a box, usually through the box
 * helper, then drives setMask, setText, the selection calls or the length limits and compares what
 * comes back. The refusal tests also check that a setter returning false leaves the earlier text
 * in place. Several tests depend on call order, because setMask empties the box and the later
 * calls then work on that empty mask.
 */
#include "maskedtext.h"

#include <gtest/gtest.h>

using vtr::maskedit::MaskedText;

namespace {

// Builds a box with the given mask and prompt-include setting. A refused mask is recorded as a
// failure, but the test still goes on with the returned object.
MaskedText box(std::u16string_view mask, bool promptInclude = true)
{
    MaskedText text;
    EXPECT_TRUE(text.setMask(mask));
    text.setPromptInclude(promptInclude);
    return text;
}

// One table row: entered goes to setText, and text and clipText are what text() and clipText()
// must then return.
struct Entry
{
    std::u16string mask;
    bool promptInclude;
    std::u16string entered;
    std::u16string text;
    std::u16string clipText;
};

class Entering : public testing::TestWithParam<Entry>
{
};

TEST_P(Entering, ReadsBackThroughTheMask)
{
    const Entry& e = GetParam();
    MaskedText text = box(e.mask, e.promptInclude);
    ASSERT_TRUE(text.setText(e.entered));
    EXPECT_EQ(text.text(), e.text);
    EXPECT_EQ(text.clipText(), e.clipText);
}

// The rows show how input is placed. For "##/##/####", "25122024" fills the eight digit places in
// order and the slashes are added, giving "25/12/2024", while clipText keeps only the eight
// digits. With promptInclude set, an empty place shows "_", as in "1 -b_". A backslash makes the
// next mask character a literal, so "\\##" given "5" reads "#5".
INSTANTIATE_TEST_SUITE_P(
    Masks, Entering,
    testing::Values(
        Entry{u"##/##/####", false, u"", u"  /  /    ", u""},
        Entry{u"##/##/####", true, u"", u"__/__/____", u""},
        Entry{u"##/##/####", false, u"  /  /    ", u"  /  /    ", u""},
        Entry{u"##/##/####", true, u"25/12/2024", u"25/12/2024", u"25122024"},
        Entry{u"##/##/####", true, u"25122024", u"25/12/2024", u"25122024"},
        Entry{u"##/##/####", false, u"2512", u"25/12/    ", u"2512"},
        Entry{u"(###) ###-####", true, u"5551234567", u"(555) 123-4567", u"5551234567"},
        Entry{u"99-aa", true, u"1 -b", u"1 -b_", u"1 b"},
        // A blank in an optional place stays a blank; in a required place it is empty.
        Entry{u"99/99/9999", true, u"1 /1 /2024", u"1 /1 /2024", u"1 1 2024"},
        Entry{u"##9", true, u" 1 ", u"_1 ", u"1 "}, Entry{u"a?", false, u"  ", u"  ", u" "},
        Entry{u"\\##", true, u"5", u"#5", u"5"}, Entry{u"\\##", true, u"#5", u"#5", u"5"},
        Entry{u"???", true, u"Zoë", u"Zoë", u"Zoë"}, Entry{u"&C&", true, u"a b", u"a b", u"a b"},
        Entry{u"xy\\", true, u"", u"xy\\", u""},
        // "<" and ">" set the case of the letters after them and take no position.
        Entry{u">???", true, u"abc", u"ABC", u"ABC"}, Entry{u">?<??", true, u"zOË", u"Zoë", u"Zoë"},
        Entry{u">&&-<AA", true, u"a1-B2", u"A1-b2", u"A1b2"},
        Entry{u"\\<\\>?", true, u"<>q", u"<>q", u"q"}));

// Each row first sets valid text so there is a known state, then checks that the bad text is
// refused and that the state is unchanged. The bad texts have letters where digits are required,
// "1/1/2024" putting a slash where a digit place is, and one digit too many.
TEST(MaskedText, RefusesTextThatDoesNotFitAndKeepsTheOld)
{
    struct Refusal
    {
        std::u16string mask, valid, invalid;
    };
    for (const Refusal& r :
         {Refusal{u"##/##/####", u"01", u"ab/cd/efgh"}, Refusal{u"##/##/####", u"01", u"1/1/2024"},
          Refusal{u"##/##/####", u"01", u"25/12/20245"}, Refusal{u"???", u"x", u"ab1"},
          Refusal{u"AA", u"1", u"a-"}, Refusal{u"&&", u"-", u"a\t"}}) {
        MaskedText text = box(r.mask);
        ASSERT_TRUE(text.setText(r.valid));
        const std::u16string before = text.text();
        // Narrows each UTF-16 code unit to a char for the failure message, which reads correctly
        // for these ASCII rows.
        EXPECT_FALSE(text.setText(r.invalid)) << std::string(r.invalid.begin(), r.invalid.end());
        EXPECT_EQ(text.text(), before);
    }
}

// '*' replaces the default prompt in empty places. A newline is refused as a prompt and the old
// prompt stays. Until setAllowPrompt(true), a '*' typed by the user counts as an empty place, so
// clipText drops it.
TEST(MaskedText, PromptCharacterShowsInEmptyPositionsAndCountsAsInputOnlyWhenAllowed)
{
    MaskedText text = box(u"&&");
    ASSERT_TRUE(text.setPromptChar(u'*'));
    EXPECT_EQ(text.text(), u"**");
    EXPECT_FALSE(text.setPromptChar(u'\n'));
    EXPECT_EQ(text.promptChar(), u'*');

    ASSERT_TRUE(text.setText(u"*a"));
    EXPECT_EQ(text.clipText(), u"a");
    text.setAllowPrompt(true);
    ASSERT_TRUE(text.setText(u"*a"));
    EXPECT_EQ(text.clipText(), u"*a");
}

// A mask sets maxLength to its number of places, 10 here, and setMaxLength only accepts that same
// value. Clearing the mask keeps the limit of 10 for plain text. Shrinking the limit to 4 cuts the
// text to "0123". A limit of 0 or above longestText is refused and the old limit stays.
TEST(MaskedText, MaskFixesMaxLengthAndPlainTextIsBoundedByIt)
{
    MaskedText text = box(u"##/##/####");
    EXPECT_EQ(text.maxLength(), 10);
    EXPECT_TRUE(text.setMaxLength(10));
    EXPECT_FALSE(text.setMaxLength(5));

    ASSERT_TRUE(text.setMask(u""));
    EXPECT_EQ(text.maxLength(), 10);
    EXPECT_TRUE(text.setText(u"0123456789"));
    EXPECT_FALSE(text.setText(u"0123456789A"));
    EXPECT_TRUE(text.setMaxLength(4));
    EXPECT_EQ(text.text(), u"0123");
    EXPECT_FALSE(text.setMaxLength(0));
    EXPECT_FALSE(text.setMaxLength(MaskedText::longestText + 1));
    EXPECT_EQ(text.maxLength(), 4);
}

// The case marks '>' and '<' take no place, so ">##<##" has 4 places. A mask of longestText places
// with a leading '>' therefore still fits.
TEST(MaskedText, CaseMarksDoNotCountTowardsTheLength)
{
    MaskedText text = box(u">##<##");
    EXPECT_EQ(text.maxLength(), 4);
    EXPECT_EQ(text.text(), u"____");
    EXPECT_TRUE(text.setMask(u">" + std::u16string(MaskedText::longestText, u'#')));
}

TEST(MaskedText, RefusesAMaskLongerThanTheBox)
{
    MaskedText text = box(u"##");
    EXPECT_TRUE(text.setMask(std::u16string(MaskedText::longestText, u'#')));
    EXPECT_FALSE(text.setMask(std::u16string(MaskedText::longestText + 1, u'#')));
    EXPECT_EQ(text.maxLength(), MaskedText::longestText);
}

TEST(MaskedText, ChangingTheMaskEmptiesTheBox)
{
    MaskedText text = box(u"###");
    ASSERT_TRUE(text.setText(u"123"));
    ASSERT_TRUE(text.setMask(u"##"));
    EXPECT_EQ(text.text(), u"__");
}

// Replacing a selection leaves the caret after the inserted text: start 1 plus 3 characters gives
// 4, with length 0. Out-of-range values are clamped, so a start of 99 becomes the text length 5
// and a length of 99 from there becomes 0. Negative values are refused. With maxLength 6,
// inserting "ab" at the end of "hippo" would make 7 characters, so it is refused.
TEST(MaskedText, SelectionOfPlainText)
{
    MaskedText text;
    ASSERT_TRUE(text.setText(u"hello"));
    ASSERT_TRUE(text.setSelStart(1));
    ASSERT_TRUE(text.setSelLength(3));
    EXPECT_EQ(text.selText(), u"ell");
    ASSERT_TRUE(text.setSelText(u"ipp"));
    EXPECT_EQ(text.text(), u"hippo");
    EXPECT_EQ(text.selStart(), 4);
    EXPECT_EQ(text.selLength(), 0);

    EXPECT_TRUE(text.setSelStart(99));
    EXPECT_EQ(text.selStart(), 5);
    EXPECT_TRUE(text.setSelLength(99));
    EXPECT_EQ(text.selLength(), 0);
    EXPECT_FALSE(text.setSelStart(-1));
    EXPECT_FALSE(text.setSelLength(-1));

    ASSERT_TRUE(text.setMaxLength(6));
    EXPECT_FALSE(text.setSelText(u"ab"));
    EXPECT_EQ(text.text(), u"hippo");
}

// Selection positions count mask places and literals alike. Clearing "12/2" blanks the four places
// but keeps the slash. Typing "011" then fills places 3, 4 and 6, skipping the literal, and leaves
// the caret at 7. A letter, or more digits than the selection can take, is refused and the text is
// kept.
TEST(MaskedText, SelectionOfMaskedTextGoesThroughTheMask)
{
    MaskedText text = box(u"##/##/####", false);
    ASSERT_TRUE(text.setText(u"25/12/2024"));
    ASSERT_TRUE(text.setSelStart(3));
    ASSERT_TRUE(text.setSelLength(4));
    EXPECT_EQ(text.selText(), u"12/2");
    ASSERT_TRUE(text.setSelText(u""));
    EXPECT_EQ(text.text(), u"25/  / 024");
    EXPECT_EQ(text.selText(), u"");

    ASSERT_TRUE(text.setSelLength(4));
    EXPECT_EQ(text.selText(), u"__/_");
    ASSERT_TRUE(text.setSelText(u"011"));
    EXPECT_EQ(text.text(), u"25/01/1024");
    EXPECT_EQ(text.selStart(), 7);

    ASSERT_TRUE(text.setSelStart(0));
    ASSERT_TRUE(text.setSelLength(2));
    EXPECT_FALSE(text.setSelText(u"x"));
    EXPECT_FALSE(text.setSelText(u"99999999999"));
    EXPECT_EQ(text.text(), u"25/01/1024");
}

// formattedText applies the format to the text without changing text() itself. With "AAA", "ab"
// and no prompts it reads "ab ", and the format ">" upper-cases it. A date format reads the masked
// digits as day, month and year.
TEST(MaskedText, FormattedTextAppliesTheFormatToTheText)
{
    MaskedText text = box(u"AAA", false);
    ASSERT_TRUE(text.setText(u"ab"));
    EXPECT_EQ(text.formattedText(), u"ab ");
    text.setFormat(u">");
    EXPECT_EQ(text.formattedText(), u"AB ");

    ASSERT_TRUE(text.setMask(u"##/##/####"));
    ASSERT_TRUE(text.setText(u"12112009"));
    text.setFormat(u"dd mmm yyyy");
    EXPECT_EQ(text.formattedText(), u"12 Nov 2009");
    EXPECT_EQ(text.text(), u"12/11/2009");
}

} // namespace
