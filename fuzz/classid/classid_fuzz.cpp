// Feeds the input to the bridge's class-id reader and to the UTF-8 and UTF-16 conversions,
// checking what a caller relies on: a class id read back from its own braced form, and
// text that survives the round trip wherever it was well formed.
#include "classid.h"
#include "com.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace vtr;

void require(bool holds)
{
    if (!holds)
        std::abort();
}

std::string braced(const com::GUID& id)
{
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.Data1,
                  id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3],
                  id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
    return text;
}

bool same(const com::GUID& a, const com::GUID& b)
{
    return braced(a) == braced(b);
}

void checkClassId(std::string_view text)
{
    if (const auto id = maskbridge::readClassId(text)) {
        const auto again = maskbridge::readClassId(braced(*id));
        require(again && same(*again, *id));
    }
}

void checkUtf8(std::string_view bytes)
{
    const std::u16string wide = com::ansiToWide(bytes);
    const std::string narrow = com::wideToAnsi(wide);
    // What comes out is well formed, so it must come back unchanged.
    require(com::ansiToWide(narrow) == wide);
    if (wide.find(u'\uFFFD') == std::u16string::npos)
        require(narrow == bytes);
}

bool isHigh(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLow(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The text as the conversion promises to return it: lone surrogates become U+FFFD.
std::u16string wellFormed(const std::u16string& wide)
{
    std::u16string out = wide;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (isHigh(out[i]) && i + 1 < out.size() && isLow(out[i + 1]))
            ++i;
        else if (isHigh(out[i]) || isLow(out[i]))
            out[i] = u'\uFFFD';
    }
    return out;
}

void checkUtf16(std::string_view bytes)
{
    std::u16string wide(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    require(com::ansiToWide(com::wideToAnsi(wide)) == wellFormed(wide));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkClassId(bytes);
    checkUtf8(bytes);
    checkUtf16(bytes);
    return 0;
}
