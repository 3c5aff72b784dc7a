#include "db/recordset.h"

#include "db/collation.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <regex>
#include <unordered_map>
#include <unordered_set>

namespace vtr::db {

namespace {

// A-Z only, whatever the program's locale: for the names and key words of our own SQL.
std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

// Leaves a statement ready for its next run, bindings cleared, however the run ends.
class ResetAfterUse
{
public:
    explicit ResetAfterUse(Statement& statement) : statement_(statement) {}
    ResetAfterUse(const ResetAfterUse&) = delete;
    ResetAfterUse& operator=(const ResetAfterUse&) = delete;
    ~ResetAfterUse() { statement_.reset(); }

private:
    Statement& statement_;
};

// A run of the set's rows in its order, from position `start`: their keys, and the sort
// column's and the first column's values as the run was read.
struct Run
{
    int start = 0;
    std::vector<std::int64_t> keys;
    std::vector<Value> sorts;
    std::vector<Value> listed;

    int end() const { return start + static_cast<int>(keys.size()); }
    bool holds(int position) const { return position >= start && position < end(); }
};

// The set's order when it is one column, with its collation and direction: runs are then
// read by seeking from a neighbour's values, and a row's position is counted, not searched.
struct SortColumn
{
    std::string term;
    bool descending = false;
};

std::optional<SortColumn> sortColumnOf(std::string_view order)
{
    static const std::regex pattern(
        R"(^\s*((?:[A-Za-z_][A-Za-z0-9_]*|"[^"]+")(?:\s+collate\s+(?:[A-Za-z_][A-Za-z0-9_]*|"[^"]+"))?)(?:\s+(asc|desc))?\s*$)",
        std::regex::icase);
    std::cmatch match;
    if (!std::regex_match(order.data(), order.data() + order.size(), match, pattern))
        return std::nullopt;
    return SortColumn{match[1].str(), lowered(match[2].str()) == "desc"};
}

// Whether a sort term is the column `name`, as written in either letter case, quoted or not.
bool namesColumn(const SortColumn& sort, std::string_view name)
{
    std::string term = lowered(sort.term);
    if (term.size() > 2 && term.front() == '"' && term.back() == '"')
        term = term.substr(1, term.size() - 2);
    return term == lowered(name);
}

// Above every character in every collation of either engine: a prefix followed by it bounds
// the texts that begin with the prefix.
constexpr std::string_view kAfterEveryText = "\xF4\x8F\xBF\xBF";
constexpr std::int64_t kNoRow = std::numeric_limits<std::int64_t>::min();

// What type-ahead finds: a value that begins with the text typed.
bool beginsWith(const Value& value, std::string_view prefix)
{
    return !value.isNull() && beginsWithLetterCaseAside(value.toText(), prefix);
}

} // namespace

// The key set is read lazily, a run of rows at a time where the position goes, and counted
// rather than read: a million-row set opens, moves and re-reads as fast as a small one.
// It holds the rows that matched when it was counted, up to the largest row id then; rows
// this set inserts since come after them, as a full key set would have put them.
struct Recordset::Shared
{
    static constexpr int kRunRows = 512;
    // Runs kept in memory: a walk through every row does not keep every key.
    static constexpr std::size_t kKeptRuns = 64;
    // Type-ahead reads the candidates of a prefix when they are at most this many.
    static constexpr int kCandidates = 4096;
    // Type-ahead reads the rows in order, or sorted, this many at a time.
    static constexpr int kFewRows = 16;
    // The most rows a block holds, its keys being unique.
    static constexpr int kRowsOfBlock = 1 << kRowCountBlockBits;

    Connection* connection = nullptr;
    std::string table;
    std::string filter; // the condition of its WHERE, or empty
    std::string order;  // what follows ORDER BY, or empty
    Params params;
    std::vector<std::string> columns;
    // Lower-cased names: windows look columns up by name on every move.
    std::unordered_map<std::string, int> indexOfColumn;
    std::optional<SortColumn> sort;
    bool seeking = false; // the sort column holds no null in this set
    // The set is the whole table in the order of the key the row counts keep by blocks.
    bool blocked = false;
    // And its first column is indexed by block: asked only when type-ahead needs it.
    std::optional<bool> blockIndexed;

    int counted = 0;
    std::int64_t bound = std::numeric_limits<std::int64_t>::max();
    std::vector<std::int64_t> added;
    std::map<int, Run> runs;
    std::optional<Statement> fetchStatement;
    // Windows move and find again and again: each statement is prepared once.
    std::map<std::string, Statement> statements;

    int count() const { return counted + static_cast<int>(added.size()); }

    Statement& statement(const std::string& sql)
    {
        auto found = statements.find(sql);
        if (found == statements.end())
            found = statements.emplace(sql, connection->prepare(sql)).first;
        return found->second;
    }

    std::vector<Row> rows(const std::string& sql, const Params& bound)
    {
        Statement& s = statement(sql);
        const ResetAfterUse reset(s);
        s.bindAll(bound);
        std::vector<Row> out;
        while (s.step())
            out.push_back(s.row());
        return out;
    }

    // The set's rows meeting `condition` too: its filter, and no row added after it was counted.
    std::string from(std::string_view condition = {}) const
    {
        std::string sql = " FROM " + table + " WHERE ";
        if (!filter.empty())
            sql += "(" + filter + ") AND ";
        sql += "+rowid <= ?";
        if (!condition.empty())
            sql += " AND " + std::string(condition);
        return sql;
    }

