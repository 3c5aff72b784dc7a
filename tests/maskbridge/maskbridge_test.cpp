// A host program: it loads libmaskbridge.so by path, finds each export by name and
// drives the control through them, with strings and variants made by libvtrcom.so.

#include "com.h"
#include "owned.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <vector>

using namespace vtr::com;

namespace {

// Every export, spelt as a host program spells it.
constexpr std::array exportNames{
    "MSMaskCreateObject",
    "MSMaskQueryInterface",
    "MSMaskRelease",
    "MSMaskResult",
    "MSMaskError",
    "MSMaskMakeFont",
    "MSMaskCreatePicture",
    "MSMask_GetClipMode",
    "MSMask_SetClipMode",
    "MSMask_GetPromptInclude",
    "MSMask_SetPromptInclude",
    "MSMask_GetAllowPrompt",
    "MSMask_SetAllowPrompt",
    "MSMask_GetAutoTab",
    "MSMask_SetAutoTab",
    "MSMask_GetMousePointer",
    "MSMask_SetMousePointer",
    "MSMask_GetFontBold",
    "MSMask_SetFontBold",
    "MSMask_GetFontItalic",
    "MSMask_SetFontItalic",
    "MSMask_GetFontName",
    "MSMask_SetFontName",
    "MSMask_GetFontSize",
    "MSMask_SetFontSize",
    "MSMask_GetFontStrikethru",
    "MSMask_SetFontStrikethru",
    "MSMask_GetFontUnderline",
    "MSMask_SetFontUnderline",
    "MSMask_GetHideSelection",
    "MSMask_SetHideSelection",
    "MSMask_GetMaxLength",
    "MSMask_SetMaxLength",
    "MSMask_GetFormat",
    "MSMask_SetFormat",
    "MSMask_GetMask",
    "MSMask_SetMask",
    "MSMask_GetFormattedText",
    "MSMask_SetFormattedText",
    "MSMask_GetSelLength",
    "MSMask_SetSelLength",
    "MSMask_GetSelStart",
    "MSMask_SetSelStart",
    "MSMask_GetSelText",
    "MSMask_SetSelText",
    "MSMask_GetClipText",
    "MSMask_SetClipText",
    "MSMask_GetPromptChar",
    "MSMask_SetPromptChar",
    "MSMask_GetdefaultText",
    "MSMask_SetdefaultText",
    "MSMask_GetText",
    "MSMask_SetText",
    "MSMask_GetMouseIcon",
    "MSMask_SetMouseIcon",
    "MSMask_PutRefMouseIcon",
    "MSMask_GetAppearance",
    "MSMask_SetAppearance",
    "MSMask_GetBackColor",
    "MSMask_SetBackColor",
    "MSMask_GetFont",
    "MSMask_PutRefFont",
    "MSMask_GetForeColor",
    "MSMask_SetForeColor",
    "MSMask_GetEnabled",
    "MSMask_SetEnabled",
    "MSMask_GethWnd",
    "MSMask_SethWnd",
    "MSMask_GetBorderStyle",
    "MSMask_SetBorderStyle",
    "MSMask_GetOLEDragMode",
    "MSMask_SetOLEDragMode",
    "MSMask_GetOLEDropMode",
    "MSMask_SetOLEDropMode",
    "MSMask_AboutBox",
    "MSMask_Refresh",
    "MSMask_OLEDrag",
    "MSMask_IVBDataObject_Clear",
    "MSMask_IVBDataObject_GetData",
    "MSMask_IVBDataObject_GetFormat",
    "MSMask_IVBDataObject_SetData",
    "MSMask_IVBDataObject_GetFiles",
    "MSMask_IVBDataObjectFiles_GetItem",
    "MSMask_IVBDataObjectFiles_GetCount",
    "MSMask_IVBDataObjectFiles_Add",
    "MSMask_IVBDataObjectFiles_Clear",
    "MSMask_IVBDataObjectFiles_Remove",
    "MSMask_IVBDataObjectFiles_NewEnum",
};

// Owns the bridge library's dlopen handle for the whole run and keeps the loader's message when
// opening fails, so the tests can report why the library failed to load instead of crashing.
class Library
{
public:
    // RTLD_NOW resolves every symbol at load, so a bridge with an unresolved dependency fails here
    // rather than at its first call; RTLD_LOCAL keeps its symbols out of the global namespace.
    Library() : handle_(dlopen(MASKBRIDGE_PATH, RTLD_NOW | RTLD_LOCAL))
    {
        // The dlerror text is copied at once, since a later dl call would replace it.
        if (!handle_)
            failure_ = dlerror();
    }
    ~Library()
    {
        if (handle_)
            dlclose(handle_);
    }
    // Copying is deleted so the handle is closed only once, by its single owner.
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    [[nodiscard]] bool loaded() const { return handle_ != nullptr; }
    [[nodiscard]] const std::string& failure() const { return failure_; }
    // Yields null both for a missing export and for a library that never loaded, so callers need
    // only one check.
    [[nodiscard]] void* symbol(const std::string& name) const
    {
        return handle_ ? dlsym(handle_, name.c_str()) : nullptr;
    }

private:
    // Null when loading failed; symbol checks it before each dlsym.
    void* handle_;
    std::string failure_;
};

// A function-local static: the library opens on first use, is shared by every test and closes when
// the program exits.
const Library& library()
{
    static const Library loaded;
    return loaded;
}

// Looks up an export and casts it to the signature the caller names; nothing checks that signature
// against the export. A missing name throws, so the test fails naming the export instead of
// calling through null.
template <typename Signature> Signature* fn(const std::string& name)
{
    void* symbol = library().symbol(name);
    if (!symbol)
        throw std::runtime_error("no export " + name);
    return reinterpret_cast<Signature*>(symbol);
}

// Packs the UTF-8 bytes into a length-counted OLE string, so embedded zeros and non-ASCII bytes
// cross unchanged; e.g. "Caf\xC3\xA9" becomes a 5-byte string. The string goes straight to an
// export and is not freed here.
BSTR ansi(std::string_view text)
{
    return SysAllocStringByteLen(text.data(), static_cast<std::uint32_t>(text.size()));
}

// Wraps the returned string in OleString and copies its bytes out, so callers compare plain
// std::string values.
std::string fromHost(BSTR text)
{
    return std::string(OleString(text).bytes());
}

// The status of the most recent export call; the tests read it right after the call under test,
// relying on each export call to replace it.
std::int32_t result()
{
    return fn<std::int32_t()>("MSMaskResult")();
}
// Here it reads 0 after a call that succeeded and -1 after one whose result was nonzero, as the
// checks paired with result() show.
std::int32_t error()
{
    return fn<std::int32_t()>("MSMaskError")();
}
// Returns the reference count left; the fixtures expect 0 at teardown, meaning a test left no
// reference behind.
std::int32_t releaseObject(void* object)
{
    return fn<std::int32_t(void*)>("MSMaskRelease")(object);
}
// The name travels as bytes through ansi, so one path carries ProgIDs, braced class ids and
// malformed names alike.
void* createObject(std::string_view name)
{
    return fn<void*(BSTR)>("MSMaskCreateObject")(ansi(name));
}

// Renders a GUID in the braced 8-4-4-4-12 upper-case hex form, 38 characters plus the terminator
// within the 40-byte buffer; the first two bytes of Data4 form the fourth group and its other six
// the fifth.
std::string registryForm(const GUID& id)
{
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.Data1,
                  id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3],
                  id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
    return text;
}

