#include "schema/tables.h"

#include "db/connection.h"
#include "db/error.h"

#include <array>

namespace vtr::schema {

namespace {

constexpr bool req = true;
constexpr bool opt = false;

constexpr ColumnDef str(std::string_view name, int size, bool required)
{
    return {name, "str", size, "nul", false, required, false};
}
constexpr ColumnDef lng(std::string_view name, int size, bool required)
{
    return {name, "int", size, "nul", false, required, false};
}
constexpr ColumnDef dat(std::string_view name, bool required)
{
    return {name, "dat", 0, "nul", false, required, false};
}
constexpr ColumnDef cur(std::string_view name)
{
    return {name, "cur", 10, "nul", false, opt, false};
}
constexpr ColumnDef counter(std::string_view name, int size)
{
    return {name, "int", size, "nul", true, req, false};
}

// Password columns hold argon2id hash strings, so the engine allows 128 characters there;
// the windows still take at most 15 typed characters.
constexpr int kPasswordHashSize = 128;
constexpr ColumnDef password()
{
    return {"password", "str", kPasswordHashSize, "nul", false, req, true};
}

constexpr std::array sysinfo{
    dat("startofdayrun", req), password(), lng("nextitem", 8, req), lng("nextsource", 5, req),
    lng("nextagent", 5, req),
};

constexpr std::array userinfo{
    str("first_name", 15, req), str("last_name", 15, req),   str("login", 15, req), password(),
    lng("status", 1, req),      str("workstation", 25, opt),
};

constexpr std::array source{
    lng("source_id", 5, req), str("name", 50, req),        str("add1", 35, req),
    str("add2", 35, opt),     str("add3", 35, opt),        str("county", 15, req),
    str("postcode", 10, req), str("tel", 15, req),         str("alttel", 15, opt),
    str("fax", 15, opt),      str("altfax", 15, opt),      str("email", 40, opt),
    str("altemail", 40, opt), lng("agent_id", 5, req),     str("note1", 200, opt),
    str("note2", 200, opt),   str("graphictype", 30, req), str("agerange", 30, req),
};

constexpr std::array agent{
    lng("agent_id", 5, req),  str("company", 50, req),  str("add1", 35, req),
    str("add2", 35, opt),     str("add3", 35, opt),     str("county", 15, req),
    str("postcode", 10, req), str("contact1", 30, req), str("contact2", 30, opt),
    str("tel", 15, req),      str("alttel", 15, opt),   str("fax", 15, opt),
    str("altfax", 15, opt),   str("email", 40, opt),    str("altemail", 40, opt),
    str("note1", 200, opt),   str("note2", 200, opt),
};

constexpr std::array targetranges{str("target", 45, req)};
constexpr std::array designer{str("designer", 30, req)};
constexpr std::array editor{str("editor", 30, req)};
constexpr std::array graphictype{str("type", 30, req)};
constexpr std::array passed{str("passedto", 30, req)};
constexpr std::array publication{str("publication", 45, req)};
constexpr std::array trackingstatus{str("status", 25, req)};
constexpr std::array rights{str("rights", 45, req)};
constexpr std::array usages{str("usages", 30, req)};
constexpr std::array webtype{str("webtype", 30, req)};

constexpr std::array notes{
    counter("note_id", 5), ColumnDef{"tracking_id", "int", 10, "asc", false, req, false},
    dat("note_date", req), str("note_taker", 30, req),
    str("note", 254, req),
};

constexpr std::array tracking{
    lng("tracking_id", 8, req),
    str("reference", 30, opt),
    str("designer", 30, req),
    str("user", 30, req),
    str("publication", 45, req),
    str("ISBN", 15, opt),
    dat("publicationdate", opt),
    str("description", 200, opt),
    str("deliverynote", 50, opt),
    dat("contractsent", opt),
    dat("contractrecvd", opt),
    dat("roughsdue", opt),
    dat("roughsrecvd", opt),
    str("roughsdesigner", 30, opt),
    dat("artworkdue", opt),
    dat("artworkrecvd", opt),
    str("artworkdesigner", 30, opt),
    lng("noofimages", 6, req),
    dat("imagesdue", opt),
    dat("imagesrcvd", opt),
    str("imagedesigner", 30, opt),
    lng("source_id", 5, req),
    str("status", 25, req),
    lng("complete", 1, req),
    str("editor", 30, req),
    dat("returndate", opt),
    dat("extreturndate", opt),
    str("invno1", 15, opt),
    cur("fee1"),
    cur("invamt1"),
    dat("invrcvd1", opt),
    str("invno2", 15, opt),
    cur("fee2"),
    cur("invamt2"),
    dat("invrcvd2", opt),
    str("invno3", 15, opt),
    cur("fee3"),
    cur("invamt3"),
    dat("invrcvd3", opt),
    str("invno4", 15, opt),
    cur("fee4"),
    cur("invamt4"),
    dat("invrcvd4", opt),
    str("invno5", 15, opt),
    cur("fee5"),
    cur("invamt5"),
    dat("invrcvd5", opt),
    str("invno6", 15, opt),
    cur("fee6"),
    cur("invamt6"),
    dat("invrcvd6", opt),
    dat("prepressdate", opt),
    str("rights", 45, opt),
    str("hasnotes", 1, opt),
    dat("refdate", opt),
    dat("imgentrydate", opt),
    dat("imagexitdate", opt),
    dat("imageremovaldate", opt),
    str("supplierimgref", 15, opt),
    str("usage", 30, opt),
    str("webtype", 30, opt),
    str("entitlement", 30, opt),
    str("permissionstatus", 30, opt),
    str("creditline", 30, opt),
    str("recuser", 30, opt),
    lng("recstatus", 1, opt),
};

constexpr std::array sodrpt{
    lng("tracking_id", 8, req),
    lng("grouping", 1, req),
    counter("sod_id", 5),
};

constexpr std::array kTables{
    TableDef{"sysinfo", "", sysinfo},
    TableDef{"userinfo", "login", userinfo},
    TableDef{"source", "name", source},
    TableDef{"agent", "agent_id", agent},
    TableDef{"targetranges", "target", targetranges},
    TableDef{"designer", "designer", designer},
    TableDef{"editor", "editor", editor},
    TableDef{"graphictype", "type", graphictype},
    TableDef{"passed", "passedto", passed},
    TableDef{"publication", "publication", publication},
    TableDef{"trackingstatus", "status", trackingstatus},
    TableDef{"rights", "rights", rights},
    TableDef{"usages", "usages", usages},
    TableDef{"webtype", "webtype", webtype},
    TableDef{"notes", "note_id", notes},
    TableDef{"tracking", "tracking_id", tracking},
    TableDef{"sodrpt", "sod_id", sodrpt},
};

// Tables that schema version 2 adds; the tables above stay exactly as they were.
constexpr std::array settings{
    str("name", 30, req),
    str("value", 255, req),
};

// One row per program logged in, kept "last seen" while it runs.
constexpr std::array sessions{
    counter("session_id", 10), str("login", 15, req),   str("workstation", 25, req),
    lng("pid", 10, req),       str("program", 30, req), dat("started", req),
    dat("lastseen", req),
};

// Which session took a record's lock, and when: tracking's own lock columns cannot say.
constexpr std::array recordlocks{
    lng("tracking_id", 8, req),
    lng("session_id", 10, req),
    dat("taken", req),
};

constexpr std::array history{
    counter("history_id", 10),  str("tablename", 30, req),   str("keyvalue", 50, req),
    str("columnname", 30, req), str("oldvalue", 255, opt),   str("newvalue", 255, opt),
    str("login", 15, req),      str("workstation", 25, opt), dat("changed", req),
};

constexpr std::array kAddedTables{
    TableDef{"settings", "name", settings},
    TableDef{"sessions", "session_id", sessions},
    TableDef{"recordlocks", "tracking_id", recordlocks},
    TableDef{"history", "history_id", history},
};

// Indexes beyond the keys change no result; they serve look-ups by reference and the
// day-by-day date queries of the reports.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kIndexes{{
    {"tracking", "reference"},
    {"tracking", "roughsdue"},
    {"tracking", "artworkdue"},
    {"tracking", "imagesdue"},
    {"tracking", "returndate"},
    {"tracking", "extreturndate"},
    {"tracking", "prepressdate"},
    {"tracking", "publicationdate"},
    {"tracking", "imageremovaldate"},
}};

