/*
 * Test helpers that insert desk rows with every required column already filled and that turn a day
 * offset from today into stored and shown date text. Each insert merges the caller's columns over
 * a fixed set of defaults and hands the result to `insertRow`.
 */
#include "rows.h"

#include "support/tempdatabase.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace vtr::test {

namespace {

// Takes the defaults by value and lets every caller column add to them or replace one.
std::map<std::string, db::Value> merged(std::map<std::string, db::Value> base,
                                        const std::map<std::string, db::Value>& fields)
{
    for (const auto& [column, value] : fields)
        base[column] = value;
    return base;
}

} // namespace

void insertTracking(db::Connection& c, int trackingId,
                    const std::map<std::string, db::Value>& fields)
{
    // By default a tracking row points at source 70001 and is incomplete; tests that need a source
    // row must insert source 70001 themselves.
    insertRow(c, "tracking",
              merged({{"tracking_id", trackingId},
                      {"designer", "Designer"},
                      {"user", "ann"},
                      {"publication", "Publication"},
                      {"noofimages", 1},
                      {"source_id", 70001},
                      {"status", "Ordered"},
                      {"complete", 0},
                      {"editor", "Editor"}},
                     fields));
}

void insertSource(db::Connection& c, int sourceId, const std::string& name, int agentId,
                  const std::map<std::string, db::Value>& fields)
{
    insertRow(c, "source",
              merged({{"source_id", sourceId},
                      {"name", name},
                      {"add1", "1 High Street"},
                      {"county", "Kent"},
                      {"postcode", "CT1 1AA"},
                      {"tel", "01227 000000"},
                      {"agent_id", agentId},
                      {"graphictype", "Photograph"},
                      {"agerange", "Adult"}},
                     fields));
}

void insertAgent(db::Connection& c, int agentId, const std::string& company,
                 const std::map<std::string, db::Value>& fields)
{
    insertRow(c, "agent",
              merged({{"agent_id", agentId},
                      {"company", company},
                      {"add1", "2 Low Road"},
                      {"county", "Essex"},
                      {"postcode", "CM1 1AA"},
                      {"contact1", "Contact"},
                      {"tel", "01245 000000"}},
                     fields));
}

// Midnight of the day, in the text form dates are stored in; for example 0 gives today at 00:00:00
// and -1 yesterday.
std::string storedDay(int daysFromToday)
{
    return QDate::currentDate()
        .addDays(daysFromToday)
        .toString(u"yyyy-MM-dd 00:00:00"_s)
        .toStdString();
}

// The same day as the reports print it, day first.
QString shownDay(int daysFromToday)
{
    return QDate::currentDate().addDays(daysFromToday).toString(u"dd/MM/yyyy"_s);
}

} // namespace vtr::test