    Params fromParams(const Params& more = {}) const
    {
        Params out = params;
        out.emplace_back(bound);
        out.insert(out.end(), more.begin(), more.end());
        return out;
    }

    std::string orderBy(bool reversed) const
    {
        if (!sort)
            return (order.empty() ? "" : order + ", ") + (reversed ? "rowid DESC" : "rowid");
        // Rows with the same value keep the order they were added in, whichever the direction.
        return sort->term + (sort->descending != reversed ? " DESC" : "") + ", rowid" +
               (reversed ? " DESC" : "");
    }

    // Comparisons in the set's order: `before` ranks earlier, `after` later.
    std::string before() const { return sort->descending ? " >" : " <"; }
    std::string after() const { return sort->descending ? " <" : " >"; }

    // Up to `limit` rows from `offset` on, in the set's order or its reverse, that meet
    // `condition`; a reversed read comes back in the set's order.
    Run readRun(const std::string& condition, const Params& values, bool reversed, int limit,
                int offset)
    {
        const std::string sql = "SELECT rowid, " + (sort ? sort->term : std::string("NULL")) +
                                ", " + quoteName(columns.front()) + from(condition) + " ORDER BY " +
                                orderBy(reversed) + " LIMIT ? OFFSET ?";
        Params all = fromParams(values);
        all.emplace_back(limit);
        all.emplace_back(offset);
        Run run;
        for (Row& row : rows(sql, all)) {
            run.keys.push_back(row[0].toInt());
            run.sorts.push_back(std::move(row[1]));
            run.listed.push_back(std::move(row[2]));
        }
        if (reversed) {
            std::reverse(run.keys.begin(), run.keys.end());
            std::reverse(run.sorts.begin(), run.sorts.end());
            std::reverse(run.listed.begin(), run.listed.end());
        }
        return run;
    }

    void takeKeys()
    {
        runs.clear();
        added.clear();
        bound = std::numeric_limits<std::int64_t>::max();
        seeking = false;
        blocked = false;
        blockIndexed.reset();
        Run first = readRun({}, {}, false, kRunRows + 1, 0);
        if (first.keys.size() <= static_cast<std::size_t>(kRunRows)) {
            counted = static_cast<int>(first.keys.size());
            bound =
                first.keys.empty() ? 0 : *std::max_element(first.keys.begin(), first.keys.end());
        } else {
            countWithBound();
            first = withinBound(std::move(first));
            // Either engine sorts missing values together at one end: a set whose first and
            // last rows have a value has no row without one.
            const auto hasValue = [](const Run& run) {
                return !run.sorts.empty() && !run.sorts.front().isNull();
            };
            seeking = sort && hasValue(first) && hasValue(readRun({}, {}, true, 1, 0));
            blocked = blocked && seeking;
        }
        keep(std::move(first));
    }

    // A run read before the bound was known, without the rows added after it.
    Run withinBound(Run run) const
    {
        Run out;
        out.start = run.start;
        for (std::size_t i = 0; i < run.keys.size() && out.keys.size() < kRunRows; ++i)
            if (run.keys[i] <= bound) {
                out.keys.push_back(run.keys[i]);
                out.sorts.push_back(std::move(run.sorts[i]));
                out.listed.push_back(std::move(run.listed[i]));
            }
        return out;
    }

    // The set's size and its largest row id, from one statement: both of the same moment.
    // A whole table takes its size from the row counts where they are kept, and whether they
    // are kept by blocks of its sort column too.
    void countWithBound()
    {
        const std::string where = filter.empty() ? "" : " WHERE " + filter;
        const std::string highest = "(SELECT max(rowid) FROM " + table + where + ")";
        if (filter.empty() && !connection->tableColumns(std::string(kRowCountsTable)).empty()) {
            const bool byBlocks = !connection->tableColumns(std::string(kRowBlocksTable)).empty();
            const Row row =
                rows("SELECT (SELECT n FROM " + std::string(kRowCountsTable) +
                         " WHERE tablename = ?), " + highest + ", " +
                         (byBlocks ? "(SELECT min(keycolumn) FROM " + std::string(kRowBlocksTable) +
                                         " WHERE tablename = ?)"
                                   : std::string("NULL")),
                     byBlocks ? Params{lowered(table), lowered(table)} : Params{lowered(table)})
                    .front();
            if (!row[0].isNull()) {
                blocked = sort && !row[2].isNull() && namesColumn(*sort, row[2].toText());
                takeCount(row);
                return;
            }
        }
        Params twice = params;
        twice.insert(twice.end(), params.begin(), params.end());
        takeCount(
            rows("SELECT (SELECT count(*) FROM " + table + where + "), " + highest, twice).front());
    }

    void takeCount(const Row& countAndHighest)
    {
        counted = static_cast<int>(countAndHighest[0].toInt());
        bound = countAndHighest[1].isNull() ? 0 : countAndHighest[1].toInt();
    }

    Run& keep(Run run)
    {
        if (run.end() > counted) {
            const auto size = static_cast<std::size_t>(std::max(counted - run.start, 0));
            run.keys.resize(size);
            run.sorts.resize(size);
            run.listed.resize(size);
        }
        if (runs.size() >= kKeptRuns) {
            // The run farthest from the new one goes.
            const auto farthest =
                std::max_element(runs.begin(), runs.end(), [&](const auto& a, const auto& b) {
                    return std::abs(a.first - run.start) < std::abs(b.first - run.start);
                });
            runs.erase(farthest);
        }
        const int start = run.start;
        return runs.insert_or_assign(start, std::move(run)).first->second;
    }