// A record's or an account's history is read newest first by its key; a session's locks are
// released together. The Work List filters by a column and lists in record order: with the
// record number in the index it reads the first screen's rows and stops, where an index on the
// column alone has every matching row sorted first. Those indexes replace a version-1 file's
// single-column ones for designer, publication and source.
constexpr std::array<std::string_view, 3> kReplacedIndexes{
    "DROP INDEX IF EXISTS \"tracking_designer\"",
    "DROP INDEX IF EXISTS \"tracking_publication\"",
    "DROP INDEX IF EXISTS \"tracking_source_id\"",
};
constexpr std::array<std::string_view, 8> kAddedIndexes{
    "CREATE INDEX \"tracking_publication_record\" ON \"tracking\" (\"publication\", "
    "\"tracking_id\")",
    "CREATE INDEX \"tracking_designer_record\" ON \"tracking\" (\"designer\", \"tracking_id\")",
    "CREATE INDEX \"tracking_editor_record\" ON \"tracking\" (\"editor\", \"tracking_id\")",
    "CREATE INDEX \"tracking_user_record\" ON \"tracking\" (\"user\", \"tracking_id\")",
    "CREATE INDEX \"tracking_status_record\" ON \"tracking\" (\"status\", \"tracking_id\")",
    "CREATE INDEX \"tracking_source_record\" ON \"tracking\" (\"source_id\", \"tracking_id\")",
    "CREATE INDEX \"history_record\" ON \"history\" (\"tablename\", \"keyvalue\", \"history_id\")",
    "CREATE INDEX \"recordlocks_session_id\" ON \"recordlocks\" (\"session_id\")",
};

