#include "schema/rowcounts.h"

#include "db/recordset.h"

#include <optional>
#include <string>

namespace vtr::schema {

namespace {

// The one table a desk keeps adding to for as long as it works.
constexpr std::string_view kCounted = "tracking";

void keepOnFile(db::Connection& c, const std::string& table, const std::string& counts)
{
    c.executeScript("CREATE TABLE IF NOT EXISTS " + counts +
                    " (tablename TEXT PRIMARY KEY, n INTEGER NOT NULL)");
    struct Change
    {
        const char* name;
        const char* event;
        const char* step;
    };
    for (const Change& change :
         {Change{"insert", "INSERT", "+ 1"}, Change{"delete", "DELETE", "- 1"}})
        c.executeScript("CREATE TRIGGER IF NOT EXISTS " +
                        db::quoteName(table + "_counted_" + change.name) + " AFTER " +
                        change.event + " ON " + db::quoteName(table) + " BEGIN UPDATE " + counts +
                        " SET n = n " + change.step + " WHERE tablename = '" + table + "'; END");
}

// One update per statement, however many rows it adds or removes; the row it updates stays
// locked to the commit, as the record-number counter that every new record takes already is.
void keepOnServer(db::Connection& c, const std::string& table, const std::string& counts)
{
    c.executeScript("CREATE TABLE IF NOT EXISTS " + counts +
                    " (tablename text PRIMARY KEY, n bigint NOT NULL, "
                    "rowid bigint GENERATED ALWAYS AS IDENTITY)");
    c.executeScript("CREATE OR REPLACE FUNCTION vtr_count_rows() RETURNS trigger LANGUAGE plpgsql "
                    "AS $$ BEGIN IF TG_OP = 'INSERT' THEN UPDATE " +
                    counts +
                    " SET n = n + (SELECT count(*) FROM counted_rows) WHERE tablename = "
                    "TG_TABLE_NAME; ELSIF TG_OP = 'DELETE' THEN UPDATE " +
                    counts +
                    " SET n = n - (SELECT count(*) FROM counted_rows) WHERE tablename = "
                    "TG_TABLE_NAME; ELSE UPDATE " +
                    counts +
                    " SET n = 0 WHERE tablename = TG_TABLE_NAME; END IF; RETURN NULL; END $$");
    const std::string quoted = db::quoteName(table);
    c.executeScript("CREATE OR REPLACE TRIGGER " + db::quoteName(table + "_counted_insert") +
                    " AFTER INSERT ON " + quoted +
                    " REFERENCING NEW TABLE AS counted_rows FOR EACH STATEMENT EXECUTE FUNCTION "
                    "vtr_count_rows()");
    c.executeScript("CREATE OR REPLACE TRIGGER " + db::quoteName(table + "_counted_delete") +
                    " AFTER DELETE ON " + quoted +
                    " REFERENCING OLD TABLE AS counted_rows FOR EACH STATEMENT EXECUTE FUNCTION "
                    "vtr_count_rows()");
    c.executeScript("CREATE OR REPLACE TRIGGER " + db::quoteName(table + "_counted_truncate") +
                    " AFTER TRUNCATE ON " + quoted +
                    " FOR EACH STATEMENT EXECUTE FUNCTION vtr_count_rows()");
    // No station adds or removes a record between the count and the triggers.
    c.executeScript("LOCK TABLE " + quoted + " IN SHARE MODE");
}

} // namespace

void keepRowCounts(db::Connection& c)
{
    const std::string table(kCounted);
    const std::string counts = db::quoteName(db::kRowCountsTable);
    std::optional<db::Transaction> transaction;
    if (!c.inTransaction())
        transaction.emplace(c);
    if (c.engine() == db::Engine::Server)
        keepOnServer(c, table, counts);
    else
        keepOnFile(c, table, counts);
    c.execute("DELETE FROM " + counts + " WHERE tablename = ?", {table});
    c.execute("INSERT INTO " + counts + " (tablename, n) SELECT ?, count(*) FROM " +
                  db::quoteName(table),
              {table});
    if (transaction)
        transaction->commit();
}

} // namespace vtr::schema
