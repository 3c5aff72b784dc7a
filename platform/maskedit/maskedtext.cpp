/*
 * Keeps the state of a masked input box: a mask parsed into positions, each either a literal or a
 * placeholder holding at most one entered character; with an empty mask, a plain string capped at
 * a maximum length. The box is masked only while the parsed positions are non-empty. Every text
 * and selection edit works on a copy of the positions and commits only when all the input fit, so
 * a refused edit leaves the box unchanged. text, clipText and selText read the same positions but
 * treat literals and empty places differently. formattedText tries the value format first and
 * falls back to the text format.
 */
#include "maskedtext.h"

#include "textformat.h"
#include "valueformat.h"

#include <algorithm>

namespace vtr::maskedit {
namespace {

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isControl(char16_t c)
{
    return c < 0x20 || c == 0x7F;
}

} // namespace

MaskedText::MaskedText() = default;

bool MaskedText::setMask(std::u16string_view mask)
{
    // Placeholders carry no literal; only the backslash and default branches set one.
    const auto placeholder = [](Accepts accepts, bool required) {
        Position position;
        position.accepts = accepts;
        position.required = required;
        return position;
    };
    std::vector<Position> parsed;
    // "<" and ">" take no position and set the case for every position after them, not only the
    // next one.
    LetterCase letterCase = LetterCase::Keep;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        Position position;
        switch (mask[i]) {
        case u'<':
            letterCase = LetterCase::Lower;
            continue;
        case u'>':
            letterCase = LetterCase::Upper;
            continue;
        case u'#':
            position = placeholder(Accepts::Digit, true);
            break;
        case u'9':
            position = placeholder(Accepts::Digit, false);
            break;
        case u'?':
            position = placeholder(Accepts::Letter, true);
            break;
        case u'A':
            position = placeholder(Accepts::Alphanumeric, true);
            break;
        case u'a':
            position = placeholder(Accepts::Alphanumeric, false);
            break;
        case u'&':
            position = placeholder(Accepts::Any, true);
            break;
        case u'C':
            position = placeholder(Accepts::Any, false);
            break;
        case u'\\':
            // A trailing backslash has nothing to escape and stands for itself.
            position.literal = i + 1 < mask.size() ? mask[++i] : u'\\';
            break;
        default:
            position.literal = mask[i];
            break;
        }
        position.letterCase = letterCase;
        parsed.push_back(position);
    }
    // Positions are counted after parsing, so escapes and case marks do not count toward the
    // limit: "\(###)" gives 5 positions.
    if (parsed.size() > longestText)
        return false;
    maskSource_ = mask;
    positions_ = std::move(parsed);
    // A new mask drops any plain text, and its positions start empty because a parsed Position has
    // no entered value.
    plain_.clear();
    // In a masked box maxLength_ follows the mask size; an empty mask leaves it as it was.
    if (masked())
        maxLength_ = static_cast<int>(positions_.size());
    selStart_ = selLength_ = 0;
    return true;
}

bool MaskedText::setPromptChar(char16_t prompt)
{
    if (isControl(prompt))
        return false;
    promptChar_ = prompt;
    return true;
}

int MaskedText::maxLength() const
{
    return masked() ? static_cast<int>(positions_.size()) : maxLength_;
}

bool MaskedText::setMaxLength(int length)
{
    // The range is checked before the mask test. A masked box therefore refuses out-of-range
    // values too, and accepts only its own mask length.
    if (length < 1 || length > longestText)
        return false;
    // The mask fixes the length of a masked box.
    if (masked())
        return length == maxLength();
    maxLength_ = length;
    // Shortening cuts existing plain text instead of refusing. The selection is then clamped to
    // the new length.
    if (plain_.size() > static_cast<std::size_t>(length))
        plain_.resize(static_cast<std::size_t>(length));
    clampSelection();
    return true;
}

int MaskedText::length() const
{
    return static_cast<int>(masked() ? positions_.size() : plain_.size());
}

std::u16string MaskedText::display(char16_t empty) const
{
    std::u16string out;
    for (const Position& position : positions_) {
        if (position.accepts == Accepts::Literal)
            out.push_back(position.literal);
        else
            out.push_back(position.entered.value_or(empty));
    }
    return out;
}

std::u16string MaskedText::text() const
{
    // When prompts are not included, an empty placeholder shows as a blank instead of the prompt
    // character.
    return masked() ? display(promptInclude_ ? promptChar_ : u' ') : plain_;
}

bool MaskedText::accepts(const Position& position, char16_t c) const
{
    // Control characters are refused by every placeholder, including one that accepts Any.
    if (isControl(c))
        return false;
    switch (position.accepts) {
    case Accepts::Digit:
        return isDigit(c);
    case Accepts::Letter:
        return isLetter(c);
    case Accepts::Alphanumeric:
        return isDigit(c) || isLetter(c);
    case Accepts::Any:
        return true;
    case Accepts::Literal:
        break;
    }
    return false;
}

