#pragma once

#include "db/value.h"
#include "support/demodatabase.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vtr::bench {

namespace detail {
class PlainStatementEngine;
class PlainConnectionEngine;
} // namespace detail

// One statement prepared once through the engine's own C API. Its parameters are written $1,
// $2, ... in order of first use, which both engines read alike.
class PlainStatement
{
public:
    PlainStatement(PlainStatement&&) noexcept;
    PlainStatement& operator=(PlainStatement&&) noexcept;
    ~PlainStatement();

    // Runs with `params` and reads every column of every row; gives the number of rows.
    std::size_t run(const db::Params& params = {});
    // The first column of the first row, as an integer.
    std::int64_t integer(const db::Params& params = {});

private:
    friend class PlainDatabase;
    explicit PlainStatement(std::unique_ptr<detail::PlainStatementEngine> engine);

    std::unique_ptr<detail::PlainStatementEngine> engine_;
};

// The floor of every benchmark: the demo copy opened through the engine's own C API (sqlite3_*
// with the key on the file, libpq on the server), with nothing of this system's layer between.
class PlainDatabase
{
public:
    explicit PlainDatabase(const DemoDatabase& database);
    PlainDatabase(const PlainDatabase&) = delete;
    PlainDatabase& operator=(const PlainDatabase&) = delete;
    ~PlainDatabase();

    db::Engine engine() const { return engine_; }
    PlainStatement prepare(const std::string& sql) const;
    // Prepares, runs and reads `sql` once.
    std::size_t run(const std::string& sql, const db::Params& params = {}) const;
    std::int64_t integer(const std::string& sql, const db::Params& params = {}) const;
    // A write transaction: on the file it takes the file at once, as the layer's does.
    void begin() const;
    void commit() const;

private:
    db::Engine engine_;
    std::unique_ptr<detail::PlainConnectionEngine> connection_;
};

} // namespace vtr::bench
