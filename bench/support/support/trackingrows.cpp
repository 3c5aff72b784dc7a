/*
 * Inserts `records` tracking rows in one transaction, reusing a single prepared insert in which
 * only the id and reference change.
 */
#include "support/trackingrows.h"

#include <string>

namespace vtr::bench {

void fillTracking(const db::Connection& c, int records)
{
    db::Transaction transaction(c);
    db::Statement insert = c.prepare(
        "INSERT INTO tracking (tracking_id, reference, designer, user, publication, description, "
        "roughsdue, noofimages, source_id, status, complete, editor, fee1, recstatus, recuser) "
        "VALUES (?, ?, 'Designer', 'ann', 'Publication', 'A description of the image job', "
        "'2026-12-13 00:00:00', 3, 70001, 'Ordered/Comissioned', 0, 'Editor', 1250000, 0, '')");
    for (int i = 0; i < records; ++i) {
        insert.reset();
        // For example, with 10 records, i=1 gives id 10002 and reference "REF9" (7919 % 10). Zero
        // records inserts nothing.
        insert.bindAll({10001 + i, "REF" + std::to_string(i * 7919 % records)});
        insert.step();
    }
    transaction.commit();
}

} // namespace vtr::bench
