/*
 * Builds the work list's SQL from a Filter and a Sort, runs it a page at a time, and turns each
 * row into the text the list shows. The rules for outstanding work live once, as the SQL
 * expressions in kDue. Query::selection splits the filter into conditions on stored columns, which
 * go in the innermost query where indexes serve, and conditions on the derived outstanding dates,
 * which go in the outer one. Selection::sql nests three levels: tracking rows with each kind's
 * outstanding date, then the earliest of them as nextdue, then its kind and days late. count and
 * fetch each build a fresh Selection for the connection's engine and bind only the parameters its
 * text names. overdueDates runs the same kDue expressions over one record's values passed in as
 * parameters.
 */
#include "schema/worklist.h"

#include "db/connection.h"
#include "db/dialect.h"
#include "db/error.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <tuple>
#include <utility>

namespace vtr::schema::worklist {

namespace {

// One kind of work and the SQL that gives its date while it is outstanding, null otherwise.
// Stored dates are valid or null: the table's checks see to it.
struct Due
{
    // The word returned as the row's kind when this date is the earliest outstanding one.
    std::string_view kind;
    std::string_view name; // the column the list's query gives it under
    // An SQL expression over tracking columns that is null once the work is no longer outstanding.
    std::string_view outstanding;
};

// The order is used throughout. Selection::sql matches nextdue against these in turn, so when two
// kinds share the earliest date the first listed wins. overdueDates reads its result columns by
// this index and pairs them with its own columns array. For Return: complete gives null; otherwise
// the later of the two dates, with returndate when there is no extended date. With returndate on
// the 1st and extreturndate on the 10th it gives the 10th.
constexpr std::array<Due, 4> kDue{{
    {"Roughs", "due_roughs", "CASE WHEN roughsrecvd IS NULL THEN roughsdue END"},
    {"Artwork", "due_artwork", "CASE WHEN artworkrecvd IS NULL THEN artworkdue END"},
    {"Images", "due_images", "CASE WHEN imagesrcvd IS NULL THEN imagesdue END"},
    {"Return", "due_return",
     "CASE WHEN complete <> 0 THEN NULL WHEN extreturndate IS NULL OR returndate >= "
     "extreturndate THEN returndate ELSE extreturndate END"},
}};

// The stored columns each kind's date comes from, for conditions an index can serve: a
// record with an outstanding date in a range has one of these in it.
constexpr std::array<std::string_view, 5> kDueColumns{"roughsdue", "artworkdue", "imagesdue",
                                                      "returndate", "extreturndate"};

// The columns the rules read, for judging one record's values.
constexpr std::array<std::string_view, 9> kRuleColumns{
    "roughsdue",  "roughsrecvd", "artworkdue",    "artworkrecvd", "imagesdue",
    "imagesrcvd", "returndate",  "extreturndate", "complete"};

// The only columns a DateRange may name. The Query constructor checks the name here, and the
// column is then quoted into the SQL by selection.
constexpr std::array<DateField, 16> kDateFields{{
    {"roughsdue", "Roughs Due"},
    {"roughsrecvd", "Roughs Rcvd."},
    {"artworkdue", "Artwork Due"},
    {"artworkrecvd", "Artwork Rcvd."},
    {"imagesdue", "Images Due"},
    {"imagesrcvd", "Images Rcvd."},
    {"returndate", "Return"},
    {"extreturndate", "Ext Return"},
    {"imageremovaldate", "Removal Date"},
    {"imgentrydate", "Entry Date"},
    {"imagexitdate", "Exit Date"},
    {"publicationdate", "Publication Date"},
    {"prepressdate", "Pre-press Date"},
    {"refdate", "Ref Date"},
    {"contractsent", "Contract Sent"},
    {"contractrecvd", "Contract Recvd"},
}};

// Indexed by the Column value, so the entries follow the enum's order and number kColumnCount.
constexpr std::array<std::string_view, kColumnCount> kHeadings{
    "Record", "Reference", "Publication", "Designer",  "Editor",       "Desk user",
    "Source", "Status",    "Next due",    "Days late", "Removal date", "Complete"};

// The list query's name for each column, in Column order.
constexpr std::array<std::string_view, kColumnCount> kSortNames{
    "tracking_id", "reference", "publication", "designer", "editor",  "\"user\"",
    "source",      "status",    "nextdue",     "dayslate", "removal", "complete"};

// Columns of text, where an empty value sorts with the missing ones; the others hold no text
// on the server, which refuses to compare them with ''.
constexpr std::array<bool, kColumnCount> kSortText{false, true, true,  true,  true,  true,
                                                   true,  true, false, false, false, false};

// Placed between the searched text columns when they are joined for one LIKE. escapedForLike
// strips it from typed text, so no pattern can hold it, and a match cannot run from the end of one
// column into the next.
constexpr char kTextSeparator = '\x1f';

// An SQL expression for the days from `date` to the :today parameter, in the engine's own dialect.
// Each caller has to bind :today.
std::string daysLate(db::Engine engine, std::string_view date)
{
    return db::daysBetween(engine, date, ":today");
}

// Goes through sys_days, so month and year roll over: 31 January plus one day gives 1 February.
Day daysOn(Day day, int days)
{
    return Day{std::chrono::sys_days{day} + std::chrono::days{days}};
}

// The dd/mm/yyyy form that describe uses for the ends of a date range. Ten characters and a
// terminator fit the buffer.
std::string ukDay(Day day)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02u/%02u/%04d", static_cast<unsigned>(day.day()),
                  static_cast<unsigned>(day.month()), static_cast<int>(day.year()));
    return text;
}

