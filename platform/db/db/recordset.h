#pragma once

#include "db/connection.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vtr::db {

// Where a schema keeps the number of a table's rows as they change (tablename, n), and the
// same by blocks of an integer key (tablename, keycolumn, block, n), a block being
// key >> kRowCountBlockBits: a record set of the whole table takes its count there instead of
// counting its rows, and in the key's order places a row by the blocks before it.
inline constexpr std::string_view kRowCountsTable = "rowcounts";
inline constexpr std::string_view kRowBlocksTable = "rowblocks";
inline constexpr int kRowCountBlockBits = 10;
// The block of the key `keyTerm`, as SQL: the counts and the index by block are kept by this very
// expression, which a query must repeat for the file's planner to use the index.
std::string rowBlockOf(std::string_view keyTerm);
// Where the counts are kept by blocks, the name of an index of (key >> kRowCountBlockBits,
// column): type-ahead on that column then asks each block in the set's order for a row that
// begins with the text typed, a seek a block however many rows begin so.
std::string blockIndexName(std::string_view table, std::string_view column);

// One field that a pending update writes with a value other than the row's as fetched.
struct FieldChange
{
    std::string column;
    Value before; // null while adding
    Value after;
};

// The rows a record set is opened on: `columns` of `table` (all of the table's own, in their
// order, when empty), WHERE `filter` ORDER BY `order` (either may be empty), with `params`
// bound to the filter's parameters.
struct RecordsetQuery
{
    std::string table;
    std::vector<std::string> columns;
    std::string filter;
    std::string order;
    Params params;
};

// A keyset cursor over one single-table SELECT: the rows and their order are those of open (and
// requery), their row ids read as positions reach them, and a row's values are fetched afresh
// whenever it becomes current. Rows it inserts come after them.
// Changes are written by setting fields and calling update(); an update names the row's
// fetched values, so a row changed meanwhile by another station is never overwritten.
class Recordset
{
public:
    // Positions outside the rows, as absolutePosition() reports them.
    static constexpr int kPositionBof = -2;
    static constexpr int kPositionEof = -3;

    enum class EditMode { None, Editing, Adding };

    static Recordset open(Connection& connection, RecordsetQuery query);
    // `sql` is "SELECT <columns> FROM <table> [WHERE ...] [ORDER BY ...]" with bound parameters.
    static Recordset open(Connection& connection, std::string_view sql, Params params = {});

    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;
    ~Recordset();

    int recordCount() const;
    bool bof() const;
    bool eof() const;
    // 1-based position of the current row, or kPositionBof / kPositionEof.
    int absolutePosition() const;
    void setAbsolutePosition(int position);

    void moveFirst();
    void moveNext();
    void movePrevious();
    void moveLast();

    // Moves to the first of the record set's own rows, from the current one onwards, whose
    // column equals `value` (text compares letter case aside, for every letter). EOF when
    // there is none.
    bool find(std::string_view column, const Value& value);
    // Moves to the first row whose first column begins with `prefix`, letter case aside for
    // every letter. EOF when there is none.
    bool findPrefix(std::string_view prefix);
    // The first column of the row at 1-based `position` as it was read with its neighbours:
    // for lists that show many rows at once without moving.
    Value listed(int position) const;

    const std::vector<std::string>& columnNames() const;
    int columnIndex(std::string_view column) const;
    const std::string& table() const;

    // The current row's value; the edit buffer's while adding or editing.
    Value field(std::string_view column) const;
    Value field(int ordinal) const;
    // True when the current row was deleted by another station since the key set was taken.
    bool isDeleted() const;

    void addNew();
    void setField(std::string_view column, const Value& value);
    void setField(int ordinal, const Value& value);
    EditMode editMode() const;
    // What update() would change: every field set while adding; while editing, the fields set
    // to a value that differs (letter case included) from the row as fetched.
    std::vector<FieldChange> pendingChanges() const;
    // Inserts the new row or writes the changed fields. Throws Error(Conflict) or
    // Error(Deleted) when the row is no longer as fetched; the edit stays pending then.
    void update();
    void cancelUpdate();

    // An edit as it stands before update(), to put back when the transaction that wrote it
    // does not commit: the values are then still to be saved, and the row they made is gone.
    struct PendingEdit
    {
        EditMode mode = EditMode::None;
        Row buffer;
        std::vector<bool> changed;
        int index = -1;
        std::optional<Row> row;
        std::size_t addedCount = 0;
    };
    PendingEdit pendingEdit() const;
    void restoreEdit(PendingEdit edit);

    // Fetches the current row's values again.
    void refresh();
    // Takes the key set again and moves to the first row.
    void requery();
    // A second cursor over the same key set with its own position.
    Recordset clone() const;
    void close();
    bool isOpen() const;

private:
    struct Shared;
    explicit Recordset(std::shared_ptr<Shared> shared);
    void moveTo(int index);
    void fetch();
    const Row& current() const;
    void insertRow();
    void updateRow();

    std::shared_ptr<Shared> shared_;
    int index_ = -1; // 0-based; -1 before the first row, count() after the last
    std::optional<Row> row_;
    Row buffer_;
    std::vector<bool> changed_;
    EditMode mode_ = EditMode::None;
};

} // namespace vtr::db
