#pragma once

// The hostile-input table: texts that break programs which build SQL from input, trim or
// fold it, take it for a pattern, stop at a zero character or mangle what is not ASCII.
// Every layer's test (tests/db, tests/client, tests/admin, tests/maskbridge) routes each of
// them through its own code and proves that it either comes back byte for byte or is refused
// the way that layer documents. Plain C++ and header-only, so a test without Qt or the
// database (the maskbridge host) can use it too.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vtr::test {

struct HostileText
{
    const char* name; // a short identifier: a test row's name
    std::string text; // UTF-8; may hold a zero byte, so always taken with its size
    // Texts a careless layer would confuse with `text` (the text trimmed, truncated at the
    // zero character, with its quotes doubled or removed, taken as a LIKE pattern, folded or
    // normalised): where a layer finds by `text` exactly, none of these may be found. Each
    // fits the 15-character boxes.
    std::vector<std::string> decoys;
};

// 5,000 characters: "0001-0002-..." so a cut anywhere shows where it was made.
inline std::string hostileLongText()
{
    std::string out;
    for (int i = 1; out.size() < 5000; ++i) {
        std::string piece = std::to_string(i);
        out += std::string(4 - piece.size(), '0') + piece + '-';
    }
    out.resize(5000);
    return out;
}

inline const std::vector<HostileText>& hostileTexts()
{
    using namespace std::string_literals;
    static const std::vector<HostileText> table{
        {"apostrophe", "O'Brien", {"OBrien", "O''Brien", "O"}},
        {"two apostrophes", "''", {"'", "''''", ""}},
        {"lone apostrophe", "'", {"''", "", "\\'"}},
        {"double quotes", "say \"cheese\"", {"say cheese", "say \"\"cheese\"\"", "say "}},
        {"percent", "%", {"anything", "%%", ""}},
        {"underscore", "_", {"x", "__", ""}},
        {"percent and underscore", "50%_off", {"50% off", "50-XYoff", "50%", "50"}},
        {"trailing blanks", "PD/7   ", {"PD/7", "PD/7 ", "PD/7      "}},
        {"other letter case", "MiXeD CaSe", {"MiXeD", "MiXeD_CaSe", "MiXeD%"}},
        {"5000 characters", hostileLongText(), {hostileLongText().substr(0, 15), "0001-"}},
        {"tab", "a\tb", {"a b", "ab", "a\\tb"}},
        {"CR LF", "line1\r\nline2", {"line1\nline2", "line1line2", "line1\r"}},
        {"control 01", "a\x01" "b", {"ab", "a b", "a"}},
        {"escape", "a\x1b[31mred", {"a[31mred", "a", "a\x1b"}},
        {"zero character", "a\0b"s, {"a", "a\0c"s, "ab", "a\0"s, "a b"}},
        {"right-to-left mark", "abc\u200Fdef", {"abcdef", "abc\u200Edef", "abc"}},
        {"right-to-left override", "\u202Etxt.exe", {"txt.exe", "\u202Dtxt.exe", "exe.txt"}},
        {"accented letters", "Caf\u00E9 Stra\u00DFe \u0141\u00F3d\u017A",
         {"Cafe Strasse", "CAF\u00C9 STRA\u00DFE", "Caf"}},
        {"combining forms", "Cafe\u0301 No\u0308el",
         {"Caf\u00E9 No\u00EBl", "Cafe Noel", "Cafe"}},
        {"SQL-looking text", "x'); DROP TABLE tracking;--",
         {"x", "x'", "x''); DROP"}},
    };
    return table;
}

// A text no layer has reason to change, run through the same steps as the hostile ones so
// that the statements they prepare can be compared.
inline const std::string kBenignText = "Plain text 7";

// The number of characters (code points) of UTF-8 text, counting past a zero character.
inline std::size_t codePoints(std::string_view utf8)
{
    std::size_t count = 0;
    for (const char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

} // namespace vtr::test
