#pragma once

#include <string>
#include <string_view>

namespace vtr::maskedit {

// Lays text out by a text format: "@" takes a character or shows a blank, "&" takes a
// character or shows nothing, "<" and ">" force lower and upper case, "!" fills the
// placeholders from the left instead of the right, "\" and double quotes mark literals.
// An empty format leaves the text as it is.
std::u16string applyTextFormat(std::u16string_view format, std::u16string_view text);

enum class LetterCase { Keep, Lower, Upper };

// The letter in the case asked for; anything else as it is. Only Latin-1 letters have a
// case here, for the same reason as below.
char16_t withCase(char16_t c, LetterCase forced);

// True for the characters the box takes as letters. The box carries no character
// database: besides ASCII, the Latin-1 letters and everything above Latin-1 count.
bool isLetter(char16_t c);

} // namespace vtr::maskedit
