// Loads the input as a report-definition file and, when it is accepted, fills its template
// with a row or two for each query: a definition is either refused with a report::Error
// or renders.
#include "../scratchfile.h"
#include "report/definition.h"
#include "report/render.h"
#include "report/report.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace {

using namespace vtr::report;

Table tableFor(const Query& query)
{
    Table table{query.name, {u"tracking_id"_s, u"note1"_s}, {}, {}};
    if (!query.groupBy.isEmpty())
        table.columns.append(query.groupBy);
    const QStringList shown{u"1"_s, u"<b>&amp; 'quoted' \"text\"</b>"_s, u"1"_s};
    const QStringList empty{u"2"_s, u""_s, u"2"_s};
    table.rows = {shown.first(table.columns.size()), empty.first(table.columns.size())};
    if (!query.groupBy.isEmpty())
        table.groups = {{u"1"_s, query.groupLabels.value(u"1"_s), {0}},
                        {u"2"_s, query.groupLabels.value(u"2"_s), {1}}};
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
        renderHtml(definition, tables, u"O'Brien"_s, QDate(2024, 2, 29));
    } catch (const Error&) {
        // refused with its reason: what the desk would see
    }
    return 0;
}
