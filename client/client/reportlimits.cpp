/*
 * Builds the client's report limits, excluding the schema's password columns.
 */
#include "client/reportlimits.h"

#include "schema/tables.h"

namespace vtr::client {

report::Limits reportlimits()
{
    return report::limitsFromEnvironment(schema::passwordColumns());
}

} // namespace vtr::client