// A linear search of kDateFields by column name. An unknown name throws db::Error instead of
// returning, so every caller gets a real entry.
const DateField& dateField(const std::string& column)
{
    const auto found = std::find_if(kDateFields.begin(), kDateFields.end(),
                                    [&](const DateField& f) { return f.column == column; });
    if (found == kDateFields.end())
        throw db::Error(db::ErrorKind::Other, "The work list has no date field " + column);
    return *found;
}

// LIKE's own characters in typed text stand for themselves.
std::string escapedForLike(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == kTextSeparator)
            continue;
        if (c == '\\' || c == '%' || c == '_')
            out += '\\';
        out += c;
    }
    return out;
}

// Puts the separator only between parts, so no parts give an empty string and one part comes back
// unchanged.
std::string joined(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (const std::string& part : parts)
        out += (out.empty() ? "" : std::string(separator)) + part;
    return out;
}

} // namespace

// Zero-padded yyyy-MM-dd, so text comparison orders it like the dates. Every date condition in
// selection compares stored text against a parameter built here.
std::string isoDay(Day day)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

namespace {

// "dd/mm/yyyy" of stored date text; empty stays empty.
std::string ukDate(const std::string& stored)
{
    // Rearranges only the first ten characters and drops any time part: "YYYY-MM-DD hh:mm" becomes
    // "DD/MM/YYYY". Text shorter than ten characters comes back unchanged.
    if (stored.size() < 10)
        return stored;
    return stored.substr(8, 2) + "/" + stored.substr(5, 2) + "/" + stored.substr(0, 4);
}

} // namespace

// Builds the cells in Column order. The next due cell holds its date and kind in parentheses. The
// late cell holds the day count only when overdue, "due today" at zero, and is empty for dates
// still ahead or no date at all.
std::array<std::string, kColumnCount> shown(const Row& row)
{
    std::string nextDue;
    if (!row.nextDue.empty())
        nextDue = ukDate(row.nextDue) + " (" + row.nextDueKind + ")";
    // The colour is never the only sign: the words say what it says.
    std::string late;
    if (row.overdue())
        late = std::to_string(*row.daysLate);
    else if (row.dueToday())
        late = "due today";
    // The order here has to match the Column enum and kHeadings.
    return {std::to_string(row.record),
            row.reference,
            row.publication,
            row.designer,
            row.editor,
            row.user,
            row.source,
            row.status,
            nextDue,
            late,
            ukDate(row.removal),
            row.complete ? "Yes" : "No"};
}