// Asks the COM layer for the class id behind the control's ProgID and renders it braced; the id
// starts zeroed.
std::string controlClassId()
{
    GUID id{};
    CLSIDFromProgID(u"MSMask.MaskEdBox", &id);
    return registryForm(id);
}

void setString(void* object, const std::string& property, std::string_view value)
{
    fn<void(void*, BSTR)>("MSMask_Set" + property)(object, ansi(value));
}

// A null result reads as the empty text; tests that care look at the pointer.
std::string getString(void* object, const std::string& property)
{
    return fromHost(fn<BSTR(void*)>("MSMask_Get" + property)(object));
}

std::int32_t getInt(void* object, const std::string& property)
{
    return fn<std::int32_t(void*)>("MSMask_Get" + property)(object);
}

void setInt(void* object, const std::string& property, std::int32_t value)
{
    fn<void(void*, std::int32_t)>("MSMask_Set" + property)(object, value);
}

// A VT_BSTR variant owning a fresh string: release() hands the string out of the OleString so the
// variant holds it, and the caller clears the variant or passes it to an export.
VARIANT textVariant(std::u16string_view text)
{
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = OleString::fromWide(text).release();
    return value;
}

// A VT_I4 variant; it holds nothing to free.
VARIANT intVariant(std::int32_t number)
{
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = number;
    return value;
}

// VariantInit leaves the type VT_EMPTY, which the data-object exports take as no value, no format
// or no index.
VARIANT emptyVariant()
{
    VARIANT value;
    VariantInit(&value);
    return value;
}

// Asserting the load first reports the dlerror text once instead of one failure per name.
TEST(Exports, EveryNameResolves)
{
    ASSERT_TRUE(library().loaded()) << library().failure();
    for (const char* name : exportNames)
        EXPECT_NE(library().symbol(name), nullptr) << name;
}

// Each spelling must yield a working handle: the ProgID in either case, and the braced class id in
// upper or lower case, with blanks, extra hyphens or leading text.
TEST(CreateObject, ByProgIdOrBracedClassIdGivesAControlHandle)
{
    const std::string braced = controlClassId();
    std::string lower = braced;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Blanks and runs of hyphens between the groups, after text before the brace.
    std::string spaced = lower;
    // The hyphen after the second group becomes "- -" and the first hyphen a blank; e.g.
    // "{1234abcd-00ef-11aa-..." becomes "class {1234abcd 00ef- -11aa-...".
    spaced.replace(14, 1, "- -");
    spaced.replace(9, 1, " ");
    spaced = "class " + spaced;
    // Forty characters of text before the brace must still leave the id readable.
    const std::string longPrefix = std::string(40, 'x') + braced;
    for (const std::string& name :
         {std::string("MSMask.MaskEdBox"), std::string("msmask.maskedbox"), braced, lower, spaced,
          longPrefix}) {
        void* box = createObject(name);
        ASSERT_NE(box, nullptr) << name;
        // The last result is the count from releasing the first pointer, so it reads as
        // an error although the object was made.
        EXPECT_EQ(result(), 1) << name;
        EXPECT_EQ(error(), -1);
        // Reading back "ok" proves the handle reaches a live control, not just a non-null pointer.
        setString(box, "Text", "ok");
        EXPECT_EQ(getString(box, "Text"), "ok");
        // 0 shows that creation handed out exactly one reference.
        EXPECT_EQ(releaseObject(box), 0);
    }
}

