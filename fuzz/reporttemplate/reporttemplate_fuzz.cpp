// Takes the input as a report's mustache template: it is either refused by templateError
// or renders with a plain and a grouped table.
#include "report/definition.h"
#include "report/render.h"
#include "report/report.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

using namespace vtr::report;

// One row each, so nested sections cost time in proportion to the template's length.
const std::vector<Table>& tables()
{
    static const std::vector<Table> fixed{{u"records"_s,
                                           {u"tracking_id"_s, u"note1"_s},
                                           {{u"1"_s, u"<i>O'Brien & \"Sons\"</i>"_s}},
                                           {}},
                                          {u"items"_s,
                                           {u"grouping"_s, u"tracking_id"_s},
                                           {{u"1"_s, u"7"_s}},
                                           {{u"1"_s, u"Roughs Due"_s, {0}}}}};
    return fixed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Definition definition;
    definition.title = u"Designer History"_s;
    definition.templateText =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!templateError(definition.templateText).isEmpty())
        return 0;
    try {
        renderHtml(definition, tables(), u"firstparam"_s, QDate(2024, 2, 29));
    } catch (const Error&) {
        // templateError passed it, so rendering must not refuse it
        std::abort();
    }
    return 0;
}