// Relies on the Column values running from 0 to kColumnCount - 1 in declaration order.
std::string_view heading(Column column)
{
    return kHeadings[static_cast<std::size_t>(column)];
}

// A view of the static table, so it stays valid for the whole run.
std::span<const DateField> dateFields()
{
    return kDateFields;
}

// Lists the criteria in a fixed order and joins them with ", ". A dueWithinDays of kThisWeekDays
// (6) reads "due this week"; 3 reads "due within 3 days". The date range goes through dateField,
// so an unchecked Filter with an unknown column throws here.
std::string describe(const Filter& filter)
{
    std::vector<std::string> parts;
    if (!filter.text.empty())
        parts.push_back("text \"" + filter.text + "\"");
    if (filter.overdue)
        parts.emplace_back("overdue");
    if (filter.dueWithinDays)
        parts.push_back(*filter.dueWithinDays == kThisWeekDays
                            ? std::string("due this week")
                            : "due within " + std::to_string(*filter.dueWithinDays) + " days");
    if (filter.removalWithinDays)
        parts.push_back("removal within " + std::to_string(*filter.removalWithinDays) + " days");
    if (filter.notComplete)
        parts.emplace_back("not complete");
    // Pairs each label with a pointer to its optional. Only the values that are set appear, as the
    // label followed by the value.
    for (const auto& [words, value] :
         {std::pair{"publication ", &filter.publication}, std::pair{"designer ", &filter.designer},
          std::pair{"editor ", &filter.editor}, std::pair{"desk user ", &filter.user},
          std::pair{"status ", &filter.status}, std::pair{"source ", &filter.source}})
        if (*value)
            parts.push_back(words + **value);
    // A range with neither end adds nothing, just as it adds no condition in selection.
    if (filter.dates && (filter.dates->from || filter.dates->to)) {
        std::string range(dateField(filter.dates->column).caption);
        if (filter.dates->from)
            range += " from " + ukDay(*filter.dates->from);
        if (filter.dates->to)
            range += " to " + ukDay(*filter.dates->to);
        parts.push_back(range);
    }
    return joined(parts, ", ");
}

// The query's text and the values its named parameters take.
struct Query::Selection
{
    std::vector<std::string> base;    // on the stored columns, where indexes serve
    std::vector<std::string> derived; // on the outstanding dates
    // Every parameter the filter needs. A given text may not name some of them, and prepared skips
    // those.
    std::vector<std::pair<std::string, db::Value>> params;
    // Chooses the dialect for daysLate, db::earliestOf and db::folded when the text is built.
    db::Engine engine = db::Engine::File;

    void param(std::string name, db::Value value)
    {
        params.emplace_back(std::move(name), std::move(value));
    }

    // The innermost level takes the tracking columns, the source's name by subquery and each
    // kind's outstanding date, filtered by base. The middle level adds nextdue as the earliest of
    // those. The outer level names the kind and the days late and is filtered by derived. Because
    // it is the earliest, nextdue equals at least one due column whenever it is not null.
    std::string sql() const
    {
        std::string dues;
        std::vector<std::string> names;
        std::string kinds;
        for (const Due& due : kDue) {
            dues += ",\n  " + std::string(due.outstanding) + " AS " + std::string(due.name);
            names.emplace_back(due.name);
            kinds += " WHEN " + std::string(due.name) + " THEN '" + std::string(due.kind) + "'";
        }
        // fetch reads these thirteen columns by position: id, seven texts, nextdue, kind,
        // dayslate, removal, complete.
        return "SELECT tracking_id, reference, publication, designer, editor, \"user\", source, "
               "status, nextdue, CASE nextdue" +
               kinds + " END AS kind, " + daysLate(engine, "nextdue") +
               " AS dayslate, removal, complete\nFROM (SELECT *, " + db::earliestOf(engine, names) +
               " AS nextdue\nFROM (SELECT t.tracking_id, t.reference, t.publication, "
               "t.designer, t.editor, t.\"user\", (SELECT name FROM source WHERE source_id = "
               "t.source_id) AS source, t.status, t.imageremovaldate AS removal, t.complete" +
               dues + "\nFROM tracking t" + where(base) + ") AS dues) AS listed" + where(derived);
    }

