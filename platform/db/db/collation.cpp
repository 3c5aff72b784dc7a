#include "db/collation.h"

#include "db/error.h"

#include <sqlite3.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>
#include <memory>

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

int compareText(void* collator, int lengthA, const void* a, int lengthB, const void* b)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult order =
        ucol_strcollUTF8(static_cast<UCollator*>(collator), static_cast<const char*>(a), lengthA,
                         static_cast<const char*>(b), lengthB, &status);
    // The engine cannot take an error from a collation; bytes still give a stable order.
    if (U_FAILURE(status))
        return compareBytes(lengthA, a, lengthB, b);
    return order;
}

void closeCollator(void* collator)
{
    ucol_close(static_cast<UCollator*>(collator));
}

} // namespace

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