// Enters the input from position `from` on as if typed: a character equal to the next
// literal steps over it, other characters skip literals to the next placeholder, the
// prompt character leaves a placeholder empty, and so does a blank unless the placeholder
// is optional.
std::optional<std::size_t> MaskedText::fill(std::vector<Position>& positions, std::size_t from,
                                            std::u16string_view input) const
{
    std::size_t at = from;
    for (const char16_t c : input) {
        // A typed literal is consumed only when it matches the literal at the current position.
        // With mask "##-##", the input "12-34" consumes the "-" at index 2.
        if (at < positions.size() && positions[at].accepts == Accepts::Literal &&
            positions[at].literal == c) {
            ++at;
            continue;
        }
        // Any other character skips literals, so "1234" fills "##-##" the same way as "12-34".
        while (at < positions.size() && positions[at].accepts == Accepts::Literal)
            ++at;
        // Input that runs past the last placeholder refuses the whole edit; the caller drops the
        // copy.
        if (at == positions.size())
            return std::nullopt;
        Position& position = positions[at++];
        // Once allowPrompt is set, the prompt character is judged like any other character, so
        // only a placeholder that accepts it can hold it.
        if (c == promptChar_ && !allowPrompt_)
            position.entered.reset();
        else if (accepts(position, c))
            position.entered = withCase(c, position.letterCase);
        else if (c == u' ' && !position.required)
            position.entered = c; // left blank on purpose, so it reads as a blank, not a prompt
        else if (c == u' ')
            position.entered.reset();
        else
            return std::nullopt;
    }
    // This is the index just after the last position used. Trailing literals are not skipped;
    // setSelText puts the caret here.
    return at;
}

bool MaskedText::setText(std::u16string_view text)
{
    if (masked()) {
        // Clearing the copy makes new text replace the old entries instead of merging with them,
        // and a refused text keeps the old entries.
        std::vector<Position> next = positions_;
        for (Position& position : next)
            position.entered.reset();
        if (!fill(next, 0, text))
            return false;
        positions_ = std::move(next);
    } else {
        // Plain text longer than the maximum is refused, not truncated.
        if (text.size() > static_cast<std::size_t>(maxLength_))
            return false;
        plain_ = text;
    }
    selStart_ = selLength_ = 0;
    return true;
}

std::u16string MaskedText::clipText() const
{
    if (!masked())
        return plain_;
    std::u16string out;
    for (const Position& position : positions_) {
        if (position.entered)
            out.push_back(*position.entered);
    }
    return out;
}

// Built as a new string: assigning a view in place trips a false -Wrestrict in g++ 12.
void MaskedText::setFormat(std::u16string_view format)
{
    format_ = std::u16string(format);
}

std::u16string MaskedText::formattedText() const
{
    const std::u16string shown = text();
    // applyValueFormat gives nothing for text formats, and for formats with no digit placeholders
    // or date letters; then the text format applies. As value_or's argument, the text format is
    // computed in every case.
    return applyValueFormat(format_, shown).value_or(applyTextFormat(format_, shown));
}

void MaskedText::clampSelection()
{
    // The start is clamped first so that length() - selStart_ is never negative.
    selStart_ = std::min(selStart_, length());
    selLength_ = std::min(selLength_, length() - selStart_);
}

bool MaskedText::setSelStart(int start)
{
    // A start past the end is clamped, not refused; only negative values are refused.
    if (start < 0)
        return false;
    selStart_ = start;
    clampSelection();
    return true;
}

bool MaskedText::setSelLength(int length)
{
    if (length < 0)
        return false;
    selLength_ = length;
    clampSelection();
    return true;
}

std::u16string MaskedText::selText() const
{
    // Unlike text(), empty places show as the prompt character whatever promptInclude says.
    const std::u16string shown = masked() ? display(promptChar_) : plain_;
    return shown.substr(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_));
}

bool MaskedText::setSelText(std::u16string_view replacement)
{
    const auto start = static_cast<std::size_t>(selStart_);
    const auto count = static_cast<std::size_t>(selLength_);
    if (masked()) {
        std::vector<Position> next = positions_;
        // Selected places are cleared before filling from the start. A longer replacement runs on
        // past the selection and overwrites later places: with mask "###", selection (0,1) and
        // replacement "45", places 0 and 1 become 4 and 5.
        for (std::size_t i = start; i < start + count; ++i)
            next[i].entered.reset();
        const std::optional<std::size_t> end = fill(next, start, replacement);
        if (!end)
            return false;
        positions_ = std::move(next);
        selStart_ = static_cast<int>(*end);
    } else {
        std::u16string next = plain_;
        // The length is checked after the replacement, so the selected characters do not count
        // against the limit.
        next.replace(start, count, replacement);
        if (next.size() > static_cast<std::size_t>(maxLength_))
            return false;
        plain_ = std::move(next);
        selStart_ = static_cast<int>(start + replacement.size());
    }
    selLength_ = 0;
    return true;
}

} // namespace vtr::maskedit
