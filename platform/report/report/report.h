#pragma once

#include "report/definition.h"
#include "report/error.h"
#include "report/limits.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>
#include <vector>

class QPagedPaintDevice;

namespace vtr::db {
class Connection;
class Location;
} // namespace vtr::db

namespace vtr::report {

struct Group
{
    QString key;
    QString label;
    std::vector<int> rows;
};

// One query's rows as the report shows them.
struct Table
{
    QString name;
    QStringList columns;
    std::vector<QStringList> rows;
    // Empty unless the query groups its rows.
    std::vector<Group> groups;
};

// A report run once: its definition, the rows read and the filled template.
struct Report
{
    Definition definition;
    std::vector<Table> tables;
    QString html;
    QDate printed;

    // The rows the desk exports: those of the first query.
    const Table& mainTable() const { return tables.front(); }
};

// Runs the definition's queries on `connection`, which they cannot write to, within
// `limits`, and fills its template. An empty `parameter` passes nothing: the definition's
// default, if any, stands. A non-empty one must match the definition's parameter.
// `supplied` holds the rows, as shown, of the queries the definition marks supplied, each
// table named as its query; they count towards the limit on rows.
Report run(const Definition& definition, const db::Connection& connection, const Limits& limits,
           const QString& parameter = {}, std::vector<Table> supplied = {});

// Loads the definition and runs it on a new read-only connection to the live database, file or
// server; `key` is the file's only.
Report run(const std::filesystem::path& definitionFile, const db::Location& database,
           const std::string& key, const Limits& limits, const QString& parameter = {});

// Lays the report out on the device's page layout, footer "Page n of m" on every page;
// returns the number of pages. Needs a QGuiApplication.
int paintPages(const Report& report, QPagedPaintDevice& device);

void writePdf(const Report& report, const std::filesystem::path& pdfFile);
// RFC 4180 text, UTF-8 with a byte order mark: the page's tables that have a printed head, as
// printed (heads, rows, totals, and the sub-heading a table stands under), or without such a
// table the main query's rows under their column names. Amounts are written as numbers and
// dates as ISO dates; text a spreadsheet would take for a formula starts with an apostrophe.
void writeCsv(const Report& report, const std::filesystem::path& csvFile);
// Rows a window shows, written the same way under the headings as shown.
void writeTableCsv(const Table& table, const std::filesystem::path& csvFile);

// Runs a report and writes it to PDF without a window. Needs a QGuiApplication (the
// "offscreen" platform will do).
void renderToPdf(const std::filesystem::path& definitionFile, const db::Location& database,
                 const std::string& key, const Limits& limits, const QString& parameter,
                 const std::filesystem::path& pdfFile);

} // namespace vtr::report
