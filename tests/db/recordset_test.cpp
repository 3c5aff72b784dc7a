#include "db/recordset.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

using namespace vtr;
using db::Recordset;

namespace {

class RecordsetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* login : {"ann", "bob", "cat", "dan", "eve"})
            addUser(login, 0);
    }

    void addUser(const std::string& login, int status)
    {
        other.execute("INSERT INTO userinfo (first_name, last_name, login, password, status, "
                      "workstation) VALUES (?, 'Last', ?, 'hash', ?, '')",
                      {"First " + login, login, status});
    }

    Recordset users()
    {
        return Recordset::open(connection, "SELECT * FROM userinfo ORDER BY login");
    }

    test::TempDatabase database;
    db::Connection connection = database.open();
    db::Connection other = database.open(); // another workstation on the same file
};

std::string login(const Recordset& rs)
{
    return rs.field("login").toText();
}

} // namespace

TEST_F(RecordsetTest, MovesAndPositionsAtBothEnds)
{
    Recordset rs = users();
    EXPECT_EQ(rs.recordCount(), 5);
    EXPECT_EQ(rs.absolutePosition(), 1);
    EXPECT_EQ(login(rs), "ann");

    rs.movePrevious();
    EXPECT_TRUE(rs.bof());
    EXPECT_FALSE(rs.eof());
    EXPECT_EQ(rs.absolutePosition(), Recordset::kPositionBof);
    EXPECT_THROW(rs.field("login"), db::Error);

    rs.moveNext();
    EXPECT_EQ(login(rs), "ann");
    rs.moveLast();
    EXPECT_EQ(rs.absolutePosition(), 5);
    EXPECT_EQ(login(rs), "eve");
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(rs.absolutePosition(), Recordset::kPositionEof);
    rs.moveNext(); // stays past the end rather than failing
    EXPECT_TRUE(rs.eof());
    rs.movePrevious();
    EXPECT_EQ(login(rs), "eve");

    rs.setAbsolutePosition(3);
    EXPECT_EQ(login(rs), "cat");
    EXPECT_EQ(rs.field(2).toText(), "cat"); // by ordinal: login is the third column
}

TEST_F(RecordsetTest, EmptySetIsAtBothEnds)
{
    Recordset rs =
        Recordset::open(connection, "SELECT * FROM userinfo WHERE login = ?", {"nobody"});
    EXPECT_EQ(rs.recordCount(), 0);
    EXPECT_TRUE(rs.bof());
    EXPECT_TRUE(rs.eof());
    rs.moveFirst();
    rs.moveLast();
    EXPECT_TRUE(rs.bof() && rs.eof());
}

TEST_F(RecordsetTest, ParametersSelectRowsWithoutRegardToLetterCase)
{
    Recordset rs = Recordset::open(connection, "Select * From userinfo WHERE login = ?", {"BOB"});
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(login(rs), "bob");
}

TEST_F(RecordsetTest, ColumnsAreTheSelectedOnesFoundWithoutRegardToLetterCase)
{
    const Recordset rs =
        Recordset::open(connection, "SELECT status, Login FROM userinfo ORDER BY login");
    EXPECT_EQ(rs.columnIndex("status"), 0);
    EXPECT_EQ(rs.columnIndex("LOGIN"), 1);
    EXPECT_EQ(rs.field("lOgIn"), db::Value("ann"));
    EXPECT_THROW(rs.columnIndex("first_name"), db::Error); // in the table, not selected
    EXPECT_THROW(rs.columnIndex("log"), db::Error);
}

TEST_F(RecordsetTest, FindSearchesForwardFromTheCurrentRow)
{
    Recordset rs = users();
    rs.setAbsolutePosition(2);
    EXPECT_TRUE(rs.find("login", "DAN")); // letter case ignored, as the column compares
    EXPECT_EQ(rs.absolutePosition(), 4);
    EXPECT_TRUE(rs.find("login", "dan")); // the current row counts
    EXPECT_EQ(rs.absolutePosition(), 4);
    EXPECT_FALSE(rs.find("login", "ann")); // behind the current row
    EXPECT_TRUE(rs.eof());
    rs.moveFirst();
    EXPECT_TRUE(rs.find("login", "ann"));
    EXPECT_EQ(rs.absolutePosition(), 1);
}

TEST_F(RecordsetTest, FindStaysWithinTheRecordSetsOwnRowsAndPreparesOnce)
{
    // ann comes first in the table and matches, but the record set's filter leaves her out.
    other.execute("UPDATE userinfo SET status = 1 WHERE login = 'ann'");
    other.execute("UPDATE userinfo SET last_name = 'Ærø' WHERE login IN ('ann', 'cat', 'eve')");
    Recordset rs =
        Recordset::open(connection, "SELECT * FROM userinfo WHERE status = ? ORDER BY login", {0});
    int prepared = 0;
    connection.setStatementTrace([&](std::string_view) { ++prepared; });

    EXPECT_TRUE(rs.find("last_name", "æRØ"));
    EXPECT_EQ(login(rs), "cat");
    EXPECT_EQ(prepared, 1); // the find's own, kept for the next find
    rs.moveNext();
    EXPECT_TRUE(rs.find("last_name", "ÆRØ"));
    EXPECT_EQ(login(rs), "eve");
    rs.moveNext();
    EXPECT_FALSE(rs.find("last_name", "ærø"));
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(prepared, 1);
    connection.setStatementTrace({});
    // A row the record set's filter lets in after it was opened is not one of its rows.
    other.execute("UPDATE userinfo SET status = 0 WHERE login = 'ann'");
    rs.moveFirst();
    EXPECT_TRUE(rs.find("last_name", "Ærø"));
    EXPECT_EQ(login(rs), "cat");
}

