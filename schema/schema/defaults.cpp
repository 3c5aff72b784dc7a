/*
 * Seeds a new database inside one transaction. writedefaults hashes the password, writes the
 * system row through the caller's record set, then appends the placeholder agent and source and
 * the first lookup-list values through record sets opened on each table for one insert. The source
 * row names agent 999999 and the list values Unknown and Target Unknown, which the same call
 * inserts.
 */
#include "schema/defaults.h"

#include "auth/password.h"

#include <array>
#include <chrono>
#include <ctime>
#include <utility>

namespace vtr::schema {

namespace {

using Fields = std::vector<std::pair<std::string_view, db::Value>>;

// Opens a record set on the whole table only to get an insert buffer; columns not named in
// `fields` are left unset.
void addRow(db::Connection& c, std::string_view table, const Fields& fields)
{
    db::Recordset rs = db::Recordset::open(c, "Select * From " + std::string(table));
    rs.addNew();
    for (const auto& [column, value] : fields)
        rs.setField(column, value);
    rs.update();
}

void addListValue(db::Connection& c, std::string_view table, std::string_view value)
{
    db::Recordset rs = db::Recordset::open(c, "Select * From " + std::string(table));
    rs.addNew();
    rs.setField(0, value); // a list table's value is its first column, whatever its name
    rs.update();
}

struct ListDefaults
{
    std::string_view table;
    std::vector<std::string_view> values;
};

// Each list's values are inserted in the order given here; the function-local static builds the
// array once, on first use.
const std::array<ListDefaults, 7>& listDefaults()
{
    static const std::array<ListDefaults, 7> lists{{
        {"graphictype", {"Unknown"}},
        {"targetranges", {"Target Unknown"}},
        {"trackingstatus",
         {"Ordered/Comissioned", "Awaiting Return", "Roughs", "Final Artwork", "Held In House",
          "Images In", "Images Returned", "Cancelled"}},
        {"rights",
         {"UK & Commonwealth (excl. Canada)", "UK Eire & Commonwealth(excl.Canada)", "World",
          "World (sb - UK And Commonwealth)", "UK only"}},
        {"usages", {"Unknown"}},
        {"webtype", {"Unknown"}},
        {"passed", {"Unknown"}},
    }};
    return lists;
}

} // namespace

std::string currentDateTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's struct rather than a shared static buffer.
    localtime_r(&now, &local);
    // Twenty bytes hold the 19 characters of yyyy-mm-dd hh:mm:ss plus the terminator, so strftime
    // never truncates.
    char text[20];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

void writedefaults(db::Connection& dbconn, db::Recordset& sysinfo, std::string_view password)
{
    // Hashed before the transaction is opened, so a failure here leaves no transaction behind.
    const std::string hash = auth::hashPassword(password);
    db::Transaction transaction(dbconn);

    // An empty record set gets a new row; otherwise the first row is reused, so the system row is
    // never doubled.
    if (sysinfo.recordCount() == 0)
        sysinfo.addNew();
    else
        sysinfo.moveFirst();
    sysinfo.setField("startofdayrun", currentDateTime());
    sysinfo.setField("password", hash);
    sysinfo.setField("nextitem", 10000);
    sysinfo.setField("nextsource", 70000);
    sysinfo.setField("nextagent", 80000);
    sysinfo.update();

    addRow(dbconn, "agent",
           {{"agent_id", 999999},
            {"company", "No Agent"},
            {"add1", "No Address"},
            {"county", "No County"},
            {"postcode", "NoPostcode"},
            {"contact1", "No Contact"},
            {"email", "No Email"},
            {"tel", "0"}});
    addRow(dbconn, "source",
           {{"source_id", 99999},
            {"name", "Dummy Source"},
            {"add1", "No Address"},
            {"county", "No County"},
            {"postcode", "NoPostcode"},
            {"tel", "0"},
            {"agent_id", 999999},
            {"graphictype", "Unknown"},
            {"agerange", "Target Unknown"},
            {"email", "No Email"}});
    for (const ListDefaults& list : listDefaults())
        for (const std::string_view value : list.values)
            addListValue(dbconn, list.table, value);

    // Nothing is committed until every row is in; an exception before this line leaves the
    // transaction uncommitted.
    transaction.commit();
}

} // namespace vtr::schema