    const Run* runHolding(int position) const
    {
        for (const auto& [start, run] : runs)
            if (run.holds(position))
                return &run;
        return nullptr;
    }

    const Run* runEndingAt(int position) const
    {
        for (const auto& [start, run] : runs)
            if (run.end() == position && !run.keys.empty())
                return &run;
        return nullptr;
    }

    // Seeks from a neighbouring run's values where the order allows: the reads stay as fast
    // at the millionth row as at the first. Elsewhere the engine counts its way there.
    const Run& readRunAt(int position)
    {
        if (seeking) {
            if (const Run* previous = runEndingAt(position)) {
                const std::size_t last = previous->keys.size() - 1;
                return keepAt(position, seekAfter(previous->sorts[last], previous->keys[last]));
            }
            if (position >= counted - kRunRows) {
                Run run = readRun({}, {}, true, kRunRows, 0);
                run.start = counted - static_cast<int>(run.keys.size());
                if (run.holds(position))
                    return keep(std::move(run));
            }
        }
        if (blocked)
            if (const std::optional<BlockStart> block = blockHolding(position))
                return keepAt(position, readRun(fromEdge(), {block->edge}, false, kRunRows,
                                                position - block->position));
        return keepAt(position, readRun({}, {}, false, kRunRows, position));
    }

    // Where a block of the kept row counts begins in the set: its edge in the set's order (its
    // first key going up, the key after its last going down) and the set's rows before it.
    struct BlockStart
    {
        std::int64_t edge;
        int position;
    };

    std::int64_t edgeOf(std::int64_t block) const
    {
        return (sort->descending ? block + 1 : block) * (std::int64_t{1} << kRowCountBlockBits);
    }

    // The rows of a block and those after it in the set's order; bound as the block's edge.
    std::string fromEdge() const { return sort->term + (sort->descending ? " < ?" : " >= ?"); }
    // The rows before a block, for the few past the set's count: through a unary plus, so that
    // the engine narrows them by their row ids, never by the key's index, which would count
    // every row before the block.
    std::string beforeEdge() const
    {
        return "+" + sort->term + (sort->descending ? " >= ?" : " < ?");
    }

    // The set's blocks in its order.
    std::string blocksInOrder() const
    {
        return std::string(" ORDER BY block") + (sort->descending ? " DESC" : "");
    }

    // The block that holds the set's row at `position`. The kept counts include the rows added
    // since the set was counted, which it does not hold: those few are counted and set aside.
    std::optional<BlockStart> blockHolding(int position)
    {
        // Grouped here: asked to group them, the file's planner reads the whole index by
        // block rather than the few rows past the bound.
        std::map<std::int64_t, std::int64_t> later;
        for (const Row& row :
             rows("SELECT " + sort->term + " FROM " + table + " WHERE rowid > ?", {bound}))
            ++later[row[0].toInt() >> kRowCountBlockBits];
        int before = 0;
        for (const Row& row : rows("SELECT block, n FROM " + std::string(kRowBlocksTable) +
                                       " WHERE tablename = ?" + blocksInOrder(),
                                   {lowered(table)})) {
            const std::int64_t held = row[1].toInt() - later[row[0].toInt()];
            if (position < before + held)
                return BlockStart{edgeOf(row[0].toInt()), before};
            before += static_cast<int>(held);
        }
        return std::nullopt;
    }

    const Run& keepAt(int position, Run run)
    {
        run.start = position;
        return keep(std::move(run));
    }

    // The rows after one of the set's rows in its order, bound as its sort value twice and its
    // key; or from it on when `including`.
    std::string afterRow(bool including = false) const
    {
        return sort->term + after() + "= ? AND (" + sort->term + after() + " ? OR rowid >" +
               (including ? "= ?)" : " ?)");
    }

    Run seekAfter(const Value& value, std::int64_t key, bool including = false)
    {
        return readRun(afterRow(including), {value, value, key}, false, kRunRows, 0);
    }

    std::int64_t keyAt(int position)
    {
        if (position >= counted)
            return added.at(static_cast<std::size_t>(position - counted));
        const Run* run = runHolding(position);
        if (run == nullptr)
            run = &readRunAt(position);
        // Rows deleted since the count leave the run short: the position then has no row.
        return run->holds(position) ? run->keys[static_cast<std::size_t>(position - run->start)]
                                    : kNoRow;
    }

    Value listedAt(int position)
    {
        if (position >= counted) {
            Statement& statement = *fetchStatement;
            const ResetAfterUse reset(statement);
            statement.bind(1, keyAt(position));
            return statement.step() ? statement.column(0) : Value();
        }
        keyAt(position);
        const Run* run = runHolding(position);
        return run == nullptr ? Value()
                              : run->listed[static_cast<std::size_t>(position - run->start)];
    }

