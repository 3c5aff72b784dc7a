/*
 * Tests schema::history. Saving through a Recordset records one entry per changed field with login
 * and workstation. A new row gets a single creation entry, a password change gets a marker instead
 * of its hash, and of sysinfo only the administrator password is recorded. read filters by table,
 * key and date, and countBefore agrees with pruneBefore. The fixture seeds tracking row 10417 and
 * one userinfo row for every test. save writes as the application windows do: open, optionally
 * addNew, set fields, then recordSave before update inside one transaction that is committed.
 */
#include "schema/history.h"

#include "db/recordset.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

using namespace vtr;
namespace history = schema::history;

namespace {

// The author every save is recorded under; the entries are checked for this login and workstation.
const history::Author kAnn{"ann", "WS-12"};

class HistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Seed values give each case a known old value: fee1 1250000 shows as £125.00, returndate
        // as 14/12/2026, and rights is null.
        c.execute("INSERT INTO tracking (tracking_id, reference, designer, user, publication, "
                  "noofimages, source_id, status, complete, editor, fee1, returndate, rights, "
                  "recstatus, recuser, hasnotes) VALUES (10417, 'REF-1', 'Ann Lee', 'U', 'P', "
                  "3, 7, 'Roughs', 0, 'E', 1250000, '2026-12-14 00:00:00', NULL, 1, 'ann', '0')");
        c.execute("INSERT INTO userinfo (first_name, last_name, login, password, status, "
                  "workstation) VALUES ('Ann', 'Lee', 'ann', 'old-hash', 1, 'WS-12')");
    }

    // Saves `fields` over the row of `table` at `where` as the windows do, recording it.
    void save(const std::string& select, const db::Params& params,
              const std::vector<std::pair<std::string, db::Value>>& fields, bool adding = false)
    {
        db::Recordset rs = db::Recordset::open(c, select, params);
        if (adding)
            rs.addNew();
        for (const auto& [column, value] : fields)
            rs.setField(column, value);
        // recordSave gets the pending changes before update writes the row, and both happen inside
        // one transaction, so the history and the change commit together.
        db::Transaction transaction(c);
        history::recordSave(c, kAnn, rs, rs.pendingChanges(), adding);
        rs.update();
        transaction.commit();
    }

    void saveRecord(const std::vector<std::pair<std::string, db::Value>>& fields)
    {
        save("SELECT * FROM tracking WHERE tracking_id = ?", {10417}, fields);
    }

    // Entries for one table and key, with no date bound.
    std::vector<history::Entry> entries(const std::string& table, const std::string& key) const
    {
        return history::read(c, {table, key, {}});
    }

    test::TempDatabase database;
    db::Connection c = database.open();
};

// One save case: a label, the fields set on row 10417, and the entries expected in the order read
// returns them.
struct FieldCase
{
    const char* what;
    std::vector<std::pair<std::string, db::Value>> fields;
    // column, old and new as stored and as shown; empty: nothing is recorded
    std::vector<std::array<std::string, 5>> expected;
};

TEST_F(HistoryTest, ASaveRecordsOneEntryPerChangedFieldAndNoneForTheRest)
{
    const std::vector<FieldCase> cases{
        {"text", {{"reference", "REF-2"}}, {{"reference", "REF-1", "REF-2", "REF-1", "REF-2"}}},
        {"letter case alone is a change",
         {{"designer", "ANN LEE"}},
         {{"designer", "Ann Lee", "ANN LEE", "Ann Lee", "ANN LEE"}}},
        {"number", {{"noofimages", 4}}, {{"noofimages", "3", "4", "3", "4"}}},
        {"date",
         {{"returndate", "2027-01-05 00:00:00"}},
         {{"returndate", "2026-12-14 00:00:00", "2027-01-05 00:00:00", "14/12/2026",
           "05/01/2027"}}},
        {"date cleared",
         {{"returndate", db::Value()}},
         {{"returndate", "2026-12-14 00:00:00", "", "14/12/2026", ""}}},
        {"money", {{"fee1", 12345678}}, {{"fee1", "1250000", "12345678", "£125.00", "£1,234.57"}}},
        {"unchanged fields set again",
         {{"reference", "REF-1"}, {"noofimages", 3}, {"fee1", 1250000}},
         {}},
        {"a blank stays blank, null or empty", {{"rights", ""}}, {}},
        {"lock columns and the notes flag",
         {{"recstatus", 0}, {"recuser", ""}, {"hasnotes", "1"}},
         {}},
        {"two fields, one unchanged",
         {{"status", "Artwork"}, {"editor", "E"}},
         {{"status", "Roughs", "Artwork", "Roughs", "Artwork"}}},
    };
    for (const FieldCase& test : cases) {
        SCOPED_TRACE(test.what);
        // Entries from earlier cases are counted. After the save, resize keeps only the first,
        // newest entries, which relies on read returning newest first.
        const std::size_t before = entries("tracking", "10417").size();
        saveRecord(test.fields);
        std::vector<history::Entry> now = entries("tracking", "10417");
        now.resize(now.size() - before);
        ASSERT_EQ(now.size(), test.expected.size());
        for (std::size_t i = 0; i < now.size(); ++i) {
            const history::Entry& e = now[i];
            const auto& [column, oldStored, newStored, oldShown, newShown] = test.expected[i];
            EXPECT_EQ(e.column, column);
            EXPECT_EQ(e.oldValue.toText(), oldStored);
            EXPECT_EQ(e.newValue.toText(), newStored);
            // shown formats for display: dates as day/month/year, and money as the stored number
            // divided by 10000, rounded and grouped, so 12345678 shows as £1,234.57.
            EXPECT_EQ(history::shown(e.table, e.column, e.oldValue), oldShown);
            EXPECT_EQ(history::shown(e.table, e.column, e.newValue), newShown);
            EXPECT_EQ(e.login, "ann");
            EXPECT_EQ(e.workstation, "WS-12");
            // changed holds a 19-character date-time, such as 2026-01-01 09:00:00.
            EXPECT_EQ(e.changed.size(), 19u);
        }
        // Undone for the next case, unrecorded.
        c.execute("UPDATE tracking SET reference = 'REF-1', designer = 'Ann Lee', noofimages = 3, "
                  "returndate = '2026-12-14 00:00:00', fee1 = 1250000, status = 'Roughs'");
    }
}

