#pragma once

#include <string_view>

struct sqlite3;

namespace vtr::db {

// Gives a connection the collation "vtr_nocase": text compares as a UK reader expects, letter
// case aside for every letter, accents kept ("École" = "école", "Ecole" <> "École"). It lives
// on the connection only, never in the schema, so the plain sqlcipher shell still reads the
// file. The connection owns the collator and closes it when it closes.
void addTextCollation(sqlite3* db);

// Whether `text` begins with `prefix`, letter case aside for every letter and accents kept: what
// a list's type-ahead finds.
bool beginsWithLetterCaseAside(std::string_view text, std::string_view prefix);

} // namespace vtr::db
