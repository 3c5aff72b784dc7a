#include "common/history.h"

#include "common/program.h"

#include "schema/history.h"

namespace vtr::common {

void updatewithhistory(Program& program, db::Recordset& rs,
                       const std::function<void(db::Recordset&)>& complete)
{
    const std::optional<schema::history::Author> author = program.historyauthor();
    db::Recordset::PendingEdit pending = rs.pendingEdit();
    try {
        db::Transaction transaction(program.dbconn);
        if (complete)
            complete(rs);
        // Recorded before the row is written, from the edit buffer, which holds the key of a
        // new row as well.
        if (author)
            schema::history::recordSave(program.dbconn, *author, rs, rs.pendingChanges(),
                                        rs.editMode() == db::Recordset::EditMode::Adding);
        rs.update();
        transaction.commit();
    } catch (...) {
        // Whatever failed, up to the commit itself (a connection lost), nothing is stored and
        // the edit is still to be saved.
        rs.restoreEdit(std::move(pending));
        throw;
    }
}

void recordevent(Program& program, std::string_view table, std::string_view key,
                 std::string_view what)
{
    if (const std::optional<schema::history::Author> author = program.historyauthor())
        schema::history::recordEvent(program.dbconn, *author, table, key, what);
}

} // namespace vtr::common
