#pragma once

struct sqlite3;

namespace vtr::db {

// The SQL function vtr_fold(text): the text with its letter case folded and its accents
// removed, so that "École" and "ecole" compare equal under LIKE or =. Null stays null.
// Pattern searches that must ignore case and accents compare folded text on both sides.
void registerFolding(sqlite3* db);

} // namespace vtr::db
