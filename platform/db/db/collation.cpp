#include "db/collation.h"

#include "db/error.h"

#include <sqlite3.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace vtr::db {

namespace {

struct CloseCollator
{
    void operator()(UCollator* collator) const { ucol_close(collator); }
};
using Collator = std::unique_ptr<UCollator, CloseCollator>;

// Secondary strength: letters and accents count, letter case does not. The server engine's
// collation "und-u-ks-level2" draws the same line.
Collator openCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    Collator collator(ucol_open("en_GB", &status));
    if (U_FAILURE(status))
        throw Error(ErrorKind::Other,
                    std::string("Cannot open the text collation: ") + u_errorName(status));
    ucol_setStrength(collator.get(), UCOL_SECONDARY);
    return collator;
}

int compareBytes(int lengthA, const void* a, int lengthB, const void* b)
{
    const int common = std::min(lengthA, lengthB);
    const int order = std::memcmp(a, b, static_cast<std::size_t>(common));
    return order != 0 ? order : lengthA - lengthB;
}

// The text with letter case folded away, as UTF-16; empty with `status` set on failure.
std::vector<UChar> folded(int length, const void* text, UErrorCode& status)
{
    std::vector<UChar> wide(static_cast<std::size_t>(length) + 1);
    int32_t wideLength = 0;
    u_strFromUTF8WithSub(wide.data(), static_cast<int32_t>(wide.size()), &wideLength,
                         static_cast<const char*>(text), length, 0xFFFD, nullptr, &status);
    // Full folding can lengthen a text ("ß" to "ss"), at most threefold.
    std::vector<UChar> out(static_cast<std::size_t>(wideLength) * 3 + 1);
    const int32_t outLength = u_strFoldCase(out.data(), static_cast<int32_t>(out.size()),
                                            wide.data(), wideLength, U_FOLD_CASE_DEFAULT, &status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(outLength) : 0);
    return out;
}

// The collator sets aside more than letter case: control, zero and direction-mark characters
// count for nothing there. Texts it holds equal are told apart by their folded letters, so
// only letter case is ever set aside, and the order stays total.
int compareFolded(int lengthA, const void* a, int lengthB, const void* b)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::vector<UChar> foldedA = folded(lengthA, a, status);
    const std::vector<UChar> foldedB = folded(lengthB, b, status);
    if (U_FAILURE(status))
        return compareBytes(lengthA, a, lengthB, b);
    return u_strCompare(foldedA.data(), static_cast<int32_t>(foldedA.size()), foldedB.data(),
                        static_cast<int32_t>(foldedB.size()), true);
}

int compareText(void* collator, int lengthA, const void* a, int lengthB, const void* b)
{
    if (lengthA == lengthB && std::memcmp(a, b, static_cast<std::size_t>(lengthA)) == 0)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult order =
        ucol_strcollUTF8(static_cast<UCollator*>(collator), static_cast<const char*>(a), lengthA,
                         static_cast<const char*>(b), lengthB, &status);
    // The engine cannot take an error from a collation; bytes still give a stable order.
    if (U_FAILURE(status))
        return compareBytes(lengthA, a, lengthB, b);
    return order != UCOL_EQUAL ? order : compareFolded(lengthA, a, lengthB, b);
}

void closeCollator(void* collator)
{
    ucol_close(static_cast<UCollator*>(collator));
}

} // namespace

bool beginsWithLetterCaseAside(std::string_view text, std::string_view prefix)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::vector<UChar> foldedText =
        folded(static_cast<int>(text.size()), text.data(), status);
    const std::vector<UChar> foldedPrefix =
        folded(static_cast<int>(prefix.size()), prefix.data(), status);
    if (U_FAILURE(status))
        return text.substr(0, prefix.size()) == prefix;
    return foldedPrefix.size() <= foldedText.size() &&
           std::equal(foldedPrefix.begin(), foldedPrefix.end(), foldedText.begin());
}

void addTextCollation(sqlite3* db)
{
    Collator collator = openCollator();
    const int rc = sqlite3_create_collation_v2(db, "vtr_nocase", SQLITE_UTF8, collator.get(),
                                               compareText, closeCollator);
    // A failed registration leaves the collator with us; a registered one goes with the
    // connection.
    if (rc != SQLITE_OK)
        throwSqlite(db, rc, "Cannot add the text collation");
    static_cast<void>(collator.release());
}

} // namespace vtr::db