TEST_F(RecordsetTest, CloneKeepsItsOwnPosition)
{
    Recordset rs = users();
    rs.setAbsolutePosition(2);
    Recordset copy = rs.clone();
    EXPECT_EQ(login(copy), "bob");
    copy.moveLast();
    EXPECT_EQ(login(copy), "eve");
    EXPECT_EQ(login(rs), "bob");
}

TEST_F(RecordsetTest, SeesOtherStationsChangesOnRefetchAndNewRowsAfterRequery)
{
    Recordset rs = users();
    other.execute("UPDATE userinfo SET status = 2 WHERE login = 'bob'");
    addUser("abe", 0);

    rs.moveNext();
    EXPECT_EQ(login(rs), "bob");
    EXPECT_EQ(rs.field("status").toInt(), 2);
    EXPECT_EQ(rs.recordCount(), 5);

    rs.requery();
    EXPECT_EQ(rs.recordCount(), 6);
    EXPECT_EQ(login(rs), "abe");
}

TEST_F(RecordsetTest, RowDeletedByAnotherStationIsReported)
{
    Recordset rs = users();
    other.execute("DELETE FROM userinfo WHERE login = 'bob'");
    rs.moveNext();
    EXPECT_TRUE(rs.isDeleted());
    EXPECT_THROW(rs.field("login"), db::Error);
}

TEST_F(RecordsetTest, AddNewInsertsAndBecomesCurrent)
{
    Recordset rs = users();
    rs.addNew();
    rs.setField("first_name", "Fay");
    rs.setField("last_name", "Lee");
    rs.setField("login", "fay");
    rs.setField("password", "hash");
    rs.setField("status", 0);
    rs.update();
    EXPECT_EQ(rs.recordCount(), 6);
    EXPECT_EQ(rs.absolutePosition(), 6);
    EXPECT_EQ(login(rs), "fay");
    EXPECT_TRUE(rs.field("workstation").isNull());
    EXPECT_EQ(other.scalar("SELECT count(*) FROM userinfo").toInt(), 6);
}

TEST_F(RecordsetTest, FailedInsertKeepsTheEditPending)
{
    Recordset rs = users();
    rs.addNew();
    rs.setField("login", "gus"); // required names missing
    EXPECT_THROW(rs.update(), db::Error);
    EXPECT_EQ(rs.editMode(), Recordset::EditMode::Adding);
    EXPECT_EQ(rs.field("login").toText(), "gus");
    rs.cancelUpdate();
    EXPECT_EQ(rs.recordCount(), 5);
}

TEST_F(RecordsetTest, UpdateWritesOnlyWhenTheRowIsAsFetched)
{
    struct Case
    {
        const char* name;
        const char* otherChange; // what another station does after our fetch
        db::ErrorKind expected;
    };
    const Case cases[] = {
        {"status changed", "UPDATE userinfo SET status = 1 WHERE login = 'cat'",
         db::ErrorKind::Conflict},
        {"only letter case changed",
         "UPDATE userinfo SET first_name = 'FIRST CAT' WHERE login = 'cat'",
         db::ErrorKind::Conflict},
        {"row deleted", "DELETE FROM userinfo WHERE login = 'cat'", db::ErrorKind::Deleted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        other.execute("DELETE FROM userinfo WHERE login = 'cat'");
        addUser("cat", 0);
        Recordset rs = Recordset::open(connection, "SELECT * FROM userinfo WHERE login = 'cat'");
        rs.setField("workstation", "PC1");
        other.execute(c.otherChange);
        try {
            rs.update();
            ADD_FAILURE() << "overwrote another station's change";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.kind(), c.expected) << e.what();
        }
        EXPECT_EQ(rs.editMode(), Recordset::EditMode::Editing);
    }

    // Unchanged by anyone else: the write lands and the row is fetched afresh.
    Recordset rs = Recordset::open(connection, "SELECT * FROM userinfo WHERE login = 'dan'");
    rs.setField("status", 1);
    rs.setField("workstation", "PC1");
    rs.update();
    EXPECT_EQ(rs.editMode(), Recordset::EditMode::None);
    EXPECT_EQ(other.scalar("SELECT workstation FROM userinfo WHERE login = 'dan'").toText(), "PC1");
    EXPECT_EQ(rs.field("status").toInt(), 1);
}

TEST_F(RecordsetTest, RefusesWhatIsNotASingleTableSelect)
{
    EXPECT_THROW(Recordset::open(connection, "SELECT * FROM userinfo, tracking"), db::Error);
    EXPECT_THROW(Recordset::open(connection, "DELETE FROM userinfo"), db::Error);
}

TEST_F(RecordsetTest, PendingChangesAreTheFieldsThatDifferFromTheRowAsFetched)
{
    Recordset rs = users();
    rs.setField("first_name", "First ann"); // set, but as fetched
    rs.setField("last_name", "LAST");       // only the letter case differs
    rs.setField("workstation", db::Value());
    const std::vector<db::FieldChange> editing = rs.pendingChanges();
    ASSERT_EQ(editing.size(), 2u);
    EXPECT_EQ(editing[0].column, "last_name");
    EXPECT_EQ(editing[0].before, db::Value("Last"));
    EXPECT_EQ(editing[0].after, db::Value("LAST"));
    EXPECT_EQ(editing[1].column, "workstation");
    EXPECT_EQ(editing[1].before, db::Value(""));
    EXPECT_TRUE(editing[1].after.isNull());

    rs.cancelUpdate();
    rs.addNew();
    rs.setField("login", "fay");
    rs.setField("status", 0);
    const std::vector<db::FieldChange> adding = rs.pendingChanges();
    ASSERT_EQ(adding.size(), 2u);
    EXPECT_TRUE(adding[0].before.isNull());
    EXPECT_EQ(adding[1].after, db::Value(0));
}