// Each name here is malformed or names no class, so no handle is given and the status alone tells
// the cases apart.
TEST(CreateObject, RefusesWhatNamesNoRegisteredClass)
{
    const std::string braced = controlClassId();
    struct Refusal
    {
        std::string name;
        HRESULT status;
    };
    // The cases are an empty name, an unknown ProgID, the ProgID with trailing blanks or a
    // trailing é, the braced id without its closing brace, with a 'G' as the first digit of its
    // second group, a too-short id, and two syntactically complete ids.
    for (const Refusal& r : {
             Refusal{"", E_INVALIDARG},
             Refusal{"MSMask.NoSuchBox", E_INVALIDARG},
             Refusal{"MSMask.MaskEdBox" + std::string(24, ' '), E_INVALIDARG},
             Refusal{"MSMask.MaskEdBox\xC3\xA9", E_INVALIDARG},
             Refusal{braced.substr(0, braced.size() - 1), E_INVALIDARG},
             Refusal{braced.substr(0, 10) + "G" + braced.substr(11), E_INVALIDARG},
             Refusal{"{1234-5678}", E_INVALIDARG},
             Refusal{"{00000000-0000-0000-0000-000000000000}", E_INVALIDARG},
             Refusal{"{00000000-0000-0000-0000-000000000001}", REGDB_E_CLASSNOTREG},
         }) {
        EXPECT_EQ(createObject(r.name), nullptr) << r.name;
        EXPECT_EQ(result(), r.status) << r.name;
        EXPECT_EQ(error(), -1);
    }
    // A null string is refused just as an empty one is.
    EXPECT_EQ(fn<void*(BSTR)>("MSMaskCreateObject")(nullptr), nullptr);
    EXPECT_EQ(result(), E_INVALIDARG);
}

// Each test gets a fresh control made by ProgID; teardown's zero count checks that the test
// released every reference it took.
class Control : public testing::Test
{
protected:
    void SetUp() override
    {
        box = createObject("MSMask.MaskEdBox");
        ASSERT_NE(box, nullptr);
    }
    void TearDown() override { EXPECT_EQ(releaseObject(box), 0); }

    void* box = nullptr;
};

