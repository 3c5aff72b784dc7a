#pragma once

#include "db/connection.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace vtr::test {

// Records the text of every statement a connection runs while it lives (as prepared, before
// values are bound), so a test can show that input never changed a statement: the same steps
// with a hostile text and with a plain one prepare the same statements.
class SqlRecorder
{
public:
    explicit SqlRecorder(const db::Connection& connection);
    SqlRecorder(const SqlRecorder&) = delete;
    SqlRecorder& operator=(const SqlRecorder&) = delete;
    ~SqlRecorder();

    const std::set<std::string>& statements() const { return statements_; }

private:
    const db::Connection& connection_;
    std::set<std::string> statements_;
};

// The schema as sqlite_master holds it: one "type name tbl_name sql" line per object.
std::set<std::string> schemaOf(const db::Connection& connection);
// The number of rows of every table.
std::map<std::string, std::int64_t> rowCounts(const db::Connection& connection);

} // namespace vtr::test
