/*
 * Runs a report definition against a database and fills its template. run first binds the
 * parameter. A Reader, which holds a ReadGuard for as long as it lives, then checks any supplied
 * tables and prepares every query. Next it steps through each statement or takes the supplied
 * rows, formatting values, counting rows against the limit and grouping where asked. The resulting
 * tables and the parameter text go to renderHtml. Failures become definition errors naming the
 * file, except database errors that are not the definition's fault, which are rethrown as they
 * came.
 */
#include "report/report.h"

#include "db/connection.h"
#include "db/dialect.h"
#include "report/format.h"
#include "report/readguard.h"
#include "report/render.h"
#include "report/sqltext.h"
#include "values/text.h"

#include <QHash>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace vtr::report {

namespace {

// The value the queries see: the run's parameter, else the definition's default, else null.
struct BoundParameter
{
    // The parameter as given or defaulted, untrimmed, for the template to show.
    QString text;
    // What statements bind; default-constructed when there is no text.
    db::Value value;
};

BoundParameter bindParameter(const Definition& definition, const QString& given)
{
    // A parameter the definition cannot take is refused before any query is prepared.
    if (!given.isEmpty() && !definition.parameter)
        throw Error::inDefinition(definition.file,
                                  QStringLiteral("it was run with the parameter \"%1\" but "
                                                 "defines no parameter")
                                      .arg(given));
    const QString text =
        given.isEmpty() && definition.parameter ? definition.parameter->defaultValue : given;
    // Non-empty text gets past here only when the definition has a parameter, so
    // definition.parameter is set below.
    if (text.isEmpty())
        return {};
    if (definition.parameter->type == ParameterType::Text)
        return {text, db::Value(text.toStdString())};
    // A whole number is tried before a real one. After trimming, "42" binds as the integer 42 and
    // " 3.5 " as the double 3.5; "abc" is refused.
    bool whole = false;
    const qlonglong number = text.trimmed().toLongLong(&whole);
    if (whole)
        return {text, db::Value(std::int64_t{number})};
    bool real = false;
    const double fraction = text.trimmed().toDouble(&real);
    if (!real)
        throw Error::inDefinition(
            definition.file,
            QStringLiteral("\"%1\" expects a number, not \"%2\"").arg(kParameterName, text));
    return {text, db::Value(fraction)};
}

std::vector<Group> groupRows(const Definition& definition, const Query& query, const Table& table)
{
    // The grouping column is found by name among the selected column names.
    const qsizetype column = table.columns.indexOf(query.groupBy);
    if (column < 0)
        throw Error::inDefinition(definition.file,
                                  QStringLiteral("query \"%1\" groups by \"%2\", a column it "
                                                 "does not select")
                                      .arg(query.name, query.groupBy));
    std::vector<Group> groups;
    QHash<QString, std::size_t> byKey;
    // Groups keep the order in which keys first appear. Rows with keys A, B, A give group A with
    // rows 0 and 2, then group B with row 1. Each label comes from groupLabels, falling back to
    // the key.
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const QString& key = table.rows[i][column];
        auto found = byKey.find(key);
        if (found == byKey.end()) {
            found = byKey.insert(key, groups.size());
            groups.push_back({key, query.groupLabels.value(key, key), {}});
        }
        groups[*found].rows.push_back(static_cast<int>(i));
    }
    return groups;
}

// What the engine refuses in the definition's own SQL is the definition's fault; the database
// refusing to be read (busy, damaged, gone) is not, and reads as it does in every other window.
bool isDefinitionFault(const db::Error& e)
{
    switch (e.kind()) {
    case db::ErrorKind::Other:
    case db::ErrorKind::Constraint:
    case db::ErrorKind::ReadOnly:
        return true;
    default:
        return false;
    }
}

// Runs a definition's queries under its limits; every refusal of the definition names it.
class Reader
{
public:
    // The guard is built with the other members, so the connection is guarded from before the
    // first prepare until the Reader is destroyed. run uses a temporary Reader, which lifts the
    // guard once the full expression around readAll ends.
    Reader(const Definition& definition, const db::Connection& connection, const Limits& limits,
           QDate today)
        : definition_(definition), connection_(connection), limits_(limits),
          today_(today.toString(Qt::ISODate).toStdString()), guard_(connection, limits)
    {
    }