    // Where the row with `key` stands in the set, if it is one of the set's rows.
    std::optional<int> positionOf(std::int64_t key)
    {
        const auto own = std::find(added.begin(), added.end(), key);
        if (own != added.end())
            return counted + static_cast<int>(own - added.begin());
        for (const auto& [start, run] : runs) {
            const auto found = std::find(run.keys.begin(), run.keys.end(), key);
            if (found != run.keys.end())
                return start + static_cast<int>(found - run.keys.begin());
        }
        if (!seeking)
            return walkTo([&](std::int64_t k, const Value&) { return k == key; }, 0);
        const std::vector<Row> found =
            rows("SELECT " + sort->term + from("rowid = ?"), fromParams({key}));
        if (found.empty())
            return std::nullopt;
        const int position = rankOf(found.front().front(), key);
        if (position < 0 || position >= counted)
            return std::nullopt;
        keepAt(position, seekAfter(found.front().front(), key, true));
        return position;
    }

    // The first position from `from` on whose key and first column `wanted` takes, reading
    // runs in order.
    std::optional<int> walkTo(const std::function<bool(std::int64_t, const Value&)>& wanted,
                              int from)
    {
        for (int position = from; position < count(); ++position)
            if (wanted(keyAt(position), listedAt(position)))
                return position;
        return std::nullopt;
    }

    // How many of the set's rows come before the row with sort value `value` and `key`,
    // counted from the nearest row already read whose sort value is a number, else from
    // the first row.
    int rankOf(const Value& value, std::int64_t key)
    {
        struct Anchor
        {
            int position;
            Value value;
            std::int64_t key;
        };
        if (blocked && value.isInteger())
            return rankByBlocks(value, key);
        std::optional<Anchor> nearest;
        if (value.isInteger()) {
            if (counted > 0)
                keyAt(counted - 1); // the last run, which anchors the end
            const auto distance = [&](const Value& v) {
                return std::abs(v.toInt() - value.toInt());
            };
            for (const auto& [start, run] : runs)
                for (const std::size_t i : {std::size_t{0}, run.keys.size() - 1})
                    if (!run.keys.empty() && run.sorts[i].isInteger() &&
                        (!nearest || distance(run.sorts[i]) < distance(nearest->value)))
                        nearest = Anchor{start + static_cast<int>(i), run.sorts[i], run.keys[i]};
        }
        if (!nearest)
            return countBefore(value, key);
        if (nearest->key == key)
            return nearest->position;
        const bool earlier = precedes(nearest->value, nearest->key, value, key);
        return earlier
                   ? nearest->position + 1 + countBetween(nearest->value, nearest->key, value, key)
                   : nearest->position - 1 - countBetween(value, key, nearest->value, nearest->key);
    }

    // The rows in the blocks before the row's, less those added since the set was counted, and
    // the rows before it in its own block: a few small counts wherever the row is.
    int rankByBlocks(const Value& value, std::int64_t key)
    {
        const std::int64_t block = value.toInt() >> kRowCountBlockBits;
        const std::int64_t edge = edgeOf(block);
        Params values{lowered(table), block, bound, edge};
        for (const Params& more : {Params{value, edge}, Params{value, key}}) {
            const Params bounded = fromParams(more);
            values.insert(values.end(), bounded.begin(), bounded.end());
        }
        return static_cast<int>(
            rows("SELECT (SELECT CAST(coalesce(sum(n), 0) AS bigint) FROM " +
                     std::string(kRowBlocksTable) + " WHERE tablename = ? AND block" +
                     (sort->descending ? " > ?" : " < ?") + ") - (SELECT count(*) FROM " + table +
                     " WHERE rowid > ? AND " + beforeEdge() + ") + (SELECT count(*)" +
                     from(sort->term + before() + " ? AND " + fromEdge()) + ") + (SELECT count(*)" +
                     from(sort->term + " = ? AND rowid < ?") + ")",
                 values)
                .front()
                .front()
                .toInt());
    }

    // Whether one row comes before another in the set's order, by their sort values as numbers.
    bool precedes(const Value& value, std::int64_t key, const Value& other,
                  std::int64_t otherKey) const
    {
        if (value == other)
            return key < otherKey;
        return (value.toInt() < other.toInt()) != sort->descending;
    }

    int countOf(const std::string& condition, const Params& values)
    {
        return static_cast<int>(
            rows("SELECT count(*)" + from(condition), fromParams(values)).front().front().toInt());
    }

    int countBefore(const Value& value, std::int64_t key)
    {
        return countOf(sort->term + before() + " ?", {value}) +
               countOf(sort->term + " = ? AND rowid < ?", {value, key});
    }

    // The rows strictly between two of the set's rows, the first earlier in its order.
    int countBetween(const Value& firstValue, std::int64_t firstKey, const Value& lastValue,
                     std::int64_t lastKey)
    {
        if (firstValue == lastValue)
            return countOf(sort->term + " = ? AND rowid > ? AND rowid < ?",
                           {firstValue, firstKey, lastKey});
        return countOf(sort->term + after() + " ? AND " + sort->term + before() + " ?",
                       {firstValue, lastValue}) +
               countOf(sort->term + " = ? AND rowid > ?", {firstValue, firstKey}) +
               countOf(sort->term + " = ? AND rowid < ?", {lastValue, lastKey});
    }