    // Without conditions on the outstanding dates, the count needs none of them.
    std::string countSql() const
    {
        if (!derived.empty())
            return "SELECT count(*) FROM (" + sql() + ") AS counted";
        // Only base conditions apply here, and none of them uses :today, so prepared leaves that
        // parameter unbound.
        return "SELECT count(*) FROM tracking t" + where(base);
    }

    static std::string where(const std::vector<std::string>& conditions)
    {
        // Conditions are joined with AND. Each builder in selection puts brackets around its own
        // ORs, so the AND cannot split them.
        return conditions.empty() ? std::string() : "\nWHERE " + joined(conditions, " AND ");
    }
};

// Checks the range's column now, so the constructor throws before a Query with an unknown column
// can exist.
Query::Query(Filter filter, Sort sort, Day today)
    : filter_(std::move(filter)), sort_(sort), today_(today)
{
    // The returned entry is ignored; the call is made only for its throw.
    if (filter_.dates)
        dateField(filter_.dates->column);
}

// Rebuilt on every call for the given engine. :today is always bound because daysLate in the
// select list needs it.
Query::Selection Query::selection(db::Engine engine) const
{
    Selection s;
    s.engine = engine;
    s.param(":today", isoDay(today_));
    const Filter& f = filter_;
    if (!f.text.empty()) {
        // coalesce keeps one null column from making the whole joined text null.
        std::string texts;
        for (const char* column :
             {"t.reference", "t.description", "t.deliverynote", "t.supplierimgref", "t.creditline"})
            texts += std::string(texts.empty() ? "" : " || CAST(:separator AS TEXT) || ") +
                     "coalesce(" + column + ", '')";
        // The typed text goes through vtr_fold and each column through db::folded, so both sides
        // are compared in folded form. The '%' signs are added here, outside the parameter, so
        // they remain wildcards after escaping.
        const std::string like = " LIKE ('%' || vtr_fold(:text) || '%') ESCAPE '\\'";
        // The notes and the sources are searched once each, not once per record.
        s.base.push_back("(" + db::folded(engine, texts) + like +
                         " OR t.tracking_id IN (SELECT tracking_id FROM notes WHERE " +
                         db::folded(engine, "note") + like +
                         ") OR t.source_id IN (SELECT source_id FROM source WHERE " +
                         db::folded(engine, "name") + like + "))");
        // Escaped so the user's own % and _ match only themselves.
        s.param(":text", escapedForLike(f.text));
        s.param(":separator", std::string(1, kTextSeparator));
    }
    // Each criterion that is set becomes an equality on its stored column with a parameter of its
    // own. Source is handled below because it is matched by name through the source table.
    for (const auto& [column, name, value] :
         {std::tuple{"t.publication", ":publication", &f.publication},
          std::tuple{"t.designer", ":designer", &f.designer},
          std::tuple{"t.editor", ":editor", &f.editor}, std::tuple{"t.\"user\"", ":user", &f.user},
          std::tuple{"t.status", ":status", &f.status}})
        if (*value) {
            s.base.push_back(std::string(column) + " = " + name);
            s.param(name, **value);
        }
    if (f.source) {
        s.base.emplace_back("t.source_id IN (SELECT source_id FROM source WHERE name = :source)");
        s.param(":source", *f.source);
    }
    if (f.dates) {
        // Safe to splice in because the constructor allowed only kDateFields names, and quoteName
        // quotes it.
        const std::string column = "t." + db::quoteName(f.dates->column);
        if (f.dates->from) {
            // Both ends count. The stored text starts with yyyy-MM-dd, so >= the from day includes
            // any time on that day.
            s.base.push_back(column + " >= :datefrom");
            s.param(":datefrom", isoDay(*f.dates->from));
        }
        if (f.dates->to) {
            s.base.push_back(column + " < :dateafter");
            // Strictly before the next day, so stored text with a time part on the last day still
            // counts. A "to" of the 10th becomes < the 11th.
            s.param(":dateafter", isoDay(daysOn(*f.dates->to, 1)));
        }
    }
    // The base condition is a loose one that indexes can serve: a record with an outstanding date
    // before today must have one of these stored columns before today. The exact rule then runs on
    // nextdue, which is before today exactly when some outstanding date is.
    if (f.overdue) {
        std::vector<std::string> before;
        for (const std::string_view column : kDueColumns)
            before.push_back("t." + std::string(column) + " < :today");
        s.base.push_back("(" + joined(before, " OR ") + ")");
        s.derived.emplace_back("nextdue < :today");
    }
    // Derived checks every kind rather than only nextdue, because a record whose earliest
    // outstanding date is already overdue may still have another one inside the window.
    if (f.dueWithinDays) {
        std::vector<std::string> stored;
        for (const std::string_view column : kDueColumns)
            stored.push_back("(t." + std::string(column) + " >= :today AND t." +
                             std::string(column) + " < :dueend)");
        s.base.push_back("(" + joined(stored, " OR ") + ")");
        std::vector<std::string> outstanding;
        for (const Due& due : kDue)
            outstanding.push_back("(" + std::string(due.name) + " >= :today AND " +
                                  std::string(due.name) + " < :dueend)");
        s.derived.push_back("(" + joined(outstanding, " OR ") + ")");
        // The end is exclusive, so N days on means today plus N + 1. For N = 6 the window covers
        // today and the six days after it, seven days in all.
        s.param(":dueend", isoDay(daysOn(today_, *f.dueWithinDays + 1)));
    }
    if (f.removalWithinDays) {
        // The removal date is stored, so this needs no derived condition; the window counts the
        // same way as :dueend.
        s.base.emplace_back("t.imageremovaldate >= :today AND t.imageremovaldate < :removalend");
        s.param(":removalend", isoDay(daysOn(today_, *f.removalWithinDays + 1)));
    }
    if (f.notComplete)
        s.base.emplace_back("t.complete = 0");
    return s;
}

