// Times the tracking window on a demo database of 100,000 records against the plain queries
// each operation needs (the floor), and reports the memory the open window holds.
#include "client/frmtracking.h"
#include "client/listfield.h"
#include "client/trackingfields.h"

#include "common/frmfind.h"

#include "support/benchapp.h"
#include "support/benchdesk.h"
#include "support/benchtable.h"
#include "support/plaindatabase.h"

#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

using namespace vtr;
using bench::measure;
using bench::medianMs;
using bench::row;

namespace {

const std::string kRows = "SELECT * FROM tracking ORDER BY tracking_ID";

long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// What opening the window reads: the key set, the account, the eleven lists and the first
// record with its source's name.
void openingQueries(const bench::PlainDatabase& plain, const std::string& user)
{
    plain.run("SELECT rowid FROM tracking ORDER BY tracking_ID");
    plain.run("SELECT * FROM userinfo WHERE login = $1", {user});
    for (const client::ListDef& list : client::cmbboxdefs())
        plain.run(list.query);
    plain.run("SELECT * FROM tracking WHERE rowid = (SELECT min(rowid) FROM tracking)");
    plain.run("SELECT name FROM source WHERE source_id = 70001");
}

// A move reads the next row and its source's name, at best through statements prepared once.
class MoveQueries
{
public:
    explicit MoveQueries(const bench::PlainDatabase& plain)
        : row_(plain.prepare("SELECT * FROM tracking WHERE rowid = $1")),
          source_(plain.prepare("SELECT name FROM source WHERE source_id = $1"))
    {
    }

    void read(std::int64_t rowid)
    {
        row_.run({rowid});
        source_.run({70001});
    }

private:
    bench::PlainStatement row_;
    bench::PlainStatement source_;
};

// A save numbers and inserts the record in one write transaction, then reads the key set
// again and the new last row.
void saveQueries(const bench::PlainDatabase& plain)
{
    plain.begin();
    plain.run("UPDATE sysinfo SET nextitem = nextitem + 1");
    const std::int64_t next = plain.integer("SELECT nextitem FROM sysinfo");
    plain.run("INSERT INTO tracking (tracking_id, reference, designer, \"user\", publication, "
              "noofimages, source_id, status, complete, editor, recstatus, recuser, hasnotes) "
              "VALUES ($1, 'Bench', 'Ann Lee', 'jsmith', 'Atlas', 1, 70001, 'Roughs', 0, "
              "'Cara', 0, '', '0')",
              {next});
    plain.commit();
    plain.run("SELECT rowid FROM tracking ORDER BY tracking_ID");
    plain.run("SELECT * FROM tracking WHERE rowid = (SELECT max(rowid) FROM tracking)");
}

} // namespace

int main(int argc, char** argv)
{
    const bench::BenchApplication app(argc, argv);
    bench::BenchDesk desk;
    common::Program& program = desk.program;
    const std::string user = desk.database.user();
    program.currentuser = QString::fromStdString(user);
    program.dbconn.execute("UPDATE userinfo SET status = 1, workstation = ? WHERE login = ?",
                           {desk.desktop.computerName.toStdString(), user});
    const bench::PlainDatabase plain(desk.database);
    const std::string source =
        desk.program.dbconn.scalar("SELECT name FROM source ORDER BY source_id").toText();

    std::printf("median of runs; the floor is the plain queries the operation needs\n");
    bench::heading("window");

    const long before = residentKb();
    std::unique_ptr<client::frmtracking> window;
    const bench::Timing open = measure(5, [&] {
        window.reset();
        window = std::make_unique<client::frmtracking>(program);
        window->show();
        QCoreApplication::processEvents();
    });
    const long opened = residentKb();
    row("open: key set, lists, first record", open,
        medianMs(5, [&] { openingQueries(plain, user); }), "within 3x");

    std::int64_t rowid = 1;
    MoveQueries moveQueries(plain);
    const double reads = medianMs(201, [&] { moveQueries.read(++rowid); });
    row("move to the next record, painted", measure(201, [&] { window->cmdbutton[6]->click(); }),
        reads, "within 3x");
    // What the window does beyond painting its changed fields.
    window->setUpdatesEnabled(false);
    row("move to the next record, unpainted", measure(201, [&] { window->cmdbutton[6]->click(); }),
        reads, "within 3x");
    window->setUpdatesEnabled(true);

    const bench::Timing find = measure(5, [&] {
        common::frmfind list(program);
        list.recordsource(QStringLiteral("SELECT reference FROM tracking ORDER BY tracking_ID"));
        list.show();
        QCoreApplication::processEvents();
    });
    row("Find's list of references", find,
        medianMs(5, [&] { plain.run("SELECT reference FROM tracking ORDER BY tracking_ID"); }), "");

    const bench::Timing save = measure(11, [&] {
        window->cmdbutton[0]->click();
        static_cast<QLineEdit*>(window->txtbox[0])->setText(QStringLiteral("Bench"));
        static_cast<QLineEdit*>(window->txtbox[24])->setText(QStringLiteral("1"));
        for (std::size_t list : {0, 1, 2, 3, 4, 8})
            window->cmbbox[list]->setCurrentIndex(1);
        window->txtsource->setText(QString::fromStdString(source));
        window->cmdbutton[1]->click();
    });
    row("save a new record", save, medianMs(11, [&] { saveQueries(plain); }), "");

    std::printf("\nresident memory: %ld MB before the window, %ld MB with it open "
                "(the window: %ld MB; goal under 150 MB)\n",
                before / 1024, opened / 1024, (opened - before) / 1024);
    std::printf("messages shown: %zu\n", desk.desktop.messages.shown().size());
    return desk.desktop.messages.shown().empty() ? 0 : 1;
}