// On a server, text compares letter case aside (accents kept) through an ICU collation of the
// name the programs' SQL already uses, and vtr_fold gives what the file's C++ function gives for
// the letters a desk types: accents dropped after canonical decomposition, then lower case
// (ICU's), with the two letters whose case fold differs from lower case (sharp s, final sigma)
// mapped as folding maps them.
constexpr std::array<std::string_view, 2> kServerPreamble{
    "CREATE COLLATION IF NOT EXISTS vtr_nocase (provider = icu, locale = 'und-u-ks-level2', "
    "deterministic = false)",
    "CREATE OR REPLACE FUNCTION vtr_fold(text) RETURNS text LANGUAGE sql IMMUTABLE STRICT "
    "PARALLEL SAFE RETURN translate(replace(lower(regexp_replace(normalize($1 COLLATE \"C\", NFD), "
    "'[\\u0300-\\u036f\\u1ab0-\\u1aff\\u1dc0-\\u1dff\\u20d0-\\u20ff\\ufe20-\\ufe2f]', '', 'g') "
    "COLLATE \"und-x-icu\"), U&'\\00DF', 'ss'), U&'\\03C2', U&'\\03C3')",
};

std::string constraintName(const TableDef& t, const ColumnDef& c, std::string_view what)
{
    return db::quoteName(std::string(t.name) + "_" + std::string(c.name) + "_" + std::string(what));
}

std::string fileColumnSql(const TableDef& t, const ColumnDef& c)
{
    const std::string name = db::quoteName(c.name);
    std::string sql = name;
    if (c.autoIncrement)
        return sql + " INTEGER NOT NULL CONSTRAINT \"PrimaryKey\" PRIMARY KEY AUTOINCREMENT";
    if (c.type == "str") {
        sql += " TEXT COLLATE NOCASE";
    } else if (c.type == "dat") {
        sql += " TEXT";
    } else {
        // Not "INTEGER": a key declared so would become the row id and accept a missing value.
        sql += " INT";
    }
    if (c.required)
        sql += " NOT NULL";
    if (c.type == "str") {
        sql += " CONSTRAINT " + constraintName(t, c, "len") + " CHECK(length(" + name +
               ") <= " + std::to_string(c.size) + ")";
    } else if (c.type == "dat") {
        sql += " CONSTRAINT " + constraintName(t, c, "date") + " CHECK(" + name +
               " GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] "
               "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]')";
    } else if (c.type == "int") {
        sql += " CONSTRAINT " + constraintName(t, c, "long") + " CHECK(" + name +
               " BETWEEN -2147483648 AND 2147483647)";
    }
    return sql;
}

// A server keeps one namespace for constraints that make indexes, so each table's key has a
// name of its own there.
std::string serverKeyName(const TableDef& t)
{
    return db::quoteName(std::string(t.name) + "_PrimaryKey");
}

std::string serverColumnSql(const TableDef& t, const ColumnDef& c)
{
    const std::string name = db::quoteName(c.name);
    // By default, not always: a copied database keeps its numbers.
    if (c.autoIncrement)
        return name + " integer GENERATED BY DEFAULT AS IDENTITY";
    std::string sql = name;
    if (c.type == "str")
        sql += " text COLLATE vtr_nocase";
    else if (c.type == "dat")
        sql += " timestamp(0)"; // the type refuses what the file's pattern check refuses
    else if (c.type == "cur")
        sql += " bigint"; // the file's money column holds any 64-bit count of ten-thousandths
    else
        sql += " integer";
    if (c.required)
        sql += " NOT NULL";
    if (c.type == "str")
        sql += " CONSTRAINT " + constraintName(t, c, "len") + " CHECK(length(" + name +
               ") <= " + std::to_string(c.size) + ")";
    else if (c.type == "int")
        sql += " CONSTRAINT " + constraintName(t, c, "long") + " CHECK(" + name +
               " BETWEEN -2147483648 AND 2147483647)";
    return sql;
}

