// Times a tracking record's save with its history against the same save on a copy of the demo
// that keeps none (see keepNoHistory), and the
// history window of one record with a million entries in the file against the read alone.
#include "client/frmtracking.h"
#include "client/trackingfields.h"

#include "common/frmhistory.h"
#include "schema/history.h"
#include "schema/tables.h"

#include "support/benchapp.h"
#include "support/benchdesk.h"
#include "support/benchtable.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <cstdio>
#include <memory>
#include <string>

using namespace vtr;
using bench::measure;
using bench::row;

namespace {

constexpr std::size_t kEdit = 5;
constexpr std::size_t kSave = 1;
constexpr std::int64_t kEntries = 1000000;

// The file becomes one of schema version 1, without the tables that came with history. A
// server's database is never of version 1, so there the server discards each history row as it
// comes: that floor still holds the statements the program sends for history.
void keepNoHistory(db::Connection& c)
{
    db::Transaction transaction(c);
    if (c.engine() == db::Engine::Server)
        c.executeScript("CREATE RULE no_history AS ON INSERT TO history DO INSTEAD NOTHING");
    else
        for (const schema::TableDef& t : schema::addedTables())
            c.executeScript("DROP TABLE " + db::quoteName(t.name));
    transaction.commit();
}

// A desk logged in on its own copy of the demo, at its first record.
struct SavingDesk
{
    explicit SavingDesk(bool keepshistory)
    {
        common::Program& program = desk.program;
        if (!keepshistory)
            keepNoHistory(program.dbconn);
        const std::string user = desk.database.user();
        program.currentuser = QString::fromStdString(user);
        program.dbconn.execute("UPDATE userinfo SET status = 1, workstation = ? WHERE login = ?",
                               {desk.desktop.computerName.toStdString(), user});
        window = std::make_unique<client::frmtracking>(program);
        window->show();
        QCoreApplication::processEvents();
    }

    // Edit, a new reference, Save: one changed field, the rest written as they were.
    bench::Timing saves()
    {
        int round = 0;
        return measure(21, [&] {
            window->cmdbutton[kEdit]->click();
            static_cast<QLineEdit*>(window->txtbox[client::kReference])
                ->setText(QStringLiteral("Bench %1").arg(++round));
            window->cmdbutton[kSave]->click();
        });
    }

    bench::BenchDesk desk;
    std::unique_ptr<client::frmtracking> window;
};

// A million entries over the demo's records, ten for each, in one transaction.
void fillHistory(db::Connection& c)
{
    db::Transaction transaction(c);
    c.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
              "INSERT INTO history (tablename, keyvalue, columnname, oldvalue, newvalue, login, "
              "workstation, changed) SELECT 'tracking', 10001 + i % 100000, 'fee1', i * 100, "
              "i * 100 + 50, 'jsmith', 'WS-12', '2026-12-14 09:14:00' FROM n",
              {kEntries});
    transaction.commit();
}

} // namespace

int main(int argc, char** argv)
{
    const bench::BenchApplication app(argc, argv);
    std::printf("median of runs; the floor is the same work without history\n");
    bench::heading("with history");

    SavingDesk older(false);
    SavingDesk recording(true);
    const bench::Timing without = older.saves();
    const bench::Timing with = recording.saves();
    row("save an edited record (1 field changed)", with, without.medianMs, "within 1.3x");

    common::Program& program = recording.desk.program;
    fillHistory(program.dbconn);
    const std::string key = program.dbconn.scalar("SELECT min(tracking_id) FROM tracking").toText();
    int shown = 0;
    const bench::Timing window = measure(21, [&] {
        common::frmhistory history(program, QStringLiteral("History of record"));
        history.showentries("tracking", key);
        history.show();
        QCoreApplication::processEvents();
        shown = history.grdhistory->rowCount();
    });
    row("history of one record: read and window filled", window,
        bench::medianMs(21,
                        [&] {
                            schema::history::read(program.dbconn, {"tracking", key, {}});
                        }),
        "under 100 ms");
    std::printf(
        "\nhistory entries in the file: %lld; the record's shown: %d\n",
        static_cast<long long>(program.dbconn.scalar("SELECT count(*) FROM history").toInt()),
        shown);
    const std::size_t messages =
        older.desk.desktop.messages.shown().size() + recording.desk.desktop.messages.shown().size();
    std::printf("messages shown: %zu\n", messages);
    return messages == 0 ? 0 : 1;
}
