#pragma once

#include "textformat.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vtr::maskedit {

// The text of a masked input box: the mask, what has been entered in each of its
// positions, the selection, and the texts the box reports. Positions and lengths count
// UTF-16 code units, as the box's text does. Setters return false and change nothing
// when the value does not fit the box.
class MaskedText
{
public:
    static constexpr int longestText = 64;

    MaskedText();

    [[nodiscard]] std::u16string mask() const { return maskSource_; }
    bool setMask(std::u16string_view mask);

    [[nodiscard]] char16_t promptChar() const { return promptChar_; }
    bool setPromptChar(char16_t prompt);
    [[nodiscard]] bool promptInclude() const { return promptInclude_; }
    void setPromptInclude(bool include) { promptInclude_ = include; }
    [[nodiscard]] bool allowPrompt() const { return allowPrompt_; }
    void setAllowPrompt(bool allow) { allowPrompt_ = allow; }

    [[nodiscard]] int maxLength() const;
    bool setMaxLength(int length);

    // Literals included; an empty position reads as the prompt character or, when
    // prompts are not included, as a blank.
    [[nodiscard]] std::u16string text() const;
    bool setText(std::u16string_view text);
    // Only what was entered: no literals, no empty positions.
    [[nodiscard]] std::u16string clipText() const;

    [[nodiscard]] std::u16string format() const { return format_; }
    void setFormat(std::u16string_view format);
    [[nodiscard]] std::u16string formattedText() const;

    [[nodiscard]] int selStart() const { return selStart_; }
    bool setSelStart(int start);
    [[nodiscard]] int selLength() const { return selLength_; }
    bool setSelLength(int length);
    [[nodiscard]] std::u16string selText() const;
    bool setSelText(std::u16string_view replacement);

private:
    enum class Accepts { Literal, Digit, Letter, Alphanumeric, Any };
    struct Position
    {
        Accepts accepts = Accepts::Literal;
        bool required = false;
        char16_t literal = 0;
        LetterCase letterCase = LetterCase::Keep;
        std::optional<char16_t> entered;
    };

    [[nodiscard]] bool masked() const { return !positions_.empty(); }
    [[nodiscard]] int length() const;
    [[nodiscard]] std::u16string display(char16_t empty) const;
    [[nodiscard]] bool accepts(const Position& position, char16_t c) const;
    // Where the input ended, or nothing when it does not fit.
    std::optional<std::size_t> fill(std::vector<Position>& positions, std::size_t from,
                                    std::u16string_view input) const;
    void clampSelection();

    std::u16string maskSource_;
    std::vector<Position> positions_;
    std::u16string plain_;
    int maxLength_ = longestText;
    char16_t promptChar_ = u'_';
    bool promptInclude_ = true;
    bool allowPrompt_ = false;
    std::u16string format_;
    int selStart_ = 0;
    int selLength_ = 0;
};

} // namespace vtr::maskedit