TEST_F(HistoryTest, ANewRowIsOneCreationEntryUnderItsKey)
{
    // adding is true, so the row is new: one entry keyed by agent_id 12, with an empty column, a
    // null old value and kCreated as the new value.
    save("SELECT * FROM agent", {},
         {{"agent_id", 12},
          {"company", "Acme"},
          {"add1", "1 High St"},
          {"county", "Kent"},
          {"postcode", "CT1"},
          {"contact1", "Al"},
          {"tel", "01227"}},
         true);
    // The designer row is keyed by the name itself.
    save("SELECT designer FROM designer", {}, {{"designer", "Bo Diaz"}}, true);
    const std::vector<history::Entry> agent = entries("agent", "12");
    ASSERT_EQ(agent.size(), 1u);
    EXPECT_EQ(agent[0].column, "");
    EXPECT_EQ(agent[0].newValue.toText(), history::kCreated);
    EXPECT_TRUE(agent[0].oldValue.isNull());
    EXPECT_EQ(entries("designer", "Bo Diaz").size(), 1u);
}

TEST_F(HistoryTest, APasswordIsRecordedAsChangedWithoutItsHash)
{
    // Three fields change, but the workstation yields no entry; only the password and status are
    // recorded.
    save("SELECT * FROM userinfo WHERE login = ?", {"ann"},
         {{"password", "new-hash"}, {"workstation", "WS-99"}, {"status", 2}});
    const std::vector<history::Entry> ann = entries("userinfo", "ann");
    ASSERT_EQ(ann.size(), 2u);
    EXPECT_EQ(ann[0].column, "status"); // newest first: written after the password
    EXPECT_EQ(ann[1].column, "password");
    EXPECT_TRUE(ann[1].oldValue.isNull());
    EXPECT_EQ(ann[1].newValue.toText(), history::kPasswordChanged);
    // No old or new value anywhere in the history contains the hash text.
    EXPECT_EQ(c.scalar("SELECT count(*) FROM history WHERE oldvalue LIKE '%hash%' OR newvalue "
                       "LIKE '%hash%'")
                  .toInt(),
              0);
}

TEST_F(HistoryTest, OfTheSystemRowOnlyTheAdministratorsPasswordIsRecorded)
{
    // Neither a new sodrpt row nor changes to the counters or the start-of-day date of sysinfo
    // record anything.
    c.execute("INSERT INTO sysinfo (startofdayrun, password, nextitem, nextsource, nextagent) "
              "VALUES ('2026-12-14 00:00:00', 'old-hash', 10000, 1, 1)");
    save("SELECT * FROM sodrpt", {}, {{"tracking_id", 10417}, {"grouping", 1}}, true);
    save("SELECT * FROM sysinfo", {}, {{"nextitem", 99}, {"startofdayrun", "2026-12-15 00:00:00"}});
    EXPECT_EQ(c.scalar("SELECT count(*) FROM history").toInt(), 0);
    save("SELECT * FROM sysinfo", {}, {{"password", "new-hash"}, {"nextitem", 100}});
    // An empty filter reads every entry: exactly one, under the key "administrator".
    const std::vector<history::Entry> all = history::read(c, {});
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].table, "sysinfo");
    EXPECT_EQ(all[0].key, "administrator");
    EXPECT_EQ(all[0].newValue.toText(), history::kPasswordChanged);
}

TEST_F(HistoryTest, ReadsFilterByKeyAndDateAndPruneCountsWhatGoes)
{
    // Six entries, two keys at three dates, written directly rather than through recordSave.
    for (const char* when : {"2026-01-01 09:00:00", "2026-06-01 09:00:00", "2026-12-01 09:00:00"})
        for (const char* key : {"1", "2"})
            c.execute("INSERT INTO history (tablename, keyvalue, columnname, login, changed) "
                      "VALUES ('tracking', ?, 'reference', 'ann', ?)",
                      {key, when});
    const std::vector<history::Entry> one = history::read(c, {"tracking", "1", {}});
    ASSERT_EQ(one.size(), 3u);
    EXPECT_EQ(one.front().changed, "2026-12-01 09:00:00");
    // A lower date bound keeps the June and December entries of both keys: four.
    EXPECT_EQ(history::read(c, {{}, {}, "2026-06-01 00:00:00"}).size(), 4u);
    EXPECT_EQ(history::read(c, {"agent", "1", {}}).size(), 0u);

    // Strictly earlier: only the two January entries count, so an entry exactly at the bound
    // stays. The count equals what pruning removes, leaving four.
    EXPECT_EQ(history::countBefore(c, "2026-06-01 09:00:00"), 2);
    EXPECT_EQ(history::pruneBefore(c, "2026-06-01 09:00:00"), 2);
    EXPECT_EQ(history::read(c, {}).size(), 4u);
}

} // namespace
