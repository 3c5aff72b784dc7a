/*
 * Converts between UTF-8 bytes and UTF-16 by hand. Decoding checks each multi-byte sequence
 * against the ranges its lead byte allows, and each malformed piece becomes U+FFFD. Encoding joins
 * surrogate pairs back into code points and replaces lone ones. leadOf holds the validation rules,
 * and appendWide and appendUtf8 write one code point each.
 */
#include "com.h"

namespace vtr::com {
namespace {

constexpr char32_t replacement = 0xFFFD;

// Code points from U+10000 up split into a surrogate pair: for U+1F600, subtracting 0x10000 leaves
// 0xF600, which gives 0xD83D and 0xDE00.
void appendWide(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
        return;
    }
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

// Picks the shortest form for the value, so U+00E9 becomes 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

struct Lead
{
    int continuations;
    unsigned char low;  // range of the first continuation byte, which rules out
    unsigned char high; // overlong forms, surrogates and values past U+10FFFF
};

// Bytes C0, C1 and F5 to FF, and stray continuation bytes 80 to BF, get zero continuations, so
// each one becomes a single replacement.
Lead leadOf(unsigned char b)
{
    if (b >= 0xC2 && b <= 0xDF)
        return {1, 0x80, 0xBF};
    if (b == 0xE0)
        return {2, 0xA0, 0xBF};
    if (b == 0xED)
        return {2, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF)
        return {2, 0x80, 0xBF};
    if (b == 0xF0)
        return {3, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3)
        return {3, 0x80, 0xBF};
    if (b == 0xF4)
        return {3, 0x80, 0x8F};
    return {0, 0, 0};
}

} // namespace

std::u16string ansiToWide(std::string_view ansi)
{
    std::u16string out;
    out.reserve(ansi.size());
    std::size_t i = 0;
    while (i < ansi.size()) {
        const auto b = static_cast<unsigned char>(ansi[i++]);
        if (b < 0x80) {
            out.push_back(b);
            continue;
        }
        const Lead lead = leadOf(b);
        if (lead.continuations == 0) {
            appendWide(out, replacement);
            continue;
        }
        // Masks off the lead byte's marker bits: with one continuation, 0x3F >> 1 is 0x1F and
        // keeps five bits; with three, 0x07 keeps three.
        char32_t c = b & (0x3F >> lead.continuations);
        bool complete = true;
        for (int k = 0; k < lead.continuations; ++k) {
            const auto next = i < ansi.size() ? static_cast<unsigned char>(ansi[i]) : 0;
            const unsigned char low = k == 0 ? lead.low : 0x80;
            const unsigned char high = k == 0 ? lead.high : 0xBF;
            // The rejected byte is not consumed, so it is decoded again as the start of the next
            // character. A sequence cut off at the end becomes one U+FFFD.
            if (i == ansi.size() || next < low || next > high) {
                complete = false; // the bytes read so far become one replacement
                break;
            }
            c = (c << 6) | (next & 0x3F);
            ++i;
        }
        appendWide(out, complete ? c : replacement);
    }
    return out;
}

std::string wideToAnsi(std::u16string_view wide)
{
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char16_t unit = wide[i];
        // Only a high surrogate directly followed by a low one is combined, and ++i then steps
        // past both units.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (wide[++i] - 0xDC00));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUtf8(out, replacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

} // namespace vtr::com
