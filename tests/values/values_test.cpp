#include "values/money.h"
#include "values/stored.h"
#include "values/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>

using namespace vtr::values;

namespace {

struct Amount
{
    const char* typed;
    std::int64_t stored;
    const char* shown;
};

// Halves of a penny either side of zero, a sum that rounds up into the next pound, and the
// largest that a box takes.
const Amount kAmounts[] = {
    {"1.005", 10050, "£1.01"},
    {"0.015", 150, "£0.02"},
    {"-0.005", -50, "-£0.01"},
    {"99.999", 999990, "£100.00"},
    {"100000", 1000000000, "£100,000.00"},
    {"0", 0, "£0.00"},
    {"-0.0049", -49, "£0.00"},
    {"£1,234.50", 12345000, "£1,234.50"},
    {"-£3", -30000, "-£3.00"},
    {"9999999999", 99999999990000, "£9,999,999,999.00"},
};

} // namespace

TEST(Money, TypedAmountsAreStoredAndShownRoundedHalfAwayFromZero)
{
    for (const Amount& a : kAmounts) {
        SCOPED_TRACE(a.typed);
        EXPECT_EQ(takemoney(QString::fromUtf8(a.typed)), a.stored);
        EXPECT_EQ(showmoney(a.stored), QString::fromUtf8(a.shown));
        EXPECT_EQ(takemoney(showmoney(a.stored)), pence(a.stored) * 100);
    }
}

TEST(Money, ExtremesNeitherOverflowNorRoundWrongly)
{
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(pence(kMax - 57), (kMax - 57) / 100 + 1);
    EXPECT_EQ(pence(kMin + 58), (kMin + 58) / 100 - 1);
    EXPECT_EQ(showmoney(kMin), QStringLiteral("-£922,337,203,685,477.58"));
    EXPECT_EQ(pence(149), 1);
    EXPECT_EQ(pence(-150), -2);
}

TEST(Money, TextThatIsNoAmountIsRefused)
{
    for (const char* text :
         {"", "£", "abc", "1.2.3", "--1", "-£-1", "1e300", "nan", "inf", "922337203685478"})
        EXPECT_EQ(takemoney(QString::fromUtf8(text)), std::nullopt) << text;
}

TEST(Stored, DatesAndTimesRoundTripInTheStoredForm)
{
    EXPECT_EQ(storedtext(QDate(2026, 1, 5)), "2026-01-05 00:00:00");
    // A wall-clock time that the UK clocks skip is still a stored time.
    const Moment skipped{QDate(2024, 3, 31), QTime(1, 30)};
    EXPECT_EQ(storedtext(skipped), "2024-03-31 01:30:00");
    const std::optional<Moment> read = readstored(QStringLiteral("2024-03-31 01:30:00"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->day, skipped.day);
    EXPECT_EQ(read->time, skipped.time);
    EXPECT_EQ(ukdate(read->day), QStringLiteral("31/03/2024"));
}

TEST(Stored, OtherTextIsNoStoredMoment)
{
    for (const char* text : {"", "2024-02-30 00:00:00", "2024-03-05", "2024-03-05T10:00:00",
                             "2024-03-05 25:00:00", "05/03/2024 10:00:00"})
        EXPECT_FALSE(readstored(QString::fromUtf8(text))) << text;
    EXPECT_EQ(storedday(QStringLiteral("2024-03-05")), QDate(2024, 3, 5));
    EXPECT_FALSE(storedday(QStringLiteral("2024-02-30 00:00:00")).isValid());
}

// Session times are stored in UTC and shown on the desk's clock: London is an hour ahead in
// summer, and a time from another day carries its date.
TEST(Stored, UtcMomentsShowInLocalTime)
{
    setenv("TZ", "Europe/London", 1);
    tzset();
    const QDate summer(2026, 7, 1);
    EXPECT_EQ(localclock("2026-07-01 08:14:00", summer), QStringLiteral("09:14"));
    EXPECT_EQ(localclock("2026-06-30 23:30:00", summer), QStringLiteral("00:30"));
    EXPECT_EQ(localclock("2026-12-14 09:14:59", summer), QStringLiteral("14/12/2026 09:14"));
    EXPECT_EQ(localclock("09:14", summer), QString());
}

TEST(Paths, NamesKeepTheirCharacters)
{
    const QString name = QStringLiteral("/srv/desk/Café Ürün/VTR.mdb");
    EXPECT_EQ(topath(name).native(), name.toUtf8().toStdString());
    EXPECT_EQ(pathtext(topath(name)), name);
}
