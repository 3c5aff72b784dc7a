/*
 * Sets up the tracking window's test fixture. The constructor uses a second connection to seed
 * system info, two accounts, the lookup lists and two sources. It also sets the program's current
 * user and database path as a log-in would. Tests then add tracking rows with addRecord, read them
 * back with record and counter, and show the window with open. Every write goes through
 * elsewhere_, so the window under test meets them as changes made by another station.
 * chooseExactly and fillRequiredButReference drive the modal find window and the required fields,
 * so that a new record can be saved.
 */
#include "trackingdesk.h"

#include "support/tempdatabase.h"

#include "client/listfield.h"
#include "common/frmfind.h"
#include "db/connection.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace vtr::test {

namespace {

// Adds one single-column row per value to table, in the order given. The table name is pasted into
// the SQL text, and only the value is bound as a parameter.
void addList(TrackingDesk& desk, const std::string& table,
             std::initializer_list<const char*> values)
{
    for (const char* value : values)
        desk.execute("INSERT INTO " + table + " VALUES (?)", {value});
}

} // namespace

// elsewhere_ is built after the ClientDesk base and before the body runs, so every seeding call
// below already has its connection.
TrackingDesk::TrackingDesk(const std::optional<db::Location>& given)
    : ClientDesk(given), elsewhere_(connect())
{
    execute("INSERT INTO sysinfo VALUES ('2026-01-05 09:00:00', 'not used', 10000, 70000, "
            "80000)");
    // Both accounts get 1 as their third argument. The first is placed at this desk's own computer
    // name and the second at another workstation.
    addUser(QStringLiteral("jsmith"), QStringLiteral("Secret1"), 1, desk.computerName);
    addUser(QStringLiteral("akhan"), QStringLiteral("Secret2"), 1, QStringLiteral("DESK-02"));
    // What the log-in sets.
    program.currentuser = QStringLiteral("jsmith");
    program.dbpath = database();
    addList(*this, "trackingstatus", {"Commissioned", "Received"});
    addList(*this, "publication", {"Atlas of Birds", "Rivers of England"});
    addList(*this, "designer", {"Ann Lee", "Bob Ray"});
    addList(*this, "editor", {"Cara Doyle"});
    addList(*this, "passed", {"Studio A", "Studio B"});
    addList(*this, "rights", {"World", "UK only"});
    addList(*this, "usages", {"Cover"});
    addList(*this, "webtype", {"Banner"});
    // The second source's name holds an apostrophe, so tests can look up a name that needs quoting
    // in SQL. Both rows share the same address, graphic type and agent_id.
    for (const auto& [id, name] :
         {std::pair{70000, "Coastline Photos"}, std::pair{70001, "O'Brien Pictures"}})
        execute("INSERT INTO source (source_id, name, add1, county, postcode, tel, agent_id, "
                "graphictype, agerange) VALUES (?, ?, '1 High St', 'Kent', 'CT1 1AA', '01227', "
                "999999, 'Photo', 'Adult')",
                {id, name});
}

void TrackingDesk::addRecord(int id, const Fields& fields)
{
    // The defaults fill every column a complete record needs. For example, addRecord(5) stores
    // reference PD/5 with two images from source 70000, while addRecord(5, {{"status",
    // "Received"}}) changes only the status.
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
    // operator[] replaces a default, or adds a column the defaults do not name.
    for (const auto& [column, value] : fields)
        row[column] = value;
    test::insertRow(elsewhere_, "tracking", row);
}

void TrackingDesk::execute(const std::string& sql, const db::Params& params)
{
    elsewhere_.execute(sql, params);
}

TrackingDesk::Fields TrackingDesk::record(int id) const
{
    // Reads on elsewhere_, not the program's connection, so the result is what another station
    // sees now. Only the first matching row is read, and a missing id returns an empty map.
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

// The new window is built before any window already held here is destroyed. processEvents lets
// show-time handlers run before the caller touches the widgets.
client::frmtracking& TrackingDesk::open()
{
    window = std::make_unique<client::frmtracking>(program);
    window->show();
    QCoreApplication::processEvents();
    return *window;
}

// The answer acts on the next modal. It scans column 0 of List1 for an exact, case-sensitive match
// and double-clicks that entry, as a user picks one.
std::unique_ptr<ModalAnswer> chooseExactly(const QString& entry)
{
    return std::make_unique<ModalAnswer>([entry](QWidget& modal) {
        auto& find = dynamic_cast<common::frmfind&>(modal);
        const QAbstractItemModel* model = find.List1->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data().toString() == entry) {
                find.List1->setCurrentIndex(index);
                emit find.List1->doubleClicked(index);
                return;
            }
        }
        // With no match the test is marked failed, and cancel is still pressed so the modal closes
        // and the click that opened it can return.
        QTest::qFail("The find window does not list the entry", __FILE__, __LINE__);
        find.cmdcancel->click();
    });
}

// Sets the image count in txtbox 24 and six list boxes by index, then picks the first source
// through its find window. A failed QVERIFY here returns from this helper only.
void fillRequiredButReference(const client::frmtracking& window)
{
    qobject_cast<QLineEdit*>(window.txtbox[24])->setText(QStringLiteral("3"));
    for (const auto& [list, value] :
         {std::pair{0, "Received"}, std::pair{1, "Atlas of Birds"}, std::pair{2, "jsmith"},
          std::pair{3, "Bob Ray"}, std::pair{4, "Cara Doyle"}, std::pair{8, "UK only"}})
        window.cmbbox[list]->setCurrentText(QString::fromUtf8(value));
    // The answer is set up before the click, because the find window opens during that click.
    const auto answer = chooseExactly(QStringLiteral("Coastline Photos"));
    QTest::mouseClick(window.cmdsource, Qt::LeftButton);
    QVERIFY(answer->answered());
}

} // namespace vtr::test