// Querying IUnknown returns the same pointer with a reference added, so releasing it leaves 1 for
// the fixture; the release's return value is also stored as the last result.
TEST_F(Control, ReleaseReturnsTheCountLeftAndQueryLeavesOutAloneOnZero)
{
    void* unknown = nullptr;
    const auto query = fn<std::int32_t(void*, const GUID*, void**)>("MSMaskQueryInterface");
    EXPECT_EQ(query(box, &IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(unknown, box);
    EXPECT_EQ(releaseObject(unknown), 1);
    EXPECT_EQ(result(), 1);
    EXPECT_EQ(error(), -1);

    // Seeded with a non-null value so that a failed query which writes nothing stays visible.
    void* untouched = &unknown;
    EXPECT_EQ(query(box, &IID_IEnumVARIANT, &untouched), E_NOINTERFACE);
    EXPECT_EQ(result(), E_NOINTERFACE);
    untouched = &unknown;
    // With a null object the export itself returns 0, leaves the out pointer as it was and records
    // E_POINTER only as the last result.
    EXPECT_EQ(query(nullptr, &IID_IDispatch, &untouched), 0);
    EXPECT_EQ(untouched, &unknown);
    EXPECT_EQ(result(), E_POINTER);
    // Releasing nothing returns 0 but still records E_POINTER.
    EXPECT_EQ(releaseObject(nullptr), 0);
    EXPECT_EQ(result(), E_POINTER);
}

// A fresh control reads as enabled, -1. Only the low 16 bits of a set value count: 0x10000 and
// 0x7FFF0000 have low halves of 0 and read as false, while 0x8000 is nonzero and reads as -1.
TEST_F(Control, EnabledIsATrueBooleanAndOnlyTheLow16BitsOfASetCount)
{
    EXPECT_EQ(getInt(box, "Enabled"), -1);
    EXPECT_EQ(result(), 0);
    EXPECT_EQ(error(), 0);
    setInt(box, "Enabled", 0x10000);
    EXPECT_EQ(getInt(box, "Enabled"), 0);
    setInt(box, "Enabled", 0x8000);
    EXPECT_EQ(getInt(box, "Enabled"), -1);
    setInt(box, "Enabled", 0x7FFF0000);
    EXPECT_EQ(getInt(box, "Enabled"), 0);
}

// Each value property is set to its own value, then all are read back, so an export
// that calls a neighbour's entry shows. Flags and the off-or-on choices get a different
// pattern on each pass.
TEST_F(Control, EveryValuePropertyReadsBackWhatWasSet)
{
    // Choices take 0 or 1, colours are unsigned 32-bit, hWnd is an OLE_HANDLE and flags are 0 or
    // -1; each kind goes through exports of its own signature.
    enum Kind { Choice, Colour, Handle, Flag };
    struct Scalar
    {
        const char* name;
        Kind kind;
    };
    constexpr std::array properties{
        Scalar{"ClipMode", Choice},    Scalar{"MousePointer", Choice},
        Scalar{"Appearance", Choice},  Scalar{"BorderStyle", Choice},
        Scalar{"OLEDragMode", Choice}, Scalar{"OLEDropMode", Choice},
        Scalar{"BackColor", Colour},   Scalar{"ForeColor", Colour},
        Scalar{"hWnd", Handle},        Scalar{"PromptInclude", Flag},
        Scalar{"AllowPrompt", Flag},   Scalar{"AutoTab", Flag},
        Scalar{"HideSelection", Flag}, Scalar{"FontBold", Flag},
        Scalar{"FontItalic", Flag},    Scalar{"FontStrikethru", Flag},
        Scalar{"FontUnderline", Flag}, Scalar{"Enabled", Flag},
    };
    // Choices and flags use bit `pass` of the property's index, giving each a different on/off
    // pattern over the four passes; e.g. index 5 gives 1, 0, 1, 0. Colours and the handle add the
    // index plus 100 per pass, so BackColor (index 6) on pass 2 is 0x00102030 + 6 + 200.
    const auto valueFor = [](std::size_t index, int pass, Kind kind) -> std::int64_t {
        switch (kind) {
        case Choice:
            return (index >> pass) & 1;
        case Colour:
            return 0x00102030 + static_cast<std::int64_t>(index) + 100 * pass;
        case Handle:
            return 0x7F0000001000 + static_cast<std::int64_t>(index) + 100 * pass;
        case Flag:
            return (index >> pass) & 1 ? -1 : 0;
        }
        return 0;
    };
    for (int pass = 0; pass < 4; ++pass) {
        for (std::size_t i = 0; i < properties.size(); ++i) {
            const std::string set = std::string("MSMask_Set") + properties[i].name;
            const std::int64_t value = valueFor(i, pass, properties[i].kind);
            // Colour and handle values are cast to their export types; every other kind goes as a
            // 32-bit int.
            if (properties[i].kind == Colour)
                fn<void(void*, std::uint32_t)>(set)(box, static_cast<std::uint32_t>(value));
            else if (properties[i].kind == Handle)
                fn<void(void*, OLE_HANDLE)>(set)(box, static_cast<OLE_HANDLE>(value));
            else
                fn<void(void*, std::int32_t)>(set)(box, static_cast<std::int32_t>(value));
            EXPECT_EQ(error(), 0) << set;
        }
        for (std::size_t i = 0; i < properties.size(); ++i) {
            const std::string get = std::string("MSMask_Get") + properties[i].name;
            // A 64-bit read lets unsigned colours, the handle and signed flags all compare with
            // valueFor without sign or width changes.
            std::int64_t read = 0;
            if (properties[i].kind == Colour)
                read = fn<std::uint32_t(void*)>(get)(box);
            else if (properties[i].kind == Handle)
                read = static_cast<std::int64_t>(fn<OLE_HANDLE(void*)>(get)(box));
            else
                read = fn<std::int32_t(void*)>(get)(box);
            EXPECT_EQ(read, valueFor(i, pass, properties[i].kind)) << get << " pass " << pass;
        }
    }
}

// Each setting takes 0 and its highest value and refuses the listed values with
// CTL_E_INVALIDPROPERTYVALUE, keeping the old value. Unlike Enabled these are not cut to 16 bits:
// OLEDropMode refuses 0x10001 instead of reading it as 1.
TEST_F(Control, NumberedSettingsRefuseValuesOutsideTheirRangeAndKeepTheOld)
{
    struct Setting
    {
        const char* name;
        std::int32_t highest;
        std::vector<std::int32_t> refused;
    };
    for (const Setting& s :
         {Setting{"ClipMode", 1, {-1, 2, 1000}}, Setting{"MousePointer", 99, {-1, 16, 98, 100}},
          Setting{"Appearance", 1, {-1, 2}}, Setting{"BorderStyle", 1, {-1, 2}},
          Setting{"OLEDragMode", 1, {-1, 2}}, Setting{"OLEDropMode", 1, {-1, 2, 0x10001}}}) {
        // The highest value is set last, so it is what every refused set below must leave in
        // place.
        for (const std::int32_t accepted : {std::int32_t{0}, s.highest}) {
            setInt(box, s.name, accepted);
            EXPECT_EQ(result(), 0) << s.name << " " << accepted;
            EXPECT_EQ(getInt(box, s.name), accepted) << s.name;
        }
        for (const std::int32_t value : s.refused) {
            setInt(box, s.name, value);
            EXPECT_EQ(result(), CTL_E_INVALIDPROPERTYVALUE) << s.name << " " << value;
            EXPECT_EQ(getInt(box, s.name), s.highest) << s.name << " " << value;
        }
    }
    // MousePointer refuses 16 and 98 within its range, yet takes 15.
    setInt(box, "MousePointer", 15);
    EXPECT_EQ(getInt(box, "MousePointer"), 15);
}

TEST_F(Control, TextRoundTripsThroughTheMask)
{
    // A fresh control reads Text as a null string with status 0: empty comes back as null, not as
    // an error.
    EXPECT_EQ(fn<BSTR(void*)>("MSMask_GetText")(box), nullptr);
    EXPECT_EQ(result(), 0);

    // A mask of 10 positions, literals included, and that count becomes MaxLength.
    setString(box, "Mask", "##/##/####");
    setInt(box, "PromptInclude", 0);
    // With PromptInclude off the empty positions read as blanks around the slashes; ClipText, the
    // entered characters without literals, is empty and so null.
    EXPECT_EQ(getString(box, "Text"), "  /  /    ");
    EXPECT_EQ(getInt(box, "MaxLength"), 10);
    EXPECT_EQ(fn<BSTR(void*)>("MSMask_GetClipText")(box), nullptr);

    // The eight digits fill the eight digit positions in order while the mask supplies the
    // slashes; defaultText reads the same text and ClipText drops the literals.
    setString(box, "Text", "25122024");
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(getString(box, "Text"), "25/12/2024");
    EXPECT_EQ(getString(box, "defaultText"), "25/12/2024");
    EXPECT_EQ(getString(box, "ClipText"), "25122024");

    // Letters in digit positions refuse the whole text; none of it is entered.
    setString(box, "Text", "ab/cd/efgh");
    EXPECT_EQ(result(), CTL_E_INVALIDPROPERTYVALUE);
    EXPECT_EQ(error(), -1);
    EXPECT_EQ(getString(box, "Text"), "25/12/2024");

    // With PromptInclude on and PromptChar "*", defaultText "0101" fills only the first four digit
    // positions and the other four read as the prompt.
    setInt(box, "PromptInclude", -1);
    setString(box, "PromptChar", "*");
    setString(box, "defaultText", "0101");
    EXPECT_EQ(getString(box, "Text"), "01/01/****");
    // Two characters are not one prompt character, so the set fails and "*" remains.
    setString(box, "PromptChar", "**");
    EXPECT_EQ(error(), -1);
    EXPECT_EQ(getString(box, "PromptChar"), "*");
}

// Each row sets a mask, enters text and reads back what shows: ">" upper-cases and "<" lower-cases
// what follows, "\\" makes the next character literal, blanks in "9" positions stay blanks, and
// blanks in "#" positions read back as the default prompt "_".
TEST_F(Control, MaskCharactersAsTheirUsersKnowThem)
{
    struct Entry
    {
        const char* mask;
        const char* entered;
        const char* text;
    };
    for (const Entry& e :
         {Entry{">AAA-<AAA", "abc-DEF", "ABC-def"}, Entry{"\\>??", ">ab", ">ab"},
          Entry{"99/99/9999", "1 /2 /2024", "1 /2 /2024"}, Entry{"##/##", "1 /2 ", "1_/2_"}}) {
        setString(box, "Mask", e.mask);
        setString(box, "Text", e.entered);
        EXPECT_EQ(result(), 0) << e.mask;
        EXPECT_EQ(getString(box, "Text"), e.text) << e.mask;
    }
}

TEST_F(Control, SelectionFormatAndReadOnlyTexts)
{
    // The number shows as "(555) 123-4567", where index 6 is the first digit after ") ", so a
    // selection of 3 there is "123"; replacing it moves SelStart to 9, just past the new text.
    setString(box, "Mask", "(###) ###-####");
    setString(box, "Text", "5551234567");
    setInt(box, "SelStart", 6);
    setInt(box, "SelLength", 3);
    EXPECT_EQ(getString(box, "SelText"), "123");
    setString(box, "SelText", "999");
    EXPECT_EQ(getString(box, "Text"), "(555) 999-4567");
    EXPECT_EQ(getInt(box, "SelStart"), 9);

    // With the mask cleared this is a plain box, so Format changes only FormattedText: ">"
    // upper-cases, "#,##0.00" groups thousands and pads to two decimals, and "dd mmm yyyy" renders
    // the date text with an abbreviated month.
    setString(box, "Mask", "");
    setString(box, "Text", "abc");
    setString(box, "Format", ">");
    EXPECT_EQ(getString(box, "Format"), ">");
    EXPECT_EQ(getString(box, "FormattedText"), "ABC");
    setString(box, "Text", "1234.5");
    setString(box, "Format", "#,##0.00");
    EXPECT_EQ(getString(box, "FormattedText"), "1,234.50");
    setString(box, "Text", "12/11/2009");
    setString(box, "Format", "dd mmm yyyy");
    EXPECT_EQ(getString(box, "FormattedText"), "12 Nov 2009");
    setString(box, "Text", "abc");
    setString(box, "Format", ">");
    // FormattedText and ClipText can't be set at run time; the attempt fails and Text keeps "abc".
    for (const char* readOnly : {"FormattedText", "ClipText"}) {
        setString(box, readOnly, "xyz");
        EXPECT_EQ(result(), CTL_E_SETNOTSUPPORTEDATRUNTIME) << readOnly;
    }
    EXPECT_EQ(getString(box, "Text"), "abc");

    setInt(box, "MaxLength", 0x10005); // only the low 16 bits count
    EXPECT_EQ(getInt(box, "MaxLength"), 5);
}

TEST_F(Control, NonAsciiTextIsConvertedNotMangled)
{
    // Multi-byte UTF-8, up to a four-byte character past U+FFFF, must round trip unchanged; a
    // plain box reports MaxLength 64.
    const std::string text = "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m \xE2\x82\xAC"
                             "5 \xF0\x9F\x93\xB7";
    setString(box, "Text", text);
    EXPECT_EQ(getString(box, "Text"), text);
    EXPECT_EQ(getInt(box, "MaxLength"), 64);

    setString(box, "Mask", "???");
    setString(box, "Text", "Zo\xC3\xAB");
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(getString(box, "ClipText"), "Zo\xC3\xAB");

    // Font names also travel as UTF-8 in both directions.
    setString(box, "FontName", "Se\xC3\xB1or Sans");
    EXPECT_EQ(getString(box, "FontName"), "Se\xC3\xB1or Sans");
}

TEST_F(Control, FontsArePassedThroughAndShared)
{
    const auto makeFont =
        fn<void*(BSTR, CY, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t)>(
            "MSMaskMakeFont");
    // 82500 as CY, fixed point in units of 1/10000, is 8.25 points and reads back as float 8.25;
    // weight 700 reads back as FontBold -1.
    void* font = makeFont(ansi("Caf\xC3\xA9 Mono"), 82500, 700, 0, -1, 0, -1);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(result(), 0);
    fn<void(void*, void*)>("MSMask_PutRefFont")(box, font);
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(releaseObject(font), 1); // the control holds its own reference

    EXPECT_EQ(getString(box, "FontName"), "Caf\xC3\xA9 Mono");
    EXPECT_EQ(fn<float(void*)>("MSMask_GetFontSize")(box), 8.25F);
    EXPECT_EQ(getInt(box, "FontBold"), -1);
    EXPECT_EQ(getInt(box, "FontItalic"), -1);
    EXPECT_EQ(getInt(box, "FontUnderline"), 0);
    EXPECT_EQ(getInt(box, "FontStrikethru"), -1);

    // 12.5 is kept exactly; a negative size is refused.
    fn<void(void*, float)>("MSMask_SetFontSize")(box, 12.5F);
    EXPECT_EQ(fn<float(void*)>("MSMask_GetFontSize")(box), 12.5F);
    fn<void(void*, float)>("MSMask_SetFontSize")(box, -1.0F);
    EXPECT_EQ(result(), CTL_E_INVALIDPROPERTYVALUE);

    // GetFont returns the very object given, with a reference added, so releasing it leaves the
    // control's one.
    void* held = fn<void*(void*)>("MSMask_GetFont")(box);
    EXPECT_EQ(held, font);
    EXPECT_EQ(releaseObject(held), 1);

    // A picture is not a font: PutRefFont refuses it with E_NOINTERFACE and keeps no reference, so
    // one release brings the picture to 0.
    void* picture =
        fn<void*(OLE_HANDLE, std::int32_t, std::int32_t)>("MSMaskCreatePicture")(7, 1, 0);
    fn<void(void*, void*)>("MSMask_PutRefFont")(box, picture);
    EXPECT_EQ(result(), E_NOINTERFACE);
    EXPECT_EQ(releaseObject(picture), 0);
}

// Only types 1 and 3 make a picture. A zero handle gets E_POINTER before the type is looked at, as
// handle 0 with type 2 shows; any other type with a handle gets E_INVALIDARG.
TEST_F(Control, PicturesOfBitmapsAndIconsOnly)
{
    const auto createPicture =
        fn<void*(OLE_HANDLE, std::int32_t, std::int32_t)>("MSMaskCreatePicture");
    struct Refusal
    {
        OLE_HANDLE handle;
        std::int32_t type;
        HRESULT status;
    };
    for (const Refusal& r :
         {Refusal{0, 1, E_POINTER}, Refusal{0, 2, E_POINTER}, Refusal{5, 0, E_INVALIDARG},
          Refusal{5, 2, E_INVALIDARG}, Refusal{5, 4, E_INVALIDARG}, Refusal{5, -1, E_INVALIDARG}}) {
        EXPECT_EQ(createPicture(r.handle, r.type, -1), nullptr) << r.type;
        EXPECT_EQ(result(), r.status) << r.type;
    }

    void* bitmap = createPicture(0x5000, 1, 0x10000);
    void* icon = createPicture(0x6000, 3, -1);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(result(), 0);

    // MouseIcon starts null. SetMouseIcon keeps a reference, so after GetMouseIcon adds one,
    // releasing it leaves 2: the test's and the control's.
    const auto getIcon = fn<void*(void*)>("MSMask_GetMouseIcon");
    EXPECT_EQ(getIcon(box), nullptr);
    fn<void(void*, void*)>("MSMask_SetMouseIcon")(box, bitmap);
    void* held = getIcon(box);
    EXPECT_EQ(held, bitmap);
    EXPECT_EQ(releaseObject(held), 2);
    // PutRefMouseIcon replaces the bitmap and drops the control's hold on it.
    fn<void(void*, void*)>("MSMask_PutRefMouseIcon")(box, icon);
    EXPECT_EQ(releaseObject(bitmap), 0); // the control let go of it for the icon
    held = getIcon(box);
    EXPECT_EQ(held, icon);
    EXPECT_EQ(releaseObject(held), 2);
    // Setting null empties MouseIcon and drops the icon, so the test's release is its last.
    fn<void(void*, void*)>("MSMask_SetMouseIcon")(box, nullptr);
    EXPECT_EQ(getIcon(box), nullptr);
    EXPECT_EQ(releaseObject(icon), 0);
}

TEST_F(Control, MethodsSucceedOnAControl)
{
    for (const char* method : {"MSMask_AboutBox", "MSMask_Refresh", "MSMask_OLEDrag"}) {
        // Releasing null records E_POINTER, so a 0 afterwards can only come from the method
        // itself.
        releaseObject(nullptr);
        fn<void(void*)>(method)(box);
        EXPECT_EQ(result(), 0) << method;
    }
}

// Every export that takes an object refuses a zero handle with E_POINTER, calls nothing
// and still frees the strings it was given.
TEST_F(Control, ZeroHandleIsRefusedByEveryExport)
{
    // Each call is checked against a 0 recorded just before, so the E_POINTER must come from the
    // zero-handle call.
    const auto expectRefused = [this](const std::string& name, const auto& call) {
        EXPECT_EQ(getInt(box, "Enabled"), -1); // leaves 0 as the last result
        call(name);
        EXPECT_EQ(result(), E_POINTER) << name;
    };
    for (const char* name : {"GetClipMode", "GetPromptInclude", "GetAllowPrompt", "GetAutoTab",
                             "GetMousePointer", "GetFontBold", "GetFontItalic", "GetFontStrikethru",
                             "GetFontUnderline", "GetHideSelection", "GetMaxLength", "GetSelLength",
                             "GetSelStart", "GetAppearance", "GetEnabled", "GetBorderStyle",
                             "GetOLEDragMode", "GetOLEDropMode", "IVBDataObjectFiles_GetCount"})
        expectRefused(name, [](const std::string& n) {
            // Integer getters return 0 with no object.
            EXPECT_EQ(fn<std::int32_t(void*)>("MSMask_" + n)(nullptr), 0);
        });
    for (const char* name : {"GetBackColor", "GetForeColor"})
        expectRefused(name, [](const std::string& n) {
            EXPECT_EQ(fn<std::uint32_t(void*)>("MSMask_" + n)(nullptr), 0U);
        });
    expectRefused("GethWnd", [](const std::string& n) {
        EXPECT_EQ(fn<OLE_HANDLE(void*)>("MSMask_" + n)(nullptr), 0U);
    });
    expectRefused("GetFontSize", [](const std::string& n) {
        EXPECT_EQ(fn<float(void*)>("MSMask_" + n)(nullptr), 0.0F);
    });
    for (const char* name :
         {"GetFontName", "GetFormat", "GetMask", "GetFormattedText", "GetSelText", "GetClipText",
          "GetPromptChar", "GetdefaultText", "GetText"})
        expectRefused(name, [](const std::string& n) {
            // String getters return a null string with no object.
            EXPECT_EQ(fn<BSTR(void*)>("MSMask_" + n)(nullptr), nullptr);
        });
    for (const char* name :
         {"GetMouseIcon", "GetFont", "IVBDataObject_GetFiles", "IVBDataObjectFiles_NewEnum"})
        expectRefused(name, [](const std::string& n) {
            EXPECT_EQ(fn<void*(void*)>("MSMask_" + n)(nullptr), nullptr);
        });
    for (const char* name :
         {"SetClipMode", "SetPromptInclude", "SetAllowPrompt", "SetAutoTab", "SetMousePointer",
          "SetFontBold", "SetFontItalic", "SetFontStrikethru", "SetFontUnderline",
          "SetHideSelection", "SetMaxLength", "SetSelLength", "SetSelStart", "SetAppearance",
          "SetEnabled", "SetBorderStyle", "SetOLEDragMode", "SetOLEDropMode"})
        expectRefused(name, [](const std::string& n) {
            fn<void(void*, std::int32_t)>("MSMask_" + n)(nullptr, 1);
        });
    for (const char* name : {"SetBackColor", "SetForeColor"})
        expectRefused(name, [](const std::string& n) {
            fn<void(void*, std::uint32_t)>("MSMask_" + n)(nullptr, 1);
        });
    expectRefused("SethWnd", [](const std::string& n) {
        fn<void(void*, OLE_HANDLE)>("MSMask_" + n)(nullptr, 1);
    });
    expectRefused("SetFontSize", [](const std::string& n) {
        fn<void(void*, float)>("MSMask_" + n)(nullptr, 9.0F);
    });
    for (const char* name :
         {"SetFontName", "SetFormat", "SetMask", "SetFormattedText", "SetSelText", "SetClipText",
          "SetPromptChar", "SetdefaultText", "SetText"})
        expectRefused(name, [](const std::string& n) {
            fn<void(void*, BSTR)>("MSMask_" + n)(nullptr, ansi("freed all the same"));
        });
    for (const char* name : {"SetMouseIcon", "PutRefMouseIcon", "PutRefFont"})
        expectRefused(name, [this](const std::string& n) {
            // Any non-null object serves as the argument; the fixture's box is at hand, and
            // teardown's count of 0 shows it gained no reference.
            fn<void(void*, void*)>("MSMask_" + n)(nullptr, box);
        });
    for (const char* name :
         {"AboutBox", "Refresh", "OLEDrag", "IVBDataObject_Clear", "IVBDataObjectFiles_Clear"})
        expectRefused(name, [](const std::string& n) { fn<void(void*)>("MSMask_" + n)(nullptr); });

    expectRefused("IVBDataObject_GetData", [](const std::string& n) {
        // The out variant holds 7 beforehand, so the check shows the export left it unwritten.
        VARIANT out = intVariant(7);
        fn<void(void*, std::int32_t, VARIANT*)>("MSMask_" + n)(nullptr, 1, &out);
        EXPECT_EQ(out.lVal, 7);
    });
    expectRefused("IVBDataObject_GetFormat", [](const std::string& n) {
        EXPECT_EQ(fn<std::int32_t(void*, std::int32_t)>("MSMask_" + n)(nullptr, 1), 0);
    });
    expectRefused("IVBDataObject_SetData", [](const std::string& n) {
        fn<void(void*, VARIANT, VARIANT)>("MSMask_" + n)(nullptr, intVariant(1), intVariant(1));
    });
    expectRefused("IVBDataObjectFiles_GetItem", [](const std::string& n) {
        EXPECT_EQ(fn<BSTR(void*, std::int32_t)>("MSMask_" + n)(nullptr, 0), nullptr);
    });
    expectRefused("IVBDataObjectFiles_Add", [](const std::string& n) {
        fn<void(void*, BSTR, VARIANT)>("MSMask_" + n)(nullptr, ansi("a.txt"), textVariant(u"0"));
    });
    expectRefused("IVBDataObjectFiles_Remove", [](const std::string& n) {
        fn<void(void*, VARIANT)>("MSMask_" + n)(nullptr, intVariant(0));
    });
}

// Drives the data-object exports on an object from VtrCreateDataObject, which must be released to
// 0 at teardown.
class DataObject : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(VtrCreateDataObject(&data), S_OK); }
    void TearDown() override { EXPECT_EQ(releaseObject(data), 0); }

    // The variants go by value, as the exports declare them.
    void setData(const VARIANT& value, const VARIANT& format)
    {
        fn<void(void*, VARIANT, VARIANT)>("MSMask_IVBDataObject_SetData")(data, value, format);
    }
    // Returns -1 when the format is held and 0 when not.
    std::int32_t hasFormat(std::int32_t format)
    {
        return fn<std::int32_t(void*, std::int32_t)>("MSMask_IVBDataObject_GetFormat")(data,
                                                                                       format);
    }
    // The export returns nothing, so its status is read from the last result.
    HRESULT getData(std::int32_t format, VARIANT* out)
    {
        fn<void(void*, std::int32_t, VARIANT*)>("MSMask_IVBDataObject_GetData")(data, format, out);
        return result();
    }

    void* data = nullptr;
};

