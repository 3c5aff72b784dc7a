#include "trackingdesk.h"

#include "db/connection.h"

#include <QCoreApplication>

namespace vtr::test {

namespace {

void addList(const TrackingDesk& desk, const std::string& table,
             std::initializer_list<const char*> values)
{
    for (const char* value : values)
        desk.execute("INSERT INTO " + table + " VALUES (?)", {value});
}

} // namespace

TrackingDesk::TrackingDesk()
    : elsewhere_(db::Connection::open(databaseFile().toStdString(), kTestKey))
{
    execute("INSERT INTO sysinfo VALUES ('2026-01-05 09:00:00', 'not used', 10000, 70000, "
            "80000)");
    addUser(QStringLiteral("jsmith"), QStringLiteral("Secret1"), 1, desk.computerName);
    addUser(QStringLiteral("akhan"), QStringLiteral("Secret2"), 1, QStringLiteral("DESK-02"));
    // What the log-in sets.
    program.currentuser = QStringLiteral("jsmith");
    program.dbpath = databaseFile();
    addList(*this, "trackingstatus", {"Commissioned", "Received"});
    addList(*this, "publication", {"Atlas of Birds", "Rivers of England"});
    addList(*this, "designer", {"Ann Lee", "Bob Ray"});
    addList(*this, "editor", {"Cara Doyle"});
    addList(*this, "passed", {"Studio A", "Studio B"});
    addList(*this, "rights", {"World", "UK only"});
    addList(*this, "usages", {"Cover"});
    addList(*this, "webtype", {"Banner"});
    for (const auto& [id, name] :
         {std::pair{70000, "Coastline Photos"}, std::pair{70001, "O'Brien Pictures"}})
        execute("INSERT INTO source (source_id, name, add1, county, postcode, tel, agent_id, "
                "graphictype, agerange) VALUES (?, ?, '1 High St', 'Kent', 'CT1 1AA', '01227', "
                "999999, 'Photo', 'Adult')",
                {id, name});
}

void TrackingDesk::addRecord(int id, const Fields& fields) const
{
    Fields row{{"tracking_id", id},
               {"reference", "PD/" + std::to_string(id)},
               {"designer", "Ann Lee"},
               {"user", "jsmith"},
               {"publication", "Atlas of Birds"},
               {"noofimages", 2},
               {"source_id", 70000},
               {"status", "Commissioned"},
               {"complete", 0},
               {"editor", "Cara Doyle"},
               {"rights", "World"},
               {"hasnotes", "0"},
               {"recuser", ""},
               {"recstatus", 0}};
    for (const auto& [column, value] : fields)
        row[column] = value;
    std::string names;
    std::string marks;
    db::Params params;
    for (const auto& [column, value] : row) {
        names += (names.empty() ? "" : ", ") + db::quoteName(column);
        marks += marks.empty() ? "?" : ", ?";
        params.push_back(value);
    }
    execute("INSERT INTO tracking (" + names + ") VALUES (" + marks + ")", params);
}

void TrackingDesk::execute(const std::string& sql, const db::Params& params) const
{
    elsewhere_.execute(sql, params);
}

TrackingDesk::Fields TrackingDesk::record(int id) const
{
    db::Statement statement = elsewhere_.prepare("SELECT * FROM tracking WHERE tracking_id = ?");
    statement.bind(1, id);
    Fields out;
    if (statement.step())
        for (int i = 0; i < statement.columnCount(); ++i)
            out[statement.columnName(i)] = statement.column(i);
    return out;
}

db::Value TrackingDesk::counter() const
{
    return elsewhere_.scalar("SELECT nextitem FROM sysinfo");
}

client::frmtracking& TrackingDesk::open()
{
    window = std::make_unique<client::frmtracking>(program);
    window->show();
    QCoreApplication::processEvents();
    return *window;
}

} // namespace vtr::test