    // Every query is prepared before any is run, so a refused one stops the run before a
    // row is read.
    std::vector<Table> readAll(const db::Value& parameter, std::vector<Table> supplied)
    {
        // Supplied tables are checked first, so a wrong one stops the run before any statement is
        // prepared.
        checkSupplied(supplied);
        std::vector<std::optional<db::Statement>> statements;
        // statements runs parallel to definition_.queries. Supplied queries get an empty slot,
        // which the second loop never dereferences because it takes their rows instead.
        for (const Query& query : definition_.queries)
            statements.push_back(query.supplied ? std::nullopt
                                                : std::optional(prepare(query, parameter)));
        std::vector<Table> tables;
        for (std::size_t i = 0; i < statements.size(); ++i) {
            const Query& query = definition_.queries[i];
            tables.push_back(query.supplied ? take(query, supplied) : read(query, *statements[i]));
        }
        return tables;
    }

private:
    db::Statement prepare(const Query& query, const db::Value& parameter) const
    {
        // On a server connection, a query's serverSql replaces its sql when it has any.
        const QString& sql =
            connection_.engine() == db::Engine::Server && !query.serverSql.isEmpty()
                ? query.serverSql
                : query.sql;
        try {
            db::Statement statement = connection_.prepare(sql.toStdString());
            // Only the parameters the text actually names are bound, found by scanning the SQL
            // with inspectSql.
            const QStringList named = inspectSql(sql).parameters;
            if (named.contains(u":"_s + kParameterName))
                statement.bind(":" + kParameterName.toStdString(), parameter);
            if (named.contains(kTodayParameter))
                statement.bind(kTodayParameter.toStdString(), today_);
            return statement;
        } catch (const db::Error& e) {
            // fail never returns, so this path yields no statement.
            fail(query, e);
        }
    }

    // Rows for a query that takes none, or given twice, are the program's mistake; so is a row
    // that does not fit its columns, which the template could not show.
    void checkSupplied(const std::vector<Table>& supplied) const
    {
        // Names already seen, to catch the same table given twice.
        QStringList given;
        for (const Table& table : supplied) {
            const auto query =
                std::find_if(definition_.queries.begin(), definition_.queries.end(),
                             [&](const Query& q) { return q.supplied && q.name == table.name; });
            if (query == definition_.queries.end() || given.contains(table.name))
                throw Error::inDefinition(
                    definition_.file,
                    QStringLiteral("it was given rows for \"%1\", which is not a query of it "
                                   "that takes its rows from the program, or was given them twice")
                        .arg(table.name));
            given.append(table.name);
            for (const QStringList& row : table.rows)
                if (row.size() != table.columns.size())
                    throw Error::inDefinition(
                        definition_.file,
                        QStringLiteral("it was given a row of %1 values for the %2 columns of "
                                       "query \"%3\"")
                            .arg(row.size())
                            .arg(table.columns.size())
                            .arg(table.name));
        }
    }

    Table take(const Query& query, std::vector<Table>& supplied)
    {
        const auto found = std::find_if(supplied.begin(), supplied.end(),
                                        [&](const Table& t) { return t.name == query.name; });
        if (found == supplied.end())
            throw Error::inDefinition(definition_.file,
                                      QStringLiteral("query \"%1\" takes its rows from the "
                                                     "program that runs the report, and none "
                                                     "were given")
                                          .arg(query.name));
        // Columns are copied and rows moved out of the supplied table, which readAll received by
        // value.
        Table table{query.name, found->columns, std::move(found->rows), {}};
        // Supplied rows share the run's row limit with the rows read from the database.
        for (std::size_t i = 0; i < table.rows.size(); ++i)
            countRow(query);
        grouped(query, table);
        return table;
    }