// With an empty format a text value is stored as format 1; the host's variant stays intact and
// GetData hands back its own copy.
TEST_F(DataObject, SetDataWithoutFormatTakesTextAndLeavesTheHostsVariants)
{
    VARIANT text = textVariant(u"héllo");
    const VARIANT empty = emptyVariant();
    setData(text, empty);
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(std::u16string_view(text.bstrVal), u"héllo"); // still the host's
    EXPECT_EQ(hasFormat(1), -1);
    EXPECT_EQ(hasFormat(2), 0);

    VARIANT out = emptyVariant();
    EXPECT_EQ(getData(1, &out), S_OK);
    ASSERT_EQ(out.vt, VT_BSTR);
    EXPECT_EQ(std::u16string_view(out.bstrVal), u"héllo");
    // A different pointer shows the text was copied rather than the host's string handed back.
    EXPECT_NE(out.bstrVal, text.bstrVal);
    VariantClear(&out);
    VariantClear(&text);
    // `out` was cleared above; asking for format 2, which is not held, fails and leaves nothing to
    // free.
    EXPECT_EQ(getData(2, &out), DV_E_FORMATETC);

    // A format without data announces the format only.
    setData(empty, intVariant(8));
    EXPECT_EQ(hasFormat(8), -1);
    EXPECT_EQ(getData(8, &out), S_OK);
    EXPECT_EQ(out.vt, VT_EMPTY);

    // With neither value nor format there is nothing to store; an integer with no format cannot be
    // taken as text.
    setData(empty, empty);
    EXPECT_EQ(result(), E_INVALIDARG);
    setData(intVariant(3), empty);
    EXPECT_EQ(result(), DV_E_FORMATETC);

    // Clear drops every format, with data or without.
    fn<void(void*)>("MSMask_IVBDataObject_Clear")(data);
    EXPECT_EQ(result(), 0);
    EXPECT_EQ(hasFormat(1), 0);
    EXPECT_EQ(hasFormat(8), 0);
}