namespace {

// Binds only the parameters whose name appears in the text, so one parameter list serves both the
// full query and the count.
db::Statement prepared(const db::Connection& connection, const std::string& sql,
                       const std::vector<std::pair<std::string, db::Value>>& params)
{
    db::Statement statement = connection.prepare(sql);
    // A count without the outstanding dates has no use for the day, for one.
    for (const auto& [name, value] : params)
        if (sql.find(name) != std::string::npos)
            statement.bind(name, value);
    return statement;
}

// Record needs no missing-value key because every row has an id. For Editor descending this gives
// "(editor IS NULL OR editor = ''), editor DESC, tracking_id".
std::string orderBy(const Sort& sort)
{
    const std::string direction = sort.descending ? " DESC" : "";
    if (sort.column == Column::Record)
        return "tracking_id" + direction;
    const auto column = static_cast<std::size_t>(sort.column);
    const std::string name(kSortNames[column]);
    // Missing values go last either way, which the engines' own orders of nulls do not agree on.
    const std::string missing =
        kSortText[column] ? "(" + name + " IS NULL OR " + name + " = '')" : name + " IS NULL";
    return missing + ", " + name + direction + ", tracking_id";
}

// Narrows to int; a null becomes nullopt, which means nothing is outstanding.
std::optional<int> optionalInt(const db::Value& value)
{
    if (value.isNull())
        return std::nullopt;
    return static_cast<int>(value.toInt());
}

} // namespace

// The count query always returns one row, so one step reads it.
std::int64_t Query::count(const db::Connection& connection) const
{
    const Selection s = selection(connection.engine());
    db::Statement statement = prepared(connection, s.countSql(), s.params);
    statement.step();
    return statement.columnInt(0);
}