    // The rows whose column equals `value`, letter case aside for every letter; the set's own
    // among them are told by their positions.
    std::vector<std::int64_t> keysWith(std::string_view column, const Value& value)
    {
        // A number is no text: the server refuses a collation on it.
        const std::string test = value.isNull()   ? " IS NULL"
                                 : value.isText() ? " = ? COLLATE vtr_nocase"
                                                  : " = ?";
        Params values = params;
        if (!value.isNull())
            values.push_back(value);
        std::vector<std::int64_t> out;
        for (const Row& row :
             rows("SELECT rowid FROM " + table + " WHERE " +
                      (filter.empty() ? "" : "(" + filter + ") AND ") + quoteName(column) + test,
                  values))
            out.push_back(row[0].toInt());
        return out;
    }

    // The first row in the set's order whose first column begins with `prefix`.
    std::optional<int> firstBeginningWith(std::string_view prefix)
    {
        const auto begins = [&](std::int64_t, const Value& v) { return beginsWith(v, prefix); };
        // The rows read from the first on answer the prefixes that most rows share.
        int read = 0;
        for (const Run* run = runHolding(0); run != nullptr && run->start <= read;
             run = runHolding(read)) {
            for (std::size_t i = static_cast<std::size_t>(read - run->start);
                 i < run->listed.size(); ++i)
                if (begins(run->keys[i], run->listed[i]))
                    return run->start + static_cast<int>(i);
            read = run->end();
            if (read >= counted)
                break;
        }
        if (seeking && read < counted) {
            // The column's index finds the rows, read in its order: a server that expects many
            // would otherwise scan the table up to the first of them. The earliest of them in
            // the set's order wins.
            const std::string column = quoteName(columns.front());
            const auto rangeOf = [](const std::string& compared) {
                return compared + " >= ? AND " + compared + " < ?";
            };
            const std::string range = rangeOf(column);
            const Params bounds{std::string(prefix),
                                std::string(prefix) + std::string(kAfterEveryText)};
            Params limited = bounds;
            limited.emplace_back(kCandidates + 1);
            const std::vector<Row> candidates =
                rows("SELECT rowid, " + sort->term + ", " + column + from(range) + " ORDER BY " +
                         column + " LIMIT ?",
                     fromParams(limited));
            if (static_cast<int>(candidates.size()) <= kCandidates)
                return earliestOf(candidates, prefix);
            // Many rows begin so. A database that indexes the column by block finds the first
            // block holding one; a database made before that index, as below.
            if (indexedByBlock())
                return firstAmongBlocks(range, bounds, prefix);
            if (const std::optional<int> found = sortedWhenFewer(candidates, range, bounds, prefix))
                return found;
            // Else the rows up to the first are read in order. The server's planner, knowing
            // how many, reads the sort column's index in order to the first of them, or sorts
            // them; the file's would sort them all, which takes longer than reading the set's
            // rows in order up to it, as a column compared through a unary plus makes it do.
            return firstInOrderAmong(connection->engine() == Engine::Server ? range
                                                                            : rangeOf("+" + column),
                                     bounds, prefix);
        }
        const std::optional<int> walked = walkTo(begins, read);
        return walked && *walked < counted ? walked : std::nullopt;
    }

    bool indexedByBlock()
    {
        if (!blockIndexed)
            blockIndexed = blocked && connection->hasIndex(blockIndexName(table, columns.front()));
        return *blockIndexed;
    }

    // The first block in the set's order that holds a row meeting `condition` is found through
    // the index by block, a seek a block; that block's rows meeting it are then sorted.
    std::optional<int> firstAmongBlocks(const std::string& condition, const Params& values,
                                        std::string_view prefix)
    {
        const std::string block = rowBlockOf(sort->term);
        const std::string inBlock = block + " = ? AND " + condition;
        const std::string nextBlock =
            "SELECT block FROM " + std::string(kRowBlocksTable) + " WHERE tablename = ? AND block" +
            after() + " ? AND EXISTS (SELECT 1" +
            from(block + " = " + std::string(kRowBlocksTable) + ".block AND " + condition) + ")" +
            blocksInOrder() + " LIMIT 1";
        std::int64_t last = sort->descending ? std::numeric_limits<std::int64_t>::max()
                                             : std::numeric_limits<std::int64_t>::min();
        for (;;) {
            Params asked{lowered(table), last};
            const Params bounded = fromParams(values);
            asked.insert(asked.end(), bounded.begin(), bounded.end());
            const std::vector<Row> found = rows(nextBlock, asked);
            if (found.empty())
                return std::nullopt;
            last = found.front().front().toInt();
            Params inLast{last};
            inLast.insert(inLast.end(), values.begin(), values.end());
            if (const std::optional<int> first =
                    firstSortedAmong(inBlock, inLast, prefix, kRowsOfBlock))
                return first;
        }
    }

    // The first row in the set's order that meets `condition` and whose first column begins
    // with `prefix`, read a few at a time.
    std::optional<int> firstInOrderAmong(const std::string& condition, const Params& values,
                                         std::string_view prefix)
    {
        Run run = readRun(condition, values, false, kFewRows, 0);
        while (!run.keys.empty()) {
            for (std::size_t i = 0; i < run.keys.size(); ++i)
                if (beginsWith(run.listed[i], prefix))
                    return positionOf(run.keys[i]);
            const Value after = run.sorts.back();
            const std::int64_t key = run.keys.back();
            Params next = values;
            next.insert(next.end(), {after, after, key});
            run = readRun(condition + " AND " + afterRow(), next, false, kFewRows, 0);
        }
        return std::nullopt;
    }

