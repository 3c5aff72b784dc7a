/*
 * Parses a braced class id with a cursor that moves over the text after the first brace, reading
 * five hexadecimal groups in turn. The groups are then packed into the GUID's fields, the last two
 * together making its eight final bytes.
 */
#include "classid.h"

#include <array>

namespace vtr::maskbridge {
namespace {

// Two braces and 32 digits with no separators; the whole text is measured, including anything
// before the brace.
constexpr std::size_t shortestClassId = 34;

class Reader
{
public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::optional<std::uint64_t> hexGroup(std::size_t digits)
    {
        std::uint64_t value = 0;
        // The cursor moves with each digit read, so a failed group leaves it partway through; the
        // caller then gives up at once.
        for (std::size_t i = 0; i < digits; ++i, ++at_) {
            if (at_ == text_.size())
                return std::nullopt;
            const char c = text_[at_];
            unsigned digit = 0;
            if (c >= '0' && c <= '9')
                digit = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<unsigned>(c - 'A' + 10);
            else
                return std::nullopt;
            // Each digit adds four bits, so the longest group, 12 digits, needs 48 bits and fits.
            value = value << 4 | digit;
        }
        return value;
    }
    void skipSeparators()
    {
        // Any run of blanks and hyphens is skipped, including none, so groups may also follow each
        // other directly.
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '-'))
            ++at_;
    }
    bool take(char c)
    {
        if (at_ == text_.size() || text_[at_] != c)
            return false;
        ++at_;
        return true;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace

std::optional<com::GUID> readClassId(std::string_view text)
{
    const std::size_t brace = text.find('{');
    if (text.size() < shortestClassId || brace == std::string_view::npos)
        return std::nullopt;
    Reader reader(text.substr(brace + 1));
    constexpr std::array<std::size_t, 5> groupDigits{8, 4, 4, 4, 12};
    std::array<std::uint64_t, 5> groups{};
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // Separators are skipped only between groups, never after the opening brace or before the
        // closing one.
        if (i > 0)
            reader.skipSeparators();
        const std::optional<std::uint64_t> group = reader.hexGroup(groupDigits[i]);
        if (!group)
            return std::nullopt;
        groups[i] = *group;
    }
    if (!reader.take('}'))
        return std::nullopt;
    com::GUID id{static_cast<std::uint32_t>(groups[0]),
                 static_cast<std::uint16_t>(groups[1]),
                 static_cast<std::uint16_t>(groups[2]),
                 {}};
    // The 16-bit fourth group above the 48-bit fifth fills 64 bits; byte i takes bits 56 - 8i
    // upward, so a fourth group of ABCD gives Data4[0] = 0xAB and Data4[1] = 0xCD.
    const std::uint64_t tail = groups[3] << 48 | groups[4];
    for (int i = 0; i < 8; ++i)
        id.Data4[i] = static_cast<std::uint8_t>(tail >> (56 - 8 * i));
    return id;
}

} // namespace vtr::maskbridge