// Pages with LIMIT and OFFSET over the stable order from orderBy, whose tracking_id tiebreak stops
// rows from moving between pages.
std::vector<Row> Query::fetch(const db::Connection& connection, std::int64_t offset,
                              int limit) const
{
    Selection s = selection(connection.engine());
    s.param(":limit", limit);
    s.param(":offset", offset);
    db::Statement statement = prepared(
        connection, s.sql() + "\nORDER BY " + orderBy(sort_) + " LIMIT :limit OFFSET :offset",
        s.params);
    std::vector<Row> rows;
    while (statement.step()) {
        // A running column index that follows the outer SELECT's order in Selection::sql.
        int c = 0;
        Row row;
        row.record = statement.columnInt(c++);
        // The nine text columns from reference to the kind are consecutive in the query.
        for (std::string* text :
             {&row.reference, &row.publication, &row.designer, &row.editor, &row.user, &row.source,
              &row.status, &row.nextDue, &row.nextDueKind})
            *text = statement.column(c++).toText();
        row.daysLate = optionalInt(statement.column(c++));
        row.removal = statement.column(c++).toText();
        row.complete = statement.columnInt(c++) != 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Counts the whole table with no filter and no parameters.
std::int64_t totalRecords(const db::Connection& connection)
{
    return connection.scalar("SELECT count(*) FROM tracking").toInt();
}

// Runs the kDue expressions over values that `field` supplies, not over a stored row, so values
// that are not saved yet are judged by the same rules as the list.
std::vector<Late> overdueDates(const db::Connection& connection,
                               const std::function<db::Value(const std::string&)>& field, Day today)
{
    const db::Engine engine = connection.engine();
    std::vector<std::string> values;
    std::vector<std::pair<std::string, db::Value>> params{{":today", isoDay(today)}};
    for (const std::string_view column : kRuleColumns) {
        // Typed, since the server cannot tell a bare parameter's type from its use here.
        const char* type = column == "complete" ? "INTEGER" : "TEXT";
        values.push_back("CAST(:" + std::string(column) + " AS " + type + ") AS " +
                         std::string(column));
        // `field` is called once for each of the nine rule columns.
        params.emplace_back(":" + std::string(column), field(std::string(column)));
    }
    std::string late;
    // One days-late column for each kind in kDue order, then due_return at index kDue.size().
    for (const Due& due : kDue)
        late += daysLate(engine, due.name) + ", ";
    std::string dues;
    for (const Due& due : kDue)
        dues += std::string(dues.empty() ? "" : ", ") + std::string(due.outstanding) + " AS " +
                std::string(due.name);
    db::Statement statement =
        prepared(connection,
                 "SELECT " + late + "due_return FROM (SELECT " + dues + " FROM (SELECT " +
                     joined(values, ", ") + ") AS record) AS dues",
                 params);
    // A SELECT with no FROM yields exactly one row.
    statement.step();
    // The return is late by whichever of its two dates is the later.
    const db::Value returnDue = statement.column(static_cast<int>(kDue.size()));
    // Names extreturndate only when it alone equals the return date in effect. When the two dates
    // are equal, returndate is named. With returndate on the 1st and extreturndate on the 10th,
    // the due date is the 10th and the column is extreturndate.
    const std::string returnColumn = !returnDue.isNull() && field("extreturndate") == returnDue &&
                                             field("returndate") != returnDue
                                         ? "extreturndate"
                                         : "returndate";
    // Index i lines up with kDue[i].
    const std::array<std::string, 4> columns{"roughsdue", "artworkdue", "imagesdue", returnColumn};
    std::vector<Late> out;
    for (std::size_t i = 0; i < kDue.size(); ++i) {
        const std::optional<int> days = optionalInt(statement.column(static_cast<int>(i)));
        // Only positive counts are overdue. Zero means due today, a negative count is still ahead,
        // and null means the work is not outstanding.
        if (days && *days > 0)
            out.push_back({columns[i], *days});
    }
    return out;
}

} // namespace vtr::schema::worklist
