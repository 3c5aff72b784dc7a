/*
 * Implements the text format and the Latin-1 case rules that the masked box uses. A format is
 * parsed once into literal and placeholder tokens, plus a forced case and a fill direction. The
 * text is then case-forced and dealt out over the placeholders, from the right unless "!" was
 * given.
 */
#include "textformat.h"

#include <vector>

namespace vtr::maskedit {
namespace {

enum class Slot { Literal, CharOrBlank, CharOrNothing };

struct Token
{
    Slot slot;
    char16_t literal;
};

struct ParsedFormat
{
    std::vector<Token> tokens;
    LetterCase forcedCase = LetterCase::Keep;
    bool fromLeft = false;
};

ParsedFormat parse(std::u16string_view format)
{
    ParsedFormat parsed;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char16_t c = format[i];
        if (c == u'@') {
            // "@" pads a missing character with a blank; "&" pads with nothing.
            parsed.tokens.push_back({Slot::CharOrBlank, 0});
        } else if (c == u'&') {
            parsed.tokens.push_back({Slot::CharOrNothing, 0});
        } else if (c == u'<') {
            parsed.forcedCase = LetterCase::Lower;
        } else if (c == u'>') {
            parsed.forcedCase = LetterCase::Upper;
        } else if (c == u'!') {
            parsed.fromLeft = true;
        } else if (c == u'\\' && i + 1 < format.size()) {
            parsed.tokens.push_back({Slot::Literal, format[++i]});
        } else if (c == u'"') {
            while (++i < format.size() && format[i] != u'"')
                parsed.tokens.push_back({Slot::Literal, format[i]});
        } else {
            parsed.tokens.push_back({Slot::Literal, c});
        }
    }
    return parsed;
}

bool isUpperLatin(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}

bool isLowerLatin(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
}

} // namespace

char16_t withCase(char16_t c, LetterCase forced)
{
    // The two Latin-1 case ranges lie the same distance apart as ASCII "A" and "a", so one offset
    // converts both.
    constexpr char16_t caseDistance = u'a' - u'A';
    if (forced == LetterCase::Lower && isUpperLatin(c))
        return static_cast<char16_t>(c + caseDistance);
    if (forced == LetterCase::Upper && isLowerLatin(c))
        return static_cast<char16_t>(c - caseDistance);
    return c;
}

bool isLetter(char16_t c)
{
    // 0xDF and 0xFF count as letters but lie outside both case ranges, so withCase leaves them as
    // they are.
    return isUpperLatin(c) || isLowerLatin(c) || c == 0xDF || c == 0xFF || c >= 0x100;
}

std::u16string applyTextFormat(std::u16string_view format, std::u16string_view text)
{
    if (format.empty())
        return std::u16string(text);
    const ParsedFormat parsed = parse(format);
    std::u16string source(text);
    for (char16_t& c : source)
        c = withCase(c, parsed.forcedCase);
    std::size_t placeholders = 0;
    for (const Token& token : parsed.tokens)
        placeholders += token.slot != Slot::Literal;

    // Characters that find no placeholder are kept, before the first placeholder when
    // filling from the right and after the last one when filling from the left.
    const std::size_t extra = source.size() > placeholders ? source.size() - placeholders : 0;
    const std::size_t missing = placeholders > source.size() ? placeholders - source.size() : 0;
    std::u16string out;
    if (!parsed.fromLeft)
        out.append(source, 0, extra);
    std::size_t placeholder = 0;
    for (const Token& token : parsed.tokens) {
        if (token.slot == Slot::Literal) {
            out.push_back(token.literal);
            continue;
        }
        const std::size_t index = placeholder++;
        // Filling from the right leaves the first `missing` placeholders empty. Source index extra
        // + index - missing then walks the text in order.
        const bool filled = parsed.fromLeft ? index < source.size() : index >= missing;
        if (filled)
            out.push_back(source[parsed.fromLeft ? index : extra + index - missing]);
        else if (token.slot == Slot::CharOrBlank)
            out.push_back(u' ');
    }
    if (parsed.fromLeft)
        out.append(source, placeholders < source.size() ? placeholders : source.size());
    return out;
}

} // namespace vtr::maskedit