    // Where rows are placed by the blocks, the earliest of the candidates bounds the answer:
    // when fewer rows meet `condition` than stand before it, they are sorted. The file only: the
    // server's planner weighs the two itself.
    std::optional<int> sortedWhenFewer(const std::vector<Row>& candidates,
                                       const std::string& condition, const Params& values,
                                       std::string_view prefix)
    {
        if (!blocked || connection->engine() != Engine::File)
            return std::nullopt;
        const std::optional<int> earliest = earliestOf(candidates, prefix);
        if (!earliest || countUpTo(condition, values, *earliest) >= *earliest)
            return std::nullopt;
        return firstSortedAmong(condition, values, prefix, kFewRows);
    }

    // How many of the set's rows meet `condition`, counting no further than `limit`.
    int countUpTo(const std::string& condition, const Params& values, int limit)
    {
        Params limited = values;
        limited.emplace_back(limit);
        return static_cast<int>(
            rows("SELECT count(*) FROM (SELECT 1" + from(condition) + " LIMIT ?) AS counted",
                 fromParams(limited))
                .front()
                .front()
                .toInt());
    }

    // The first in the set's order of the rows that meet `condition`, when one of the first
    // `limit` so sorted begins with `prefix`. Sorted through a unary plus: the engine reads the
    // rows that meet the condition, never the sort column's index in order.
    std::optional<int> firstSortedAmong(const std::string& condition, const Params& values,
                                        std::string_view prefix, int limit)
    {
        Params limited = values;
        limited.emplace_back(limit);
        for (const Row& row : rows("SELECT rowid, " + quoteName(columns.front()) + from(condition) +
                                       " ORDER BY +" + orderBy(false) + " LIMIT ?",
                                   fromParams(limited)))
            if (beginsWith(row[1], prefix))
                return positionOf(row[0].toInt());
        return std::nullopt;
    }

