// Drives a masked box with a script of property writes read from the input, and checks
// that what the box reports stays within its own length.
#include "maskedtext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using vtr::maskedit::MaskedText;

// Reads the script: small numbers and UTF-16 texts, each text led by its length.
class Script
{
public:
    Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool done() const { return at_ == size_; }

    // Past the end this returns 0 without moving, so a script cut short reads on as zeros instead
    // of failing.
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

    char16_t unit()
    {
        const auto low = byte();
        // The low byte is read into its own variable first, because the order in which the two
        // operands of | are evaluated is unspecified; the first byte is the low one.
        return static_cast<char16_t>(low | byte() << 8);
    }

    std::u16string text()
    {
        // The first byte, modulo 80, sets the length, so a text has 0 to 79 units: a byte of 200
        // gives 40.
        std::u16string out(byte() % 80, u'\0');
        for (char16_t& c : out)
            c = unit();
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    // Only byte() moves this, and only while it is below size_, so it stops at size_ and done()
    // can test for equality.
    std::size_t at_ = 0;
};

void require(bool holds)
{
    if (!holds)
        std::abort();
}

void checkReports(const MaskedText& box)
{
    const std::size_t length = box.text().size();
    require(box.selStart() >= 0 && box.selLength() >= 0);
    require(static_cast<std::size_t>(box.selStart() + box.selLength()) <= length);
    require(box.selText().size() == static_cast<std::size_t>(box.selLength()));
    require(box.clipText().size() <= length);
    require(length <= static_cast<std::size_t>(MaskedText::longestText));
    // Called only so that it runs on every state the script reaches; its text is not checked.
    [[maybe_unused]] const std::u16string formatted = box.formattedText();
}

void step(MaskedText& box, Script& script)
{
    // One byte picks one of ten property writes: 23 picks case 3.
    switch (script.byte() % 10) {
    case 0:
        box.setMask(script.text());
        break;
    case 1:
        box.setText(script.text());
        break;
    case 2:
        // Read as signed, so a byte of 255 becomes -1 and negative starts and lengths are tried
        // too.
        box.setSelStart(static_cast<std::int8_t>(script.byte()));
        break;
    case 3:
        box.setSelLength(static_cast<std::int8_t>(script.byte()));
        break;
    case 4:
        box.setSelText(script.text());
        break;
    case 5:
        box.setPromptChar(script.unit());
        break;
    case 6:
        box.setPromptInclude(script.byte() & 1);
        break;
    case 7:
        box.setAllowPrompt(script.byte() & 1);
        break;
    case 8:
        box.setMaxLength(static_cast<std::int8_t>(script.byte()));
        break;
    case 9:
        box.setFormat(script.text());
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Script script(data, size);
    MaskedText box;
    // Each step reads at least its selector byte while bytes remain, so the loop always ends.
    while (!script.done()) {
        step(box, script);
        checkReports(box);
    }
    return 0;
}
