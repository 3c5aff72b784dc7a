/*
 * Tests the tracking window's formats and record operations without the window itself. The formats
 * cover money, counts and dates, both shown and taken back from typed text. The operations cover
 * record locks between two stations, the record-number counter, source lookups and the notes text.
 * The TrackingRecords fixture creates a temporary database with one system row and one free
 * tracking record. It opens two connections on that database: c for this station and elsewhere for
 * another, so a test can change data behind the first station's back.
 */
#include "client/notes.h"
#include "client/trackingfields.h"
#include "client/trackingrecord.h"

#include "db/recordset.h"
#include "schema/createdatabase.h"
#include "support/tempdatabase.h"
#include "values/money.h"
#include "values/stored.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

using namespace vtr;
using namespace vtr::client;

namespace {

using Amount = std::optional<std::int64_t>;

TEST(TrackingFormats, AmountsShowAndTypedBack)
{
    // Amounts are stored in ten-thousandths of a pound, so 12345000 shows as £1,234.50 and 5000 as
    // £0.50.
    EXPECT_EQ(showcurrency(db::Value(12345000)), QStringLiteral("£1,234.50"));
    EXPECT_EQ(showcurrency(db::Value(5000)), QStringLiteral("£0.50"));
    EXPECT_EQ(showcurrency(db::Value(-12345000)), QStringLiteral("-£1,234.50"));
    EXPECT_EQ(showcurrency(db::Value(1234567890000)), QStringLiteral("£123,456,789.00"));
    EXPECT_EQ(showcurrency(db::Value()), QString());

    // Typed amounts may carry a pound sign, commas in their thousands places and blanks around
    // them. 0.00005 is half a unit and comes back as 1. Misplaced commas, a doubled sign, letters,
    // blanks alone, exponent form and "inf" are all refused.
    const std::vector<std::pair<const char*, Amount>> typed{
        {"1234.5", 12345000},   {"1,234.50", 12345000}, {"£1,234.50", 12345000},
        {" 12 ", 120000},       {"0.00005", 1},         {"-£5", -50000},
        {"12a", std::nullopt},  {"£", std::nullopt},    {"1,2,3", std::nullopt},
        {"--5", std::nullopt},  {"inf", std::nullopt},  {"   ", std::nullopt},
        {"1e20", std::nullopt},
    };
    for (const auto& [text, amount] : typed)
        EXPECT_EQ(values::takemoney(QString::fromUtf8(text)), amount) << text;
    // What a box shows is taken back as the same amount.
    for (std::int64_t stored : {0LL, 5000LL, 12345000LL, 98765432100LL})
        EXPECT_EQ(values::takemoney(showcurrency(db::Value(stored))), stored);
}

TEST(TrackingFormats, CountsAndDates)
{
    EXPECT_EQ(takecount(QStringLiteral("3")), 3);
    // A count with a zero fraction is taken. Eleven nines is beyond the count's range and is
    // refused.
    EXPECT_EQ(takecount(QStringLiteral("3.0")), 3);
    EXPECT_EQ(takecount(QStringLiteral("three")), std::nullopt);
    EXPECT_EQ(takecount(QString()), std::nullopt);
    EXPECT_EQ(takecount(QStringLiteral("99999999999")), std::nullopt);

    // Dates are typed into a dd/mm/yyyy mask. A blank after a single day digit is accepted. A
    // two-digit year, a blank inside the month, an empty mask, a zero day, a month past 12 and a
    // day the month lacks are refused, as is the 29th of February outside a leap year.
    const std::vector<std::pair<const char*, std::optional<QDate>>> shown{
        {"28/02/2025", QDate(2025, 2, 28)}, {"29/02/2024", QDate(2024, 2, 29)},
        {"1 /02/2005", QDate(2005, 2, 1)},  {"31/02/2005", std::nullopt},
        {"29/02/2025", std::nullopt},       {"12/0 /    ", std::nullopt},
        {"01/02/05  ", std::nullopt},       {"  /  /    ", std::nullopt},
        {"00/01/2005", std::nullopt},       {"01/13/2005", std::nullopt},
    };
    for (const auto& [text, date] : shown)
        EXPECT_EQ(takedate(QString::fromUtf8(text)), date) << text;
    // Only the date part of a stored time stamp is shown. An empty value shows the empty mask
    // kEmptyDate.
    EXPECT_EQ(showdate(db::Value("2025-03-01 14:30:00")), QStringLiteral("01/03/2025"));
    EXPECT_EQ(showdate(db::Value()), kEmptyDate);
    // Dates are stored as text at midnight.
    EXPECT_EQ(values::storedtext(QDate(2026, 1, 5)), "2026-01-05 00:00:00");
}

class TrackingRecords : public ::testing::Test
{
protected:
    TrackingRecords()
    {
        // The counter in nextitem holds the last number used, so the first record number handed
        // out is one above it.
        c.execute("INSERT INTO sysinfo VALUES ('2026-01-05 09:00:00', 'x', 10000, 70000, 80000)");
        // The record starts free of locks: recuser is empty and recstatus is 0.
        c.execute("INSERT INTO tracking (tracking_id, designer, user, publication, noofimages, "
                  "source_id, status, complete, editor, recuser, recstatus) VALUES "
                  "(10001, 'Ann', 'jsmith', 'Atlas', 1, 70000, 'Open', 0, 'Cara', '', 0)");
    }

    // Each station reads the record through its own recordset, as two open windows would.
    db::Recordset first(db::Connection& connection) const
    {
        return db::Recordset::open(connection, "SELECT * FROM tracking ORDER BY tracking_ID");
    }

