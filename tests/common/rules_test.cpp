/*
 * Table-driven tests for the character validators and the record-bar button mask. Each RuleCase
 * states what validname, validalnum and validphone should return for one text; the empty string
 * passes all three. Each MaskCase maps a recordset position and record count, including the BOF
 * and EOF markers from db::Recordset, to the expected mask string.
 */
#include "common/fieldmodes.h"
#include "common/recordbar.h"

#include "db/recordset.h"

#include <gtest/gtest.h>

using namespace vtr::common;

namespace {

struct RuleCase
{
    const char16_t* text;
    bool name;
    bool alnum;
    bool phone;
};

class CharacterRules : public testing::TestWithParam<RuleCase>
{
};

TEST_P(CharacterRules, AcceptOnlyTheirCharacters)
{
    const RuleCase& c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(validname(text), c.name) << text.toStdString();
    EXPECT_EQ(validalnum(text), c.alnum) << text.toStdString();
    EXPECT_EQ(validphone(text), c.phone) << text.toStdString();
}

// According to these rows, name text accepts letters, digits, spaces, hyphens and parentheses;
// alnum accepts only ASCII letters and digits; phone accepts digits, spaces and parentheses. An
// apostrophe, plus sign, full stop, tab or accented letter fails all three.
INSTANTIATE_TEST_SUITE_P(Texts, CharacterRules,
                         testing::Values(RuleCase{u"", true, true, true},
                                         RuleCase{u"Smith-Jones (UK)", true, false, false},
                                         RuleCase{u"O'Brien", false, false, false},
                                         RuleCase{u"ABC123xyz", true, true, false},
                                         RuleCase{u"(01632) 960123", true, false, true},
                                         RuleCase{u"+44 1632 960123", false, false, false},
                                         RuleCase{u"Zo\u00eb", false, false,
                                                  false}, // accented letter
                                         RuleCase{u"Ann.Lee", false, false, false},
                                         RuleCase{u"tab\there", false, false, false}));

struct MaskCase
{
    int position;
    int count;
    const char* mask;
};

class RecordBarMask : public testing::TestWithParam<MaskCase>
{
};

TEST_P(RecordBarMask, FollowsPositionAndCount)
{
    const MaskCase& c = GetParam();
    EXPECT_EQ(recordbarmask(c.position, c.count).toStdString(), c.mask)
        << "position " << c.position << " of " << c.count;
}

// The mask depends on where the position sits. Position 1 gives "1000011111" whether there are 5
// records or 2. A middle position (3 of 5) gives "1001111111". The last position (5 of 5 or 2 of
// 2) gives "1001110011". A single record, BOF with no records, and EOF each give their own form,
// and EOF gives an empty mask.
INSTANTIATE_TEST_SUITE_P(Positions, RecordBarMask,
                         testing::Values(MaskCase{1, 5, "1000011111"}, MaskCase{3, 5, "1001111111"},
                                         MaskCase{5, 5, "1001110011"}, MaskCase{1, 2, "1000011111"},
                                         MaskCase{2, 2, "1001110011"}, MaskCase{1, 1, "1000010001"},
                                         MaskCase{vtr::db::Recordset::kPositionBof, 0,
                                                  "1000000001"},
                                         MaskCase{vtr::db::Recordset::kPositionEof, 3, ""}));

} // namespace
