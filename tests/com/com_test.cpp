/*
 * Tests the COM-style runtime in vtr::com: length-prefixed OLE strings, UTF-8 and UTF-16
 * conversion, VARIANT copy and clear, class-id parsing and ProgID lookup, in-process object
 * creation, and font and picture construction. Reference counts are checked through addRef and
 * release, whose return values are the new counts, and every test releases what it creates so the
 * last release reaches zero. Each refusal case checks both the HRESULT and that the out-parameter
 * was reset to nullptr or GUID_NULL.
 */
#include "com.h"
#include "owned.h"

#include <gtest/gtest.h>

using namespace vtr::com;

namespace {

TEST(OleString, KeepsItsByteLengthBeforeAndZerosAfterTheText)
{
    // One odd and one even byte length, so the string ends once on half a UTF-16 unit and once on
    // a whole one.
    for (const std::string_view bytes : {std::string_view("abc"), std::string_view("abcd")}) {
        const OleString text = OleString::fromBytes(bytes);
        std::uint32_t prefix = 0;
        // The four bytes just before the returned pointer hold the byte count as a 32-bit value;
        // memcpy reads them without assuming alignment.
        std::memcpy(&prefix, reinterpret_cast<const char*>(text.get()) - 4, 4);
        EXPECT_EQ(prefix, bytes.size());
        EXPECT_EQ(SysStringByteLen(text.get()), bytes.size());
        // SysStringLen counts whole UTF-16 units and drops a trailing half unit, so 3 bytes give 1
        // and 4 bytes give 2.
        EXPECT_EQ(SysStringLen(text.get()), bytes.size() / 2);
        const auto* raw = reinterpret_cast<const char*>(text.get());
        // Reading the buffer as narrow text relies on a zero byte directly after the last given
        // byte.
        EXPECT_EQ(std::string_view(raw), bytes);
        // Read as wide text the string ends too, even at an odd length.
        EXPECT_EQ(text.get()[(bytes.size() + 1) / 2], u'\0');
    }
    const OleString wide(SysAllocString(u"wide"));
    EXPECT_EQ(wide.wide(), u"wide");
    // The null cases check that SysAllocString returns nullptr, SysStringLen returns 0, and
    // SysFreeString returns normally when each is given nullptr.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0U);
    SysFreeString(nullptr);
}

// One row per case: the narrow bytes given to ansiToWide and the UTF-16 text expected back.
struct Conversion
{
    std::string ansi;
    std::u16string wide;
};

class CodePage : public testing::TestWithParam<Conversion>
{
};

TEST_P(CodePage, ReadsUtf8AndMarksWhatIsNot)
{
    EXPECT_EQ(ansiToWide(GetParam().ansi), GetParam().wide);
}

// The malformed rows show how many U+FFFD marks each sequence yields. Overlong, surrogate-encoding
// and out-of-range sequences give one mark per byte (2, 3 and 4). A truncated lead sequence gives
// a single mark, and any ordinary text after it still decodes. The embedded-null row checks that
// length comes from the string itself and not from a terminator.
INSTANTIATE_TEST_SUITE_P(
    Bytes, CodePage,
    testing::Values(Conversion{"plain", u"plain"}, Conversion{"Zo\xC3\xAB", u"Zoë"},
                    Conversion{"\xE2\x82\xAC", u"€"}, Conversion{"\xF0\x9F\x93\xB7", u"📷"},
                    Conversion{std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
                    Conversion{"\x80x", u"\uFFFDx"},                   // stray continuation byte
                    Conversion{"\xC3", u"\uFFFD"},                     // cut short at the end
                    Conversion{"\xE2\x82x", u"\uFFFDx"},               // cut short before text
                    Conversion{"\xC0\x80", u"\uFFFD\uFFFD"},           // overlong
                    Conversion{"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
                    Conversion{"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // past U+10FFFF
                    Conversion{"\xFF", u"\uFFFD"}));

TEST(CodePage, WritesUtf8AndReplacesLoneSurrogates)
{
    EXPECT_EQ(wideToAnsi(u"Zoë € 📷"), "Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x93\xB7");
    // Unpaired surrogates 0xD800 and 0xDC00 each become the three-byte UTF-8 form of U+FFFD, while
    // the letters around them pass through unchanged.
    EXPECT_EQ(wideToAnsi(std::u16string{u'a', 0xD800, u'b', 0xDC00}), "a\xEF\xBF\xBD"
                                                                      "b\xEF\xBF\xBD");
}

// Returns an IDispatch font that holds one reference, which the caller must release. The name
// buffer only needs to outlive the OleCreateFontIndirect call.
void* newFont()
{
    std::u16string name = u"Serif";
    const FONTDESC description{sizeof(FONTDESC), name.data(), 100000, 400, 0, 0, 0, 0};
    void* font = nullptr;
    EXPECT_EQ(OleCreateFontIndirect(&description, &IID_IDispatch, &font), S_OK);
    return font;
}

TEST(Variants, CopyOwnsItsStringAndShareTheObject)
{
    Variant text;
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(u"text");
    ASSERT_EQ(text.copyFrom(source), S_OK);
    // The copy must own a separate BSTR, so that clearing the source afterwards cannot free the
    // copy's text.
    EXPECT_NE(text.get().bstrVal, source.bstrVal);
    EXPECT_EQ(std::u16string_view(text.get().bstrVal), u"text");
    EXPECT_EQ(VariantClear(&source), S_OK);
    EXPECT_EQ(source.vt, VT_EMPTY);

    void* font = newFont();
    {
        Variant object;
        VARIANT holder;
        VariantInit(&holder);
        holder.vt = VT_DISPATCH;
        holder.pdispVal = font;
        ASSERT_EQ(object.copyFrom(holder), S_OK);
        // The font held 1 reference and the copy added one, so this addRef returns 3 and the
        // release below brings it back to 2.
        EXPECT_EQ(addRef(font), 3U);
        EXPECT_EQ(release(font), 2U);
    }
    // Reaching 0 here shows that the Variant gave up its reference when it left scope.
    EXPECT_EQ(release(font), 0U);
}

TEST(Variants, RefuseWhatTheyCannotHold)
{
    VARIANT odd;
    VariantInit(&odd);
    odd.vt = 0x2000 | VT_I4; // an array, which this runtime has not got
    Variant target;
    // A copy and a clear both refuse the same type. When the VARIANT pointer itself is null, the
    // result is E_INVALIDARG instead.
    EXPECT_EQ(target.copyFrom(odd), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantClear(&odd), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
    EXPECT_EQ(VariantCopy(nullptr, &odd), E_INVALIDARG);
}

TEST(ClassIds, RegistryFormIsReadExactly)
{
    GUID id{};
    // Lower-case hex digits are accepted inside the braced registry form.
    ASSERT_EQ(CLSIDFromString(u"{00020400-0000-0000-c000-000000000046}", &id), S_OK);
    EXPECT_EQ(id, IID_IDispatch);
    // The rejected forms are: braces missing, one digit short, a non-hex digit, a space where a
    // dash belongs, and the empty string.
    for (const char16_t* bad :
         {u"00020400-0000-0000-C000-000000000046", u"{00020400-0000-0000-C000-00000000004}",
          u"{00020400-0000-0000-C000-00000000004G}", u"{00020400 0000-0000-C000-000000000046}",
          u""}) {
        // The id is preset to a non-null value so the test can see that the failure resets it to
        // GUID_NULL.
        id = IID_IDispatch;
        EXPECT_EQ(CLSIDFromString(bad, &id), CO_E_CLASSSTRING);
        EXPECT_EQ(id, GUID_NULL);
    }
}

TEST(ClassIds, ProgIdFindsTheControlWhateverTheCase)
{
    GUID exact{}, folded{}, unknown = IID_IDispatch;
    EXPECT_EQ(CLSIDFromProgID(u"MSMask.MaskEdBox", &exact), S_OK);
    // The ProgID lookup ignores case, so both spellings give the same class id.
    EXPECT_EQ(CLSIDFromProgID(u"msmask.maskedbox", &folded), S_OK);
    EXPECT_EQ(exact, folded);
    EXPECT_NE(exact, GUID_NULL);
    EXPECT_EQ(CLSIDFromProgID(u"MSMask.MaskEdBox2", &unknown), CO_E_CLASSSTRING);
    EXPECT_EQ(unknown, GUID_NULL);
}

TEST(CoCreateInstance, MakesTheControlInProcessOnly)
{
    GUID control{};
    ASSERT_EQ(CLSIDFromProgID(u"MSMask.MaskEdBox", &control), S_OK);
    void* object = nullptr;
    // Release returning 0 shows that the caller held the only reference to the new object.
    ASSERT_EQ(CoCreateInstance(&control, nullptr, CLSCTX_ALL, &IID_IDispatch, &object), S_OK);
    EXPECT_EQ(release(object), 0U);

    // Each row gives a call and its expected refusal: an outer object (aggregation refused), a
    // context the runtime does not serve, an interface id used as a class id, and an interface the
    // control does not offer.
    struct Refusal
    {
        GUID clsid;
        void* outer;
        std::uint32_t context;
        GUID iid;
        HRESULT status;
    };
    int outer = 0;
    for (const Refusal& r :
         {Refusal{control, &outer, CLSCTX_ALL, IID_IUnknown, CLASS_E_NOAGGREGATION},
          Refusal{control, nullptr, 4, IID_IUnknown, REGDB_E_CLASSNOTREG},
          Refusal{IID_IDispatch, nullptr, CLSCTX_ALL, IID_IUnknown, REGDB_E_CLASSNOTREG},
          Refusal{control, nullptr, CLSCTX_ALL, IID_IEnumVARIANT, E_NOINTERFACE}}) {
        // The out-pointer is preset to a non-null value so that each refusal must clear it.
        object = &outer;
        EXPECT_EQ(CoCreateInstance(&r.clsid, r.outer, r.context, &r.iid, &object), r.status);
        EXPECT_EQ(object, nullptr);
    }
    // A null out-pointer is rejected with E_POINTER before anything is created.
    EXPECT_EQ(CoCreateInstance(&control, nullptr, CLSCTX_ALL, &IID_IUnknown, nullptr), E_POINTER);
}

TEST(FontsAndPictures, RefuseDescriptionsTheyCannotHold)
{
    void* object = &object;
    FONTDESC font{};
    font.cbSizeofstruct = 32;
    // A structure size the runtime does not accept fails with E_INVALIDARG and clears the
    // out-pointer.
    EXPECT_EQ(OleCreateFontIndirect(&font, &IID_IDispatch, &object), E_INVALIDARG);
    EXPECT_EQ(object, nullptr);

    PICTDESC picture{};
    picture.cbSizeofstruct = sizeof(PICTDESC);
    picture.picType = 2;
    object = &object;
    EXPECT_EQ(OleCreatePictureIndirect(&picture, &IID_IDispatch, 0, &object), E_INVALIDARG);
    EXPECT_EQ(object, nullptr);
    // Of these two picture types, only the icon type is accepted. The object it yields holds a
    // single reference.
    picture.picType = PICTYPE_ICON;
    picture.icon.hicon = 42;
    ASSERT_EQ(OleCreatePictureIndirect(&picture, &IID_IDispatch, -1, &object), S_OK);
    EXPECT_EQ(release(object), 0U);
}

} // namespace