    std::optional<int> earliestOf(const std::vector<Row>& candidates, std::string_view prefix)
    {
        const Row* best = nullptr;
        for (const Row& row : candidates) {
            if (!beginsWith(row[2], prefix))
                continue;
            if (!row[1].isInteger())
                return walkTo([&](std::int64_t, const Value& v) { return beginsWith(v, prefix); },
                              0);
            if (best == nullptr || precedes(row[1], row[0].toInt(), (*best)[1], (*best)[0].toInt()))
                best = &row;
        }
        if (best == nullptr)
            return std::nullopt;
        return positionOf((*best)[0].toInt());
    }
};

std::string rowBlockOf(std::string_view keyTerm)
{
    return "(" + std::string(keyTerm) + " >> " + std::to_string(kRowCountBlockBits) + ")";
}

std::string blockIndexName(std::string_view table, std::string_view column)
{
    return lowered(table) + "_block_" + lowered(column);
}

namespace {

std::string trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return first == std::string_view::npos ? std::string()
                                           : std::string(text.substr(first, last - first + 1));
}

// The condition of a tail's WHERE and what follows its ORDER BY; the tail starts with a blank.
std::pair<std::string, std::string> filterAndOrderOf(std::string_view tail)
{
    const std::string lower = lowered(tail);
    const std::size_t where = lower.find("where ");
    std::size_t order = lower.rfind(" order ");
    if (where != std::string::npos && order != std::string::npos && order < where)
        order = std::string::npos;
    const std::size_t by = order == std::string::npos ? order : lower.find("by", order + 7);
    const std::string filter =
        where == std::string::npos
            ? std::string()
            : trimmed(tail.substr(where + 6, order == std::string::npos ? std::string::npos
                                                                        : order - where - 6));
    return {filter, by == std::string::npos ? std::string() : trimmed(tail.substr(by + 2))};
}

bool isNameChar(char ch)
{
    return std::isalnum(static_cast<unsigned char>(ch)) != 0 || ch == '_' || ch == '"';
}

// Reads "SELECT <columns> FROM <table> [WHERE ...] [ORDER BY ...]" into its parts.
RecordsetQuery parseSelect(std::string_view sql, Params params)
{
    const auto refuse = [&] {
        return Error(ErrorKind::Other,
                     "A record set needs a single-table SELECT: " + std::string(sql));
    };
    const std::string lower = lowered(sql);
    const std::size_t select = lower.find_first_not_of(" \t\r\n");
    const std::size_t from = lower.find(" from ");
    if (select == std::string::npos || lower.compare(select, 7, "select ") != 0 ||
        from == std::string::npos)
        throw refuse();
    std::size_t tableStart = lower.find_first_not_of(' ', from + 6);
    std::size_t tableEnd = tableStart;
    while (tableEnd < lower.size() && isNameChar(lower[tableEnd]))
        ++tableEnd;
    std::string tail(sql.substr(tableEnd));
    while (!tail.empty() &&
           (std::isspace(static_cast<unsigned char>(tail.back())) != 0 || tail.back() == ';'))
        tail.pop_back();
    const std::string lowerTail = lowered(tail);
    const std::size_t word = lowerTail.find_first_not_of(" \t\r\n");
    const bool tailOk =
        tail.empty() ||
        (word > 0 && word != std::string::npos &&
         (lowerTail.compare(word, 6, "where ") == 0 || lowerTail.compare(word, 5, "order") == 0));
    if (tableEnd == tableStart || !tailOk)
        throw refuse();
    const std::string columns = trimmed(sql.substr(select + 7, from - select - 7));
    auto [filter, order] = filterAndOrderOf(tail);
    return {std::string(sql.substr(tableStart, tableEnd - tableStart)),
            columns == "*" ? std::vector<std::string>() : std::vector<std::string>{columns},
            std::move(filter), std::move(order), std::move(params)};
}

// The select list: the table's own columns for none, so that the server's row identity
// stays out of it as the file's does.
std::string selectList(const Connection& connection, const RecordsetQuery& query)
{
    std::string out;
    if (query.columns.empty()) {
        for (const std::string& column : connection.tableColumns(query.table))
            out += (out.empty() ? "" : ", ") + quoteName(column);
        return out;
    }
    for (const std::string& column : query.columns)
        out += (out.empty() ? "" : ", ") + column;
    return out;
}

} // namespace

Recordset::Recordset(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;
Recordset::~Recordset() = default;

Recordset Recordset::open(Connection& connection, std::string_view sql, Params params)
{
    return open(connection, parseSelect(sql, std::move(params)));
}

Recordset Recordset::open(Connection& connection, RecordsetQuery query)
{
    auto shared = std::make_shared<Shared>();
    shared->connection = &connection;
    shared->fetchStatement.emplace(connection.prepare("SELECT " + selectList(connection, query) +
                                                      " FROM " + query.table + " WHERE rowid = ?"));
    shared->table = std::move(query.table);
    shared->filter = std::move(query.filter);
    shared->order = std::move(query.order);
    shared->params = std::move(query.params);
    for (int i = 0; i < shared->fetchStatement->columnCount(); ++i) {
        shared->columns.push_back(shared->fetchStatement->columnName(i));
        shared->indexOfColumn.emplace(lowered(shared->columns.back()), i);
    }
    shared->sort = sortColumnOf(shared->order);
    shared->takeKeys();
    Recordset recordset(std::move(shared));
    recordset.moveFirst();
    return recordset;
}

bool Recordset::isOpen() const
{
    return shared_ != nullptr;
}

void Recordset::close()
{
    shared_.reset();
    row_.reset();
    mode_ = EditMode::None;
}

int Recordset::recordCount() const
{
    return shared_->count();
}

bool Recordset::bof() const
{
    return index_ < 0 || recordCount() == 0;
}

bool Recordset::eof() const
{
    return index_ >= recordCount() || recordCount() == 0;
}

int Recordset::absolutePosition() const
{
    if (bof())
        return kPositionBof;
    if (eof())
        return kPositionEof;
    return index_ + 1;
}

void Recordset::setAbsolutePosition(int position)
{
    moveTo(std::clamp(position - 1, -1, recordCount()));
}

void Recordset::moveFirst()
{
    moveTo(0);
}

void Recordset::moveLast()
{
    moveTo(recordCount() - 1);
}

void Recordset::moveNext()
{
    moveTo(std::min(index_ + 1, recordCount()));
}

void Recordset::movePrevious()
{
    moveTo(std::max(index_ - 1, -1));
}

void Recordset::moveTo(int index)
{
    mode_ = EditMode::None;
    index_ = recordCount() == 0 ? (index < 0 ? -1 : 0) : index;
    fetch();
}

void Recordset::fetch()
{
    row_.reset();
    if (bof() || eof())
        return;
    Statement& statement = *shared_->fetchStatement;
    statement.reset();
    statement.bind(1, shared_->keyAt(index_));
    if (statement.step())
        row_ = statement.row();
    statement.reset();
}

void Recordset::refresh()
{
    fetch();
}

bool Recordset::isDeleted() const
{
    return !bof() && !eof() && !row_.has_value();
}

bool Recordset::find(std::string_view column, const Value& value)
{
    // A few rows are placed by counting; many are met on the way through the set.
    constexpr std::size_t kPlaced = 64;
    const int start = std::max(index_, 0);
    const std::vector<std::int64_t> keys = shared_->keysWith(column, value);
    std::optional<int> best;
    if (keys.size() <= kPlaced) {
        for (const std::int64_t key : keys) {
            const std::optional<int> position = shared_->positionOf(key);
            if (position && *position >= start && (!best || *position < *best))
                best = position;
        }
    } else {
        const std::unordered_set<std::int64_t> wanted(keys.begin(), keys.end());
        best = shared_->walkTo(
            [&](std::int64_t key, const Value&) { return wanted.count(key) > 0; }, start);
    }
    moveTo(best ? *best : recordCount());
    return best.has_value();
}

bool Recordset::findPrefix(std::string_view prefix)
{
    const std::optional<int> found = shared_->firstBeginningWith(prefix);
    moveTo(found ? *found : recordCount());
    return found.has_value();
}

Value Recordset::listed(int position) const
{
    return shared_->listedAt(position - 1);
}

const std::vector<std::string>& Recordset::columnNames() const
{
    return shared_->columns;
}

const std::string& Recordset::table() const
{
    return shared_->table;
}

int Recordset::columnIndex(std::string_view column) const
{
    const auto found = shared_->indexOfColumn.find(lowered(column));
    if (found != shared_->indexOfColumn.end())
        return found->second;
    throw Error(ErrorKind::Other,
                "The table " + shared_->table + " has no column " + std::string(column));
}

const Row& Recordset::current() const
{
    if (mode_ != EditMode::None)
        return buffer_;
    if (bof() || eof())
        throw Error(ErrorKind::NoCurrentRow, "There is no current record");
    if (!row_)
        throw Error(ErrorKind::Deleted, "The record has been deleted by another user");
    return *row_;
}

Value Recordset::field(std::string_view column) const
{
    return field(columnIndex(column));
}

Value Recordset::field(int ordinal) const
{
    return current().at(static_cast<std::size_t>(ordinal));
}

void Recordset::addNew()
{
    mode_ = EditMode::Adding;
    buffer_.assign(shared_->columns.size(), Value());
    changed_.assign(shared_->columns.size(), false);
}

void Recordset::setField(std::string_view column, const Value& value)
{
    setField(columnIndex(column), value);
}

void Recordset::setField(int ordinal, const Value& value)
{
    if (mode_ == EditMode::None) {
        buffer_ = current();
        changed_.assign(buffer_.size(), false);
        mode_ = EditMode::Editing;
    }
    const auto i = static_cast<std::size_t>(ordinal);
    buffer_.at(i) = value;
    changed_.at(i) = true;
}

Recordset::EditMode Recordset::editMode() const
{
    return mode_;
}

std::vector<FieldChange> Recordset::pendingChanges() const
{
    std::vector<FieldChange> out;
    for (std::size_t i = 0; i < buffer_.size(); ++i) {
        if (!changed_[i])
            continue;
        const Value before = mode_ == EditMode::Editing && row_ ? (*row_)[i] : Value();
        if (mode_ == EditMode::Adding || before != buffer_[i])
            out.push_back({shared_->columns[i], before, buffer_[i]});
    }
    return out;
}

void Recordset::cancelUpdate()
{
    mode_ = EditMode::None;
    buffer_.clear();
    changed_.clear();
}

Recordset::PendingEdit Recordset::pendingEdit() const
{
    return {mode_, buffer_, changed_, index_, row_, shared_->added.size()};
}

void Recordset::restoreEdit(PendingEdit edit)
{
    if (shared_->added.size() > edit.addedCount)
        shared_->added.resize(edit.addedCount);
    mode_ = edit.mode;
    buffer_ = std::move(edit.buffer);
    changed_ = std::move(edit.changed);
    index_ = edit.index;
    row_ = std::move(edit.row);
}

void Recordset::update()
{
    if (mode_ == EditMode::Adding)
        insertRow();
    else if (mode_ == EditMode::Editing)
        updateRow();
    cancelUpdate();
    fetch();
}

void Recordset::insertRow()
{
    std::string names;
    std::string marks;
    Params params;
    for (std::size_t i = 0; i < buffer_.size(); ++i) {
        if (!changed_[i])
            continue;
        names += (names.empty() ? "" : ", ") + quoteName(shared_->columns[i]);
        marks += marks.empty() ? "?" : ", ?";
        params.push_back(buffer_[i]);
    }
    Connection& connection = *shared_->connection;
    const std::string sql =
        names.empty() ? "INSERT INTO " + shared_->table + " DEFAULT VALUES"
                      : "INSERT INTO " + shared_->table + " (" + names + ") VALUES (" + marks + ")";
    // The file has no RETURNING; the server's row identity is a column of its own.
    if (connection.engine() == Engine::Server) {
        shared_->added.push_back(connection.scalar(sql + " RETURNING rowid", params).toInt());
    } else {
        connection.execute(sql, params);
        shared_->added.push_back(connection.lastInsertRowid());
    }
    index_ = recordCount() - 1;
}

void Recordset::updateRow()
{
    if (!row_)
        throw Error(ErrorKind::Deleted, "The record has been deleted by another user");
    const Row& original = *row_;
    std::string assignments;
    std::string unchanged;
    Params params;
    for (std::size_t i = 0; i < buffer_.size(); ++i) {
        if (!changed_[i])
            continue;
        assignments += (assignments.empty() ? "" : ", ") + quoteName(shared_->columns[i]) + " = ?";
        params.push_back(buffer_[i]);
    }
    if (assignments.empty())
        return;
    const std::int64_t key = shared_->keyAt(index_);
    params.push_back(key);
    // Binary comparison: a change of letter case by another station counts as a change. The
    // server compares every column as the text it was fetched as, so one form fits them all.
    const bool server = shared_->connection->engine() == Engine::Server;
    for (std::size_t i = 0; i < original.size(); ++i) {
        const std::string name = quoteName(shared_->columns[i]);
        unchanged += server ? " AND (CAST(" + name +
                                  " AS text) COLLATE \"C\") IS NOT DISTINCT FROM CAST(? AS text)"
                            : " AND " + name + " IS ? COLLATE BINARY";
        params.push_back(original[i]);
    }
    const int changed = shared_->connection->execute(
        "UPDATE " + shared_->table + " SET " + assignments + " WHERE rowid = ?" + unchanged,
        params);
    if (changed == 0) {
        const bool gone =
            shared_->connection
                ->scalar("SELECT count(*) FROM " + shared_->table + " WHERE rowid = ?", {key})
                .toInt() == 0;
        throw gone ? Error(ErrorKind::Deleted, "The record has been deleted by another user")
                   : Error(ErrorKind::Conflict,
                           "The record has been changed by another user since it was read");
    }
}

void Recordset::requery()
{
    cancelUpdate();
    shared_->takeKeys();
    moveFirst();
}

Recordset Recordset::clone() const
{
    Recordset copy(shared_);
    copy.moveTo(index_);
    return copy;
}

} // namespace vtr::db
