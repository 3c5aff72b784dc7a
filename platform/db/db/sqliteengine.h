#pragma once

// Internal to platform/db: the engine of the keyed SQLCipher file.

#include "db/engine.h"

#include <filesystem>

struct sqlite3;

namespace vtr::db::detail {

class SqliteConnection final : public ConnectionEngine
{
public:
    // Opens an existing file; a new one is made by the caller, with its mode, beforehand.
    SqliteConnection(const std::filesystem::path& file, OpenMode mode);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    void applyKey(const std::string& key);
    // Refuses a file that is not a keyed database with at least one object in it.
    void verifyKeyAndContent(const std::string& key);
    // A file the engine opened read-only, or a folder where its journal cannot be made, would
    // refuse the first write of the day: say so before anyone starts work.
    void verifyWritable();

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
    std::string damage(const std::string& key) const;

    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
    ReadRules rules_;
    bool wasQueryOnly_ = false;
};

} // namespace vtr::db::detail
