// Times the tracking window on a demo database of 100,000 records against the plain queries
// each operation needs (the floor), and reports the memory the open window holds.
#include "client/frmtracking.h"
#include "client/listfield.h"
#include "client/trackingfields.h"

#include "common/frmfind.h"

#include "support/benchapp.h"
#include "support/benchdesk.h"
#include "support/benchtable.h"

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

void drain(db::Statement& s)
{
    while (s.step())
        s.row();
}

void readAll(const db::Connection& c, const std::string& sql, const db::Params& params = {})
{
    db::Statement s = c.prepare(sql);
    s.bindAll(params);
    drain(s);
}

// What opening the window reads: the key set, the account, the eleven lists and the first
// record with its source's name.
void openingQueries(const db::Connection& c, const std::string& user)
{
    readAll(c, "SELECT rowid FROM tracking ORDER BY tracking_ID");
    readAll(c, "SELECT * FROM userinfo WHERE login = ?", {user});
    for (const client::ListDef& list : client::cmbboxdefs())
        readAll(c, list.query);
    readAll(c, "SELECT * FROM tracking WHERE rowid = (SELECT min(rowid) FROM tracking)");
    readAll(c, "SELECT name FROM source WHERE source_id = 70001");
}

// A move reads the next row and its source's name, at best through statements prepared once.
class MoveQueries
{
public:
    explicit MoveQueries(const db::Connection& c)
        : row_(c.prepare("SELECT * FROM tracking WHERE rowid = ?")),
          source_(c.prepare("SELECT name FROM source WHERE source_id = ?"))
    {
    }

    void read(std::int64_t rowid)
    {
        readAgain(row_, {rowid});
        readAgain(source_, {70001});
    }

private:
    static void readAgain(db::Statement& s, const db::Params& params)
    {
        s.reset();
        s.bindAll(params);
        drain(s);
    }

    db::Statement row_;
    db::Statement source_;
};

// A save numbers and inserts the record in one write transaction, then reads the key set
// again and the new last row.
void saveQueries(const db::Connection& c, int& next)
{
    {
        db::Transaction transaction(c);
        c.scalar("SELECT nextitem FROM sysinfo");
        c.execute("UPDATE sysinfo SET nextitem = ?", {next});
        c.execute("INSERT INTO tracking (tracking_id, reference, designer, user, publication, "
                  "noofimages, source_id, status, complete, editor, recstatus, recuser, "
                  "hasnotes) VALUES (?, 'Bench', 'Ann Lee', 'jsmith', 'Atlas', 1, 70001, "
                  "'Roughs', 0, 'Cara', 0, '', '0')",
                  {next});
        transaction.commit();
    }
    ++next;
    readAll(c, "SELECT rowid FROM tracking ORDER BY tracking_ID");
    readAll(c, "SELECT * FROM tracking WHERE rowid = (SELECT max(rowid) FROM tracking)");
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
    const db::Connection plain = desk.database.open();
    const std::string source = plain.scalar("SELECT name FROM source ORDER BY source_id").toText();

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
        medianMs(5, [&] { readAll(plain, "SELECT reference FROM tracking ORDER BY tracking_ID"); }),
        "");

    const bench::Timing save = measure(11, [&] {
        window->cmdbutton[0]->click();
        static_cast<QLineEdit*>(window->txtbox[0])->setText(QStringLiteral("Bench"));
        static_cast<QLineEdit*>(window->txtbox[24])->setText(QStringLiteral("1"));
        for (std::size_t list : {0, 1, 2, 3, 4, 8})
            window->cmbbox[list]->setCurrentIndex(1);
        window->txtsource->setText(QString::fromStdString(source));
        window->cmdbutton[1]->click();
    });
    int next = static_cast<int>(plain.scalar("SELECT nextitem FROM sysinfo").toInt()) + 1;
    row("save a new record", save, medianMs(11, [&] { saveQueries(plain, next); }), "");

    std::printf("\nresident memory: %ld MB before the window, %ld MB with it open "
                "(the window: %ld MB; goal under 150 MB)\n",
                before / 1024, opened / 1024, (opened - before) / 1024);
    std::printf("messages shown: %zu\n", desk.desktop.messages.shown().size());
    return desk.desktop.messages.shown().empty() ? 0 : 1;
}
