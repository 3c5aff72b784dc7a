// The hostile-input table through the database layer: each text written with bound
// parameters and through the record set's optimistic update, read back byte for byte (a zero
// character included), and found by exactly; a text longer than its column is refused by the
// column's length rule. No statement is ever changed by the text, and the schema and the row
// counts are as the steps leave them.

#include "db/recordset.h"

#include "support/hostiletexts.h"
#include "support/sqlwatch.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

#include <functional>

#include <set>

namespace vtr::test {
// Test rows print as their names.
void PrintTo(const HostileText& hostile, std::ostream* out)
{
    *out << hostile.name;
}
} // namespace vtr::test

using namespace vtr;
using db::Recordset;
using db::Value;
using test::HostileText;

namespace {

constexpr int kReferenceSize = 30;    // tracking.reference
constexpr int kDescriptionSize = 200; // tracking.description
constexpr int kPlainRow = 50;         // a row holding no hostile text, edited with one
constexpr int kBoundRow = 100;        // written with bound parameters
constexpr int kAddedRow = 200;        // added through the record set

std::string upperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// A tracking row with its required columns and `reference`.
void insertRow(db::Connection& connection, int id, const Value& reference,
               const Value& description = {})
{
    connection.execute("INSERT INTO tracking (tracking_id, reference, description, designer, "
                       "\"user\", publication, noofimages, source_id, status, complete, editor) "
                       "VALUES (?, ?, ?, 'Ann Lee', 'jsmith', 'Atlas', 1, 70000, 'Open', 0, "
                       "'Cara')",
                       {id, reference, description});
}

void fillRequired(Recordset& rs, int id)
{
    for (const auto& [column, value] :
         std::initializer_list<std::pair<const char*, Value>>{{"tracking_id", id},
                                                              {"designer", "Ann Lee"},
                                                              {"user", "jsmith"},
                                                              {"publication", "Atlas"},
                                                              {"noofimages", 1},
                                                              {"source_id", 70000},
                                                              {"status", "Open"},
                                                              {"complete", 0},
                                                              {"editor", "Cara"}})
        rs.setField(column, value);
}

std::vector<std::int64_t> ids(const std::vector<db::Row>& rows)
{
    std::vector<std::int64_t> out;
    for (const db::Row& row : rows)
        out.push_back(row.at(0).toInt());
    return out;
}

db::ErrorKind refusal(const std::function<void()>& step)
{
    try {
        step();
    } catch (const db::Error& error) {
        return error.kind();
    }
    return db::ErrorKind::Other;
}

// Every step of the table on a fresh database with `text`; returns the statements prepared.
std::set<std::string> exercise(const std::string& text, const std::vector<std::string>& decoys)
{
    SCOPED_TRACE(testing::Message() << "text of " << text.size() << " bytes");
    const test::TempDatabase database;
    db::Connection connection = database.open();
    const auto schema = test::schemaOf(connection);
    auto counts = test::rowCounts(connection);
    const bool fitsReference = test::codePoints(text) <= kReferenceSize;
    const bool fitsDescription = test::codePoints(text) <= kDescriptionSize;
    std::set<std::string> statements;
    {
        const test::SqlRecorder recorder(connection);

        // Bound and read back without a table.
        EXPECT_EQ(connection.scalar("SELECT ?", {text}), Value(text));
        EXPECT_EQ(connection.scalar("SELECT length(CAST(? AS BLOB))", {text}),
                  Value(static_cast<std::int64_t>(text.size())));

        insertRow(connection, kPlainRow, "plain");
        for (std::size_t i = 0; i < decoys.size(); ++i)
            insertRow(connection, static_cast<int>(i) + 1, decoys[i]);
        counts["tracking"] += 1 + static_cast<std::int64_t>(decoys.size());
        counts["rowblocks"] = 1; // the kept count of the first block of record numbers

        // Bound parameters: stored and read back byte for byte, or refused whole.
        if (fitsReference) {
            insertRow(connection, kBoundRow, text, text);
            counts["tracking"] += 1;
            const db::Row back = connection
                                     .query("SELECT reference, description, length(CAST(reference "
                                            "AS BLOB)) FROM tracking "
                                            "WHERE tracking_id = ?",
                                            {kBoundRow})
                                     .at(0);
            EXPECT_EQ(back.at(0), Value(text));
            EXPECT_EQ(back.at(1), Value(text));
            EXPECT_EQ(back.at(2), Value(static_cast<std::int64_t>(text.size())));
        } else {
            EXPECT_EQ(refusal([&] { insertRow(connection, kBoundRow, text); }),
                      db::ErrorKind::Constraint);
            EXPECT_EQ(refusal([&] { insertRow(connection, kBoundRow, "ok", text); }),
                      db::ErrorKind::Constraint);
        }

        // The record set: a new row, then an optimistic edit of a row that holds no such
        // text; a second edit of the row must not take the text it now holds for a change
        // made elsewhere.
        Recordset rs = Recordset::open(connection, "SELECT * FROM tracking ORDER BY tracking_id");
        rs.addNew();
        fillRequired(rs, kAddedRow);
        rs.setField("reference", text);
        if (fitsReference) {
            rs.update();
            counts["tracking"] += 1;
            EXPECT_EQ(rs.field("reference"), Value(text));
        } else {
            EXPECT_EQ(refusal([&] { rs.update(); }), db::ErrorKind::Constraint);
            EXPECT_EQ(rs.editMode(), Recordset::EditMode::Adding); // the edit stays pending
            rs.cancelUpdate();
        }

        rs.moveFirst();
        EXPECT_TRUE(rs.find("tracking_id", kPlainRow));
        rs.setField("description", text);
        if (fitsDescription) {
            rs.update();
            EXPECT_EQ(rs.field("description"), Value(text));
            rs.setField("ISBN", "978-0");
            EXPECT_NO_THROW(rs.update());
            rs.refresh();
            EXPECT_EQ(rs.field("description"), Value(text));
            EXPECT_EQ(rs.field("ISBN"), Value("978-0"));
        } else {
            EXPECT_EQ(refusal([&] { rs.update(); }), db::ErrorKind::Constraint);
            rs.cancelUpdate();
            rs.refresh();
            EXPECT_EQ(rs.field("description"), Value());
        }

        // Found exactly: the rows holding the text, never a decoy; letter case aside, as the
        // column compares.
        std::vector<std::int64_t> holders;
        if (fitsReference)
            holders = {kBoundRow, kAddedRow};
        rs.requery();
        std::vector<std::int64_t> found;
        while (rs.find("reference", text)) {
            found.push_back(rs.field("tracking_id").toInt());
            rs.moveNext();
        }
        EXPECT_EQ(found, holders);
        rs.requery();
        EXPECT_EQ(rs.find("reference", upperAscii(text)), fitsReference);
        if (fitsReference) {
            EXPECT_EQ(rs.field("tracking_id"), Value(kBoundRow));
        }
        for (const std::string& decoy : decoys) {
            rs.requery();
            EXPECT_TRUE(rs.find("reference", decoy));
            if (!rs.eof()) {
                EXPECT_LT(rs.field("tracking_id").toInt(), kPlainRow) << "decoy " << decoy;
            }
        }

        // A WHERE with the bound text: an exact match, no pattern.
        EXPECT_EQ(ids(connection.query("SELECT tracking_id FROM tracking WHERE reference = ? "
                                       "COLLATE BINARY ORDER BY tracking_id",
                                       {text})),
                  holders);
        statements = recorder.statements();
    }
    EXPECT_EQ(test::schemaOf(connection), schema);
    EXPECT_EQ(test::rowCounts(connection), counts);
    return statements;
}

class HostileDb : public testing::TestWithParam<HostileText>
{
};

} // namespace