// Every index of the file holds the row id; a server's index holds its row identity too, so that
// the record sets' counts and seeks in an index's order read the index alone.
std::string withRowIdentity(db::Engine engine)
{
    return engine == db::Engine::Server ? " INCLUDE (\"rowid\")" : "";
}

std::string tableSql(const TableDef& t, db::Engine engine)
{
    const bool server = engine == db::Engine::Server;
    std::string sql = "CREATE TABLE " + db::quoteName(t.name) + " (";
    bool keyInline = false;
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        const ColumnDef& c = t.columns[i];
        sql += (i == 0 ? "\n  " : ",\n  ") + (server ? serverColumnSql(t, c) : fileColumnSql(t, c));
        keyInline = keyInline || (c.autoIncrement && !server);
    }
    // The server's stand-in for the file's row id: the record sets' keyset needs one per row.
    if (server)
        sql += ",\n  \"rowid\" bigint GENERATED ALWAYS AS IDENTITY";
    if (!t.key.empty() && !keyInline)
        sql += ",\n  CONSTRAINT " + (server ? serverKeyName(t) : std::string("\"PrimaryKey\"")) +
               " PRIMARY KEY (" + db::quoteName(t.key) + ")" + withRowIdentity(engine);
    return sql + "\n)";
}

std::string indexSql(std::string_view table, std::string_view column, std::string_view order,
                     db::Engine engine)
{
    return "CREATE INDEX " + db::quoteName(std::string(table) + "_" + std::string(column)) +
           " ON " + db::quoteName(table) + " (" + db::quoteName(column) + std::string(order) + ")" +
           withRowIdentity(engine);
}

// A table, its own indexes, and on a server the unique index over its row identity.
void addTable(std::vector<std::string>& out, const TableDef& t, db::Engine engine)
{
    out.push_back(tableSql(t, engine));
    for (const ColumnDef& c : t.columns)
        if (c.sort == "asc")
            out.push_back(indexSql(t.name, c.name, " ASC", engine));
    if (engine == db::Engine::Server)
        out.push_back("CREATE UNIQUE INDEX " + db::quoteName(std::string(t.name) + "_rowid") +
                      " ON " + db::quoteName(t.name) + " (\"rowid\")");
}

} // namespace

std::span<const TableDef> tables()
{
    return kTables;
}

const TableDef& table(std::string_view name)
{
    for (const std::span<const TableDef> set : {tables(), addedTables()})
        for (const TableDef& t : set)
            if (t.name == name)
                return t;
    throw db::Error(db::ErrorKind::Other, "There is no table " + std::string(name));
}

std::vector<std::pair<std::string, std::string>> passwordColumns()
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const TableDef& t : kTables)
        for (const ColumnDef& c : t.columns)
            if (c.password)
                out.emplace_back(t.name, c.name);
    return out;
}

std::span<const TableDef> addedTables()
{
    return kAddedTables;
}

std::vector<std::string> createStatements(db::Engine engine)
{
    std::vector<std::string> out;
    if (engine == db::Engine::Server)
        out.insert(out.end(), kServerPreamble.begin(), kServerPreamble.end());
    for (const TableDef& t : kTables)
        addTable(out, t, engine);
    for (const auto& [tableName, column] : kIndexes)
        out.push_back(indexSql(tableName, column, "", engine));
    for (const TableDef& t : kAddedTables)
        addTable(out, t, engine);
    // A new database has none of the indexes these replace.
    if (engine == db::Engine::File)
        out.insert(out.end(), kReplacedIndexes.begin(), kReplacedIndexes.end());
    out.insert(out.end(), kAddedIndexes.begin(), kAddedIndexes.end());
    return out;
}

std::vector<std::string> addedStatements()
{
    std::vector<std::string> out;
    for (const TableDef& t : kAddedTables)
        addTable(out, t, db::Engine::File);
    out.insert(out.end(), kReplacedIndexes.begin(), kReplacedIndexes.end());
    out.insert(out.end(), kAddedIndexes.begin(), kAddedIndexes.end());
    return out;
}

} // namespace vtr::schema
