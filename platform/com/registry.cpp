/*
 * Maps ProgIDs and GUID strings to class ids and creates objects from one fixed table of classes.
 * CLSIDFromProgID and CoCreateInstance search the same table, by name and by id, and creation goes
 * through the entry's own create function.
 */
#include "maskedbox.h"

#include <algorithm>
#include <array>
#include <optional>

namespace vtr::com {
namespace {

struct ClassEntry
{
    std::u16string_view progId;
    GUID clsid;
    HRESULT (*create)(const GUID* iid, void** out);
};

// Each class pairs a ProgID with its class id and factory; the lookups scan it in order.
constexpr std::array classes{
    ClassEntry{u"MSMask.MaskEdBox",
               {0xC932BA85, 0x4374, 0x101B, {0xA5, 0x6C, 0x00, 0xAA, 0x00, 0x36, 0x68, 0xDC}},
               &createMaskEdBox},
};

char16_t folded(char16_t c)
{
    // Only ASCII A to Z are folded; any other character compares as it is.
    return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c;
}

// ProgIDs are matched without regard to ASCII letter case, like registry keys.
bool sameProgId(std::u16string_view a, std::u16string_view b)
{
    // Texts of different lengths never match, since the four-iterator equal compares lengths too.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char16_t x, char16_t y) { return folded(x) == folded(y); });
}

std::optional<unsigned> hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (folded(c) >= u'a' && folded(c) <= u'f')
        return folded(c) - u'a' + 10;
    return std::nullopt;
}

// Each digit shifts in four bits, so up to 16 digits fit; callers pass at most 12. An empty run
// gives 0.
std::optional<std::uint64_t> hexNumber(std::u16string_view digits)
{
    std::uint64_t value = 0;
    for (const char16_t c : digits) {
        const std::optional<unsigned> digit = hexValue(c);
        if (!digit)
            return std::nullopt;
        value = value << 4 | *digit;
    }
    return value;
}

// Only the registry form {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}.
std::optional<GUID> parseRegistryForm(std::u16string_view text)
{
    // Braces at 0 and 37, dashes at 9, 14, 19 and 24; hex digits fill the spans between.
    if (text.size() != 38 || text[0] != u'{' || text[37] != u'}' || text[9] != u'-' ||
        text[14] != u'-' || text[19] != u'-' || text[24] != u'-')
        return std::nullopt;
    const auto data1 = hexNumber(text.substr(1, 8));
    const auto data2 = hexNumber(text.substr(10, 4));
    const auto data3 = hexNumber(text.substr(15, 4));
    const auto data4 = hexNumber(text.substr(20, 4));
    const auto data5 = hexNumber(text.substr(25, 12));
    if (!data1 || !data2 || !data3 || !data4 || !data5)
        return std::nullopt;
    GUID id{static_cast<std::uint32_t>(*data1),
            static_cast<std::uint16_t>(*data2),
            static_cast<std::uint16_t>(*data3),
            {}};
    // The last 4 digits and the final 12 form one 64-bit number, split high byte first:
    // "0102-030405060708" gives Data4 bytes 1 to 8.
    const std::uint64_t tail = *data4 << 48 | *data5;
    for (int i = 0; i < 8; ++i)
        id.Data4[i] = static_cast<std::uint8_t>(tail >> (56 - 8 * i));
    return id;
}

} // namespace

extern "C" {

HRESULT CLSIDFromProgID(const OLECHAR* progId, GUID* clsid)
{
    if (!progId || !clsid)
        return E_INVALIDARG;
    *clsid = GUID_NULL;
    // The first entry whose ProgID matches wins; the out id stays null when none does.
    for (const ClassEntry& entry : classes) {
        if (sameProgId(entry.progId, progId)) {
            *clsid = entry.clsid;
            return S_OK;
        }
    }
    return CO_E_CLASSSTRING;
}

HRESULT CLSIDFromString(const OLECHAR* text, GUID* clsid)
{
    if (!text || !clsid)
        return E_INVALIDARG;
    const std::optional<GUID> parsed = parseRegistryForm(text);
    *clsid = parsed.value_or(GUID_NULL);
    return parsed ? S_OK : CO_E_CLASSSTRING;
}

// Every class here is an in-process server; other contexts find nothing.
HRESULT CoCreateInstance(const GUID* clsid, void* outer, std::uint32_t context, const GUID* iid,
                         void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!clsid || !iid)
        return E_INVALIDARG;
    // Aggregation is refused before any lookup.
    if (outer)
        return CLASS_E_NOAGGREGATION;
    for (const ClassEntry& entry : classes) {
        // A matching id with a context lacking the in-process bit falls through to
        // REGDB_E_CLASSNOTREG.
        if (entry.clsid == *clsid && (context & CLSCTX_INPROC_SERVER))
            return entry.create(iid, object);
    }
    return REGDB_E_CLASSNOTREG;
}
}

} // namespace vtr::com