TEST_P(HostileDb, RoundTripsOrIsRefusedAndFindsExactly)
{
    const HostileText& hostile = GetParam();
    const std::set<std::string> plain = exercise(test::kBenignText, hostile.decoys);
    const std::set<std::string> seen = exercise(hostile.text, hostile.decoys);
    // Only statements the plain text also prepared: none was made from the text.
    for (const std::string& statement : seen)
        EXPECT_TRUE(plain.contains(statement)) << statement;
    EXPECT_FALSE(seen.empty());
}

// The engine's own equality on a NOCASE column stops at a zero character: "a\0c" equals
// "a\0b" there. The record set's find must not inherit that.
TEST(HostileDbZero, NoCaseEqualityOfTheEngineStopsAtZeroButFindDoesNot)
{
    using namespace std::string_literals;
    const test::TempDatabase database;
    db::Connection connection = database.open();
    insertRow(connection, 1, "a\0c"s);
    insertRow(connection, 2, "a\0b"s);
    insertRow(connection, 3, "A\0B"s);
    EXPECT_EQ(ids(connection.query(
                  "SELECT tracking_id FROM tracking WHERE reference = ? ORDER BY tracking_id",
                  {"a\0b"s})),
              (std::vector<std::int64_t>{1, 2, 3}));
    Recordset rs = Recordset::open(connection, "SELECT * FROM tracking ORDER BY tracking_id");
    ASSERT_TRUE(rs.find("reference", "a\0b"s));
    EXPECT_EQ(rs.field("tracking_id"), Value(2));
    rs.moveNext();
    ASSERT_TRUE(rs.find("reference", "a\0b"s)); // letter case aside
    EXPECT_EQ(rs.field("tracking_id"), Value(3));
    rs.moveNext();
    EXPECT_FALSE(rs.find("reference", "a\0b"s));
    rs.requery();
    ASSERT_TRUE(rs.find("reference", "a\0c"s));
    EXPECT_EQ(rs.field("tracking_id"), Value(1));
    rs.moveNext();
    EXPECT_FALSE(rs.find("reference", "a\0c"s));
    // Numbers still match a text column holding the number, as the column compares.
    rs.requery();
    EXPECT_TRUE(rs.find("tracking_id", "2"));
    EXPECT_EQ(rs.field("tracking_id"), Value(2));
}

INSTANTIATE_TEST_SUITE_P(Table, HostileDb, testing::ValuesIn(test::hostileTexts()),
                         [](const testing::TestParamInfo<HostileText>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });
