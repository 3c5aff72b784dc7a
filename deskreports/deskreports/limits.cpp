/*
 * Builds desk-report limits that bar password columns and take the rest from the environment.
 */
#include "deskreports/limits.h"

#include "schema/tables.h"

namespace vtr::deskreports {

report::Limits reportlimits()
{
    return report::limitsFromEnvironment(schema::passwordColumns());
}

} // namespace vtr::deskreports