TEST_F(DataObject, FileListAddsRemovesAndEnumerates)
{
    void* files = fn<void*(void*)>("MSMask_IVBDataObject_GetFiles")(data);
    ASSERT_NE(files, nullptr);
    const auto add = fn<void(void*, BSTR, VARIANT)>("MSMask_IVBDataObjectFiles_Add");
    const auto item = [files](std::int32_t index) {
        return fromHost(
            fn<BSTR(void*, std::int32_t)>("MSMask_IVBDataObjectFiles_GetItem")(files, index));
    };
    const auto count = [files] {
        return fn<std::int32_t(void*)>("MSMask_IVBDataObjectFiles_GetCount")(files);
    };
    const auto remove = fn<void(void*, VARIANT)>("MSMask_IVBDataObjectFiles_Remove");

    // An empty index appends and index 0 inserts at the front; an index past the end gives
    // DISP_E_BADINDEX and a text index DISP_E_TYPEMISMATCH, and neither changes the list of three.
    add(files, ansi("a.txt"), emptyVariant());
    add(files, ansi("caf\xC3\xA9.txt"), emptyVariant());
    add(files, ansi("first"), intVariant(0));
    EXPECT_EQ(error(), 0);
    add(files, ansi("nowhere"), intVariant(9));
    EXPECT_EQ(result(), DISP_E_BADINDEX);
    add(files, ansi("nowhere"), textVariant(u"taken over and freed"));
    EXPECT_EQ(result(), DISP_E_TYPEMISMATCH);
    ASSERT_EQ(count(), 3);
    EXPECT_EQ(item(0), "first");
    EXPECT_EQ(item(1), "a.txt");
    EXPECT_EQ(item(2), "caf\xC3\xA9.txt");
    // Indexes start at 0, so index 3 of three names is out of range and gives null.
    EXPECT_EQ(fn<BSTR(void*, std::int32_t)>("MSMask_IVBDataObjectFiles_GetItem")(files, 3),
              nullptr);
    EXPECT_EQ(result(), DISP_E_BADINDEX);

    void* enumerator = fn<void*(void*)>("MSMask_IVBDataObjectFiles_NewEnum")(files);
    ASSERT_NE(enumerator, nullptr);
    std::array<VARIANT, 4> names{};
    ULONG fetched = 0;
    // In the standard COM layout entry 3 of IEnumVARIANT is Next, after QueryInterface, AddRef and
    // Release; asked for 4 of 3 names it fills 3 and returns S_FALSE.
    EXPECT_EQ(callEntry<HRESULT>(enumerator, 3, ULONG{4}, names.data(), &fetched), S_FALSE);
    ASSERT_EQ(fetched, 3U);
    EXPECT_EQ(std::u16string_view(names[2].bstrVal), u"café.txt");
    // Only the fetched entries hold strings to free.
    for (ULONG i = 0; i < fetched; ++i)
        VariantClear(&names[i]);
    EXPECT_EQ(releaseObject(enumerator), 0);

    // Removing index 1 drops "a.txt", leaving "first" and "café.txt".
    remove(files, intVariant(1));
    EXPECT_EQ(item(1), "caf\xC3\xA9.txt");
    // An empty index is passed on as it is and reads as 0.
    remove(files, emptyVariant());
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(item(0), "caf\xC3\xA9.txt");
    // One name is left, so index 5 is out of range.
    remove(files, intVariant(5));
    EXPECT_EQ(result(), DISP_E_BADINDEX);

    // Clear empties the list while the list object stays usable.
    fn<void(void*)>("MSMask_IVBDataObjectFiles_Clear")(files);
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(releaseObject(files), 1); // the data object keeps its list
}

} // namespace
