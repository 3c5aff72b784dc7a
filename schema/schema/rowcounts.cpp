#include "schema/rowcounts.h"

#include "db/recordset.h"
#include "schema/tables.h"

#include <optional>
#include <string>

namespace vtr::schema {

namespace {

// The one table a desk keeps adding to for as long as it works.
constexpr std::string_view kCounted = "tracking";
// The column whose start the desk types in the find window's list of records.
constexpr std::string_view kTyped = "reference";

// The counted table, its key, and the expressions and names made from them.
struct Counted
{
    std::string table = std::string(kCounted);
    std::string key = db::quoteName(schema::table(kCounted).key);
    std::string counts = db::quoteName(db::kRowCountsTable);
    std::string blocks = db::quoteName(db::kRowBlocksTable);
    std::string typedByBlock = db::quoteName(db::blockIndexName(kCounted, kTyped));

    std::string blockOf(const std::string& row) const { return db::rowBlockOf(row + key); }
    std::string trigger(std::string_view change) const
    {
        return db::quoteName(table + "_counted_" + std::string(change));
    }
    std::string literals() const
    {
        return "'" + table + "', '" + std::string(schema::table(kCounted).key) + "'";
    }
};

// One row-level trigger a change; a block's row is made by the first record in it. No
// conflict clause: a statement's own would override it inside the trigger.
void keepOnFile(db::Connection& c, const Counted& t)
{
    c.executeScript("CREATE TABLE " + t.counts +
                    " (tablename TEXT PRIMARY KEY, n INTEGER NOT NULL)");
    c.executeScript("CREATE TABLE " + t.blocks +
                    " (tablename TEXT NOT NULL, keycolumn TEXT NOT NULL, block INTEGER NOT NULL, "
                    "n INTEGER NOT NULL, PRIMARY KEY (tablename, block))");
    const auto add = [&](const std::string& row, const char* step) {
        return "INSERT INTO " + t.blocks + " SELECT " + t.literals() + ", " + t.blockOf(row) +
               ", 0 WHERE NOT EXISTS (SELECT 1 FROM " + t.blocks + " WHERE tablename = '" +
               t.table + "' AND block = " + t.blockOf(row) + "); UPDATE " + t.blocks +
               " SET n = n " + step + " WHERE tablename = '" + t.table +
               "' AND block = " + t.blockOf(row) + ";";
    };
    const auto count = [&](const char* step) {
        return "UPDATE " + t.counts + " SET n = n " + step + " WHERE tablename = '" + t.table +
               "'; ";
    };
    const std::string on = " ON " + db::quoteName(t.table);
    c.executeScript("CREATE TRIGGER " + t.trigger("insert") + " AFTER INSERT" + on + " BEGIN " +
                    count("+ 1") + add("new.", "+ 1") + " END");
    c.executeScript("CREATE TRIGGER " + t.trigger("delete") + " AFTER DELETE" + on + " BEGIN " +
                    count("- 1") + add("old.", "- 1") + " END");
    c.executeScript("CREATE TRIGGER " + t.trigger("renumber") + " AFTER UPDATE OF " + t.key + on +
                    " WHEN " + t.blockOf("old.") + " <> " + t.blockOf("new.") + " BEGIN " +
                    add("new.", "+ 1") + add("old.", "- 1") + " END");
}

// One statement a change, however many rows it adds or removes; the rows it updates stay locked
// to the commit, as the record-number counter that every new record takes already is. The count
// first, then the blocks in their order, so that two stations never wait for each other's.
void keepOnServer(db::Connection& c, const Counted& t)
{
    c.executeScript("CREATE TABLE " + t.counts +
                    " (tablename text PRIMARY KEY, n bigint NOT NULL, "
                    "rowid bigint GENERATED ALWAYS AS IDENTITY)");
    c.executeScript("CREATE TABLE " + t.blocks +
                    " (tablename text NOT NULL, keycolumn text NOT NULL, block bigint NOT NULL, "
                    "n bigint NOT NULL, rowid bigint GENERATED ALWAYS AS IDENTITY, "
                    "PRIMARY KEY (tablename, block))");
    const auto count = [&](const std::string& step) {
        return "UPDATE " + t.counts + " SET n = " + step + " WHERE tablename = '" + t.table + "'; ";
    };
    const auto apply = [&](const std::string& steps) {
        return "INSERT INTO " + t.blocks + " (tablename, keycolumn, block, n) SELECT " +
               t.literals() + ", block, sum(step) FROM (" + steps +
               ") AS steps GROUP BY block HAVING sum(step) <> 0 ORDER BY block ON CONFLICT "
               "(tablename, block) DO UPDATE SET n = " +
               t.blocks + ".n + excluded.n;";
    };
    const std::string added = "SELECT " + t.blockOf("") + " AS block, 1 AS step FROM added";
    const std::string removed = "SELECT " + t.blockOf("") + " AS block, -1 AS step FROM removed";
    const std::string function = db::quoteName("vtr_count_" + t.table);
    c.executeScript("CREATE FUNCTION " + function +
                    "() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF TG_OP = 'INSERT' THEN " +
                    count("n + (SELECT count(*) FROM added)") + apply(added) +
                    " ELSIF TG_OP = 'DELETE' THEN " + count("n - (SELECT count(*) FROM removed)") +
                    apply(removed) + " ELSIF TG_OP = 'UPDATE' THEN " +
                    apply(added + " UNION ALL " + removed) + " ELSE " + count("0") +
                    "DELETE FROM " + t.blocks + " WHERE tablename = '" + t.table +
                    "'; END IF; RETURN NULL; END $$");
    const std::string on = " ON " + db::quoteName(t.table);
    const std::string run = " FOR EACH STATEMENT EXECUTE FUNCTION " + function + "()";
    c.executeScript("CREATE TRIGGER " + t.trigger("insert") + " AFTER INSERT" + on +
                    " REFERENCING NEW TABLE AS added" + run);
    c.executeScript("CREATE TRIGGER " + t.trigger("delete") + " AFTER DELETE" + on +
                    " REFERENCING OLD TABLE AS removed" + run);
    c.executeScript("CREATE TRIGGER " + t.trigger("renumber") + " AFTER UPDATE" + on +
                    " REFERENCING OLD TABLE AS removed NEW TABLE AS added" + run);
    c.executeScript("CREATE TRIGGER " + t.trigger("truncate") + " AFTER TRUNCATE" + on + run);
    // No station adds or removes a record between the count and the triggers.
    c.executeScript("LOCK TABLE " + db::quoteName(t.table) + " IN SHARE MODE");
}

// What an earlier database kept goes with its triggers, to be made afresh.
void dropEarlierCounts(db::Connection& c, const Counted& t)
{
    if (c.engine() == db::Engine::Server) {
        c.executeScript("DROP FUNCTION IF EXISTS vtr_count_rows() CASCADE");
        c.executeScript("DROP FUNCTION IF EXISTS " + db::quoteName("vtr_count_" + t.table) +
                        "() CASCADE");
    } else {
        for (const char* change : {"insert", "delete", "renumber"})
            c.executeScript("DROP TRIGGER IF EXISTS " + t.trigger(change));
    }
    c.executeScript("DROP TABLE IF EXISTS " + t.counts);
    c.executeScript("DROP TABLE IF EXISTS " + t.blocks);
    c.executeScript("DROP INDEX IF EXISTS " + t.typedByBlock);
}

} // namespace

void keepRowCounts(db::Connection& c)
{
    const Counted t;
    std::optional<db::Transaction> transaction;
    if (!c.inTransaction())
        transaction.emplace(c);
    dropEarlierCounts(c, t);
    if (c.engine() == db::Engine::Server)
        keepOnServer(c, t);
    else
        keepOnFile(c, t);
    c.execute("INSERT INTO " + t.counts + " (tablename, n) SELECT ?, count(*) FROM " +
                  db::quoteName(t.table),
              {t.table});
    c.execute("INSERT INTO " + t.blocks + " (tablename, keycolumn, block, n) SELECT " +
              t.literals() + ", " + t.blockOf("") + ", count(*) FROM " + db::quoteName(t.table) +
              " GROUP BY " + t.blockOf(""));
    c.executeScript("CREATE INDEX " + t.typedByBlock + " ON " + db::quoteName(t.table) + " (" +
                    t.blockOf("") + ", " + db::quoteName(kTyped) + ")");
    if (transaction)
        transaction->commit();
}

bool keepsRowCounts(const db::Connection& c)
{
    return !c.tableColumns(std::string(db::kRowBlocksTable)).empty() &&
           c.hasIndex(db::blockIndexName(kCounted, kTyped));
}

} // namespace vtr::schema
