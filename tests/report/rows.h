#pragma once

#include "db/connection.h"

#include <QString>

#include <map>
#include <string>

// Rows of a desk's database for report and window tests.

namespace vtr::test {

// A tracking row with every required column filled; `fields` add or replace columns.
void insertTracking(db::Connection& c, int trackingId,
                    const std::map<std::string, db::Value>& fields = {});
void insertSource(db::Connection& c, int sourceId, const std::string& name, int agentId,
                  const std::map<std::string, db::Value>& fields = {});
void insertAgent(db::Connection& c, int agentId, const std::string& company,
                 const std::map<std::string, db::Value>& fields = {});

// "yyyy-MM-dd 00:00:00" and "dd/MM/yyyy" of a day counted from today.
std::string storedDay(int daysFromToday);
QString shownDay(int daysFromToday);

} // namespace vtr::test