    test::TempDatabase database;
    db::Connection c = database.open();
    db::Connection elsewhere = database.open();
};

// Two stations saw the record free; the first lock wins and the second learns its holder.
TEST_F(TrackingRecords, OneOfTwoLocksWins)
{
    db::Recordset mine = first(c);
    db::Recordset theirs = first(elsewhere);
    EXPECT_EQ(lockrecord(elsewhere, theirs, QStringLiteral("akhan"), {}).kind, LockOutcome::Locked);
    const LockOutcome outcome = lockrecord(c, mine, QStringLiteral("jsmith"), {});
    EXPECT_EQ(outcome.kind, LockOutcome::HeldBy);
    EXPECT_EQ(outcome.holder, QStringLiteral("akhan"));
    // The losing recordset is not put into edit mode. lockholder on it already names the winner.
    EXPECT_EQ(mine.editMode(), db::Recordset::EditMode::None);
    EXPECT_EQ(lockholder(mine), QStringLiteral("akhan"));

    // A Cancel releases only its own lock.
    EXPECT_FALSE(unlockrecord(c, 10001, QStringLiteral("jsmith"), true, {}));
    EXPECT_EQ(c.scalar("SELECT recuser FROM tracking").toText(), "akhan");
    // The holder's name matches in any letter case. Releasing the lock clears recstatus and
    // recuser.
    EXPECT_TRUE(unlockrecord(c, 10001, QStringLiteral("AKHAN"), true, {}));
    EXPECT_EQ(c.query("SELECT recstatus, recuser, hasnotes FROM tracking")[0],
              db::Row({0, "", "1"}));
}

TEST_F(TrackingRecords, LockOnARowChangedOrDeletedElsewhere)
{
    db::Recordset mine = first(c);
    elsewhere.execute("UPDATE tracking SET designer = 'Bob'");
    // A row changed since it was read is refused as Changed, and the recordset is fetched again,
    // so a retry sees the new values. Once the row is gone, the outcome is Deleted.
    EXPECT_EQ(lockrecord(c, mine, QStringLiteral("jsmith"), {}).kind, LockOutcome::Changed);
    EXPECT_EQ(mine.field("designer").toText(), "Bob"); // fetched afresh
    elsewhere.execute("DELETE FROM tracking");
    EXPECT_EQ(lockrecord(c, mine, QStringLiteral("jsmith"), {}).kind, LockOutcome::Deleted);
}

TEST_F(TrackingRecords, NumbersComeFromTheCounter)
{
    {
        // Numbers are drawn from sysinfo within the caller's transaction. Rolling back at the end
        // of the block restores the counter, so no number is spent.
        db::Transaction transaction(c);
        EXPECT_EQ(nextrecordid(c), 10001);
        EXPECT_EQ(nextrecordid(c), 10002);
    } // rolled back: no number used
    EXPECT_EQ(c.scalar("SELECT nextitem FROM sysinfo").toInt(), 10000);
    c.execute("DELETE FROM sysinfo");
    // With no counter row, nextrecordid throws rather than making up a number.
    EXPECT_THROW(nextrecordid(c), std::runtime_error);
}

TEST_F(TrackingRecords, SourcesByNameAndNumber)
{
    c.execute("INSERT INTO source (source_id, name, add1, county, postcode, tel, agent_id, "
              "graphictype, agerange) VALUES (70001, 'O''Brien Pictures', 'a', 'b', 'c', 'd', "
              "999999, 'e', 'f')");
    // Lookup by name ignores letter case but must match the whole name. A quote inside the name
    // passes through intact.
    EXPECT_EQ(sourceidof(c, QStringLiteral("o'brien pictures")), 70001);
    EXPECT_EQ(sourceidof(c, QStringLiteral("O'Brien")), std::nullopt);
    SourceNames names(c);
    // An id with no source gives an empty name.
    EXPECT_EQ(names.nameof(db::Value(1)), QString());
    EXPECT_EQ(names.nameof(db::Value(70001)), QStringLiteral("O'Brien Pictures"));
    // The statement kept between reads holds no lock: another station renames the source
    // at once, and the next read sees the new name.
    elsewhere.execute("UPDATE source SET name = 'Brien' WHERE source_id = 70001");
    EXPECT_EQ(names.nameof(db::Value(70001)), QStringLiteral("Brien"));
}

TEST_F(TrackingRecords, NotesTextOldestFirst)
{
    addnote(c, 10001, QStringLiteral("jsmith"), QStringLiteral("Later"),
            QDateTime(QDate(2026, 1, 6), QTime(14, 5, 9)));
    // This hand-made row has note_id 0 and a later date, yet it comes first in the text. The notes
    // are therefore ordered by note id, not by date.
    c.execute("INSERT INTO notes (note_id, tracking_id, note_date, note_taker, note) VALUES "
              "(0, 10001, '2026-01-07 00:00:00', 'akhan', 'Earlier id')");
    addnote(c, 10002, QStringLiteral("jsmith"), QStringLiteral("Other record"),
            QDateTime::currentDateTime());
    // Each note is two CRLFs, then a header of date and taker, two CRLFs, the note, a CRLF, and a
    // rule of 129 dashes plus a blank. A header whose time is midnight shows the date alone.
    const QString rule = QString(129, QLatin1Char('-')) + QLatin1Char(' ');
    EXPECT_EQ(notestext(c, 10001),
              u"\r\n\r\n07/01/2026 - akhan\r\n\r\nEarlier id\r\n"_s + rule + u"\r\n"_s +
                  u"\r\n\r\n06/01/2026 14:05:09 - jsmith\r\n\r\nLater\r\n"_s + rule + u"\r\n"_s);
    // A record without notes gives empty text.
    EXPECT_EQ(notestext(c, 99999), QString());
}

} // namespace
