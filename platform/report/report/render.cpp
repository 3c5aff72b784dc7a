/*
 * Turns a run's tables into mustache data and fills the definition's template with it. Each row
 * becomes an object keyed by column name. A grouped table becomes a list of groups, each with its
 * key, label, row count and rows. The context adds the title, the print date and the parameter,
 * and every value passes through an escaper suited to QTextDocument's HTML.
 */
#include "report/render.h"

#include "report/definition.h"
#include "report/error.h"
#include "report/report.h"
#include "values/stored.h"
#include "values/text.h"

#include <kainjow/mustache.hpp>

using namespace Qt::StringLiterals;

namespace vtr::report {

namespace {

namespace mu = kainjow::mustache;

using values::utf8;

// Empty values are false, so a template can leave out what a row does not hold.
mu::data cell(const QString& text)
{
    return text.isEmpty() ? mu::data(false) : mu::data(utf8(text));
}

mu::data rowData(const Table& table, const QStringList& row)
{
    mu::data object(mu::data::type::object);
    // Values are read by position, so each row needs at least as many entries as the table has
    // columns.
    for (qsizetype i = 0; i < table.columns.size(); ++i)
        object.set(utf8(table.columns[i]), cell(row[i]));
    return object;
}

mu::data rowsData(const Table& table, const std::vector<int>& indexes)
{
    mu::data list(mu::data::type::list);
    for (const int i : indexes)
        list.push_back(rowData(table, table.rows[static_cast<std::size_t>(i)]));
    return list;
}

mu::data tableData(const Table& table)
{
    // Without groups, a table is a plain list of rows that a template iterates directly. With
    // groups, the template iterates the groups and then each group's rows.
    if (table.groups.empty()) {
        mu::data list(mu::data::type::list);
        for (const QStringList& row : table.rows)
            list.push_back(rowData(table, row));
        return list;
    }
    mu::data groups(mu::data::type::list);
    for (const Group& group : table.groups) {
        mu::data object(mu::data::type::object);
        object.set("group", cell(group.key));
        object.set("label", cell(group.label));
        // Given as text: a group of three rows reads "3".
        object.set("count", std::to_string(group.rows.size()));
        object.set("rows", rowsData(table, group.rows));
        groups.push_back(object);
    }
    return groups;
}

// The library writes &apos;, which HTML 4 (and so QTextDocument) does not know.
std::string escapeHtml(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            // A numeric reference replaces the library's &apos;, which QTextDocument would show
            // literally.
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

QString templateError(const QString& templateText)
{
    const mu::mustache compiled(utf8(templateText));
    return compiled.is_valid() ? QString() : QString::fromStdString(compiled.error_message());
}

QString renderHtml(const Definition& definition, const std::vector<Table>& tables,
                   const QString& parameter, QDate printed)
{
    mu::data context(mu::data::type::object);
    context.set("title", cell(definition.title));
    context.set("today", utf8(values::ukdate(printed)));
    context.set(utf8(kParameterName), cell(parameter));
    for (const Table& table : tables)
        context.set(utf8(table.name), tableData(table));
    mu::mustache compiled(utf8(definition.templateText));
    // Set before rendering, so every escaped value goes through escapeHtml.
    compiled.set_custom_escape(escapeHtml);
    const std::string html = compiled.render(context);
    // Validity is checked after rendering. A template that fails to compile or render raises an
    // Error naming the definition's file instead of returning its text.
    if (!compiled.is_valid())
        throw Error::inDefinition(definition.file,
                                  u"its template failed: "_s +
                                      QString::fromStdString(compiled.error_message()));
    return QString::fromStdString(html);
}

} // namespace vtr::report
