// The hostile-input table through the bridge's flat exports, as a host calls them: strings
// cross as length-counted OLE strings of UTF-8 bytes (the exports declare BSTR, see
// maskbridge/README.md), so a zero character or 5,000 characters are carried whole. Each text
// set as Text, defaultText, SelText, Format, Mask, FontName and PromptChar comes back byte for
// byte, or is refused with CTL_E_INVALIDPROPERTYVALUE and the property left as it was: a text
// longer than the box (64 UTF-16 units), a mask of more than 64 positions, a prompt that is
// not one printable character, and, in a masked box, a control character.

#include "com.h"
#include "owned.h"

#include "support/hostiletexts.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace vtr::com;
using vtr::test::HostileText;

namespace vtr::test {
// Test rows print as their names.
void PrintTo(const HostileText& hostile, std::ostream* out)
{
    *out << hostile.name;
}
} // namespace vtr::test

namespace {

constexpr std::size_t kLongestText = 64; // the box's longest text and mask

void* bridge()
{
    static void* const handle = dlopen(MASKBRIDGE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw std::runtime_error(dlerror());
    return handle;
}

template <typename Signature> Signature* fn(const std::string& name)
{
    void* symbol = dlsym(bridge(), name.c_str());
    if (!symbol)
        throw std::runtime_error("no export " + name);
    return reinterpret_cast<Signature*>(symbol);
}

BSTR ansi(std::string_view text)
{
    return SysAllocStringByteLen(text.data(), static_cast<std::uint32_t>(text.size()));
}

void setString(void* box, const std::string& property, std::string_view value)
{
    fn<void(void*, BSTR)>("MSMask_Set" + property)(box, ansi(value));
}

// Null reads as the empty text.
std::string getString(void* box, const std::string& property)
{
    return std::string(OleString(fn<BSTR(void*)>("MSMask_Get" + property)(box)).bytes());
}

std::int32_t getInt(void* box, const std::string& property)
{
    return fn<std::int32_t(void*)>("MSMask_Get" + property)(box);
}

void setInt(void* box, const std::string& property, std::int32_t value)
{
    fn<void(void*, std::int32_t)>("MSMask_Set" + property)(box, value);
}

std::int32_t result()
{
    return fn<std::int32_t()>("MSMaskResult")();
}

// UTF-16 units of UTF-8 text: one per character, two past U+FFFF.
std::size_t wideUnits(std::string_view utf8)
{
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        units += (b & 0xC0) != 0x80;
        units += b >= 0xF0;
    }
    return units;
}

bool hasControl(std::string_view utf8)
{
    for (const char c : utf8)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

class HostileBridge : public testing::TestWithParam<HostileText>
{
protected:
    void SetUp() override
    {
        box = fn<void*(BSTR)>("MSMaskCreateObject")(ansi("MSMask.MaskEdBox"));
        ASSERT_NE(box, nullptr);
    }
    void TearDown() override { EXPECT_EQ(fn<std::int32_t(void*)>("MSMaskRelease")(box), 0); }

    // Sets `property` to the text: kept whole when `fits`, else refused and left `before`.
    void expectSet(const std::string& property, bool fits, const std::string& before)
    {
        const std::string& text = GetParam().text;
        setString(box, property, text);
        if (fits) {
            EXPECT_EQ(result(), S_OK) << property;
            EXPECT_EQ(getString(box, property), text) << property;
        } else {
            EXPECT_EQ(result(), CTL_E_INVALIDPROPERTYVALUE) << property;
            EXPECT_EQ(getString(box, property), before) << property;
        }
    }

    void* box = nullptr;
};

} // namespace

TEST_P(HostileBridge, PlainBoxTextsComeBackWholeOrAreRefused)
{
    const std::string& text = GetParam().text;
    const bool fits = wideUnits(text) <= kLongestText;
    setString(box, "Text", "before");
    expectSet("Text", fits, "before");
    const std::string now = fits ? text : "before";
    EXPECT_EQ(getString(box, "ClipText"), now);
    EXPECT_EQ(getString(box, "FormattedText"), now); // no format: the text as it is
    expectSet("defaultText", fits, now);
    EXPECT_EQ(getString(box, "Text"), now);

    // Typed over an empty selection of an empty box.
    setString(box, "Text", "");
    setInt(box, "SelStart", 0);
    setInt(box, "SelLength", 0);
    setString(box, "SelText", text);
    EXPECT_EQ(result(), fits ? S_OK : CTL_E_INVALIDPROPERTYVALUE);
    EXPECT_EQ(getString(box, "Text"), fits ? text : "");
    EXPECT_EQ(getInt(box, "SelStart"), fits ? static_cast<std::int32_t>(wideUnits(text)) : 0);
}

TEST_P(HostileBridge, FormatAndFontNameTakeAnyText)
{
    const std::string& text = GetParam().text;
    setString(box, "Format", text);
    EXPECT_EQ(result(), S_OK);
    EXPECT_EQ(getString(box, "Format"), text);
    setString(box, "FontName", text);
    EXPECT_EQ(result(), S_OK);
    EXPECT_EQ(getString(box, "FontName"), text);
}

TEST_P(HostileBridge, MaskOfAtMost64PositionsComesBackWhole)
{
    const std::string& text = GetParam().text;
    ASSERT_EQ(text.find('\\'), std::string::npos); // every character is one position
    const bool fits = wideUnits(text) <= kLongestText;
    setString(box, "Mask", "##");
    expectSet("Mask", fits, "##");
    EXPECT_EQ(getInt(box, "MaxLength"), fits ? static_cast<std::int32_t>(wideUnits(text)) : 2);
}

TEST_P(HostileBridge, PromptCharIsOnePrintableCharacter)
{
    const std::string& text = GetParam().text;
    expectSet("PromptChar", wideUnits(text) == 1 && !hasControl(text), "_");
}

// A masked box of 64 optional any-character positions: every character but a control one is
// entered; the prompt character "_" leaves its position empty, as typing it does.
TEST_P(HostileBridge, MaskedBoxEntersAllButControlCharacters)
{
    const std::string& text = GetParam().text;
    setString(box, "Mask", std::string(kLongestText, 'C'));
    setInt(box, "PromptInclude", 0);
    setString(box, "Text", "before");
    const std::string before = "before" + std::string(kLongestText - 6, ' ');
    ASSERT_EQ(getString(box, "Text"), before);
    setString(box, "Text", text);
    if (wideUnits(text) > kLongestText || hasControl(text)) {
        EXPECT_EQ(result(), CTL_E_INVALIDPROPERTYVALUE);
        EXPECT_EQ(getString(box, "Text"), before);
        return;
    }
    EXPECT_EQ(result(), S_OK);
    std::string shown = text;
    std::string clip;
    for (char& c : shown) {
        if (c == '_')
            c = ' ';
        else
            clip += c;
    }
    shown += std::string(kLongestText - wideUnits(text), ' ');
    EXPECT_EQ(getString(box, "Text"), shown);
    EXPECT_EQ(getString(box, "ClipText"), clip);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileBridge, testing::ValuesIn(vtr::test::hostileTexts()),
                         [](const testing::TestParamInfo<HostileText>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });
