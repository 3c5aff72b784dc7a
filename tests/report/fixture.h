#pragma once

#include "db/connection.h"
#include "support/tempdatabase.h"

#include <QString>

#include <filesystem>
#include <map>
#include <string>

namespace vtr::test {

// A tracking row with every required column filled; `fields` add or replace columns.
void insertTracking(const db::Connection& c, int trackingId,
                    const std::map<std::string, db::Value>& fields = {});
void insertSource(const db::Connection& c, int sourceId, const std::string& name, int agentId,
                  const std::map<std::string, db::Value>& fields = {});
void insertAgent(const db::Connection& c, int agentId, const std::string& company,
                 const std::map<std::string, db::Value>& fields = {});

// Writes `text` into `folder`/`name` and returns the path.
std::filesystem::path writeFile(const std::filesystem::path& folder, const std::string& name,
                                const QString& text);

// A definition of one query "rows"; `extra` is spliced into the JSON object.
QString definitionJson(const QString& sql, const QString& templateText, const QString& extra = {});

// The text pdftotext extracts, in reading layout, ligatures spelt out.
QString pdfText(const std::filesystem::path& pdf);
int pdfPageCount(const std::filesystem::path& pdf);
// "Page size: ..." as pdfinfo reports it.
QString pdfPageSize(const std::filesystem::path& pdf);

// "yyyy-MM-dd 00:00:00" and "dd/MM/yyyy" of a day counted from today.
std::string storedDay(int daysFromToday);
QString shownDay(int daysFromToday);

} // namespace vtr::test
