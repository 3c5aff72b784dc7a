/*
 * Tests that schema::writedefaults fills a fresh database with one system row, seeded lists and
 * placeholder rows. The first test checks every written value exactly, including the hashed
 * administrator password and the start-of-day date. The second shows that a failing call leaves
 * the database as it found it, and that a retry after the conflict is removed succeeds. Each test
 * opens its own TempDatabase and hands writedefaults a Recordset over sysinfo.
 */
#include "auth/password.h"
#include "db/recordset.h"
#include "schema/defaults.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

using namespace vtr;

namespace {

// Returns the single value a query yields as text, so counts, joined strings and numbers all
// compare as strings.
std::string column(const db::Connection& c, const std::string& sql)
{
    return c.scalar(sql).toText();
}

} // namespace

TEST(WriteDefaults, WritesTheSystemRowPlaceholdersAndListsExactly)
{
    const test::TempDatabase database;
    db::Connection c = database.open();
    db::Recordset sysinfo = db::Recordset::open(c, "Select * From sysinfo");
    schema::writedefaults(c, sysinfo, "Admin Pass");

    // Count and counters joined into one string: "1:10000,70000,80000" means exactly one row,
    // whose next item, source and agent numbers are 10000, 70000 and 80000.
    EXPECT_EQ(column(c, "SELECT count(*) || ':' || nextitem || ',' || nextsource || ',' || "
                        "nextagent FROM sysinfo"),
              "1:10000,70000,80000");
    // Checked through verifyPassword rather than compared, since the column holds a hash that
    // verifies against the plain text.
    EXPECT_TRUE(auth::verifyPassword(column(c, "SELECT password FROM sysinfo"), "Admin Pass"));
    // Only the first ten characters, the date part of the date-time, are compared, so the time of
    // writing does not matter.
    EXPECT_EQ(column(c, "SELECT startofdayrun FROM sysinfo").substr(0, 10),
              schema::currentDateTime().substr(0, 10));

    // Each pair is a query and the exact text it must yield. ifnull shows a null column as '-',
    // and ordering by rowid checks the insertion order of the lists too.
    const std::pair<const char*, const char*> expected[] = {
        {"SELECT group_concat(agent_id || '|' || company || '|' || add1 || '|' || "
         "ifnull(add2, '-') || '|' || county || '|' || postcode || '|' || contact1 || '|' || tel "
         "|| '|' || email, ';') FROM agent",
         "999999|No Agent|No Address|-|No County|NoPostcode|No Contact|0|No Email"},
        {"SELECT group_concat(source_id || '|' || name || '|' || add1 || '|' || county || '|' || "
         "postcode || '|' || tel || '|' || agent_id || '|' || graphictype || '|' || agerange || "
         "'|' || email || '|' || ifnull(fax, '-'), ';') FROM source",
         "99999|Dummy Source|No Address|No County|NoPostcode|0|999999|Unknown|Target "
         "Unknown|No Email|-"},
        {"SELECT group_concat(status, ';') FROM (SELECT status FROM trackingstatus ORDER BY rowid)",
         "Ordered/Comissioned;Awaiting Return;Roughs;Final Artwork;Held In House;Images "
         "In;Images Returned;Cancelled"},
        {"SELECT group_concat(rights, ';') FROM (SELECT rights FROM rights ORDER BY rowid)",
         "UK & Commonwealth (excl. Canada);UK Eire & Commonwealth(excl.Canada);World;World (sb - "
         "UK And Commonwealth);UK only"},
        {"SELECT group_concat(type) FROM graphictype", "Unknown"},
        {"SELECT group_concat(target) FROM targetranges", "Target Unknown"},
        {"SELECT group_concat(usages) FROM usages", "Unknown"},
        {"SELECT group_concat(webtype) FROM webtype", "Unknown"},
        {"SELECT group_concat(passedto) FROM passed", "Unknown"},
        {"SELECT count(*) FROM designer", "0"},
        {"SELECT count(*) FROM editor", "0"},
        {"SELECT count(*) FROM publication", "0"},
        {"SELECT count(*) FROM userinfo", "0"},
    };
    // Streaming sql names the query that failed.
    for (const auto& [sql, value] : expected)
        EXPECT_EQ(column(c, sql), value) << sql;
}

TEST(WriteDefaults, OverwritesAnExistingSystemRowAndIsAllOrNothing)
{
    const test::TempDatabase database;
    db::Connection c = database.open();
    // An existing system row with other values, to show that it is replaced rather than joined by
    // a second row.
    c.execute("INSERT INTO sysinfo VALUES ('2001-01-01 00:00:00', 'old', 1, 2, 3)");
    c.execute("INSERT INTO rights VALUES ('World')"); // makes the list defaults collide
    db::Recordset sysinfo = db::Recordset::open(c, "Select * From sysinfo");

    EXPECT_THROW(schema::writedefaults(c, sysinfo, "pw"), db::Error);
    // The old password survives and no agent row exists, so the rows written before the collision
    // were undone too.
    EXPECT_EQ(column(c, "SELECT password FROM sysinfo"), "old");
    EXPECT_EQ(column(c, "SELECT count(*) FROM agent"), "0");

    c.execute("DELETE FROM rights");
    // The recordset is read again so the second call sees the table as it stands after the failed
    // one.
    sysinfo.requery();
    schema::writedefaults(c, sysinfo, "pw");
    // One row, the old one overwritten with the default next item.
    EXPECT_EQ(column(c, "SELECT count(*) || ':' || nextitem FROM sysinfo"), "1:10000");
}
