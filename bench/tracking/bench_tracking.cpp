// Times the tracking window on the demo database against the plain queries each operation
// needs (the floor), and reports the client's memory with the window open.
#include "client/frmtracking.h"
#include "client/listfield.h"
#include "client/trackingfields.h"

#include "common/frmfind.h"
#include "common/recordbar.h"

#include "support/benchapp.h"
#include "support/benchdesk.h"
#include "support/benchtable.h"
#include "support/plaindatabase.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

using namespace vtr;
using bench::measure;
using bench::medianMs;
using bench::row;

namespace {

constexpr std::string_view kGoal = "< 100 ms, <= 3x of 100k";
const char* const kReferences = "SELECT reference FROM tracking ORDER BY tracking_ID";

// Calls `shown` once a find window has been shown and the events its showing raised have run,
// as when it stands filled and painted before the user.
class FindShown : public QObject
{
public:
    explicit FindShown(std::function<void(common::frmfind&)> shown) : shown_(std::move(shown))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* find = qobject_cast<common::frmfind*>(watched);
        if (event->type() == QEvent::Show && find != nullptr)
            QTimer::singleShot(0, find, [this, find] {
                QCoreApplication::processEvents();
                shown_(*find);
            });
        return false;
    }

private:
    std::function<void(common::frmfind&)> shown_;
};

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

    const auto opening = [&] {
        auto opened = std::make_unique<client::frmtracking>(program);
        opened->show();
        QCoreApplication::processEvents();
        return opened;
    };
    // The first window is the client's own: later runs reuse what the earlier ones freed.
    const double before = bench::residentMb();
    std::unique_ptr<client::frmtracking> window = opening();
    const double opened = bench::residentMb();
    const bench::Timing open = measure(5, [&] {
        window.reset();
        window = opening();
    });
    row("open: key set, lists, first record", open,
        medianMs(5, [&] { openingQueries(plain, user); }), kGoal);

    std::int64_t rowid = 1;
    MoveQueries moveQueries(plain);
    const double reads = medianMs(201, [&] { moveQueries.read(++rowid); });
    row("move to the next record, painted", measure(201, [&] { window->cmdbutton[6]->click(); }),
        reads, kGoal);
    // What the window does beyond painting its changed fields.
    window->setUpdatesEnabled(false);
    row("move to the next record, unpainted", measure(201, [&] { window->cmdbutton[6]->click(); }),
        reads, "within 3x");
    window->setUpdatesEnabled(true);

    // From the click on Find to its list filled and shown; Cancel then closes it, untimed.
    const bench::Timing find = bench::measureUntil(5, [&](const std::function<void()>& ended) {
        const FindShown shown([&](common::frmfind& list) {
            ended();
            list.reject();
        });
        window->cmdbutton[common::recordbar::kFind]->click();
    });
    row("Find's list of references, from the click", find,
        medianMs(5, [&] { plain.run(kReferences); }), kGoal);

    const bench::Timing save = measure(11, [&] {
        window->cmdbutton[0]->click();
        static_cast<QLineEdit*>(window->txtbox[0])->setText(QStringLiteral("Bench"));
        static_cast<QLineEdit*>(window->txtbox[24])->setText(QStringLiteral("1"));
        for (std::size_t list : {0, 1, 2, 3, 4, 8})
            window->cmbbox[list]->setCurrentIndex(1);
        window->txtsource->setText(QString::fromStdString(source));
        window->cmdbutton[1]->click();
    });
    row("save a new record", save, medianMs(11, [&] { saveQueries(plain); }), kGoal);

    bench::memoryRow("client's resident memory, tracking window open", opened,
                     "< 150 MB at 1,000,000");
    std::printf("\nresident memory: %.0f MB before the window, %.0f MB with it open "
                "(the window: %.0f MB)\n",
                before, opened, opened - before);
    std::printf("messages shown: %zu\n", desk.desktop.messages.shown().size());
    return desk.desktop.messages.shown().empty() ? 0 : 1;
}
