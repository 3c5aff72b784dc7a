// Loads the input as a report-definition file and, when it is accepted, fills its template
// with a row or two for each query: a definition is either refused with a report::Error
// or renders.
#include "../scratchfile.h"
#include "report/definition.h"
#include "report/render.h"
#include "report/report.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace vtr::report;

Table tableFor(const Query& query)
{
    Table table{query.name, {"tracking_id", "note1"}, {}, {}};
    if (!query.groupBy.isEmpty())
        table.columns.append(query.groupBy);
    const QStringList shown{"1", "<b>&amp; 'quoted' \"text\"</b>", "1"};
    const QStringList empty{"2", "", "2"};
    table.rows = {shown.first(table.columns.size()), empty.first(table.columns.size())};
    if (!query.groupBy.isEmpty())
        table.groups = {{"1", query.groupLabels.value("1"), {0}},
                        {"2", query.groupLabels.value("2"), {1}}};
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const vtr::fuzz::ScratchFile scratch("fuzz.rpt");
    try {
        const Definition definition = loadDefinition(scratch.write(data, size));
        std::vector<Table> tables;
        for (const Query& query : definition.queries)
            tables.push_back(tableFor(query));
        renderHtml(definition, tables, "O'Brien", QDate(2024, 2, 29));
    } catch (const Error&) {
        // refused with its reason: what the desk would see
    }
    return 0;
}
