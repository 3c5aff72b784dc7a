#pragma once

#include <QMap>
#include <QPageLayout>
#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace vtr::report {

// The one parameter a report may define; queries refer to it as :firstparam.
inline const QString kParameterName = QStringLiteral("firstparam");
// Every query may also name the day of the run, given as yyyy-mm-dd, so that the queries and
// the printed date agree whichever engine or clock the database has.
inline const QString kTodayParameter = QStringLiteral(":today");

// The most a definition file, or a template or style sheet file it names, may hold.
inline constexpr qsizetype kMaxFileBytes = 1024 * 1024;

enum class ParameterType { Number, Text };

// How a column's values are shown: dates as dd/mm/yyyy, money as £#,##0.00.
enum class ColumnFormat { Text, Date, DateTime, Money };

struct Parameter
{
    ParameterType type = ParameterType::Text;
    // Used when a run passes no value; empty means the queries see null.
    QString defaultValue;
};

struct Query
{
    QString name;
    QString sql;
    // The server's own text for the query, where no text runs alike on both engines; empty
    // when `sql` serves both.
    QString serverSql;
    // Whether either text uses :firstparam.
    bool usesParameter = false;
    // The program that runs the report gives the rows, as shown, in place of SQL.
    bool supplied = false;
    // Rows are gathered into groups by this column, in order of first appearance.
    QString groupBy;
    QMap<QString, QString> groupLabels;
    QMap<QString, ColumnFormat> formats;

    ColumnFormat format(const QString& column) const { return formats.value(column); }
};

struct Definition
{
    std::filesystem::path file;
    QString title;
    QPageLayout pageLayout;
    std::optional<Parameter> parameter;
    std::vector<Query> queries;
    QString templateText;
    QString styleSheet;

    QString fileName() const { return QString::fromStdString(file.filename().string()); }
};

// Reads and checks a report-definition file; throws Error naming the file.
Definition loadDefinition(const std::filesystem::path& file);

} // namespace vtr::report
