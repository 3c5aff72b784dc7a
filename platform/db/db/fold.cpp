/*
 * Registers vtr_fold as a deterministic one-argument SQLite function. Pure-ASCII text is simply
 * lowered. Any other text goes from UTF-8 to UTF-16, is decomposed with its non-spacing marks
 * dropped, is case-folded, and is converted back to UTF-8. One UErrorCode threads through the
 * whole chain and is checked once at the end; a failure becomes an Error, which the SQL function
 * reports as an SQL error.
 */
#include "db/fold.h"

#include "db/error.h"

#include <sqlite3.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace vtr::db {

namespace {

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::u16string toUtf16(std::string_view text, UErrorCode& status)
{
    int32_t length = 0;
    // The first call, with a null buffer, only measures the length and sets
    // U_BUFFER_OVERFLOW_ERROR. That status is cleared so the second call can fill the buffer. ICU
    // calls do nothing when the status already holds a failure, so an earlier error carries
    // through to the check in folded.
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR)
        status = U_ZERO_ERROR;
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    u_strFromUTF8(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()),
                  &status);
    return out;
}

std::string toUtf8(const std::u16string& text, UErrorCode& status)
{
    int32_t length = 0;
    u_strToUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR)
        status = U_ZERO_ERROR;
    std::string out(static_cast<std::size_t>(length), '\0');
    u_strToUTF8(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()),
                &status);
    return out;
}

// Accents are the marks that canonical decomposition splits from their letters.
std::u16string withoutAccents(const std::u16string& text, UErrorCode& status)
{
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    const auto size = static_cast<int32_t>(text.size());
    int32_t length = unorm2_normalize(nfd, text.data(), size, nullptr, 0, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR)
        status = U_ZERO_ERROR;
    std::u16string decomposed(static_cast<std::size_t>(length), u'\0');
    unorm2_normalize(nfd, text.data(), size, decomposed.data(), length, &status);
    std::u16string out;
    out.reserve(decomposed.size());
    // Walks whole code points and keeps each one whose category is not Mn. For example, "É"
    // decomposes to "E" plus a combining acute accent, and only "E" is kept.
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c = 0;
        U16_NEXT(decomposed.data(), i, length, c);
        if (u_charType(c) != U_NON_SPACING_MARK)
            out.append(decomposed, static_cast<std::size_t>(start),
                       static_cast<std::size_t>(i - start));
    }
    return out;
}

std::u16string caseFolded(const std::u16string& text, UErrorCode& status)
{
    const auto size = static_cast<int32_t>(text.size());
    // Folding can change the length, for example "ß" folds to "ss", so the size is measured before
    // the buffer is made.
    int32_t length = u_strFoldCase(nullptr, 0, text.data(), size, U_FOLD_CASE_DEFAULT, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR)
        status = U_ZERO_ERROR;
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    u_strFoldCase(out.data(), length, text.data(), size, U_FOLD_CASE_DEFAULT, &status);
    return out;
}

std::string folded(std::string_view text)
{
    // Most stored text is plain ASCII: lowering it is the whole fold, without a round trip.
    if (isAscii(text)) {
        std::string out(text);
        // Only A to Z change; digits and punctuation stay as they are.
        std::transform(out.begin(), out.end(), out.begin(), [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    const std::string out =
        toUtf8(caseFolded(withoutAccents(toUtf16(text, status), status), status), status);
    if (U_FAILURE(status))
        throw Error(ErrorKind::Other, std::string("Text cannot be folded: ") + u_errorName(status));
    return out;
}

void foldFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    // NULL in gives NULL out; a number is read below as its text.
    if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    // The byte count is read after the text, so it measures the converted UTF-8.
    const int size = sqlite3_value_bytes(args[0]);
    try {
        const std::string out = folded(std::string_view(text, static_cast<std::size_t>(size)));
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because out is destroyed when this
        // function returns.
        sqlite3_result_text(context, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
    } catch (const std::exception& e) {
        // The length -1 makes SQLite read the message up to its terminating NUL.
        sqlite3_result_error(context, e.what(), -1);
    }
}

} // namespace

void registerFolding(sqlite3* db)
{
    // SQLITE_DETERMINISTIC lets SQLite treat equal inputs as giving equal results, so the function
    // may appear in index expressions.
    const int rc = sqlite3_create_function_v2(db, "vtr_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                              nullptr, foldFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throwSqlite(db, rc, "Cannot add the folding function");
}

} // namespace vtr::db