    Table read(const Query& query, db::Statement& statement)
    {
        Table table{query.name, {}, {}, {}};
        try {
            std::vector<ColumnFormat> formats;
            // One format per column, looked up by column name, so each value is formatted as its
            // column asks.
            for (int i = 0; i < statement.columnCount(); ++i) {
                table.columns.append(QString::fromStdString(statement.columnName(i)));
                formats.push_back(query.format(table.columns.back()));
            }
            while (statement.step()) {
                // Counted before the row is built, so the run stops at the first row over the
                // limit.
                countRow(query);
                QStringList row;
                row.reserve(table.columns.size());
                for (int i = 0; i < statement.columnCount(); ++i)
                    row.append(
                        formatValue(statement.column(i), formats[static_cast<std::size_t>(i)]));
                table.rows.push_back(std::move(row));
            }
        } catch (const db::Error& e) {
            fail(query, e);
        }
        grouped(query, table);
        return table;
    }

    void grouped(const Query& query, Table& table) const
    {
        if (!query.groupBy.isEmpty())
            table.groups = groupRows(definition_, query, table);
    }

    // With maxRows 1000, the 1000th row passes; the 1001st raises rowsRead_ to 1001 and throws,
    // naming the query in progress.
    void countRow(const Query& query)
    {
        if (++rowsRead_ <= limits_.maxRows)
            return;
        throw Error::inDefinition(definition_.file,
                                  QStringLiteral("its queries read more than %1 rows, the most a "
                                                 "report may lay out (%2); query \"%3\" was "
                                                 "stopped")
                                      .arg(limits_.maxRows)
                                      .arg(QString::fromLatin1(kMaxRowsSetting), query.name));
    }

    [[noreturn]] void fail(const Query& query, const db::Error& e) const
    {
        // The guard's verdicts are checked first. Once it refused a column or the deadline passed,
        // the database error is the guard's doing, not a fault in the SQL.
        if (!guard_.refusedColumn().isEmpty())
            throw Error::inDefinition(definition_.file,
                                      QStringLiteral("query \"%1\" reads %2, a column no report "
                                                     "may read")
                                          .arg(query.name, guard_.refusedColumn()));
        if (guard_.timedOut())
            throw Error::inDefinition(
                definition_.file,
                QStringLiteral("its queries took longer than %1 s, the most a report may take "
                               "(%2); query \"%3\" was stopped")
                    .arg(QString::number(static_cast<double>(limits_.maxTime.count()) / 1000))
                    .arg(QString::fromLatin1(kMaxSecondsSetting), query.name));
        // Any other kind of error is rethrown as itself rather than blamed on the definition.
        if (!isDefinitionFault(e))
            throw e;
        throw Error::inDefinition(definition_.file,
                                  QStringLiteral("query \"%1\" failed: %2")
                                      .arg(query.name, QString::fromStdString(e.what())));
    }

    const Definition& definition_;
    const db::Connection& connection_;
    const Limits& limits_;
    std::string today_;
    ReadGuard guard_;
    std::size_t rowsRead_ = 0;
};

} // namespace

Report run(const Definition& definition, const db::Connection& connection, const Limits& limits,
           const QString& parameter, std::vector<Table> supplied)
{
    const BoundParameter bound = bindParameter(definition, parameter);
    // The print date is fixed once here and serves both the today parameter and the template.
    Report report{definition, {}, {}, QDate::currentDate()};
    report.tables = Reader(definition, connection, limits, report.printed)
                        .readAll(bound.value, std::move(supplied));
    report.html = renderHtml(definition, report.tables, bound.text, report.printed);
    return report;
}

Report run(const std::filesystem::path& definitionFile, const db::Location& database,
           const std::string& key, const Limits& limits, const QString& parameter)
{
    const Definition definition = loadDefinition(definitionFile);
    // The connection is opened read-only and lives in this frame while the report runs; the
    // returned Report holds no reference to it.
    const db::Connection connection = db::Connection::open(database, key, db::OpenMode::ReadOnly);
    return run(definition, connection, limits, parameter);
}

} // namespace vtr::report
