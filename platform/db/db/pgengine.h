#pragma once

// Internal to platform/db: the engine of a PostgreSQL server database, through libpq.

#include "db/engine.h"
#include "db/location.h"

namespace vtr::db::detail {

struct PgSession;

class PgConnection final : public ConnectionEngine
{
public:
    // Connects and readies the session; refuses with CannotOpen and the server's reason.
    PgConnection(const Location& location, OpenMode mode);
    ~PgConnection() override;
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    std::unique_ptr<StatementEngine> prepare(std::string_view sql, Access access) override;
    void executeScript(std::string_view sql) override;
    int changes() const override;
    std::int64_t lastInsertRowid() override;
    bool inTransaction() const override;
    void begin(Transaction::Kind kind) override;
    void commit() override;
    void rollback() override;

    int schemaMarker() override;
    void setSchemaMarker(int marker) override;
    bool hasTable(std::string_view table) override;
    bool hasIndex(std::string_view index) override;
    std::vector<std::string> tableColumns(std::string_view table) override;
    void verifyPages(const std::string& key) override;

    void guardReads(const ReadRules& rules) override;
    void unguardReads() noexcept override;

private:
    Value scalar(std::string_view sql, const Params& params = {});
    bool committedAfterAll(std::int64_t transaction);
    // Within the guard's transaction or savepoint: the report role's rights and the deadline.
    void takeReportRole();

    // Shared with the statements, which may outlive the connection's owner by a little.
    std::shared_ptr<PgSession> session_;
};

} // namespace vtr::db::detail
